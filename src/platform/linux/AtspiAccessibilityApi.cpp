/*
 * Answers AX-named attribute queries from the AT-SPI accessibility tree through libatspi: focused
 * application, focused element, role, text, selection and bounds. The accessibility bus is probed
 * over D-Bus first, and libatspi is started only once the bus says accessibility is on. After
 * that, a focus listener keeps the focused element and each process's last focus in a shared
 * State. Each query builds a short-lived Reader over that State, which walks or reads the tree.
 * Processes that stop answering go into a timed quarantine, so later calls for them fail at once
 * instead of waiting again.
 */
#include "platform/linux/AtspiAccessibilityApi.h"

#include "core/app/Logger.h"
#include "core/app/StderrLogSink.h"
#include "platform/linux/GObjectRef.h"
#include "platform/linux/TextOffsets.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

#include <atspi/atspi.h>

#include <type_traits>

namespace kavel {

namespace {

using Clock = std::chrono::steady_clock;
using Accessible = GObjectRef<AtspiAccessible>;

// These name the accessibility bus's Status interface, which is read and written through the
// standard D-Bus properties interface.
const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kStatusInterface = QStringLiteral("org.a11y.Status");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A desktop bus that does not answer this quickly is treated as absent.
constexpr int kBusTimeoutMs = 500;
// Enough for any text field's window; the walk gives up on larger trees rather than stall.
constexpr int kWalkBudget = 600;
// libatspi waits up to twice the time it is given before it gives a call up (measured: a hung
// application cost 500 ms at 250), so it gets half of the time a call may take.
constexpr std::chrono::milliseconds kLibatspiTimeout = AtspiAccessibilityApi::callTimeout / 2;
// Past this many, the focus memory of applications that have quit is dropped.
constexpr qsizetype kRememberedApplications = 32;
// Both events report focus. "focus:" always means a gain, while the state change's detail1 tells a
// gain from a loss.
const char *const kFocusEvents[] = { "object:state-changed:focused", "focus:" };

// There are three outcomes. It gives nothing when the bus does not answer within the timeout or
// replies empty; otherwise it gives the IsEnabled property as a bool.
std::optional<bool> accessibilityEnabled()
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kBusService, kBusPath, kPropertiesInterface, QStringLiteral("Get"));
    call << kStatusInterface << QStringLiteral("IsEnabled");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

void enableAccessibility()
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kBusService, kBusPath, kPropertiesInterface, QStringLiteral("Set"));
    call << kStatusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    // The reply is not checked; callers learn whether accessibility is on only at a later probe.
    QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
    // GNOME also keeps the switch in its settings; toolkits that read it from there follow too.
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (!gsettings.isEmpty()) {
        QProcess::startDetached(gsettings,
                                { QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                  QStringLiteral("toolkit-accessibility"), QStringLiteral("true") });
    }
}

// Owns at most one GError across a sequence of libatspi calls. out() frees any earlier error so
// the slot can be reused, and the destructor frees the last one. Copying is disabled so no error
// is freed twice.
struct GErrorSlot
{
    GError *error = nullptr;
    GErrorSlot() = default;
    GErrorSlot(const GErrorSlot &) = delete;
    GErrorSlot &operator=(const GErrorSlot &) = delete;
    ~GErrorSlot()
    {
        if (error) {
            g_error_free(error);
        }
    }
    GError **out()
    {
        if (error) {
            g_error_free(error);
            error = nullptr;
        }
        return &error;
    }
    explicit operator bool() const { return error != nullptr; }
};

