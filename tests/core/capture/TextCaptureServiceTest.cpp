/*
 * Drives TextCaptureService through an accessibility API object whose elements answer attribute
 * queries from tables, which the tests fill in per case. init rebuilds the API, the log, the
 * logger and the service before every test. It also installs "front" as the system-wide focused
 * application: its field holds "Hello wor" with the caret at 9 and "wor" selected. The tests cover
 * choosing between the system-wide focus and a remembered PID, the trust check, secure fields,
 * which attribute status codes get logged, and the caret rectangle from AXBoundsForRange. The
 * logger writes into m_log, so each test can compare the exact log lines.
 */
#include "core/capture/TextCaptureService.h"
#include "core/app/Logger.h"

#include "FakeAccessibilityApi.h"
#include "RecordingLogSink.h"

#include <QtTest>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;

namespace {

// An application with a focused text element, hung into the fake tree.
struct FakeApp
{
    // The application element answers AXFocusedUIElement with field, and the service follows that
    // link to reach the text.
    std::shared_ptr<FakeElement> application;
    std::shared_ptr<FakeElement> field;
};

// The first member of the selection range comes back as cursorPosition: {3, 2} yields 3 in
// readsTheRememberedApplication.
FakeApp makeApp(const QString &name, const QString &value, const AXRange &selection)
{
    FakeApp app { std::make_shared<FakeElement>(name), std::make_shared<FakeElement>(name + u" field"_s) };
    app.application->attributes.insert(u"AXFocusedUIElement"_s, { AXError::success, AXElement(app.field) });
    app.field->attributes.insert(u"AXRole"_s, { AXError::success, u"AXTextArea"_s });
    app.field->attributes.insert(u"AXValue"_s, { AXError::success, value });
    app.field->attributes.insert(u"AXSelectedTextRange"_s, { AXError::success, selection });
    return app;
}

} // namespace

class TextCaptureServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readsTheSystemWideFocusedApplication();
    void readsTheRememberedApplication();
    void aRememberedApplicationThatQuitGivesNothing();
    void withoutTrustNothingIsRead();
    void noFocusedApplication();
    void emptyValueAndSelectionAreAbsent();
    void passwordFieldsAreNeverRead();
    void attributeStatuses_data();
    void attributeStatuses();
    void caretRectangleOfTheWholeSelection();
    void caretRectangleMissing();

private:
    FakeAccessibilityApi m_api;
    RecordingLogSink m_log;
    std::unique_ptr<Logger> m_logger;
    std::unique_ptr<TextCaptureService> m_service;
    FakeApp m_front;
};

void TextCaptureServiceTest::init()
{
    // The logger is rebuilt before the service because the service is constructed from m_api and
    // *m_logger. Every test therefore starts with an empty log and no remembered PID.
    m_api = FakeAccessibilityApi();
    m_log.clear();
    m_logger = std::make_unique<Logger>(m_log, nullptr);
    m_service = std::make_unique<TextCaptureService>(m_api, *m_logger);
    m_front = makeApp(u"front"_s, u"Hello wor"_s, AXRange { 9, 0 });
    // Only the front field gets AXSelectedText. Applications made later by makeApp have none, so
    // their selectedText is nullopt.
    m_front.field->attributes.insert(u"AXSelectedText"_s, { AXError::success, u"wor"_s });
    // The system-wide element points at front, which is what is read whenever no usable remembered
    // PID applies.
    m_api.systemWide->attributes.insert(u"AXFocusedApplication"_s,
                                        { AXError::success, AXElement(m_front.application) });
}

void TextCaptureServiceTest::readsTheSystemWideFocusedApplication()
{
    // Nothing remembered yet: the system-wide focus, whatever the caller asks.
    QCOMPARE(m_service->getFocusedTextWithContext(true).captured.fullText, u"Hello wor"_s);
    // PID 77 is not registered in m_api.applications. Since false is passed below, the remembered
    // PID is not consulted and front is still read.
    m_service->setPreviousAppPID(77); // ignored without usePreviousApp
    const auto result = m_service->getFocusedTextWithContext(false);
    QCOMPARE(result.captured, (TextCaptureService::CapturedText { u"Hello wor"_s, u"wor"_s }));
    QCOMPARE(result.cursorPosition, 9);
    QCOMPARE(m_service->getFocusedElement(false), AXElement(m_front.field));
    QCOMPARE(m_log.lines(), QStringList());
    // Each of the three service calls above queries trust once, and every query passes false.
    QCOMPARE(m_api.trustQueries, QList<bool>({ false, false, false }));
}

