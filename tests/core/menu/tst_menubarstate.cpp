/*
 * Tests MenuBarState over a fake store, real KavelSettings, a LaunchAtLoginManager over fake login
 * items, and a panel that counts language syncs. build() is separate so a test can seed the store
 * before the state is created. The tests cover keeping the source and target languages distinct,
 * hotkey captions that blank when the global hotkey is off, and change signals that fire only for
 * the value that changed, even when the write goes straight through settings. They also cover a
 * launch-at-login flag that moves only when registration succeeds.
 */
#include "FakeLoginItems.h"
#include "FakePreferenceStore.h"

#include "core/app/LaunchAtLoginManager.h"
#include "core/menu/MenuBarState.h"
#include "core/panel/PanelManaging.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/SettingsKeys.h"

#include <QSignalSpy>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;

namespace {

// Records only how often languages are re-synced; showPanel does nothing.
class CountingPanel : public PanelManaging
{
public:
    void showPanel(PanelMode) override { }
    void syncLanguagesFromSettings() override { ++syncs; }
    int syncs = 0;
};

struct MenuFixture
{
    FakePreferenceStore store;
    KavelSettings settings { store, [] { return Language(Language::english); } };
    FakeLoginItems loginItems;
    // The fake's registerFailure lets a test make registration fail.
    LaunchAtLoginManager launchAtLogin { loginItems, true };
    CountingPanel panel;
    std::unique_ptr<MenuBarState> state;

    void build() { state = std::make_unique<MenuBarState>(settings, launchAtLogin, &panel); }
};

} // namespace

