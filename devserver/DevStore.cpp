#include "devserver/DevStore.h"

#include "devserver/Secrets.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

#include <algorithm>
#include <atomic>

namespace kavel::devserver {

namespace {

qint64 toMs(const QDateTime &instant)
{
    return instant.toMSecsSinceEpoch();
}

QDateTime fromMs(const QVariant &value)
{
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
}

const char *const schema[] = {
    "CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, "
    "username TEXT NOT NULL UNIQUE, password_hash TEXT, created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS identities (provider TEXT NOT NULL, subject TEXT NOT NULL, "
    "user_id TEXT NOT NULL REFERENCES users(id), PRIMARY KEY (provider, subject))",
    "CREATE TABLE IF NOT EXISTS tokens (digest TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id), "
    "provider TEXT NOT NULL, session_id TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL, "
    "expires_at INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS tokens_session ON tokens (session_id)",
    "CREATE TABLE IF NOT EXISTS hosted_sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id), "
    "provider TEXT NOT NULL, created_at INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS refresh_tokens (digest TEXT PRIMARY KEY, session_id TEXT NOT NULL, "
    "created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS charges (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id TEXT NOT NULL, "
    "endpoint TEXT NOT NULL, amount_usd_micros INTEGER NOT NULL, charged_at INTEGER NOT NULL, "
    "running_total INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS charges_user_time ON charges (user_id, charged_at, id)",
    "CREATE TABLE IF NOT EXISTS secrets (name TEXT PRIMARY KEY, value BLOB NOT NULL)",
};

} // namespace

DevStore::DevStore()
{
    static std::atomic<int> counter { 0 };
    m_connectionName = QStringLiteral("kavel-devserver-%1").arg(counter++);
}

DevStore::~DevStore()
{
    m_statements.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::expected<void, QString> DevStore::open(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return std::unexpected(QStringLiteral("Cannot create the directory of ") + path);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        return std::unexpected(db.lastError().text());
    }
    // WAL with NORMAL sync keeps a commit off the disk's flush path; a crash may lose the last
    // few charges of a development database but never corrupts it.
    // Checkpoints flush to disk and took the slowest one in twenty requests when SQLite ran them
    // inside a commit; the server runs them on a timer instead (checkpoint()).
    for (const char *pragma : { "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON",
                                "PRAGMA wal_autocheckpoint=0" }) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(pragma))) {
            return std::unexpected(query.lastError().text());
        }
    }
    for (const char *statement : schema) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(statement))) {
            return std::unexpected(query.lastError().text());
        }
    }
    return {};
}

std::optional<QSqlQuery> DevStore::run(const QString &sql, const QVariantList &values)
{
    auto cached = m_statements.find(sql);
    if (cached == m_statements.end()) {
        QSqlQuery prepared(QSqlDatabase::database(m_connectionName, false));
        if (!prepared.prepare(sql)) {
            qWarning("[DevStore] Prepare failed: %s", qPrintable(prepared.lastError().text()));
            return std::nullopt;
        }
        cached = m_statements.insert(sql, prepared);
    }
    QSqlQuery &query = *cached;
    query.finish();
    for (const QVariant &value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        qWarning("[DevStore] Statement failed: %s", qPrintable(query.lastError().text()));
        return std::nullopt;
    }
    return query;
}

std::optional<UserRecord> DevStore::oneUser(const QString &sql, const QVariantList &values)
{
    auto query = run(sql, values);
    if (!query || !query->next()) {
        return std::nullopt;
    }
    return UserRecord { query->value(0).toString(), query->value(1).toString(), query->value(2).toString(),
                        fromMs(query->value(3)) };
}

