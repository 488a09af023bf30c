/*
 * Checks that a development build, whose compiled base URL is plain http, accepts
 * KAVEL_API_BASE_URL only when it points at a loopback host and ends in /api. Any other value, or
 * an empty one, falls back to the compiled URL. A build compiled for an https backend skips the
 * test.
 */
#include "core/backend/APIConfig.h"

#include "ApiBaseUrl.h"

#include <QTest>

using namespace kavel;

class tst_APIConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void developmentBuildTakesOnlyALoopbackBackendFromTheEnvironment_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<bool>("taken");
        QTest::newRow("another port") << QStringLiteral("http://127.0.0.1:39999/api") << true;
        QTest::newRow("localhost") << QStringLiteral("http://localhost:4000/api") << true;
        QTest::newRow("remote http") << QStringLiteral("http://api.example.com/api") << false;
        QTest::newRow("remote https") << QStringLiteral("https://api.example.com/api") << false;
        QTest::newRow("loopback as user info") << QStringLiteral("http://127.0.0.1@evil.example/api") << false;
        // A loopback host with a path that goes beyond /api is refused too.
        QTest::newRow("beyond /api") << QStringLiteral("http://127.0.0.1:1/api/x") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void developmentBuildTakesOnlyALoopbackBackendFromTheEnvironment()
    {
        QFETCH(QString, requested);
        QFETCH(bool, taken);
        const QString compiled = QStringLiteral(KAVEL_API_BASE_URL);
        if (!compiled.startsWith(QLatin1String("http://"))) {
            QSKIP("a build for the real backend never takes the variable");
        }
        qputenv("KAVEL_API_BASE_URL", requested.toUtf8());
        QCOMPARE(APIConfig::baseURL(), taken ? requested : compiled);
        // The variable is cleared so later tests in the same process see the compiled URL.
        qunsetenv("KAVEL_API_BASE_URL");
    }
};

QTEST_GUILESS_MAIN(tst_APIConfig)
#include "tst_APIConfig.moc"
