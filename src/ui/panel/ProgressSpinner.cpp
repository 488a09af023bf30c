/*
 * Draws a 270-degree arc in the button-text colour. The arc moves 30 degrees every 50 ms, so a
 * full turn takes 600 ms. The timer runs only between show and hide.
 */
#include "ui/panel/ProgressSpinner.h"

#include <QPainter>
#include <QTimer>

namespace kavel {

namespace {
constexpr int kFrameMs = 50;
constexpr int kStepDegrees = 30;
} // namespace

ProgressSpinner::ProgressSpinner(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setFixedSize(16, 16);
    m_timer->setInterval(kFrameMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Wraps at 360, so the angle cycles through 0, 30, …, 330.
        m_angle = (m_angle + kStepDegrees) % 360;
        update();
    });
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::ButtonText), 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Scaled to 0.7 of its frame.
    const QRectF arc = QRectF(rect()).adjusted(3, 3, -3, -3);
    // Qt arc angles are in sixteenths of a degree; negating the angle moves the start clockwise.
    painter.drawArc(arc, -m_angle * 16, 270 * 16);
}

void ProgressSpinner::showEvent(QShowEvent *)
{
    m_timer->start();
}

void ProgressSpinner::hideEvent(QHideEvent *)
{
    m_timer->stop();
}

} // namespace kavel
