/*
 * Checks SharedAuthKeychain against a FakeKeychain. The tests cover the attribute maps built for
 * write, read and delete queries, replacing an item on store, reading an absent item, falling back
 * to the application's own space when the shared access group is refused, and the error messages
 * that carry the failing status code. queuedStatuses lets a test script the status returned by
 * successive keychain calls, in order.
 */
#include "AccountTestSupport.h"

#include "FakeKeychain.h"

#include "core/account/SharedAuthKeychain.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;

namespace {
// Service, access group and account key shared by every query in these tests.
const QString service = QStringLiteral("app.test.auth");
const QString group = QStringLiteral("group.app.test");
const QString key = QStringLiteral("supabase-session");
} // namespace

class tst_SharedAuthKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A write query carries class, service, account, data, accessibility and the access group. The
    // group is left out when the flag is false. A read query asks for data with a match limit of
    // one and carries no data. A delete query with the group has exactly four attributes.
    void queriesCarryTheItemAttributes()
    {
        FakeKeychain keychain;
        const SharedAuthKeychain shared(keychain, service, group);

        const QVariantMap write = shared.writeQuery(key, "v", true);
        QCOMPARE(write.value(KeychainAttribute::itemClass).toString(), QString(KeychainAttribute::genericPassword));
        QCOMPARE(write.value(KeychainAttribute::service).toString(), service);
        QCOMPARE(write.value(KeychainAttribute::account).toString(), key);
        QCOMPARE(write.value(KeychainAttribute::data).toByteArray(), QByteArray("v"));
        QCOMPARE(write.value(KeychainAttribute::accessible).toString(), QString(KeychainAttribute::afterFirstUnlock));
        QCOMPARE(write.value(KeychainAttribute::accessGroup).toString(), group);
        QVERIFY(!shared.writeQuery(key, "v", false).contains(KeychainAttribute::accessGroup));

        const QVariantMap read = shared.readQuery(key, false);
        QVERIFY(read.value(KeychainAttribute::returnData).toBool());
        QCOMPARE(read.value(KeychainAttribute::matchLimit).toString(), QString(KeychainAttribute::matchLimitOne));
        QVERIFY(!read.contains(KeychainAttribute::data));
        QCOMPARE(shared.deleteQuery(key, true).keys().size(), 4);
    }

    // Storing twice under one key leaves a single item in the shared group, and retrieve reads
    // back the later bytes.
    void storeReplacesAndRetrieveReadsBack()
    {
        FakeKeychain keychain;
        SharedAuthKeychain shared(keychain, service, group);
        QVERIFY(completed(shared.store("first", key)).has_value());
        QVERIFY(completed(shared.store("second", key)).has_value());
        QCOMPARE(keychain.items.size(), 1);
        QCOMPARE(keychain.items.first().accessGroup, group);
        QCOMPARE(completed(shared.retrieve(key)).value().data, std::optional<QByteArray>("second"));
    }

    // An absent item is a successful read with no data, not an error, and removing it also
    // succeeds.
    void missingItemIsNothingAndRemovingItSucceeds()
    {
        FakeKeychain keychain;
        SharedAuthKeychain shared(keychain, service, group);
        QCOMPARE(completed(shared.retrieve(key)).value().data, std::optional<QByteArray>());
        QVERIFY(completed(shared.remove(key)).has_value());
    }

    // A keychain that cannot reach the shared group keeps the item in the application's own space.
    void fallsBackWithoutAccessGroup_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("missing entitlement") << KeychainStatus::missingEntitlement;
        QTest::newRow("no access to the item") << KeychainStatus::invalidOwnerEdit;
    }

    // Under either refusal status, the stored item lands in FakeKeychain::ownGroup. A retrieve
    // makes two calls: first with the access group, then without it. Removal then empties the
    // keychain.
    void fallsBackWithoutAccessGroup()
    {
        QFETCH(int, status);
        FakeKeychain keychain;
        keychain.accessGroupStatus = status;
        SharedAuthKeychain shared(keychain, service, group);

        QVERIFY(completed(shared.store("value", key)).has_value());
        QCOMPARE(keychain.items.size(), 1);
        QCOMPARE(keychain.items.first().accessGroup, FakeKeychain::ownGroup);

        keychain.calls.clear();
        QCOMPARE(completed(shared.retrieve(key)).value().data, std::optional<QByteArray>("value"));
        QCOMPARE(keychain.calls.size(), 2);
        QVERIFY(keychain.calls.at(0).query.contains(KeychainAttribute::accessGroup));
        QVERIFY(!keychain.calls.at(1).query.contains(KeychainAttribute::accessGroup));

        QVERIFY(completed(shared.remove(key)).has_value());
        QVERIFY(keychain.items.isEmpty());
    }

    // Statuses are consumed one per call. Store's first call succeeds and its next one fails,
    // which gives "Failed to save token:" followed by the numeric status. Retrieve and remove fail
    // on their first call with their own prefixes.
    void otherStatusesFailWithTheirCode()
    {
        FakeKeychain keychain;
        SharedAuthKeychain shared(keychain, service, group);

        keychain.queuedStatuses = { KeychainStatus::success, KeychainStatus::notAvailable };
        QCOMPARE(completed(shared.store("v", key)).error(),
                 AuthError::keychainError(QStringLiteral("Failed to save token: -25291")));

        keychain.queuedStatuses = { KeychainStatus::notAvailable };
        QCOMPARE(completed(shared.retrieve(key)).error(),
                 AuthError::keychainError(QStringLiteral("Token not found: -25291")));

        keychain.queuedStatuses = { KeychainStatus::notAvailable };
        QCOMPARE(completed(shared.remove(key)).error(),
                 AuthError::keychainError(QStringLiteral("Failed to delete token: -25291")));

        // A retry without the group that fails reports the final status.
        keychain.queuedStatuses = { KeychainStatus::missingEntitlement, KeychainStatus::notAvailable };
        // The first status triggers the retry without the group, and the retry's status is the one
        // reported.
        QCOMPARE(completed(shared.retrieve(key)).error(),
                 AuthError::keychainError(QStringLiteral("Token not found: -25291")));
    }

    void foundItemWithoutBytesIsInvalid()
    {
        // A keychain that reports success but returns no bytes. retrieve turns this into "Invalid
        // token data" rather than an absent item.
        class NoDataKeychain : public FakeKeychain
        {
        public:
            QCoro::Task<KeychainReadResult> copyMatching(QVariantMap) override
            {
                co_return KeychainReadResult { KeychainStatus::success, {} };
            }
        } keychain;
        SharedAuthKeychain shared(keychain, service, group);
        QCOMPARE(completed(shared.retrieve(key)).error(),
                 AuthError::keychainError(QStringLiteral("Invalid token data")));
    }
};

QTEST_GUILESS_MAIN(tst_SharedAuthKeychain)
#include "tst_SharedAuthKeychain.moc"
