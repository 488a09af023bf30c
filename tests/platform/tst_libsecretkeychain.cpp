#include "TargetApp.h"

#include "RecordingLogSink.h"
#include "SilentSecretService.h"
#include "core/app/Logger.h"
#include "platform/linux/LibsecretKeychain.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QProcess>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;

class TestLibsecretKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addCopyDeleteRoundTrip();
    void accessGroupNarrowsTheQuery();
    void failsWithoutSecretService();
    void hungSecretServiceTimesOut();

private:
    QVariantMap item(const QString &account) const
    {
        return { { QStringLiteral("service"), m_service },
                 { QStringLiteral("account"), account },
                 { QStringLiteral("accessGroup"), QStringLiteral("group.app.kavel") } };
    }

    RecordingLogSink m_log;
    Logger m_logger { m_log, nullptr };
    // Unique per run, so nothing a previous run left behind can answer.
    const QString m_service = QStringLiteral("app.kavel.test.%1").arg(QDateTime::currentMSecsSinceEpoch());
};

void TestLibsecretKeychain::addCopyDeleteRoundTrip()
{
    if (!hasDesktopSession() || qEnvironmentVariableIsSet("KAVEL_EXPECT_NO_SECRET_SERVICE")) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    LibsecretKeychain keychain(m_logger);
    QVERIFY(m_log.lines().contains(QStringLiteral("[LibsecretKeychain] Available")));
    const QByteArray secret("{\"token\":\"t\"}\0binary\xff", 22);
    QVariantMap add = item(QStringLiteral("auth-token"));
    add.insert(QStringLiteral("data"), secret);

    QCOMPARE(QCoro::waitFor(keychain.copyMatching(item(QStringLiteral("auth-token")))).status,
             KeychainStatus::itemNotFound);
    QCOMPARE(QCoro::waitFor(keychain.add(add)), KeychainStatus::success);
    const KeychainReadResult read = QCoro::waitFor(keychain.copyMatching(item(QStringLiteral("auth-token"))));
    QCOMPARE(read.status, KeychainStatus::success);
    QCOMPARE(read.data, std::optional<QByteArray>(secret));
    QCOMPARE(QCoro::waitFor(keychain.add(add)), KeychainStatus::duplicateItem);
    QCOMPARE(QCoro::waitFor(keychain.copyMatching(item(QStringLiteral("supabase-session")))).status,
             KeychainStatus::itemNotFound);

    QCOMPARE(QCoro::waitFor(keychain.remove(item(QStringLiteral("auth-token")))), KeychainStatus::success);
    QCOMPARE(QCoro::waitFor(keychain.copyMatching(item(QStringLiteral("auth-token")))).status,
             KeychainStatus::itemNotFound);
    QCOMPARE(QCoro::waitFor(keychain.remove(item(QStringLiteral("auth-token")))), KeychainStatus::itemNotFound);
    QVERIFY(!m_log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("binary")));
}

void TestLibsecretKeychain::accessGroupNarrowsTheQuery()
{
    if (!hasDesktopSession() || qEnvironmentVariableIsSet("KAVEL_EXPECT_NO_SECRET_SERVICE")) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    LibsecretKeychain keychain(m_logger);
    QVariantMap add = item(QStringLiteral("grouped"));
    add.insert(QStringLiteral("data"), QByteArray("v"));
    QCOMPARE(QCoro::waitFor(keychain.add(add)), KeychainStatus::success);

    QVariantMap withoutGroup = item(QStringLiteral("grouped"));
    withoutGroup.remove(QStringLiteral("accessGroup"));
    QVariantMap otherGroup = item(QStringLiteral("grouped"));
    otherGroup.insert(QStringLiteral("accessGroup"), QStringLiteral("group.other"));
    QCOMPARE(QCoro::waitFor(keychain.copyMatching(withoutGroup)).status, KeychainStatus::success);
    QCOMPARE(QCoro::waitFor(keychain.copyMatching(otherGroup)).status, KeychainStatus::itemNotFound);
    QCOMPARE(QCoro::waitFor(keychain.remove(otherGroup)), KeychainStatus::itemNotFound);
    QCOMPARE(QCoro::waitFor(keychain.remove(withoutGroup)), KeychainStatus::success);
}

// Registered a second time with a session bus address that leads nowhere.
void TestLibsecretKeychain::failsWithoutSecretService()
{
    if (!qEnvironmentVariableIsSet("KAVEL_EXPECT_NO_SECRET_SERVICE")) {
        QSKIP("runs as tst_libsecretkeychain_without_service");
    }
    LibsecretKeychain keychain(m_logger);
    QVERIFY(m_log.lines().contains(QStringLiteral("[LibsecretKeychain] Unavailable: no Secret Service")));
    QVariantMap add = item(QStringLiteral("auth-token"));
    add.insert(QStringLiteral("data"), QByteArray("secret"));
    QCOMPARE(QCoro::waitFor(keychain.add(add)), KeychainStatus::notAvailable);
    QCOMPARE(QCoro::waitFor(keychain.copyMatching(item(QStringLiteral("auth-token")))).status,
             KeychainStatus::notAvailable);
    QCOMPARE(QCoro::waitFor(keychain.remove(item(QStringLiteral("auth-token")))), KeychainStatus::notAvailable);
}

// Registered a second time on a private bus where the Secret Service never answers.
void TestLibsecretKeychain::hungSecretServiceTimesOut()
{
    if (!qEnvironmentVariableIsSet("KAVEL_HUNG_SECRET_SERVICE")) {
        QSKIP("runs as tst_libsecretkeychain_hung_service");
    }
    SilentSecretService silentService;
    QVERIFY(!silentService.busAddress().isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", silentService.busAddress().toUtf8());

    LibsecretKeychain keychain(m_logger, QStringLiteral("app.kavel.Keychain"), std::chrono::milliseconds(300));
    // The caller gets its thread back at once and its event loop turns while the service keeps silent.
    std::optional<int> status;
    bool timerFiredMeanwhile = false;
    QTimer::singleShot(0, this, [&] { timerFiredMeanwhile = !status; });
    [](LibsecretKeychain &silent, QVariantMap query, std::optional<int> &answer) -> QCoro::Task<> {
        answer = (co_await silent.copyMatching(query)).status;
    }(keychain, item(QStringLiteral("auth-token")), status);
    QVERIFY(!status);
    QTRY_VERIFY(status);
    QCOMPARE(*status, KeychainStatus::notAvailable);
    QVERIFY(timerFiredMeanwhile);
    QVariantMap add = item(QStringLiteral("auth-token"));
    add.insert(QStringLiteral("data"), QByteArray("secret"));
    QCOMPARE(QCoro::waitFor(keychain.add(add)), KeychainStatus::notAvailable);
    QCOMPARE(QCoro::waitFor(keychain.remove(item(QStringLiteral("auth-token")))), KeychainStatus::notAvailable);
    // Cut short by the keychain's own time-out, not by D-Bus's much longer one.
    const QStringList failures = m_log.lines().filter(QStringLiteral(" failed: "));
    QCOMPARE(failures.size(), 3);
    QVERIFY2(failures.filter(QStringLiteral("cancelled"), Qt::CaseInsensitive).size() == 3,
             qPrintable(failures.join(QLatin1Char('\n'))));
}

KAVEL_PLATFORM_TEST_MAIN(TestLibsecretKeychain)
#include "tst_libsecretkeychain.moc"
