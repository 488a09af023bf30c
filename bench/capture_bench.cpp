// Times one full capture from another application over AT-SPI: focused application, focused
// element, text, selection, caret and caret rectangle. Run inside scripts/with-desktop-session.

#include "TargetApp.h"

#include "core/app/Logger.h"
#include "core/app/StderrLogSink.h"
#include "platform/linux/AtspiAccessibilityApi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace kavel;

namespace {

// With 200 runs, the sorted list gives the median at index 100 and the 95th percentile at index
// 190.
constexpr int kRuns = 200;

// The reads the capture rules make for one hotkey press; false when any of them failed.
bool captureOnce(AccessibilityApi &api)
{
    // Each step starts from the element the previous one returned. std::get_if yields null when
    // the result holds any other alternative, which ends the capture with false.
    const AXResult app = api.copyAttribute(api.systemWideElement(), QStringLiteral("AXFocusedApplication"));
    const auto *appElement = std::get_if<AXElement>(&app.value);
    if (!appElement) {
        return false;
    }
    const AXResult focused = api.copyAttribute(*appElement, QStringLiteral("AXFocusedUIElement"));
    const auto *element = std::get_if<AXElement>(&focused.value);
    if (!element) {
        return false;
    }
    // All three reads are made before any status is checked, so a run pays for all three even if
    // the first one fails.
    const AXResult value = api.copyAttribute(*element, QStringLiteral("AXValue"));
    const AXResult selected = api.copyAttribute(*element, QStringLiteral("AXSelectedText"));
    const AXResult range = api.copyAttribute(*element, QStringLiteral("AXSelectedTextRange"));
    // The caret comes from the selected-text range, and the same range is passed to the bounds
    // query below.
    const auto *caret = std::get_if<AXRange>(&range.value);
    if (value.status != AXError::success || selected.status != AXError::success || !caret) {
        return false;
    }
    // Only the status of the bounds query decides the result; the rectangle itself is discarded.
    return api.copyParameterizedAttribute(*element, QStringLiteral("AXBoundsForRange"), *caret).status
        == AXError::success;
}

} // namespace

int main(int argc, char **argv)
{
    if (!testing::hasDesktopSession()) {
        std::fprintf(stderr, "capture_bench: run inside scripts/with-desktop-session\n");
        return 1;
    }
    // The variable has to be set before QApplication is constructed, because the platform plugin
    // is chosen at that point.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    StderrLogSink sink;
    Logger logger(sink, nullptr);
    AtspiAccessibilityApi api(logger);
    testing::TargetApp target;
    // The chain short-circuits at the first failed step. qWaitFor polls captureOnce for up to
    // 10000 ms until the typed line is readable, so the first timed run does not race the target's
    // start-up.
    if (!target.start() || !target.command(QStringLiteral("focus lineEdit"))
        || !target.command(QStringLiteral("set lineEdit The quick brown fox jumps over the lazy dog"))
        || !QTest::qWaitFor([&] { return captureOnce(api); }, 10000)) {
        std::fprintf(stderr, "capture_bench: the target application could not be read\n");
        return 1;
    }

    std::vector<double> milliseconds;
    QElapsedTimer timer;
    for (int i = 0; i < kRuns; ++i) {
        timer.start();
        // The timer covers only captureOnce; the failure check and event processing fall outside
        // the timed span.
        const bool captured = captureOnce(api);
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!captured) {
            std::fprintf(stderr, "capture_bench: capture %d failed\n", i);
            return 1;
        }
        // Events that arrived during a capture are handled between runs, outside the timed span.
        QCoreApplication::processEvents();
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const double median = milliseconds[kRuns / 2];
    // kRuns * 95 / 100 is computed in integers: 200 * 95 / 100 = 190.
    const double p95 = milliseconds[size_t(kRuns * 95 / 100)];
    std::printf("full capture over AT-SPI, %d runs: median %.2f ms, p95 %.2f ms, max %.2f ms (target p95 < 10 ms)\n",
                kRuns, median, p95, milliseconds.back());
    return 0;
}
