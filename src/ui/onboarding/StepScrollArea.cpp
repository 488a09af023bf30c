/*
 * Keeps an onboarding step at least as tall as its height-for-width needs at the viewport width.
 * It checks again on every resize of the area and on every layout request from the step.
 */
#include "ui/onboarding/StepScrollArea.h"

#include <QEvent>

namespace kavel {

StepScrollArea::StepScrollArea(QWidget *step, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(step);
    viewport()->setAutoFillBackground(false);
    step->setAutoFillBackground(false);
    step->installEventFilter(this);
}

void StepScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitStep();
}

bool StepScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        fitStep();
    }
    return QScrollArea::eventFilter(watched, event);
}

void StepScrollArea::fitStep()
{
    QWidget *step = widget();
    const int needed = step->hasHeightForWidth() ? step->heightForWidth(viewport()->width()) : 0;
    // With widgetResizable the area would otherwise squeeze the step into the viewport; the raised
    // minimum makes it scroll instead. A result of 0, from a step without height-for-width, leaves
    // the step alone.
    if (needed > 0 && step->minimumHeight() != needed) {
        step->setMinimumHeight(needed);
    }
}

} // namespace kavel
