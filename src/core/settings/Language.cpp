/*
 * Maps each Language to its code, endonym and flag through one constant table, and parses codes
 * and locale strings back into a Language. Parsing accepts exact codes, detector codes cut to two
 * letters, and the user's ordered locale list. preferredLanguagesFromEnvironment builds that list
 * from the environment's locale variables.
 */
#include "core/settings/Language.h"

#include "core/app/PlatformServices.h"
#include "core/ports/HostInfo.h"

#include <QMap>

#include <array>

namespace kavel {

namespace {

struct LanguageRow
{
    Language::Value value;
    const char16_t *code;
    const char16_t *displayName;
    const char16_t *flag;
};

// Endonyms; flags are the two regional indicators of the country shown.
constexpr std::array<LanguageRow, 10> kLanguages { {
    { Language::english, u"EN", u"English", u"\U0001F1EC\U0001F1E7" },
    { Language::swedish, u"SV", u"Svenska", u"\U0001F1F8\U0001F1EA" },
    { Language::turkish, u"TR", u"Türkçe", u"\U0001F1F9\U0001F1F7" },
    { Language::german, u"DE", u"Deutsch", u"\U0001F1E9\U0001F1EA" },
    { Language::hungarian, u"HU", u"Magyar", u"\U0001F1ED\U0001F1FA" },
    { Language::french, u"FR", u"Français", u"\U0001F1EB\U0001F1F7" },
    { Language::spanish, u"ES", u"Español", u"\U0001F1EA\U0001F1F8" },
    { Language::portuguese, u"PT", u"Português", u"\U0001F1F5\U0001F1F9" },
    { Language::arabic, u"AR", u"العربية", u"\U0001F1F8\U0001F1E6" },
    { Language::chinese, u"ZH", u"中文", u"\U0001F1E8\U0001F1F3" },
} };

// Looks a row up by position, so each row must sit at the index equal to its Language::Value.
const LanguageRow &row(Language language)
{
    return kLanguages[language.value()];
}

} // namespace

const QList<Language> &Language::allCases()
{
    // Built once, in table order.
    static const QList<Language> cases = [] {
        QList<Language> list;
        for (const LanguageRow &r : kLanguages) {
            list.append(r.value);
        }
        return list;
    }();
    return cases;
}

std::optional<Language> Language::fromRawValue(QStringView rawValue)
{
    for (const LanguageRow &r : kLanguages) {
        // The match is exact and case-sensitive: "SV" gives Swedish, "sv" gives nothing.
        if (rawValue == QStringView(r.code)) {
            return Language(r.value);
        }
    }
    return std::nullopt;
}

std::optional<Language> Language::fromDetected(QStringView code)
{
    if (code.size() < 2) {
        return std::nullopt;
    }
    // Only the first two letters are kept and upper-cased, so "sv-SE" becomes "SV" and gives
    // Swedish. Inputs shorter than two units give nothing.
    return fromRawValue(code.left(2).toString().toUpper());
}

Language Language::fromPreferredLanguages(const QStringList &preferredLanguages)
{
    // The first entry, in the user's order, that matches any row wins. "sv_SE.UTF-8" is cut to
    // "sv" and gives Swedish. An empty or wholly unmatched list gives English.
    for (const QString &entry : preferredLanguages) {
        const QString prefix = entry.left(2).toLower();
        for (const LanguageRow &r : kLanguages) {
            if (prefix == QString::fromUtf16(r.code).toLower()) {
                return r.value;
            }
        }
    }
    return english;
}

Language Language::fromSystemLanguage()
{
    return fromPreferredLanguages(platformServices().hostInfo->preferredLanguages());
}

QStringList Language::preferredLanguagesFromEnvironment(const QMap<QString, QString> &environment)
{
    QStringList languages;
    // LANGUAGE's colon-separated entries come first, in order. LC_ALL, LC_MESSAGES and LANG
    // follow, and empty ones are skipped. With LANGUAGE="de:en" and LANG="sv_SE.UTF-8" the result
    // is "de", "en", "sv_SE.UTF-8". Duplicates are kept.
    for (const QString &entry : environment.value(QStringLiteral("LANGUAGE")).split(u':', Qt::SkipEmptyParts)) {
        languages.append(entry);
    }
    for (const auto *name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const QString value = environment.value(QString::fromLatin1(name));
        if (!value.isEmpty()) {
            languages.append(value);
        }
    }
    return languages;
}

QString Language::rawValue() const
{
    return QString::fromUtf16(row(*this).code);
}

QString Language::displayName() const
{
    return QString::fromUtf16(row(*this).displayName);
}

QString Language::flag() const
{
    return QString::fromUtf16(row(*this).flag);
}

QString Language::localeIdentifier() const
{
    // The lower-cased code, so Swedish gives "sv".
    return rawValue().toLower();
}

QString Language::displayNameWithFlag() const
{
    // Flag, a space, the endonym, then code() in parentheses.
    return flag() + u' ' + displayName() + QStringLiteral(" (") + code() + u')';
}

} // namespace kavel
