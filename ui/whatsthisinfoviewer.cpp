/*
 * Shows a help text in a coloured bubble beside an anchor widget, with an arrow pointing at it.
 * The constructor builds the children and fixes the size, which placement() then needs to decide
 * on which side of the anchor the bubble fits. showEvent moves the bubble by that answer and
 * paintEvent asks again to draw the arrow at the matching corner. The close button, a press on the
 * close column and the hiding of the anchor all end in close(), which also deletes the object.
 */
#include "whatsthisinfoviewer.h"

#include "metricmanager.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Shared by the label, the close column and the arrow, so that they look like one shape.
QColor bubbleColor()
{
    return QColor(72, 139, 73);
}

} // namespace

WhatsThisInfoViewer::WhatsThisInfoViewer(
    const QString& text, QWidget* anchor, QWidget* parent, const QPixmap& closePixmap)
    : QWidget(parent)
    , m_anchor(anchor)
    , m_horizontalOffset(scaledLength(10))
    , m_verticalOffset(scaledLength(5))
{
    // The viewer must therefore be created with new, and a pointer kept beyond a close has to
    // notice the deletion.
    setAttribute(Qt::WA_DeleteOnClose);

    QPalette bubblePalette = palette();
    // All three groups are set, so the bubble keeps its colours when its window is inactive or
    // disabled.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        bubblePalette.setColor(group, QPalette::Window, bubbleColor());
        bubblePalette.setColor(group, QPalette::WindowText, Qt::white);
        bubblePalette.setColor(group, QPalette::ButtonText, Qt::white);
    }

    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    auto* topGap = new QWidget;
    // The gap shows half of the 16 high arrow; the label covers the other half, which joins the
    // two without a seam.
    topGap->setFixedHeight(scaledLength(8));
    mainLayout->addWidget(topGap);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* label = new QLabel;
    label->setIndent(scaledLength(10));
    label->setText(text);
    label->setAutoFillBackground(true);
    label->setContentsMargins(scaledLength(10), scaledLength(10), scaledLength(10), scaledLength(10));
    QFont font = label->font();
    font.setFamily(QStringLiteral("Fira Sans"));
    font.setPointSize(12);
    label->setFont(font);
    label->setPalette(bubblePalette);
    row->addWidget(label);

    m_closeArea = new QWidget;
    m_closeArea->setFixedWidth(scaledLength(20));
    m_closeArea->setContentsMargins(0, 0, 0, 0);
    m_closeArea->setAutoFillBackground(true);
    m_closeArea->setPalette(bubblePalette);
    auto* closeLayout = new QVBoxLayout(m_closeArea);
    closeLayout->setSpacing(0);
    closeLayout->setContentsMargins(0, 0, 0, 0);
    auto* closeButton = new QPushButton;
    closeButton->setFlat(true);
    closeButton->setContentsMargins(0, 0, 0, 0);
    if (closePixmap.isNull()) {
        closeButton->setText(QStringLiteral("X"));
    } else {
        closeButton->setIcon(QIcon(closePixmap));
        // The size is in logical pixels: a 24 pixel pixmap with a device pixel ratio of 2 gives an
        // icon of 12.
        closeButton->setIconSize(closePixmap.deviceIndependentSize().toSize());
    }
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    closeLayout->addWidget(closeButton);
    // Takes the height left under the button and so keeps it at the top. Presses down there miss
    // the button and reach mousePressEvent.
    closeLayout->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    row->addWidget(m_closeArea);
    mainLayout->addLayout(row);

    auto* bottomGap = new QWidget;
    bottomGap->setFixedHeight(scaledLength(8));
    mainLayout->addWidget(bottomGap);

    const QSize labelSize = label->sizeHint();
    // Set here because placement() needs the final size before the first show. At scale 1 a label
    // of 100 x 40 gives 20 + 20 + 100 = 140 by 20 + 8 + 8 + 40 = 76.
    resize(2 * scaledLength(10) + m_closeArea->width() + labelSize.width(),
        2 * scaledLength(10) + bottomGap->height() + topGap->height() + labelSize.height());

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(40);
    setGraphicsEffect(shadow);

    if (anchor)
        anchor->installEventFilter(this);
}

