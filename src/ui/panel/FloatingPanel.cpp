/*
 * Shows the translation panel in a frameless, always-on-top tool window and reports window events
 * through PanelWindowEvents: content layout, user moves, Escape and lost activation. The caller
 * positions it through setFrame. Fades animate windowOpacity only where the window system supports
 * translucency; otherwise opacity changes at once. Before showing, it remembers the previously
 * active window so returnFocus can hand focus back.
 */
#include "ui/panel/FloatingPanel.h"

#include "core/panel/PanelGeometry.h"
#include "core/ports/WindowSystem.h"
#include "ui/panel/TranslationPanelView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace kavel {

namespace {
constexpr double kCornerRadius = 12;
constexpr double kBackgroundAlpha = 0.98;
} // namespace

FloatingPanel::FloatingPanel(TranslationPanelViewModel &viewModel, const KavelSettings &settings,
                             PanelWindowEvents &events, WindowSystem &windowSystem, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_events(events)
    , m_windowSystem(windowSystem)
    , m_view(new TranslationPanelView(viewModel, settings, this))
    , m_translucent(windowSystem.supportsTranslucency())
    , m_fade(new QPropertyAnimation(this, "windowOpacity", this))
{
    setObjectName(QStringLiteral("FloatingPanel"));
    setWindowTitle(QStringLiteral("Kavel"));
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setMinimumSize(int(PanelGeometry::width), int(PanelGeometry::minimumHeight));
    setMaximumSize(int(PanelGeometry::width), int(PanelGeometry::maximumHeight));
    resize(int(PanelGeometry::width), 200);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(m_fade, &QPropertyAnimation::finished, this, &FloatingPanel::finishFade);
    // Several properties change per capture; the size follows once they have all landed.
    connect(m_view, &TranslationPanelView::contentChanged, this, [this] {
        // std::exchange returns the old flag, so only the first contentChanged in an event-loop
        // turn schedules the zero-delay timer and later ones fold into it. The flag is cleared
        // before notifying, so the next change schedules anew.
        if (!std::exchange(m_layoutPending, true)) {
            QTimer::singleShot(0, this, [this] {
                m_layoutPending = false;
                m_events.panelContentDidLayout();
            });
        }
    });
}

FloatingPanel::~FloatingPanel() = default;

double FloatingPanel::fittingHeight() const
{
    return m_view->fittingHeight(int(PanelGeometry::width));
}

QRectF FloatingPanel::frame() const
{
    return QRectF(geometry());
}

void FloatingPanel::setFrame(const QRectF &frame)
{
    // Recording the placed origin lets moveEvent tell this programmatic move apart from one the
    // user makes by dragging.
    m_placedOrigin = frame.topLeft().toPoint();
    setGeometry(frame.toRect());
}

void FloatingPanel::animateAlpha(double alpha, std::chrono::milliseconds duration, std::function<void()> completion)
{
    // A fade still running is stopped and its completion run now, so each completion runs once
    // before the next one replaces it.
    if (m_fade->state() == QAbstractAnimation::Running) {
        m_fade->stop();
        finishFade();
    }
    m_fadeCompletion = std::move(completion);
    if (!m_translucent) {
        // Nothing draws opacity here: appear and disappear at once.
        setWindowOpacity(alpha);
        finishFade();
        return;
    }
    m_fade->setDuration(int(duration.count()));
    m_fade->setStartValue(windowOpacity());
    m_fade->setEndValue(alpha);
    m_fade->setEasingCurve(alpha > windowOpacity() ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    m_fade->start();
}

void FloatingPanel::finishFade()
{
    if (auto completion = std::exchange(m_fadeCompletion, nullptr)) {
        completion();
    }
}

void FloatingPanel::orderFrontAndFocus(std::optional<double> triggerTimestamp)
{
    const std::optional<quint64> active = m_windowSystem.activeWindow();
    // The previous window is recorded only while the panel is hidden and not itself active, so
    // showing it again while open keeps the first window to return to.
    if (!QWidget::isVisible() && active != std::optional<quint64>(winId())) {
        m_previousWindow = active;
    }
    show();
    raise();
    activateWindow();
    m_windowSystem.activateWindow(winId(), triggerTimestamp);
}

void FloatingPanel::orderOut()
{
    hide();
}

void FloatingPanel::returnFocus()
{
    // Exchanging clears the stored window, so focus is handed back at most once per showing.
    if (const auto window = std::exchange(m_previousWindow, std::nullopt)) {
        m_windowSystem.activateWindow(*window, std::nullopt);
    }
}

void FloatingPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = palette().color(QPalette::Window);
    background.setAlphaF(float(kBackgroundAlpha));
    QColor outline = palette().color(QPalette::Mid);
    outline.setAlphaF(0.5f);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(background);
    // The half-pixel inset puts the 1-pixel outline on pixel centres; corners are rounded only
    // with a translucent background, where the area outside them can stay clear.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_translucent) {
        painter.drawRoundedRect(area, kCornerRadius, kCornerRadius);
    } else {
        painter.drawRect(area);
    }
}

void FloatingPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_events.panelCancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingPanel::mousePressEvent(QMouseEvent *event)
{
    // A left press starts a window-system move; if none starts, the press goes to the usual
    // handling.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        return;
    }
    QWidget::mousePressEvent(event);
}

void FloatingPanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (QWidget::isVisible() && event->pos() != m_placedOrigin) {
        m_placedOrigin = event->pos();
        m_events.panelDidMove(QPointF(event->pos()));
    }
}

void FloatingPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only a loss of activation while the panel is shown is reported as resigning.
    if (event->type() == QEvent::ActivationChange && QWidget::isVisible() && !isActiveWindow()) {
        m_events.panelDidResignKey();
    }
}

} // namespace kavel
