/*
 * Drives PanelManager through posted notifications and window events, using a fake text source,
 * workspace, app shell and window. It checks what the manager captures, which requests reach the
 * rig's fake client, where the panel is placed, how it is shown and hidden, and what it writes to
 * settings. init builds a fresh rig and manager for each test. The manager creates its view model
 * and window only when it needs them, through factories that hand the window and its event sink
 * back to the test. Fades end only when a test calls finishFades, so the states between showing
 * and visible can be checked. cleanup lets pending requests finish before the view model is
 * destroyed.
 */
#include "core/app/Logger.h"
#include "core/app/NotificationNames.h"
#include "core/panel/PanelManager.h"
#include "core/panel/PanelTextSource.h"
#include "core/settings/SettingsKeys.h"

#include "FakeAppShell.h"
#include "FakeWorkspace.h"
#include "PanelTestRig.h"
#include "RecordingLogSink.h"

#include <QtTest>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Reported as the frontmost process by hotkeyInfo by default. init registers it as a running
// editor, so it is the pid the manager passes on as the previous application.
constexpr qint32 kTargetPid = 321;
// Pid the fake workspace reports as this process; a hotkey arriving while it is frontmost must not
// be remembered.
constexpr qint32 kOwnPid = 4242;

// A window that remembers what it was told; fades end when the test says so.
class FakePanelWindow : public PanelWindow
{
public:
    // Returned by fittingHeight, and the manager sizes the frame to it. Tests change it and then
    // trigger a layout to force a re-fit.
    double wantedHeight = 180;
    QRectF currentFrame { 0, 0, 560, 200 };
    bool visible = false;
    double currentAlpha = 1;
    // Gets one entry per orderFrontAndFocus call: the hotkey timestamp, or nullopt when the show
    // had none. Its size counts how many times the panel was brought to front.
    QList<std::optional<double>> focusTimes;
    int focusReturns = 0;
    // Completion callbacks of fades that have started. They are held until finishFades, so a test
    // can observe the manager between the start and the end of a fade.
    QList<std::function<void()>> pendingFades;

    double fittingHeight() const override { return wantedHeight; }
    QRectF frame() const override { return currentFrame; }
    void setFrame(const QRectF &frame) override { currentFrame = frame; }
    bool isVisible() const override { return visible; }
    double alpha() const override { return currentAlpha; }
    void setAlpha(double alpha) override { currentAlpha = alpha; }
    void animateAlpha(double alpha, std::chrono::milliseconds, std::function<void()> completion) override
    {
        // The alpha reaches its target at once; only the completion is deferred.
        currentAlpha = alpha;
        pendingFades.append(std::move(completion));
    }
    void orderFrontAndFocus(std::optional<double> time) override
    {
        visible = true;
        focusTimes.append(time);
    }
    void orderOut() override { visible = false; }
    void returnFocus() override { ++focusReturns; }

    void finishFades()
    {
        // Takes the whole list first, so a fade started from inside a completion waits for the
        // next finishFades call instead of running in this loop.
        const auto fades = std::exchange(pendingFades, {});
        for (const auto &fade : fades) {
            fade();
        }
    }
};

// Text source whose next capture is set by the test. It counts captures and records the pid the
// manager passes as the previous application.
class FakeTextSource : public PanelTextSource
{
public:
    Capture next;
    std::optional<QRectF> caret;
    std::optional<qint32> previousAppPID;
    int captures = 0;

    void setPreviousAppPID(qint32 pid) override { previousAppPID = pid; }
    Capture captureFocusedText() override
    {
        ++captures;
        return next;
    }
    std::optional<QRectF> caretScreenRect() override { return caret; }

    // Builds a non-password capture of the text with an optional selection. The cursor defaults to
    // text.size(), i.e. the end: "Das ist ein Haus" gives cursor 16.
    void type(const QString &text, std::optional<qint64> cursor = std::nullopt, std::optional<QString> selection = {})
    {
        next = { false, { { text, selection }, cursor.value_or(text.size()) } };
    }
};

} // namespace

class PanelManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void verifyHotkeyCapturesTheSentenceAndVerifies();
    void translateHotkeyFollowsAutoTranslate_data();
    void translateHotkeyFollowsAutoTranslate();
    void translateHotkeyAfterABlankKeepsThePreviousWord();
    void captureProblemsShowTheirLineWithoutARequest_data();
    void captureProblemsShowTheirLineWithoutARequest();
    void frontmostApplicationIsRememberedUnlessItIsKavel_data();
    void frontmostApplicationIsRememberedUnlessItIsKavel();
    void doubleCopyTranslatesTheWholeText();
    void doubleCopyWithoutUsableTextIsIgnored_data();
    void doubleCopyWithoutUsableTextIsIgnored();
    void aVisiblePanelOnlyResizes();
    void showingDuringTheFadeOutKeepsThePanel();
    void escapeReturnsFocusAndAClickElsewhereDoesNot();
    void theUsersPlaceIsKeptForTheNextOpening();
    void menuOpensThePanelInAModeWithoutCapturing();
    void languagesFollowTheSettings();
    void recaptureReadsAgainWithoutAnAction();

private:
    void post(const QString &name, const QVariantMap &userInfo = {});
    QVariantMap hotkeyInfo(qint32 pid = kTargetPid) const;
    TranslationPanelViewModel &viewModel() const { return *m_manager->viewModel(); }

    // Owns the notifications, settings, store, clock and fake client that the manager and view
    // model share; it is rebuilt for every test.
    std::unique_ptr<PanelTestRig> m_rig;
    FakeTextSource m_text;
    FakeWorkspace m_workspace;
    FakeAppShell m_shell;
    RecordingLogSink m_log;
    std::unique_ptr<Logger> m_logger;
    ScreenLayout m_layout;
    // Set by the createWindow factory, so it stays null until the manager first needs a window.
    // Tests dereference it only after a show or a recapture.
    FakePanelWindow *m_window = nullptr;
    PanelWindowEvents *m_events = nullptr;
    std::unique_ptr<PanelManager> m_manager;
};

void PanelManagerTest::init()
{
    m_rig = std::make_unique<PanelTestRig>();
    // The fake is a plain member, so it is reset here to drop the capture, caret, pid and counter
    // left by the previous test or row.
    m_text = FakeTextSource();
    m_workspace.ownPid = kOwnPid;
    // Pid 77 carries the same bundle identifier that is passed as ownBundleIdentifier, so it
    // counts as this application even though it is not kOwnPid.
    m_workspace.running = {
        { kTargetPid, { kTargetPid, u"org.example.Editor"_s, u"Editor"_s } },
        { 77, { 77, u"dev.kavel.Kavel"_s, u"Kavel helper"_s } },
        { kOwnPid, { kOwnPid, u"kavel"_s, u"Kavel"_s } },
    };
    // Starts as accessory. Tests check that the manager switches to regular while the panel is up
    // and back to accessory once it is hidden.
    m_shell.setActivationPolicy(AppShell::ActivationPolicy::accessory);
    m_logger = std::make_unique<Logger>(m_log, nullptr);
    m_layout = { { { QRectF(0, 0, 1920, 1080), QRectF(0, 30, 1920, 1050) } }, 0, { 700, 400 } };
    m_window = nullptr;
    m_events = nullptr;
    // Each lambda reads the test's members when it is called, so a later change to m_layout is
    // seen by the manager's next layout.
    m_manager = std::make_unique<PanelManager>(PanelManagerDependencies {
        .notifications = m_rig->notifications,
        .textSource = m_text,
        .workspace = m_workspace,
        .appShell = m_shell,
        .settings = m_rig->settings,
        .logger = *m_logger,
        .ownBundleIdentifier = u"dev.kavel.Kavel"_s,
        .screenLayout = [this] { return m_layout; },
        .createViewModel = [this] { return m_rig->makeViewModel(); },
        .createWindow =
            [this](TranslationPanelViewModel &, PanelWindowEvents &events) {
                m_events = &events;
                auto window = std::make_unique<FakePanelWindow>();
                m_window = window.get();
                return window;
            },
    });
}

void PanelManagerTest::cleanup()
{
    // Requests a test left waiting finish first, so that none outlives the view model.
    if (TranslationPanelViewModel *viewModel = m_manager->viewModel()) {
        // Replies are scheduled on the rig clock. Running what is due, then waiting in the event
        // loop until loading ends, keeps a reply from arriving after the view model is gone.
        m_rig->clock.runDue();
        QTRY_VERIFY(!viewModel->isLoading());
    }
    // The manager goes first because it holds references to the rig's notifications and settings.
    m_manager.reset();
    m_rig.reset();
}

void PanelManagerTest::post(const QString &name, const QVariantMap &userInfo)
{
    m_rig->notifications.post(name, nullptr, userInfo);
}

