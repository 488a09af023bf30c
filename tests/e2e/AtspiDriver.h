#pragma once

#include <QString>

#include <functional>

typedef struct _AtspiAccessible AtspiAccessible;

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
    // Brings forward the showing page tab with this name; false when there is none.
    bool selectTab(const QString &name);
    // Opens the list of the index-th showing combo box (a combo box is named by its current item).
    bool openComboBox(int index);
    // Role and name of every showing widget, one a line (for failure messages).
    QString describe();
    // Whether a showing widget with this name exists.
    bool shows(const QString &name);

private:
    struct Found;
    Found find(const QString &name, const std::function<bool(AtspiAccessible *)> &accept);
    // Runs the first action of the showing, enabled widget with this name and role.
    bool activate(const QString &name, int role);

    qint64 m_pid;
};

} // namespace kavel::testing
