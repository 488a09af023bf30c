/*
 * Checks the account JSON models and auth errors: how a user's creation time is read from the
 * several shapes a server may send, that writing then reading a user gives it back unchanged, that
 * a persisted session accepts only exact provider names, that absent optional fields are left out
 * of output, and the texts and flags of every error kind. Decoding takes a decoding time, which
 * the user model falls back to when a date string cannot be read, so the rows compare against one
 * fixed moment.
 */
#include "AccountTestSupport.h"

#include "core/account/APIErrorResponse.h"
#include "core/account/AuthModels.h"
#include "core/account/JsonFields.h"

#include <QTest>

using namespace kavel;

// Registers AuthError with the meta-type system so it can be a data column and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(kavel::AuthError)

namespace {
// The fixed moment the rows expect back whenever a date string is unusable.
const QDateTime decodingTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC);
const QByteArray userMembers = R"("id":"u1","email":"a@b.c","username":"ann")";

// Wraps the shared user members and any date members in one object; an empty argument adds no
// comma and no date.
QByteArray userJson(const QByteArray &dateMembers)
{
    return '{' + userMembers + (dateMembers.isEmpty() ? QByteArray() : ',' + dateMembers) + '}';
}
} // namespace

class tst_AuthModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a JSON user with whether it decodes and the creation time expected.
    void userDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QDateTime>("createdAt");

        const QDateTime whole(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
        // Fractional seconds are kept to the millisecond: .123 adds 123 ms.
        QTest::newRow("fractional seconds")
            << userJson(R"("created_at":"2025-03-04T05:06:07.123Z")") << true << whole.addMSecs(123);
        QTest::newRow("whole seconds") << userJson(R"("created_at":"2025-03-04T05:06:07Z")") << true << whole;
        // An offset is normalized: 07:06:07 at +02:00 is 05:06:07 UTC, so it equals whole.
        QTest::newRow("zone offset") << userJson(R"("created_at":"2025-03-04T07:06:07+02:00")") << true << whole;
        // Digits past milliseconds are dropped, so .123456 reads as 123 ms.
        QTest::newRow("microseconds") << userJson(R"("created_at":"2025-03-04T05:06:07.123456Z")") << true
                                      << whole.addMSecs(123);
        // Text that is not a full timestamp with a zone still decodes, but the time becomes the
        // decoding time.
        QTest::newRow("date alone falls back to decoding time")
            << userJson(R"("created_at":"2025-03-04")") << true << decodingTime;
        QTest::newRow("no zone falls back to decoding time")
            << userJson(R"("created_at":"2025-03-04T05:06:07")") << true << decodingTime;
        QTest::newRow("other text falls back to decoding time")
            << userJson(R"("created_at":"yesterday")") << true << decodingTime;
        // The camelCase key is accepted as well as the snake_case one.
        QTest::newRow("camel-case key") << userJson(R"("createdAt":"2025-03-04T05:06:07Z")") << true << whole;
        // A number is read as seconds from a fixed reference moment; 0 gives that reference
        // itself.
        QTest::newRow("number under snake-case key")
            << userJson(R"("created_at":0)") << true << QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        // When both keys are present, a string under one wins over a number under the other.
        QTest::newRow("text wins over a number")
            << userJson(R"("created_at":5,"createdAt":"2025-03-04T05:06:07Z")") << true << whole;
        // A null under snake_case is passed over; 60.5 under camelCase is one minute and 500 ms
        // past the reference.
        QTest::newRow("null then camel-case number")
            << userJson(R"("created_at":null,"createdAt":60.5)") << true
            << QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC).addMSecs(500);
        // A missing date, a boolean date, a missing username or a numeric id each make the whole
        // user fail to decode.
        QTest::newRow("no date") << userJson({}) << false << QDateTime();
        QTest::newRow("date of the wrong type") << userJson(R"("created_at":true)") << false << QDateTime();
        QTest::newRow("no username") << QByteArray(R"({"id":"u1","email":"a@b.c","created_at":0})") << false
                                     << QDateTime();
        QTest::newRow("id not a string") << QByteArray(R"({"id":1,"email":"a","username":"b","created_at":0})") << false
                                         << QDateTime();
    }

    void userDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(QDateTime, createdAt);

        const auto user = JsonFields::decode<User>(json, decodingTime);
        QCOMPARE(user.has_value(), decodes);
        if (decodes) {
            QCOMPARE(user->username, QStringLiteral("ann"));
            QCOMPARE(user->createdAt, createdAt);
        }
    }

    // Writing uses only the snake_case key, with a number rather than text.
    void userRoundTripWritesSecondsUnderSnakeCaseOnly()
    {
        const User user { QStringLiteral("u1"), QStringLiteral("a@b.c"), QStringLiteral("ann"),
                          QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 250), Qt::UTC) };
        const nlohmann::json json = user.toJsonValue();
        QVERIFY(json.at("created_at").is_number());
        QVERIFY(!json.contains("createdAt"));
        // 762757567.25 is the seconds from the reference moment to the user's creation time; the
        // .25 carries the 250 ms, so the user read back compares equal.
        QCOMPARE(json.at("created_at").get<double>(), 762757567.25);
        QCOMPARE(User::fromJsonValue(json, decodingTime).value(), user);
    }

    // Provider names must match exactly, case included: "Google" and names outside the known set
    // are rejected.
    void persistedSessionProviderMustMatchExactly_data()
    {
        QTest::addColumn<QByteArray>("provider");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("google") << QByteArray("google") << true;
        QTest::newRow("developmentMock") << QByteArray("developmentMock") << true;
        QTest::newRow("capitals") << QByteArray("Google") << false;
        QTest::newRow("unknown") << QByteArray("email") << false;
    }

    void persistedSessionProviderMustMatchExactly()
    {
        QFETCH(QByteArray, provider);
        QFETCH(bool, decodes);
        const auto session
            = JsonFields::decode<PersistedAuthSession>(R"({"provider":")" + provider + R"(","token":"t"})", {});
        QCOMPARE(session.has_value(), decodes);
    }

    // Members set to nullopt are left out of the dump rather than written as null, and a fully
    // filled error response survives dump and decode unchanged.
    void absentOptionalsAreOmitted()
    {
        QCOMPARE(JsonFields::dump(APIErrorResponse { QStringLiteral("bad"), std::nullopt, std::nullopt }.toJsonValue()),
                 QByteArray(R"({"error":"bad"})"));
        QCOMPARE(JsonFields::dump(AppleSignInProfile { std::nullopt, QStringLiteral("ann") }.toJsonValue()),
                 QByteArray(R"({"username":"ann"})"));
        const APIErrorResponse full { QStringLiteral("bad"), QStringLiteral("c"), QStringList { QStringLiteral("x") } };
        QCOMPARE(JsonFields::decode<APIErrorResponse>(JsonFields::dump(full.toJsonValue()), {}).value(), full);
    }

    // Each row gives an error's description, its user-facing message, and whether it is retryable
    // or needs the user to sign in again.
    void authErrorTexts_data()
    {
        QTest::addColumn<AuthError>("error");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("friendly");
        QTest::addColumn<bool>("retryable");
        QTest::addColumn<bool>("reauthenticate");

        using K = AuthError::Kind;
        const QString sessionExpired = QStringLiteral("Your session has expired. Please log in again.");
        const QString unexpected = QStringLiteral("Unexpected response. Please try again.");
        QTest::newRow("networkError") << AuthError::networkError(QStringLiteral("down")) << "Network error: down"
                                      << "Network error. Please check your connection." << true << false;
        // An empty list gives an empty description and a generic message; two messages are joined
        // with ", " for the description while the user message shows only the first.
        QTest::newRow("validationFailed empty") << AuthError::validationFailed({}) << ""
                                                << "Please check your input and try again." << false << false;
        QTest::newRow("validationFailed two")
            << AuthError::validationFailed({ QStringLiteral("A"), QStringLiteral("B") }) << "A, B"
            << "A" << false << false;
        // Server, network, no-connection, timeout and service-unavailable errors are the retryable
        // ones in this table.
        QTest::newRow("serverError") << AuthError::serverError(502) << "Server error (502)"
                                     << "Server error. Please try again later." << true << false;
        QTest::newRow("decodingError") << AuthError::decodingError(QStringLiteral("x")) << "Failed to parse response: x"
                                       << unexpected << false << false;
        QTest::newRow("missingProviderCredential")
            << AuthError::missingProviderCredential(ExternalAuthProvider::apple) << "Missing credentials for Apple"
            << "The selected sign-in provider did not return usable credentials." << false << false;
        QTest::newRow("missingExternalAuthConfiguration")
            << AuthError::missingExternalAuthConfiguration(ExternalAuthProvider::google)
            << "Google sign-in is not configured"
            << "External sign-in is unavailable until Supabase settings are configured." << false << false;
        QTest::newRow("providerSignInCancelled")
            << AuthError::providerSignInCancelled(ExternalAuthProvider::google) << "Google sign-in was cancelled"
            << "Sign-in was cancelled before Tornic received provider credentials." << false << false;
        QTest::newRow("keychainError") << AuthError::keychainError(QStringLiteral("k")) << "Keychain error: k"
                                       << "Failed to save credentials securely." << false << false;
        QTest::newRow("noInternetConnection") << AuthError::of(K::noInternetConnection) << "No internet connection"
                                              << "No internet connection. Please check your network." << true << false;
        QTest::newRow("timeout") << AuthError::of(K::timeout) << "Request timed out"
                                 << "Request timed out. Please try again." << true << false;
        QTest::newRow("invalidCredentials") << AuthError::of(K::invalidCredentials) << "Invalid email or password"
                                            << "Invalid email or password. Please try again." << false << false;
        QTest::newRow("emailAlreadyRegistered")
            << AuthError::of(K::emailAlreadyRegistered) << "Email already registered"
            << "This email is already registered. Try logging in instead." << false << false;
        QTest::newRow("usernameAlreadyTaken")
            << AuthError::of(K::usernameAlreadyTaken) << "Username already taken"
            << "This username is already taken. Please choose another." << false << false;
        // unauthorized, notAuthenticated and tokenExpired are the ones needing a new sign-in;
        // unauthorized and tokenExpired share the session-expired message.
        QTest::newRow("unauthorized") << AuthError::of(K::unauthorized) << "Not authorized" << sessionExpired << false
                                      << true;
        QTest::newRow("serviceUnavailable") << AuthError::of(K::serviceUnavailable) << "Service unavailable"
                                            << "Service temporarily unavailable. Try again later." << true << false;
        QTest::newRow("invalidResponse") << AuthError::of(K::invalidResponse) << "Invalid response from server"
                                         << unexpected << false << false;
        QTest::newRow("notAuthenticated") << AuthError::of(K::notAuthenticated) << "Not authenticated"
                                          << "Please log in to continue." << false << true;
        QTest::newRow("tokenExpired") << AuthError::of(K::tokenExpired) << "Session expired" << sessionExpired << false
                                      << true;
        QTest::newRow("unsupportedDevelopmentAuthRequest")
            << AuthError::of(K::unsupportedDevelopmentAuthRequest) << "Unsupported development auth request"
            << "Development sign-in is missing required local credentials." << false << false;
    }

    void authErrorTexts()
    {
        // Fetching AuthError relies on the metatype declaration above; failed comparisons print
        // through the toString overload in AccountTestSupport.h.
        QFETCH(AuthError, error);
        QFETCH(QString, description);
        QFETCH(QString, friendly);
        QFETCH(bool, retryable);
        QFETCH(bool, reauthenticate);
        QCOMPARE(error.errorDescription(), description);
        QCOMPARE(error.userFriendlyMessage(), friendly);
        QCOMPARE(error.isRetryable(), retryable);
        QCOMPARE(error.requiresReauthentication(), reauthenticate);
    }

    // Equality looks at the payload as well as the kind: the same status code compares equal,
    // while different codes or different providers do not.
    void authErrorEqualityComparesPayloads()
    {
        QCOMPARE(AuthError::serverError(500), AuthError::serverError(500));
        QVERIFY(AuthError::serverError(500) != AuthError::serverError(502));
        QVERIFY(AuthError::providerSignInCancelled(ExternalAuthProvider::apple)
                != AuthError::providerSignInCancelled(ExternalAuthProvider::google));
    }
};

// Runs the tests under a core application without a GUI, as nothing here needs a display.
QTEST_GUILESS_MAIN(tst_AuthModels)
#include "tst_AuthModels.moc"
