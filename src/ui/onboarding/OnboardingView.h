#pragma once

#include "core/hotkey/HotkeyRecorder.h"
#include "ui/account/TextStyle.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace kavel {

class OnboardingViewModel;
class StepDots;
struct AccountSignIn;

// The five-step first-run view: step dots, the current step, Back and the step's main button.
class OnboardingView : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize fixedSize { 520, 520 };

    // The view model is the caller's; onDismiss runs when the finished onboarding wants to close.
    // With shortcutRecorder the shortcut step lets the user record a new verify shortcut.
    OnboardingView(OnboardingViewModel &viewModel, const AccountSignIn &signIn, std::function<void()> onDismiss = {},
                   QWidget *parent = nullptr, std::optional<HotkeyRecorder::Services> shortcutRecorder = {});

private:
    struct StepText
    {
        QString symbol {};
        int symbolSize = 36;
        QString title {};
        TextStyle titleStyle = TextStyle::title2;
        QString text {};
        TextStyle textStyle = TextStyle::subheadline;
        int textMargin = 20;
        int spacing = 16;
    };
    QWidget *stepPage(const StepText &step, QWidget *controls);
    QWidget *accountControls(const AccountSignIn &signIn);
    QWidget *languageControls();
    QWidget *shortcutControls(const std::optional<HotkeyRecorder::Services> &recorder);
    QWidget *accessibilityControls();
    void refresh();

    OnboardingViewModel &m_viewModel;
    StepDots *m_dots = nullptr;
    QStackedWidget *m_steps = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_primary = nullptr;
    QComboBox *m_native = nullptr;
    QComboBox *m_target = nullptr;
    QLabel *m_shortcutText = nullptr;
    QLabel *m_footnote = nullptr;
    QLabel *m_permissionDot = nullptr;
    QLabel *m_permissionStatus = nullptr;
    QWidget *m_permissionControls = nullptr;
};

} // namespace kavel
