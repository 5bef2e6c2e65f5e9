#include "pagerenderer.h"

#include "debuggraphicsrectitem.h"
#include "fontcache.h"
#include "graphicstextitems.h"
#include "layoutengine.h"
#include "linkitem.h"
#include "pageitem.h"
#include "printenginewidget.h"
#include "printsvgitem.h"
#include "renderingdeviceqt.h"
#include "stringfunctions.h"
#include "texteditem.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsLinearLayout>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QStyleOptionGraphicsItem>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace PeQt {

namespace {

const char* const dumpSignature
    = "void __cdecl PeQt::PageRenderer::debugOutputChilds(const class QGraphicsItem *) const";

void resetSceneRect(QGraphicsScene* scene)
{
    scene->setSceneRect(QRectF(0, 0, 1, 1));
    scene->setSceneRect(QRectF());
}

// A document lays a long text out in steps, the later ones while the event loop runs, and its
// text item learns the document's size only from the step it has seen: printed or exported at
// once, the page lost every line below the first step (the item paints no further than its
// size). The item takes its document when that is laid out whole, at its final width.
void takeLaidOutDocument(QGraphicsTextItem* item, QTextDocument* document)
{
    document->documentLayout()->documentSize();
    item->setDocument(document);
}

// Whether the items under item, on paper, are only texts drawing a line of their own under items
// that paint nothing (and the page's decorations, which never show on paper), with nothing that
// clips, fades or caches: then these texts, collected in the order the scene would draw them, can be
// drawn one after the other without the painter state the scene saves and restores around every item.
bool collectOwnLines(const PageItem* page, const QGraphicsItem* item, QList<GraphicsLineTextItem*>& lines)
{
    const QList<QGraphicsItem*> children = item->childItems();
    for (QGraphicsItem* child : children) {
        if (!child->isVisible() || (item == page && page->isDecoration(child)))
            continue;
        const QGraphicsItem::GraphicsItemFlags drawingFlags = QGraphicsItem::ItemClipsToShape
            | QGraphicsItem::ItemClipsChildrenToShape | QGraphicsItem::ItemIgnoresTransformations;
        if ((child->flags() & drawingFlags) || child->opacity() != 1.0 || child->graphicsEffect()
            || child->cacheMode() != QGraphicsItem::NoCache)
            return false;
        auto* text = qgraphicsitem_cast<GraphicsLineTextItem*>(child);
        if (text && text->childItems().isEmpty()) {
            lines.append(text);
            continue;
        }
        if (!(child->flags() & QGraphicsItem::ItemHasNoContents) || !collectOwnLines(page, child, lines))
            return false;
    }
    return true;
}

// Whether a text's background is the paper's own: white, on paper drawn as vectors.
bool backgroundIsPaper(const PrintableTextItemQt& item, const DisplayOptions& options)
{
    const QColor colour = item.getTextItemProperties().getItemBackgroundColor();
    return options.renderForPrinter() && !options.renderAsBitmap() && colour.rgb() == QColor(Qt::white).rgb();
}

// The box behind a text, as large as the item's rectangle. A background that is the paper's own
// gets neither pen nor brush.
QGraphicsRectItem* createTextBackground(
    const PrintableTextItemQt& item, const DisplayOptions& options, QGraphicsItem* page)
{
    auto* background = new QGraphicsRectItem(QRectF(item.getItemRect()), page);
    background->setPen(Qt::NoPen);
    const QColor colour = item.getTextItemProperties().getItemBackgroundColor();
    if (backgroundIsPaper(item, options)) {
        background->setBrush(Qt::NoBrush);
        // Neither pen nor brush: nothing to paint (a PDF would still get the painter's state for it).
        background->setFlag(QGraphicsItem::ItemHasNoContents);
    } else {
        background->setBrush(QBrush(colour, Qt::SolidPattern));
    }
    return background;
}

// A clipped text of more than one character: its box clips the text, a box of several lines is cut
// to whole lines, and a text without line feeds loses the characters at its end that do not fit
// the box's width. Returns the text to show.
QString clipTextBox(
    QGraphicsRectItem& box, const TextItemProperties& properties, const QFont& font, const QString& text)
{
    box.setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    if (!properties.isSingleLine()) {
        const QFontMetrics metrics(font);
        const int lineSpacing = metrics.lineSpacing();
        const int rest = lineSpacing ? int(box.rect().height()) % lineSpacing : 0;
        const qreal height = box.rect().height() - rest + metrics.leading();
        if (height > 0) {
            QRectF rect = box.rect();
            rect.setHeight(height);
            box.setRect(rect);
        }
    }
    if (text.contains(QLatin1Char('\n')))
        return text;
    return cutTextToWidth(text, QFontMetricsF(font), box.rect().width());
}

// Where the text box goes so that, turned by the item's rotation, the text stands in the item's
// rectangle, moved left by the item's padding. The rotation is taken modulo 360 with its sign kept;
// a negative one gets no adjustment of its quarter.
QPointF textBoxPosition(const TextItemProperties& properties, const QRect& itemRect)
{
    const int rotation = properties.getRotation() % 360;
    const float angle = float(rotation) / 180.0f * float(M_PI);
    const QRectF normalized = QRectF(itemRect.normalized());
    QPointF position = normalized.topLeft();
    const qreal w = normalized.width();
    const qreal h = normalized.height();
    const qreal W = itemRect.width();
    const qreal H = itemRect.height();
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    if (rotation == 90) {
        position.rx() += w - h;
    } else if (rotation > 90 && rotation <= 180) {
        position.rx() += W * c;
        position.ry() += h - H * (c + 1);
    } else if (rotation > 180 && rotation < 270) {
        position.rx() += W * c - h * s;
        position.ry() += W * s - h * c;
    } else if (rotation == 270) {
        position.rx() += h;
        position.ry() += h;
    } else if (rotation > 270 && rotation < 360) {
        position.rx() += -h * s;
        position.ry() += -W * s;
    }
    position.rx() += h * s;
    position.rx() -= properties.getHorizontalPadding();
    return position;
}

// Turns the text box by the item's rotation and places it.
void placeTextBox(QGraphicsRectItem& box, const TextItemProperties& properties, const QRect& itemRect)
{
    box.setRotation(properties.getRotation() % 360);
    box.setPos(textBoxPosition(properties, itemRect));
}

// Where a text of the given height stands in its box of height h, as its vertical alignment says.
qreal textTop(const TextItemProperties& properties, qreal h, qreal textHeight)
{
    if (properties.getVerticalAlignment() == Qt::AlignBottom)
        return h - textHeight;
    if (properties.getVerticalAlignment() == Qt::AlignVCenter)
        return (h - textHeight) * 0.5;
    return 0;
}

// Gives the text item the printable item's debug information and puts it under parent.
template<class Text> Text* adoptText(std::unique_ptr<Text> text, const PrintableTextItemQt& item, QGraphicsItem* parent)
{
    if (item.getDebugInterface())
        text->createDebugInterfaceIfNotExists(item);
    text->setParentItem(parent);
    return text.release();
}

// A text that is not one plain line, drawn through the item's own document laid out in the given
// width. oldWidth: the document's text width before that one was given.
GraphicsNormalTextItem* createDocumentText(const PrintableTextItemQt& item, const QFont& font, const QString& text,
    qreal width, bool colourText, QGraphicsItem* box, qreal& oldWidth)
{
    auto* textItem = new GraphicsNormalTextItem(box);
    if (item.getDebugInterface())
        textItem->createDebugInterfaceIfNotExists(item);
    // The text goes into the item's own document, which has its final width before the text comes:
    // the text is then laid out once, whole, and the item learns the document's full size from that
    // layout (a new document given to the item would be laid out a second time for its cursor).
    QTextDocument* document = textItem->document();
    oldWidth = document->textWidth();
    // Complete printouts rest on this order, text width first and then the text: the other way
    // round, lines of a flowing text go missing on paper. The documentSize() call below does not
    // carry it; keep the order when tidying up.
    document->setTextWidth(width);
    const bool singleLine = item.getTextItemProperties().isSingleLine();
    item.writeTextDocument(document, font, singleLine, text, colourText, !singleLine);
    document->documentLayout()->documentSize();
    return textItem;
}

// A form's text of one character is a simple text item, centred in its box unless its alignment
// puts it at an edge.
void createFormCharacter(QGraphicsRectItem& box, const PrintableTextItemQt& item, const QString& text,
    const QFont& itemFont, bool bold, bool colourText)
{
    const TextItemProperties& properties = item.getTextItemProperties();
    auto* single = new GraphicsVerySimpleTextItem(text, &box);
    QFont font = itemFont;
    if (bold)
        font.setWeight(QFont::Bold);
    single->setFont(font);
    if (colourText)
        single->setBrush(QBrush(item.getItemColor(), Qt::SolidPattern));
    single->setPen(Qt::NoPen);
    QRectF rect = single->boundingRect();
    const QRectF boxRect = box.boundingRect();
    rect.moveCenter(boxRect.center());
    if (properties.getVerticalAlignment() == Qt::AlignTop)
        rect.moveTop(0);
    else if (properties.getVerticalAlignment() == Qt::AlignBottom)
        rect.moveBottom(boxRect.bottom());
    if (properties.getHorizontalAlignment() == Qt::AlignLeft)
        rect.moveLeft(0);
    else if (properties.getHorizontalAlignment() == Qt::AlignRight)
        rect.moveRight(boxRect.right());
    single->setPos(rect.topLeft());
}

// An underlined text draws its underline through a copy of itself in transparent glyphs: a light
// font, stretched until the copy is at least as wide as the text in its own font (textFont), lays
// the underline under the whole text. oldWidth: the text width of the text's document before the
// box's width was given, -1 for none; the copy takes it when it is higher than the box at the box's width.
void createUnderlineCopy(QGraphicsRectItem& box, const PrintableTextItemQt& item, const QString& text,
    const QFont& textFont, qreal oldWidth, bool colourText)
{
    const TextItemProperties& properties = item.getTextItemProperties();
    // The size of the item, not of its box: a clipped box may have been cut to whole lines.
    const QSizeF size = QRectF(item.getItemRect().normalized()).size();
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal advance = QFontMetricsF(textFont).horizontalAdvance(QStringLiteral("I"));
    auto* underline = new QGraphicsTextItem(&box);
    underline->setPos(0, advance / 3.5);
    QTextDocument* copy = underline->document();
    copy->setDocumentMargin(0);
    copy->setTextWidth(w);
    if (copy->size().height() > h)
        copy->setTextWidth(oldWidth);
    if (properties.isSingleLine()) {
        QTextOption option = copy->defaultTextOption();
        option.setWrapMode(QTextOption::NoWrap);
        copy->setDefaultTextOption(option);
    }
    QFont underlineFont = textFont;
    underlineFont.setUnderline(true);
    if (underlineFont.weight() > 500)
        underlineFont.setWeight(QFont::Light);
    underlineFont.setStretch(100);
    const qreal textWidth = QFontMetricsF(textFont).horizontalAdvance(text);
    while (QFontMetricsF(underlineFont).horizontalAdvance(text) < textWidth && underlineFont.stretch() < 4000)
        underlineFont.setStretch(underlineFont.stretch() + 1);
    underline->setFont(underlineFont);
    QTextCursor cursor(copy);
    QTextCharFormat characterFormat;
    characterFormat.setForeground(QBrush(Qt::transparent, Qt::SolidPattern));
    characterFormat.setFont(underlineFont, QTextCharFormat::FontPropertiesAll);
    if (colourText)
        characterFormat.setUnderlineColor(item.getItemColor());
    cursor.setBlockCharFormat(characterFormat);
    QTextBlockFormat blockFormat;
    blockFormat.setAlignment(Qt::Alignment(properties.getHorizontalAlignment()) | properties.getVerticalAlignment());
    blockFormat.setTopMargin(0);
    blockFormat.setBottomMargin(0);
    blockFormat.setLeftMargin(0);
    blockFormat.setRightMargin(0);
    cursor.setBlockFormat(blockFormat);
    cursor.insertText(text, characterFormat);
    takeLaidOutDocument(underline, copy);
}

// The progress of building pages: a dialog that the user may cancel. A single page is built
// before a progress dialog would show itself: it gets none.
class PageProgress
{
public:
    PageProgress(int firstPage, int lastPage, int pageCount, QWidget* parent)
        : m_step(std::max(pageCount / 100, 1))
    {
        if (lastPage > firstPage) {
            m_dialog = std::make_unique<QProgressDialog>(
                QStringLiteral("Die Seiten für die Druckausgabe werden gerade aufbereitet..."),
                QStringLiteral("Abbrechen"), 0, pageCount, parent);
            m_dialog->setWindowTitle(QStringLiteral("Seitenaufbereitung"));
            m_dialog->setWindowModality(Qt::WindowModal);
        }
        m_sinceShown.start();
    }

