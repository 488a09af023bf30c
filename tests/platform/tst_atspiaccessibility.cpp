/*
 * Tests the AT-SPI accessibility adapter against live target applications. It types into Qt and
 * GTK fields with xdotool, then reads role, value, selection, caret and bounds back through the
 * adapter's attribute names. initTestCase builds the adapter and one Qt target once for all cases,
 * so each case first puts the fields it uses into a known state. Ranges are checked in UTF-16
 * units, including offsets converted from GTK. Other cases cover a password field, an application
 * that has quit and one that hangs. Without a desktop session nothing is built and the cases that
 * need it skip.
 */
#include "TargetApp.h"

#include "RecordingLogSink.h"
#include "core/app/Logger.h"
#include "platform/linux/AtspiAccessibilityApi.h"
#include "platform/linux/TextOffsets.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

using namespace kavel;
using namespace kavel::testing;

namespace {

// Within a few pixels, as font metrics and frames allow.
constexpr int kSlack = 4;

// What a read gave, comparable in QTRY_COMPARE whatever came back.
QString textOf(const AXResult &result)
{
    // A non-string answer shows up as its status, so a failed comparison prints what came back
    // rather than an empty string.
    const auto *text = std::get_if<QString>(&result.value);
    return text ? *text : QStringLiteral("<status %1>").arg(result.status);
}

AXRange rangeOf(const AXResult &result)
{
    const auto *range = std::get_if<AXRange>(&result.value);
    // {-1, -1} never equals a range the adapter reports, so a missing value fails the comparison.
    return range ? *range : AXRange { -1, -1 };
}

} // namespace

class TestAtspiAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void offsetsConvertBetweenCodePointsAndUtf16_data();
    void offsetsConvertBetweenCodePointsAndUtf16();
    void readsTypedTextSelectionAndCaret_data();
    void readsTypedTextSelectionAndCaret();
    void boundsMatchTheFieldOnScreen();
    void countsRangesInUtf16Units();
    void convertsGtkOffsetsToUtf16();
    void refusesPasswordFieldText();
    void readsTheRememberedApplication();
    void applicationThatQuitYieldsNoElement();
    void hungApplicationFailsFastWithOneLogLine();

private:
    AXElement focusedElement();
    // Looks up the focused element again on every read, so reads follow focus changes between
    // them.
    AXResult read(const QString &attribute) { return m_api->copyAttribute(focusedElement(), attribute); }
    void typeInto(const QString &field, const QString &text);

    RecordingLogSink m_log;
    Logger m_logger { m_log, nullptr };
    std::unique_ptr<AtspiAccessibilityApi> m_api;
    std::unique_ptr<TargetApp> m_target;
};

void TestAtspiAccessibility::initTestCase()
{
    if (!hasDesktopSession()) {
        // Returns without failing so the offset conversion cases still run; the session cases skip
        // on their own.
        return;
    }
    m_api = std::make_unique<AtspiAccessibilityApi>(m_logger);
    QVERIFY(m_api->isProcessTrusted(false));
    // The adapter must have logged that it found the accessibility bus.
    QVERIFY(m_log.lines().contains(QStringLiteral("[AtspiAccessibilityApi] Available")));
    m_target = std::make_unique<TargetApp>();
    QVERIFY(m_target->start());
}

AXElement TestAtspiAccessibility::focusedElement()
{
    // Two steps: the system-wide element gives the focused application, which gives its focused
    // element. The result is null if either step yields no element.
    const AXResult app = m_api->copyAttribute(m_api->systemWideElement(), QStringLiteral("AXFocusedApplication"));
    const auto *appElement = std::get_if<AXElement>(&app.value);
    if (!appElement) {
        return nullptr;
    }
    const AXResult focused = m_api->copyAttribute(*appElement, QStringLiteral("AXFocusedUIElement"));
    const auto *element = std::get_if<AXElement>(&focused.value);
    return element ? *element : nullptr;
}

void TestAtspiAccessibility::typeInto(const QString &field, const QString &text)
{
    QVERIFY(m_target->activate());
    // The trailing space leaves the text empty, which clears the field before typing.
    QVERIFY(m_target->command(QStringLiteral("set ") + field + QLatin1Char(' ')));
    QVERIFY(m_target->command(QStringLiteral("focus ") + field));
    QVERIFY(TargetApp::xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text }));
    // The target's echo of the whole text shows that every key arrived before the adapter is read.
    QVERIFY(m_target->waitForLine(QStringLiteral("text ") + field + QLatin1Char(' ') + text));
    // The focus event may still be on its way; the capture must see the field the user typed in.
    QTRY_COMPARE(textOf(read(QStringLiteral("AXValue"))), text);
}

