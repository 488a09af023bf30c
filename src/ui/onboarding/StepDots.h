#pragma once

#include <QWidget>

namespace kavel {

// A row of dots, one per step: the current one in the accent colour, earlier ones half as
// strong, later ones faint.
class StepDots : public QWidget
{
    Q_OBJECT

public:
    StepDots(int count, QWidget *parent = nullptr);
    void setCurrent(int step);
    int current() const { return m_current; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    int m_current = 0;
};

} // namespace kavel
