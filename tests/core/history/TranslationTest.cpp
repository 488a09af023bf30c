/*
 * Tests the Translation history record: its exact JSON stored form, the round trip through
 * encodeList and decodeList, which deviations the decoder tolerates and which it rejects, equality
 * under canonical text equivalence, newest-first ordering, word-count classification, and building
 * a record from a TranslationResult. fullRecord sets every optional member and bareRecord sets
 * none. storedWith edits the bare record's serialized JSON, so each data row differs from a valid
 * document in exactly one member. Each data-driven slot pairs a _data table with a body that
 * fetches the row and checks it.
 */
#include "core/history/Translation.h"

#include <QtTest>

using namespace kavel;
using namespace Qt::StringLiterals;

namespace {

// Both fixtures share this fixed id so their stored forms can be compared byte for byte; the
// writer emits it in upper case although it is given here in lower case.
const QUuid kId = QUuid::fromString(u"6ba7b810-9dad-11d1-80b4-00c04fd430c8"_s);

// Every optional member is present, and the detected language equals the source language.
Translation fullRecord()
{
    return Translation { kId,
                         u"Hej då"_s,
                         u"Goodbye"_s,
                         Language::swedish,
                         Language::english,
                         Language::swedish,
                         786543210.123456,
                         u"Vi ses"_s,
                         TranslationCategory::verification };
}

// Both optionals are null and the timestamp is 1.0, which the expected text shows is written as
// "1.0", not "1".
Translation bareRecord()
{
    return Translation { kId,
                         u"hello"_s,
                         u"hej"_s,
                         Language::english,
                         Language::swedish,
                         std::nullopt,
                         1.0,
                         std::nullopt,
                         TranslationCategory::translation };
}

// A stored record with one member replaced, added (unknown member) or removed (null json value
// with remove set).
QByteArray storedWith(const char *key, const nlohmann::json &value, bool remove = false)
{
    // Reparses the dumped text so the edit works on an ordinary nlohmann object, where operator[]
    // inserts a missing key and replaces an existing one.
    nlohmann::json object = nlohmann::json::parse(bareRecord().toJson().dump());
    if (remove) {
        object.erase(key);
    } else {
        object[key] = value;
    }
    // The record is wrapped in a one-element array because decodeList reads a list; a bare object
    // is rejected, as the "not an array" row shows.
    return QByteArray::fromStdString(nlohmann::json::array({ object }).dump());
}

} // namespace

class TranslationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesTheStoredFormExactly();
    void roundTripKeepsEveryField();
    void readsLenientlyWhereAllowed_data();
    void readsLenientlyWhereAllowed();
    void rejectsWhatCannotBeRead_data();
    void rejectsWhatCannotBeRead();
    void equalityUnderCanonicalEquivalence();
    void newerRecordsSortFirst();
    void type_data();
    void type();
    void fromResultKeepsItsTime();
};

void TranslationTest::writesTheStoredFormExactly()
{
    // The comparison is byte-exact, so it pins member order, number formatting, upper-case ids and
    // language codes, and non-ASCII text written literally (å), not escaped.
    QCOMPARE(QByteArray::fromStdString(fullRecord().toJson().dump()),
             QByteArray(R"({"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","originalText":"Hej då","translatedText":)"
                        R"("Goodbye","sourceLanguage":"SV","targetLanguage":"EN","detectedLanguage":"SV",)"
                        R"("timestamp":786543210.123456,"context":"Vi ses","category":"verification"})"));
    // Null optionals are left out entirely rather than written as null.
    QCOMPARE(QByteArray::fromStdString(bareRecord().toJson().dump()),
             QByteArray(R"({"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","originalText":"hello","translatedText":)"
                        R"("hej","sourceLanguage":"EN","targetLanguage":"SV","timestamp":1.0,)"
                        R"("category":"translation"})"));
    // languagePair joins the source and target codes with an arrow.
    QCOMPARE(fullRecord().languagePair(), u"SV→EN"_s);
}

void TranslationTest::roundTripKeepsEveryField()
{
    const QList<Translation> records { fullRecord(), bareRecord() };
    // decodeList returns a value that tests false on failure and carries error(), so it is checked
    // before being dereferenced.
    const auto decoded = Translation::decodeList(Translation::encodeList(records));
    QVERIFY(decoded);
    QCOMPARE(*decoded, records);
    // The timestamp survives with its microsecond fraction as the exact same double.
    QCOMPARE(decoded->first().timestamp, 786543210.123456);
    QCOMPARE(decoded->first().context, u"Vi ses"_s);

    // A lone surrogate cannot travel as UTF-8; the document stays readable.
    Translation broken = bareRecord();
    // 0xD800 is an unpaired high surrogate. The test only requires that the encoded document still
    // decodes, not that this text comes back unchanged.
    broken.originalText = u"a"_s + QChar(0xD800);
    QVERIFY(Translation::decodeList(Translation::encodeList({ broken })));
}

