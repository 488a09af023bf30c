#pragma once

#include "core/backend/BackendTranslationClient.h"
#include "core/panel/PanelManager.h"
#include "core/panel/PanelTextSource.h"
#include "platform/linux/X11WindowSystem.h"

#include <memory>

namespace kavel {

class AccountUsageService;
class AppShell;
class MacAuthSessionCoordinating;
class Scheduler;
class Workspace;

struct PanelAssemblyServices
{
    MacAuthSessionCoordinating &authSessionCoordinator;
    AccountUsageService &accountUsageService;
    AppShell &appShell;
    Workspace &workspace;
    Scheduler &scheduler;
    QString ownBundleIdentifier;
};

// Builds the panel manager over the real capture, backend, history and floating window.
class PanelAssembly
{
public:
    explicit PanelAssembly(PanelAssemblyServices services);
    ~PanelAssembly();

    // The manager, created on the first call; from then on it follows the triggers.
    PanelManager &panelManager();

private:
    PanelAssemblyServices m_services;
    X11WindowSystem m_windowSystem;
    BackendTranslationClient m_translationClient;
    std::unique_ptr<CaptureServiceTextSource> m_textSource;
    std::unique_ptr<PanelManager> m_panelManager;
};

} // namespace kavel
