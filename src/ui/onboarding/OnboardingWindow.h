#pragma once

#include "core/app/LaunchCollaborators.h"
#include "core/hotkey/HotkeyRecorder.h"
#include "core/onboarding/OnboardingViewModel.h"

#include <QPointer>

#include <QWidget>
#include <optional>

namespace kavel {

class AccountSessionPresenting;
struct AccountSignIn;

// The "Welcome to Kavel" window. Finishing closes it, closes any account window and switches
// the global hotkeys on; closing it with its own button does none of that, so the next launch
// shows the onboarding again.
class OnboardingWindow : public WindowPresenting
{
public:
    struct Dependencies
    {
        OnboardingViewModel::Dependencies viewModel;
        const AccountSignIn &signIn;
        AccountSessionPresenting &accountWindow;
        HotkeyWatching &hotkeys;
        // Lets the shortcut step record a new verify shortcut.
        std::optional<HotkeyRecorder::Services> shortcutRecorder {};
    };

    explicit OnboardingWindow(Dependencies dependencies);
    ~OnboardingWindow() override;

    void show() override;
    void close();

    // The open window, if any.
    QWidget *window() const { return m_window; }

private:
    Dependencies m_deps;
    QPointer<QWidget> m_window;
};

} // namespace kavel