QVariantMap PanelManagerTest::hotkeyInfo(qint32 pid) const
{
    // The manager passes the timestamp on to orderFrontAndFocus. Notifications without it, like
    // the double copy, show with nullopt.
    return { { NotificationNames::frontmostPIDKey, QVariant::fromValue(pid) },
             { NotificationNames::timestampKey, 1234.5 } };
}

void PanelManagerTest::verifyHotkeyCapturesTheSentenceAndVerifies()
{
    m_text.type(u"First one. I has a cat and"_s, 18);
    m_text.caret = QRectF(300, 600, 2, 18);
    post(NotificationNames::hotkeyTriggered, hotkeyInfo());

    QCOMPARE(viewModel().mode(), PanelMode::verify);
    QCOMPARE(viewModel().inputText(), u"I has a"_s);
    QCOMPARE(viewModel().contextText(), u"First one. I has a cat and"_s);
    QCOMPARE(m_rig->client.calls.size(), 1);
    QCOMPARE(m_rig->client.calls.first().endpoint, u"verify"_s);
    QCOMPARE(m_rig->client.calls.first().text, u"I has a"_s);

    QVERIFY(m_window->visible);
    QCOMPARE(m_window->focusTimes, QList<std::optional<double>>({ 1234.5 }));
    QCOMPARE(m_window->currentAlpha, 1.0);
    // The fade-in has started but not completed; only its completion moves the state to visible.
    QCOMPARE(m_manager->state(), PanelManager::State::showing);
    m_window->finishFades();
    QCOMPARE(m_manager->state(), PanelManager::State::visible);
    QCOMPARE(m_shell.activationPolicy(), AppShell::ActivationPolicy::regular);
    // Bottom edge 8 px above the caret, content height 180.
    QCOMPARE(m_window->currentFrame, QRectF(300, 600 - 8 - 180, 560, 180));
    QVERIFY(m_log.lines().contains(u"[PanelManager] handleHotkeyTriggered — panel visible=0"_s));
}

