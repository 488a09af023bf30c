#pragma once

#include <QProcess>
#include <QRect>
#include <QStringList>

#include <optional>

namespace kavel::testing {

// The target application of the platform tests, run in the desktop session and driven over its
// standard input; see TargetApp.cpp for the commands.
class TargetApp
{
public:
    // The Qt target, or another program that speaks the same commands (the GTK target).
    explicit TargetApp(const QString &program = QStringLiteral(KAVEL_TARGET_APP));
    ~TargetApp();
    TargetApp(const TargetApp &) = delete;
    TargetApp &operator=(const TargetApp &) = delete;

    // Sets an environment variable for the next start.
    void setEnvironmentValue(const QString &name, const QString &value);
    // Starts it and brings its window forward; false when it did not come up.
    bool start();
    qint64 pid() const { return m_process.processId(); }
    // Sends one command without waiting.
    void send(const QString &line);
    // Sends one command and waits for it to be done.
    bool command(const QString &line);
    // Waits until the application reports a line starting with prefix and returns it.
    std::optional<QString> waitForLine(const QString &prefix);
    QRect geometry(const QString &field);
    // Raises and focuses the target's window through the window manager.
    bool activate();

    // Runs xdotool with the arguments; false when it failed.
    static bool xdotool(const QStringList &arguments);
    // Whether a visible window has this title (an xdotool pattern, anchored at both ends).
    static bool windowShown(const QString &title);

private:
    QProcess m_process;
    QStringList m_lines;
    QByteArray m_pending;
};

// Whether the tests run inside a desktop session (a display and a session bus).
bool hasDesktopSession();

} // namespace kavel::testing

// A QtTest main that uses the X display when there is one and offscreen rendering otherwise, so
// the tests that need the session can skip cleanly.
#define KAVEL_PLATFORM_TEST_MAIN(TestClass)                                                                            \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qputenv("QT_QPA_PLATFORM", kavel::testing::hasDesktopSession() ? "xcb" : "offscreen");                         \
        QApplication app(argc, argv);                                                                                  \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
