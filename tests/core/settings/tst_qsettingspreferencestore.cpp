/*
 * Checks QSettingsPreferenceStore against real files in temporary directories. The tests cover
 * typed values surviving a reopen, the changed signal, and reads of the wrong type. They also
 * cover a damaged file left untouched until the next write, owner-only permissions on the file and
 * its folder, a path that is a directory, and the standard locations under XDG_CONFIG_HOME. Each
 * test opens the store on an explicit path and often reopens the same path to see what reached the
 * disk.
 */
#include "core/settings/QSettingsPreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using kavel::QSettingsPreferenceStore;

namespace {

// Returns empty bytes when the file cannot be opened, so a comparison with expected content then
// fails rather than reading nothing silently.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QFile truncates on WriteOnly, so the given bytes become the whole file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestQSettingsPreferenceStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedValuesSurviveARestart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kavel.conf"));
        // The JSON goes in through setData and is compared byte for byte after reopening, so the
        // exact text must come back, large number included.
        const QByteArray json = R"({"keyCode":2,"modifierFlagsRawValue":18446744073709551615})";
        {
            QSettingsPreferenceStore store(path);
            QSignalSpy changed(&store, &QSettingsPreferenceStore::changed);
            store.setString(QStringLiteral("kavel_native_language"), QStringLiteral("SV"));
            store.setBoolean(QStringLiteral("kavel_hotkey_enabled"), false);
            store.setNumber(QStringLiteral("kavel_panel_last_position_x"), -12.75);
            store.setData(QStringLiteral("kavel_verify_hotkey_config"), json);
            store.setString(QStringLiteral("removed"), QStringLiteral("x"));
            store.remove(QStringLiteral("removed"));
            // Five setter calls and one remove each emit changed once, giving six, and the last
            // signal carries the removed key as its first argument.
            QCOMPARE(changed.count(), 6);
            QCOMPARE(changed.last().first().toString(), QStringLiteral("removed"));
        }
        // Written through at once: the file holds the values before the store is gone.
        QSettingsPreferenceStore reopened(path);
        QCOMPARE(reopened.string(QStringLiteral("kavel_native_language")), QStringLiteral("SV"));
        QCOMPARE(reopened.boolean(QStringLiteral("kavel_hotkey_enabled")), false);
        QCOMPARE(reopened.number(QStringLiteral("kavel_panel_last_position_x")), -12.75);
        QCOMPARE(reopened.data(QStringLiteral("kavel_verify_hotkey_config")), json);
        QVERIFY(reopened.contains(QStringLiteral("kavel_hotkey_enabled")));
        QVERIFY(!reopened.contains(QStringLiteral("removed")));
        // Wrong-type reads are absent rather than coerced.
        QCOMPARE(reopened.data(QStringLiteral("kavel_native_language")), std::nullopt);
        QCOMPARE(reopened.boolean(QStringLiteral("kavel_native_language")), std::nullopt);
        QCOMPARE(reopened.number(QStringLiteral("kavel_native_language")), std::nullopt);
    }

    void damagedFileIsKeptUntilAWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kavel.conf"));
        // The explicit length of 60 keeps the embedded NUL bytes; the char-pointer constructor
        // alone would stop at the leading NUL and give empty data.
        const QByteArray garbage("\x00\xff\xfe[General\nkavel_hotkey_enabled=@Variant(\x01\x02\nnot ini at all\x00",
                                 60);
        writeFile(path, garbage);
        {
            QSettingsPreferenceStore store(path);
            // The store reports the unreadable file as damaged and returns nothing for any key,
            // and destroying it leaves the file exactly as it was.
            QVERIFY(store.isDamaged());
            QCOMPARE(store.boolean(QStringLiteral("kavel_hotkey_enabled")), std::nullopt);
            QCOMPARE(store.data(QStringLiteral("kavel_verify_hotkey_config")), std::nullopt);
        }
        QCOMPARE(readFile(path), garbage);

        QSettingsPreferenceStore store(path);
        // Removing what is not there is no change.
        QSignalSpy changed(&store, &QSettingsPreferenceStore::changed);
        store.remove(QStringLiteral("hasSkippedAuth"));
        QCOMPARE(readFile(path), garbage);
        QCOMPARE(changed.count(), 0);

        // The first real write replaces the damaged content with a valid file, so a fresh store
        // reads the value and no longer reports damage.
        store.setString(QStringLiteral("kavel_target_language"), QStringLiteral("DE"));
        QSettingsPreferenceStore reopened(path);
        QCOMPARE(reopened.string(QStringLiteral("kavel_target_language")), QStringLiteral("DE"));
        QVERIFY(!reopened.isDamaged());
    }

    // One row starts with no file; the other starts with a folder and file that group and others
    // can read.
    void filesAreTheUsersAlone_data()
    {
        QTest::addColumn<bool>("existedLoose");
        QTest::newRow("created") << false;
        QTest::newRow("left loose by an earlier version") << true;
    }

    void filesAreTheUsersAlone()
    {
        QFETCH(bool, existedLoose);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("kavel"));
        const QString path = folder + QStringLiteral("/kavel.conf");
        // loose is owner read-write plus read for group and others; the folder also gets execute
        // for everyone so it can be entered.
        const auto loose = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (existedLoose) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, loose | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
            writeFile(path, "[General]\nkavel_native_language=SV\n");
            QVERIFY(QFile::setPermissions(path, loose));
        }
        QSettingsPreferenceStore store(path);
        // Opening the store creates no file; the file exists only in the row that wrote it
        // beforehand.
        QCOMPARE(QFileInfo::exists(path), existedLoose);
        store.setString(QStringLiteral("kavel_target_language"), QStringLiteral("DE"));

        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        // Only owner read/write and the group and other bits are compared, so the file must end as
        // owner read-write with nothing for anyone else, and the folder as owner
        // read-write-execute.
        QCOMPARE(QFileInfo(path).permissions() & (others | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(QFileInfo(folder).permissions() & (others | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSettingsPreferenceStore reopened(path);
        QCOMPARE(reopened.string(QStringLiteral("kavel_target_language")), QStringLiteral("DE"));
        // The value already in the file survives the permission change and the new write.
        QCOMPARE(reopened.string(QStringLiteral("kavel_native_language")),
                 existedLoose ? std::optional(QStringLiteral("SV")) : std::nullopt);
    }

    void unreadableLocationYieldsNothing()
    {
        QTemporaryDir dir;
        // A directory where the file should be cannot be read or written, whoever runs the test.
        const QString path = dir.filePath(QStringLiteral("kavel.conf"));
        // mkpath creates a directory at the exact path the store will treat as its file.
        QVERIFY(QDir().mkpath(path));
        QSettingsPreferenceStore store(path);
        QVERIFY(!store.contains(QStringLiteral("kavel_hotkey_enabled")));
        // The write leaves the directory in place rather than replacing it with a file.
        store.setBoolean(QStringLiteral("kavel_hotkey_enabled"), true);
        QVERIFY(QFileInfo(path).isDir());
    }

    void standardLocationsFollowXdgConfigHome()
    {
        QTemporaryDir dir;
        // The standard paths are read after qputenv changes the process environment, and both land
        // in a kavel folder under the chosen directory; the variable is unset at the end so later
        // tests do not see it.
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QCOMPARE(QSettingsPreferenceStore::standardDomainPath(), dir.filePath(QStringLiteral("kavel/kavel.conf")));
        QCOMPARE(QSettingsPreferenceStore::sharedGroupSuitePath(),
                 dir.filePath(QStringLiteral("kavel/shared-group.conf")));
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_GUILESS_MAIN(TestQSettingsPreferenceStore)
#include "tst_qsettingspreferencestore.moc"