void TestAtspiAccessibility::offsetsConvertBetweenCodePointsAndUtf16_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("codePoints");
    QTest::addColumn<qint64>("utf16");

    // The emoji takes two UTF-16 units, so code point 1 (the space) is unit 2, and code point 4,
    // the end, is unit 5.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80 ab");
    QTest::newRow("ascii") << QStringLiteral("hello") << qint64(3) << qint64(3);
    QTest::newRow("after emoji") << emoji << qint64(1) << qint64(2);
    QTest::newRow("end after emoji") << emoji << qint64(4) << qint64(5);
    // Every character here is one unit, so both counts agree.
    QTest::newRow("accented") << QString::fromUtf8("h\xC3\xA9j") << qint64(2) << qint64(2);
}

void TestAtspiAccessibility::offsetsConvertBetweenCodePointsAndUtf16()
{
    QFETCH(QString, text);
    QFETCH(qint64, codePoints);
    QFETCH(qint64, utf16);
    QCOMPARE(TextOffsets::utf16FromCodePoints(text, codePoints), utf16);
    QCOMPARE(TextOffsets::codePointsFromUtf16(text, utf16), codePoints);
    // Inside a surrogate pair counts as the pair's start.
    if (text.startsWith(QChar::highSurrogate(0x1F600))) {
        // Unit 1, the second half of the emoji, maps back to code point 0.
        QCOMPARE(TextOffsets::codePointsFromUtf16(text, 1), qint64(0));
        // A count past the end clamps to the full length, 5 units here.
        QCOMPARE(TextOffsets::utf16FromCodePoints(text, 99), text.size());
    }
}

void TestAtspiAccessibility::readsTypedTextSelectionAndCaret_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("role");
    QTest::newRow("line edit") << QStringLiteral("lineEdit") << QStringLiteral("AXTextField");
    QTest::newRow("text edit") << QStringLiteral("textEdit") << QStringLiteral("AXTextArea");
}

void TestAtspiAccessibility::readsTypedTextSelectionAndCaret()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    QFETCH(QString, field);
    QFETCH(QString, role);
    typeInto(field, QStringLiteral("Hello wor"));

    QCOMPARE(textOf(read(QStringLiteral("AXRole"))), role);
    // After "Hello wor" is typed, the caret sits at 9 with nothing selected.
    QCOMPARE(rangeOf(read(QStringLiteral("AXSelectedTextRange"))), (AXRange { 9, 0 }));
    const AXResult none = read(QStringLiteral("AXSelectedText"));
    QCOMPARE(none.status, AXError::success);
    // An empty selection counts as success with an empty string, not as noValue.
    QVERIFY(std::get<QString>(none.value).isEmpty());

    // Start 6, length 3 covers "wor" in "Hello wor".
    QVERIFY(m_target->command(QStringLiteral("select %1 6 3").arg(field)));
    // QTRY, because the selection change reaches the adapter after the target has answered done.
    QTRY_COMPARE(rangeOf(read(QStringLiteral("AXSelectedTextRange"))), (AXRange { 6, 3 }));
    QCOMPARE(textOf(read(QStringLiteral("AXSelectedText"))), QStringLiteral("wor"));
    // An attribute name the adapter does not know gives attributeUnsupported.
    QCOMPARE(read(QStringLiteral("AXNoSuchAttribute")).status, AXError::attributeUnsupported);
}