void PanelManagerTest::translateHotkeyFollowsAutoTranslate_data()
{
    QTest::addColumn<bool>("autoTranslate");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void PanelManagerTest::translateHotkeyFollowsAutoTranslate()
{
    QFETCH(bool, autoTranslate);
    // Both rows capture and show the panel; the setting only decides whether a word request
    // follows.
    m_rig->settings.setAutoTranslateOnCapture(autoTranslate);
    m_text.type(u"Das ist ein Haus"_s);
    post(NotificationNames::translateHotkeyTriggered, hotkeyInfo());

    QCOMPARE(viewModel().mode(), PanelMode::translate);
    // With the caret at the end, translate mode takes the last word and sends the words before it
    // as context.
    QCOMPARE(viewModel().inputText(), u"Haus"_s);
    QCOMPARE(viewModel().contextText(), u"Das ist ein"_s);
    QVERIFY(m_window->visible);
    QCOMPARE(m_rig->client.calls.size(), autoTranslate ? 1 : 0);
    if (autoTranslate) {
        QCOMPARE(m_rig->client.calls.first().endpoint, u"word"_s);
        QCOMPARE(m_rig->client.calls.first().context, u"Das ist ein"_s);
    }
}

void PanelManagerTest::translateHotkeyAfterABlankKeepsThePreviousWord()
{
    m_rig->settings.setAutoTranslateOnCapture(true);
    m_text.type(u"Haus"_s);
    post(NotificationNames::translateHotkeyTriggered, hotkeyInfo());
    // The trailing blank leaves the caret after a space, yet the capture still resolves to the
    // previous word, and a second request is made for it.
    m_text.type(u"Haus "_s);
    post(NotificationNames::translateHotkeyTriggered, hotkeyInfo());
    QCOMPARE(viewModel().inputText(), u"Haus"_s);
    QCOMPARE(m_rig->client.calls.size(), 2);
}

void PanelManagerTest::captureProblemsShowTheirLineWithoutARequest_data()
{
    // Three ways a capture fails: a password field, a default Capture with no text at all, and an
    // empty field.
    QTest::addColumn<PanelTextSource::Capture>("capture");
    QTest::addColumn<QString>("message");

    QTest::newRow("password field") << PanelTextSource::Capture { true, {} }
                                    << u"Cannot capture from password fields."_s;
    QTest::newRow("nothing captured") << PanelTextSource::Capture {}
                                      << u"No text found. Select text in any app and try again."_s;
    QTest::newRow("empty field") << PanelTextSource::Capture { false, { { u""_s, std::nullopt }, 0 } }
                                 << u"No text found. Select text in any app and try again."_s;
}

void PanelManagerTest::captureProblemsShowTheirLineWithoutARequest()
{
    QFETCH(PanelTextSource::Capture, capture);
    QFETCH(QString, message);

    m_rig->settings.setAutoTranslateOnCapture(true);
    // For each hotkey, a successful capture runs first and its request is allowed to finish. This
    // shows that the failing capture then clears the input, the selection flag and the context
    // left by the earlier one.
    for (const QString &name : { NotificationNames::hotkeyTriggered, NotificationNames::translateHotkeyTriggered }) {
        m_text.type(u"previous words"_s);
        post(name, hotkeyInfo());
        m_rig->clock.runDue();
        // Forgets the first request, so the checks below see only what the failing capture sends.
        m_rig->client.calls.clear();

        m_text.next = capture;
        post(name, hotkeyInfo());
        QCOMPARE(viewModel().inputText(), QString());
        QVERIFY(!viewModel().isFromSelection());
        QCOMPARE(viewModel().contextText(), std::nullopt);
        QCOMPARE(viewModel().errorMessage(), message);
        QVERIFY(m_rig->client.calls.isEmpty());
        // The panel still shows, carrying the error line instead of a result.
        QVERIFY(m_window->visible);
    }
}

void PanelManagerTest::frontmostApplicationIsRememberedUnlessItIsKavel_data()
{
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<std::optional<qint32>>("remembered");

    // Pid 77 has the app's own bundle identifier, kOwnPid is this process, 999 is not running, and
    // the last row has no pid key. None of these four reach setPreviousAppPID.
    QTest::newRow("another application") << hotkeyInfo(kTargetPid) << std::optional<qint32>(kTargetPid);
    QTest::newRow("Kavel's own identifier") << hotkeyInfo(77) << std::optional<qint32>();
    QTest::newRow("this process") << hotkeyInfo(kOwnPid) << std::optional<qint32>();
    QTest::newRow("a process that has quit") << hotkeyInfo(999) << std::optional<qint32>();
    QTest::newRow("no identifier") << QVariantMap() << std::optional<qint32>();
}

void PanelManagerTest::frontmostApplicationIsRememberedUnlessItIsKavel()
{
    QFETCH(QVariantMap, userInfo);
    QFETCH(std::optional<qint32>, remembered);
    m_text.type(u"text"_s);
    post(NotificationNames::hotkeyTriggered, userInfo);
    QCOMPARE(m_text.previousAppPID, remembered);
    // The capture happens once in every row, whether or not a pid was remembered.
    QCOMPARE(m_text.captures, 1);
}

void PanelManagerTest::doubleCopyTranslatesTheWholeText()
{
    m_rig->settings.setAutoTranslateOnCapture(false);
    // A double copy bypasses the text source and the auto-translate setting: the text is shown as
    // given and is always sent.
    post(NotificationNames::doubleCopyDetected, { { NotificationNames::textKey, u"  Zwei Zeilen\nText \n"_s } });

    QCOMPARE(m_text.captures, 0);
    QCOMPARE(viewModel().mode(), PanelMode::translate);
    QCOMPARE(viewModel().inputText(), u"  Zwei Zeilen\nText \n"_s);
    QCOMPARE(m_rig->client.calls.size(), 1);
    QCOMPARE(m_rig->client.calls.first().endpoint, u"sentence"_s);
    // The request text is trimmed at both ends while the input keeps its blanks. The space between
    // words sends it to the sentence endpoint.
    QCOMPARE(m_rig->client.calls.first().text, u"Zwei Zeilen\nText"_s);
    // Centred, 40 px below the top of the available area.
    QCOMPARE(m_window->currentFrame.topLeft(), QPointF(680, 70));
    // The notification carried no timestamp, so focus is requested with nullopt.
    QCOMPARE(m_window->focusTimes, QList<std::optional<double>>({ std::nullopt }));
}

void PanelManagerTest::doubleCopyWithoutUsableTextIsIgnored_data()
{
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::newRow("missing") << QVariantMap();
    QTest::newRow("blank") << QVariantMap({ { NotificationNames::textKey, u" \n\t"_s } });
    // A missing key, text that is only whitespace, and a value that is not a string are all
    // rejected before any panel exists.
    QTest::newRow("not text") << QVariantMap({ { NotificationNames::textKey, 42 } });
}

void PanelManagerTest::doubleCopyWithoutUsableTextIsIgnored()
{
    QFETCH(QVariantMap, userInfo);
    post(NotificationNames::doubleCopyDetected, userInfo);
    // panel() stays null, so no window or view model was created.
    QCOMPARE(m_manager->panel(), nullptr);
    QVERIFY(m_rig->client.calls.isEmpty());
}

void PanelManagerTest::aVisiblePanelOnlyResizes()
{
    m_text.type(u"One sentence."_s);
    m_text.caret = QRectF(300, 400, 2, 18);
    post(NotificationNames::hotkeyTriggered, hotkeyInfo());
    m_window->finishFades();
    // The caret at (300, 400) with height 180 gives a top of 212 and a bottom of 392.
    const QRectF first = m_window->currentFrame;

    m_text.caret = QRectF(1000, 900, 2, 18);
    m_window->wantedHeight = 300;
    // A second hotkey while the panel is visible neither refocuses it nor follows the new caret;
    // it only re-fits the height.
    post(NotificationNames::hotkeyTriggered, hotkeyInfo());
    QCOMPARE(m_window->focusTimes.size(), 1);
    // Grown upwards: the bottom edge stays above the first caret.
    QCOMPARE(m_window->currentFrame, QRectF(first.left(), first.bottom() - 300, 560, 300));
    // Re-fitting is placement, not a move by the user, so no position is stored.
    QCOMPARE(m_rig->store.contains(SettingsKeys::panelHasLastPosition), false);

    // No room above the caret any more: below it, never over the line.
    m_window->wantedHeight = 500;
    // Stands in for the window reporting new content, which makes the manager re-fit and re-place
    // the panel.
    m_events->panelContentDidLayout();
    // Worked: 392 − 500 would leave the top above the available top of 30, so the panel goes below
    // the caret. The caret bottom is 418, and adding the 8 px gap gives 426.
    QCOMPARE(m_window->currentFrame, QRectF(first.left(), 426, 560, 500));
    QVERIFY(!m_rig->store.contains(SettingsKeys::panelHasLastPosition));

    // A clamp of the visible panel is a move, which the next opening keeps.
    m_layout.screens.first().available.setBottom(900);
    m_window->wantedHeight = 510;
    m_events->panelContentDidLayout();
    // The panel is clamped 8 px inside the new bottom: 900 − 8 − 510 = 382, and that y is stored.
    QCOMPARE(m_window->currentFrame, QRectF(first.left(), 900 - 8 - 510, 560, 510));
    QCOMPARE(m_rig->store.number(SettingsKeys::panelLastPositionY), 382.0);
}

void PanelManagerTest::showingDuringTheFadeOutKeepsThePanel()
{
    m_text.type(u"Some text."_s);
    post(NotificationNames::hotkeyTriggered, hotkeyInfo());
    m_window->finishFades();
    const QRectF frame = m_window->currentFrame;

    // Starts the fade-out; its completion is still pending, so the window stays ordered in.
    m_manager->hidePanel();
    QCOMPARE(m_manager->state(), PanelManager::State::hiding);
    // Showing while hiding cancels the hide: once the pending fades run, the panel is visible
    // again at full alpha in the same place.
    post(NotificationNames::translateHotkeyTriggered, hotkeyInfo());
    m_window->finishFades();
    QVERIFY(m_window->visible);
    QCOMPARE(m_window->currentAlpha, 1.0);
    QCOMPARE(m_manager->state(), PanelManager::State::visible);
    QCOMPARE(m_window->currentFrame.topLeft(), frame.topLeft());
    QCOMPARE(m_shell.activationPolicy(), AppShell::ActivationPolicy::regular);

    m_manager->hidePanel();
    // This time the fade-out completes: the window is ordered out, its alpha is reset to 1, and
    // the policy goes back to accessory.
    m_window->finishFades();
    QVERIFY(!m_window->visible);
    QCOMPARE(m_window->currentAlpha, 1.0);
    QCOMPARE(m_manager->state(), PanelManager::State::hidden);
    QCOMPARE(m_shell.activationPolicy(), AppShell::ActivationPolicy::accessory);
}

void PanelManagerTest::escapeReturnsFocusAndAClickElsewhereDoesNot()
{
    m_text.type(u"Some text."_s);
    post(NotificationNames::hotkeyTriggered, hotkeyInfo());
    PanelWindowEvents *events = m_events;
    QVERIFY(events);
    m_window->finishFades();
    // The cancel path hides the panel and calls returnFocus once.
    events->panelCancelled();
    m_window->finishFades();
    QVERIFY(!m_window->visible);
    QCOMPARE(m_window->focusReturns, 1);

    post(NotificationNames::hotkeyTriggered, hotkeyInfo());
    m_window->finishFades();
    // Losing key status hides the panel too, but without returnFocus, so the count stays at 1.
    events->panelDidResignKey();
    m_window->finishFades();
    QVERIFY(!m_window->visible);
    QCOMPARE(m_window->focusReturns, 1);
    // A hidden panel ignores both.
    events->panelDidResignKey();
    events->panelCancelled();
    // No fade was started, so neither event touched the hidden panel.
    QVERIFY(m_window->pendingFades.isEmpty());
}

void PanelManagerTest::theUsersPlaceIsKeptForTheNextOpening()
{
    m_text.type(u"Some text."_s);
    m_text.caret = QRectF(300, 600, 2, 18);
    // Moves before the panel shows are placement, not the user's.
    m_manager->recaptureText();
    PanelWindowEvents *events = m_events;
    QVERIFY(events);
    events->panelDidMove(QPointF(5, 5));
    QVERIFY(!m_rig->store.contains(SettingsKeys::panelHasLastPosition));

    post(NotificationNames::hotkeyTriggered, hotkeyInfo());
    m_window->finishFades();
    m_window->currentFrame.moveTopLeft(QPointF(1500, 900));
    // The fake window does not move itself on this event, so the frame is moved first to match
    // what a real drag leaves behind.
    events->panelDidMove(QPointF(1500, 900));
    QCOMPARE(m_rig->store.boolean(SettingsKeys::panelHasLastPosition), true);
    m_manager->hidePanel();
    m_window->finishFades();

    // Stored places are clamped, and the caret no longer counts.
    m_text.caret = QRectF(100, 500, 2, 18);
    post(NotificationNames::hotkeyTriggered, hotkeyInfo());
    // Worked: the stored (1500, 900) is clamped 8 px inside the available area. That gives x =
    // 1920 − 8 − 560 = 1352 and y = 1080 − 8 − 180 = 892. The new caret at (100, 500) is ignored.
    QCOMPARE(m_window->currentFrame.topLeft(), QPointF(1352, 892));
}

void PanelManagerTest::menuOpensThePanelInAModeWithoutCapturing()
{
    // Called through the PanelManaging interface, as a menu item would. The mode is set directly,
    // with no capture and no request.
    static_cast<PanelManaging *>(m_manager.get())->showPanel(PanelMode::verify);
    QCOMPARE(viewModel().mode(), PanelMode::verify);
    QCOMPARE(m_text.captures, 0);
    QVERIFY(m_rig->client.calls.isEmpty());
    QVERIFY(m_window->visible);
    // Without a caret the panel takes the centred default, the same as for a double copy.
    QCOMPARE(m_window->currentFrame.topLeft(), QPointF(680, 70));
}

void PanelManagerTest::languagesFollowTheSettings()
{
    // With no view model yet, syncing creates none.
    m_manager->syncLanguagesFromSettings();
    QCOMPARE(m_manager->viewModel(), nullptr);
    post(NotificationNames::doubleCopyDetected, { { NotificationNames::textKey, u"Hej"_s } });
    // The settings are changed after the view model exists, and the sync below copies them into
    // it.
    m_rig->settings.setNativeLanguage(Language::german);
    m_rig->settings.setTargetLanguage(Language::french);
    m_manager->syncLanguagesFromSettings();
    QCOMPARE(viewModel().sourceLanguage(), Language::german);
    QCOMPARE(viewModel().targetLanguage(), Language::french);
}

void PanelManagerTest::recaptureReadsAgainWithoutAnAction()
{
    m_rig->settings.setAutoTranslateOnCapture(true);
    m_text.type(u"Ein Haus"_s);
    post(NotificationNames::translateHotkeyTriggered, hotkeyInfo());
    m_rig->clock.runDue();
    m_text.type(u"Ein Baum"_s);
    // Recapture goes through the view model back to the text source. The input updates to the new
    // last word, and auto-translate does not fire a second request.
    viewModel().recapture();
    QCOMPARE(viewModel().inputText(), u"Baum"_s);
    QCOMPARE(m_rig->client.calls.size(), 1);
}

QTEST_GUILESS_MAIN(PanelManagerTest)
#include "tst_PanelManager.moc"
