#pragma once

#include <QScrollArea>

namespace kavel {

// Holds one onboarding step. A step taller than the window (the sign-in with a message under
// it) scrolls instead of squeezing its wrapped texts: the step is kept at least as tall as its
// texts need at the current width.
class StepScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    StepScrollArea(QWidget *step, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitStep();
};

} // namespace kavel