// Takes ownership of a GLib string and frees it; a null pointer gives an empty string.
QString takeString(gchar *text)
{
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

bool hasState(AtspiAccessible *accessible, AtspiStateType state)
{
    const auto states = GObjectRef<AtspiStateSet>::adopt(atspi_accessible_get_state_set(accessible));
    // A missing state set counts as not having the state.
    return states && atspi_state_set_contains(states.get(), state);
}

qint64 processId(AtspiAccessible *accessible)
{
    // No error slot is passed, so a failed call is not reported here.
    return atspi_accessible_get_process_id(accessible, nullptr);
}

QString axRole(AtspiAccessible *accessible, AtspiRole role)
{
    switch (role) {
    case ATSPI_ROLE_PASSWORD_TEXT:
        return QStringLiteral("AXSecureTextField");
    case ATSPI_ROLE_ENTRY:
        return QStringLiteral("AXTextField");
    case ATSPI_ROLE_TEXT:
        // Plain text roles are split by the multi-line state. Any role not listed below reads as
        // AXUnknown.
        return hasState(accessible, ATSPI_STATE_MULTI_LINE) ? QStringLiteral("AXTextArea")
                                                            : QStringLiteral("AXTextField");
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_DOCUMENT_TEXT:
        return QStringLiteral("AXTextArea");
    case ATSPI_ROLE_APPLICATION:
        return QStringLiteral("AXApplication");
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
        return QStringLiteral("AXWindow");
    case ATSPI_ROLE_PUSH_BUTTON:
        return QStringLiteral("AXButton");
    default:
        return QStringLiteral("AXUnknown");
    }
}

// An element handed to the capture rules. Application elements resolve their process at read
// time, so one built for a process that has not registered yet (or has quit) reads as such.
struct AtspiElement final : AccessibilityElement
{
    // A systemWide element carries pid 0 and no accessible. An application element may carry none,
    // in which case it is looked up by pid when read. An object element carries the accessible it
    // was built from.
    enum class Kind { systemWide, application, object };

    AtspiElement(Kind kind, qint64 pid, Accessible accessible)
        : kind(kind)
        , pid(pid)
        , accessible(std::move(accessible))
    { }

    Kind kind;
    qint64 pid;
    Accessible accessible;
};

AXResult failure(int status)
{
    return { status, {} };
}

AXResult success(AXValue value)
{
    return { AXError::success, std::move(value) };
}

} // namespace

// Shared by the focus listener and every Reader. It is held through a unique_ptr so the pointer
// given to libatspi as listener data stays fixed for the adapter's lifetime.
struct AtspiAccessibilityApi::State
{
    bool connected = false;
    AtspiEventListener *listener = nullptr;
    // The element focused now, cleared when it loses focus (another application's window came forward).
    Accessible current;
    // Each application's last focused element, which stays its focus while its window is inactive.
    QHash<qint64, Accessible> focusByPid;
    // Quarantine ends per process. An entry is erased only when it is looked up after it has
    // expired.
    QHash<qint64, Clock::time_point> unresponsiveUntil;

    static void onFocusEvent(AtspiEvent *event, void *data)
    {
        // data is the State pointer registered in connect().
        auto *state = static_cast<State *>(data);
        if (!event->source) {
            return;
        }
        const bool gained = std::string_view(event->type).starts_with("focus:") || event->detail1 != 0;
        if (gained) {
            state->current = Accessible::retain(event->source);
            // Cleanup runs only once 32 applications are remembered. If none of them is defunct,
            // the map keeps growing.
            if (state->focusByPid.size() >= kRememberedApplications) {
                state->forgetQuitApplications();
            }
            state->focusByPid.insert(processId(event->source), state->current);
        } else if (state->current.get() == event->source) {
            state->current = {};
        }
    }

    void forgetQuitApplications()
    {
        focusByPid.removeIf([](const auto &entry) { return hasState(entry.value().get(), ATSPI_STATE_DEFUNCT); });
    }

    bool isUnresponsive(qint64 pid)
    {
        const auto it = unresponsiveUntil.constFind(pid);
        if (it == unresponsiveUntil.cend()) {
            return false;
        }
        // Expired entries are erased here, so the process is tried again once its quarantine is
        // over.
        if (Clock::now() >= *it) {
            unresponsiveUntil.erase(it);
            return false;
        }
        return true;
    }
};