std::expected<UserRecord, StoreConflict> DevStore::createUser(const QString &email, const QString &username,
                                                              const std::optional<QString> &passwordHash,
                                                              const QDateTime &now)
{
    if (userByEmail(email)) {
        return std::unexpected(StoreConflict::email);
    }
    if (usernameTaken(username)) {
        return std::unexpected(StoreConflict::username);
    }
    UserRecord user { QUuid::createUuid().toString(QUuid::WithoutBraces), email, username, now.toUTC() };
    const QVariant hash = passwordHash ? QVariant(*passwordHash) : QVariant(QMetaType(QMetaType::QString));
    if (!run(
            QStringLiteral("INSERT INTO users (id, email, username, password_hash, created_at) VALUES (?, ?, ?, ?, ?)"),
            { user.id, email, username, hash, toMs(user.createdAt) })) {
        return std::unexpected(StoreConflict::failure);
    }
    return user;
}

std::optional<UserRecord> DevStore::userById(const QString &id)
{
    return oneUser(QStringLiteral("SELECT id, email, username, created_at FROM users WHERE id = ?"), { id });
}

std::optional<UserRecord> DevStore::userByEmail(const QString &email)
{
    return oneUser(QStringLiteral("SELECT id, email, username, created_at FROM users WHERE email = ?"), { email });
}

