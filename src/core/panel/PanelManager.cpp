/*
 * Owns the single floating panel and its view model, both created lazily on the first trigger
 * through the injected factories. Hotkey and double-copy notifications arrive through observers
 * registered in the constructor. Each sets the mode, fills the view model, then either resizes the
 * shown panel or shows it, and may start the action. Visibility runs through a four-state machine
 * whose fade callbacks check the state again before acting, so a show during a fade-out, or a hide
 * during a fade-in, wins. Size and position come from PanelGeometry, with the fixed edge, the
 * caret and the saved position kept between calls.
 */
#include "core/panel/PanelManager.h"

#include "core/app/Logger.h"
#include "core/app/NotificationNames.h"
#include "core/panel/PanelTextSource.h"
#include "core/panel/SmartCapture.h"
#include "core/panel/TranslationPanelViewModel.h"
#include "core/ports/AppShell.h"
#include "core/ports/Workspace.h"
#include "core/settings/KavelSettings.h"

#include <cmath>

namespace kavel {

namespace {

std::optional<double> triggerTimestamp(const Notification &notification)
{
    // A missing or non-numeric timestamp gives no value.
    const QVariant value = notification.userInfo.value(NotificationNames::timestampKey);
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    return ok && value.isValid() ? std::optional<double>(seconds) : std::nullopt;
}

} // namespace

PanelManager::PanelManager(PanelManagerDependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_lastPosition(m_deps.settings.defaults())
{
    // m_deps is declared before m_lastPosition, so it has already been moved in when the
    // initializer reads settings from it.
    m_deps.logger.log(QStringLiteral("[PanelManager] init — registering hotkey notification observer"));
    NotificationCenter &centre = m_deps.notifications;
    // The tokens are kept so the destructor can unregister each observer.
    m_observers = {
        centre.addObserver(NotificationNames::hotkeyTriggered, this,
                           [this](const Notification &n) { handleHotkeyTriggered(n); }),
        centre.addObserver(NotificationNames::translateHotkeyTriggered, this,
                           [this](const Notification &n) { handleTranslateHotkeyTriggered(n); }),
        centre.addObserver(NotificationNames::doubleCopyDetected, this,
                           [this](const Notification &n) { handleClipboardDoubleCopy(n); }),
    };
}

PanelManager::~PanelManager()
{
    for (const ObserverToken token : std::as_const(m_observers)) {
        m_deps.notifications.removeObserver(token);
    }
    // The window observes the view model; it goes first.
    m_panel.reset();
}

bool PanelManager::isPanelShown() const
{
    // A panel that is fading out counts as not shown, so a trigger then goes through showPanel()
    // and takes it back.
    return m_panel && m_panel->isVisible() && m_state != State::hiding;
}

void PanelManager::handleHotkeyTriggered(const Notification &notification)
{
    handleHotkey(notification, PanelMode::verify, QStringLiteral("handleHotkeyTriggered"));
}

void PanelManager::handleTranslateHotkeyTriggered(const Notification &notification)
{
    handleHotkey(notification, PanelMode::translate, QStringLiteral("handleTranslateHotkeyTriggered"));
}

void PanelManager::handleHotkey(const Notification &notification, PanelMode mode, const QString &handlerName)
{
    m_deps.logger.log(QStringLiteral("[PanelManager] %1 — panel visible=%2")
                          .arg(handlerName)
                          .arg(m_panel && m_panel->isVisible() ? 1 : 0));
    // The frontmost process is recorded before the capture and the show.
    applyFrontmostPID(notification);
    TranslationPanelViewModel &viewModel = getOrCreateViewModel();
    viewModel.setMode(mode);
    // The verify hotkey verifies every capture; the translate hotkey follows the setting.
    applySmartCapture(mode == PanelMode::translate);
    if (isPanelShown()) {
        updatePanelSize();
    } else {
        showPanel(TriggerSource::hotkey, triggerTimestamp(notification));
    }
    // A verify trigger runs the action whenever the captured text is not blank. A translate
    // trigger ran it inside applySmartCapture() only when the setting allows.
    if (mode == PanelMode::verify && !viewModel.inputText().trimmed().isEmpty()) {
        viewModel.performAction();
    }
}

void PanelManager::handleClipboardDoubleCopy(const Notification &notification)
{
    const QVariant value = notification.userInfo.value(NotificationNames::textKey);
    // Only a non-blank string starts anything; other payloads are dropped silently.
    if (value.typeId() != QMetaType::QString || value.toString().trimmed().isEmpty()) {
        return;
    }
    TranslationPanelViewModel &viewModel = getOrCreateViewModel();
    viewModel.setMode(PanelMode::translate);
    // Clearing the context and the error leaves nothing from an earlier capture next to the copied
    // text.
    viewModel.setContextText(std::nullopt);
    viewModel.setErrorMessage(std::nullopt);
    viewModel.setInputText(value.toString());
    if (isPanelShown()) {
        updatePanelSize();
    } else {
        // Placed like a tray opening, without a caret or a timestamp.
        showPanel(TriggerSource::other);
    }
    viewModel.performAction();
}

void PanelManager::applyFrontmostPID(const Notification &notification)
{
    const QVariant value = notification.userInfo.value(NotificationNames::frontmostPIDKey);
    bool ok = false;
    const qint32 pid = value.toInt(&ok);
    if (!value.isValid() || !ok) {
        return;
    }
    const std::optional<RunningApplication> application = m_deps.workspace.runningApplication(pid);
    // A hotkey pressed while this application is in front leaves the previously remembered process
    // in place.
    if (!application || application->processIdentifier == m_deps.workspace.ownProcessIdentifier()
        || application->bundleIdentifier == m_deps.ownBundleIdentifier) {
        return;
    }
    m_deps.textSource.setPreviousAppPID(pid);
    m_deps.logger.log(
        QStringLiteral("[PanelManager] Using frontmost PID from event handler: %1 (%2)")
            .arg(pid)
            .arg(application->localizedName.isEmpty() ? QStringLiteral("unknown") : application->localizedName));
}

void PanelManager::applySmartCapture(bool autoTranslate)
{
    TranslationPanelViewModel &viewModel = getOrCreateViewModel();
    const PanelTextSource::Capture capture = m_deps.textSource.captureFocusedText();
    SmartCapture::apply(viewModel, capture);
    // The capture is still applied to the view model, but a password field never starts an
    // automatic action.
    if (capture.isPasswordField) {
        return;
    }
    if (autoTranslate && viewModel.autoTranslateOnCapture() && !viewModel.inputText().isEmpty()) {
        viewModel.performAction();
    }
}

void PanelManager::recaptureText()
{
    getOrCreatePanel();
    // False: a recapture refills the text but never starts the action by itself.
    applySmartCapture(false);
}

void PanelManager::syncLanguagesFromSettings()
{
    if (m_viewModel) {
        m_viewModel->setSourceLanguage(m_deps.settings.nativeLanguage());
        m_viewModel->setTargetLanguage(m_deps.settings.targetLanguage());
    }
}

TranslationPanelViewModel &PanelManager::getOrCreateViewModel()
{
    getOrCreatePanel();
    return *m_viewModel;
}

PanelWindow &PanelManager::getOrCreatePanel()
{
    if (m_panel) {
        return *m_panel;
    }
    // The view model is created first because the window factory takes a reference to it.
    m_viewModel = m_deps.createViewModel();
    connect(m_viewModel.get(), &TranslationPanelViewModel::recaptureRequested, this, &PanelManager::recaptureText);
    m_panel = m_deps.createWindow(*m_viewModel, *this);
    // m_panel is already set at this point, so this sizes the new window instead of returning
    // early.
    updatePanelSize();
    return *m_panel;
}

void PanelManager::showPanel(PanelMode mode)
{
    getOrCreateViewModel().setMode(mode);
    showPanel(TriggerSource::other);
}

void PanelManager::showPanel(TriggerSource source, std::optional<double> triggerTimestamp)
{
    PanelWindow &panel = getOrCreatePanel();
    updatePanelSize();
    // Coming back during the fade-out keeps the panel where it is.
    const bool wasHidden = m_state == State::hidden || !panel.isVisible();
    if (wasHidden) {
        positionPanel(source);
    }
    if (m_deps.appShell.activationPolicy() != AppShell::ActivationPolicy::regular) {
        m_deps.appShell.setActivationPolicy(AppShell::ActivationPolicy::regular);
    }
    if (wasHidden) {
        // A panel caught mid-fade keeps its current alpha and fades up from there.
        panel.setAlpha(0);
    }
    m_state = State::showing;
    panel.orderFrontAndFocus(triggerTimestamp);
    panel.animateAlpha(1.0, fadeInDuration, [this, self = QPointer<PanelManager>(this)] {
        // A hide that started during the fade-in has set the state to hiding, and that state is
        // left alone.
        if (self && m_state == State::showing) {
            m_state = State::visible;
        }
    });
}

void PanelManager::hidePanel(bool returnFocus)
{
    if (!m_panel || m_state == State::hidden || m_state == State::hiding) {
        return;
    }
    m_state = State::hiding;
    m_panel->animateAlpha(0.0, fadeOutDuration, [this, self = QPointer<PanelManager>(this), returnFocus] {
        // A show during the fade took the panel back.
        if (!self || m_state != State::hiding || m_panel->alpha() >= 0.01) {
            return;
        }
        m_panel->orderOut();
        m_panel->setAlpha(1.0);
        m_state = State::hidden;
        if (m_deps.appShell.activationPolicy() != AppShell::ActivationPolicy::accessory) {
            m_deps.appShell.setActivationPolicy(AppShell::ActivationPolicy::accessory);
        }
        if (returnFocus) {
            m_panel->returnFocus();
        }
    });
}

void PanelManager::updatePanelSize()
{
    // m_isUpdatingPanelSize blocks nested calls made while this one sets the frame and moves the
    // panel.
    if (!m_panel || m_isUpdatingPanelSize) {
        return;
    }
    const ScreenLayout layout = m_deps.screenLayout();
    const QRectF frame = m_panel->frame();
    const double height
        = PanelGeometry::panelHeight(m_panel->fittingHeight(), PanelGeometry::sizingArea(layout, frame.center()));
    // Differences of half a pixel or less count as no change.
    if (std::abs(frame.height() - height) <= 0.5 && std::abs(frame.width() - PanelGeometry::width) <= 0.5) {
        return;
    }
    m_isUpdatingPanelSize = true;
    // resized() may flip m_fixedEdge to top when a panel above the caret no longer fits there.
    const QRectF grown = PanelGeometry::resized(layout, frame, height, m_fixedEdge, m_caret);
    m_panel->setFrame(grown);
    // The grown frame is then pushed back inside the area of the screen holding its centre.
    const QPointF origin = PanelGeometry::clampedOrigin(layout, grown.size(), grown.topLeft(), grown.center());
    if (origin != grown.topLeft()) {
        moveTo(origin);
        // A clamp of the visible panel is a move the next opening keeps.
        if (isPanelShown()) {
            m_lastPosition.save(origin);
        }
    }
    m_isUpdatingPanelSize = false;
}

void PanelManager::positionPanel(TriggerSource source)
{
    const ScreenLayout layout = m_deps.screenLayout();
    const QSizeF size = m_panel->frame().size();
    m_caret.reset();
    // A saved position beats both the caret and the default placement, and such a panel keeps its
    // top edge fixed.
    if (const std::optional<QPointF> last = m_lastPosition.load()) {
        m_fixedEdge = PanelEdge::top;
        moveTo(PanelGeometry::clampedOrigin(layout, size, *last, *last));
        return;
    }
    if (source == TriggerSource::hotkey) {
        // The caret is read only for a hotkey. Other triggers leave m_caret empty, so later
        // resizes never flip around it.
        m_caret = m_deps.textSource.caretScreenRect();
    }
    const PanelPlacement placement = source == TriggerSource::hotkey
        ? PanelGeometry::hotkeyPlacement(layout, size, m_caret)
        : PanelGeometry::otherPlacement(layout, size);
    m_fixedEdge = placement.fixedEdge;
    moveTo(PanelGeometry::clampedOrigin(layout, size, placement.origin, placement.anchor));
    const QRectF placed = m_panel->frame();
    // The first clamp used the placement's anchor to pick the screen. This second one clamps again
    // against the screen that holds the centre of the panel where it actually landed.
    moveTo(PanelGeometry::clampedOrigin(layout, size, placed.topLeft(), placed.center()));
}

void PanelManager::moveTo(QPointF origin)
{
    QRectF frame = m_panel->frame();
    frame.moveTopLeft(origin);
    m_panel->setFrame(frame);
}

void PanelManager::panelDidMove(QPointF origin)
{
    // Moves made while the panel is hidden or fading out are not saved.
    if (isPanelShown()) {
        m_lastPosition.save(origin);
        // Where the user put it, the top stays when the content grows.
        m_fixedEdge = PanelEdge::top;
        m_caret.reset();
    }
}

void PanelManager::panelDidResignKey()
{
    if (isPanelShown()) {
        // Losing focus hides the panel without handing the keyboard back.
        hidePanel(false);
    }
}

void PanelManager::panelContentDidLayout()
{
    updatePanelSize();
}

void PanelManager::panelCancelled()
{
    hidePanel(true);
}

} // namespace kavel
