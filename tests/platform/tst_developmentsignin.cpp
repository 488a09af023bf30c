#include "FakeHostInfo.h"
#include "RecordingLogSink.h"

#include "core/app/Logger.h"
#include "platform/linux/DevelopmentSignIn.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;

class TestDevelopmentSignIn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identityProviderOnlyOnLoopback_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("authorization");
        QTest::newRow("unset") << QString() << QString();
        QTest::newRow("loopback address") << QStringLiteral("http://127.0.0.1:8080/hosted/idp/")
                                          << QStringLiteral("http://127.0.0.1:8080/hosted/idp/authorize");
        QTest::newRow("localhost") << QStringLiteral("https://localhost:8443/hosted/idp")
                                   << QStringLiteral("https://localhost:8443/hosted/idp/authorize");
        QTest::newRow("remote host") << QStringLiteral("https://idp.example.com/hosted/idp") << QString();
        QTest::newRow("loopback name as a subdomain")
            << QStringLiteral("http://localhost.example.com/hosted/idp") << QString();
    }

    void identityProviderOnlyOnLoopback()
    {
        QFETCH(QString, provider);
        QFETCH(QString, authorization);
        FakeHostInfo host;
        if (!provider.isNull()) {
            host.env.insert(QStringLiteral("KAVEL_DEVELOPMENT_IDENTITY_PROVIDER"), provider);
        }
        RecordingLogSink log;
        Logger logger(log, nullptr);
        const auto endpoints = DevelopmentSignIn(host, logger).googleEndpoints();
        if (authorization.isEmpty()) {
            QVERIFY(!endpoints.has_value());
            return;
        }
        QVERIFY(endpoints.has_value());
        QCOMPARE(endpoints->authorization, QUrl(authorization));
        QCOMPARE(endpoints->token.path(),
                 QUrl(authorization).path().replace(QStringLiteral("authorize"), QStringLiteral("token")));
    }
};

QTEST_GUILESS_MAIN(TestDevelopmentSignIn)
#include "tst_developmentsignin.moc"
