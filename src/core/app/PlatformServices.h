#pragma once

namespace kavel {

class AccessibilityApi;
class AppShell;
class Clipboard;
class HostInfo;
class HttpTransport;
class KeyEventSource;
class Keychain;
class LogSink;
class LoginItems;
class PreferenceStore;
class Random;
class Scheduler;
class SpellChecker;
class Workspace;

// The ports the composition root installs once, before any shared() instance is first used.
struct PlatformServices
{
    PreferenceStore *preferences = nullptr;
    PreferenceStore *sharedGroupPreferences = nullptr;
    HostInfo *hostInfo = nullptr;
    Scheduler *scheduler = nullptr;
    Random *random = nullptr;
    LogSink *processLog = nullptr;
    LogSink *systemLog = nullptr;
    AppShell *appShell = nullptr;
    AccessibilityApi *accessibility = nullptr;
    KeyEventSource *keyEvents = nullptr;
    Workspace *workspace = nullptr;
    Clipboard *clipboard = nullptr;
    Keychain *keychain = nullptr;
    SpellChecker *spellChecker = nullptr;
    LoginItems *loginItems = nullptr;
    HttpTransport *httpTransport = nullptr;
};

void installPlatformServices(const PlatformServices &services);
// The installed ports; aborts when used before installation, which is a wiring fault.
const PlatformServices &platformServices();

} // namespace kavel
