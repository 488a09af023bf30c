#pragma once

#include "core/account/WaitingCoroutines.h"
#include "core/ports/Keychain.h"

#include <QList>

namespace kavel::testing {

// Generic-password items in memory, answering at once. A test can make every query that names an
// access group answer a fixed status (as a keychain without the sharing entitlement does), queue
// statuses for the next calls, and read every call made.
class FakeKeychain : public Keychain
{
public:
    struct Item
    {
        QString service;
        QString account;
        QString accessGroup;
        QByteArray data;
    };
    struct Call
    {
        QString operation;
        QVariantMap query;
    };

    // The group an item gets when added without one.
    static inline const QString ownGroup = QStringLiteral("own-keychain-space");

    QCoro::Task<int> add(QVariantMap attributes) override
    {
        co_await answerTurn();
        co_return addNow(attributes);
    }
    QCoro::Task<KeychainReadResult> copyMatching(QVariantMap query) override
    {
        co_await answerTurn();
        co_return copyMatchingNow(query);
    }
    QCoro::Task<int> remove(QVariantMap query) override
    {
        co_await answerTurn();
        co_return removeNow(query);
    }
    // Lets the operations held so far complete, in the order they were started.
    void releaseHeldAnswers() { m_held.resumeAll(); }

    int addNow(const QVariantMap &attributes)
    {
        calls.append({ QStringLiteral("add"), attributes });
        if (const auto status = scripted(attributes)) {
            return *status;
        }
        if (find(attributes) >= 0) {
            return KeychainStatus::duplicateItem;
        }
        const QString group = attributes.value(KeychainAttribute::accessGroup, ownGroup).toString();
        items.append({ attributes.value(KeychainAttribute::service).toString(),
                       attributes.value(KeychainAttribute::account).toString(), group,
                       attributes.value(KeychainAttribute::data).toByteArray() });
        return KeychainStatus::success;
    }

    KeychainReadResult copyMatchingNow(const QVariantMap &query)
    {
        calls.append({ QStringLiteral("copyMatching"), query });
        if (const auto status = scripted(query)) {
            return { *status, std::nullopt };
        }
        const qsizetype index = find(query);
        if (index < 0) {
            return { KeychainStatus::itemNotFound, std::nullopt };
        }
        return { KeychainStatus::success, items.at(index).data };
    }

    int removeNow(const QVariantMap &query)
    {
        calls.append({ QStringLiteral("remove"), query });
        if (const auto status = scripted(query)) {
            return *status;
        }
        bool removed = false;
        for (qsizetype index = find(query); index >= 0; index = find(query)) {
            items.removeAt(index);
            removed = true;
        }
        return removed ? KeychainStatus::success : KeychainStatus::itemNotFound;
    }

    std::optional<QByteArray> value(const QString &account) const
    {
        for (const Item &item : items) {
            if (item.account == account) {
                return item.data;
            }
        }
        return std::nullopt;
    }

    QList<Item> items;
    QList<Call> calls;
    // When set, every query naming an access group answers this status.
    std::optional<int> accessGroupStatus;
    // Answered, first to last, by the next calls whatever their query.
    QList<int> queuedStatuses;
    // When set, operations wait for releaseHeldAnswers(), as with a keyring waiting to be unlocked.
    bool holdAnswers = false;

private:
    QCoro::Task<> answerTurn()
    {
        if (holdAnswers) {
            co_await m_held.wait();
        }
    }

    std::optional<int> scripted(const QVariantMap &query)
    {
        if (!queuedStatuses.isEmpty()) {
            return queuedStatuses.takeFirst();
        }
        if (accessGroupStatus && query.contains(KeychainAttribute::accessGroup)) {
            return accessGroupStatus;
        }
        return std::nullopt;
    }

    qsizetype find(const QVariantMap &query) const
    {
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item &item = items.at(i);
            if (item.service == query.value(KeychainAttribute::service).toString()
                && item.account == query.value(KeychainAttribute::account).toString()
                && (!query.contains(KeychainAttribute::accessGroup)
                    || item.accessGroup == query.value(KeychainAttribute::accessGroup).toString())) {
                return i;
            }
        }
        return -1;
    }

    WaitingCoroutines m_held;
};

} // namespace kavel::testing
