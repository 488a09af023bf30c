/*
 * Paints the step indicator as a centred row of fixed-size dots; each dot's colour and opacity
 * depend on where it lies relative to the current step.
 */
#include "ui/onboarding/StepDots.h"

#include <QPainter>

namespace kavel {

namespace {
constexpr int kDiameter = 8;
constexpr int kSpacing = 8;
} // namespace

StepDots::StepDots(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
{
    setFixedHeight(kDiameter);
}

void StepDots::setCurrent(int step)
{
    if (m_current != step) {
        m_current = step;
        update();
    }
}

QSize StepDots::sizeHint() const
{
    // For five steps the row is 5 × 8 + 4 × 8 = 72 pixels wide and 8 high.
    return { m_count * kDiameter + (m_count - 1) * kSpacing, kDiameter };
}

void StepDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int width = sizeHint().width();
    // Centres the row: in a 520-pixel-wide widget with five dots, x starts at (520 − 72) / 2 =
    // 224.
    int x = (this->width() - width) / 2;
    for (int step = 0; step < m_count; ++step) {
        QColor colour = palette().color(step <= m_current ? QPalette::Highlight : QPalette::PlaceholderText);
        if (step < m_current) {
            colour.setAlphaF(0.5);
        } else if (step > m_current) {
            colour.setAlphaF(0.3);
        }
        painter.setBrush(colour);
        painter.drawEllipse(QRect(x, 0, kDiameter, kDiameter));
        x += kDiameter + kSpacing;
    }
}

} // namespace kavel
