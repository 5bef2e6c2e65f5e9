#pragma once

#include "pagewrightglobal.h"

#include <QGraphicsRectItem>
#include <QGraphicsWidget>
#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace PeQt {

// Whether the painter puts the pages on paper: a printer, the PDF writer of a PDF file (both paint
// pages) or the page image of the PNG export, which must show what the PDF file shows.
inline bool paintsOnPaper(const QPainter* painter)
{
    QPaintDevice* device = painter->device();
    return device && (dynamic_cast<QPagedPaintDevice*>(device) || dynamic_cast<QImage*>(device));
}

// A decoration that shows on screen and never on paper.
template<class T> class NeverPrintedItem : public T
{
public:
    using T::T;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        if (paintsOnPaper(painter))
            return;
        T::paint(painter, option, widget);
    }
};

// The widget of one page in the scene: an A4 sheet (hundredths of a millimetre) with a thin black
// border and an optional grey drop shadow; the page's items are its children. GUI thread.
class PAGEWRIGHT_EXPORT PageItem : public QGraphicsWidget
{
    Q_OBJECT
    Q_PROPERTY(Qt::Orientation pageLayout READ pageLayout WRITE setPageLayout)

public:
    explicit PageItem(bool withDropShadow, QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = {});
    ~PageItem() override;

    QRectF boundingRect() const override;
    const QGraphicsRectItem* getPageRect() const { return m_pageRect; }
    // Null for a page without shadow.
    const QGraphicsRectItem* getDropShadowRect() const { return m_dropShadow; }
    // Whether the child is the sheet or its shadow, which never show on paper.
    bool isDecoration(const QGraphicsItem* child) const { return child == m_pageRect || child == m_dropShadow; }
    bool isForm() const { return m_form; }
    void setForm(bool form) { m_form = form; }
    Qt::Orientation pageLayout() const { return m_orientation; }
    // A new orientation rebuilds sheet and shadow; the same one does nothing.
    void setPageLayout(Qt::Orientation orientation);

protected:
    void addPageRect();

private:
    Qt::Orientation m_orientation = Qt::Vertical;
    NeverPrintedItem<QGraphicsRectItem>* m_pageRect = nullptr;
    NeverPrintedItem<QGraphicsRectItem>* m_dropShadow = nullptr;
    bool m_withDropShadow;
    bool m_form = false;
};

// The measures of a page's children that every walker of a page uses, in the page's coordinates: a
// text line that stands alone on a page built only to print takes the room of the boxes it was
// placed by. The rectangle a child takes on the page: its own, or the line's printable item's.
PAGEWRIGHT_EXPORT QRectF rectOnPage(const QGraphicsItem* child);
// The rectangle a child of a page and its children take on it, the boxes of a line included.
PAGEWRIGHT_EXPORT QRectF drawnRectOnPage(const QGraphicsItem* child);

} // namespace PeQt
