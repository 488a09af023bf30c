#pragma once

#include "core/panel/PanelWindow.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QPropertyAnimation;

namespace kavel {

class KavelSettings;
class TranslationPanelView;
class TranslationPanelViewModel;
class WindowSystem;

// The one floating panel: a frameless, always-on-top tool window without a taskbar entry, 560
// wide and 150 to 520 high, dragged by its background. It takes the keyboard when shown, reports
// losing it, Escape and the user's moves to its manager, and fades where a compositor runs.
class FloatingPanel : public QWidget, public PanelWindow
{
    Q_OBJECT

public:
    FloatingPanel(TranslationPanelViewModel &viewModel, const KavelSettings &settings, PanelWindowEvents &events,
                  WindowSystem &windowSystem, QWidget *parent = nullptr);
    ~FloatingPanel() override;

    double fittingHeight() const override;
    QRectF frame() const override;
    void setFrame(const QRectF &frame) override;
    bool isVisible() const override { return QWidget::isVisible(); }
    double alpha() const override { return windowOpacity(); }
    void setAlpha(double alpha) override { setWindowOpacity(alpha); }
    void animateAlpha(double alpha, std::chrono::milliseconds duration, std::function<void()> completion) override;
    void orderFrontAndFocus(std::optional<double> triggerTimestamp) override;
    void orderOut() override;
    void returnFocus() override;

    TranslationPanelView *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void finishFade();

    PanelWindowEvents &m_events;
    WindowSystem &m_windowSystem;
    TranslationPanelView *m_view;
    bool m_translucent;
    QPropertyAnimation *m_fade;
    std::function<void()> m_fadeCompletion;
    // Where the last programmatic move put the window; other moves are the user's.
    QPoint m_placedOrigin;
    std::optional<quint64> m_previousWindow;
    bool m_layoutPending = false;
};

} // namespace kavel
