#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace kavel {

class AccountAuthViewModel;
struct AccountSignIn;

// The one sign-in surface: restoring, signed in, or the choice of Google, Apple and the
// development account, with the line that reports the last attempt. Embedded in the account
// window, the settings window and the onboarding.
class AccountAuthView : public QWidget
{
    Q_OBJECT

public:
    // onAuthSuccess runs when a sign-in succeeds while the view is shown, and on "Continue".
    AccountAuthView(const AccountSignIn &signIn, bool showsHeader, std::function<void()> onAuthSuccess = {},
                    QWidget *parent = nullptr);
    ~AccountAuthView() override;

    AccountAuthViewModel &viewModel() const { return *m_viewModel; }

private:
    QWidget *buildHeader();
    QWidget *buildRestoring();
    QWidget *buildSignedIn();
    QWidget *buildSignedOut();
    QWidget *buildDevelopmentCard();
    QPushButton *providerButton(const QString &accessibleName);
    void refresh();
    void authSucceeded();

    AccountAuthViewModel *m_viewModel;
    std::function<void()> m_onAuthSuccess;
    QStackedWidget *m_states = nullptr;
    QWidget *m_restoringPage = nullptr;
    QWidget *m_signedInPage = nullptr;
    QWidget *m_signedOutPage = nullptr;
    QLabel *m_signedInTitle = nullptr;
    QLabel *m_signedInEmail = nullptr;
    QLabel *m_providerLine = nullptr;
    QPushButton *m_googleButton = nullptr;
    QPushButton *m_appleButton = nullptr;
    QWidget *m_waitingRow = nullptr;
    QLabel *m_waitingText = nullptr;
    QPushButton *m_developmentButton = nullptr;
    QLabel *m_developmentEmail = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace kavel
