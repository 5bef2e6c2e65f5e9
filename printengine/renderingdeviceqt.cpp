#include "renderingdeviceqt.h"

#include "directorysymbols.h"
#include "fontcache.h"
#include "printableitemqt.h"
#include "stringfunctions.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

namespace PeQt {

SplitResult::SplitResult(const QSize& boundingRect, int splittedTextLen, int nextCharPos)
    : m_boundingRect(boundingRect)
    , m_splittedTextLen(splittedTextLen)
    , m_nextCharPos(nextCharPos)
{ }

SplitResult::~SplitResult() = default;

namespace {

// A temporary text item of the layout item with the given text (the item's own when null).
std::unique_ptr<PrintableTextItemQt> temporaryItem(PrintableFontItem* item, const std::optional<QString>& text)
{
    std::unique_ptr<PrintableTextItemQt> textItem(PrintableItemBuilder::createTextItem(item, false));
    if (textItem && text)
        textItem->setItemText(*text);
    return textItem;
}

void forceLayout(QTextDocument& document)
{
    document.documentLayout()->documentSize();
}

bool isLineEnd(QChar character)
{
    return character == QLatin1Char('\n') || character == QLatin1Char('\r');
}

// The position in the source text after the paragraph break at position, or position at the
// text's end: a document holds "\r\n", "\r" and "\n" of its text alike as one break between two
// blocks, so a block's text and its break give where the next block starts in the source.
int afterParagraphBreak(const QString& text, int position)
{
    if (position >= text.size() || !isLineEnd(text.at(position)))
        return position;
    if (text.at(position) == QLatin1Char('\r') && position + 1 < text.size()
        && text.at(position + 1) == QLatin1Char('\n'))
        return position + 2;
    return position + 1;
}

// The length of the first part of a text laid out for a split into the box: the characters of the
// box's lines at the font's average width, and a quarter to spare.
qsizetype firstPartLength(const PrintableTextItemQt& item, const QRect& rect)
{
    const QFontMetricsF metrics = FontCache::metrics(item.getFontProperties());
    const double lines = std::max(0, rect.height()) / std::max(1.0, metrics.lineSpacing()) + 1;
    const double perLine = std::abs(rect.width()) / std::max(1.0, metrics.averageCharWidth()) + 1;
    return qsizetype(std::min(lines * perLine * 1.25, 1e9)) + 64;
}

// The first line end at or after from that follows a character of its paragraph, or the text's
// end: the document of the text up to there is the whole text's document up to that paragraph
// (a "\r\n" is never cut in two).
qsizetype paragraphEndFrom(const QString& text, qsizetype from)
{
    for (qsizetype position = std::max<qsizetype>(from, 1); position < text.size(); ++position) {
        if (isLineEnd(text.at(position)) && !isLineEnd(text.at(position - 1)))
            return position;
    }
    return text.size();
}

// The split of the text as a document of its part from the start lays it out: none when every line
// of a part that is not the whole text fits.
std::optional<SplitResult> splitTextPart(
    PrintableTextItemQt* item, RenderingDeviceQt::BoxSplitbehaviour behaviour, const QString& text, const QString& part)
{
    const bool singleLine = item->getTextItemProperties().isSingleLine();
    std::unique_ptr<QTextDocument> document(item->textDocument(QFont(), singleLine, part, true, !singleLine, nullptr));
    const QRect rect = item->getItemRect();
    document->setTextWidth(rect.width());
    const double boxHeight = rect.height();
    forceLayout(*document);

    const int textLength = int(text.size());
    int position = 0;
    double fitted = 0;
    double widest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int blockStart = position;
        int fittedInBlock = 0;
        const QTextLayout* layout = block.layout();
        for (int index = 0; index < layout->lineCount(); ++index) {
            const QTextLine line = layout->lineAt(index);
            const double bottom = fitted + line.height();
            if (bottom > boxHeight) {
                int split = 0;
                int next = 0;
                if (behaviour == RenderingDeviceQt::SplitAnyLine) {
                    split = blockStart + fittedInBlock;
                    next = split;
                } else {
                    split = blockStart;
                    if (blockStart > 0 && blockStart <= textLength && !isLineEnd(text.at(blockStart - 1))) {
                        split = 0;
                        for (int back = blockStart - 1; back >= 0; --back) {
                            if (isLineEnd(text.at(back))) {
                                split = back + 1;
                                break;
                            }
                        }
                    }
                    next = blockStart;
                }
                while (next < textLength && isLineEnd(text.at(next)))
                    ++next;
                return SplitResult(QSize(int(widest), int(fitted)), split, std::min(next, textLength));
            }
            widest = std::max(widest, line.naturalTextWidth());
            fitted = bottom;
            fittedInBlock += line.textLength();
        }
        position = afterParagraphBreak(text, position + int(block.text().size()));
    }
    if (part.size() < text.size())
        return std::nullopt;
    return SplitResult(QSize(int(widest), int(fitted)), position, 0);
}

} // namespace