void TranslationTest::readsLenientlyWhereAllowed_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<Translation>("expected");

    const Translation bare = bareRecord();
    Translation whole = bare;
    // Matches the "integer timestamp" row, which stores 786000000 as a JSON integer.
    whole.timestamp = 786000000;
    // The lower-case id decodes to the same QUuid value, so the record equals bare.
    QTest::newRow("lower-case id") << storedWith("id", "6ba7b810-9dad-11d1-80b4-00c04fd430c8") << bare;
    // Both a missing and a null category read as translation, which is bare's category.
    QTest::newRow("no category") << storedWith("category", nullptr, true) << bare;
    QTest::newRow("null category") << storedWith("category", nullptr) << bare;
    // Null detected language and null context read as absent optionals.
    QTest::newRow("null detected language") << storedWith("detectedLanguage", nullptr) << bare;
    QTest::newRow("null context") << storedWith("context", nullptr) << bare;
    // Unknown members are ignored rather than rejected.
    QTest::newRow("unknown member") << storedWith("favourite", true) << bare;
    // An integer timestamp is accepted as a double.
    QTest::newRow("integer timestamp") << storedWith("timestamp", 786000000) << whole;
    // Members are matched by key, not position; the integer 1 here again becomes timestamp 1.0.
    QTest::newRow("any key order") << QByteArray(
        R"([{"timestamp":1,"category":"translation","targetLanguage":"SV","sourceLanguage":"EN",)"
        R"("translatedText":"hej","originalText":"hello","id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8"}])")
                                   << bare;
}

void TranslationTest::readsLenientlyWhereAllowed()
{
    QFETCH(QByteArray, document);
    QFETCH(Translation, expected);
    const auto decoded = Translation::decodeList(document);
    // Shows the decoder's error text as the failure message, reading error() only when decoding
    // failed.
    QVERIFY2(decoded, qPrintable(decoded ? QString() : decoded.error()));
    QCOMPARE(decoded->size(), 1);
    QCOMPARE(decoded->first(), expected);
    // Written back: category present, absent optionals left out.
    const auto rewritten = decoded->first().toJson();
    // Every row expects the translation category, so this checks that the category is written back
    // even when the input lacked it or held null.
    QCOMPARE(rewritten.value("category", ""),
             std::string(expected.category == TranslationCategory::translation ? "translation" : "verification"));
    // Absent optionals stay absent on writing; nulls read in are not written back.
    QVERIFY(!rewritten.contains("detectedLanguage"));
    QVERIFY(!rewritten.contains("context"));
}

void TranslationTest::rejectsWhatCannotBeRead_data()
{
    QTest::addColumn<QByteArray>("document");

    // Malformed JSON, a non-array top level and a non-object record each fail the whole decode.
    QTest::newRow("not JSON") << QByteArray("[{");
    QTest::newRow("not an array") << QByteArray(R"({"id":"x"})");
    QTest::newRow("record not an object") << QByteArray("[1]");
    // Each of the six required members fails the decode both when missing and when given as an
    // array.
    for (const char *key :
         { "id", "originalText", "translatedText", "sourceLanguage", "targetLanguage", "timestamp" }) {
        QTest::addRow("missing %s", key) << storedWith(key, nullptr, true);
        QTest::addRow("%s of the wrong type", key) << storedWith(key, nlohmann::json::array());
    }
    // Only the plain hyphenated form is accepted; braces or missing hyphens are rejected even
    // though QUuid::fromString can parse braces.
    QTest::newRow("id in braces") << storedWith("id", "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}");
    QTest::newRow("id without hyphens") << storedWith("id", "6BA7B8109DAD11D180B400C04FD430C8");
    // Language codes are case-sensitive: lower-case "en" is rejected while "EN" is accepted.
    QTest::newRow("lower-case language") << storedWith("sourceLanguage", "en");
    QTest::newRow("unknown target language") << storedWith("targetLanguage", "XX");
    // The optional members may be null or absent, but when present they must be valid strings with
    // known values.
    QTest::newRow("unknown detected language") << storedWith("detectedLanguage", "XX");
    QTest::newRow("detected language not a string") << storedWith("detectedLanguage", 3);
    QTest::newRow("unknown category") << storedWith("category", "note");
    QTest::newRow("category not a string") << storedWith("category", 0);
    QTest::newRow("context not a string") << storedWith("context", false);
    // The timestamp must be a JSON number; date text is not parsed.
    QTest::newRow("timestamp as a date text") << storedWith("timestamp", "2026-01-01T00:00:00Z");
}

void TranslationTest::rejectsWhatCannotBeRead()
{
    QFETCH(QByteArray, document);
    // Any one of these faults yields a failed result, never a partial list.
    QVERIFY(!Translation::decodeList(document));
}