void TextCaptureServiceTest::readsTheRememberedApplication()
{
    const FakeApp remembered = makeApp(u"editor"_s, u"Bonjour"_s, AXRange { 3, 2 });
    // The remembered application is found by PID through m_api.applications. It is read only when
    // usePreviousApp is true.
    m_api.applications.insert(501, remembered.application);
    m_service->setPreviousAppPID(501);

    const auto result = m_service->getFocusedTextWithContext(true);
    QCOMPARE(result.captured, (TextCaptureService::CapturedText { u"Bonjour"_s, std::nullopt }));
    QCOMPARE(result.cursorPosition, 3);
    QCOMPARE(m_service->getFocusedElement(true), AXElement(remembered.field));
    // Reading through the remembered PID logs one line. The system-wide path logs nothing.
    QCOMPARE(m_log.lines(), QStringList({ u"[TextCaptureService] Using previous app PID: 501"_s }));
}

void TextCaptureServiceTest::aRememberedApplicationThatQuitGivesNothing()
{
    // PID 9999 has no registered application. The service logs the attempt and the failure, and
    // returns empty instead of falling back to front.
    m_service->setPreviousAppPID(9999);
    const auto result = m_service->getFocusedTextWithContext(true);
    QCOMPARE(result.captured, TextCaptureService::CapturedText());
    QCOMPARE(result.cursorPosition, std::nullopt);
    QCOMPARE(m_log.lines(),
             QStringList({ u"[TextCaptureService] Using previous app PID: 9999"_s,
                           u"[TextCaptureService] Could not get focused UI element"_s }));
}

void TextCaptureServiceTest::withoutTrustNothingIsRead()
{
    m_api.trusted = false;
    // Without trust, text, element and caret rectangle are all empty. Only the one log line below
    // appears for the three calls.
    QCOMPARE(m_service->getFocusedTextWithContext(false).captured, TextCaptureService::CapturedText());
    QCOMPARE(m_service->getFocusedElement(false), nullptr);
    QCOMPARE(m_service->getCaretScreenRect(), std::nullopt);
    QCOMPARE(m_log.lines(), QStringList({ u"[TextCaptureService] No Accessibility permission"_s }));
}

void TextCaptureServiceTest::noFocusedApplication()
{
    // Clearing the system-wide attributes removes AXFocusedApplication. Two calls then produce a
    // single logged line.
    m_api.systemWide->attributes.clear();
    QCOMPARE(m_service->getFocusedTextWithContext(false).captured, TextCaptureService::CapturedText());
    QCOMPARE(m_service->getFocusedElement(false), nullptr);
    QCOMPARE(m_log.lines(), QStringList({ u"[TextCaptureService] Could not get focused application"_s }));
}

void TextCaptureServiceTest::emptyValueAndSelectionAreAbsent()
{
    // An empty value and an empty selection count as absent, not as empty strings.
    m_front.field->attributes.insert(u"AXValue"_s, { AXError::success, QString() });
    m_front.field->attributes.insert(u"AXSelectedText"_s, { AXError::success, QString() });
    // A range attribute holding a string instead of an AXRange leaves cursorPosition empty.
    m_front.field->attributes.insert(u"AXSelectedTextRange"_s, { AXError::success, u"not a range"_s });
    const auto result = m_service->getFocusedTextWithContext(false);
    QCOMPARE(result.captured, TextCaptureService::CapturedText());
    QCOMPARE(result.cursorPosition, std::nullopt);
}

