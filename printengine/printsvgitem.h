#pragma once

#include <QGraphicsPixmapItem>
#include <QObject>
#include <QRect>
#include <QString>

namespace PeQt {

class PageItem;

// The background picture of a form page: the first page of a PDF, cut to the form's crop
// rectangle. On screen it paints the pixmap rendered at load time (288 dpi) scaled to the view; on
// a printer or into an image it renders the PDF anew at 144 dpi. The scene sets the item's scale
// to 35.28 before load, which makes it 8.82. A missing or unreadable PDF leaves an empty item.
class PrintSvgItem : public QObject, public QGraphicsPixmapItem
{
    Q_OBJECT

public:
    explicit PrintSvgItem(QGraphicsItem* parentItem = nullptr, QObject* parent = nullptr);
    ~PrintSvgItem() override;

    // Reads the PDF named like fileName with ".svg" turned into ".pdf".
    void load(const QString& fileName, bool forPrinter, bool renderAsBitmap);
    bool renderPdf(const QString& fileName, QPixmap& out);

    QRectF boundingRect() const override;
    QRect getCropRect() const { return m_cropRect; }
    bool isCropped() const { return m_cropped; }
    QString fileName() const { return m_fileName; }
    PageItem* pageItem() const;
    bool isLandscapePage() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString m_fileName;
    bool m_forPrinter = false;
    bool m_renderAsBitmap = false;
    QRectF m_bounds;
    QRect m_cropRect;
    bool m_cropped = false;
};

} // namespace PeQt