AtspiAccessibilityApi::AtspiAccessibilityApi(Logger &logger)
    : m_logger(logger)
    , m_state(std::make_unique<State>())
{
    // The constructor only reports its state, and connects only when accessibility is already on;
    // otherwise connect() is retried by each later query.
    const std::optional<bool> enabled = accessibilityEnabled();
    if (!enabled) {
        m_logger.log(QStringLiteral("[AtspiAccessibilityApi] Unavailable: no accessibility bus"));
    } else if (!*enabled) {
        m_logger.log(QStringLiteral("[AtspiAccessibilityApi] Unavailable until accessibility is switched on"));
    } else {
        connect();
        m_logger.log(QStringLiteral("[AtspiAccessibilityApi] Available"));
    }
}

AtspiAccessibilityApi::AtspiAccessibilityApi()
    : AtspiAccessibilityApi([]() -> Logger & {
        // These are function-local statics, so every instance built this way shares one stderr
        // logger, created on first use.
        static StderrLogSink sink;
        static Logger logger(sink, nullptr);
        return logger;
    }())
{ }

AtspiAccessibilityApi::~AtspiAccessibilityApi()
{
    // Only a connected adapter has a listener. Both events are deregistered before the listener's
    // reference is dropped.
    if (m_state->listener) {
        for (const char *event : kFocusEvents) {
            atspi_event_listener_deregister(m_state->listener, event, nullptr);
        }
        g_object_unref(m_state->listener);
    }
}

bool AtspiAccessibilityApi::connect()
{
    if (m_state->connected) {
        return true;
    }
    // libatspi aborts the process when it cannot reach its bus, so it is started only once the
    // bus is known to answer.
    if (!accessibilityEnabled().value_or(false)) {
        return false;
    }
    atspi_init();
    // libatspi gets half the call timeout as its first setting and the full call timeout as its
    // second.
    atspi_set_timeout(static_cast<int>(kLibatspiTimeout.count()), static_cast<int>(callTimeout.count()));
    // The State pointer becomes the listener's data, which onFocusEvent reads back.
    m_state->listener = atspi_event_listener_new(&State::onFocusEvent, m_state.get(), nullptr);
    for (const char *event : kFocusEvents) {
        atspi_event_listener_register(m_state->listener, event, nullptr);
    }
    m_state->connected = true;
    return true;
}

bool AtspiAccessibilityApi::isProcessTrusted(bool prompt)
{
    const std::optional<bool> enabled = accessibilityEnabled();
    // The process counts as trusted only when the bus answers that accessibility is on. This also
    // connects if the adapter is not yet connected.
    if (enabled.value_or(false)) {
        connect();
        return true;
    }
    // The prompt switches accessibility on only when the bus answered false. With no bus, there is
    // nothing to switch.
    if (prompt && enabled.has_value()) {
        enableAccessibility();
    }
    return false;
}

AXElement AtspiAccessibilityApi::systemWideElement()
{
    // Carries no accessible. Focus queries on it are answered from the listener's state and from a
    // walk of the desktop.
    return std::make_shared<AtspiElement>(AtspiElement::Kind::systemWide, 0, Accessible {});
}

AXElement AtspiAccessibilityApi::applicationElement(qint64 pid)
{
    return std::make_shared<AtspiElement>(AtspiElement::Kind::application, pid, Accessible {});
}

namespace {

// One read against the tree, with the adapter's state for focus and unresponsive applications.
class Reader
{
public:
    // One Reader is made per query. It borrows the adapter's State and logger and keeps nothing of
    // its own.
    Reader(AtspiAccessibilityApi::State &state, Logger &logger)
        : m_state(state)
        , m_logger(logger)
    { }

