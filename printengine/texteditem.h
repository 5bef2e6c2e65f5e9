#pragma once

#include <QBrush>
#include <QGraphicsTextItem>
#include <QRectF>

#include <cstdint>
#include <string>

class NodeTable;
class PrintItemEditable;
class QGraphicsScene;

namespace PeQt {

class PageLayoutQt;

// A field of a form page that the user fills in place: a text field or a check box laid over the
// printed field. It is bound to the row of the page's edit table whose key column holds the
// field's key; entering the field loads the value column, leaving it (or Tab, Return, Enter)
// writes it back and asks the preview to lay the document out again, Tab and Return then move to
// the next field, Backtab to the previous one, Escape reloads the stored value. A row for a key
// that has none is made only when a value is written. GUI thread.
class TextEditItem : public QGraphicsTextItem
{
    Q_OBJECT

public:
    TextEditItem(PrintItemEditable* item, const QRectF& rect, QGraphicsItem* parent, PageLayoutQt* pageLayoutQt);
    ~TextEditItem() override;

    void setHoverBrush(const QBrush& brush);
    void setFocusBrush(const QBrush& brush);
    QBrush hoverBrush() const { return m_hoverBrush; }
    QBrush focusBrush() const { return m_focusBrush; }
    bool isCheckBox() const { return m_isCheckBox; }
    bool isHovered() const { return m_hovered; }
    const std::string& key() const { return m_key; }
    // The bound row, from 1; 0 while none.
    uint16_t row() const { return m_row; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void submit(bool doSetFocus, bool next);
    void submit(bool doSetFocus);
    void submit();
    void cancel();
    void toggleCheckBox();

protected:
    bool sceneEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    NodeTable* findTable() const;

    QRectF m_rect;
    bool m_hovered = false;
    QBrush m_hoverBrush;
    QBrush m_focusBrush;
    PageLayoutQt* m_pageLayoutQt;
    NodeTable* m_table = nullptr;
    uint16_t m_row = 0;
    std::string m_key;
    bool m_isCheckBox;
    int m_pixelSize;
};

// Moves the focus, after a re-render, from the field that was left to its neighbour on the
// rebuilt page: the field is found again by its place. One process-wide instance.
class ItemFocusSetter : public QObject
{
    Q_OBJECT

public:
    static ItemFocusSetter* instance();
    // Gives the focus to the next (or previous) focusable sibling of an item, wrapping around.
    static void focusSibling(QGraphicsItem* item, bool next);

public Q_SLOTS:
    void slotSetFocusItem(QGraphicsScene* scene, QRectF rect, bool next);
};

} // namespace PeQt
