/*
 * Paints a push button by hand and keeps its hover look in step with the cursor. Each constructor
 * ends in setup(), which prepares mouse tracking, font and a one-shot timer. A mouse move repaints
 * at once and restarts the timer, whose repaint asks for the cursor position again. No hover flag
 * is stored: paintEvent() works the state out afresh.
 */
#include "hoverpushbutton.h"

#include "metricmanager.h"

#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace {

const QColor& hoverColor()
{
    static const QColor color(QStringLiteral("#084C61"));
    return color;
}

// Top of a pixmap of the height centred in the rectangle; an odd spare pixel goes above it.
int centredTop(const QRect& rect, int height)
{
    // A height of 21 and a pixmap of 16 leave 5 spare: 3 go above, 2 below.
    const int spare = rect.height() - height;
    return rect.y() + (spare + 1) / 2;
}

} // namespace

HoverPushButton::HoverPushButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent)
{
    setup();
}

HoverPushButton::HoverPushButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setup();
}

HoverPushButton::HoverPushButton(QWidget* parent)
    : QPushButton(parent)
{
    setup();
}

void HoverPushButton::setup()
{
    MetricManager* metrics = MetricManager::instance();
    // Without tracking, move events arrive only while a mouse button is held, so hovering would
    // not repaint.
    setMouseTracking(true);
    setContentsMargins(metrics->scale(20), 0, metrics->scale(20), 0);
    // The base class's size hint measures the text in this font, so family and size must match
    // those in paintEvent().
    QFont buttonFont(QStringLiteral("Fira Sans"));
    buttonFont.setPixelSize(metrics->scaleFloor(16));
    setFont(buttonFont);

    m_repaintTimer = new QTimer(this);
    m_repaintTimer->setInterval(10);
    m_repaintTimer->setSingleShot(true);
    connect(m_repaintTimer, &QTimer::timeout, this, [this] { update(); });
}

void HoverPushButton::setRightPixmap(const QPixmap& pixmap)
{
    m_rightPixmap = pixmap;
}

void HoverPushButton::setRightHoverPixmap(const QPixmap& pixmap)
{
    m_rightHoverPixmap = pixmap;
}

void HoverPushButton::setLeftPixmap(const QPixmap& pixmap)
{
    m_leftPixmap = pixmap;
}

void HoverPushButton::setLeftHoverPixmap(const QPixmap& pixmap)
{
    m_leftHoverPixmap = pixmap;
}

QSize HoverPushButton::sizeHint() const
{
    MetricManager* metrics = MetricManager::instance();
    return QPushButton::sizeHint()
        + QSize(m_leftPixmap.width() + m_rightPixmap.width() + metrics->scale(40), metrics->scale(20));
}

int HoverPushButton::hoverFillLeft(int margin, int leftPixmapWidth)
{
    // Margin 20 and a pixmap 16 wide give 20 + 16 + 10 = 46.
    if (leftPixmapWidth > 0)
        return margin + leftPixmapWidth + margin / 2;
    return margin;
}

void HoverPushButton::mouseMoveEvent(QMouseEvent*)
{
    repaint();
    m_repaintTimer->start();
}

void HoverPushButton::paintEvent(QPaintEvent* event)
{
    const QRect area = event->rect();
    const bool hovered = area.contains(mapFromGlobal(QCursor::pos()));
    const int margin = MetricManager::instance()->scale(20);

    QPainter painter(this);
    if (hovered) {
        const int left = hoverFillLeft(margin, m_leftPixmap.width());
        painter.fillRect(QRect(left, area.y(), area.x() + area.width() - left, area.height()), hoverColor());
    }

    // A hover pixmap that was not set leaves its end empty while hovered; the normal one is no
    // fallback.
    const QPixmap& right = hovered ? m_rightHoverPixmap : m_rightPixmap;
    const QPixmap& left = hovered ? m_leftHoverPixmap : m_leftPixmap;
    if (!right.isNull())
        painter.drawPixmap(area.x() + area.width() - margin - right.width(), centredTop(area, right.height()), right);
    if (!left.isNull())
        painter.drawPixmap(area.x() + margin, centredTop(area, left.height()), left);

    QFont textFont(QStringLiteral("Fira Sans"));
    textFont.setPixelSize(MetricManager::instance()->scaleFloor(16));
    painter.setFont(textFont);
    painter.setPen(hovered ? QColor(Qt::white) : hoverColor());
    // Moving the right edge by the difference in width shifts the centre by half of it: 30 left
    // and 10 right move the text 10 to the right. The normal pixmaps count even while hovered, so
    // the text does not jump.
    painter.drawText(area.adjusted(0, 0, m_leftPixmap.width() - m_rightPixmap.width(), 0), Qt::AlignCenter, text());
}
