#pragma once

#include "core/app/NotificationCenter.h"
#include "core/panel/PanelGeometry.h"
#include "core/panel/PanelLastPosition.h"
#include "core/panel/PanelManaging.h"
#include "core/panel/PanelWindow.h"

#include <QObject>

#include <functional>
#include <memory>

namespace kavel {

class AppShell;
class KavelSettings;
class Logger;
class PanelTextSource;
class TranslationPanelViewModel;
class Workspace;

struct PanelManagerDependencies
{
    NotificationCenter &notifications;
    PanelTextSource &textSource;
    Workspace &workspace;
    AppShell &appShell;
    KavelSettings &settings;
    Logger &logger;
    // This application's own identifier; a hotkey pressed in it keeps the remembered application.
    QString ownBundleIdentifier;
    std::function<ScreenLayout()> screenLayout;
    std::function<std::unique_ptr<TranslationPanelViewModel>()> createViewModel;
    std::function<std::unique_ptr<PanelWindow>(TranslationPanelViewModel &, PanelWindowEvents &)> createWindow;
};

// Turns a trigger (either hotkey, a double copy, the tray menu) into the one floating panel with
// text in it: captures around the caret, fills the view model, starts the action, and shows,
// sizes, places and hides the panel.
class PanelManager : public QObject, public PanelManaging, private PanelWindowEvents
{
    Q_OBJECT

public:
    // What decides the panel's first place.
    enum class TriggerSource { hotkey, other };
    enum class State { hidden, showing, visible, hiding };

    static constexpr std::chrono::milliseconds fadeInDuration { 150 };
    static constexpr std::chrono::milliseconds fadeOutDuration { 120 };

    explicit PanelManager(PanelManagerDependencies dependencies, QObject *parent = nullptr);
    ~PanelManager() override;

    void showPanel(PanelMode mode) override;
    void syncLanguagesFromSettings() override;
    void showPanel(TriggerSource source, std::optional<double> triggerTimestamp = std::nullopt);
    // Escape gives the keyboard back to the window the user came from; a click elsewhere does not.
    void hidePanel(bool returnFocus = false);
    void recaptureText();

    void handleHotkeyTriggered(const Notification &notification);
    void handleTranslateHotkeyTriggered(const Notification &notification);
    void handleClipboardDoubleCopy(const Notification &notification);

    // Absent until the first trigger.
    TranslationPanelViewModel *viewModel() const { return m_viewModel.get(); }
    PanelWindow *panel() const { return m_panel.get(); }
    State state() const { return m_state; }

private:
    void panelDidMove(QPointF origin) override;
    void panelDidResignKey() override;
    void panelContentDidLayout() override;
    void panelCancelled() override;

    void handleHotkey(const Notification &notification, PanelMode mode, const QString &handlerName);
    // Visible and not on its way out.
    bool isPanelShown() const;
    void applyFrontmostPID(const Notification &notification);
    void applySmartCapture(bool autoTranslate);
    TranslationPanelViewModel &getOrCreateViewModel();
    PanelWindow &getOrCreatePanel();
    void updatePanelSize();
    void positionPanel(TriggerSource source);
    void moveTo(QPointF origin);

    PanelManagerDependencies m_deps;
    PanelLastPosition m_lastPosition;
    std::unique_ptr<TranslationPanelViewModel> m_viewModel;
    std::unique_ptr<PanelWindow> m_panel;
    State m_state = State::hidden;
    PanelEdge m_fixedEdge = PanelEdge::top;
    // The caret the panel was placed against, while it still stands there.
    std::optional<QRectF> m_caret;
    bool m_isUpdatingPanelSize = false;
    QList<ObserverToken> m_observers;
};

} // namespace kavel
