/*
 * Turns mouse events of a dialog and its title widget into moves and resizes. A left press stores
 * the pointer position and the dialog size and settles the edges; dragTo() derives the new
 * geometry from these while the drag lasts. Between drags, a mouse move just refreshes the edges
 * and the cursor. The release clears the stored press, which is what separates the two states.
 */
#include "dialogeventfilter.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

namespace {

constexpr int resizeBorder = 5;

Qt::CursorShape cursorForEdges(int edges)
{
    switch (edges) {
    case DialogEventFilter::LeftEdge:
    case DialogEventFilter::RightEdge:
        return Qt::SizeHorCursor;
    case DialogEventFilter::TopEdge:
    case DialogEventFilter::BottomEdge:
        return Qt::SizeVerCursor;
    case DialogEventFilter::TopEdge | DialogEventFilter::LeftEdge:
    case DialogEventFilter::RightEdge | DialogEventFilter::BottomEdge:
        return Qt::SizeFDiagCursor;
    case DialogEventFilter::BottomEdge | DialogEventFilter::LeftEdge:
    case DialogEventFilter::TopEdge | DialogEventFilter::RightEdge:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

// The dialog becomes the parent and so deletes the filter. A border width of 0 marks a dialog that
// cannot be resized.
DialogEventFilter::DialogEventFilter(QWidget* dialog, QWidget* titleWidget, bool resizable)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_titleWidget(titleWidget)
    , m_borderWidth(resizable ? resizeBorder : 0)
{ }

// The zones begin at the window's outer edge and include the contents margins. With margins and
// border of 5 in a dialog 300 wide, x below 10 is the left edge and x above 290 the right; a
// corner sets two bits.
int DialogEventFilter::edgesAt(const QPoint& position, const QSize& dialogSize) const
{
    if (m_borderWidth == 0)
        return 0;
    const QMargins margins = m_dialog->contentsMargins();
    int edges = 0;
    if (position.x() < margins.left() + m_borderWidth)
        edges |= LeftEdge;
    if (position.x() > dialogSize.width() - m_borderWidth - margins.right())
        edges |= RightEdge;
    if (position.y() < margins.top() + m_borderWidth)
        edges |= TopEdge;
    if (position.y() > dialogSize.height() - m_borderWidth - margins.bottom())
        edges |= BottomEdge;
    return edges;
}

void DialogEventFilter::updateEdges(const QPoint& position)
{
    m_edges = edgesAt(position, m_dialog->size());
    m_dialog->setCursor(cursorForEdges(m_edges));
}

bool DialogEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouseEvent = static_cast<QMouseEvent*>(event);
        if (mouseEvent->button() != Qt::LeftButton)
            break;
        // Mapped from global coordinates, because the event's local position may be relative to
        // the title widget.
        m_pressPosition = m_dialog->mapFromGlobal(mouseEvent->globalPosition().toPoint());
        m_pressSize = m_dialog->size();
        updateEdges(m_pressPosition);
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouseEvent = static_cast<QMouseEvent*>(event);
        if (mouseEvent->button() != Qt::LeftButton)
            break;
        m_pressPosition = QPoint(0, 0);
        updateEdges(m_dialog->mapFromGlobal(mouseEvent->globalPosition().toPoint()));
        break;
    }
    case QEvent::MouseMove: {
        const QPoint globalPosition = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const bool pressed = !m_pressPosition.isNull();
        const bool acting = pressed
            && (m_titleWidget->geometry().contains(m_pressPosition) || QGuiApplication::mouseButtons() == Qt::LeftButton
                || (m_borderWidth != 0 && edgesAt(m_pressPosition, m_dialog->size()) != 0));
        if (!acting) {
            updateEdges(m_dialog->mapFromGlobal(globalPosition));
            break;
        }
        // The edges are not worked out again here, so a resize keeps its direction even when the
        // pointer leaves the border zone.
        dragTo(globalPosition);
        break;
    }
    case QEvent::WindowTitleChange:
        if (watched == m_dialog)
            m_titleWidget->update();
        break;
    default:
        break;
    }
    return false;
}

void DialogEventFilter::dragTo(const QPoint& globalPosition)
{
    // No edge means a move: subtracting the press offset keeps the grabbed point under the
    // pointer.
    if (m_edges == 0) {
        m_dialog->move(globalPosition - m_pressPosition);
        return;
    }
    // QRect's right and bottom are the last pixel inside: the pressed pixel stays under the pointer
    // and the smallest size is exactly the minimum size hint.
    QRect geometry = m_dialog->geometry();
    const QSize minimum = m_dialog->minimumSizeHint();
    if (m_edges & TopEdge)
        geometry.setTop(qMin(globalPosition.y() - m_pressPosition.y(), geometry.bottom() + 1 - minimum.height()));
    if (m_edges & LeftEdge)
        geometry.setLeft(qMin(globalPosition.x() - m_pressPosition.x(), geometry.right() + 1 - minimum.width()));
    // Counts from the size at the press, since the current width already includes earlier steps.
    // Pressed at x 297 of a dialog 300 wide whose left is 100, a pointer at 417 gives right = 417
    // - 297 + 300 - 1 = 419, a width of 320.
    if (m_edges & RightEdge)
        geometry.setRight(qMax(
            globalPosition.x() - m_pressPosition.x() + m_pressSize.width() - 1, geometry.left() + minimum.width() - 1));
    if (m_edges & BottomEdge)
        geometry.setBottom(qMax(globalPosition.y() - m_pressPosition.y() + m_pressSize.height() - 1,
            geometry.top() + minimum.height() - 1));
    m_dialog->setGeometry(geometry);
}
