/*
 * Tests the code that turns provider credentials into external sign-in requests: username
 * sanitizing, the development profile derived from a host name, the UI-test environment overrides,
 * the Apple and Google bridges, and the Apple profile store. The Apple bridge saves the e-mail and
 * username it derives in a UserDefaultsAppleSignInProfileStore, keyed by the Apple user id. A
 * later credential that lacks them gets them back from there. No test here touches the network;
 * the Google flow runs against a fake provider.
 */
#include "AccountTestSupport.h"

#include "FakePreferenceStore.h"
#include "FakeSignInProviders.h"

#include "core/account/AppleSignInBridge.h"
#include "core/account/DevelopmentAuthProfile.h"
#include "core/account/ExternalAuthConfiguration.h"
#include "core/account/ExternalAuthProfileNormalizer.h"
#include "core/account/ExternalAuthUITestOverrides.h"
#include "core/account/GoogleSignInBridge.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;

// Metatypes so QTest data columns can hold optional strings and providers.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(kavel::ExternalAuthProvider)

namespace {

using Opt = std::optional<QString>;
// The remembered Apple profile is stored under "apple_sign_in_profile." followed by this id.
const QString appleUser = QStringLiteral("001234.apple");

// The default token and code carry surrounding blanks and newlines, so the tests can see that the
// bridge trims them.
AppleSignInCredential appleCredential(Opt email, std::optional<PersonName> name,
                                      QByteArray token = "  apple-id-token\n")
{
    return AppleSignInCredential { appleUser, token, QByteArray(" code \n"), std::move(email), std::move(name) };
}

// Builds a name with only the given and family parts set.
PersonName name(const char *given, const char *family)
{
    return PersonName { std::nullopt, QString::fromUtf8(given), std::nullopt, QString::fromUtf8(family), std::nullopt };
}

} // namespace

