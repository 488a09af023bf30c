/*
 * Draws a shortcut as rounded keycaps joined by "+" signs, or a "..." placeholder with a pulsing
 * outline while recording. Sizes come from the widget font scaled up by fixed ratios, so a font
 * change triggers a new size hint, and setParts and setRecording change state, recompute geometry
 * and repaint. The pulse is a QVariantAnimation between opacities 1.0 and 0.35, whose value feeds
 * m_pulse, which paintEvent uses as the outline's alpha.
 */
#include "ui/settings/ShortcutKeycaps.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace kavel {

namespace {

// Sizes relative to the desktop font, which stands for a 13-point system font.
constexpr double kKeycapScale = 14.0 / 13.0;
constexpr double kRecordingScale = 16.0 / 13.0;
constexpr int kAreaPaddingX = 16;
constexpr int kAreaPaddingY = 8;
constexpr int kKeycapPaddingX = 8;
constexpr int kKeycapPaddingY = 4;
constexpr int kSpacing = 4;
constexpr qreal kAreaRadius = 8;
constexpr qreal kKeycapRadius = 5;
constexpr int kPulseMilliseconds = 800;
const QString kPlus = QStringLiteral("+");
const QString kRecordingText = QStringLiteral("...");

QColor withAlpha(QColor color, qreal alpha)
{
    // setAlphaF takes a float, hence the narrowing cast.
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

ShortcutKeycaps::ShortcutKeycaps(QWidget *parent)
    : QWidget(parent)
    , m_pulseAnimation(new QVariantAnimation(this))
{
    m_pulseAnimation->setStartValue(1.0);
    m_pulseAnimation->setEndValue(0.35);
    m_pulseAnimation->setDuration(kPulseMilliseconds);
    m_pulseAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // Forth and back forever: each finished run starts again the other way.
    connect(m_pulseAnimation, &QVariantAnimation::finished, this, [this] {
        // Flipping the direction on finish makes the next run fade back up; when not recording the
        // flip still happens, but no run starts.
        m_pulseAnimation->setDirection(m_pulseAnimation->direction() == QAbstractAnimation::Forward
                                           ? QAbstractAnimation::Backward
                                           : QAbstractAnimation::Forward);
        if (m_recording) {
            m_pulseAnimation->start();
        }
    });
    connect(m_pulseAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pulse = value.toReal();
        update();
    });
    // Fixed in both directions, so layouts give it exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ShortcutKeycaps::setParts(const QStringList &parts)
{
    // Equal parts return early and skip the relayout and repaint.
    if (parts == m_parts) {
        return;
    }
    m_parts = parts;
    setAccessibleName(parts.join(QStringLiteral(" + ")));
    updateGeometry();
    update();
}

void ShortcutKeycaps::setRecording(bool recording)
{
    if (recording == m_recording) {
        return;
    }
    m_recording = recording;
    // Reset so each recording starts from a solid outline.
    m_pulse = 1.0;
    if (recording) {
        // Forward, from 1.0 towards 0.35, whatever direction the last run ended in.
        m_pulseAnimation->setDirection(QAbstractAnimation::Forward);
        m_pulseAnimation->start();
    } else {
        m_pulseAnimation->stop();
    }
    updateGeometry();
    update();
}

QFont ShortcutKeycaps::keycapFont() const
{
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * kKeycapScale);
    f.setWeight(QFont::Medium);
    return f;
}

QFont ShortcutKeycaps::recordingFont() const
{
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * kRecordingScale);
    f.setWeight(QFont::Medium);
    return f;
}

QSize ShortcutKeycaps::contentSize() const
{
    if (m_recording) {
        const QFontMetrics metrics(recordingFont());
        return { metrics.horizontalAdvance(kRecordingText), metrics.height() };
    }
    const QFontMetrics metrics(keycapFont());
    int width = 0;
    for (const QString &part : m_parts) {
        // Each cap is its text width plus 8 pixels of padding on each side.
        width += metrics.horizontalAdvance(part) + 2 * kKeycapPaddingX;
    }
    if (m_parts.size() > 1) {
        // Between n caps come n-1 plus signs, each with 4 pixels on either side; caps with text
        // widths of 30 and 40 and a plus 10 wide give 46 + 56 + 18 = 120.
        width += (m_parts.size() - 1) * (metrics.horizontalAdvance(kPlus) + 2 * kSpacing);
    }
    return { width, metrics.height() + 2 * kKeycapPaddingY };
}

QSize ShortcutKeycaps::sizeHint() const
{
    // Recording and idle keep one height, so the row does not jump.
    const QFontMetrics keycaps(keycapFont());
    // For example, keycap text 17 high gives 25 with padding; against a recording font 20 high the
    // larger value is 25, and the widget is 41 high.
    const int height = std::max(keycaps.height() + 2 * kKeycapPaddingY, QFontMetrics(recordingFont()).height());
    return { contentSize().width() + 2 * kAreaPaddingX, height + 2 * kAreaPaddingY };
}

void ShortcutKeycaps::changeEvent(QEvent *event)
{
    // Every size depends on the font, so a font change must make the layout ask for sizeHint
    // again.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void ShortcutKeycaps::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // Inset by one pixel so the outline, up to 2 pixels wide, is not clipped at the widget's edge.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);

    painter.setBrush(withAlpha(pal.color(QPalette::Button), 0.5));
    if (m_recording) {
        painter.setPen(QPen(withAlpha(pal.color(QPalette::Highlight), m_pulse), 2));
    } else {
        painter.setPen(QPen(withAlpha(pal.color(QPalette::Mid), 0.3), 1));
    }
    painter.drawRoundedRect(area, kAreaRadius, kAreaRadius);

    if (m_recording) {
        painter.setFont(recordingFont());
        painter.setPen(pal.color(QPalette::PlaceholderText));
        painter.drawText(area, Qt::AlignCenter, kRecordingText);
        return;
    }

    const QFont capFont = keycapFont();
    const QFontMetrics metrics(capFont);
    const QSize content = contentSize();
    // The content is centred both ways in whatever size the widget ends up with.
    qreal x = (width() - content.width()) / 2.0;
    const qreal top = (height() - content.height()) / 2.0;
    painter.setFont(capFont);
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        if (i > 0) {
            x += kSpacing;
            painter.setPen(pal.color(QPalette::PlaceholderText));
            const int plusWidth = metrics.horizontalAdvance(kPlus);
            painter.drawText(QRectF(x, top, plusWidth, content.height()), Qt::AlignCenter, kPlus);
            x += plusWidth + kSpacing;
        }
        const int capWidth = metrics.horizontalAdvance(m_parts[i]) + 2 * kKeycapPaddingX;
        const QRectF cap(x, top, capWidth, content.height());
        painter.setBrush(pal.color(QPalette::Button));
        painter.setPen(QPen(pal.color(QPalette::Mid), 1));
        // The half-pixel inset puts the 1 pixel border on whole pixels, giving a crisp edge.
        painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), kKeycapRadius, kKeycapRadius);
        painter.setPen(pal.color(QPalette::ButtonText));
        painter.drawText(cap, Qt::AlignCenter, m_parts[i]);
        x += capWidth;
    }
}

} // namespace kavel
