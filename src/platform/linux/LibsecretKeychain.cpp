/*
 * Stores, finds and deletes secrets in the Secret Service through libsecret's blocking calls,
 * keyed by up to three string attributes of one schema. Each public coroutine wraps the matching
 * blocking method in an OnWorker awaitable. Every blocking call runs inside bounded, which cancels
 * it once the configured time-out passes. Failures are logged and reported as notAvailable, while
 * a lookup that simply finds nothing gives itemNotFound.
 */
#include "platform/linux/LibsecretKeychain.h"

#include "core/app/Logger.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kavel {

namespace {

// These are the schema's attributes and the only query keys that reach libsecret; any other key,
// such as data, is ignored when a table is built.
const char *const kAttributeNames[] = { "service", "account", "accessGroup" };
const QString kSecretsService = QStringLiteral("org.freedesktop.secrets");

// Owns the attribute table libsecret takes.
class Attributes
{
public:
    // Each present key's value is converted to a string, and both name and value are copied; the
    // table frees them with g_free.
    explicit Attributes(const QVariantMap &query)
        : m_table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free))
    {
        for (const char *name : kAttributeNames) {
            const QVariant value = query.value(QString::fromLatin1(name));
            if (value.isValid()) {
                g_hash_table_insert(m_table, g_strdup(name), g_strdup(value.toString().toUtf8().constData()));
            }
        }
    }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;
    ~Attributes() { g_hash_table_unref(m_table); }

    GHashTable *get() const { return m_table; }
    bool isEmpty() const { return g_hash_table_size(m_table) == 0; }

private:
    GHashTable *m_table;
};

// Runs call(cancellable) and cancels it when it outlasts the time-out.
template<typename Call> auto bounded(std::chrono::milliseconds timeout, Call &&call)
{
    // The guard thread sleeps until the call reports done or the time-out passes, and cancels only
    // in the second case; the predicate also covers a notify that arrives before the guard starts
    // waiting.
    GCancellable *cancellable = g_cancellable_new();
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, timeout, [&] { return done; })) {
            g_cancellable_cancel(cancellable);
        }
    });
    auto result = call(cancellable);
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    // The guard is joined before returning because it refers to the local mutex, flag and
    // cancellable.
    guard.join();
    g_object_unref(cancellable);
    return result;
}

QString takeMessage(GError *error)
{
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return message;
}

} // namespace

// Keeps the name bytes together with the SecretSchema that points into them; because both live on
// the heap behind a pointer, the address handed to libsecret stays fixed.
struct LibsecretKeychain::Schema
{
    QByteArray name;
    SecretSchema schema {};
};

LibsecretKeychain::LibsecretKeychain(Logger &logger, const QString &schemaName, std::chrono::milliseconds callTimeout)
    : m_logger(logger)
    , m_callTimeout(callTimeout)
    , m_schema(std::make_unique<Schema>())
{
    m_schema->name = schemaName.toUtf8();
    m_schema->schema.name = m_schema->name.constData();
    m_schema->schema.flags = SECRET_SCHEMA_NONE;
    // The schema is value-initialised, so the attribute entries after the three set here stay
    // empty and end the list.
    int index = 0;
    for (const char *name : kAttributeNames) {
        m_schema->schema.attributes[index++] = { name, SECRET_SCHEMA_ATTRIBUTE_STRING };
    }

    const QDBusConnection bus = QDBusConnection::sessionBus();
    // These probes only choose the log line; whether the service is running or can be started by
    // D-Bus activation changes nothing later.
    const bool running = bus.isConnected() && bus.interface()->isServiceRegistered(kSecretsService);
    const bool activatable
        = bus.isConnected() && bus.interface()->activatableServiceNames().value().contains(kSecretsService);
    // m_worker has a single thread, so work queued on it runs one call at a time.
    m_worker.setMaxThreadCount(1);
    m_logger.log(running           ? QStringLiteral("[LibsecretKeychain] Available")
                     : activatable ? QStringLiteral("[LibsecretKeychain] Available when the Secret Service starts")
                                   : QStringLiteral("[LibsecretKeychain] Unavailable: no Secret Service"));
}

LibsecretKeychain::~LibsecretKeychain()
{
    // Calls not yet started are dropped; one in progress ends within its time-out.
    m_worker.clear();
    m_worker.waitForDone();
}

