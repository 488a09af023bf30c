/*
 * Tests DevStore against real SQLite files in a temporary directory. One test opens two stores on
 * the same file and checks that each sees the other's writes, and that no lingering read stops a
 * full WAL checkpoint from an independent connection. The other checks that the database and its
 * -wal and -shm files are created owner-only under a permissive umask, and that an over-readable
 * file is narrowed on reopen.
 */
#include "devserver/DevStore.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using kavel::devserver::DevStore;

namespace {

// Fixed timestamp for created users and tokens so results do not depend on the wall clock.
const QDateTime now(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

} // namespace

class DevStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twoStoresOnOneFileSeeEachOthersWrites()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("shared.sqlite"));
        DevStore first;
        DevStore second;
        QVERIFY(first.open(path));
        QVERIFY(second.open(path));
        const auto user = first.createUser(QStringLiteral("a@example.se"), QStringLiteral("a"), std::nullopt, now);
        QVERIFY(user);
        // Reads that find a row must not pin a snapshot the other store's later writes are missing from.
        QVERIFY(first.userByEmail(QStringLiteral("a@example.se")));
        QVERIFY(first.secret(QStringLiteral("key")));
        QVERIFY(second.insertToken(QStringLiteral("digest"), user->id, QStringLiteral("p"), {}, now, now.addDays(1)));
        const auto token = first.tokenByDigest(QStringLiteral("digest"));
        QVERIFY(token);
        QCOMPARE(token->userId, user->id);

        // With no reader left behind, a full checkpoint gets through.
        QVERIFY(first.userById(user->id));
        // A separately named connection that bypasses DevStore, so the checkpoint is attempted
        // from outside both stores.
        QSqlDatabase outsider = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outsider"));
        outsider.setDatabaseName(path);
        QVERIFY(outsider.open());
        {
            QSqlQuery checkpoint(outsider);
            // TRUNCATE cannot complete while a reader still holds the WAL; the first result column
            // is the busy flag.
            QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
            QVERIFY(checkpoint.next());
            QCOMPARE(checkpoint.value(0).toInt(), 0); // not busy
        }
        outsider.close();
        // The handle must be released before removeDatabase, which otherwise warns that the
        // connection is still in use.
        outsider = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("outsider"));
    }

    void databaseFilesAreOwnerOnly()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("private.sqlite"));
        // Umask 022 alone would leave group and other read access, so owner-only modes must come
        // from the store itself.
        const mode_t previous = ::umask(022);
        {
            DevStore store;
            QVERIFY(store.open(path));
            QVERIFY(store.createUser(QStringLiteral("p@example.se"), QStringLiteral("p"), std::nullopt, now));
            // The -wal and -shm files exist only because the store writes in WAL mode.
            for (const QString &file :
                 QStringList { path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm") }) {
                QVERIFY2(QFileInfo::exists(file), qPrintable(file));
                // Masking out the owner read and write bits must leave nothing set.
                QCOMPARE(QFileInfo(file).permissions()
                             & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                         QFileDevice::Permissions());
            }
        }
        // A database left readable by an older version is narrowed when opened.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::ReadGroup);
        DevStore reopened;
        QVERIFY(reopened.open(path));
        // Restoring the umask afterwards keeps the permissive mask from leaking into later tests.
        QVERIFY(!(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup)));
        ::umask(previous);
    }
};

QTEST_GUILESS_MAIN(DevStoreTest)
#include "tst_devserver_store.moc"
