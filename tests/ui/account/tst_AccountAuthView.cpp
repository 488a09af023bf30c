/*
 * Drives AccountAuthView and AccountSessionWindow over a fresh SignInFixture in each test. A test
 * may sign in or start a restore first, then click buttons found by object name and read the
 * message line and visible labels. The provider fakes stay waiting until the test completes or
 * cancels them. The scripted server records what was sent, so a test can show that nothing reached
 * the backend. Delayed answers move forward only when the fixture's scheduler is advanced.
 */
#include "SignInFixture.h"

#include "core/account/AccountAuthViewModel.h"
#include "ui/account/AccountAuthView.h"
#include "ui/account/AccountSessionWindow.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;

namespace {

// These object names serve both to find the buttons and as their expected accessible names.
const QString googleButton = QStringLiteral("auth_provider_google_button");
const QString appleButton = QStringLiteral("auth_provider_apple_button");
const QString developmentButton = QStringLiteral("auth_development_button");
const QString cancelButton = QStringLiteral("auth_provider_cancel_button");
const QString configurationMessage
    = QStringLiteral("External sign-in is unavailable until Supabase settings are configured.");

QLabel *messageLine(const QWidget &view)
{
    return view.findChild<QLabel *>(QStringLiteral("auth_message"));
}

// Neutral messages are expected in the placeholder color, so any other text color counts as the
// error style.
bool isRed(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText) != label->palette().color(QPalette::PlaceholderText);
}

} // namespace

