/*
 * Declares the account settings tab. It switches its account section between restoring, signed-out
 * and signed-in pages and keeps them in sync with an AccountSettingsViewModel.
 */
#pragma once

#include <QWidget>

class QLabel;
class QStackedLayout;

namespace kavel {

class AccountSettingsViewModel;
struct AccountSignIn;

// The signed-in account with its actions, the shared usage, and where requests are routed.
class AccountSettingsTab : public QWidget
{
    Q_OBJECT

public:
    AccountSettingsTab(AccountSettingsViewModel &viewModel, const AccountSignIn &signIn, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildRestoring();
    QWidget *buildSignedOut(const AccountSignIn &signIn);
    QWidget *buildSignedIn();
    void render();

    AccountSettingsViewModel &m_viewModel;
    QStackedLayout *m_account;
    QWidget *m_restoringPage;
    QWidget *m_signedOutPage;
    QWidget *m_signedInPage;
    // Created by buildSignedIn during construction; render writes them only in the signed-in case.
    QLabel *m_username = nullptr;
    QLabel *m_email = nullptr;
    QWidget *m_usageSection;
    QLabel *m_usageSignedOut;
};

} // namespace kavel