    // The status for a call that failed; an application that did not answer is left alone for a while.
    int failed(qint64 pid, const GError *error)
    {
        // Errors are told apart by their message text. One mentioning a reply or a timeout
        // quarantines the process and gives cannotComplete; any other gives invalidUIElement.
        // error must not be null.
        const QString message = QString::fromUtf8(error->message);
        if (message.contains(QLatin1String("reply"), Qt::CaseInsensitive)
            || message.contains(QLatin1String("timeout"), Qt::CaseInsensitive)
            || message.contains(QLatin1String("timed out"), Qt::CaseInsensitive)) {
            setUnresponsive(pid);
            return AXError::cannotComplete;
        }
        return AXError::invalidUIElement;
    }

    // libatspi reports no error for some calls (states, interfaces, toolkit): one that took about as
    // long as libatspi waits is taken as the application not answering, so a hung one costs one wait,
    // not one per call.
    template<typename Call> std::optional<std::invoke_result_t<Call>> timed(qint64 pid, Call call)
    {
        if (m_state.isUnresponsive(pid)) {
            return std::nullopt;
        }
        const Clock::time_point started = Clock::now();
        auto result = call();
        // The threshold is four fifths of libatspi's wait. For example, with 250 ms given to
        // libatspi, a call taking 200 ms or more quarantines the process, and its result is
        // dropped even if it arrived.
        if (Clock::now() - started >= kLibatspiTimeout * 4 / 5) {
            setUnresponsive(pid);
            return std::nullopt;
        }
        return result;
    }

    // Whether the element has the state; nothing when its application did not answer.
    std::optional<bool> stateOf(qint64 pid, AtspiAccessible *accessible, AtspiStateType state)
    {
        // The result is also empty when the process is already quarantined.
        return timed(pid, [&] { return hasState(accessible, state); });
    }