RenderingDeviceQt::RenderingDeviceQt(int isRtf)
    : m_runtimeErrorCount(0)
    , m_isRtf(isRtf)
    , m_version(0)
{ }

RenderingDeviceQt::~RenderingDeviceQt() = default;

QString RenderingDeviceQt::textArgument(const char* text) const
{
    if (!text)
        return QString();
    // Outside a layout the texts are code page 1252 alone (the RTF export's), where a leading
    // 0xBF is the character it stands for.
    return m_layoutRunning ? PrintableItemBuilder::itemText(text) : StringFunctions::fromCp1252(text);
}

double RenderingDeviceQt::getFactor2Match10umResolution() const
{
    return 1.0;
}

double RenderingDeviceQt::setScale(double)
{
    return 1.0;
}

PI_Point RenderingDeviceQt::getPageSize(PI::PageOrientation orientation) const
{
    if (orientation == PI::Landscape)
        return PI_Point { 29700, 21000 };
    return PI_Point { 21000, 29700 };
}

PI_Point RenderingDeviceQt::getTextSize(const char* text, PrintableFontItem* item, PI_Point& size) const
{
    size = PI_Point {};
    const auto textItem = temporaryItem(item, textArgument(text));
    if (!textItem)
        return size;
    const TextItemProperties& properties = textItem->getTextItemProperties();
    const QRect rect = textItem->getItemRect();
    if (properties.isClipped()) {
        // Clipped texts are drawn cut to their box: the box is their size.
        size = PI_Point { rect.width(), rect.height() };
        return size;
    }
    const bool noWrap = properties.isSingleLine() || item->getRotation() != 0;
    std::unique_ptr<QTextDocument> document(
        textItem->textDocument(QFont(), properties.isSingleLine(), QString(), true, !noWrap, nullptr));
    const QSizeF natural = document->size();
    if (rect.width() > natural.width() || noWrap) {
        size = PI_Point { int(std::ceil(natural.width())), int(std::ceil(natural.height())) };
    } else {
        document->setTextWidth(rect.width() - 1);
        size = PI_Point { rect.width() - 1, int(std::ceil(document->size().height())) };
    }
    return size;
}

PI_Point RenderingDeviceQt::computeTextLineBreaks(
    const char* text, PrintableFontItem* item, std::vector<PI_TextRange>& ranges)
{
    ranges.clear();
    const auto textItem = temporaryItem(item, textArgument(text));
    if (!textItem)
        return PI_Point {};
    const QString source = textItem->getItemText();
    const PI_Rect layoutRect = item->getItemRect();
    std::unique_ptr<QTextDocument> document(textItem->textDocument(QFont(), false, source, true, false, nullptr));
    document->setTextWidth(std::abs(layoutRect.x2 - layoutRect.x1));
    forceLayout(*document);

    // Each range runs from the end of the line before it, over the paragraph break between them,
    // to the end of its line's text in the source; the range of an empty line is empty.
    double top = 0;
    double widest = 0;
    int previousEnd = 0;
    int blockStart = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        int position = blockStart;
        const QTextLayout* layout = block.layout();
        for (int index = 0; index < layout->lineCount(); ++index) {
            const QTextLine line = layout->lineAt(index);
            position += line.textLength();
            const int end = line.textLength() > 0 ? position : previousEnd;
            ranges.push_back(PI_TextRange { int32_t(top), previousEnd, end });
            previousEnd = position;
            top += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        blockStart = afterParagraphBreak(source, blockStart + int(block.text().size()));
    }
    return PI_Point { int(widest), int(top) };
}

void RenderingDeviceQt::setRenderingMode(RenderingMode) { }

PI_Point RenderingDeviceQt::splitText(const char* text, PrintableFontItem* item, PI::E_BoxBreakBehav behaviour,
    int& splitLength, int& nextPosition, SplitBehaviour*) const
{
    const auto textItem = temporaryItem(item, textArgument(text));
    if (!textItem) {
        splitLength = 0;
        nextPosition = 0;
        return PI_Point {};
    }
    const SplitResult result = splitTextQt(
        textItem.get(), behaviour == PI::BreakAtParagraph ? SplitAtParagraph : SplitAnyLine, textItem->getItemText());
    splitLength = result.getSplittedTextLen();
    nextPosition = result.getNextCharPos();
    return ToPI_Size(result.getBoundingRect());
}

