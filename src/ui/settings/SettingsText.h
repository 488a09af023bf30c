#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace kavel::SettingsText {

// Small text in the secondary colour, wrapping.
QLabel *caption(const QString &text, QWidget *parent = nullptr);
// Small text in red, for failures.
QLabel *errorCaption(const QString &text, QWidget *parent = nullptr);
// The desktop font scaled by `factor`, optionally bold.
void scaleFont(QWidget *widget, double factor, int weight = -1);
void makeSecondary(QWidget *widget);
void makeError(QWidget *widget);
// The red of failures and blocked budgets, readable on light and dark palettes.
QColor errorColor(const QWidget *widget);

inline constexpr double captionScale = 0.85;

} // namespace kavel::SettingsText