void TranslationTest::equalityUnderCanonicalEquivalence()
{
    Translation composed = fullRecord();
    // Precomposed and decomposed forms compare equal in originalText and in the optional context.
    composed.originalText = u"Café"_s;
    composed.context = u"crème"_s;
    Translation decomposed = composed;
    decomposed.originalText = u"Cafe\u0301"_s;
    decomposed.context = u"cre\u0300me"_s;
    QCOMPARE(composed, decomposed);

    Translation other = composed;
    // Normalization does not fold case, so "café" differs from "Café".
    other.originalText = u"café"_s;
    QVERIFY(!(other == composed));
    other = composed;
    other.context.reset();
    QVERIFY(!(other == composed));
    other = composed;
    // Timestamps compare exactly; a one-microsecond shift breaks equality.
    other.timestamp += 0.000001;
    QVERIFY(!(other == composed));
    other = composed;
    // Whether an optional is present counts, and so does the id.
    other.detectedLanguage.reset();
    QVERIFY(!(other == composed));
    other = composed;
    other.id = QUuid::createUuid();
    QVERIFY(!(other == composed));
}

void TranslationTest::newerRecordsSortFirst()
{
    Translation older = bareRecord();
    Translation newer = bareRecord();
    newer.timestamp = older.timestamp + 1;
    // Ordering is reversed by timestamp: the newer record is "less", so std::sort puts the newest
    // first.
    QVERIFY(newer < older);
    QVERIFY(older > newer);
    QVERIFY(newer <= older && older >= newer);
    QList<Translation> records { older, newer };
    std::sort(records.begin(), records.end());
    QCOMPARE(records.first().timestamp, newer.timestamp);

    Translation same = bareRecord();
    // Equal timestamps are mutually unordered, while <= and >= both hold.
    QVERIFY(!(same < older) && !(older < same));
    QVERIFY(same <= older && same >= older);
}

void TranslationTest::type_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Translation::TranslationType>("type");

    using Type = Translation::TranslationType;
    // Builds count copies of "word" joined by single spaces.
    const auto words = [](int count) { return QStringList(count, u"word"_s).join(u' '); };
    // Per the rows: 1 word gives word, 2–4 words give phrase, 5–20 give sentence, 21 or more give
    // paragraph, and zero words also give paragraph.
    QTest::newRow("one word") << u"hello"_s << Type::word;
    QTest::newRow("two words") << u"good morning"_s << Type::phrase;
    // A three-word text ending in "?" is classed paragraph, while full stops inside a single token
    // leave it a word.
    QTest::newRow("three words and a question mark") << u"How are you?"_s << Type::paragraph;
    QTest::newRow("one word with full stops") << u"e.g."_s << Type::word;
    QTest::newRow("four words") << words(4) << Type::phrase;
    QTest::newRow("five words") << words(5) << Type::sentence;
    QTest::newRow("five words with a mark") << words(5) + u'.' << Type::sentence;
    QTest::newRow("twenty words") << words(20) << Type::sentence;
    QTest::newRow("twenty-one words") << words(21) << Type::paragraph;
    // Empty and all-space text count zero words and land on paragraph.
    QTest::newRow("empty") << QString() << Type::paragraph;
    QTest::newRow("only spaces") << u"   "_s << Type::paragraph;
    // Only the space character separates words, so a tab keeps this a single word.
    QTest::newRow("tab does not separate") << u"two\twords"_s << Type::word;
    // Leading, trailing and repeated spaces create no empty words.
    QTest::newRow("runs of spaces") << u"  good   morning  "_s << Type::phrase;
}

void TranslationTest::type()
{
    QFETCH(QString, text);
    QFETCH(Translation::TranslationType, type);
    Translation record = bareRecord();
    // Only originalText changes, so the result depends on that text alone.
    record.originalText = text;
    QCOMPARE(record.type(), type);
}

void TranslationTest::fromResultKeepsItsTime()
{
    const TranslationResult result { u"hus"_s,          u"house"_s, Language::swedish, Language::swedish,
                                     Language::english, true,       800000000.5 };
    // Each call gets a fresh non-null id, so two records built from one result still differ.
    const Translation first = Translation::from(result, u"ett stort hus"_s, TranslationCategory::translation);
    const Translation second = Translation::from(result, std::nullopt, TranslationCategory::verification);
    QVERIFY(!first.id.isNull());
    QVERIFY(first.id != second.id);
    QCOMPARE(first.originalText, u"hus"_s);
    QCOMPARE(first.translatedText, u"house"_s);
    QCOMPARE(first.detectedLanguage, Language(Language::swedish));
    QCOMPARE(first.sourceLanguage, Language(Language::swedish));
    QCOMPARE(first.targetLanguage, Language(Language::english));
    // The timestamp comes from the result, not from the clock when from() is called.
    QCOMPARE(first.timestamp, 800000000.5);
    QCOMPARE(first.context, u"ett stort hus"_s);
    QCOMPARE(second.category, TranslationCategory::verification);
    // Exactly 1.5 seconds after midnight UTC on 2001-01-01 gives 1.5, so referenceSeconds counts
    // from that instant.
    QCOMPARE(Translation::referenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC)), 1.5);
}

// No QApplication is constructed, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(TranslationTest)
#include "TranslationTest.moc"
