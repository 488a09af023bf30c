/*
 * Drives a running application through the AT-SPI accessibility bus. find goes through the
 * desktop's applications, keeps only the one whose process id matches the driver's, clears its
 * cache and searches its tree depth first for the first element that matches an optional name and
 * a predicate. press, selectTab and openComboBox build on find and invoke action 0 of the element
 * found; describe lists each visited element's role and name, and shows reports whether a named
 * element is present. GObject references are held in Ref so each one is released on scope exit.
 */
#include "AtspiDriver.h"

#include <atspi/atspi.h>

#include <QStringList>

#include <functional>

namespace kavel::testing {

namespace {

// Deleter for Ref; null pointers, which AT-SPI calls return on failure, are skipped.
template<typename T> struct Unref
{
    void operator()(T *object) const
    {
        if (object) {
            g_object_unref(object);
        }
    }
};
template<typename T> using Ref = std::unique_ptr<T, Unref<T>>;

// True only when every listed state is set; a missing state set fails any non-empty list, and an
// empty list is always true.
bool hasStates(AtspiAccessible *element, std::initializer_list<AtspiStateType> states)
{
    Ref<AtspiStateSet> set(atspi_accessible_get_state_set(element));
    for (AtspiStateType state : states) {
        if (!set || !atspi_state_set_contains(set.get(), state)) {
            return false;
        }
    }
    return true;
}

// A null name becomes an empty string, so a nameless element never matches a non-empty name.
QString nameOf(AtspiAccessible *element)
{
    gchar *name = atspi_accessible_get_name(element, nullptr);
    const QString result = QString::fromUtf8(name ? name : "");
    g_free(name);
    return result;
}

// Depth first over showing elements; visit answers true to stop.
bool walk(AtspiAccessible *element, const std::function<bool(AtspiAccessible *)> &visit, int depth = 0)
{
    // The root is visited whether or not it is showing; only children are filtered.
    if (visit(element)) {
        return true;
    }
    // Stops descending 40 levels below the start so a very deep or cyclic tree cannot recurse
    // without end.
    if (depth >= 40) {
        return false;
    }
    const int count = atspi_accessible_get_child_count(element, nullptr);
    for (int i = 0; i < count; ++i) {
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(element, i, nullptr));
        // A child without the SHOWING state is skipped together with its whole subtree.
        if (child && hasStates(child.get(), { ATSPI_STATE_SHOWING }) && walk(child.get(), visit, depth + 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Owns its own reference, so the element outlives the child Refs that walk releases.
struct AtspiDriver::Found
{
    Ref<AtspiAccessible> element;
};

AtspiDriver::AtspiDriver(qint64 pid)
    : m_pid(pid)
{
    // The library must be initialised before any other atspi call.
    atspi_init();
    // A busy application answers late; a short wait lets the caller's retry loop go on.
    atspi_set_timeout(3000, 15000);
}

AtspiDriver::~AtspiDriver() = default;

AtspiDriver::Found AtspiDriver::find(const QString &name, const std::function<bool(AtspiAccessible *)> &accept)
{
    Found found;
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    // Stops at the first application that yields a match.
    for (int i = 0; i < count && !found.element; ++i) {
        Ref<AtspiAccessible> application(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (!application || atspi_accessible_get_process_id(application.get(), nullptr) != m_pid) {
            continue;
        }
        // Steps show and hide widgets; read the tree afresh.
        atspi_accessible_clear_cache(application.get());
        walk(application.get(), [&](AtspiAccessible *element) {
            // A null name accepts any name, which the combo box and describe searches rely on.
            if (!name.isNull() && nameOf(element) != name) {
                return false;
            }
            if (!accept(element)) {
                return false;
            }
            // Takes an extra reference because walk's Ref for this child unrefs it on return.
            found.element.reset(static_cast<AtspiAccessible *>(g_object_ref(element)));
            return true;
        });
    }
    return found;
}

// Finds the first element with the name and role; a disabled element is reported as not activated
// rather than acted on.
bool AtspiDriver::activate(const QString &name, int role)
{
    const Found found
        = find(name, [role](AtspiAccessible *element) { return atspi_accessible_get_role(element, nullptr) == role; });
    if (!found.element || !hasStates(found.element.get(), { ATSPI_STATE_ENABLED })) {
        return false;
    }
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(found.element.get()));
    return action && atspi_action_do_action(action.get(), 0, nullptr);
}

bool AtspiDriver::press(const QString &name)
{
    return activate(name, ATSPI_ROLE_PUSH_BUTTON);
}

bool AtspiDriver::selectTab(const QString &name)
{
    return activate(name, ATSPI_ROLE_PAGE_TAB);
}

bool AtspiDriver::openComboBox(int index)
{
    int seen = 0;
    // The counter grows only for combo boxes because of the short-circuit, so index 1 selects the
    // second combo box in walk order. No enabled check is made here.
    const Found found = find(QString(), [&seen, index](AtspiAccessible *element) {
        return atspi_accessible_get_role(element, nullptr) == ATSPI_ROLE_COMBO_BOX && seen++ == index;
    });
    Ref<AtspiAction> action(found.element ? atspi_accessible_get_action_iface(found.element.get()) : nullptr);
    return action && atspi_action_do_action(action.get(), 0, nullptr);
}

QString AtspiDriver::describe()
{
    QStringList lines;
    // The visitor never matches, so the walk covers the whole showing tree and records each
    // element on the way.
    find(QString(), [&lines](AtspiAccessible *element) {
        gchar *role = atspi_accessible_get_role_name(element, nullptr);
        lines.append(QString::fromUtf8(role ? role : "?") + QStringLiteral(": ") + nameOf(element));
        g_free(role);
        return false;
    });
    return lines.join(QLatin1Char('\n'));
}

bool AtspiDriver::shows(const QString &name)
{
    // Any showing element with the name counts, including the application root itself.
    return find(name, [](AtspiAccessible *) { return true; }).element != nullptr;
}

} // namespace kavel::testing
