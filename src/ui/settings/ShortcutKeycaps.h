#pragma once

#include <QStringList>
#include <QWidget>

class QVariantAnimation;

namespace kavel {

// A shortcut drawn as a row of keycaps joined by "+", or "..." with a pulsing accent outline
// while a new one is being recorded.
class ShortcutKeycaps : public QWidget
{
    Q_OBJECT

public:
    explicit ShortcutKeycaps(QWidget *parent = nullptr);

    void setParts(const QStringList &parts);
    void setRecording(bool recording);
    QStringList parts() const { return m_parts; }
    bool isRecording() const { return m_recording; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont keycapFont() const;
    QFont recordingFont() const;
    QSize contentSize() const;

    QStringList m_parts;
    bool m_recording = false;
    qreal m_pulse = 1.0;
    QVariantAnimation *m_pulseAnimation;
};

} // namespace kavel