SplitResult RenderingDeviceQt::splitTextQt(
    PrintableTextItemQt* item, BoxSplitbehaviour behaviour, const QString& text) const
{
    // A paragraph is laid out alike whatever follows it: the lines down to the box's bottom come
    // from a document of the paragraphs that reach it, so a long text is laid out only as far as
    // its break. A part that fits as a whole is followed by one twice as long.
    const QRect rect = item->getItemRect();
    qsizetype partEnd = paragraphEndFrom(text, firstPartLength(*item, rect));
    while (true) {
        const std::optional<SplitResult> result
            = splitTextPart(item, behaviour, text, partEnd >= text.size() ? text : text.left(partEnd));
        if (result)
            return *result;
        partEnd = paragraphEndFrom(text, 2 * partEnd);
    }
}

int RenderingDeviceQt::getFontHeight(PrintableFontItem* item) const
{
    const auto textItem = temporaryItem(item, std::nullopt);
    if (!textItem)
        return 0;
    const QFontMetricsF metrics = FontCache::metrics(textItem->getFontProperties());
    return int(std::ceil(metrics.height() + metrics.leading()));
}

int RenderingDeviceQt::getFontID(PrintableFontItem*) const
{
    return 0;
}

const char* RenderingDeviceQt::getDefaultProportionalFont(int& size) const
{
    size = 10;
    return "Arial";
}

const char* RenderingDeviceQt::getDefaultMonoSpaceFont(int& size) const
{
    size = 10;
    return "Courier new";
}

QString RenderingDeviceQt::picturePath(const QString& fileName)
{
    if (fileName.isEmpty() || fileName.startsWith(QLatin1Char('/')) || fileName.startsWith(QLatin1Char('\\'))
        || (fileName.size() > 1 && fileName.at(1) == QLatin1Char(':')))
        return QString();
    const QStringList components = fileName.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (components.contains(QStringLiteral("..")))
        return QString();
    return DirectorySymbols::applicationPath(QStringLiteral("frw")) + QDir::separator() + fileName;
}

PI_Point RenderingDeviceQt::getPictureSize(PrintableItem* item) const
{
    auto* picture = dynamic_cast<PrintItemPicture*>(item);
    if (!picture)
        return PI_Point {};
    std::unique_ptr<PrintablePictureItemQt> pictureItem(PrintableItemBuilder::createPictureItem(picture));
    if (pictureItem->isFormPicture())
        return PI_Point { -1, -1 };
    const QString name = PrintableItemBuilder::itemText(picture->getItemText());
    QString path = picturePath(name);
    if (path.isEmpty()) {
        qDebug() << "Bildname außerhalb des Bildordners abgewiesen:" << name;
        return PI_Point {};
    }
    if (!QFileInfo::exists(path))
        path = picturePath(name.toLower());
    QImageReader reader(path);
    QSize size = reader.size();
    if (!size.isValid())
        size = reader.read().size();
    if (!size.isValid() || size.isEmpty())
        return PI_Point {};
    const PI_Rect rect = picture->getItemRect();
    const int width = std::abs(rect.x2 - rect.x1);
    const int height = std::abs(rect.y2 - rect.y1);
    if (width > 0 && height > 0)
        return PI_Point { int(qint64(size.width()) * 2540 / width), int(qint64(size.height()) * 2540 / height) };
    return PI_Point { size.width(), size.height() };
}

bool RenderingDeviceQt::getMinPixelSizeIn10um(double& x, double& y) const
{
    x = 1.0;
    y = 1.0;
    return true;
}

void RenderingDeviceQt::onBeginRendering()
{
    m_layoutRunning = true;
    beginRenderingSignal();
}

void RenderingDeviceQt::onEndRendering()
{
    m_layoutRunning = false;
    endRenderingSignal();
}

void RenderingDeviceQt::onRuntimeError(const char* text, E_ErrorType type) const
{
    runtimeErrorSignal(QString::fromLatin1(text ? text : ""), type != 0);
}

void RenderingDeviceQt::onOrientationChanged(PI::PageOrientation orientation)
{
    orientationChangedSignal(orientation == PI::Landscape ? PageLayoutQt::Landscape : PageLayoutQt::Portrait);
}

int RenderingDeviceQt::getRuntimeErrorCount() const
{
    return m_runtimeErrorCount;
}

void RenderingDeviceQt::setRuntimeErrorCount(int count)
{
    m_runtimeErrorCount = count;
}

void RenderingDeviceQt::beginRenderingSignal() { }

void RenderingDeviceQt::endRenderingSignal() { }

void RenderingDeviceQt::runtimeErrorSignal(QString text, bool fatal) const
{
    qDebug() << Q_FUNC_INFO << text << fatal;
}

void RenderingDeviceQt::orientationChangedSignal(PageLayoutQt::Orientation) { }

PI_Point RenderingDeviceQt::ToPI_Size(const QSize& size) const
{
    return PI_Point { scaleX(size.width()), scaleY(size.height()) };
}

} // namespace PeQt
