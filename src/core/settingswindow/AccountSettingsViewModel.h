#pragma once

#include "core/account/User.h"
#include "core/usage/AccountUsageViewModel.h"
#include "core/usage/AuthStateManagerAccess.h"

#include <QObject>

#include <optional>

namespace kavel {

class AccountUsageServicing;
class AuthStateManager;

// The Account tab: the account state, its actions and the shared usage, which is loaded again
// whenever the tab appears or the signed-in user changes.
class AccountSettingsViewModel : public QObject
{
    Q_OBJECT

public:
    enum class AccountSection { restoring, signedOut, signedIn };

    AccountSettingsViewModel(AuthStateManager &authStateManager, AccountUsageServicing &accountUsageService,
                             QObject *parent = nullptr);

    AuthStateManager &authStateManager() const { return m_authStateManager; }
    AccountUsageViewModel &usageViewModel() { return m_usageViewModel; }
    AccountSection accountSection() const;
    const std::optional<User> &currentUser() const;
    bool isAuthenticated() const;

    // The tab came on screen.
    void appeared();
    void refreshUsage();
    // "Switch Account" and "Sign Out" alike.
    void signOut();

Q_SIGNALS:
    void accountChanged();

private:
    void onCurrentUserChanged();

    AuthStateManager &m_authStateManager;
    AuthStateManagerAccess m_authAccess;
    AccountUsageViewModel m_usageViewModel;
    std::optional<QString> m_userId;
};

} // namespace kavel
