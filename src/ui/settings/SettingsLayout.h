#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace kavel::SettingsLayout {

// A titled group added to `column`; returns the group's own column.
QVBoxLayout *addSection(QVBoxLayout *column, const QString &title, QWidget *parent);
// An indeterminate progress bar over its label, for work whose end is not known.
QWidget *progressIndicator(const QString &label, QWidget *parent);

} // namespace kavel::SettingsLayout