void TextCaptureServiceTest::passwordFieldsAreNeverRead()
{
    // With the secure role, the value "hunter2" is present but the capture still returns nothing,
    // including no cursor.
    m_front.field->attributes.insert(u"AXRole"_s, { AXError::success, u"AXSecureTextField"_s });
    m_front.field->attributes.insert(u"AXValue"_s, { AXError::success, u"hunter2"_s });
    QVERIFY(m_service->isSecureTextField(m_service->getFocusedElement(false)));
    const auto result = m_service->getFocusedTextWithContext(false);
    QCOMPARE(result.captured, TextCaptureService::CapturedText());
    QCOMPARE(result.cursorPosition, std::nullopt);
}

void TextCaptureServiceTest::attributeStatuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");

    // noValue and attributeUnsupported are treated as ordinary absence and not logged. The other
    // statuses log their code and the attribute name.
    QTest::newRow("no value is silent") << AXError::noValue << QStringList();
    QTest::newRow("unsupported attribute is silent") << AXError::attributeUnsupported << QStringList();
    QTest::newRow("cannot complete is logged")
        << AXError::cannotComplete << QStringList { u"[TextCaptureService] AXError -25204 reading AXValue"_s };
    QTest::newRow("API disabled is logged")
        << AXError::apiDisabled << QStringList { u"[TextCaptureService] AXError -25211 reading AXValue"_s };
    QTest::newRow("invalid element is logged")
        << AXError::invalidUIElement << QStringList { u"[TextCaptureService] AXError -25202 reading AXValue"_s };
}

void TextCaptureServiceTest::attributeStatuses()
{
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    // A non-success status hides the stored value "stale". Below, selectedText is still read,
    // because each attribute is judged on its own status.
    m_front.field->attributes.insert(u"AXValue"_s, { status, u"stale"_s });
    const auto result = m_service->getFocusedTextWithContext(false);
    QCOMPARE(result.captured.fullText, std::nullopt);
    QCOMPARE(result.captured.selectedText, u"wor"_s);
    QCOMPARE(m_log.lines(), lines);
}

void TextCaptureServiceTest::caretRectangleOfTheWholeSelection()
{
    const QRectF caret(120, 340, 48, 18);
    // The selection {5, 3} is passed unchanged to the bounds query, so the rectangle covers the
    // whole selection, not just its start.
    m_front.field->attributes.insert(u"AXSelectedTextRange"_s, { AXError::success, AXRange { 5, 3 } });
    m_front.field->parameterized.insert(u"AXBoundsForRange"_s, { AXError::success, caret });
    // A remembered application does not move the caret rectangle away from the focused one.
    m_service->setPreviousAppPID(501);
    QCOMPARE(m_service->getCaretScreenRect(), caret);
    // Exactly one parameterised query is made per getCaretScreenRect call, and its argument is
    // recorded for inspection.
    QCOMPARE(m_api.parameterizedQueries.size(), 1);
    QCOMPARE(m_api.parameterizedQueries[0].first, u"AXBoundsForRange"_s);
    QCOMPARE(std::get<AXRange>(m_api.parameterizedQueries[0].second), (AXRange { 5, 3 }));
}

void TextCaptureServiceTest::caretRectangleMissing()
{
    // Bounds query fails.
    QCOMPARE(m_service->getCaretScreenRect(), std::nullopt);
    // Bounds of the wrong kind.
    m_front.field->parameterized.insert(u"AXBoundsForRange"_s, { AXError::success, u"nowhere"_s });
    // A bounds answer that is not a rectangle gives nullopt, just like a failed query.
    QCOMPARE(m_service->getCaretScreenRect(), std::nullopt);
    // No selection range: nothing is asked.
    m_api.parameterizedQueries.clear();
    // Without a selection range the service never asks for bounds, as the empty query list
    // confirms.
    m_front.field->attributes.remove(u"AXSelectedTextRange"_s);
    QCOMPARE(m_service->getCaretScreenRect(), std::nullopt);
    QVERIFY(m_api.parameterizedQueries.isEmpty());
    // None of the caret failures in this test writes to the log.
    QCOMPARE(m_log.lines(), QStringList());
}

// No application object is created, since the service is driven entirely through m_api.
QTEST_APPLESS_MAIN(TextCaptureServiceTest)
#include "TextCaptureServiceTest.moc"