class tst_SignInBridges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The output is lowercase, and each run of separators becomes one underscore, with leading and
    // trailing runs removed. Letters of any script and combining marks are kept. Input of only
    // punctuation gives nothing. The cut to 40 happens after trimming: in the first cut row, three
    // 10-letter words and three underscores make 33, so only "abcdefg" fits. In the last row, 39
    // letters plus "_" make exactly 40, so the trailing underscore survives.
    void sanitizedUsername_data()
    {
        QTest::addColumn<Opt>("input");
        QTest::addColumn<Opt>("expected");
        QTest::newRow("absent") << Opt() << Opt();
        QTest::newRow("full name") << Opt(QStringLiteral("Mira Stone")) << Opt(QStringLiteral("mira_stone"));
        QTest::newRow("e-mail local part")
            << Opt(QStringLiteral("john.doe+test")) << Opt(QStringLiteral("john_doe_test"));
        QTest::newRow("runs of separators") << Opt(QStringLiteral("--Ann__  Lee--")) << Opt(QStringLiteral("ann_lee"));
        QTest::newRow("letters of other scripts")
            << Opt(QStringLiteral("Zoë Åberg 2")) << Opt(QStringLiteral("zoë_åberg_2"));
        QTest::newRow("combining marks stay")
            << Opt(QStringLiteral("Jose\u0301 Li")) << Opt(QStringLiteral("jose\u0301_li"));
        QTest::newRow("only punctuation") << Opt(QStringLiteral("!?.- ")) << Opt();
        QTest::newRow("cut to forty, may end in _")
            << Opt(QStringLiteral("abcdefghij abcdefghij abcdefghij abcdefgh xyz"))
            << Opt(QStringLiteral("abcdefghij_abcdefghij_abcdefghij_abcdefg"));
        QTest::newRow("cut right after a piece") << Opt(QStringLiteral("abcdefghijabcdefghijabcdefghijabcdefghi xyz"))
                                                 << Opt(QStringLiteral("abcdefghijabcdefghijabcdefghijabcdefghi_"));
    }

    void sanitizedUsername()
    {
        QFETCH(Opt, input);
        QFETCH(Opt, expected);
        QCOMPARE(ExternalAuthProfileNormalizer::sanitizedUsername(input), expected);
    }

    // The slug keeps only letters and digits, lowercased ("box-1" gives "box1"). An empty or
    // punctuation-only host name falls back to "localdev". The password is 11 characters, and the
    // same host name always yields an equal profile.
    void developmentProfile_data()
    {
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QString>("slug");
        QTest::newRow("example") << QStringLiteral("Mira's Office-Laptop.local")
                                 << QStringLiteral("mirasofficelaptopl");
        QTest::newRow("short") << QStringLiteral("box-1") << QStringLiteral("box1");
        QTest::newRow("empty") << QString() << QStringLiteral("localdev");
        QTest::newRow("punctuation only") << QStringLiteral("--.--") << QStringLiteral("localdev");
    }

    void developmentProfile()
    {
        QFETCH(QString, hostName);
        QFETCH(QString, slug);
        const DevelopmentAuthProfile profile = DevelopmentAuthProfile::localMachine(hostName);
        QCOMPARE(profile.username, QStringLiteral("dev_") + slug);
        QCOMPARE(profile.email, QStringLiteral("dev+") + slug + QStringLiteral("@kavel-dev.local"));
        QCOMPARE(profile.password.size(), 11);
        QCOMPARE(DevelopmentAuthProfile::localMachine(hostName), profile);
    }

    // A trimmed, case-insensitive "canceled" or "cancelled" means cancelled. Any other non-blank
    // value means unavailable, with a provider-specific message. Unset or blank means no override.
    // developmentMock reads no variable at all.
    void uiTestOverrides_data()
    {
        QTest::addColumn<ExternalAuthProvider>("provider");
        QTest::addColumn<Opt>("value");
        QTest::addColumn<int>("outcome"); // -1 none, 0 unavailable, 1 cancelled
        QTest::addColumn<QString>("message");
        const auto google = ExternalAuthProvider::google;
        QTest::newRow("unset") << google << Opt() << -1 << QString();
        QTest::newRow("blank") << google << Opt(QStringLiteral(" \n")) << -1 << QString();
        QTest::newRow("Canceled in blanks") << google << Opt(QStringLiteral("  Canceled ")) << 1 << QString();
        QTest::newRow("apple CANCELLED") << ExternalAuthProvider::apple << Opt(QStringLiteral("CANCELLED")) << 1
                                         << QString();
        QTest::newRow("google 1") << google << Opt(QStringLiteral("1")) << 0
                                  << QStringLiteral("Mock Google sign-in is unavailable.");
        QTest::newRow("apple other") << ExternalAuthProvider::apple << Opt(QStringLiteral("yes")) << 0
                                     << QStringLiteral("Mock Apple sign-in is unavailable.");
        QTest::newRow("development has no variable")
            << ExternalAuthProvider::developmentMock << Opt(QStringLiteral("cancelled")) << -1 << QString();
    }

    void uiTestOverrides()
    {
        QFETCH(ExternalAuthProvider, provider);
        QFETCH(Opt, value);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QMap<QString, QString> environment;
        // Both variables get the same value, so each row's outcome depends only on which provider
        // is asked.
        if (value) {
            environment.insert(QStringLiteral("TORNIC_UI_TEST_APPLE_SIGN_IN"), *value);
            environment.insert(QStringLiteral("TORNIC_UI_TEST_GOOGLE_SIGN_IN"), *value);
        }
        const auto result = ExternalAuthUITestOverrides::outcome(provider, environment);
        QCOMPARE(result.has_value(), outcome >= 0);
        if (result) {
            QCOMPARE(result->kind,
                     outcome == 1 ? ExternalAuthUITestOutcome::Kind::cancelled
                                  : ExternalAuthUITestOutcome::Kind::unavailable);
            QCOMPARE(result->message, message);
        }
    }

    // The first sign-in trims the token, code and e-mail, derives the username from the name, and
    // saves both as JSON under the user's key. The second credential has neither e-mail nor name,
    // so it gets both from the store and causes no further write.
    void appleRemembersTheProfileBetweenSignIns()
    {
        FakePreferenceStore defaults;
        UserDefaultsAppleSignInProfileStore store(&defaults);

        const auto first = AppleSignInBridge::signInRequest(
            appleCredential(QStringLiteral(" mira@example.com "), name("Mira", "Stone")), store);
        QCOMPARE(first->idToken(), QStringLiteral("apple-id-token"));
        QCOMPARE(first->authorizationCode(), QStringLiteral("code"));
        QCOMPARE(first->email(), QStringLiteral("mira@example.com"));
        QCOMPARE(first->username(), QStringLiteral("mira_stone"));
        QCOMPARE(defaults.data(QStringLiteral("apple_sign_in_profile.") + appleUser),
                 QByteArray(R"({"email":"mira@example.com","username":"mira_stone"})"));
        const int writes = defaults.writeCount();

        const auto second = AppleSignInBridge::signInRequest(appleCredential(std::nullopt, std::nullopt), store);
        QCOMPARE(second->email(), QStringLiteral("mira@example.com"));
        QCOMPARE(second->username(), QStringLiteral("mira_stone"));
        QCOMPARE(defaults.writeCount(), writes);
    }

    // With no name, the username comes from the e-mail's local part. A punctuation-only name
    // sanitizes to nothing, so the username remembered from the first call is used, and the
    // remembered e-mail fills the missing one.
    void appleUsernameFallbacks()
    {
        FakePreferenceStore defaults;
        UserDefaultsAppleSignInProfileStore store(&defaults);
        const auto fromEmail = AppleSignInBridge::signInRequest(
            appleCredential(QStringLiteral("john.doe+test@example.com"), std::nullopt), store);
        QCOMPARE(fromEmail->username(), QStringLiteral("john_doe_test"));

        // A name of punctuation only gives way to the remembered user name.
        const auto punctuation
            = AppleSignInBridge::signInRequest(appleCredential(std::nullopt, name("...", "--")), store);
        QCOMPARE(punctuation->username(), QStringLiteral("john_doe_test"));
        QCOMPARE(punctuation->email(), QStringLiteral("john.doe+test@example.com"));
    }

    // A token of only whitespace, and bytes that are not valid UTF-8, both give
    // missingProviderCredential. A provider cancellation maps to providerSignInCancelled, and any
    // other provider failure maps to networkError with the provider's message. None of these
    // failures writes to the store.
    void appleFailures()
    {
        FakePreferenceStore defaults;
        UserDefaultsAppleSignInProfileStore store(&defaults);
        const AuthError missing = AuthError::missingProviderCredential(ExternalAuthProvider::apple);
        QCOMPARE(AppleSignInBridge::signInRequest(appleCredential(std::nullopt, std::nullopt, " \n\t "), store).error(),
                 missing);
        QCOMPARE(
            AppleSignInBridge::signInRequest(appleCredential(std::nullopt, std::nullopt, "\xff\xfe"), store).error(),
            missing);

        const std::expected<AppleCredential, ProviderSignInFailure> cancelled
            = std::unexpected(ProviderSignInFailure { ProviderSignInFailure::Kind::cancelled, QStringLiteral("x") });
        QCOMPARE(AppleSignInBridge::signInRequest(cancelled, store).error(),
                 AuthError::providerSignInCancelled(ExternalAuthProvider::apple));
        const std::expected<AppleCredential, ProviderSignInFailure> failed = std::unexpected(
            ProviderSignInFailure { ProviderSignInFailure::Kind::failed, QStringLiteral("browser gone") });
        QCOMPARE(AppleSignInBridge::signInRequest(failed, store).error(),
                 AuthError::networkError(QStringLiteral("browser gone")));
        QCOMPARE(defaults.writeCount(), 0);
    }

    // A provider-level AppleCredential is converted with its given and family names joined into
    // "ann_lee", and the absent e-mail stays absent. The requested scopes are name then e-mail, in
    // that order.
    void appleProviderCredentialIsConverted()
    {
        FakePreferenceStore defaults;
        UserDefaultsAppleSignInProfileStore store(&defaults);
        const std::expected<AppleCredential, ProviderSignInFailure> outcome = AppleCredential { appleUser,
                                                                                                QStringLiteral("tok"),
                                                                                                QStringLiteral("code"),
                                                                                                std::nullopt,
                                                                                                QStringLiteral("Ann"),
                                                                                                QStringLiteral("Lee"),
                                                                                                {} };
        const auto request = AppleSignInBridge::signInRequest(outcome, store);
        QCOMPARE(request->username(), QStringLiteral("ann_lee"));
        QCOMPARE(request->email(), std::nullopt);
        QCOMPARE(AppleSignInBridge::requestedScopes(),
                 (QStringList { QStringLiteral("name"), QStringLiteral("email") }));
    }

    // Data that does not parse, and a value stored as a string, both read as no profile. A store
    // built over a null preference store ignores save and reads nothing back.
    void unreadableProfileIsAbsent()
    {
        FakePreferenceStore defaults;
        defaults.setData(QStringLiteral("apple_sign_in_profile.u"), "not json");
        defaults.setString(QStringLiteral("apple_sign_in_profile.v"), QStringLiteral("text"));
        UserDefaultsAppleSignInProfileStore store(&defaults);
        QCOMPARE(store.profile(QStringLiteral("u")), std::nullopt);
        QCOMPARE(store.profile(QStringLiteral("v")), std::nullopt);

        UserDefaultsAppleSignInProfileStore without(nullptr);
        without.save(AppleSignInProfile { QStringLiteral("e"), std::nullopt }, QStringLiteral("u"));
        QCOMPARE(without.profile(QStringLiteral("u")), std::nullopt);
    }

    // The name beats the e-mail for the username, and the token and e-mail are trimmed. A blank
    // e-mail becomes absent, and a "?" name sanitizes to nothing, so that row has no username.
    void googleRequestBuilding_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<Opt>("email");
        QTest::addColumn<Opt>("fullName");
        QTest::addColumn<Opt>("expectedEmail");
        QTest::addColumn<Opt>("expectedUsername");
        QTest::newRow("name wins") << QStringLiteral(" t ") << Opt(QStringLiteral("x@y.z"))
                                   << Opt(QStringLiteral("Ann Lee")) << Opt(QStringLiteral("x@y.z"))
                                   << Opt(QStringLiteral("ann_lee"));
        QTest::newRow("from e-mail") << QStringLiteral("t") << Opt(QStringLiteral(" first.last@example.com ")) << Opt()
                                     << Opt(QStringLiteral("first.last@example.com"))
                                     << Opt(QStringLiteral("first_last"));
        QTest::newRow("blank e-mail") << QStringLiteral("t") << Opt(QStringLiteral("  ")) << Opt(QStringLiteral("?"))
                                      << Opt() << Opt();
    }

    void googleRequestBuilding()
    {
        QFETCH(QString, token);
        QFETCH(Opt, email);
        QFETCH(Opt, fullName);
        QFETCH(Opt, expectedEmail);
        QFETCH(Opt, expectedUsername);
        const auto request = GoogleSignInBridge::signInRequest(GoogleCredential { token, email, fullName });
        QCOMPARE(request->provider(), ExternalAuthProvider::google);
        QCOMPARE(request->idToken(), QStringLiteral("t"));
        QCOMPARE(request->email(), expectedEmail);
        QCOMPARE(request->username(), expectedUsername);
        QCOMPARE(request->authorizationCode(), std::nullopt);
    }

    // Without a client id the bridge fails before calling the provider. Once the id is set, it is
    // passed to the provider, and a cancellation maps to providerSignInCancelled. A blank token
    // gives missingProviderCredential. A valid one takes the username from the e-mail's local
    // part, "a".
    void googleFlow()
    {
        FakeGoogleSignInProvider provider;
        ExternalAuthConfiguration configuration;
        auto unconfigured = start(GoogleSignInBridge::signIn(configuration, provider));
        QCOMPARE(unconfigured->value().error(),
                 AuthError::missingExternalAuthConfiguration(ExternalAuthProvider::google));
        QVERIFY(provider.arguments.isEmpty());

        configuration.googleClientID = QStringLiteral("client-id");
        provider.answer = std::unexpected(
            ProviderSignInFailure { ProviderSignInFailure::Kind::cancelled, QStringLiteral("closed") });
        auto cancelled = start(GoogleSignInBridge::signIn(configuration, provider));
        QCOMPARE(cancelled->value().error(), AuthError::providerSignInCancelled(ExternalAuthProvider::google));
        QCOMPARE(provider.arguments, QStringList { QStringLiteral("client-id") });

        provider.answer = GoogleCredential { QStringLiteral(" "), std::nullopt, std::nullopt };
        auto empty = start(GoogleSignInBridge::signIn(configuration, provider));
        QCOMPARE(empty->value().error(), AuthError::missingProviderCredential(ExternalAuthProvider::google));

        provider.answer = GoogleCredential { QStringLiteral("tok"), QStringLiteral("a@b.c"), std::nullopt };
        auto ok = start(GoogleSignInBridge::signIn(configuration, provider));
        QCOMPARE(ok->value()->username(), QStringLiteral("a"));
    }
};

QTEST_GUILESS_MAIN(tst_SignInBridges)
#include "tst_SignInBridges.moc"