    // The page of this 0-based index is built; false when the user cancelled. A modal progress
    // dialog handles the pending events with every value it is given and, once shown, paints
    // itself: it is given the first and the last page, and in between a new value when its bar
    // moves on by a percent and a tenth of a second has passed.
    bool pageBuilt(int index, bool firstOrLast)
    {
        if (!m_dialog)
            return true;
        if (firstOrLast || (index - m_shown >= m_step && m_sinceShown.elapsed() >= 100)) {
            m_dialog->setValue(index);
            m_shown = index;
            m_sinceShown.restart();
        }
        return !m_dialog->wasCanceled();
    }

    // Closes the dialog; false when the user cancelled.
    bool finish()
    {
        if (!m_dialog)
            return true;
        const bool cancelled = m_dialog->wasCanceled();
        m_dialog->close();
        return !cancelled;
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    const int m_step;
    int m_shown = 0;
    QElapsedTimer m_sinceShown;
};

// Moves the items of the page by the render unit's adjustment (layout units); the page's
// decorations stay. Returns the rectangle the items then take on the page.
QRectF shiftByAdjustment(PageItem* page, const QPoint& adjustment)
{
    QRectF itemsRect;
    const QList<QGraphicsItem*> children = page->childItems();
    for (QGraphicsItem* child : children) {
        if (page->isDecoration(child))
            continue;
        child->moveBy(adjustment.x(), adjustment.y());
        itemsRect |= rectOnPage(child);
    }
    return itemsRect;
}

// A page whose items fit the printer's printable area (turned for a landscape page) is moved so
// that the corner of that area becomes the page's origin; a page whose items do not fit stays.
void fitToPrinter(PageItem* page, const QRectF& itemsRect, const QPrinter& printer)
{
    const QPageLayout printerLayout = printer.pageLayout();
    QRectF printable = printerLayout.paintRect(QPageLayout::Millimeter);
    if (page->pageLayout() == Qt::Horizontal)
        printable.setSize(printable.size().transposed());
    const QMarginsF margins = printerLayout.margins(QPageLayout::Millimeter);
    printable.adjust(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    printable = QRectF(printable.x() * 100, printable.y() * 100, printable.width() * 100, printable.height() * 100);
    if (!printable.contains(itemsRect))
        return;
    const int dx = -std::min(int(printable.left()), int(itemsRect.left()));
    const int dy = -std::min(int(printable.top()), int(itemsRect.top()));
    const QList<QGraphicsItem*> children = page->childItems();
    for (QGraphicsItem* child : children)
        child->moveBy(dx, dy);
}

QString fileLine(const QString& file, int line)
{
    return file + QLatin1Char('(') + QString::number(line) + QLatin1Char(')');
}

} // namespace

PageRenderer::PageRenderer(LinkResolver* resolver, QObject* parent)
    : QGraphicsScene(parent)
    , m_layoutEngine(std::make_shared<LayoutEngine>())
    , m_renderingDevice(new RenderingDeviceQt(0))
    , m_textMeasures(std::make_unique<TextMeasures>())
    , m_linkResolver(resolver)
{
    setObjectName(QStringLiteral("PageRenderer"));
    layOutAlone();
}

PageRenderer::~PageRenderer()
{
    clearItems();
    delete m_renderingDevice;
    // The layout engine goes with the last scene that reads its pages.
    setLayoutEngine(nullptr);
}

void PageRenderer::setLayoutEngine(std::shared_ptr<LayoutEngine> engine)
{
    if (m_layoutEngine)
        QObject::disconnect(m_layoutEngine.get(), nullptr, this, nullptr);
    m_layoutEngine = std::move(engine);
}

void PageRenderer::layOutAlone()
{
    // Pages that another scene still reads stay with it: this scene goes on in a new engine.
    if (m_layoutEngine.use_count() > 1)
        setLayoutEngine(std::make_shared<LayoutEngine>());
    m_layoutEngine->setRootNode(m_rootNode);
    m_layoutEngine->setDebugMode(m_debugMode);
    connect(m_layoutEngine.get(), &LayoutEngine::RenderUnitLayouted, this, &PageRenderer::RenderUnitLayouted,
        Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
}

bool borrowShownLayout(PageRenderer& scene, PageRenderer& shown, const QList<RenderUnit>& units)
{
    if (&scene == &shown || !shown.m_laidOutWith || shown.pageCount() <= 0 || shown.m_laidOutRoot != scene.m_rootNode
        || !(shown.m_laidOutUnits == units))
        return false;
    // The data manager is given the same values; whether the pages are for a printer changes the
    // texts of a form only.
    LayoutEngineOptions wanted = scene.m_options.layoutEngineOptions();
    if (!shown.isForm())
        wanted.renderForPrinter = shown.m_laidOutWith->renderForPrinter;
    if (!(wanted == *shown.m_laidOutWith))
        return false;
    scene.clearPages();
    scene.setLayoutEngine(shown.m_layoutEngine);
    scene.m_pageUnits = shown.m_pageUnits;
    scene.m_laidOutWith.reset();
    return true;
}

void PageRenderer::clearItems()
{
    // An item added to the scene waits in a list of the scene's until the scene polishes it on the
    // next turn of the event loop, and an item removed before that is looked up in that list: a
    // clear of the thousands of items of a long document that were never polished (built and
    // closed without the event loop running) took time growing with the square of their number.
    // The scene's queued calls (that polishing among them) are delivered first.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    clear();
}

void PageRenderer::clearPages()
{
    clearItems();
    m_pages.clear();
    m_debugRects.clear();
    resetSceneRect(this);
}

bool PageRenderer::layout(const QList<RenderUnit>& units, bool clearScene)
{
    if (clearScene) {
        clearPages();
        auto* container = new QGraphicsWidget;
        auto* column = new QGraphicsLinearLayout(Qt::Vertical);
        column->setContentsMargins(m_marginLeft, m_marginTop, m_marginRight, m_marginBottom);
        column->setSpacing(m_pageSpacing);
        container->setLayout(column);
        auto* placeholder = new PageItem(!m_options.renderForPrinter());
        addItem(placeholder);
        column->addItem(placeholder);
        column->setAlignment(placeholder, Qt::AlignCenter);
        column->activate();
        addItem(container);
        setSceneRect(itemsBoundingRect());
        if (!views().isEmpty()) {
            views().constFirst()->viewport()->repaint();
            QCoreApplication::processEvents();
        }
    }
    layOutAlone();
    m_laidOutWith.reset();
    const LayoutEngineOptions options = m_options.layoutEngineOptions();
    if (m_layoutEngine->doLayout(units, options, *m_renderingDevice) > 0) {
        m_laidOutUnits = units;
        m_laidOutRoot = m_rootNode;
        m_laidOutWith = options;
        return true;
    }
    // The layout has released the pages (and the data manager its items) that the shown page items
    // point into: fields, links and texts of the old pages must not stay in the scene.
    if (!clearScene)
        clearPages();
    return false;
}

void PageRenderer::RenderUnitLayouted(PeQt::RenderUnit ru, int firstPage, int lastPage)
{
    if (firstPage < 0 || lastPage < firstPage)
        return;
    if (m_pageUnits.size() < std::size_t(lastPage) + 1)
        m_pageUnits.resize(std::size_t(lastPage) + 1);
    for (int index = firstPage; index <= lastPage; ++index)
        m_pageUnits[std::size_t(index)] = ru;
}

const RenderUnit* PageRenderer::renderUnitOfPage(int index) const
{
    if (index < 0 || std::size_t(index) >= m_pageUnits.size() || !m_pageUnits[std::size_t(index)])
        return nullptr;
    return &*m_pageUnits[std::size_t(index)];
}

bool PageRenderer::showPages(int firstPage, int lastPage)
{
    clearPages();
    // The printed pages stand one below the other, without margins or spacing, each centred in the
    // column as wide as the widest page; a printer takes each page by itself. The shown pages go
    // into a column layout with the margins and spacing of the view.
    const bool forPrinter = m_options.renderForPrinter();
    QGraphicsWidget* container = nullptr;
    QGraphicsLinearLayout* column = nullptr;
    if (!forPrinter) {
        container = new QGraphicsWidget;
        column = new QGraphicsLinearLayout(Qt::Vertical);
        container->setLayout(column);
        column->setContentsMargins(m_marginLeft, m_marginTop, m_marginRight, m_marginBottom);
        column->setSpacing(m_pageSpacing);
    }

    const LayoutedPagesQt& pages = m_layoutEngine->getLayoutedPages();
    const int count = pages.getPageCount();
    QWidget* dialogParent = QApplication::activeModalWidget();
    if (!dialogParent)
        dialogParent = qobject_cast<QWidget*>(parent());
    PageProgress progress(firstPage, lastPage, count, dialogParent);

    QPrinter* printer = m_options.printer();
    const int first = std::max(firstPage - 1, 0);
    for (int index = first; index <= lastPage - 1 && index < count; ++index) {
        const PageLayoutQt& pageLayout = pages.getPage(index);
        auto* page = new PageItem(!forPrinter);
        addItem(page);
        m_pages.append(page);
        page->setPageLayout(pageLayout.getOrientation() == PageLayoutQt::Landscape ? Qt::Horizontal : Qt::Vertical);
        createPageItems(page, pageLayout);

        const RenderUnit* unit = renderUnitOfPage(index);
        page->setProperty("displayName", unit ? unit->displayName() : QString());
        const QRectF itemsRect = shiftByAdjustment(page, unit ? unit->adjustment() * 100 : QPoint());
        if ((!pageLayout.isForm() || m_options.imageMode() != LayoutEngineOptions::NoImages) && forPrinter && printer
            && !itemsRect.isEmpty())
            fitToPrinter(page, itemsRect, *printer);

        if (column) {
            column->addItem(page);
            column->setAlignment(page, Qt::AlignCenter);
        }
        if (!progress.pageBuilt(index, index == first || index >= lastPage - 1 || index + 1 >= count))
            break;
    }
    if (container) {
        addItem(container);
        column->activate();
    } else {
        placePrintedPages();
    }
    setSceneRect(itemsBoundingRect());
    debugOutputPages();
    return progress.finish();
}

// Each printable item of the page becomes its graphics items, children of the page; in debug mode
// on screen each gets its outline first.
void PageRenderer::createPageItems(PageItem* page, const PageLayoutQt& pageLayout)
{
    const bool forPrinter = m_options.renderForPrinter();
    for (IPrintableItemQt* item : pageLayout.getItemList()) {
        if (!item)
            continue;
        const IPrintableItemQt::ItemType type = item->getItemType();
        if (m_debugMode && !forPrinter) {
            auto* outline = new DebugGraphicsRectItem(QRectF(item->getItemRect()), page);
            outline->setAcceptHoverEvents(true);
            outline->setOpacity(0.5);
            outline->setPen(QPen(QBrush(debugItemColor(type)), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            outline->setVisible(true);
            outline->setZValue(10);
            m_debugRects.append(outline);
        }
        switch (type) {
        case IPrintableItemQt::Text: {
            auto* text = static_cast<const PrintableTextItemQt*>(item);
            if (m_testMode == 1) {
                auto* outline = new QGraphicsRectItem(QRectF(text->getItemRect()), page);
                outline->setPen(QPen(Qt::black));
            } else if (text->isWebLink()) {
                createWebLinkItem(text, page);
            } else {
                createTextItem(text, page);
            }
            break;
        }
        case IPrintableItemQt::Line:
            createLineItem(static_cast<const PrintableLineItemQt*>(item), page);
            break;
        case IPrintableItemQt::Picture:
            if (m_options.imageMode() != LayoutEngineOptions::NoImages) {
                createPictureItem(static_cast<const PrintablePictureItemQt*>(item), page,
                    forPrinter && m_options.printer() != nullptr, m_options.renderAsBitmap());
                page->setForm(true);
            }
            break;
        case IPrintableItemQt::Hover:
            createHoverItem(static_cast<const PrintableHoverItemQt*>(item), page);
            break;
        case IPrintableItemQt::TextEdit:
        case IPrintableItemQt::TextEditFlagged:
            createTextEditItem(static_cast<const PrintableTextEditItemQt*>(item), page, pageLayout);
            break;
        }
    }
}

void PageRenderer::placePrintedPages()
{
    qreal columnWidth = 0;
    for (const PageItem* page : std::as_const(m_pages))
        columnWidth = std::max(columnWidth, page->minimumWidth());
    qreal top = 0;
    for (PageItem* page : std::as_const(m_pages)) {
        const QSizeF size = page->minimumSize();
        page->setGeometry(QRectF(QPointF((columnWidth - size.width()) / 2, top), size));
        top += size.height();
    }
}

void PageRenderer::renderPage(QPainter* painter, const QRectF& target, const QRectF& source, PageItem* page)
{
    if (!page || source.isEmpty())
        return;
    const qreal ratio = std::min(target.width() / source.width(), target.height() / source.height());
    painter->save();
    // A page alone in view whose items all lie on it needs no clip; the clip would be written out
    // again with every item's state in a PDF, and texts on a printer test themselves against it one
    // by one. Other pages still shown (outside a printed range) are kept off the paper by the clip.
    bool clip = std::any_of(m_pages.cbegin(), m_pages.cend(),
        [page](const PageItem* other) { return other != page && other->isVisible(); });
    if (!clip) {
        QRectF drawn;
        const QList<QGraphicsItem*> children = page->childItems();
        for (const QGraphicsItem* child : children) {
            if (!page->isDecoration(child))
                drawn |= drawnRectOnPage(child);
        }
        clip = !source.contains(page->mapRectToScene(drawn));
    }
    if (clip)
        painter->setClipRect(target, Qt::IntersectClip);
    painter->setWorldTransform(QTransform()
                                   .translate(target.left(), target.top())
                                   .scale(ratio, ratio)
                                   .translate(-source.left(), -source.top()),
        true);
    drawBackground(painter, source);
    // A printed page of plain lines is drawn line by line: the scene would save and restore the
    // painter around each item, and a PDF gets each state change written out.
    QList<GraphicsLineTextItem*> lines;
    if (paintsOnPaper(painter) && page->opacity() == 1.0 && !page->graphicsEffect() && !page->autoFillBackground()
        && !page->isWindow() && collectOwnLines(page, page, lines)) {
        // Drawing no items still gives the scene its chance to polish newly added items, as a
        // drawing of the page would.
        drawItems(painter, 0, nullptr, nullptr);
        // A line that is only moved on the page, by whole scene units, is drawn at its place under the
        // page's own transform: a PDF then gets no transform and painter state of its own for each
        // line. The whole units keep the clip's rounding what it is in the line's own coordinates.
        const QTransform view = painter->worldTransform();
        const QPen pen = painter->pen();
        const auto whole = [](qreal value) { return value == std::floor(value); };
        for (GraphicsLineTextItem* line : std::as_const(lines)) {
            const QTransform placed = line->sceneTransform();
            if (placed.type() <= QTransform::TxTranslate && whole(placed.dx()) && whole(placed.dy())) {
                if (painter->worldTransform() != view)
                    painter->setWorldTransform(view);
                line->paintAt(painter, QPointF(placed.dx(), placed.dy()));
                continue;
            }
            painter->setWorldTransform(placed * view);
            QStyleOptionGraphicsItem option;
            option.exposedRect = line->boundingRect();
            line->paint(painter, &option, nullptr);
        }
        painter->setWorldTransform(view);
        painter->setPen(pen);
    } else {
        QGraphicsItem* items[] = { page };
        const QStyleOptionGraphicsItem options[1];
        drawItems(painter, 1, items, options);
    }
    drawForeground(painter, source);
    painter->restore();
}

int PageRenderer::pageCount() const
{
    return m_layoutEngine->getLayoutedPages().getPageCount();
}

const PageItem* PageRenderer::getPage(int page) const
{
    if (page < 1 || page > m_pages.size())
        return nullptr;
    return m_pages.at(page - 1);
}

PageItem* PageRenderer::getPage(int page)
{
    return const_cast<PageItem*>(std::as_const(*this).getPage(page));
}

const PageItem* PageRenderer::getPage(QGraphicsItem* item) const
{
    for (; item; item = item->parentItem()) {
        if (auto* page = dynamic_cast<PageItem*>(item))
            return page;
    }
    return nullptr;
}

int PageRenderer::indexOf(const PageItem* page) const
{
    const qsizetype index = m_pages.indexOf(const_cast<PageItem*>(page));
    return index < 0 ? -1 : int(index) + 1;
}

const PageItem* PageRenderer::pageAt(const QPoint& point) const
{
    const PageItem* nearest = nullptr;
    qreal best = 0;
    for (const PageItem* page : m_pages) {
        const QPointF centre = page->sceneBoundingRect().center();
        const qreal distance = std::abs(centre.x() - point.x()) + std::abs(centre.y() - point.y());
        if (!nearest || distance < best) {
            nearest = page;
            best = distance;
        }
    }
    return nearest;
}

int PageRenderer::getIndexOfFirstPrintableItem(const PageItem*) const
{
    return 0;
}

QRectF PageRenderer::getPrintableItemsRect(const PageItem* page) const
{
    QRectF rect;
    if (!page)
        return rect;
    const QList<QGraphicsItem*> children = page->childItems();
    for (qsizetype index = getIndexOfFirstPrintableItem(page); index < children.size(); ++index) {
        const QGraphicsItem* child = children.at(index);
        if (page->isDecoration(child))
            continue;
        rect |= rectOnPage(child);
    }
    return rect;
}

bool PageRenderer::isForm() const
{
    return m_layoutEngine->getLayoutedPages().isForm();
}

bool PageRenderer::currentRenderUnitCanBeExportedToRTF() const
{
    return !isForm();
}

const PrintInterface* PageRenderer::getPrintInterface() const
{
    return &m_layoutEngine->getPrintInterface();
}

void PageRenderer::setRootNode(Node* node)
{
    if (node == m_rootNode)
        return;
    m_rootNode = node;
    // A reader of another scene's pages leaves that scene's engine as it is; it gives the node to
    // an engine of its own when it lays out.
    if (m_layoutEngine.use_count() == 1)
        m_layoutEngine->setRootNode(node);
}

void PageRenderer::setOptions(const DisplayOptions& options)
{
    if (!applyNewOptionsNeedRerendering(options))
        return;
    QObject* widget = parent();
    if (widget && widget->metaObject()->indexOfSlot("reRender()") >= 0)
        QMetaObject::invokeMethod(widget, "reRender", Qt::AutoConnection);
}

bool PageRenderer::applyNewOptionsNeedRerendering(const DisplayOptions& options)
{
    // Options that compare equal may still differ in a flag the comparison leaves out: they are
    // always taken, and only a real difference asks for a new rendering.
    const bool changed = !(options == m_options);
    m_options = options;
    return changed;
}

void PageRenderer::setRenderForPrinter(bool on)
{
    DisplayOptions options(m_options.highlightHoverItems(), m_options.PrintFormTextAlwaysInBlack(),
        m_options.BoldFontInForm(), m_options.renderAsBitmap(), on, m_options.imageMode(), m_options.fillGridBox());
    if (on && m_options.printer())
        options.setPrinter(m_options.printer());
    m_options = options;
    setOptions(m_options);
}

void PageRenderer::setMargins(double left, double top, double right, double bottom)
{
    m_marginLeft = int(left);
    m_marginTop = int(top);
    m_marginRight = int(right);
    m_marginBottom = int(bottom);
}

void PageRenderer::setPageSpacing(double spacing)
{
    if (spacing != m_pageSpacing)
        m_pageSpacing = spacing;
}

void PageRenderer::setDebugMode(bool on)
{
    if (on == m_debugMode)
        return;
    m_debugMode = on;
    if (m_layoutEngine.use_count() == 1)
        m_layoutEngine->setDebugMode(on);
    for (DebugGraphicsRectItem* outline : std::as_const(m_debugRects))
        outline->setVisible(on);
}

void PageRenderer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (auto* field = dynamic_cast<TextEditItem*>(focusItem())) {
        if (itemAt(event->scenePos(), QTransform()) != field)
            setFocusItem(nullptr, Qt::OtherFocusReason);
    }
    QGraphicsScene::mousePressEvent(event);
}

void PageRenderer::createTextItem(const PrintableTextItemQt* item, QGraphicsItem* page)
{
    const TextItemProperties& properties = item->getTextItemProperties();
    const bool form = isForm();
    const bool colourText = !(m_options.PrintFormTextAlwaysInBlack() && form);
    const QRect itemRect = item->getItemRect();
    const QSizeF size = QRectF(itemRect.normalized()).size();
    const qreal w = size.width();
    const qreal h = size.height();

    const QFont itemFont = FontCache::font(item->getFontProperties());
    QString text = item->getItemText();
    QFont font = itemFont;
    const bool underlined = font.underline();
    font.setUnderline(false);
    if (m_options.BoldFontInForm() && form)
        font.setWeight(QFont::Bold);
    // The width the text is laid out in: the box's, or what the text needs when that is more.
    auto textWidth
        = [&] { return std::max(w, qreal(minimumTextSize(item->getItemText(), item, *m_textMeasures).width())); };

    // On a page that is only printed, a plain line over the paper with nothing else to draw is one
    // item: its box and its background, which paint nothing, are left out. A text refused here is
    // drawn through its document.
    const bool mayStandAlone = m_printOnly && colourText && properties.getRotation() % 360 == 0
        && !properties.isClipped() && !underlined && !(text.size() == 1 && form) && backgroundIsPaper(*item, m_options);
    if (mayStandAlone) {
        if (std::unique_ptr<GraphicsLineTextItem> line
            = GraphicsLineTextItem::create(*item, font, text, textWidth(), *m_textMeasures, true)) {
            const QPointF position = textBoxPosition(properties, itemRect);
            const qreal top = textTop(properties, h, line->boundingRect().height());
            line->setPos(position.x(), position.y() + top);
            line->setPlaceOnPage(QRectF(itemRect).translated(-line->pos()), QRectF(0, -top, w, h));
            adoptText(std::move(line), *item, page);
            return;
        }
    }

    QGraphicsRectItem* background = createTextBackground(*item, m_options, page);
    auto* box = new QGraphicsRectItem(QRectF(0, 0, w, h), background);
    box->setFlag(QGraphicsItem::ItemHasNoContents);
    box->setPen(Qt::NoPen);
    if (properties.isClipped() && text.size() > 1)
        text = clipTextBox(*box, properties, itemFont, text);
    placeTextBox(*box, properties, itemRect);

    if (text.size() == 1 && form) {
        createFormCharacter(*box, *item, text, itemFont, m_options.BoldFontInForm(), colourText);
        return;
    }

    const qreal width = textWidth();
    qreal oldWidth = -1;
    // A plain one-line text is laid out and drawn as that line, without a document and its editing
    // machinery around it: on paper and in the preview alike, where a long printout would otherwise
    // hold a document for each of its texts for as long as it is shown.
    std::unique_ptr<GraphicsLineTextItem> line;
    if (colourText && !mayStandAlone)
        line = GraphicsLineTextItem::create(*item, font, text, width, *m_textMeasures, m_printOnly);
    QGraphicsItem* shown = nullptr;
    if (line)
        shown = adoptText(std::move(line), *item, box);
    else
        shown = createDocumentText(*item, font, text, width, colourText, box, oldWidth);
    shown->setY(textTop(properties, h, shown->boundingRect().height()));

    if (underlined)
        createUnderlineCopy(*box, *item, text, font, oldWidth, colourText);
}

void PageRenderer::createWebLinkItem(const PrintableTextItemQt* item, QGraphicsItem* page)
{
    auto* link = new WebLinkItem(item->getItemText(), QRectF(item->getItemRect()), page);
    link->setBrush(m_hoverBrush);
    link->setCursor(m_hoverCursor);
    link->setZValue(1);
}

void PageRenderer::createLineItem(const PrintableLineItemQt* item, QGraphicsItem* page)
{
    const int count = item->getLinesCount();
    const int thickness = item->getLineHeight();
    if (count <= 0)
        return;
    const QRect rect = item->getItemRect();
    const QPen pen(QBrush(item->getItemColor()), thickness);
    const qreal x1 = rect.left() + thickness / 2.0;
    const qreal x2 = rect.right() - thickness / 2.0;
    const qreal gap
        = qreal(rect.height() - item->getTopPadding() - item->getBottomPadding() - count * thickness) / count;
    qreal y = rect.top() + item->getTopPadding() + thickness / 2.0;
    for (int line = 0; line < count; ++line) {
        auto* lineItem = new QGraphicsLineItem(x1, y, x2, y, page);
        lineItem->setPen(pen);
        y += thickness + gap;
    }
}

void PageRenderer::createPictureItem(
    const PrintablePictureItemQt* item, QGraphicsItem* page, bool forPrinter, bool asBitmap)
{
    QString name = item->getFileName();
    name.remove(QLatin1String("_grau"));
    // The name comes from the print description: it may only name a file below the picture folder.
    const QString path = RenderingDeviceQt::picturePath(name);
    if (path.isEmpty() || !QFileInfo::exists(path))
        qDebug() << "cannot add picture" << item->getFileName() << ": file not found.";

    const QRect rect = item->getItemRect();
    QGraphicsItem* picture = nullptr;
    PrintSvgItem* formPicture = nullptr;
    if (item->isFormPicture()) {
        formPicture = new PrintSvgItem(page);
        formPicture->setScale(35.28);
        if (!path.isEmpty())
            formPicture->load(path, forPrinter, asBitmap);
        picture = formPicture;
    } else {
        const QPixmap pixmap = path.isEmpty() ? QPixmap() : QPixmap(path);
        auto* pixmapItem = new QGraphicsPixmapItem(pixmap, page);
        if (!pixmap.isNull()) {
            pixmapItem->setTransform(
                QTransform::fromScale(qreal(rect.width()) / pixmap.width(), qreal(rect.height()) / pixmap.height()));
        }
        picture = pixmapItem;
    }
    picture->setZValue(-2);
    QPointF position = rect.topLeft();
    if (formPicture && formPicture->property("ohneRahmen").toBool()) {
        if (formPicture->isCropped()) {
            const QRect crop = formPicture->getCropRect();
            position = QPointF(std::trunc(crop.left() * 8.82), std::trunc(crop.top() * 8.82));
            if (rect.left() != 0)
                position.setX(rect.left());
            if (rect.top() != 0)
                position.setY(rect.top());
        } else {
            qDebug() << "Formular sollte in FormularCropRects.ini sein!";
        }
    }
    picture->setPos(position);
}

void PageRenderer::createHoverItem(const PrintableHoverItemQt* item, QGraphicsItem* page)
{
    auto* link = new LinkItem(item->getNavigationTarget(), m_linkResolver, QRectF(item->getItemRect()), page);
    link->setBrush(m_hoverBrush);
    link->setCursor(m_hoverCursor);
    link->setZValue(1);
}

void PageRenderer::createTextEditItem(
    const PrintableTextEditItemQt* item, QGraphicsItem* page, const PageLayoutQt& pageLayout)
{
    const QRect rect = item->getItemRect();
    auto* field = new TextEditItem(
        item->getItem(), QRectF(0, 0, rect.width(), rect.height()), page, const_cast<PageLayoutQt*>(&pageLayout));
    field->setPos(rect.topLeft());
    field->setHoverBrush(m_textEditHoverBrush);
    field->setFocusBrush(m_textEditBrush);
    field->setCursor(m_textEditCursor);
    field->setZValue(1);
}

void PageRenderer::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (!m_debugMode)
        return;
    // The uppermost text of a printable item, drawn through its document or as a line of its own.
    const PrintDebugImplementation* textItem = nullptr;
    QString shown;
    const QList<QGraphicsItem*> found = items(event->scenePos(), Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem* item : found) {
        if (const auto* document = dynamic_cast<GraphicsNormalTextItem*>(item)) {
            textItem = document;
            shown = document->toPlainText();
            break;
        }
        if (const auto* line = qgraphicsitem_cast<GraphicsLineTextItem*>(item)) {
            textItem = line;
            shown = line->text();
            break;
        }
    }
    if (!textItem) {
        QGraphicsScene::contextMenuEvent(event);
        return;
    }
    event->accept();
    QMenu menu;
    const DebugInfo* info = textItem->getDebugInterface();
    auto addSourceEntry = [this, &menu](const QString& file, int line) {
        QAction* action = menu.addAction(fileLine(file, line));
        action->setProperty("dbgSource", file);
        action->setProperty("dbgLine", QString::number(line));
        connect(action, &QAction::triggered, this, &PageRenderer::callTovraEditWithDebugInfo);
    };
    if (info)
        addSourceEntry(StringFunctions::fromCp1252(info->getFileName()), info->getLineNo());
    QAction* copy = menu.addAction(QStringLiteral("Copy Text To Clipboard"));
    copy->setProperty("dbgText", shown);
    connect(copy, &QAction::triggered, this, &PageRenderer::callCopyTextToClipboard);
    if (info) {
        menu.addSeparator();
        for (const DebugInfo::StackEntry& entry : info->getStackTrace())
            addSourceEntry(StringFunctions::fromCp1252(entry.sourceFile), entry.line);
    }
    menu.exec(event->screenPos());
}

void PageRenderer::callTovraEditWithDebugInfo()
{
    if (!m_debugMode)
        return;
    auto* action = qobject_cast<QAction*>(sender());
    auto* widget = qobject_cast<PrintEngineWidget*>(parent());
    if (action && widget)
        widget->callTovraEditWithDebugInfo(action);
}

void PageRenderer::callCopyTextToClipboard()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const QString text = action->property("dbgText").toString();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void PageRenderer::debugOutputPages() const { }

void PageRenderer::debugOutputChilds(const QGraphicsItem* item) const
{
    if (!item)
        return;
    qDebug() << dumpSignature << "parent: " << item << " " << item->boundingRect() << " " << item->type() << " "
             << item->mapRectToScene(item->boundingRect());
    const auto writeText = [](const QRect& bounds, const QString& text) {
        qDebug().noquote() << QString::asprintf("(%5d / %5d, %6d x %6d) (      Text):'%s'", bounds.x(), bounds.y(),
            bounds.width(), bounds.height(), text.toLatin1().constData());
    };
    int number = 0;
    const QList<QGraphicsItem*> children = item->childItems();
    for (const QGraphicsItem* child : children) {
        ++number;
        qDebug() << dumpSignature << number << " " << child << " " << child->boundingRect() << " " << child->type()
                 << " " << child->mapRectToScene(child->boundingRect());
        const auto* line = qgraphicsitem_cast<const GraphicsLineTextItem*>(child);
        if (line && line->hasPlaceOnPage()) {
            // A line standing alone on its page: listed as the background it stands for.
            writeText(rectOnPage(line).toRect().adjusted(0, 0, -1, -1), line->text());
        } else if (!child->childItems().isEmpty()) {
            const QRect bounds = child->boundingRect().toRect().adjusted(0, 0, -1, -1);
            for (const QGraphicsItem* grandChild : child->childItems()) {
                for (const QGraphicsItem* textChild : grandChild->childItems()) {
                    if (const auto* lineText = qgraphicsitem_cast<const GraphicsLineTextItem*>(textChild))
                        writeText(bounds, lineText->text());
                    else if (textChild->type() == QGraphicsTextItem::Type)
                        writeText(bounds, static_cast<const QGraphicsTextItem*>(textChild)->toPlainText());
                }
            }
        } else if (dynamic_cast<const LinkItem*>(child)) {
            const QRect bounds = child->boundingRect().toRect().adjusted(0, 0, -2, -2);
            qDebug().noquote() << QString::asprintf("(%5d / %5d, %6d x %6d) (MouseSensi):'%s'", bounds.x(), bounds.y(),
                bounds.width(), bounds.height(), "");
        } else if (dynamic_cast<const PrintSvgItem*>(child)) {
            const QSizeF size = child->boundingRect().size() * 35.28 * 0.25;
            qDebug().noquote() << QString::asprintf("(%5d / %5d, %6d x %6d) (   Picture):'%s'",
                int(std::round(child->pos().x())), int(std::round(child->pos().y())), int(std::round(size.width())),
                int(std::round(size.height())), "");
        }
    }
}

} // namespace PeQt
