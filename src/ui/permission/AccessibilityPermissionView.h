#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QWidget;

namespace kavel {

class AccessibilityPermissionViewModel;

// Explains why Kavel needs accessibility, shows whether it is on, and offers the ways to turn it on.
class AccessibilityPermissionView : public QWidget
{
    Q_OBJECT

public:
    explicit AccessibilityPermissionView(AccessibilityPermissionViewModel &viewModel, QWidget *parent = nullptr);

private:
    void showStatus(bool granted);

    AccessibilityPermissionViewModel &m_viewModel;
    QLabel *m_statusDot;
    QLabel *m_statusText;
    QWidget *m_grantedActions;
    QWidget *m_missingActions;
    QPushButton *m_doneButton;
    QPushButton *m_grantButton;
};

} // namespace kavel
