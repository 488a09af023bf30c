/*
 * Adapts the auth state manager for the Account tab. It forwards state changes as one
 * accountChanged signal and drives the usage view model. The constructor records the current
 * user's id, and onCurrentUserChanged compares against it, so usage reloads only when the
 * signed-in identity actually changes.
 */
#include "core/settingswindow/AccountSettingsViewModel.h"

#include "core/account/AuthStateManager.h"

namespace kavel {

AccountSettingsViewModel::AccountSettingsViewModel(AuthStateManager &authStateManager,
                                                   AccountUsageServicing &accountUsageService, QObject *parent)
    : QObject(parent)
    , m_authStateManager(authStateManager)
    , m_authAccess(authStateManager)
    , m_usageViewModel(accountUsageService)
{
    // Seeding the id here means the first currentUserChanged for the same user does not trigger a
    // second usage load.
    if (const auto &user = authStateManager.currentUser()) {
        m_userId = user->id;
    }
    connect(&authStateManager, &AuthStateManager::currentUserChanged, this,
            &AccountSettingsViewModel::onCurrentUserChanged);
    connect(&authStateManager, &AuthStateManager::isRestoringSessionChanged, this,
            &AccountSettingsViewModel::accountChanged);
    connect(&authStateManager, &AuthStateManager::isAuthenticatedChanged, this,
            &AccountSettingsViewModel::accountChanged);
}

AccountSettingsViewModel::AccountSection AccountSettingsViewModel::accountSection() const
{
    // Restoring wins even when a user is already present, so the tab shows the restoring state
    // until the session restore finishes.
    if (m_authStateManager.isRestoringSession()) {
        return AccountSection::restoring;
    }
    return m_authStateManager.currentUser() ? AccountSection::signedIn : AccountSection::signedOut;
}

const std::optional<User> &AccountSettingsViewModel::currentUser() const
{
    return m_authStateManager.currentUser();
}

bool AccountSettingsViewModel::isAuthenticated() const
{
    return m_authStateManager.isAuthenticated();
}

void AccountSettingsViewModel::appeared()
{
    refreshUsage();
}

void AccountSettingsViewModel::refreshUsage()
{
    m_usageViewModel.refresh(m_authAccess);
}

void AccountSettingsViewModel::signOut()
{
    m_authStateManager.logout();
}

void AccountSettingsViewModel::onCurrentUserChanged()
{
    const auto &user = m_authStateManager.currentUser();
    std::optional<QString> id = user ? std::optional(user->id) : std::nullopt;
    Q_EMIT accountChanged();
    // A change to the same user's details only emits accountChanged. A switch of user, or a
    // sign-out that turns the id into nullopt, also reloads usage.
    if (id != m_userId) {
        m_userId = std::move(id);
        refreshUsage();
    }
}

} // namespace kavel