class tst_AccountAuthView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsOneStateAtATime_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("signed out") << QStringLiteral("signed out");
        QTest::newRow("signed in") << QStringLiteral("signed in");
        QTest::newRow("restoring with an earlier user") << QStringLiteral("restoring");
    }
    void showsOneStateAtATime()
    {
        QFETCH(QString, state);
        SignInFixture f;
        // Both signed in and restoring begin with a development sign-in, so a restore has an
        // earlier user to show.
        if (state != QLatin1String("signed out")) {
            f.signInForDevelopment();
        }
        if (state == QLatin1String("restoring")) {
            f.server.on(me, 200, meBody, std::chrono::seconds(5));
            start(f.manager->restoreSession());
            QVERIFY(f.manager->isRestoringSession() && f.manager->currentUser());
        }
        AccountAuthView view(*f.signIn, true);
        view.show();

        // Exactly one of the restoring line, the signed-in line and the provider buttons shows for
        // each state.
        QCOMPARE(showsText(view, QStringLiteral("Restoring your Tornic session…")),
                 state == QLatin1String("restoring"));
        QCOMPARE(showsText(view, QStringLiteral("Signed in as dev_x")), state == QLatin1String("signed in"));
        QCOMPARE(button(view, googleButton)->isVisible(), state == QLatin1String("signed out"));
        QCOMPARE(button(view, appleButton)->isVisible(), state == QLatin1String("signed out"));
        if (state == QLatin1String("signed in")) {
            QVERIFY(showsText(view, QStringLiteral("dev@x.local")));
            QVERIFY(showsText(view, QStringLiteral("Provider: Development")));
        }
        // The restore finishes before the account state goes.
        f.scheduler.advance(std::chrono::seconds(5));
        QVERIFY(!f.manager->isRestoringSession());
    }

    void providerButtonsCarryTheirAccessibleNames()
    {
        SignInFixture f;
        AccountAuthView view(*f.signIn, false);
        QCOMPARE(button(view, googleButton)->accessibleName(), googleButton);
        QCOMPARE(button(view, appleButton)->accessibleName(), appleButton);
    }

    void testOverridesReplaceTheProviders_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("isError");
        // Worked values: "cancelled" and " Canceled " both give the quiet cancellation message, so
        // the override is trimmed and compared without case. "1" and "yes" give the network error
        // instead.
        QTest::newRow("apple cancelled") << QStringLiteral("TORNIC_UI_TEST_APPLE_SIGN_IN")
                                         << QStringLiteral("cancelled") << appleButton
                                         << QStringLiteral("Apple sign-in was cancelled.") << false;
        QTest::newRow("apple unavailable")
            << QStringLiteral("TORNIC_UI_TEST_APPLE_SIGN_IN") << QStringLiteral("1") << appleButton
            << QStringLiteral("Network error. Please check your connection.") << true;
        QTest::newRow("google canceled") << QStringLiteral("TORNIC_UI_TEST_GOOGLE_SIGN_IN")
                                         << QStringLiteral(" Canceled ") << googleButton
                                         << QStringLiteral("Google sign-in was cancelled.") << false;
        QTest::newRow("google unavailable")
            << QStringLiteral("TORNIC_UI_TEST_GOOGLE_SIGN_IN") << QStringLiteral("yes") << googleButton
            << QStringLiteral("Network error. Please check your connection.") << true;
    }
    void testOverridesReplaceTheProviders()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(bool, isError);
        // The override reaches the sign-in through the fake host's environment.
        SignInFixture f({ { variable, value } });
        AccountAuthView view(*f.signIn, true);
        view.show();
        QAbstractButton *pressed = kavel::testing::button(view, button);
        QVERIFY(pressed->text().startsWith(QStringLiteral("Continue with ")));

        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(messageLine(view)->text(), message);
        QVERIFY(messageLine(view)->isVisible());
        QCOMPARE(isRed(messageLine(view)), isError);
        // Only a failure sets the manager's error; a cancellation leaves it empty.
        QCOMPARE(f.manager->lastError().has_value(), isError);
        // An override replaces the provider entirely: neither fake flow was called and the backend
        // received nothing.
        QVERIFY(f.google.arguments.isEmpty() && f.apple.arguments.isEmpty());
        QVERIFY(f.server.sent().isEmpty());
    }

    void providerFlowOutcomes_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("viaCancelButton");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("isError");
        QTest::newRow("google cancelled in the browser")
            << googleButton << true << false << QStringLiteral("Google sign-in was cancelled.") << false;
        QTest::newRow("google abandoned with Cancel")
            << googleButton << true << true << QStringLiteral("Google sign-in was cancelled.") << false;
        QTest::newRow("apple abandoned with Cancel")
            << appleButton << true << true << QStringLiteral("Apple sign-in was cancelled.") << false;
        QTest::newRow("google without a client identifier")
            << googleButton << false << false << configurationMessage << true;
        QTest::newRow("apple without a relay") << appleButton << false << false << configurationMessage << true;
    }
    void providerFlowOutcomes()
    {
        QFETCH(QString, button);
        QFETCH(bool, configured);
        QFETCH(bool, viaCancelButton);
        QFETCH(QString, message);
        QFETCH(bool, isError);
        // For the Apple rows the flag turns off Apple's configuration; for the Google row the
        // client identifier is removed below.
        SignInFixture f({}, configured);
        if (!configured) {
            f.signIn->configuration.googleClientID.reset();
        }
        // An error left by an earlier attempt goes when a new one starts.
        f.manager->setLastError(AuthError::of(AuthError::Kind::timeout));
        AccountAuthView view(*f.signIn, true);
        view.show();

        QTest::mouseClick(kavel::testing::button(view, button), Qt::LeftButton);
        FakeProviderFlow<GoogleCredential> &google = f.google;
        FakeProviderFlow<AppleCredential> &apple = f.apple;
        // A configured provider starts its fake flow and waits; an unconfigured one fails at once
        // without starting it.
        const bool waits = google.isWaiting() || apple.isWaiting();
        QCOMPARE(waits, configured);
        if (waits) {
            // Waiting for the browser: it says so, offers Cancel and starts nothing else.
            QVERIFY(!f.manager->lastError());
            QVERIFY(kavel::testing::button(view, cancelButton)->isVisible());
            QVERIFY(!kavel::testing::button(view, googleButton)->isEnabled());
            QVERIFY(!kavel::testing::button(view, developmentButton)->isEnabled());
            if (viaCancelButton) {
                QTest::mouseClick(kavel::testing::button(view, cancelButton), Qt::LeftButton);
                // Exactly one cancel reaches the waiting flow, whichever provider it is.
                QCOMPARE(google.cancels + apple.cancels, 1);
            } else {
                // Cancellation in the browser carries a detail text, but the message line still
                // shows the generic cancelled message.
                google.complete(std::unexpected(
                    ProviderSignInFailure { ProviderSignInFailure::Kind::cancelled, QStringLiteral("denied") }));
            }
        }
        // Both paths end the same way: message shown, error state as expected, Cancel hidden,
        // every button enabled again and nothing sent.
        QCOMPARE(messageLine(view)->text(), message);
        QCOMPARE(isRed(messageLine(view)), isError);
        QCOMPARE(f.manager->lastError().has_value(), isError);
        QVERIFY(!kavel::testing::button(view, cancelButton)->isVisible());
        QVERIFY(kavel::testing::button(view, googleButton)->isEnabled());
        QVERIFY(kavel::testing::button(view, appleButton)->isEnabled());
        QVERIFY(kavel::testing::button(view, developmentButton)->isEnabled());
        QVERIFY(f.server.sent().isEmpty());
    }

    void closingTheViewEndsItsBrowserWait()
    {
        SignInFixture f;
        auto view = std::make_unique<AccountAuthView>(*f.signIn, true);
        view->show();
        QTest::mouseClick(button(*view, googleButton), Qt::LeftButton);
        QVERIFY(f.google.isWaiting());
        // Destroying the view while it waits must cancel the flow, and without recording an error.
        view.reset();
        QCOMPARE(f.google.cancels, 1);
        QVERIFY(!f.manager->lastError());
    }

    void appleSignInReachesTheAccountState()
    {
        SignInFixture f;
        AccountAuthView view(*f.signIn, true);
        view.show();
        QTest::mouseClick(button(view, appleButton), Qt::LeftButton);
        // The server answers are scripted after the click, because the token exchange starts only
        // once the credential arrives.
        f.server.on(hostedToken, 200, hostedSession(QStringLiteral("access"), QStringLiteral("refresh")));
        f.server.on(me, 200, meBody);
        f.apple.complete(AppleCredential { QStringLiteral("apple-user"), QStringLiteral("id-token"), std::nullopt,
                                           QStringLiteral("g@x.y"), QStringLiteral("Gina"), std::nullopt, QString() });
        f.finishWaits();
        QTRY_VERIFY(f.manager->isAuthenticated());
        QVERIFY(showsText(view, QStringLiteral("Signed in as gina")));
    }

    void developmentSignInClosesTheWindowAndSwitchesOtherViews()
    {
        SignInFixture f;
        f.answerDevelopmentSignIn();
        AccountSessionWindow window(*f.signIn);
        window.show();
        // window() gives the current top-level window, or null once it is gone.
        QWidget *shown = window.window();
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->windowTitle(), QStringLiteral("Kavel Account"));
        QCOMPARE(shown->size(), QSize(440, 430));
        // The settings window embeds the view without a success action.
        AccountAuthView settingsView(*f.signIn, false);
        settingsView.show();

        QTest::mouseClick(button(*shown, developmentButton), Qt::LeftButton);
        QVERIFY(f.manager->isAuthenticated());
        // The session window closes on success, while the embedded settings view stays and
        // switches to the signed-in state.
        QVERIFY(!window.window());
        QVERIFY(!shown->isVisible());
        QVERIFY(showsText(settingsView, QStringLiteral("Signed in as dev_x")));
    }

    void showingTwiceKeepsOneWindow()
    {
        SignInFixture f;
        AccountSessionWindow window(*f.signIn);
        window.show();
        QPointer<QWidget> first = window.window();
        window.show();
        QCOMPARE(window.window(), first.data());
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](const QWidget *w) {
                                   return w->isVisible() && w->windowTitle() == QLatin1String("Kavel Account");
                               }),
                 1);

        // Closed by its own button, it is built afresh next time.
        first->close();
        // The QPointer going null shows that closing deleted the old window, so show built a new
        // one.
        window.show();
        QVERIFY(!first);
        QVERIFY(window.window()->isVisible());
    }
};

QTEST_MAIN(tst_AccountAuthView)
#include "tst_AccountAuthView.moc"