std::optional<QString> DevStore::passwordHashOf(const QString &userId)
{
    auto query = run(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"), { userId });
    if (!query || !query->next() || query->value(0).isNull()) {
        return std::nullopt;
    }
    return query->value(0).toString();
}

std::optional<UserRecord> DevStore::userByIdentity(const QString &provider, const QString &subject)
{
    return oneUser(QStringLiteral("SELECT u.id, u.email, u.username, u.created_at FROM identities i "
                                  "JOIN users u ON u.id = i.user_id WHERE i.provider = ? AND i.subject = ?"),
                   { provider, subject });
}

bool DevStore::linkIdentity(const QString &provider, const QString &subject, const QString &userId)
{
    return run(QStringLiteral("INSERT OR REPLACE INTO identities (provider, subject, user_id) VALUES (?, ?, ?)"),
               { provider, subject, userId })
        .has_value();
}

QList<QPair<QString, QString>> DevStore::identitiesOf(const QString &userId)
{
    QList<QPair<QString, QString>> identities;
    auto query
        = run(QStringLiteral("SELECT provider, subject FROM identities WHERE user_id = ? ORDER BY rowid"), { userId });
    while (query && query->next()) {
        identities.append({ query->value(0).toString(), query->value(1).toString() });
    }
    return identities;
}

bool DevStore::usernameTaken(const QString &username)
{
    auto query = run(QStringLiteral("SELECT 1 FROM users WHERE username = ?"), { username });
    return !query || query->next();
}

std::optional<QByteArray> DevStore::secret(const QString &name)
{
    auto query = run(QStringLiteral("SELECT value FROM secrets WHERE name = ?"), { name });
    if (!query) {
        return std::nullopt;
    }
    if (query->next()) {
        return query->value(0).toByteArray();
    }
    const QByteArray value = Secrets::randomToken().toLatin1();
    if (!run(QStringLiteral("INSERT INTO secrets (name, value) VALUES (?, ?)"), { name, value })) {
        return std::nullopt;
    }
    return value;
}

bool DevStore::insertToken(const QString &digest, const QString &userId, const QString &provider,
                           const QString &sessionId, const QDateTime &createdAt, const QDateTime &expiresAt)
{
    return run(QStringLiteral("INSERT INTO tokens (digest, user_id, provider, session_id, created_at, expires_at) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               { digest, userId, provider, sessionId.isNull() ? QStringLiteral("") : sessionId, toMs(createdAt),
                 toMs(expiresAt) })
        .has_value();
}

std::optional<TokenRecord> DevStore::tokenByDigest(const QString &digest)
{
    // One round trip for the token and its user: every authorised request starts here.
    auto query = run(QStringLiteral("SELECT t.user_id, t.provider, t.session_id, t.expires_at, t.revoked, "
                                    "u.email, u.username, u.created_at FROM tokens t "
                                    "LEFT JOIN users u ON u.id = t.user_id WHERE t.digest = ?"),
                     { digest });
    if (!query || !query->next()) {
        return std::nullopt;
    }
    TokenRecord token { query->value(0).toString(), query->value(1).toString(),   query->value(2).toString(),
                        fromMs(query->value(3)),    query->value(4).toInt() != 0, std::nullopt };
    if (!query->value(5).isNull()) {
        token.user = UserRecord { token.userId, query->value(5).toString(), query->value(6).toString(),
                                  fromMs(query->value(7)) };
    }
    return token;
}

bool DevStore::revokeToken(const QString &digest)
{
    return run(QStringLiteral("UPDATE tokens SET revoked = 1 WHERE digest = ?"), { digest }).has_value();
}

bool DevStore::insertHostedSession(const HostedSessionRecord &session, const QDateTime &createdAt)
{
    return run(QStringLiteral("INSERT INTO hosted_sessions (id, user_id, provider, created_at) VALUES (?, ?, ?, ?)"),
               { session.id, session.userId, session.provider, toMs(createdAt) })
        .has_value();
}

std::optional<HostedSessionRecord> DevStore::hostedSession(const QString &id)
{
    auto query = run(QStringLiteral("SELECT id, user_id, provider, revoked FROM hosted_sessions WHERE id = ?"), { id });
    if (!query || !query->next()) {
        return std::nullopt;
    }
    return HostedSessionRecord { query->value(0).toString(), query->value(1).toString(), query->value(2).toString(),
                                 query->value(3).toInt() != 0 };
}

bool DevStore::revokeHostedSession(const QString &sessionId)
{
    return inWriteTransaction([&] {
        return run(QStringLiteral("UPDATE hosted_sessions SET revoked = 1 WHERE id = ?"), { sessionId })
            && run(QStringLiteral("UPDATE tokens SET revoked = 1 WHERE session_id = ?"), { sessionId })
            && run(QStringLiteral("UPDATE refresh_tokens SET used = 1 WHERE session_id = ?"), { sessionId });
    });
}

bool DevStore::revokeHostedSessionsOfUser(const QString &userId)
{
    return inWriteTransaction([&] {
        const QString sessions = QStringLiteral("(SELECT id FROM hosted_sessions WHERE user_id = ?)");
        return run(QStringLiteral("UPDATE tokens SET revoked = 1 WHERE session_id IN ") + sessions, { userId })
            && run(QStringLiteral("UPDATE refresh_tokens SET used = 1 WHERE session_id IN ") + sessions, { userId })
            && run(QStringLiteral("UPDATE hosted_sessions SET revoked = 1 WHERE user_id = ?"), { userId });
    });
}

bool DevStore::insertRefreshToken(const QString &digest, const QString &sessionId, const QDateTime &createdAt,
                                  const QDateTime &expiresAt)
{
    return run(QStringLiteral("INSERT INTO refresh_tokens (digest, session_id, created_at, expires_at) "
                              "VALUES (?, ?, ?, ?)"),
               { digest, sessionId, toMs(createdAt), toMs(expiresAt) })
        .has_value();
}

std::optional<RefreshTokenRecord> DevStore::refreshToken(const QString &digest)
{
    auto query
        = run(QStringLiteral("SELECT session_id, expires_at, used FROM refresh_tokens WHERE digest = ?"), { digest });
    if (!query || !query->next()) {
        return std::nullopt;
    }
    return RefreshTokenRecord { query->value(0).toString(), fromMs(query->value(1)), query->value(2).toInt() != 0 };
}

bool DevStore::consumeRefreshToken(const QString &digest)
{
    auto query = run(QStringLiteral("UPDATE refresh_tokens SET used = 1 WHERE digest = ? AND used = 0"), { digest });
    return query && query->numRowsAffected() == 1;
}

bool DevStore::checkpoint()
{
    return run(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"), {}).has_value();
}

bool DevStore::inWriteTransaction(const std::function<bool()> &fn)
{
    // IMMEDIATE takes the write lock up front, so a second process on the same file waits
    // instead of reading a total that is about to change.
    if (!run(QStringLiteral("BEGIN IMMEDIATE"), {})) {
        return false;
    }
    const bool keep = fn();
    // An open read cursor would keep the transaction's snapshot alive past its end.
    for (QSqlQuery &statement : m_statements) {
        statement.finish();
    }
    if (!keep) {
        run(QStringLiteral("ROLLBACK"), {});
        return false;
    }
    return run(QStringLiteral("COMMIT"), {}).has_value();
}

std::optional<QList<ChargeRecord>> DevStore::chargesSince(const QString &userId, const QDateTime &since)
{
    auto query = run(QStringLiteral("SELECT charged_at, amount_usd_micros FROM charges WHERE user_id = ? "
                                    "AND charged_at > ? ORDER BY charged_at, id"),
                     { userId, toMs(since) });
    if (!query) {
        return std::nullopt;
    }
    QList<ChargeRecord> charges;
    while (query->next()) {
        charges.append(ChargeRecord { fromMs(query->value(0)), query->value(1).toLongLong() });
    }
    return charges;
}

std::optional<qint64> DevStore::singleInteger(const QString &sql, const QVariantList &values, qint64 fallback)
{
    auto query = run(sql, values);
    if (!query) {
        return std::nullopt;
    }
    return query->next() ? query->value(0).toLongLong() : fallback;
}

std::optional<ChargeTotals> DevStore::chargeTotalsSince(const QString &userId, const QDateTime &since)
{
    // Every charge carries the user's running total, so a window's sum is the difference of two
    // index look-ups instead of a scan over every charge in it.
    const auto total = singleInteger(QStringLiteral("SELECT running_total FROM charges WHERE user_id = ? "
                                                    "ORDER BY charged_at DESC, id DESC LIMIT 1"),
                                     { userId }, 0);
    const auto before = singleInteger(QStringLiteral("SELECT running_total FROM charges WHERE user_id = ? "
                                                     "AND charged_at <= ? ORDER BY charged_at DESC, id DESC LIMIT 1"),
                                      { userId, toMs(since) }, 0);
    const auto oldest = singleInteger(QStringLiteral("SELECT charged_at FROM charges WHERE user_id = ? "
                                                     "AND charged_at > ? ORDER BY charged_at, id LIMIT 1"),
                                      { userId, toMs(since) }, -1);
    if (!total || !before || !oldest) {
        return std::nullopt;
    }
    ChargeTotals totals { *total - *before, *oldest >= 0 ? 1 : 0, {} };
    if (*oldest >= 0) {
        totals.oldest = fromMs(*oldest);
    }
    return totals;
}

bool DevStore::insertCharge(const QString &userId, const QString &endpoint, qint64 amountUsdMicros, const QDateTime &at)
{
    auto latest = run(QStringLiteral("SELECT running_total, charged_at FROM charges WHERE user_id = ? "
                                     "ORDER BY charged_at DESC, id DESC LIMIT 1"),
                      { userId });
    if (!latest) {
        return false;
    }
    qint64 runningTotal = amountUsdMicros;
    qint64 chargedAt = toMs(at);
    if (latest->next()) {
        runningTotal += latest->value(0).toLongLong();
        // Running totals need charges in time order; a clock set back books at the latest time.
        chargedAt = std::max(chargedAt, latest->value(1).toLongLong());
    }
    return run(QStringLiteral("INSERT INTO charges (user_id, endpoint, amount_usd_micros, charged_at, running_total) "
                              "VALUES (?, ?, ?, ?, ?)"),
               { userId, endpoint, amountUsdMicros, chargedAt, runningTotal })
        .has_value();
}

} // namespace kavel::devserver
