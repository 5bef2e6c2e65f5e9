/*
 * Shows a check state as one of four pixmaps and makes the whole width of the cell clickable. Both
 * paint() and editorEvent() first complete a copy of the option with initStyleOption(), since the
 * check state comes from the model. Toggling is left to QStyledItemDelegate, which also sees to it
 * that the item is enabled and checkable.
 */
#include "linkcolumndelegate.h"

#include "bmstyle.h"
#include "pixmapmanager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>

LinkColumnDelegate::LinkColumnDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{ }

// Needs an option that went through initStyleOption(); otherwise the check state is not the
// model's. A partially checked item counts as not checked.
QString LinkColumnDelegate::pixmapName(const QStyleOptionViewItem& option)
{
    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    const bool checked = option.checkState == Qt::Checked;
    if (enabled)
        return checked ? QStringLiteral("table_linked_switch-on") : QStringLiteral("table_linked_switch-off");
    return checked ? QStringLiteral("table_linked-on") : QStringLiteral("table_linked-off");
}

void LinkColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem initialised(option);
    initStyleOption(&initialised, index);
    painter->save();
    // The base class's paint() is not called, so the selection background has to be filled here,
    // before the symbol.
    if (initialised.state.testFlag(QStyle::State_Selected))
        painter->fillRect(initialised.rect, initialised.palette.highlight());
    const QPixmap pixmap = BMStyle::pixmap(pixmapName(initialised));
    if (!pixmap.isNull()) {
        QRect target(QPoint(), pixmap.deviceIndependentSize().toSize());
        target.moveCenter(initialised.rect.center());
        painter->drawPixmap(target, pixmap);
    }
    painter->restore();
}

QSize LinkColumnDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const
{
    PixmapManager* manager = PixmapManager::instance(1);
    // One pixmap stands for all four states, so the size does not change when a link is toggled.
    // Without a manager the size is invalid.
    return manager ? manager->pixmapSize(QStringLiteral("table_linked_switch-on"), true) : QSize();
}

bool LinkColumnDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    QStyleOptionViewItem initialised(option);
    initStyleOption(&initialised, index);
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The whole cell acts as the check box: the release is moved onto the indicator.
            const QPointF point(initialised.rect.x() + 12, mouse->position().y());
            QMouseEvent moved(QEvent::MouseButtonRelease, point, mouse->globalPosition(), mouse->button(),
                mouse->buttons(), mouse->modifiers(), QPointingDevice::primaryPointingDevice());
            // The base class toggles only when the release lies on the check indicator, hence the
            // moved event in place of the real one.
            return QStyledItemDelegate::editorEvent(&moved, model, initialised, index);
        }
    }
    // Other events pass unchanged, so the space key still toggles through the base class.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