    std::optional<Accessible> applicationByPid(qint64 pid)
    {
        // Scans the desktop's applications in order and returns the first with this pid. Child
        // lookups ignore errors.
        const auto desktop = Accessible::adopt(atspi_get_desktop(0));
        const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
        for (int i = 0; i < count; ++i) {
            auto app = Accessible::adopt(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
            if (app && processId(app.get()) == pid) {
                return app;
            }
        }
        return std::nullopt;
    }

    // The application whose window is active: the one holding focus, else found by walking.
    AXResult focusedApplication()
    {
        // The tracked element speaks for the frontmost application only while it still has the
        // focus: a window of another application (or one that quit) leaves it unfocused.
        if (m_state.current
            && !stateOf(processId(m_state.current.get()), m_state.current.get(), ATSPI_STATE_FOCUSED).value_or(false)) {
            m_state.current = {};
        }
        if (m_state.current) {
            const qint64 pid = processId(m_state.current.get());
            // Falls back to the walk below when the process is quarantined or its application
            // cannot be read.
            if (!m_state.isUnresponsive(pid)) {
                GErrorSlot error;
                auto app = Accessible::adopt(atspi_accessible_get_application(m_state.current.get(), error.out()));
                if (app) {
                    return success(std::make_shared<AtspiElement>(AtspiElement::Kind::application, pid, app));
                }
            }
        }
        // The walk takes the first application, in desktop order, that has a window in the active
        // state. Quarantined applications are skipped, and one whose children cannot be counted is
        // quarantined or skipped.
        const auto desktop = Accessible::adopt(atspi_get_desktop(0));
        const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
        for (int i = 0; i < count; ++i) {
            auto app = Accessible::adopt(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
            if (!app) {
                continue;
            }
            const qint64 pid = processId(app.get());
            if (m_state.isUnresponsive(pid)) {
                continue;
            }
            GErrorSlot error;
            const int windows = atspi_accessible_get_child_count(app.get(), error.out());
            if (error) {
                failed(pid, error.error);
                continue;
            }
            for (int j = 0; j < windows; ++j) {
                const auto window = Accessible::adopt(atspi_accessible_get_child_at_index(app.get(), j, nullptr));
                if (window && stateOf(pid, window.get(), ATSPI_STATE_ACTIVE).value_or(false)) {
                    return success(std::make_shared<AtspiElement>(AtspiElement::Kind::application, pid, app));
                }
            }
        }
        // No application has an active window.
        return failure(AXError::noValue);
    }

    AXResult focusedElement(const AtspiElement &application)
    {
        if (m_state.isUnresponsive(application.pid)) {
            return failure(AXError::cannotComplete);
        }
        Accessible app = application.accessible;
        // An application element built by pid is resolved now. A pid with no registered
        // application gives cannotComplete before the focus memory is consulted.
        if (!app) {
            auto found = applicationByPid(application.pid);
            if (!found) {
                return failure(AXError::cannotComplete);
            }
            app = *found;
        }
        // The remembered focus is used while its element is alive. A defunct one is forgotten and
        // the tree is walked instead, and a process that does not answer the defunct check fails
        // at once.
        if (const auto it = m_state.focusByPid.constFind(application.pid); it != m_state.focusByPid.cend()) {
            const std::optional<bool> defunct = stateOf(application.pid, it->get(), ATSPI_STATE_DEFUNCT);
            if (!defunct) {
                return failure(AXError::cannotComplete);
            }
            if (!*defunct) {
                return success(std::make_shared<AtspiElement>(AtspiElement::Kind::object, application.pid, *it));
            }
            m_state.focusByPid.remove(application.pid);
        }
        // The walk stops after 600 nodes, counted across the whole tree.
        int budget = kWalkBudget;
        GErrorSlot error;
        auto focused = findFocused(application.pid, app.get(), budget, error);
        if (error) {
            return failure(failed(application.pid, error.error));
        }
        // A timed state query inside the walk can quarantine the process without setting a GError,
        // so the quarantine is checked again here.
        if (m_state.isUnresponsive(application.pid)) {
            return failure(AXError::cannotComplete);
        }
        if (!focused) {
            return failure(AXError::noValue);
        }
        return success(std::make_shared<AtspiElement>(AtspiElement::Kind::object, application.pid, *focused));
    }

    AXResult objectAttribute(const AtspiElement &element, const QString &attribute)
    {
        if (m_state.isUnresponsive(element.pid)) {
            return failure(AXError::cannotComplete);
        }
        AtspiAccessible *accessible = element.accessible.get();
        GErrorSlot error;
        // The role is read first for every attribute, so an element whose application fails here
        // gives that failure even for attributes it does not support.
        const AtspiRole role = atspi_accessible_get_role(accessible, error.out());
        if (error) {
            return failure(failed(element.pid, error.error));
        }
        if (attribute == QLatin1String("AXRole")) {
            return success(axRole(accessible, role));
        }
        const bool value = attribute == QLatin1String("AXValue");
        const bool selectedText = attribute == QLatin1String("AXSelectedText");
        const bool selectedRange = attribute == QLatin1String("AXSelectedTextRange");
        if (!value && !selectedText && !selectedRange) {
            return failure(AXError::attributeUnsupported);
        }
        // The result has two levels. An empty outer optional means the call timed out
        // (cannotComplete); a null reference inside means the element has no text interface
        // (attributeUnsupported).
        const auto textInterface = timed(
            element.pid, [&] { return GObjectRef<AtspiText>::adopt(atspi_accessible_get_text_iface(accessible)); });
        if (!textInterface) {
            return failure(AXError::cannotComplete);
        }
        const GObjectRef<AtspiText> &text = *textInterface;
        if (!text) {
            return failure(AXError::attributeUnsupported);
        }
        // A password field's text never leaves it, whatever its toolkit exposes.
        if (role == ATSPI_ROLE_PASSWORD_TEXT && !selectedRange) {
            return failure(AXError::noValue);
        }
        if (value) {
            // An end offset of -1 asks for the text up to its end.
            QString all = takeString(atspi_text_get_text(text.get(), 0, -1, error.out()));
            return error ? failure(failed(element.pid, error.error)) : success(std::move(all));
        }
        const std::optional<AtspiRange> range = selection(text.get(), error);
        if (!range) {
            return failure(error ? failed(element.pid, error.error) : AXError::noValue);
        }
        if (selectedText) {
            // A caret or an empty selection gives an empty string without another call.
            if (range->end_offset <= range->start_offset) {
                return success(QString());
            }
            QString part
                = takeString(atspi_text_get_text(text.get(), range->start_offset, range->end_offset, error.out()));
            return error ? failure(failed(element.pid, error.error)) : success(std::move(part));
        }
        // Offsets are first taken as they come, since Qt toolkits already count UTF-16 units.
        // Other toolkits count code points, so both ends are converted over the full text. For
        // example, in the text a, then an emoji outside the Basic Multilingual Plane, then b, a
        // selection of code points 2 to 3 (the b) becomes location 3, length 1.
        AXRange result { range->start_offset, range->end_offset - range->start_offset };
        const std::optional<bool> utf16 = timed(element.pid, [&] { return countsUtf16(accessible); });
        if (!utf16) {
            return failure(AXError::cannotComplete);
        }
        if (!*utf16) {
            const QString all = takeString(atspi_text_get_text(text.get(), 0, -1, error.out()));
            if (error) {
                return failure(failed(element.pid, error.error));
            }
            const qint64 start = TextOffsets::utf16FromCodePoints(all, range->start_offset);
            result = { start, TextOffsets::utf16FromCodePoints(all, range->end_offset) - start };
        }
        return success(result);
    }

    AXResult boundsForRange(const AtspiElement &element, const AXRange &range)
    {
        if (m_state.isUnresponsive(element.pid)) {
            return failure(AXError::cannotComplete);
        }
        // This has the same two-level result as in objectAttribute: either the call timed out, or
        // the element has no text interface.
        const auto textInterface = timed(element.pid, [&] {
            return GObjectRef<AtspiText>::adopt(atspi_accessible_get_text_iface(element.accessible.get()));
        });
        if (!textInterface) {
            return failure(AXError::cannotComplete);
        }
        const GObjectRef<AtspiText> &text = *textInterface;
        if (!text) {
            return failure(AXError::attributeUnsupported);
        }
        GErrorSlot error;
        qint64 start = range.location;
        qint64 end = range.location + range.length;
        const std::optional<bool> utf16 = timed(element.pid, [&] { return countsUtf16(element.accessible.get()); });
        if (!utf16) {
            return failure(AXError::cannotComplete);
        }
        // This reverses objectAttribute's conversion: location 3, length 1 from the example there
        // goes back to code points 2 to 3.
        if (!*utf16) {
            const QString all = takeString(atspi_text_get_text(text.get(), 0, -1, error.out()));
            if (error) {
                return failure(failed(element.pid, error.error));
            }
            start = TextOffsets::codePointsFromUtf16(all, start);
            end = TextOffsets::codePointsFromUtf16(all, end);
        }
        // A non-empty range gives the range's box; an empty one gives a zero-width caret rectangle
        // at start.
        std::optional<QRectF> rect = end > start ? rangeExtents(text.get(), start, end, error)
                                                 : caretExtents(text.get(), element.accessible.get(), start, error);
        if (error) {
            return failure(failed(element.pid, error.error));
        }
        return rect ? success(*rect) : failure(AXError::noValue);
    }

private:
    // Walks depth-first, parent before children. budget counts the nodes visited across the whole
    // walk and is shared with the caller. A state query that does not answer sets it to zero so
    // every level stops. A GError from counting or fetching children ends the walk and is left in
    // error for the caller.
    std::optional<Accessible> findFocused(qint64 pid, AtspiAccessible *node, int &budget, GErrorSlot &error)
    {
        if (--budget < 0) {
            return std::nullopt;
        }
        const std::optional<bool> focused = stateOf(pid, node, ATSPI_STATE_FOCUSED);
        if (!focused) {
            budget = 0;
            return std::nullopt;
        }
        if (*focused) {
            return Accessible::retain(node);
        }
        const int count = atspi_accessible_get_child_count(node, error.out());
        if (error) {
            return std::nullopt;
        }
        for (int i = 0; i < count && budget > 0; ++i) {
            const auto child = Accessible::adopt(atspi_accessible_get_child_at_index(node, i, error.out()));
            if (error) {
                return std::nullopt;
            }
            if (child) {
                if (auto found = findFocused(pid, child.get(), budget, error)) {
                    return found;
                }
                if (error) {
                    return std::nullopt;
                }
            }
        }
        return std::nullopt;
    }

    // The first selection, or the caret as an empty range, in the toolkit's offsets.
    static std::optional<AtspiRange> selection(AtspiText *text, GErrorSlot &error)
    {
        const int selections = atspi_text_get_n_selections(text, error.out());
        if (error) {
            return std::nullopt;
        }
        // The first selection is ordered so that start is never after end, whichever way the user
        // selected.
        if (selections > 0) {
            AtspiRange *range = atspi_text_get_selection(text, 0, error.out());
            if (error || !range) {
                // g_free accepts null, so the range is freed on every path.
                g_free(range);
                return std::nullopt;
            }
            AtspiRange result { std::min(range->start_offset, range->end_offset),
                                std::max(range->start_offset, range->end_offset) };
            g_free(range);
            return result;
        }
        const int caret = atspi_text_get_caret_offset(text, error.out());
        // A negative caret offset gives nothing, which objectAttribute reports as noValue.
        if (error || caret < 0) {
            return std::nullopt;
        }
        return AtspiRange { caret, caret };
    }

    // Takes ownership of the libatspi rectangle and frees it after copying.
    static std::optional<QRectF> toRect(AtspiRect *rect)
    {
        if (!rect) {
            return std::nullopt;
        }
        const QRectF result(rect->x, rect->y, rect->width, rect->height);
        g_free(rect);
        return result;
    }

    static std::optional<QRectF> rangeExtents(AtspiText *text, qint64 start, qint64 end, GErrorSlot &error)
    {
        // Uses screen coordinates and the toolkit's offsets; the offsets are narrowed to gint.
        return toRect(atspi_text_get_range_extents(text, static_cast<gint>(start), static_cast<gint>(end),
                                                   ATSPI_COORD_TYPE_SCREEN, error.out()));
    }

    // A zero-width rectangle at the caret: the left edge of the character after it, or the right
    // edge of the one before it at the end of the text, or the field's left edge when it is empty.
    static std::optional<QRectF> caretExtents(AtspiText *text, AtspiAccessible *accessible, qint64 offset,
                                              GErrorSlot &error)
    {
        // The count is in the toolkit's offsets, like offset after boundsForRange's conversion.
        const int count = atspi_text_get_character_count(text, error.out());
        if (error) {
            return std::nullopt;
        }
        if (offset < count) {
            auto rect = toRect(atspi_text_get_character_extents(text, static_cast<gint>(offset),
                                                                ATSPI_COORD_TYPE_SCREEN, error.out()));
            return rect ? std::optional(QRectF(rect->left(), rect->top(), 0, rect->height())) : rect;
        }
        if (offset > 0) {
            auto rect = toRect(atspi_text_get_character_extents(text, static_cast<gint>(offset - 1),
                                                                ATSPI_COORD_TYPE_SCREEN, error.out()));
            return rect ? std::optional(QRectF(rect->right(), rect->top(), 0, rect->height())) : rect;
        }
        const auto component = GObjectRef<AtspiComponent>::adopt(atspi_accessible_get_component_iface(accessible));
        if (!component) {
            return std::nullopt;
        }
        auto rect = toRect(atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.out()));
        return rect ? std::optional(QRectF(rect->left(), rect->top(), 0, rect->height())) : rect;
    }

    static bool countsUtf16(AtspiAccessible *accessible)
    {
        // Only a toolkit name starting with Qt, in any case, counts as UTF-16. Any other name, or
        // none, means code points.
        return takeString(atspi_accessible_get_toolkit_name(accessible, nullptr))
            .startsWith(QLatin1String("Qt"), Qt::CaseInsensitive);
    }

    void setUnresponsive(qint64 pid)
    {
        // Marking a process again pushes the end of its quarantine later; each mark is logged as
        // an error.
        m_state.unresponsiveUntil.insert(pid, Clock::now() + AtspiAccessibilityApi::unresponsiveQuarantine);
        m_logger.error(QStringLiteral("[AtspiAccessibilityApi] Process %1 did not answer within %2 ms")
                           .arg(pid)
                           .arg(AtspiAccessibilityApi::callTimeout.count()));
    }

    AtspiAccessibilityApi::State &m_state;
    Logger &m_logger;
};

} // namespace

AXResult AtspiAccessibilityApi::copyAttribute(const AXElement &element, const QString &attribute)
{
    // Elements from another adapter are rejected as illegal arguments before any bus traffic.
    const auto *atspi = dynamic_cast<const AtspiElement *>(element.get());
    if (!atspi) {
        return failure(AXError::illegalArgument);
    }
    // Connecting here lets queries start working once accessibility is switched on after the
    // adapter was built.
    if (!connect()) {
        return failure(AXError::apiDisabled);
    }
    Reader reader(*m_state, m_logger);
    switch (atspi->kind) {
    case AtspiElement::Kind::systemWide:
        if (attribute == QLatin1String("AXFocusedApplication")) {
            return reader.focusedApplication();
        }
        if (attribute == QLatin1String("AXFocusedUIElement")) {
            const AXResult app = reader.focusedApplication();
            const auto *appElement = std::get_if<AXElement>(&app.value);
            // focusedApplication only builds AtspiElement values, which the cast relies on. A
            // failure result is passed through unchanged.
            return appElement ? reader.focusedElement(static_cast<const AtspiElement &>(**appElement)) : app;
        }
        return failure(AXError::attributeUnsupported);
    case AtspiElement::Kind::application:
        if (attribute == QLatin1String("AXFocusedUIElement")) {
            return reader.focusedElement(*atspi);
        }
        if (attribute == QLatin1String("AXRole")) {
            return success(QStringLiteral("AXApplication"));
        }
        return failure(AXError::attributeUnsupported);
    case AtspiElement::Kind::object:
        return reader.objectAttribute(*atspi, attribute);
    }
    // This is reached only for a Kind value outside the enumeration.
    return failure(AXError::failure);
}

AXResult AtspiAccessibilityApi::copyParameterizedAttribute(const AXElement &element, const QString &attribute,
                                                           const AXValue &parameter)
{
    const auto *atspi = dynamic_cast<const AtspiElement *>(element.get());
    const auto *range = std::get_if<AXRange>(&parameter);
    // Checks run in this order: an unsupported attribute or foreign element, then a missing or
    // negative range, then a non-object element, and only then the bus.
    if (!atspi || attribute != QLatin1String("AXBoundsForRange")) {
        return failure(AXError::attributeUnsupported);
    }
    if (!range || range->location < 0 || range->length < 0) {
        return failure(AXError::illegalArgument);
    }
    if (atspi->kind != AtspiElement::Kind::object) {
        return failure(AXError::attributeUnsupported);
    }
    if (!connect()) {
        return failure(AXError::apiDisabled);
    }
    return Reader(*m_state, m_logger).boundsForRange(*atspi, *range);
}

} // namespace kavel
