/*
 * Checks the Language value type: its catalogue of ten languages with codes, locale identifiers,
 * flags and display names, and the several ways a language is found from text. fromRawValue
 * accepts only an exact code, fromDetected is lenient about case, regions, scripts and English
 * names, and fromPreferredLanguages picks the first supported entry of a list, falling back to
 * English. preferredLanguagesFromEnvironment builds such a list from a map of environment
 * variables, so the tests never touch the real process environment.
 */
#include "core/settings/Language.h"

#include <QTest>

using kavel::Language;

class TestLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void catalogue()
    {
        // The catalogue size and order are fixed; each entry's locale identifier is its code in
        // lower case, and its raw value round-trips through fromRawValue.
        QCOMPARE(Language::allCases().size(), 10);
        QStringList codes;
        for (Language language : Language::allCases()) {
            codes.append(language.code());
            QCOMPARE(language.localeIdentifier(), language.code().toLower());
            QCOMPARE(Language::fromRawValue(language.rawValue()), language);
            // Two regional indicator symbols, each a surrogate pair.
            QCOMPARE(language.flag().size(), 4);
            // The first UTF-16 unit is a high surrogate, so the flag starts with a character
            // outside the Basic Multilingual Plane rather than an ASCII letter.
            QVERIFY(QChar::isHighSurrogate(language.flag().at(0).unicode()));
        }
        // Codes come out in allCases order, with EN first and ZH last.
        QCOMPARE(codes.join(u','), QStringLiteral("EN,SV,TR,DE,HU,FR,ES,PT,AR,ZH"));
        // displayNameWithFlag joins the flag, the name in that language and the code in brackets,
        // e.g. Swedish gives the flag, "Svenska" and "(SV)".
        QCOMPARE(Language(Language::swedish).displayNameWithFlag(), QStringLiteral("🇸🇪 Svenska (SV)"));
        QCOMPARE(Language(Language::arabic).displayName(), QStringLiteral("العربية"));
        QCOMPARE(Language(Language::english).flag(), QStringLiteral("🇬🇧"));
        QCOMPARE(Language(Language::chinese).flag(), QStringLiteral("🇨🇳"));
    }

    // fromRawValue does no normalising: lower case, a leading space, an unsupported code and an
    // empty string all yield no language.
    void rawValueIsExact_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("valid");
        QTest::newRow("upper") << QStringLiteral("SV") << true;
        QTest::newRow("lower") << QStringLiteral("sv") << false;
        QTest::newRow("padded") << QStringLiteral(" SV") << false;
        QTest::newRow("unknown") << QStringLiteral("JA") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void rawValueIsExact()
    {
        QFETCH(QString, raw);
        QFETCH(bool, valid);
        QCOMPARE(Language::fromRawValue(raw).has_value(), valid);
    }

    // fromDetected accepts upper or lower case, region and script suffixes and the English name,
    // while an unsupported code, a single letter and empty text give no language.
    void fromDetected_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected"); // empty: no language
        QTest::newRow("EN") << QStringLiteral("EN") << QStringLiteral("EN");
        QTest::newRow("en-us") << QStringLiteral("en-us") << QStringLiteral("EN");
        QTest::newRow("english") << QStringLiteral("english") << QStringLiteral("EN");
        QTest::newRow("pt-BR") << QStringLiteral("pt-BR") << QStringLiteral("PT");
        QTest::newRow("zh-Hans") << QStringLiteral("zh-Hans") << QStringLiteral("ZH");
        QTest::newRow("ja") << QStringLiteral("ja") << QString();
        QTest::newRow("single letter") << QStringLiteral("e") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void fromDetected()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        const auto language = Language::fromDetected(code);
        // An empty optional becomes an empty string so it can be compared with the expected
        // column.
        QCOMPARE(language ? language->code() : QString(), expected);
    }

    // List order decides: "ja-JP" is skipped and "de-DE" wins before "en-GB". Underscores,
    // encoding suffixes and upper case are accepted, while "C", unsupported-only and empty lists
    // fall back to EN.
    void fromPreferredLanguages_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first supported wins")
            << QStringList { QStringLiteral("ja-JP"), QStringLiteral("de-DE"), QStringLiteral("en-GB") }
            << QStringLiteral("DE");
        QTest::newRow("script and region") << QStringList { QStringLiteral("zh-Hans-CN") } << QStringLiteral("ZH");
        QTest::newRow("posix locale") << QStringList { QStringLiteral("sv_SE.UTF-8") } << QStringLiteral("SV");
        QTest::newRow("upper case") << QStringList { QStringLiteral("FR_fr") } << QStringLiteral("FR");
        QTest::newRow("C locale") << QStringList { QStringLiteral("C.UTF-8") } << QStringLiteral("EN");
        QTest::newRow("nothing supported")
            << QStringList { QStringLiteral("ja"), QStringLiteral("ko") } << QStringLiteral("EN");
        QTest::newRow("empty") << QStringList {} << QStringLiteral("EN");
    }
    void fromPreferredLanguages()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, expected);
        QCOMPARE(Language::fromPreferredLanguages(preferred).code(), expected);
    }

    // LANGUAGE is split on colons with its empty entry dropped, LC_ALL is skipped because it is
    // empty, and LC_MESSAGES and LANG are appended whole.
    void preferredLanguagesFromEnvironment()
    {
        const QMap<QString, QString> env {
            { QStringLiteral("LANGUAGE"), QStringLiteral("ja:hu::de") },
            { QStringLiteral("LC_ALL"), QString() },
            { QStringLiteral("LC_MESSAGES"), QStringLiteral("tr_TR.UTF-8") },
            { QStringLiteral("LANG"), QStringLiteral("sv_SE.UTF-8") },
        };
        QCOMPARE(Language::preferredLanguagesFromEnvironment(env),
                 (QStringList { QStringLiteral("ja"), QStringLiteral("hu"), QStringLiteral("de"),
                                QStringLiteral("tr_TR.UTF-8"), QStringLiteral("sv_SE.UTF-8") }));
        // LANGUAGE is consulted before the locale variables.
        QCOMPARE(Language::fromPreferredLanguages(Language::preferredLanguagesFromEnvironment(env)).code(),
                 QStringLiteral("HU"));
        // An empty map gives an empty list, which fromPreferredLanguages turns into EN.
        QVERIFY(Language::preferredLanguagesFromEnvironment({}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
