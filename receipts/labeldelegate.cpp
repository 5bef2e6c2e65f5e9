/*
 * Draws list entries as chips and turns a left click on a chip's remove button into a write to the
 * model. Painting, the editor's geometry and the click test all start from chipRect(), and
 * removeButtonRect() places both the symbol and the area that reacts, so what is seen and what can
 * be clicked move together. The delegate changes nothing but the role's value; what follows from
 * it is up to the model.
 */
#include "labeldelegate.h"

#include "applicationcolorscheme.h"
#include "dcdocument.h"
#include "dcdocviewmodel.h"
#include "metricmanager.h"
#include "pixmapmanager.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// Compared before the model is asked, so data that a model keeps under Qt::UserRole is not
// mistaken for a remove flag.
constexpr int NeverRemovableRole = Qt::UserRole;
} // namespace

LabelDelegate::LabelDelegate(int role, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_role(role)
{
    initMetrics();
}

// Runs once, from the constructor, so a scale that changes later does not reach an existing
// delegate.
void LabelDelegate::initMetrics()
{
    const MetricManager* metrics = MetricManager::instance();
    m_chipHeight = metrics->scale(30);
    m_rightInset = metrics->scale(1);
    m_scrollBarWidth = metrics->scale(20);
    m_verticalPadding = metrics->scale(4);
    m_removeButtonWidth = metrics->scale(30);
    m_cornerRadius = metrics->scale(3);
    m_textIndent = metrics->scale(10);
}

bool LabelDelegate::isRemovable(const QModelIndex& index) const
{
    if (m_role == NeverRemovableRole)
        return false;
    // An entry without data under the role yields an invalid variant, which reads as false: not
    // removable.
    return index.data(m_role).toBool();
}

QRect LabelDelegate::chipRect(const QRect& itemRect) const
{
    QRect chip = itemRect.adjusted(0, m_verticalPadding, 0, -m_verticalPadding);
    // The width comes from the view and not from the item, whose rectangle can be wider than the
    // visible list. With unscaled measures, a view 200 wide with a visible scroll bar gives 200 -
    // 1 - 20 = 179. Without a view as parent, the item's own width stays.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(parent())) {
        int width = view->width() - m_rightInset;
        if (view->verticalScrollBar() && view->verticalScrollBar()->isVisible())
            width -= m_scrollBarWidth;
        chip.setWidth(width);
    }
    return chip;
}

QRect LabelDelegate::removeButtonRect(const QRect& chip, int n) const
{
    // Here n counts button widths back from the right edge. For a chip at x 0 that is 179 wide,
    // right() is 178, so with a button width of 30, n = 1 starts at 148 and n = 2 at 118.
    return QRect(chip.right() - n * m_removeButtonWidth, chip.top(), m_removeButtonWidth, m_chipHeight);
}

void LabelDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect chip = chipRect(option.rect);
    const bool removable = isRemovable(index);
    ApplicationColorScheme* colors = ApplicationColorScheme::instance();
    const QColor background = colors->color(removable ? QStringLiteral("Label-bkg") : QStringLiteral("Label-bkg-d"));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colors->color(QStringLiteral("Contour")), MetricManager::instance()->scale(1)));
    painter->setBrush(background);
    painter->drawRoundedRect(chip, m_cornerRadius, m_cornerRadius, Qt::AbsoluteSize);
    if (removable) {
        if (PixmapManager* pixmaps = PixmapManager::instance(1)) {
            const QPixmap pixmap = *pixmaps->pixmap(QStringLiteral("labelButtonRemove"), true);
            // The size is taken in device-independent pixels, so that a high-resolution pixmap is
            // centred at its logical size.
            QRect target(QPoint(), pixmap.deviceIndependentSize().toSize());
            target.moveCenter(removeButtonRect(chip, 1).center());
            painter->drawPixmap(target, pixmap);
        }
    }
    // Ends the text before the remove button, so that a long name is cut off there and does not
    // run under the symbol.
    const QRect textRect = chip.adjusted(m_textIndent, 0, removable ? -m_removeButtonWidth : 0, 0);
    // The frame's pen is a pale contour; the name is written in the chips' text colour. A name longer
    // than the chip ends in an ellipsis, so that it does not look complete.
    painter->setPen(colors->color(QStringLiteral("Label-txt")));
    const QString name
        = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawItemText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, option.palette, true, name);
    painter->restore();
}

QSize LabelDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Adds the padding that chipRect() takes off again: unscaled, 30 + 2 * 4 = 38 for the row
    // leaves 30 for the chip.
    size.setHeight(m_chipHeight + 2 * m_verticalPadding);
    return size;
}

QWidget* LabelDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const
{
    return new QLineEdit(parent);
}

void LabelDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const
{
    // The outline runs along x + width and y + height, one pixel past right() and bottom(), so the
    // editor is one pixel larger to cover it.
    editor->setGeometry(chipRect(option.rect).adjusted(0, 0, 1, 1));
}

bool LabelDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (isRemovable(index) && removeButtonRect(chipRect(option.rect), 1).contains(mouse->position().toPoint())) {
            // A refusal by the check still counts as handled, so the base class does not see the
            // click. Without a check, the entry is removed at once.
            if (m_removeCheck && !m_removeCheck(index.data(DcDocViewModel::DocumentRole).value<DcDocument*>()))
                return true;
            // The model may drop the row in response, so the index is not used after this call.
            model->setData(index, true, m_role);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