class TestMenuBarState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Choosing for one side the language already on the other side replaces the other side. It
    // becomes English, or the old value of the chosen side when the choice is English. Example:
    // native FR, target DE, source DE gives DE/EN, and native SV, target EN, source EN gives
    // EN/SV. Without a clash only the chosen side changes.
    void choosingALanguageKeepsThePairApart_data()
    {
        QTest::addColumn<bool>("chooseSource");
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expectedNative");
        QTest::addColumn<QString>("expectedTarget");
        QTest::newRow("source takes the target, English")
            << true << u"EN"_s << u"SV"_s << u"SV"_s << u"SV"_s << u"EN"_s;
        QTest::newRow("source takes the target, other") << true << u"FR"_s << u"DE"_s << u"DE"_s << u"DE"_s << u"EN"_s;
        QTest::newRow("source English takes the target") << true << u"SV"_s << u"EN"_s << u"EN"_s << u"EN"_s << u"SV"_s;
        QTest::newRow("target takes the source") << false << u"EN"_s << u"SV"_s << u"EN"_s << u"SV"_s << u"EN"_s;
        QTest::newRow("target takes the source, other") << false << u"FR"_s << u"DE"_s << u"FR"_s << u"EN"_s << u"FR"_s;
        QTest::newRow("no clash") << true << u"EN"_s << u"SV"_s << u"TR"_s << u"TR"_s << u"SV"_s;
        // Nothing stored yet: the target is only the default that follows the native language.
        QTest::newRow("source takes the default target")
            << true << QString() << QString() << u"SV"_s << u"SV"_s << u"EN"_s;
    }
    void choosingALanguageKeepsThePairApart()
    {
        QFETCH(bool, chooseSource);
        QFETCH(QString, native);
        QFETCH(QString, target);
        QFETCH(QString, chosen);
        QFETCH(QString, expectedNative);
        QFETCH(QString, expectedTarget);
        MenuFixture f;
        // An empty native column leaves both keys unset.
        if (!native.isEmpty()) {
            f.store.setString(SettingsKeys::nativeLanguage, native);
            f.store.setString(SettingsKeys::targetLanguage, target);
        }
        f.build();

        // Every chosen code in the rows must parse, since the optional is dereferenced.
        const Language language = *Language::fromRawValue(chosen);
        if (chooseSource) {
            f.state->setSourceLanguage(language);
        } else {
            f.state->setTargetLanguage(language);
        }

        // Store and state must agree, and each choice syncs the panel exactly once.
        QCOMPARE(f.store.raw(SettingsKeys::nativeLanguage).toString(), expectedNative);
        QCOMPARE(f.store.raw(SettingsKeys::targetLanguage).toString(), expectedTarget);
        QCOMPARE(f.state->sourceLanguage().rawValue(), expectedNative);
        QCOMPARE(f.state->targetLanguage().rawValue(), expectedTarget);
        QCOMPARE(f.panel.syncs, 1);
    }

    // Defaults read "Ctrl + D" and "Ctrl + Alt + D". Disabling the global hotkey blanks both with
    // one verify signal. Re-enabling with {40, control+shift} shows "Super + Shift + K".
    void hotkeyCaptionsFollowTheGlobalHotkeySwitch()
    {
        MenuFixture f;
        f.build();
        QCOMPARE(f.state->verifyHotkeyDisplay(), QStringLiteral("Ctrl + D"));
        QCOMPARE(f.state->translateHotkeyDisplay(), QStringLiteral("Ctrl + Alt + D"));

        QSignalSpy verifyChanged(f.state.get(), &MenuBarState::verifyHotkeyDisplayChanged);
        f.settings.setHotkeyEnabled(false);
        QCOMPARE(f.state->verifyHotkeyDisplay(), QString());
        QCOMPARE(f.state->translateHotkeyDisplay(), QString());
        QCOMPARE(verifyChanged.count(), 1);

        f.settings.setHotkeyEnabled(true);
        f.settings.setCurrentHotkey({ 40, ModifierFlag::control | ModifierFlag::shift });
        QCOMPARE(f.state->verifyHotkeyDisplay(), QStringLiteral("Super + Shift + K"));
    }

    // Writes to unrelated panel-position keys must emit no menu signal.
    void recomputesOnlyWhatChanged()
    {
        MenuFixture f;
        f.build();
        QSignalSpy source(f.state.get(), &MenuBarState::sourceLanguageChanged);
        QSignalSpy target(f.state.get(), &MenuBarState::targetLanguageChanged);
        QSignalSpy verify(f.state.get(), &MenuBarState::verifyHotkeyDisplayChanged);
        QSignalSpy translate(f.state.get(), &MenuBarState::translateHotkeyDisplayChanged);
        QSignalSpy launch(f.state.get(), &MenuBarState::launchAtLoginChanged);

        f.store.setBoolean(SettingsKeys::panelHasLastPosition, true);
        f.store.setNumber(SettingsKeys::panelLastPositionX, 10);
        QCOMPARE(source.count() + target.count() + verify.count() + translate.count() + launch.count(), 0);

        // Written elsewhere (the settings window): the menu follows.
        f.settings.setTargetLanguage(Language::german);
        // A target change made directly through settings reaches the menu and emits only
        // targetLanguageChanged.
        QCOMPARE(f.state->targetLanguage(), Language(Language::german));
        QCOMPARE(target.count(), 1);
        QCOMPARE(source.count() + verify.count() + translate.count() + launch.count(), 0);
    }

    // While registration fails, setLaunchAtLogin(true) leaves the flag false and emits nothing.
    // Once the failure is cleared, the same call sets it and emits once.
    void launchAtLoginFollowsOnlyASuccessfulChange()
    {
        MenuFixture f;
        f.loginItems.registerFailure = QStringLiteral("disk full");
        f.build();
        QSignalSpy launch(f.state.get(), &MenuBarState::launchAtLoginChanged);

        f.state->setLaunchAtLogin(true);
        QVERIFY(!f.state->launchAtLogin());
        QCOMPARE(launch.count(), 0);

        f.loginItems.registerFailure.reset();
        f.state->setLaunchAtLogin(true);
        QVERIFY(f.state->launchAtLogin());
        QCOMPARE(launch.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMenuBarState)
#include "tst_menubarstate.moc"