void TestAtspiAccessibility::boundsMatchTheFieldOnScreen()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    typeInto(QStringLiteral("lineEdit"), QStringLiteral("Bounds here"));
    const QRect field = m_target->geometry(QStringLiteral("lineEdit"));
    QVERIFY(field.isValid());
    const AXElement element = focusedElement();

    // Range 0 to 6 is the word "Bounds".
    const AXResult word
        = m_api->copyParameterizedAttribute(element, QStringLiteral("AXBoundsForRange"), AXRange { 0, 6 });
    QCOMPARE(word.status, AXError::success);
    const QRectF wordRect = std::get<QRectF>(word.value);
    // The word must start no more than 12 pixels right of the field's left edge, which leaves room
    // for the frame and margin.
    QVERIFY2(wordRect.left() >= field.left() && wordRect.left() <= field.left() + 12,
             qPrintable(QStringLiteral("%1 vs field at %2").arg(wordRect.left()).arg(field.left())));
    QVERIFY(wordRect.top() >= field.top() - kSlack && wordRect.bottom() <= field.bottom() + kSlack);
    QVERIFY(wordRect.width() > 10 && wordRect.height() > 5);

    // The caret after the text: a zero-width rectangle at the end of the word run, inside the field.
    const AXResult caret
        = m_api->copyParameterizedAttribute(element, QStringLiteral("AXBoundsForRange"), AXRange { 11, 0 });
    QCOMPARE(caret.status, AXError::success);
    const QRectF caretRect = std::get<QRectF>(caret.value);
    QCOMPARE(caretRect.width(), 0.0);
    // The caret must lie right of the word, inside the field, and on the word's line within
    // kSlack.
    QVERIFY(caretRect.left() > wordRect.right() && caretRect.left() < field.right());
    QVERIFY(qAbs(caretRect.top() - wordRect.top()) <= kSlack);
}

void TestAtspiAccessibility::countsRangesInUtf16Units()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    const QString text = QString::fromUtf8("\xF0\x9F\x98\x80 ab");
    QVERIFY(m_target->command(QStringLiteral("focus textEdit")));
    QVERIFY(m_target->command(QStringLiteral("set textEdit ") + text));
    QTRY_COMPARE(textOf(read(QStringLiteral("AXValue"))), text);
    // set moved the cursor to the end, unit 5: two units for the emoji, then the space, a and b.
    QCOMPARE(rangeOf(read(QStringLiteral("AXSelectedTextRange"))), (AXRange { 5, 0 }));
    // Units 3 and 4 are "ab", just after the emoji and the space.
    QVERIFY(m_target->command(QStringLiteral("select textEdit 3 2")));
    QTRY_COMPARE(textOf(read(QStringLiteral("AXSelectedText"))), QStringLiteral("ab"));
}

void TestAtspiAccessibility::convertsGtkOffsetsToUtf16()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    // GTK counts offsets in code points; the emoji is one code point but two UTF-16 units.
    TargetApp gtk(QStringLiteral(KAVEL_GTK_TARGET_APP));
    QVERIFY(gtk.start());
    // The literal is split so that the hex escape ends before the following "b".
    const QString text = QString::fromUtf8("a\xF0\x9F\x98\x80"
                                           "b cd");
    QVERIFY(gtk.command(QStringLiteral("focus")));
    QVERIFY(gtk.command(QStringLiteral("set ") + text));
    QTRY_COMPARE(textOf(read(QStringLiteral("AXValue"))), text);
    // a, the emoji's two units, b, the space, c and d make 7 UTF-16 units, while GTK counts 6 code
    // points.
    QCOMPARE(rangeOf(read(QStringLiteral("AXSelectedTextRange"))), (AXRange { 7, 0 }));

    QVERIFY(gtk.command(QStringLiteral("select 1 3")));
    // In UTF-16 the range is start 1, length 3: the emoji and b, which are two code points.
    QTRY_COMPARE(rangeOf(read(QStringLiteral("AXSelectedTextRange"))), (AXRange { 1, 3 }));
    QCOMPARE(textOf(read(QStringLiteral("AXSelectedText"))),
             QString::fromUtf8("\xF0\x9F\x98\x80"
                               "b"));
    // The rectangle of "b" alone starts where the emoji's ends.
    const AXElement element = focusedElement();
    // std::get throws if the answer holds no rectangle, which fails the case.
    const auto bounds = [&](qint64 location, qint64 length) {
        return std::get<QRectF>(
            m_api->copyParameterizedAttribute(element, QStringLiteral("AXBoundsForRange"), AXRange { location, length })
                .value);
    };
    // Unit 3 is b and units 1 to 2 are the emoji, so b's left edge must meet the emoji's right
    // edge within a pixel.
    QVERIFY(qAbs(bounds(3, 1).left() - bounds(1, 2).right()) <= 1);
    // Gives the Qt target back its focus for later cases; the GTK target is killed when gtk leaves
    // scope.
    QVERIFY(m_target->activate());
}

