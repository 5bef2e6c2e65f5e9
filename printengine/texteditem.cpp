/*
 * Lets the user edit a form value in place and keeps the text in step with a row of the edit
 * table. Focus entry calls cancel(), which looks up the table and row and loads the text; leaving,
 * the closing keys and a check box toggle all end in submit(), which compares with the stored
 * value and writes a difference. The two share m_table and m_row, so submit() does nothing until
 * cancel() has found a table. Re-rendering and moving the focus are queued, and ItemFocusSetter
 * finishes the move from a scene and a rectangle.
 */
#include "texteditem.h"

#include "nodetable.h"
#include "pageitem.h"
#include "pagelayoutqt.h"
#include "pagerenderer.h"
#include "printableitem.h"
#include "stringfunctions.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>
#include <QTouchEvent>

namespace PeQt {

namespace {

const QColor fieldTextColor(0, 21, 168);

const char* keyColumn()
{
    return PrintItemEditable::getColumnName(PrintItemEditable::KeyColumn);
}

const char* valueColumn()
{
    return PrintItemEditable::getColumnName(PrintItemEditable::ValueColumn);
}

// A value column that holds text, or nothing yet, reads as text.
bool readText(const DataType& value, std::string& text)
{
    if (value.getType() == DataType::String) {
        text = value.getString();
        return true;
    }
    if (!value.valid()) {
        text.clear();
        return true;
    }
    return false;
}

// The relative comparison fails near zero, the absolute one on large coordinates, so either may
// pass. 0 and 1e-13 match through their difference; 5000 and 5000.000000001 match through the
// relative test.
bool fuzzyEqual(qreal left, qreal right)
{
    return qFuzzyIsNull(left - right) || qFuzzyCompare(left, right);
}

} // namespace

TextEditItem::TextEditItem(
    PrintItemEditable* item, const QRectF& rect, QGraphicsItem* parent, PageLayoutQt* pageLayoutQt)
    : QGraphicsTextItem(parent)
    , m_rect(rect)
    , m_pageLayoutQt(pageLayoutQt)
    , m_key(item && item->getItemText() ? item->getItemText() : "")
    , m_isCheckBox(item && item->isCheckBox())
    , m_pixelSize(item ? item->getPixelSize() : 0)
{
    setAcceptHoverEvents(true);
    if (!m_isCheckBox)
        setTextInteractionFlags(Qt::TextEditorInteraction);
    // A check box gets no text interaction, so the flag is set here for both kinds;
    // ItemFocusSetter skips items without it.
    setFlag(ItemIsFocusable);
    // The key is just a first text: cancel() replaces it once a table is found, and paint() draws
    // no text without the focus.
    setPlainText(QString::fromLatin1(m_key.c_str()));
    setDefaultTextColor(fieldTextColor);
    QFont font;
    if (m_pixelSize > 0)
        font.setPixelSize(m_pixelSize);
    setFont(font);
}

TextEditItem::~TextEditItem() = default;

void TextEditItem::setHoverBrush(const QBrush& brush)
{
    if (brush == m_hoverBrush)
        return;
    m_hoverBrush = brush;
    // A hidden brush needs no repaint; the new one is picked up when the field is next hovered.
    if (m_hovered)
        update();
}

void TextEditItem::setFocusBrush(const QBrush& brush)
{
    if (brush == m_focusBrush)
        return;
    m_focusBrush = brush;
    if (hasFocus())
        update();
}

// The field's fixed rectangle, not the extent of the typed text, so that slotSetFocusItem() can
// recognise the field by its bounds.
QRectF TextEditItem::boundingRect() const
{
    return m_rect;
}

QPainterPath TextEditItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

// Null when the scene is no PageRenderer, has no root node, the layout is missing, or the node at
// the edit box source is not a table.
NodeTable* TextEditItem::findTable() const
{
    auto* renderer = qobject_cast<PageRenderer*>(scene());
    if (!renderer || !renderer->rootNode() || !m_pageLayoutQt)
        return nullptr;
    return dynamic_cast<NodeTable*>(renderer->rootNode()->getNodeAt(m_pageLayoutQt->getEditBoxSource()));
}

// With a table but no matching row, m_row stays 0 and the text becomes empty, which lets submit()
// make the row later. Of several rows with the same key, the first is bound.
void TextEditItem::cancel()
{
    m_table = findTable();
    m_row = 0;
    if (!m_table)
        return;
    const uint16_t rows = m_table->getRowCount();
    // Rows count from 1. With 65535 rows the increment wraps to 0, where index > 0 ends a loop
    // that the first condition alone would never leave.
    for (uint16_t index = 1; index <= rows && index > 0; ++index) {
        Node* row = m_table->getRow(index);
        if (!row)
            continue;
        const DataType key = row->get(keyColumn());
        // A row without a text key belongs to no field: the walk goes on past it.
        if (key.getType() != DataType::String || key.getString() != m_key)
            continue;
        std::string value;
        // A value that is not text leaves the field's text as it was; submit() will refuse to
        // overwrite it.
        if (readText(row->get(valueColumn()), value))
            setPlainText(StringFunctions::fromCp1252(value));
        m_row = index;
        return;
    }
    setPlainText(QString());
}

void TextEditItem::submit(bool doSetFocus, bool next)
{
    if (!m_table)
        return;
    // A bound row that can no longer be fetched ends the call, rather than being taken for a field
    // without a row.
    Node* row = m_row ? m_table->getRow(m_row) : nullptr;
    if (m_row && !row)
        return;
    std::string stored;
    if (row && !readText(row->get(valueColumn()), stored))
        return;
    const std::string current = StringFunctions::toCp1252(toPlainText());
    bool changed = false;
    // Without a row, stored is empty: an untouched empty field creates nothing, while "X" does.
    if (current != stored) {
        if (!row) {
            // The field had no row yet: one is made now that there is a value to keep.
            const uint16_t created = m_table->create(uint16_t(m_table->getRowCount() + 1));
            row = created ? m_table->getRow(created) : nullptr;
            if (row) {
                // Both columns must be set before the row is bound; otherwise it is destroyed, so
                // no half-filled row stays in the table.
                changed = row->set(DataType(current), valueColumn()) && row->set(DataType(m_key), keyColumn());
                if (changed)
                    m_row = created;
                else
                    m_table->destroy(row, false);
            }
        } else {
            changed = row->set(DataType(current), valueColumn()) && row->set(DataType(m_key), keyColumn());
        }
    }
    QGraphicsScene* itemScene = scene();
    if (itemScene) {
        QTouchEvent touchEnd(QEvent::TouchEnd);
        // Delivered at once, before the queued calls below, and also when nothing was changed.
        QCoreApplication::sendEvent(itemScene, &touchEnd);
    }
    if (changed && itemScene && !itemScene->views().isEmpty()) {
        QWidget* window = itemScene->views().constFirst()->window();
        // The widget is recognised by class name, first as the window itself, then among its
        // descendants.
        QWidget* widget = window && window->inherits("PeQt::PrintEngineWidget") ? window : nullptr;
        if (!widget && window) {
            const QList<QWidget*> children = window->findChildren<QWidget*>();
            for (QWidget* child : children) {
                if (child->inherits("PeQt::PrintEngineWidget")) {
                    widget = child;
                    break;
                }
            }
        }
        if (widget)
            QMetaObject::invokeMethod(widget, "reRender", Qt::QueuedConnection);
    }
    if (doSetFocus && itemScene) {
        // Posted after the re-render, so it runs later. It carries the rectangle instead of this
        // item, which the rebuild may have replaced.
        QMetaObject::invokeMethod(ItemFocusSetter::instance(), "slotSetFocusItem", Qt::QueuedConnection,
            Q_ARG(QGraphicsScene*, itemScene), Q_ARG(QRectF, sceneBoundingRect()), Q_ARG(bool, next));
    }
}

void TextEditItem::submit(bool doSetFocus)
{
    submit(doSetFocus, true);
}

void TextEditItem::submit()
{
    submit(false, true);
}

void TextEditItem::toggleCheckBox()
{
    // A box clicked without having had the focus is bound to its row first, so that the toggle
    // starts from the stored value.
    if (!m_table)
        cancel();
    // Any text counts as checked, so the toggle clears it; an empty value becomes "X".
    setPlainText(toPlainText().isEmpty() ? QStringLiteral("X") : QString());
    submit(false, true);
}

bool TextEditItem::sceneEvent(QEvent* event)
{
    // Keys go straight to the handlers, so Tab does not pass through the base class first; the
    // accepted flag is the result.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return event->isAccepted();
    }
    if (event->type() == QEvent::KeyRelease) {
        keyReleaseEvent(static_cast<QKeyEvent*>(event));
        return event->isAccepted();
    }
    return QGraphicsTextItem::sceneEvent(event);
}

