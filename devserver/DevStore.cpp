#include "devserver/DevStore.h"

#include "devserver/Secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavel::devserver {

namespace {

// Instants are stored as integer milliseconds since the epoch; fromMs reads them back as UTC.
qint64 toMs(const QDateTime &instant)
{
    return instant.toMSecsSinceEpoch();
}

QDateTime fromMs(const QVariant &value)
{
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
}

// Run in this order by every open. IF NOT EXISTS makes reopening an existing file leave it
// unchanged. A token with no session stores '' in session_id, and the tokens_session index serves
// revocation by session. charges_user_time matches the ordering on charged_at and id used by every
// charge query.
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

// The database holds password hashes, token digests and the signing key. SQLite gives its WAL and
// shared-memory files the database file's mode, so the file is made before SQLite opens it.
std::expected<void, QString> makeOwnerOnly(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_CREAT with mode 0600 covers a new file. open leaves an existing file's mode untouched,
    // which is why fchmod follows.
    const int descriptor = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return std::unexpected(
            QStringLiteral("Cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    const bool narrowed = ::fchmod(descriptor, 0600) == 0;
    ::close(descriptor);
    if (!narrowed) {
        return std::unexpected(QStringLiteral("Cannot make %1 private").arg(path));
    }
    // WAL or shared-memory files left by an earlier run are narrowed too; a companion that does
    // not exist is skipped.
    for (const char *suffix : { "-wal", "-shm" }) {
        const QByteArray companion = native + suffix;
        if (::access(companion.constData(), F_OK) == 0 && ::chmod(companion.constData(), 0600) != 0) {
            return std::unexpected(QStringLiteral("Cannot make %1%2 private").arg(path, QLatin1StringView(suffix)));
        }
    }
    return {};
}

} // namespace

// QSqlDatabase keys connections by name, so a process-wide atomic counter gives each instance its
// own name, for example kavel-devserver-0, then kavel-devserver-1.
DevStore::DevStore()
{
    static std::atomic<int> counter { 0 };
    m_connectionName = QStringLiteral("kavel-devserver-%1").arg(counter++);
}

DevStore::~DevStore()
{
    // The cached prepared queries use the connection, so they are dropped before the connection is
    // closed and removed.
    m_statements.clear();
    {
        // The handle is scoped to this block so no copy of it remains when removeDatabase runs.
        // Passing false looks the connection up without opening it.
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
    if (auto privateFiles = makeOwnerOnly(path); !privateFiles) {
        return privateFiles;
    }
    // The connection is added only after the file exists with mode 0600, so SQLite opens that file
    // rather than creating its own.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    // Another connection holding a lock makes a statement wait up to 5000 ms before failing.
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

// Prepared statements are cached by their exact SQL text. Values are bound positionally, so their
// count and order must match the ? placeholders. Before open succeeds, prepare fails and the
// result is nullopt. affected is the row count of an INSERT or UPDATE, which consumeRefreshToken
// relies on.
std::optional<DevStore::Rows> DevStore::run(const QString &sql, const QVariantList &values)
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
    for (const QVariant &value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        qWarning("[DevStore] Statement failed: %s", qPrintable(query.lastError().text()));
        // Reset on failure as well, so the cached statement can be reused by the next call.
        query.finish();
        return std::nullopt;
    }
    Rows result;
    while (query.next()) {
        QVariantList row;
        for (int column = 0; column < query.record().count(); ++column) {
            row.append(query.value(column));
        }
        result.rows.append(std::move(row));
    }
    result.affected = query.numRowsAffected();
    // A statement left stepping holds its read snapshot: other connections could then neither
    // checkpoint nor be seen, so it is reset before anyone else runs.
    query.finish();
    return result;
}

// Expects the columns id, email, username and created_at in that order and uses only the first
// row. A failed query and a missing user both give nullopt.
std::optional<UserRecord> DevStore::oneUser(const QString &sql, const QVariantList &values)
{
    const auto result = run(sql, values);
    if (!result || result->rows.isEmpty()) {
        return std::nullopt;
    }
    const QVariantList &row = result->rows.first();
    return UserRecord { row[0].toString(), row[1].toString(), row[2].toString(), fromMs(row[3]) };
}

// Email is checked before username, so when both are taken the email conflict is reported.
// usernameTaken counts a failed query as taken, so a database error there shows up as a username
// conflict. An error from the insert itself is reported as failure.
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
    // The id is a random UUID without braces, and createdAt is normalised to UTC.
    UserRecord user { QUuid::createUuid().toString(QUuid::WithoutBraces), email, username, now.toUTC() };
    // A QString-typed null variant stores SQL NULL, which passwordHashOf reports as nullopt for an
    // account without a password.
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

// Gives nullopt for an unknown user, a failed query, or a NULL hash alike.
std::optional<QString> DevStore::passwordHashOf(const QString &userId)
{
    const auto result = run(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"), { userId });
    if (!result || result->rows.isEmpty() || result->rows.first()[0].isNull()) {
        return std::nullopt;
    }
    return result->rows.first()[0].toString();
}

std::optional<UserRecord> DevStore::userByIdentity(const QString &provider, const QString &subject)
{
    return oneUser(QStringLiteral("SELECT u.id, u.email, u.username, u.created_at FROM identities i "
                                  "JOIN users u ON u.id = i.user_id WHERE i.provider = ? AND i.subject = ?"),
                   { provider, subject });
}

// INSERT OR REPLACE means linking a provider/subject pair that already exists moves it to userId
// instead of failing.
bool DevStore::linkIdentity(const QString &provider, const QString &subject, const QString &userId)
{
    return run(QStringLiteral("INSERT OR REPLACE INTO identities (provider, subject, user_id) VALUES (?, ?, ?)"),
               { provider, subject, userId })
        .has_value();
}

// rowid order lists identities in insertion order. A failed query gives an empty list, the same as
// a user with no identities.
QList<QPair<QString, QString>> DevStore::identitiesOf(const QString &userId)
{
    QList<QPair<QString, QString>> identities;
    const auto result
        = run(QStringLiteral("SELECT provider, subject FROM identities WHERE user_id = ? ORDER BY rowid"), { userId });
    for (const QVariantList &row : result ? result->rows : QList<QVariantList>()) {
        identities.append({ row[0].toString(), row[1].toString() });
    }
    return identities;
}

// A failed query counts as taken, so a username is never reported free without a successful
// look-up.
bool DevStore::usernameTaken(const QString &username)
{
    const auto result = run(QStringLiteral("SELECT 1 FROM users WHERE username = ?"), { username });
    return !result || !result->rows.isEmpty();
}

// Works as get-or-create. The first call for a name stores a fresh random token, and later calls
// return the stored bytes. A failed read returns nullopt without creating anything.
std::optional<QByteArray> DevStore::secret(const QString &name)
{
    const auto result = run(QStringLiteral("SELECT value FROM secrets WHERE name = ?"), { name });
    if (!result) {
        return std::nullopt;
    }
    if (!result->rows.isEmpty()) {
        return result->rows.first()[0].toByteArray();
    }
    const QByteArray value = Secrets::randomToken().toLatin1();
    if (!run(QStringLiteral("INSERT INTO secrets (name, value) VALUES (?, ?)"), { name, value })) {
        return std::nullopt;
    }
    return value;
}

// session_id is NOT NULL, so a null sessionId is stored as '', the same as an empty one.
bool DevStore::insertToken(const QString &digest, const QString &userId, const QString &provider,
                           const QString &sessionId, const QDateTime &createdAt, const QDateTime &expiresAt)
{
    return run(QStringLiteral("INSERT INTO tokens (digest, user_id, provider, session_id, created_at, expires_at) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               { digest, userId, provider, sessionId.isNull() ? QStringLiteral("") : sessionId, toMs(createdAt),
                 toMs(expiresAt) })
        .has_value();
}

// The LEFT JOIN keeps a token whose user row is missing; user then stays nullopt. That case is
// detected by a null email, since users.email is NOT NULL. Expiry and revocation are returned, not
// filtered, so callers must check them.
std::optional<TokenRecord> DevStore::tokenByDigest(const QString &digest)
{
    // One round trip for the token and its user: every authorised request starts here.
    const auto result = run(QStringLiteral("SELECT t.user_id, t.provider, t.session_id, t.expires_at, t.revoked, "
                                           "u.email, u.username, u.created_at FROM tokens t "
                                           "LEFT JOIN users u ON u.id = t.user_id WHERE t.digest = ?"),
                            { digest });
    if (!result || result->rows.isEmpty()) {
        return std::nullopt;
    }
    const QVariantList &row = result->rows.first();
    TokenRecord token { row[0].toString(), row[1].toString(),   row[2].toString(),
                        fromMs(row[3]),    row[4].toInt() != 0, std::nullopt };
    if (!row[5].isNull()) {
        token.user = UserRecord { token.userId, row[5].toString(), row[6].toString(), fromMs(row[7]) };
    }
    return token;
}

// Succeeds even when no token has this digest, since an UPDATE that matches no rows is not an
// error.
bool DevStore::revokeToken(const QString &digest)
{
    return run(QStringLiteral("UPDATE tokens SET revoked = 1 WHERE digest = ?"), { digest }).has_value();
}

// The record's revoked flag is not written; every new session starts unrevoked through the column
// default.
bool DevStore::insertHostedSession(const HostedSessionRecord &session, const QDateTime &createdAt)
{
    return run(QStringLiteral("INSERT INTO hosted_sessions (id, user_id, provider, created_at) VALUES (?, ?, ?, ?)"),
               { session.id, session.userId, session.provider, toMs(createdAt) })
        .has_value();
}

// The revoked flag is returned as stored; a revoked session is still found.
std::optional<HostedSessionRecord> DevStore::hostedSession(const QString &id)
{
    const auto result
        = run(QStringLiteral("SELECT id, user_id, provider, revoked FROM hosted_sessions WHERE id = ?"), { id });
    if (!result || result->rows.isEmpty()) {
        return std::nullopt;
    }
    const QVariantList &row = result->rows.first();
    return HostedSessionRecord { row[0].toString(), row[1].toString(), row[2].toString(), row[3].toInt() != 0 };
}

// The session, its bearer tokens and its refresh tokens change in one transaction. && stops at the
// first failed update, and inWriteTransaction then rolls back all of them.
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
        // This subquery selects every session of the user, already revoked ones included. It runs
        // before the final update, so both token updates see the same set.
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

// The used flag and the expiry are returned as stored; callers decide whether the token is still
// good.
std::optional<RefreshTokenRecord> DevStore::refreshToken(const QString &digest)
{
    const auto result
        = run(QStringLiteral("SELECT session_id, expires_at, used FROM refresh_tokens WHERE digest = ?"), { digest });
    if (!result || result->rows.isEmpty()) {
        return std::nullopt;
    }
    const QVariantList &row = result->rows.first();
    return RefreshTokenRecord { row[0].toString(), fromMs(row[1]), row[2].toInt() != 0 };
}

// The used = 0 condition makes consumption single-use. Of two calls with the same digest, only the
// first updates a row and returns true. An unknown digest also gives false.
bool DevStore::consumeRefreshToken(const QString &digest)
{
    const auto result
        = run(QStringLiteral("UPDATE refresh_tokens SET used = 1 WHERE digest = ? AND used = 0"), { digest });
    return result && result->affected == 1;
}

bool DevStore::checkpoint()
{
    // PASSIVE copies what it can from the WAL into the database without waiting on other
    // connections' readers or writers.
    return run(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"), {}).has_value();
}

// fn runs between BEGIN IMMEDIATE and COMMIT, and returning false rolls everything back. Calling
// this from inside fn fails, because SQLite rejects a nested BEGIN. The result is false if BEGIN,
// fn or COMMIT fails.
bool DevStore::inWriteTransaction(const std::function<bool()> &fn)
{
    // IMMEDIATE takes the write lock up front, so a second process on the same file waits
    // instead of reading a total that is about to change.
    if (!run(QStringLiteral("BEGIN IMMEDIATE"), {})) {
        return false;
    }
    const bool keep = fn();
    if (!keep) {
        run(QStringLiteral("ROLLBACK"), {});
        return false;
    }
    return run(QStringLiteral("COMMIT"), {}).has_value();
}

std::optional<QList<ChargeRecord>> DevStore::chargesSince(const QString &userId, const QDateTime &since)
{
    // Only charges strictly after since are returned, oldest first, with id breaking ties at the
    // same millisecond.
    const auto result = run(QStringLiteral("SELECT charged_at, amount_usd_micros FROM charges WHERE user_id = ? "
                                           "AND charged_at > ? ORDER BY charged_at, id"),
                            { userId, toMs(since) });
    if (!result) {
        return std::nullopt;
    }
    QList<ChargeRecord> charges;
    for (const QVariantList &row : result->rows) {
        charges.append(ChargeRecord { fromMs(row[0]), row[1].toLongLong() });
    }
    return charges;
}

// Gives fallback when the query returns no row, and nullopt only when the query itself fails.
std::optional<qint64> DevStore::singleInteger(const QString &sql, const QVariantList &values, qint64 fallback)
{
    const auto result = run(sql, values);
    if (!result) {
        return std::nullopt;
    }
    return result->rows.isEmpty() ? fallback : result->rows.first()[0].toLongLong();
}

std::optional<ChargeTotals> DevStore::chargeTotalsSince(const QString &userId, const QDateTime &since)
{
    // Every charge carries the user's running total, so a window's sum is the difference of two
    // index look-ups instead of a scan over every charge in it.
    const auto total = singleInteger(QStringLiteral("SELECT running_total FROM charges WHERE user_id = ? "
                                                    "ORDER BY charged_at DESC, id DESC LIMIT 1"),
                                     { userId }, 0);
    // before is the running total at the last charge at or before since, 0 if there is none. It
    // relies on insertCharge keeping charged_at non-decreasing in insertion order.
    const auto before = singleInteger(QStringLiteral("SELECT running_total FROM charges WHERE user_id = ? "
                                                     "AND charged_at <= ? ORDER BY charged_at DESC, id DESC LIMIT 1"),
                                      { userId, toMs(since) }, 0);
    // -1 marks the case where no charge falls after since.
    const auto oldest = singleInteger(QStringLiteral("SELECT charged_at FROM charges WHERE user_id = ? "
                                                     "AND charged_at > ? ORDER BY charged_at, id LIMIT 1"),
                                      { userId, toMs(since) }, -1);
    if (!total || !before || !oldest) {
        return std::nullopt;
    }
    // Example: charges at t=100 (200), t=200 (1000) and t=300 (3000) carry totals 200, 1200 and
    // 4200. For since=150, total=4200, before=200 and oldest=200, giving a sum of 4000. The second
    // field is 1 when any charge is in the window, else 0. A user with no charges gets 0, 0 and no
    // oldest.
    ChargeTotals totals { *total - *before, *oldest >= 0 ? 1 : 0, {} };
    if (*oldest >= 0) {
        totals.oldest = fromMs(*oldest);
    }
    return totals;
}

// The read of the latest row and the insert are separate statements. The running total is right
// only if no other write to this user's charges comes between them.
bool DevStore::insertCharge(const QString &userId, const QString &endpoint, qint64 amountUsdMicros, const QDateTime &at)
{
    const auto latest = run(QStringLiteral("SELECT running_total, charged_at FROM charges WHERE user_id = ? "
                                           "ORDER BY charged_at DESC, id DESC LIMIT 1"),
                            { userId });
    if (!latest) {
        return false;
    }
    // Example: latest total 1200 booked at t=200. A charge of 3000 stamped t=180 is stored with
    // running total 4200 at t=200.
    qint64 runningTotal = amountUsdMicros;
    qint64 chargedAt = toMs(at);
    if (!latest->rows.isEmpty()) {
        runningTotal += latest->rows.first()[0].toLongLong();
        // Running totals need charges in time order; a clock set back books at the latest time.
        chargedAt = std::max(chargedAt, latest->rows.first()[1].toLongLong());
    }
    return run(QStringLiteral("INSERT INTO charges (user_id, endpoint, amount_usd_micros, charged_at, running_total) "
                              "VALUES (?, ?, ?, ?, ?)"),
               { userId, endpoint, amountUsdMicros, chargedAt, runningTotal })
        .has_value();
}

} // namespace kavel::devserver
