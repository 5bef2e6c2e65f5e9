#include "graphicstextitems.h"

#include "fontcache.h"
#include "printableitemqt.h"

#include <QDebug>
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include <climits>
#include <cmath>
#include <memory>

namespace PeQt {

GraphicsNormalTextItem::GraphicsNormalTextItem(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
{ }

GraphicsNormalTextItem::~GraphicsNormalTextItem() = default;

void GraphicsNormalTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (painter->device() && dynamic_cast<QPrinter*>(painter->device()) && painter->hasClipping()
        && !painter->clipRegion().contains(boundingRect().toRect()))
        return;
    QGraphicsTextItem::paint(painter, option, widget);
}

GraphicsVerySimpleTextItem::GraphicsVerySimpleTextItem(const QString& text, QGraphicsItem* parent)
    : QGraphicsSimpleTextItem(text, parent)
    , m_staticText(text)
{ }

GraphicsVerySimpleTextItem::~GraphicsVerySimpleTextItem() = default;

void GraphicsVerySimpleTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setFont(font());
    QPen pen;
    pen.setBrush(brush());
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawStaticText(QPointF(0, 0), m_staticText);
}

QString cutTextToWidth(QString text, const QFontMetricsF& metrics, double width)
{
    while (!text.isEmpty() && metrics.horizontalAdvance(text) > width)
        text.chop(1);
    return text;
}

void fillTextDocument(
    const QFont& font, QTextDocument* document, const QString& text, const QColor& colour, Qt::Alignment alignment)
{
    QTextCursor cursor(document);
    QTextCharFormat characterFormat;
    characterFormat.setFont(font, QTextCharFormat::FontPropertiesAll);
    if (colour.isValid())
        characterFormat.setForeground(QBrush(colour, Qt::SolidPattern));
    QTextBlockFormat blockFormat;
    blockFormat.setAlignment(alignment);
    blockFormat.setTopMargin(0);
    blockFormat.setBottomMargin(0);
    blockFormat.setLeftMargin(0);
    blockFormat.setRightMargin(0);
    cursor.setBlockCharFormat(characterFormat);
    cursor.setBlockFormat(blockFormat);
    cursor.insertText(text, characterFormat);
}

namespace {

// A clipped item is measured in its font with a pixel size fitted to the item's height: the
// pixel size is halved while the text is too high and grown by half while it fits, at most a
// few dozen steps, so the search always ends.
QSize clippedTextSize(const PrintableTextItemQt* item)
{
    QFont font = FontCache::font(item->getFontProperties());
    int pixelSize = font.pixelSize();
    if (pixelSize <= 0 || pixelSize == INT_MAX)
        return QSize();
    const int height = item->getItemRect().normalized().height();
    for (int step = 0; step < 32; ++step) {
        font.setPixelSize(pixelSize);
        const QFontMetricsF metrics(font);
        int next = pixelSize;
        if (metrics.height() > height && pixelSize > 1)
            next = std::max(1, pixelSize / 2);
        else if (metrics.height() * 1.5 <= height)
            next = pixelSize + pixelSize / 2;
        if (next == pixelSize)
            break;
        pixelSize = next;
    }
    font.setPixelSize(pixelSize);
    std::unique_ptr<QTextDocument> document(item->textDocument(font, true, QString(), true, false, nullptr));
    return document->size().toSize();
}

} // namespace

namespace {

QSize measureMinimumTextSize(const QString& text, const PrintableTextItemQt* item)
{
    if (item->getTextItemProperties().isClipped())
        return clippedTextSize(item);
    const QRect rect = item->getItemRect().normalized();
    std::unique_ptr<QTextDocument> document(item->textDocument(QFont(), false, QString(), true, false, nullptr));
    if (rect.width() > document->size().width() || item->getTextItemProperties().isSingleLine())
        return document->size().toSize();

    const QFont font = FontCache::font(item->getFontProperties());
    const Qt::Alignment alignment = Qt::Alignment(item->getTextItemProperties().getHorizontalAlignment())
        | item->getTextItemProperties().getVerticalAlignment();
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s")));
    qsizetype end = 0;
    bool first = true;
    for (const QString& word : words) {
        const qsizetype found = text.indexOf(word, end, Qt::CaseSensitive);
        if (found >= 0)
            end = found + word.size();
        document->clear();
        fillTextDocument(font, document.get(), text.left(end), item->getItemColor(), alignment);
        if (first) {
            first = false;
            if (document->size().width() > rect.width()) {
                qDebug() << "shortening" << rect << document->size() << word;
                return QSize(int(std::ceil(document->size().width())), int(std::ceil(document->size().height())));
            }
        }
    }
    const qreal height = document->size().height();
    const qreal width = document->size().width();
    document->setTextWidth(rect.width() - 1);
    if (height > rect.height())
        document->setTextWidth(width);
    return document->size().toSize();
}

} // namespace

QSize minimumTextSize(const QString& text, const PrintableTextItemQt* item)
{
    if (!item)
        return QSize();
    // Every layout of a document (for the display, for a printer and back) measures the same texts
    // again, each time through text documents of its own: the sizes are kept by all that they
    // depend on. The scene lays out on the GUI thread only.
    const TextItemProperties& properties = item->getTextItemProperties();
    const QRect rect = item->getItemRect().normalized();
    const QString key = text + QChar(0x1F) + item->getItemText() + QChar(0x1F)
        + FontCache::font(item->getFontProperties()).key() + QChar(0x1F)
        + QString::number(int(properties.getHorizontalAlignment()) | int(properties.getVerticalAlignment()))
        + QLatin1Char(properties.isClipped() ? 'c' : '-') + QLatin1Char(properties.isSingleLine() ? 's' : '-')
        + QString::number(rect.width()) + QLatin1Char('x') + QString::number(rect.height());
    static QHash<QString, QSize> sizes;
    if (const auto found = sizes.constFind(key); found != sizes.cend())
        return *found;
    const QSize size = measureMinimumTextSize(text, item);
    if (sizes.size() >= 20000)
        sizes.clear();
    sizes.insert(key, size);
    return size;
}

} // namespace PeQt
