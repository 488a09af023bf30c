// Prints the backend client's own cost per call (building the request, the transport, decoding a
// typical translation answer) against a raw Qt Network round trip of the same bytes on loopback.

#include "core/app/QtScheduler.h"
#include "core/app/SystemRandom.h"
#include "core/backend/AccountUsageService.h"
#include "core/backend/BackendTranslationClient.h"
#include "core/backend/BackendTranslationRequest.h"
#include "core/backend/QtHttpTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kavel;

namespace {

// Untimed rounds of each of the three calls made before measuring, so first-use costs such as
// opening the loopback connection stay out of the medians.
constexpr int warmUp = 200;
// Timed calls per path, and also the loop count of the encode/decode timing; the median of 3000
// samples is the element at index 1500.
constexpr int rounds = 3000;

// The one body the loopback server returns; every path checks the length it received against
// answer.size(), so a changed answer moves all three checks together.
const QByteArray answer
    = QByteArrayLiteral(R"({"translation":{"text":"huset vid sjön","detected_source_language":"EN"},)"
                        R"("usage":{"window_days":30,"monthly_allowance_usd_micros":5000000,"used_usd_micros":1234567,)"
                        R"("remaining_usd_micros":3765433,"percent_consumed":24.69,"is_hard_blocked":false,)"
                        R"("next_available_at":"2025-03-01T10:15:30.250Z"},)"
                        R"("billing":{"metering_source":"characters","charged_usd_micros":120}})");

// Hands out a fixed bearer token and never fails, so the client path pays nothing for token
// acquisition; the raw and transport paths write the same "Bearer bench-token" header by hand so
// all three send alike.
class StaticToken : public BearerTokenProviding
{
public:
    QCoro::Task<std::expected<std::optional<QString>, BearerTokenFailure>> validAccessToken() override
    {
        // The optional is converted into the success side of the expected result.
        co_return std::optional<QString>(QStringLiteral("bench-token"));
    }
};

// The baseline: a plain QNetworkAccessManager post awaited through QCoro, with no request building
// or decoding.
QCoro::Task<> rawRoundTrip(QNetworkAccessManager &network, const QUrl &url, const QByteArray &body)
{
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", "Bearer bench-token");
    QNetworkReply *reply = network.post(request, body);
    co_await reply;
    // Only the length is compared; a mismatch aborts with qFatal, so a wrong route or an error
    // page cannot pass for a fast call.
    if (reply->readAll().size() != answer.size()) {
        qFatal("raw round trip read a different answer");
    }
    // The caller owns the reply after post(); it is released with deleteLater rather than deleted
    // while its signals may still be in flight.
    reply->deleteLater();
}

// The same bytes through QtHttpTransport::send alone, so the gap to the raw path is the transport
// layer's own cost.
QCoro::Task<> transportCall(QtHttpTransport &transport, const QUrl &url, const QByteArray &body)
{
    // Method, URL, headers and body match the raw path; the last member is left
    // default-constructed.
    HttpRequest request {
        "POST", url, { { "Content-Type", "application/json" }, { "Authorization", "Bearer bench-token" } }, body, {}
    };
    const auto result = co_await transport.send(std::move(request));
    // Aborts on an error result as well as on a short or long body.
    if (!result || result->body.size() != answer.size()) {
        qFatal("transport call failed");
    }
}

// The full client path with English to Swedish; the difference between its median and the raw
// median is printed as the client overhead.
QCoro::Task<> clientCall(BackendTranslationClient &client)
{
    const auto result = co_await client.translateWord(QStringLiteral("the house by the lake"), std::nullopt,
                                                      Language::english, Language::swedish);
    if (!result) {
        qFatal("client call failed: %s", qPrintable(result.error().message()));
    }
}

// Building the body and decoding the answer, without any network.
double encodeDecodeMicroseconds()
{
    // The language codes "EN" and "SV" match the hand-written body that main sends on the other
    // two paths.
    const BackendTranslationRequest body { QStringLiteral("the house by the lake"), std::nullopt, QStringLiteral("EN"),
                                           QStringLiteral("SV") };
    QElapsedTimer timer;
    timer.start();
    // The summed sizes keep both results in use, and the zero check aborts if encoding or decoding
    // produced nothing.
    qsizetype sink = 0;
    for (int i = 0; i < rounds; ++i) {
        sink += body.toJson().size();
        // The decoded result is dereferenced directly, so this loop expects the fixed answer to
        // decode on every round.
        sink += decodeJson<BackendWordTranslationResponse>(answer)->translation.text.size();
    }
    if (sink == 0) {
        qFatal("nothing encoded");
    }
    // Total nanoseconds become microseconds per round. For example, 6,000,000 ns over 3000 rounds
    // is 6,000 µs / 3000 = 2.0 µs.
    return double(timer.nsecsElapsed()) / 1000.0 / rounds;
}

// One call's wall time in microseconds.
template<typename Call> double timeOne(Call &call)
{
    // QCoro::waitFor blocks until the coroutine completes, so the figure is wall time for the
    // whole call, including the event loop work it needed.
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(call());
    return double(timer.nsecsElapsed()) / 1000.0;
}

double median(std::vector<double> values)
{
    // nth_element only partially orders the copy taken by value, leaving the caller's vector
    // untouched. For an even count it returns the upper middle element; for 3000 values that is
    // index 1500.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    QHttpServer server;
    // The handler ignores the method and body and answers every request on this route with the
    // same JSON.
    server.route(QStringLiteral("/api/translations/translate-word"),
                 [] { return QHttpServerResponse("application/json", answer); });
    // Listening without a port lets the system choose a free one, which listen() returns and the
    // URLs below embed.
    const quint16 port = server.listen(QHostAddress::LocalHost);
    // The base already ends in /api; the raw URL below adds the route's remaining path by hand.
    const QString base = QStringLiteral("http://127.0.0.1:%1/api").arg(port);

    QtScheduler scheduler;
    SystemRandom random;
    StaticToken token;
    QtHttpTransport transport;
    // The client goes through this service, which uses the same QtHttpTransport instance that the
    // transport-only path calls.
    AccountUsageService service(transport, token, scheduler, random, base);
    BackendTranslationClient client(service);

    QNetworkAccessManager network;
    const QUrl url(base + QStringLiteral("/translations/translate-word"));
    // Sent by the raw and transport paths. The server never reads it, so only its size on the wire
    // matters.
    const QByteArray requestBody = R"({"source_language":"EN","target_language":"SV","text":"the house by the lake"})";

    // Each lambda builds a fresh coroutine per call; capturing by reference keeps one network
    // manager, transport and client for all rounds.
    auto raw = [&] { return rawRoundTrip(network, url, requestBody); };
    auto sent = [&] { return transportCall(transport, url, requestBody); };
    auto full = [&] { return clientCall(client); };
    // Warm-up results are thrown away; only the loop below stores times.
    for (int i = 0; i < warmUp; ++i) {
        timeOne(raw);
        timeOne(sent);
        timeOne(full);
    }
    // Interleaved call by call, so drift on a shared machine hits all three alike; medians resist outliers.
    std::vector<double> rawTimes, sentTimes, fullTimes;
    for (int i = 0; i < rounds; ++i) {
        rawTimes.push_back(timeOne(raw));
        sentTimes.push_back(timeOne(sent));
        fullTimes.push_back(timeOne(full));
    }
    const double rawMedian = median(rawTimes);
    const double sentMedian = median(sentTimes);
    const double fullMedian = median(fullTimes);

    std::printf("backend client, median of %d interleaved calls on loopback (answer %lld bytes)\n", rounds,
                static_cast<long long>(answer.size()));
    std::printf("  raw Qt Network round trip: %8.1f us/call\n", rawMedian);
    std::printf("  QtHttpTransport alone:     %8.1f us/call\n", sentMedian);
    std::printf("  client translateWord:      %8.1f us/call\n", fullMedian);
    std::printf("  encode + decode alone:     %8.1f us/call\n", encodeDecodeMicroseconds());
    // This is a difference of medians, not a median of differences. For example, 400 µs for the
    // client and 250 µs for the raw path prints 150 µs.
    std::printf("  client overhead:           %8.1f us/call over the raw round trip (target < 1000)\n",
                fullMedian - rawMedian);
    return 0;
}