// The lambda copies the attributes, so the queued work does not depend on the caller's map.
QCoro::Task<int> LibsecretKeychain::add(QVariantMap attributes)
{
    // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
    OnWorker<int> call { this, [this, attributes] { return addNow(attributes); } };
    co_return co_await call;
}

QCoro::Task<KeychainReadResult> LibsecretKeychain::copyMatching(QVariantMap query)
{
    OnWorker<KeychainReadResult> call { this, [this, query] { return copyMatchingNow(query); } };
    co_return co_await call;
}

QCoro::Task<int> LibsecretKeychain::remove(QVariantMap query)
{
    OnWorker<int> call { this, [this, query] { return removeNow(query); } };
    co_return co_await call;
}

// Every libsecret failure is logged and mapped to notAvailable.
int LibsecretKeychain::failed(const char *operation, const QString &message)
{
    m_logger.error(QStringLiteral("[LibsecretKeychain] %1 failed: %2").arg(QLatin1String(operation), message));
    return KeychainStatus::notAvailable;
}

int LibsecretKeychain::addNow(const QVariantMap &attributes)
{
    const Attributes table(attributes);
    const QByteArray data = attributes.value(QStringLiteral("data")).toByteArray();
    // Service and account are required, because they also form the item's label: service S and
    // account A give "S (A)".
    if (!attributes.contains(QStringLiteral("service")) || !attributes.contains(QStringLiteral("account"))) {
        return KeychainStatus::invalidParameter;
    }
    // An existing match makes add return duplicateItem instead of replacing the item; a lookup
    // failure is returned as it is.
    const KeychainReadResult existing = copyMatchingNow(attributes);
    if (existing.status == KeychainStatus::success) {
        return KeychainStatus::duplicateItem;
    }
    if (existing.status != KeychainStatus::itemNotFound) {
        return existing.status;
    }
    const QByteArray label = QStringLiteral("%1 (%2)")
                                 .arg(attributes.value(QStringLiteral("service")).toString(),
                                      attributes.value(QStringLiteral("account")).toString())
                                 .toUtf8();
    GError *error = nullptr;
    const bool stored = bounded(m_callTimeout, [&](GCancellable *cancellable) {
        SecretValue *value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
        const gboolean ok
            = secret_service_store_sync(nullptr, &m_schema->schema, table.get(), SECRET_COLLECTION_DEFAULT,
                                        label.constData(), value, cancellable, &error);
        secret_value_unref(value);
        return ok != FALSE;
    });
    // The error is checked first, because a cancelled or failed store sets it and it must be
    // freed.
    if (error) {
        return failed("add", takeMessage(error));
    }
    return stored ? KeychainStatus::success : failed("add", QStringLiteral("not stored"));
}

KeychainReadResult LibsecretKeychain::copyMatchingNow(const QVariantMap &query)
{
    const Attributes table(query);
    if (table.isEmpty()) {
        return { KeychainStatus::invalidParameter, std::nullopt };
    }
    GError *error = nullptr;
    SecretValue *value = bounded(m_callTimeout, [&](GCancellable *cancellable) {
        return secret_service_lookup_sync(nullptr, &m_schema->schema, table.get(), cancellable, &error);
    });
    if (error) {
        return { failed("copyMatching", takeMessage(error)), std::nullopt };
    }
    // When nothing matches, the lookup returns null with no error.
    if (!value) {
        return { KeychainStatus::itemNotFound, std::nullopt };
    }
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    // The bytes belong to the SecretValue, so they are copied before it is released.
    KeychainReadResult result { KeychainStatus::success, QByteArray(bytes, qsizetype(length)) };
    secret_value_unref(value);
    return result;
}

int LibsecretKeychain::removeNow(const QVariantMap &query)
{
    const Attributes table(query);
    if (table.isEmpty()) {
        return KeychainStatus::invalidParameter;
    }
    GError *error = nullptr;
    const bool removed = bounded(m_callTimeout, [&](GCancellable *cancellable) {
        return secret_service_clear_sync(nullptr, &m_schema->schema, table.get(), cancellable, &error) != FALSE;
    });
    if (error) {
        return failed("remove", takeMessage(error));
    }
    // A false result without an error means that nothing matched.
    return removed ? KeychainStatus::success : KeychainStatus::itemNotFound;
}

} // namespace kavel
