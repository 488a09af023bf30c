#pragma once

#include <QUrl>

namespace kavel {

// A window the launch sequence may show (onboarding, accessibility permission).
class WindowPresenting
{
public:
    virtual ~WindowPresenting() = default;
    virtual void show() = 0;
};

// The global hotkey watcher as the launch sequence drives it.
class HotkeyWatching
{
public:
    virtual ~HotkeyWatching() = default;
    virtual void start() = 0;
    // Returns at once when not running.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// The clipboard double-copy watcher as the launch sequence drives it.
class ClipboardWatching
{
public:
    virtual ~ClipboardWatching() = default;
    virtual void startMonitoring() = 0;
    // Only resets state when not running.
    virtual void stopMonitoring() = 0;
};

// Handles sign-in callback URLs; false when the URL is not one it expects.
class SignInURLHandling
{
public:
    virtual ~SignInURLHandling() = default;
    virtual bool handle(const QUrl &url) = 0;
};

} // namespace kavel
