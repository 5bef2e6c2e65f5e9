/*
 * Draws a lone check box in the middle of a cell and makes clicks on it work. The style supplies
 * the box's size, centredIndicatorRect moves it to the middle for paint, and editorEvent shifts a
 * release by the distance between the two places before the base delegate does its hit test.
 * Painting and hit testing therefore have to share the same centred rectangle.
 */
#include "centercheckboxdelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QStyle>

namespace {

QStyle* styleFor(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

} // namespace

CenterCheckboxDelegate::CenterCheckboxDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{ }

QRect CenterCheckboxDelegate::baseIndicatorRect(
    const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget* widget) const
{
    // The option as passed in need not hold the index's data. initStyleOption fills in that the
    // item has a check box, which the style needs to place one.
    QStyleOptionViewItem itemOption(option);
    initStyleOption(&itemOption, index);
    return styleFor(option)->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &itemOption, widget);
}

QRect CenterCheckboxDelegate::centredIndicatorRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Only the size of this rectangle survives, as moveCenter replaces its position.
    QRect rect = baseIndicatorRect(option, index, nullptr);
    rect.moveCenter(option.rect.center());
    return rect;
}

void CenterCheckboxDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem indicatorOption(option);
    initStyleOption(&indicatorOption, index);
    indicatorOption.state &= ~QStyle::State_HasFocus;
    indicatorOption.rect = centredIndicatorRect(option, index);
    // The style's primitive goes by the state flags, so the check state is translated into them.
    switch (indicatorOption.checkState) {
    case Qt::Unchecked:
        indicatorOption.state |= QStyle::State_Off;
        break;
    case Qt::PartiallyChecked:
        indicatorOption.state |= QStyle::State_NoChange;
        break;
    case Qt::Checked:
        indicatorOption.state |= QStyle::State_On;
        break;
    }
    styleFor(option)->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &indicatorOption, painter, option.widget);
}

bool CenterCheckboxDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // The base delegate toggles on the mouse release, so other events keep their position.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouseEvent = static_cast<QMouseEvent*>(event);
    if (mouseEvent->button() != Qt::LeftButton)
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    // Moves a release on the painted box onto the box where the base delegate looks for it, for
    // the geometry of this very cell. The base delegate asks with the view, so that a style sheet's
    // item padding moves its box; the painted box does not move with it.
    const QPoint offset
        = centredIndicatorRect(option, index).topLeft() - baseIndicatorRect(option, index, option.widget).topLeft();
    // With the painted box starting at x 42 and the base delegate's at x 3, the offset is 39: a
    // release at 50 is passed on as 11, inside a box 16 wide.
    QMouseEvent translated(mouseEvent->type(), mouseEvent->position() - QPointF(offset), mouseEvent->globalPosition(),
        mouseEvent->button(), mouseEvent->buttons(), mouseEvent->modifiers(), QPointingDevice::primaryPointingDevice());
    return QStyledItemDelegate::editorEvent(&translated, model, option, index);
}