// The object is still valid after close(), as its deletion is only scheduled. Returning true keeps
// the Hide event from the anchor's own handling.
bool WhatsThisInfoViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_anchor && event->type() == QEvent::Hide) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WhatsThisInfoViewer::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (!m_closeArea)
        return;
    const QPoint position = event->position().toPoint();
    // The column is a direct child, so its geometry is in the same coordinates as the press. A
    // position outside the bubble can arrive while the widget has the mouse grabbed.
    if (m_closeArea->geometry().contains(position) || !rect().contains(position))
        close();
}

void WhatsThisInfoViewer::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    const Placement where = placement();
    QRect arrow(QPoint(0, 0), MetricManager::instance()->scale(QSize(32, 16)));
    // Opening to the left, the bubble ends near the anchor's right edge: the arrow goes there too.
    if (!where.fitsRight)
        arrow.moveLeft(width() - arrow.width());
    // Twice the gap is the arrow's height, so it ends at the lower edge: in a bubble 76 high it
    // covers rows 60 to 75.
    if (!where.fitsBelow)
        arrow.translate(0, height() - 2 * scaledLength(8));

    QPainterPath triangle;
    // The tip points up at an anchor above the bubble, otherwise down. The + 1 is needed because
    // QRect's right() and bottom() name the last pixel inside, not the edge behind it.
    if (where.fitsBelow) {
        triangle.moveTo(arrow.center().x(), arrow.top());
        triangle.lineTo(arrow.right() + 1, arrow.bottom() + 1);
        triangle.lineTo(arrow.left(), arrow.bottom() + 1);
    } else {
        triangle.moveTo(arrow.left(), arrow.top());
        triangle.lineTo(arrow.right() + 1, arrow.top());
        triangle.lineTo(arrow.center().x(), arrow.bottom() + 1);
    }
    triangle.closeSubpath();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(triangle, bubbleColor());
}

// The position is worked out only at this point; without an anchor the bubble stays where it is.
void WhatsThisInfoViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_anchor)
        return;
    const Placement where = placement();
    const QPoint anchor = where.anchorPosition;
    // Opening to the left, a 140 wide bubble at an anchor from 540 to 580 starts at 430 and ends
    // at 570, the offset short of the anchor's right edge.
    const int x = where.fitsRight ? anchor.x() + m_horizontalOffset
                                  : anchor.x() + m_anchor->width() - m_horizontalOffset - width();
    const int y = where.fitsBelow ? anchor.y() + m_anchor->height() + m_verticalOffset
                                  : anchor.y() - m_verticalOffset - height();
    move(x, y);
}

// The anchor position is in the parent's coordinates, or the screen's without a parent, because
// move() expects the same. The comparisons are strict, so a bubble that would just touch the edge
// counts as not fitting: 540 + 10 + 140 = 690 fails against a width of 600. Without an anchor the
// default values are returned.
WhatsThisInfoViewer::Placement WhatsThisInfoViewer::placement() const
{
    Placement where;
    if (!m_anchor)
        return where;
    const QPoint anchorGlobal = m_anchor->mapToGlobal(QPoint(0, 0));
    QSize area;
    if (QWidget* parent = parentWidget()) {
        where.anchorPosition = parent->mapFromGlobal(anchorGlobal);
        area = parent->size();
    } else {
        where.anchorPosition = anchorGlobal;
        area = screen()->availableGeometry().size();
    }
    where.fitsRight = where.anchorPosition.x() + m_horizontalOffset + width() < area.width();
    where.fitsBelow = where.anchorPosition.y() + m_anchor->height() + height() + m_verticalOffset < area.height();
    return where;
}