void TestAtspiAccessibility::refusesPasswordFieldText()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    QVERIFY(m_target->command(QStringLiteral("focus password")));
    QVERIFY(TargetApp::xdotool(
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), QStringLiteral("hunter2") }));
    QVERIFY(m_target->waitForLine(QStringLiteral("text password hunter2")));
    // QTRY waits for the focus to reach the password field, whose role marks it as secret.
    QTRY_COMPARE(textOf(read(QStringLiteral("AXRole"))), QStringLiteral("AXSecureTextField"));
    // Neither value nor selection is given out for the secret field, although the target itself
    // echoed the typed text.
    QCOMPARE(read(QStringLiteral("AXValue")).status, AXError::noValue);
    QCOMPARE(read(QStringLiteral("AXSelectedText")).status, AXError::noValue);
}

void TestAtspiAccessibility::readsTheRememberedApplication()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    typeInto(QStringLiteral("lineEdit"), QStringLiteral("remembered"));
    // A window of this process takes the focus; the remembered application still answers for its field.
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(TargetApp::xdotool(
        { QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(other.winId()) }));
    // Asks the target's application element by pid, because the focused application is now this
    // test process.
    const AXResult focused
        = m_api->copyAttribute(m_api->applicationElement(m_target->pid()), QStringLiteral("AXFocusedUIElement"));
    QCOMPARE(focused.status, AXError::success);
    const AXResult value = m_api->copyAttribute(std::get<AXElement>(focused.value), QStringLiteral("AXValue"));
    QCOMPARE(std::get<QString>(value.value), QStringLiteral("remembered"));
}

void TestAtspiAccessibility::applicationThatQuitYieldsNoElement()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    QProcess quitter;
    quitter.start(QStringLiteral("true"));
    // Once waitForFinished returns, the process has ended, so the lookup finds no live
    // application.
    QVERIFY(quitter.waitForFinished());
    const AXResult focused
        = m_api->copyAttribute(m_api->applicationElement(quitter.processId()), QStringLiteral("AXFocusedUIElement"));
    QCOMPARE(focused.status, AXError::cannotComplete);
    QVERIFY(!std::get_if<AXElement>(&focused.value));
}

void TestAtspiAccessibility::hungApplicationFailsFastWithOneLogLine()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    typeInto(QStringLiteral("lineEdit"), QStringLiteral("before the hang"));
    const AXElement element = focusedElement();
    QVERIFY(element);
    m_log.clear();
    // send rather than command, because done only comes after the hang ends.
    m_target->send(QStringLiteral("hang 3000"));
    QVERIFY(m_target->waitForLine(QStringLiteral("hanging")));

    // Counts the timeout lines the adapter has logged since the log was cleared.
    const auto timeoutLines = [this] { return m_log.lines().filter(QStringLiteral("did not answer")).size(); };
    // Asking for its focus goes through calls for which libatspi reports no error, only the time they took.
    QCOMPARE(m_api->copyAttribute(m_api->applicationElement(m_target->pid()), QStringLiteral("AXFocusedUIElement"))
                 .status,
             AXError::cannotComplete);
    // The failed lookup logs exactly one timeout line.
    QCOMPARE(timeoutLines(), 1);
    // Reading the element fetched before the hang also fails, and it adds no second timeout line.
    QCOMPARE(m_api->copyAttribute(element, QStringLiteral("AXValue")).status, AXError::cannotComplete);
    QCOMPARE(timeoutLines(), 1);
    // The rest of the capture gives up at once instead of waiting again.
    QCOMPARE(m_api->copyAttribute(element, QStringLiteral("AXSelectedTextRange")).status, AXError::cannotComplete);
    QCOMPARE(m_api->copyParameterizedAttribute(element, QStringLiteral("AXBoundsForRange"), AXRange { 0, 1 }).status,
             AXError::cannotComplete);
    // Neither the selection nor the bounds read added a line, so the count is still one.
    QCOMPARE(timeoutLines(), 1);
    // Waits for the target to finish the hang and answer done, so later cases find it responsive.
    QVERIFY(m_target->waitForLine(QStringLiteral("done")));
}

KAVEL_PLATFORM_TEST_MAIN(TestAtspiAccessibility)
#include "tst_atspiaccessibility.moc"