void TextEditItem::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        event->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        submit(true, event->key() != Qt::Key_Backtab);
        event->accept();
        return;
    default:
        break;
    }
    // Other keys are swallowed so that they cannot alter the text; Space takes effect on release.
    if (m_isCheckBox) {
        event->accept();
        return;
    }
    QGraphicsTextItem::keyPressEvent(event);
}

void TextEditItem::keyReleaseEvent(QKeyEvent* event)
{
    if (m_isCheckBox && event->key() == Qt::Key_Space)
        QMetaObject::invokeMethod(this, "toggleCheckBox", Qt::QueuedConnection);
    QGraphicsTextItem::keyReleaseEvent(event);
}

void TextEditItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_isCheckBox) {
        QGraphicsTextItem::mousePressEvent(event);
        setFocus(Qt::MouseFocusReason);
    }
    // An item that accepts the press receives the matching release, which is where a check box
    // toggles.
    event->accept();
}

void TextEditItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_isCheckBox)
        QMetaObject::invokeMethod(this, "toggleCheckBox", Qt::QueuedConnection);
    else
        QGraphicsTextItem::mouseReleaseEvent(event);
    event->accept();
}

void TextEditItem::focusInEvent(QFocusEvent* event)
{
    // Loading comes first, so editing starts from the stored value and submit() has a row to
    // compare with.
    cancel();
    QGraphicsTextItem::focusInEvent(event);
    // The null rectangle stands for the whole item, shown with a margin of 50 pixels.
    ensureVisible(QRectF(), 50, 50);
    event->accept();
    // Key events reach the scene through a view, so the view needs the widget focus too.
    if (scene() && !scene()->views().isEmpty())
        scene()->views().constFirst()->setFocus(Qt::OtherFocusReason);
}

