/*
 * Wires a panel manager to the text capture service, the backend translation client, spell
 * checking, history, settings and the floating window. The constructor only stores the services
 * and builds the X11 window system and the translation client. The text source and the manager are
 * made on the first panelManager() call and then live as long as the assembly. The manager calls
 * the two factories to make a view model and a window whenever it needs them.
 */
#include "PanelAssembly.h"

#include "core/app/Logger.h"
#include "core/app/NotificationCenter.h"
#include "core/history/KavelTranslationHistory.h"
#include "core/panel/TranslationPanelViewModel.h"
#include "core/settings/KavelSettings.h"
#include "core/spell/MacSpellCheckService.h"
#include "ui/panel/FloatingPanel.h"
#include "ui/panel/QtScreenLayout.h"

namespace kavel {

// Members are initialised in declaration order, so m_services has already been moved in when
// m_translationClient takes m_services.accountUsageService.
PanelAssembly::PanelAssembly(PanelAssemblyServices services)
    : m_services(std::move(services))
    , m_windowSystem(Logger::shared())
    , m_translationClient(m_services.accountUsageService)
{ }

PanelAssembly::~PanelAssembly() = default;

PanelManager &PanelAssembly::panelManager()
{
    if (m_panelManager) {
        return *m_panelManager;
    }
    // The text source is made before the manager, which holds a reference to it; m_textSource is
    // declared before m_panelManager, so it is destroyed after the manager.
    m_textSource = std::make_unique<CaptureServiceTextSource>(TextCaptureService::shared());
    m_panelManager = std::make_unique<PanelManager>(PanelManagerDependencies {
        .notifications = NotificationCenter::shared(),
        .textSource = *m_textSource,
        .workspace = m_services.workspace,
        .appShell = m_services.appShell,
        .settings = KavelSettings::shared(),
        .logger = Logger::shared(),
        .ownBundleIdentifier = m_services.ownBundleIdentifier,
        .screenLayout = currentScreenLayout,
        .createViewModel =
            [this] {
                // Both factories capture this, so what they make depends on the assembly's members
                // staying alive.
                return std::make_unique<TranslationPanelViewModel>(TranslationPanelViewModelDependencies {
                    .authSessionCoordinator = m_services.authSessionCoordinator,
                    .backendTranslationClient = m_translationClient,
                    .spellCheckService = MacSpellCheckService::shared(),
                    .history = KavelTranslationHistory::shared(),
                    .settings = KavelSettings::shared(),
                    .scheduler = m_services.scheduler,
                });
            },
        .createWindow
        = [this](TranslationPanelViewModel &viewModel, PanelWindowEvents &events) -> std::unique_ptr<PanelWindow> {
            return std::make_unique<FloatingPanel>(viewModel, KavelSettings::shared(), events, m_windowSystem);
        },
    });
    return *m_panelManager;
}

} // namespace kavel
