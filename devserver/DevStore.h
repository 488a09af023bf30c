#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <expected>
#include <functional>
#include <optional>

namespace kavel::devserver {

struct UserRecord
{
    QString id;
    QString email;
    QString username;
    QDateTime createdAt;
};

struct TokenRecord
{
    QString userId;
    QString provider;
    QString sessionId;
    QDateTime expiresAt;
    bool revoked = false;
    // Absent when the account no longer exists.
    std::optional<UserRecord> user;
};

struct HostedSessionRecord
{
    QString id;
    QString userId;
    QString provider;
    bool revoked = false;
};

struct RefreshTokenRecord
{
    QString sessionId;
    QDateTime expiresAt;
    bool used = false;
};

struct ChargeTotals
{
    qint64 usedUsdMicros = 0;
    qint64 count = 0; // 0 or 1: whether the window holds any charge
    QDateTime oldest;
};

struct ChargeRecord
{
    QDateTime chargedAt;
    qint64 amountUsdMicros = 0;
};

enum class StoreConflict { email, username, failure };

// SQLite storage of users, identities, tokens (only their digests), hosted sessions and charges.
class DevStore
{
public:
    DevStore();
    ~DevStore();
    DevStore(const DevStore &) = delete;
    DevStore &operator=(const DevStore &) = delete;

    std::expected<void, QString> open(const QString &path);

    std::expected<UserRecord, StoreConflict> createUser(const QString &email, const QString &username,
                                                        const std::optional<QString> &passwordHash,
                                                        const QDateTime &now);
    std::optional<UserRecord> userById(const QString &id);
    std::optional<UserRecord> userByEmail(const QString &email);
    std::optional<QString> passwordHashOf(const QString &userId);
    std::optional<UserRecord> userByIdentity(const QString &provider, const QString &subject);
    bool linkIdentity(const QString &provider, const QString &subject, const QString &userId);
    // (provider, subject) pairs of the user, oldest first.
    QList<QPair<QString, QString>> identitiesOf(const QString &userId);
    bool usernameTaken(const QString &username);
    // A random value created on first use and kept in the database, so signatures outlive restarts.
    std::optional<QByteArray> secret(const QString &name);

    bool insertToken(const QString &digest, const QString &userId, const QString &provider, const QString &sessionId,
                     const QDateTime &createdAt, const QDateTime &expiresAt);
    std::optional<TokenRecord> tokenByDigest(const QString &digest);
    bool revokeToken(const QString &digest);

    bool insertHostedSession(const HostedSessionRecord &session, const QDateTime &createdAt);
    std::optional<HostedSessionRecord> hostedSession(const QString &id);
    // Ends every hosted session of the user with its access and refresh tokens.
    bool revokeHostedSessionsOfUser(const QString &userId);
    bool revokeHostedSession(const QString &sessionId);
    bool insertRefreshToken(const QString &digest, const QString &sessionId, const QDateTime &createdAt,
                            const QDateTime &expiresAt);
    std::optional<RefreshTokenRecord> refreshToken(const QString &digest);
    // Marks the token used; false when it already was (a replay).
    bool consumeRefreshToken(const QString &digest);

    // Copies the write-ahead log into the database file without waiting for readers.
    bool checkpoint();
    // Runs fn inside one write transaction; commits when fn returns true.
    bool inWriteTransaction(const std::function<bool()> &fn);
    std::optional<QList<ChargeRecord>> chargesSince(const QString &userId, const QDateTime &since);
    std::optional<ChargeTotals> chargeTotalsSince(const QString &userId, const QDateTime &since);
    bool insertCharge(const QString &userId, const QString &endpoint, qint64 amountUsdMicros, const QDateTime &at);

private:
    struct Rows
    {
        QList<QVariantList> rows;
        int affected = 0;
    };
    // Every row is read and the statement reset before this returns.
    std::optional<Rows> run(const QString &sql, const QVariantList &values);
    std::optional<UserRecord> oneUser(const QString &sql, const QVariantList &values);
    // The first column of the first row, fallback when there is no row.
    std::optional<qint64> singleInteger(const QString &sql, const QVariantList &values, qint64 fallback);

    QString m_connectionName;
    // Prepared once per statement text; SQLite's parser showed up in every request's profile.
    QHash<QString, QSqlQuery> m_statements;
};

} // namespace kavel::devserver