void TextEditItem::focusOutEvent(QFocusEvent* event)
{
    QGraphicsTextItem::focusOutEvent(event);
    // After Tab has stored the value, this second call finds no difference and writes nothing.
    submit(false, true);
}

void TextEditItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_hovered = true;
    QGraphicsTextItem::hoverEnterEvent(event);
    update();
}

void TextEditItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hovered = false;
    QGraphicsTextItem::hoverLeaveEvent(event);
    update();
}

void TextEditItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    const bool onPrinter = paintsOnPaper(painter);
    const bool focused = hasFocus();
    if (!onPrinter && m_hovered && !focused)
        painter->fillRect(boundingRect(), m_hoverBrush);
    // Without the focus no text is drawn here; the printed field underneath stays visible.
    if (!focused)
        return;
    painter->fillRect(boundingRect(), m_focusBrush);
    if (m_isCheckBox) {
        QFont font = painter->font();
        if (m_pixelSize > 0)
            font.setPixelSize(m_pixelSize);
        painter->setFont(font);
        painter->setPen(fieldTextColor);
        painter->drawText(m_rect, Qt::AlignHCenter | Qt::AlignVCenter, toPlainText());
        return;
    }
    const qreal lod = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    // The width passed is the inverse of the zoom, 0.25 at level 4, to offset the scaling; a zero
    // level would divide by zero.
    if (lod > 0)
        document()->documentLayout()->setProperty("cursorWidth", 1.0 / lod);
    QGraphicsTextItem::paint(painter, option, widget);
}

ItemFocusSetter* ItemFocusSetter::instance()
{
    static ItemFocusSetter setter;
    return &setter;
}

void ItemFocusSetter::slotSetFocusItem(QGraphicsScene* scene, QRectF rect, bool next)
{
    if (!scene)
        return;
    // The search also returns neighbours and enclosing items that merely touch the rectangle; the
    // comparison of bounds below picks out the field.
    const QList<QGraphicsItem*> candidates
        = scene->items(rect, Qt::IntersectsItemBoundingRect, Qt::AscendingOrder, QTransform());
    for (QGraphicsItem* item : candidates) {
        if (!(item->flags() & QGraphicsItem::ItemIsFocusable))
            continue;
        const QRectF bounds = item->sceneBoundingRect();
        if (fuzzyEqual(bounds.x(), rect.x()) && fuzzyEqual(bounds.y(), rect.y())
            && fuzzyEqual(bounds.width(), rect.width()) && fuzzyEqual(bounds.height(), rect.height())) {
            focusSibling(item, next);
            return;
        }
    }
}

void ItemFocusSetter::focusSibling(QGraphicsItem* item, bool next)
{
    if (!item || !item->parentItem())
        return;
    const QList<QGraphicsItem*> siblings = item->parentItem()->childItems();
    const int count = int(siblings.size());
    const int start = int(siblings.indexOf(item));
    if (start < 0)
        return;
    for (int step = 1; step < count; ++step) {
        // Adding count keeps the index from going negative: of 4 siblings, going back from 0 gives
        // 3, and going on from 3 gives 0. Stopping before count steps leaves out the item itself.
        const int index = next ? (start + step) % count : (start - step + count) % count;
        QGraphicsItem* sibling = siblings.at(index);
        if (sibling->flags() & QGraphicsItem::ItemIsFocusable) {
            sibling->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

} // namespace PeQt
