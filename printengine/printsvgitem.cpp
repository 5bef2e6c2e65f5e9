/*
 * Loading renders a form's PDF once, finds the crop rectangle and derives the item's bounds from
 * it; painting then takes one of two paths. On screen it rescales the cropped pixmap kept by load,
 * while on paper it renders the file again and cuts out the same area at half size. Both paths
 * rely on the file name, crop rectangle and scale that load leaves behind, and the page
 * orientation comes from the item's ancestors, so the item needs its parent before load.
 */
#include "printsvgitem.h"

#include "directorysymbols.h"
#include "formularcroprects.h"
#include "pageitem.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace PeQt {

namespace {

constexpr double pointInLayoutUnits = 35.28;

} // namespace

PrintSvgItem::PrintSvgItem(QGraphicsItem* parentItem, QObject* parent)
    : QObject(parent)
    , QGraphicsPixmapItem(parentItem)
{
    // Makes Qt fill option->exposedRect with the part really exposed; paint builds its target and
    // source rectangles from it.
    setFlag(ItemUsesExtendedStyleOption);
    setCacheMode(NoCache);
    setTransformationMode(Qt::SmoothTransformation);
}

PrintSvgItem::~PrintSvgItem()
{
    m_fileName.clear();
}

bool PrintSvgItem::renderPdf(const QString& fileName, QPixmap& out)
{
    m_fileName = fileName;
    m_fileName.replace(QLatin1String(".svg"), QLatin1String(".pdf"));
    // The zoom depends on the item's current scale: at 8.82 it is 35.28 / 8.82 = 4, and 4 × 72
    // gives 288 dpi.
    return qiv_pdf2Pixmap(m_fileName, out, pointInLayoutUnits / scale(), isLandscapePage() ? 1 : 0, QRect());
}

void PrintSvgItem::load(const QString& fileName, bool forPrinter, bool renderAsBitmap)
{
    // Must precede renderPdf, which reads the scale. Each call quarters it again, so a second load
    // needs the scale reset first.
    setScale(scale() * 0.25);
    m_fileName = fileName;
    m_forPrinter = forPrinter;
    m_renderAsBitmap = renderAsBitmap;
    QPixmap pixmap;
    renderPdf(fileName, pixmap);
    if (pixmap.isNull())
        return;
    const QString baseName = QFileInfo(m_fileName).baseName();
    FormularCropRects cropRects(DirectorySymbols::applicationPath(QStringLiteral("frw")));
    const QRect stored = cropRects.readCropRect(baseName);
    if (stored.isNull()) {
        pixmapContentRect(pixmap, m_cropRect);
    } else {
        // Converts stored units to pixels of the rendered pixmap: a stored x of 1000 becomes
        // 113.38, rounded to 113.
        const double factor = 0.11337868480725623;
        m_cropRect = QRectF(stored.x() * factor, stored.y() * factor, stored.width() * factor, stored.height() * factor)
                         .toRect();
        m_cropped = true;
    }
    pixmap = pixmap.copy(m_cropRect);
    if (!forPrinter)
        setPixmap(pixmap);
    prepareGeometryChange();
    m_bounds = QRectF(0, 0, m_cropRect.width(), m_cropRect.height());
    if (m_cropRect.width() != 2384 || m_cropRect.height() != 3368)
        setProperty("ohneRahmen", true);
}

QRectF PrintSvgItem::boundingRect() const
{
    return m_bounds;
}

PageItem* PrintSvgItem::pageItem() const
{
    for (QGraphicsItem* item = parentItem(); item; item = item->parentItem()) {
        if (auto* page = dynamic_cast<PageItem*>(item))
            return page;
    }
    return nullptr;
}

bool PrintSvgItem::isLandscapePage() const
{
    const PageItem* page = pageItem();
    return page && page->pageLayout() == Qt::Horizontal;
}

void PrintSvgItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (m_fileName.isEmpty())
        return;
    if (paintsOnPaper(painter)) {
        // Tested before the PDF is rendered, so an item outside the clip costs no rendering.
        if (painter->hasClipping() && !painter->clipRegion().intersects(boundingRect().toRect()))
            return;
        QPixmap pixmap;
        if (!qiv_pdf2Pixmap(m_fileName, pixmap, pointInLayoutUnits / scale() * 0.5, isLandscapePage() ? 1 : 0, QRect()))
            return;
        // The crop rectangle counts pixels at zoom 4 but this pixmap has zoom 2, so a 2384 × 3368
        // crop becomes 1192 × 1684.
        const QRect half(int(m_cropRect.x() * 0.5), int(m_cropRect.y() * 0.5), int(m_cropRect.width() * 0.5),
            int(m_cropRect.height() * 0.5));
        painter->drawPixmap(option->exposedRect, pixmap.copy(half), QRectF(0, 0, half.width(), half.height()));
        return;
    }
    const qreal lod = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    QPixmap shown = pixmap();
    const int targetHeight = int(std::round(m_cropRect.height() * lod));
    if (!shown.isNull() && shown.height() != targetHeight) {
        shown = shown.scaled(QSize(int(std::round(shown.width() * lod)), int(std::round(shown.height() * lod))),
            Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const QRectF exposed = option->exposedRect;
    // The source is in pixels of the scaled pixmap: at a level of detail of 0.5, exposed x 100 to
    // 300 reads pixels 50 to 150.
    const QRectF source = QTransform::fromScale(lod, lod).mapRect(exposed);
    painter->drawPixmap(exposed, shown, source);
}

} // namespace PeQt
