#pragma once

#include <QString>

namespace kavel::testing {

// Finds widgets of a running application through the accessibility bus by role and name, and
// presses or focuses them, as assistive technology would.
class AtspiDriver
{
public:
    explicit AtspiDriver(qint64 pid);
    ~AtspiDriver();

    // Presses the showing, enabled push button with this name; false when there is none.
    bool press(const QString &name);
    // Gives the keyboard focus to the showing widget with this name.
    bool focus(const QString &name);
    // Whether a showing widget with this name exists.
    bool shows(const QString &name);

private:
    struct Found;
    Found find(const QString &name, bool buttonsOnly);

    qint64 m_pid;
};

} // namespace kavel::testing
