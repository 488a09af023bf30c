/*
 * Table-driven check that PlatformWording turns macOS-specific user-facing text into Linux wording
 * and back again. Each row pairs an original string with its expected Linux form. bothWays asserts
 * that forLinux maps the first to the second and that original maps the second back to the first,
 * so each tabled mapping must survive the round trip unchanged. The rows mix small phrase swaps
 * inside longer sentences with whole rewritten sentences, plus one row that must be left alone.
 */
#include "core/app/PlatformWording.h"

#include <QTest>

using kavel::PlatformWording;

class TestPlatformWording : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bothWays_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("linuxText");
        // "this Mac" becomes "this computer" in the middle of a sentence, and the rest of the text
        // passes through untouched.
        QTest::newRow("sign-in prompt") << QStringLiteral("Sign in with your Tornic account to translate on this Mac.")
                                        << QStringLiteral(
                                               "Sign in with your Tornic account to translate on this computer.");
        // Settings paths are not swapped word by word. The whole "System Settings > Privacy &
        // Security > Accessibility" route becomes a different phrase, and here the trailing clause
        // changes as well.
        QTest::newRow("permission caption")
            << QStringLiteral("Or open System Settings > Privacy & Security > Accessibility, then enable Kavel")
            << QStringLiteral("Or switch on assistive technologies in your desktop's accessibility settings");
        QTest::newRow("settings path") << QStringLiteral("Open System Settings > Privacy & Security > Accessibility.")
                                       << QStringLiteral("Open your desktop's accessibility settings.");
        QTest::newRow("button") << QStringLiteral("Open System Settings")
                                << QStringLiteral("Open Accessibility Settings");
        // A log line with a bracketed prefix is rewritten inside the text, and the prefix is kept.
        QTest::newRow("log line")
            << QStringLiteral(
                   "[HotkeyManager] Grant Accessibility permission in System Settings > Privacy & Security > "
                   "Accessibility to enable global hotkey")
            << QStringLiteral("[HotkeyManager] Grant Accessibility permission in your desktop's accessibility settings "
                              "to enable global hotkey");
        // The hint to install into /Applications is replaced by a different sentence, not a single
        // word.
        QTest::newRow("launch at login")
            << QStringLiteral("Launch at login is not available when running in development mode. Install the app to "
                              "/Applications to use this feature.")
            << QStringLiteral("Launch at login is not available when running in development mode. Install Kavel to use "
                              "this feature.");
        // Device lists are mapped as a unit: "iPhone, iPad, and Mac" becomes "phone, tablet, and
        // computer".
        QTest::newRow("devices") << QStringLiteral("requests on iPhone, iPad, and Mac count")
                                 << QStringLiteral("requests on phone, tablet, and computer count");
        QTest::newRow("onboarding")
            << QStringLiteral("Use the same account-backed session as iOS so this Mac shares credits")
            << QStringLiteral("Use the same account-backed session as the mobile app so this computer shares credits");
        QTest::newRow("anywhere") << QStringLiteral("Translate and verify text anywhere on your Mac.")
                                  << QStringLiteral("Translate and verify text anywhere on your computer.");
        QTest::newRow("account prompt")
            << QStringLiteral("Sign in to restore your Tornic session and use shared backend credits on this Mac.")
            << QStringLiteral(
                   "Sign in to restore your Tornic session and use shared backend credits on this computer.");
        QTest::newRow("backend routing")
            << QStringLiteral("Provider credentials are managed on the backend and are never configured on this Mac.")
            << QStringLiteral(
                   "Provider credentials are managed on the backend and are never configured on this computer.");
        QTest::newRow("shared quota")
            << QStringLiteral("Every billable translation, verification, and learn request on iPhone, iPad, and Mac "
                              "counts against the same shared 30-day quota.")
            << QStringLiteral("Every billable translation, verification, and learn request on phone, tablet, and "
                              "computer counts against the same shared 30-day quota.");
        // "Macro" starts with "Mac", and the row expects no change, so a match that is only part
        // of a longer word must not be rewritten.
        QTest::newRow("untouched") << QStringLiteral("Macro Machine") << QStringLiteral("Macro Machine");
    }
    void bothWays()
    {
        QFETCH(QString, original);
        QFETCH(QString, linuxText);
        QCOMPARE(PlatformWording::forLinux(original), linuxText);
        // The reverse direction needs each Linux text in the table to come from only one original,
        // or the round trip could not restore it.
        QCOMPARE(PlatformWording::original(linuxText), original);
    }
};

QTEST_GUILESS_MAIN(TestPlatformWording)
#include "tst_platformwording.moc"
