#include "AtspiDriver.h"

#include <atspi/atspi.h>

#include <functional>

namespace kavel::testing {

namespace {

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
    if (visit(element)) {
        return true;
    }
    if (depth >= 40) {
        return false;
    }
    const int count = atspi_accessible_get_child_count(element, nullptr);
    for (int i = 0; i < count; ++i) {
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(element, i, nullptr));
        if (child && hasStates(child.get(), { ATSPI_STATE_SHOWING }) && walk(child.get(), visit, depth + 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

struct AtspiDriver::Found
{
    Ref<AtspiAccessible> element;
};

AtspiDriver::AtspiDriver(qint64 pid)
    : m_pid(pid)
{
    atspi_init();
}

AtspiDriver::~AtspiDriver() = default;

AtspiDriver::Found AtspiDriver::find(const QString &name, bool buttonsOnly)
{
    Found found;
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (int i = 0; i < count && !found.element; ++i) {
        Ref<AtspiAccessible> application(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (!application || atspi_accessible_get_process_id(application.get(), nullptr) != m_pid) {
            continue;
        }
        // Steps show and hide widgets; read the tree afresh.
        atspi_accessible_clear_cache(application.get());
        walk(application.get(), [&](AtspiAccessible *element) {
            if (nameOf(element) != name) {
                return false;
            }
            if (buttonsOnly && atspi_accessible_get_role(element, nullptr) != ATSPI_ROLE_PUSH_BUTTON) {
                return false;
            }
            found.element.reset(static_cast<AtspiAccessible *>(g_object_ref(element)));
            return true;
        });
    }
    return found;
}

bool AtspiDriver::press(const QString &name)
{
    const Found found = find(name, true);
    if (!found.element || !hasStates(found.element.get(), { ATSPI_STATE_ENABLED })) {
        return false;
    }
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(found.element.get()));
    return action && atspi_action_do_action(action.get(), 0, nullptr);
}

bool AtspiDriver::focus(const QString &name)
{
    const Found found = find(name, false);
    Ref<AtspiComponent> component(found.element ? atspi_accessible_get_component_iface(found.element.get()) : nullptr);
    return component && atspi_component_grab_focus(component.get(), nullptr);
}

bool AtspiDriver::shows(const QString &name)
{
    return find(name, false).element != nullptr;
}

} // namespace kavel::testing
