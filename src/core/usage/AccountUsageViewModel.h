#pragma once

#include "core/backend/AccountUsageResponse.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

namespace kavel {

class AccountUsageServicing;
class AuthStateManaging;

// Loads the account's shared budget for the settings window.
class AccountUsageViewModel : public QObject
{
    Q_OBJECT

public:
    explicit AccountUsageViewModel(AccountUsageServicing &accountUsageService, QObject *parent = nullptr);

    const std::optional<AccountUsageResponse> &usageResponse() const { return m_usageResponse; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // Never fails; overlapping refreshes each write their own outcome when they finish.
    QCoro::Task<> refresh(AuthStateManaging &authStateManager);

Q_SIGNALS:
    void changed();

private:
    void update(std::optional<AccountUsageResponse> response, bool loading, std::optional<QString> error);

    AccountUsageServicing &m_accountUsageService;
    std::optional<AccountUsageResponse> m_usageResponse;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
};

} // namespace kavel
