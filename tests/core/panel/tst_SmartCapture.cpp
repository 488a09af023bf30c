/*
 * Checks SmartCapture::apply, which turns a captured text, an optional selection and a cursor into
 * the view model's input and context according to the view model's mode. The table rows cover
 * removing format characters before the caret, finding a selection, and malformed or unusual
 * Unicode. A separate test checks that, for a very large document, only a bounded neighbourhood of
 * grapheme clusters around the selection or word goes out as context. Each case builds its own rig
 * and view model.
 */
#include "core/panel/SmartCapture.h"

#include "PanelTestRig.h"

#include <QtTest>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;

namespace {

template<std::size_t N> QString u16(const char16_t (&text)[N])
{
    return QString::fromUtf16(text, N - 1);
}

} // namespace

class SmartCaptureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void capture_data();
    void capture();
    void aSelectionSendsOnlyItsNeighbourhood();
};

void SmartCaptureTest::capture_data()
{
    QTest::addColumn<PanelMode>("mode");
    QTest::addColumn<QString>("fullText");
    QTest::addColumn<std::optional<QString>>("selection");
    QTest::addColumn<std::optional<qint64>>("cursor");
    QTest::addColumn<QString>("input");
    QTest::addColumn<std::optional<QString>>("context");

    const auto none = std::optional<QString>();
    // Format characters before the caret are dropped, and the caret moves back with them.
    QTest::newRow("caret after removed characters, translate")
        << PanelMode::translate << u16(u"Ein\u200B Ha\u200Bus und mehr") << none << std::optional<qint64>(10)
        << u"Haus"_s << std::optional(u"Ein"_s);
    // Cursor 15 becomes 13 once the two removed units are gone. Verify mode takes the sentence
    // from "Ein" up to the caret and sends the whole cleaned text as context.
    QTest::newRow("caret after removed characters, verify")
        << PanelMode::verify << u16(u"Gut. Ein\u200B Ha\u200Bus und mehr") << none << std::optional<qint64>(15)
        << u"Ein Haus"_s << std::optional(u"Gut. Ein Haus und mehr"_s);
    // The removed character takes two UTF-16 units, so cursor 6 becomes 4, right after "Baum".
    QTest::newRow("removed character pair before the caret")
        << PanelMode::translate << u16(u"\U000E0001Baum und") << none << std::optional<qint64>(6) << u"Baum"_s
        << std::optional(u"Baum und"_s);
    // Cursor 14 is the start of the second "Haus". The selection becomes the input and the whole
    // text the context.
    QTest::newRow("selection located by its start")
        << PanelMode::translate << u"ein Haus, ein Haus"_s << std::optional(u"Haus"_s) << std::optional<qint64>(14)
        << u"Haus"_s << std::optional(u"ein Haus, ein Haus"_s);
    // With no cursor, the selection is found by searching the text.
    QTest::newRow("selection without a start is searched")
        << PanelMode::verify << u"Er sagt hallo."_s << std::optional(u"hallo"_s) << std::optional<qint64>()
        << u"hallo"_s << std::optional(u"Er sagt hallo."_s);
    // The selection is not in the text, so it is still the input but no context is sent.
    QTest::newRow("selection not in the text sends no context")
        << PanelMode::translate << u"Er sagt hallo."_s << std::optional(u"tschüss"_s) << std::optional<qint64>(0)
        << u"tschüss"_s << none;
    // The lone high surrogate comes back as U+FFFD in the context.
    QTest::newRow("lone surrogates") << PanelMode::translate << u"ab"_s + QChar(0xD800) + u"cd Haus"_s
                                     << std::optional(u"Haus"_s) << std::optional<qint64>(6) << u"Haus"_s
                                     << std::optional(u16(u"ab\uFFFDcd Haus"));
    // 500 combining marks with no base letter. The three-mark selection at 100 stays as given, and
    // the context is all 500 marks.
    const QString marks(500, QChar(0x0301));
    QTest::newRow("only combining marks") << PanelMode::translate << marks << std::optional(marks.mid(100, 3))
                                          << std::optional<qint64>(100) << marks.mid(100, 3) << std::optional(marks);
}

void SmartCaptureTest::capture()
{
    QFETCH(PanelMode, mode);
    QFETCH(QString, fullText);
    QFETCH(std::optional<QString>, selection);
    QFETCH(std::optional<qint64>, cursor);
    QFETCH(QString, input);
    QFETCH(std::optional<QString>, context);

    PanelTestRig rig;
    auto viewModel = rig.makeViewModel();
    viewModel->setMode(mode);
    SmartCapture::apply(*viewModel, { false, { { fullText, selection }, cursor } });
    QCOMPARE(viewModel->inputText(), input);
    QCOMPARE(viewModel->contextText(), context);
    QVERIFY(viewModel->isFromSelection());
}

void SmartCaptureTest::aSelectionSendsOnlyItsNeighbourhood()
{
    // A 10 MB document: only 200 user-perceived characters either side of the selection go out,
    // and clusters (a letter with its accent, a flag) are never cut.
    const QString before = u"x"_s.repeated(5'000'000) + u16(u"e\u0301").repeated(150) + u16(u"🇸🇪").repeated(60);
    const QString after = u16(u"a\u0308").repeated(250) + u"y"_s.repeated(5'000'000);
    const QString selection = u"Haus"_s;
    const QString document = before + selection + after;

    PanelTestRig rig;
    auto viewModel = rig.makeViewModel();
    // The same neighbourhood is expected in every mode.
    for (const PanelMode mode : allPanelModes) {
        viewModel->setMode(mode);
        // The cursor, before.size(), points at the start of the selection.
        SmartCapture::apply(*viewModel, { false, { { document, selection }, before.size() } });
        QCOMPARE(viewModel->inputText(), selection);
        // Worked: the 200 clusters before the selection are the 60 flags plus the last 140 of the
        // 150 accented e's. After it come 200 of the 250 a-umlauts, and none of the x or y
        // padding.
        const QString expected
            = u16(u"e\u0301").repeated(140) + u16(u"🇸🇪").repeated(60) + selection + u16(u"a\u0308").repeated(200);
        QCOMPARE(viewModel->contextText(), expected);
    }

    // Without a selection the translate word goes with its neighbourhood, never the document.
    viewModel->setMode(PanelMode::translate);
    SmartCapture::apply(*viewModel, { false, { { u"Haus"_s + u"y"_s.repeated(10'000'000), std::nullopt }, 0 } });
    // The word sits at position 0 and each y is one unit, so the context is bounded by 200
    // clusters on either side.
    QVERIFY(viewModel->contextText()->size() <= 2 * 200);
}

QTEST_GUILESS_MAIN(SmartCaptureTest)
#include "tst_SmartCapture.moc"
