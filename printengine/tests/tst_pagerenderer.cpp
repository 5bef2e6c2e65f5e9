// ctest-labels: widget
#include "debuggraphicsrectitem.h"
#include "directorysymbols.h"
#include "documenttext.h"
#include "fontcache.h"
#include "formularcroprects.h"
#include "graphicstextitems.h"
#include "layoutengine.h"
#include "pageitem.h"
#include "pagerenderer.h"
#include "printableitemqt.h"
#include "printrun.h"
#include "printsvgitem.h"
#include "sampledata.h"
#include "testdescriptions.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsView>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace PeQt;
namespace TD = TestDescriptions;
using DocumentText::drawsOwnLine;
using DocumentText::shownText;
using DocumentText::textItemsOf;

namespace {

// Records whether a context-menu event reached it.
class ContextProbe : public QGraphicsRectItem
{
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    // Stays true once set, as nothing resets it, so a test must make its check that no event
    // arrived before it sends the click that should arrive.
    bool reached = false;

protected:
    // Leaves out the base handler, which would ignore the event; the event therefore stays
    // accepted and goes no further down the stack of items.
    void contextMenuEvent(QGraphicsSceneContextMenuEvent*) override { reached = true; }
};

// Records the mouse presses and hover moves that reached it: those that the items above it passed on.
class MouseProbe : public QGraphicsRectItem
{
public:
    // The parent item takes ownership, so a test creates the probe with new and never deletes it.
    explicit MouseProbe(const QRectF& rect, QGraphicsItem* parent)
        : QGraphicsRectItem(rect, parent)
    {
        // Graphics items get no hover events by default; without this call hoverMoves would stay 0
        // whatever the items above do.
        setAcceptHoverEvents(true);
    }
    // Counts double clicks too: the default double-click handler of a graphics item calls the
    // press handler, so one double click adds one here.
    int presses = 0;
    int hoverMoves = 0;

protected:
    // The event is not passed to the base class, which ignores presses on items that can be
    // neither moved nor selected. The press thus ends at the probe.
    void mousePressEvent(QGraphicsSceneMouseEvent*) override { ++presses; }
    void hoverMoveEvent(QGraphicsSceneHoverEvent*) override { ++hoverMoves; }
};

// Lies at file level because a Qt message handler is a plain function and can carry no state of
// its own. A test clears it before it installs captureMessages, so lines of an earlier test or
// data row don't count.
QStringList capturedLines;

// While installed it swallows the messages instead of printing them, whatever their type. Tests
// put the previous handler back before they check anything, since a failed check returns from the
// test function at once and would leave this one in place.
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedLines.append(message);
}

// Walks the tree below root depth first, a parent before its children and siblings in the order of
// childItems(). The root itself is not tested. The pointers belong to the scene and dangle once
// its pages are built anew.
template<class T> QList<T*> itemsOf(const QGraphicsItem* root)
{
    QList<T*> found;
    const QList<QGraphicsItem*> children = root->childItems();
    for (QGraphicsItem* child : children) {
        // The cast matches derived classes as well, so a search for QGraphicsRectItem also returns
        // items of its subclasses; callers that want one particular rectangle must filter by its
        // properties.
        if (auto* item = dynamic_cast<T*>(child))
            found.append(item);
        // Descends whether or not the child matched, so a match nested inside another match is
        // found too.
        found += itemsOf<T>(child);
    }
    return found;
}

// The size of an item's text measured the plain way: the text up to each of its words laid out in
// turn, the first telling whether the box is too narrow, the last giving the size.
QSize wordByWordTextSize(const QString& text, const PrintableTextItemQt& item)
{
    // Normalizing swaps the edges of a box whose right or bottom lies before its left or top, so
    // the width compared below isn't negative.
    const QRect rect = item.getItemRect().normalized();
    // The caller owns the document that the item returns, hence the unique_ptr. The same document
    // is then emptied and refilled for each prefix of the text.
    std::unique_ptr<QTextDocument> document(item.textDocument(QFont(), false, QString(), true, false, nullptr));
    // This check looks at the document as the item made it; the text argument isn't passed to it
    // and comes in only further down. The comparison is strict: a box exactly as wide as the
    // document goes on to the word loop. A single line leaves here however wide it is.
    if (rect.width() > document->size().width() || item.getTextItemProperties().isSingleLine())
        return document->size().toSize();
    const QFont font = FontCache::font(item.getFontProperties());
    // Splits at each single white space character and keeps the empty parts, so "a  b" gives "a",
    // "" and "b". An empty text still gives one empty word, so the loop runs at least once.
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s")));
    qsizetype end = 0;
    for (qsizetype index = 0; index < words.size(); ++index) {
        // Searching from the end of the previous word finds repeated words at their own place: in
        // "eins eins" the first word ends at 4, the second is found at 5 and ends at 9. An empty
        // word is found right at end and moves nothing, so white space after the last word is not
        // laid out.
        end = text.indexOf(words.at(index), end) + words.at(index).size();
        // Each prefix starts from an empty document, so the size read afterwards belongs to that
        // prefix alone.
        document->clear();
        fillTextDocument(font, document.get(), text.left(end), item.getItemColor(), item.textAlignment());
        // Breaking between words can't help if the first word alone is wider than the box, so its
        // size is the result, rounded up to whole units. Later words don't take this exit.
        if (index == 0 && document->size().width() > rect.width())
            return QSize(int(std::ceil(document->size().width())), int(std::ceil(document->size().height())));
    }
    // The loop leaves the document filled up to the last word. Height and width are read before a
    // text width is set, because the decision below needs the size from before the wrapping.
    const qreal height = document->size().height();
    const qreal width = document->size().width();
    // Wraps one unit narrower than the box: a box 3000 wide gives a text width of 2999.
    document->setTextWidth(rect.width() - 1);
    // Compares the height from before the wrapping. A text that was too high already gets its
    // earlier width back; one that becomes too high only by wrapping stays wrapped.
    if (height > rect.height())
        document->setTextWidth(width);
    return document->size().toSize();
}

} // namespace

// The page scene: layout, page items, the items built from printable items, and the debug aids.
class TestPageRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls these private slots in the order declared here, with initTestCase before and
    // cleanupTestCase after all the others. A slot ending in _data is no test; it fills the table
    // of rows for the test of the same name, which then runs once per row.
    void initTestCase();
    void cleanupTestCase();
    void pagesAndLookups();
    void unitsAreKeptAsCopies();
    void adjustmentAndMargins();
    void imageModeAndTestMode();
    void printerRendering();
    void optionsAreAlwaysStored();
    void textBackgrounds_data();
    void textBackgrounds();
    void linesDrawAsDocuments_data();
    void linesDrawAsDocuments();
    void previewTextsPassTheMouseOn();
    void printedPageDrawsAsTheScene_data();
    void printedPageDrawsAsTheScene();
    void printSceneTakesShownLayout_data();
    void printSceneTakesShownLayout();
    void shownLayoutHasSeveralReaders();
    void keptTextSizesMatchTheirTexts();
    void textSizeMatchesWordByWordMeasure_data();
    void textSizeMatchesWordByWordMeasure();
    void clippingAndRotation();
    void oneCharacterFormText();
    void gridLinesAndPixmaps();
    void framelessFormPicture();
    void contextMenu();
    void debugOutlinesAndDump();

private:
    // Gives back the path of the written description, or an empty string if writing failed.
    // Calling it again with the same name replaces the file, which the data-driven tests do for
    // each of their rows.
    QString write(const QString& name, const QJsonArray& pages, bool form = false);
    // Tests that read the displayName property of a page rely on the default given here.
    RenderUnit unit(const QString& path, const QString& displayName = QStringLiteral("Anlage")) const;
    // Lays the description out with the options and builds all its pages.
    bool build(PageRenderer& scene, const QString& path, const DisplayOptions& options = DisplayOptions());
    QString pictureFolder() const;
    // Draws one page with a black rectangle on white; the rectangle is given in PDF points, as the
    // writer runs at 72 dots per inch.
    QString writePdf(const QString& name, const QRect& black);

    // Holds the descriptions and the PDF output of the tests. The directory is deleted with its
    // contents when the test object goes.
    QTemporaryDir m_directory;
    // Scenes get this tree as a bare pointer. It is made once, before the first test, and outlives
    // the scenes because they are local to the test functions.
    std::unique_ptr<Node> m_root;
    // The texts of the tests are measured one after the other, in one document, as a scene's are.
    TextMeasures m_textMeasures;
    // Paths of files that tests put into the picture folder, collected so that cleanupTestCase can
    // remove them.
    QStringList m_pictures;
};

void TestPageRenderer::initTestCase()
{
    // If a check in initTestCase fails, Qt Test runs none of the test functions, so they need not
    // check the directory themselves.
    QVERIFY(m_directory.isValid());
    // Pictures and crop rectangles of this test lie in a picture folder of its own.
    DirectorySymbols::setBaseDirectory(m_directory.path());
    m_root = makeSampleData();
#ifdef FINORA_PLUGIN_DIR
    // Adds a folder in which Qt looks for its plugins, in builds that define the macro.
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
#endif
    // Succeeds also if the folder is there already. It has to exist before the tests run, because
    // neither saving an image nor opening a PDF writer creates missing folders.
    QVERIFY(QDir().mkpath(pictureFolder()));
}

void TestPageRenderer::cleanupTestCase()
{
    // The result of the removal is not looked at: a file that was never written, because its test
    // ended early, is no error here.
    for (const QString& path : std::as_const(m_pictures))
        QFile::remove(path);
}

QString TestPageRenderer::pictureFolder() const
{
    return DirectorySymbols::applicationPath(QStringLiteral("frw"));
}

QString TestPageRenderer::write(const QString& name, const QJsonArray& pages, bool form)
{
    const QString path = m_directory.filePath(name + QStringLiteral(".frb"));
    // The empty path lets the failure show in the caller's next check, since a helper that returns
    // a value can't use QVERIFY.
    return TD::write(path, pages, form) ? path : QString();
}

RenderUnit TestPageRenderer::unit(const QString& path, const QString& displayName) const
{
    return RenderUnit(RenderUnitContext(), path, displayName);
}

// Margins, page spacing, test mode and print-only must be set on the scene before this call,
// because the items are created in here. The root node and the options go in ahead of the layout
// for the same reason.
bool TestPageRenderer::build(PageRenderer& scene, const QString& path, const DisplayOptions& options)
{
    scene.setRootNode(m_root.get());
    // The answer whether the scene needs rendering again is dropped, as layout and pages follow in
    // any case.
    scene.applyNewOptionsNeedRerendering(options);
    if (!scene.layout({ unit(path) }, true))
        return false;
    // Pages count from 1 and both ends are included. The page count is asked for here because it
    // comes from the layout just made.
    return scene.showPages(1, scene.pageCount());
}

QString TestPageRenderer::writePdf(const QString& name, const QRect& black)
{
    const QString path = pictureFolder() + QLatin1Char('/') + name;
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the painter's origin is the corner of the sheet, so the black rectangle lies
    // where the caller's numbers say.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    // A4 measures about 595 by 842 points, so 600 by 850 covers the whole sheet.
    painter.fillRect(QRect(0, 0, 600, 850), Qt::white);
    painter.fillRect(black, Qt::black);
    painter.end();
    m_pictures.append(path);
    return path;
}

void TestPageRenderer::pagesAndLookups()
{
    const QString path = m_directory.filePath(QStringLiteral("drei.frb"));
    QVERIFY(TD::writePages(path, QStringLiteral("Seite"), 3));
    PageRenderer scene;
    QVERIFY(build(scene, path));
    QCOMPARE(scene.pageCount(), 3);
    QCOMPARE(scene.pageItemCount(), 3);
    // Page numbers start at 1: 0 and the number after the last page both give null rather than the
    // nearest page.
    QVERIFY(!scene.getPage(0));
    QVERIFY(!scene.getPage(4));
    const PageItem* first = scene.getPage(1);
    const PageItem* second = scene.getPage(2);
    QVERIFY(first && second);
    QCOMPARE(scene.indexOf(second), 2);
    // This overload takes an item and gives the page it lies on, the way from a hit item back to
    // its page.
    QCOMPARE(scene.getPage(first->childItems().last()), first);

    // Halfway between the centres of two pages: the upper page wins.
    const QPointF middle = (first->sceneBoundingRect().center() + second->sceneBoundingRect().center()) / 2.0;
    QCOMPARE(scene.pageAt(middle.toPoint()), first);
    QCOMPARE(scene.pageAt(second->sceneBoundingRect().center().toPoint()), second);

    // A rebuild deletes the old pages: they are watched by a guard, for a new page may be given the
    // address of an old one.
    const QPointer<const PageItem> gone(first);
    // An empty range is a valid request: it removes the pages and still reports success. The
    // layout stays, so the pages can be built again below without a new one.
    QVERIFY(scene.showPages(1, -1));
    QVERIFY(gone.isNull());
    QCOMPARE(scene.pageItemCount(), 0);
    // With no page left there is no nearest one either, and the lookup must give null.
    QVERIFY(!scene.pageAt(QPoint(0, 0)));
    QVERIFY(scene.showPages(1, 3));
    // A page that is not one of the scene's has no index.
    const PageItem stranger(false);
    QCOMPARE(scene.indexOf(&stranger), -1);
    QCOMPARE(scene.indexOf(nullptr), -1);
    // Numbering starts at 1 again after the rebuild, and indexOf and getPage remain each other's
    // inverse.
    QCOMPARE(scene.indexOf(scene.getPage(3)), 3);
}

void TestPageRenderer::unitsAreKeptAsCopies()
{
    const QString path = m_directory.filePath(QStringLiteral("kopie.frb"));
    QVERIFY(TD::writePages(path, QStringLiteral("Kopie"), 2));
    PageRenderer scene;
    scene.setRootNode(m_root.get());
    {
        // The list is gone before the pages are built: the scene must not point into it.
        QList<RenderUnit> units { unit(path, QStringLiteral("Einkommensteuererklärung")) };
        QVERIFY(scene.layout(units, true));
    }
    // Building the pages needs the units, for their display names among others, and happens after
    // the list given to layout has been destroyed.
    QVERIFY(scene.showPages(1, scene.pageCount()));
    // Read from the second page, so the name has to come with each page of the unit and not just
    // with its first.
    QCOMPARE(scene.getPage(2)->property("displayName").toString(), QStringLiteral("Einkommensteuererklärung"));
    // The unit covers two pages but is reported for the first alone; a caller must expect null for
    // the pages that follow.
    QVERIFY(scene.renderUnitOfPage(1));
    QVERIFY(!scene.renderUnitOfPage(2));
}

void TestPageRenderer::adjustmentAndMargins()
{
    const QString path = m_directory.filePath(QStringLiteral("verschoben.frb"));
    QVERIFY(TD::writePages(path, QStringLiteral("Verschoben"), 1));
    PageRenderer plain;
    // Margins and spacing are set before build, which creates the column and places the pages in
    // it.
    plain.setMargins(500, 500, 800, 500);
    plain.setPageSpacing(500);
    QVERIFY(build(plain, path));
    const PageItem* page = plain.getPage(1);
    // The page's parent is the widget that lays the pages out below each other; its size includes
    // the margins around them.
    auto* column = dynamic_cast<QGraphicsWidget*>(page->parentItem());
    QVERIFY(column);
    QCOMPARE(page->pos(), QPointF(500, 500));
    // Left margin, sheet and right margin: 500 + 21000 + 800 = 22300. The differing 500 and 800
    // would show left and right being swapped if the page position were off.
    QCOMPARE(column->size().width(), 500.0 + 21000 + 800);

    PageRenderer shifted;
    // Goes through the steps of build by hand, because build makes its own unit from the path and
    // would lose the adjustment.
    shifted.setRootNode(m_root.get());
    RenderUnit moved = unit(path);
    // The adjustment is in millimetres while the scene counts in hundredths of them, so (2, 3)
    // becomes a shift of (200, 300).
    moved.setAdjustment(QPoint(2, 3));
    QVERIFY(shifted.layout({ moved }, true));
    QVERIFY(shifted.showPages(1, 1));
    // A text item sits in its box, and the box in an outer item that carries the shift of the
    // page's content. Two steps up reach that outer item. Its position is relative to its parent,
    // so the margins set on one of the two scenes don't disturb the difference.
    const QPointF before = textItemsOf(page).first()->parentItem()->parentItem()->pos();
    const QPointF after = textItemsOf(shifted.getPage(1)).first()->parentItem()->parentItem()->pos();
    QCOMPARE(after - before, QPointF(200, 300));
    // The sheet is no printable item and stays where it is.
    QCOMPARE(shifted.getPage(1)->getPageRect()->pos(), QPointF(0, 0));
}

void TestPageRenderer::imageModeAndTestMode()
{
    // The description below names an .svg, while the file on disk is a PDF with the same base
    // name; the picture item must be found for it nevertheless.
    writePdf(QStringLiteral("tst_scene_form.pdf"), QRect(100, 100, 300, 300));
    const QString path = write(QStringLiteral("formular"),
        QJsonArray {
            TD::page(QJsonArray { QJsonObject { { "type", "picture" }, { "rect", TD::rect(0, 0, 21000, 29700) },
                                      { "file", "tst_scene_form.svg" }, { "formPicture", true } },
                TD::text(QStringLiteral("Name"), TD::rect(2000, 2000, 9000, 2500)) }) },
        true);
    PageRenderer withImages;
    QVERIFY(build(withImages, path));
    QCOMPARE(itemsOf<PrintSvgItem>(withImages.getPage(1)).size(), 1);
    // The page counts as a form while its form picture is drawn. The scene without images, built
    // from the same description, gives false for it.
    QVERIFY(withImages.getPage(1)->isForm());
    QVERIFY(!withImages.currentRenderUnitCanBeExportedToRTF());

    PageRenderer noImages;
    QVERIFY(
        build(noImages, path, DisplayOptions(true, false, false, false, false, LayoutEngineOptions::NoImages, false)));
    QVERIFY(itemsOf<PrintSvgItem>(noImages.getPage(1)).isEmpty());
    QVERIFY(!noImages.getPage(1)->isForm());

    PageRenderer outlines;
    // Has to be set before build, since it decides which items are created: outlines of the text
    // boxes in place of the texts.
    outlines.setTestMode(1);
    QVERIFY(build(outlines, path));
    QVERIFY(textItemsOf(outlines.getPage(1)).isEmpty());
    bool foundOutline = false;
    // Searches for a rectangle by colour and width, since the page holds other rectangles as well.
    // The text box runs from 2000 to 9000, so its outline is about 7000 wide; the sheet with 21000
    // is out of the range.
    for (QGraphicsRectItem* rect : itemsOf<QGraphicsRectItem>(outlines.getPage(1))) {
        if (rect->pen().color() == Qt::black && rect->rect().width() > 6000 && rect->rect().width() < 8000)
            foundOutline = true;
    }
    QVERIFY(foundOutline);
}

void TestPageRenderer::printerRendering()
{
    // The text of the first page starts 30 mm from the edges, inside the printable area; that of
    // the second starts at 1 mm, outside it. The pair covers both branches of the shift.
    const QString path = write(QStringLiteral("drucker"),
        QJsonArray { TD::page(QJsonArray { TD::text(QStringLiteral("Innen"), TD::rect(3000, 3000, 9000, 3500)) }),
            TD::page(QJsonArray { TD::text(QStringLiteral("Außen"), TD::rect(100, 100, 9000, 600)) }) });
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_directory.filePath(QStringLiteral("drucker.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    DisplayOptions options;
    // The options get a pointer to the printer, which is declared before the scene and so outlives
    // it.
    options.setPrinter(&printer);

    PageRenderer scene;
    QVERIFY(build(scene, path, options));
    const PageItem* first = scene.getPage(1);
    const PageItem* second = scene.getPage(2);
    // For a printer the pages lie without margin or gap: the second starts exactly one A4 height,
    // 29700, below the first. There is no shadow around the sheet either.
    QCOMPARE(first->pos(), QPointF(0, 0));
    QCOMPARE(second->pos(), QPointF(0, 29700));
    QVERIFY(!first->getDropShadowRect());

    // Paint rectangle (10, 10) mm shrunk once more by the margins: its corner (20, 20) mm becomes
    // the page origin. The page whose items do not fit is left as it is.
    QRectF printable = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
    // The paint rectangle already leaves out the margins. Taking 10 mm off again moves its corner
    // from (10, 10) to (20, 20) and leaves 170 by 257 mm.
    printable.adjust(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    const int shift = int(printable.left() * 100);
    // Pins the number down, so that the comparisons below can't agree on a shift of zero.
    QCOMPARE(shift, 2000);
    QCOMPARE(textItemsOf(first).first()->parentItem()->parentItem()->pos(), QPointF(-shift, -shift));
    // The box keeps its place within the shifted outer item: 3000 - 2000 = 1000 in the scene.
    QCOMPARE(textItemsOf(first).first()->parentItem()->scenePos(), QPointF(3000 - shift, 3000 - shift));
    // A shift by 2000 would move this text's left edge from 100 to -1900, off the sheet, so the
    // whole page stays unshifted.
    QCOMPARE(textItemsOf(second).first()->parentItem()->parentItem()->pos(), QPointF(0, 0));
}

// The return value tells whether a new rendering is needed, not whether the options were taken
// over. Both are checked apart, since a caller may skip the rendering and still read the options
// later.
void TestPageRenderer::optionsAreAlwaysStored()
{
    PageRenderer scene;
    const DisplayOptions preview;
    QVERIFY(!scene.applyNewOptionsNeedRerendering(preview));
    const DisplayOptions bitmap(true, false, false, true, false, LayoutEngineOptions::PreviewImages, false);
    // Differs from the preview options in the bitmap flag, which needs no new rendering but must
    // be stored all the same.
    QVERIFY(!scene.applyNewOptionsNeedRerendering(bitmap));
    QVERIFY(scene.options().renderAsBitmap());
    const DisplayOptions black(true, true, false, true, false, LayoutEngineOptions::PreviewImages, false);
    // Differs from the options before in one flag, black form text, and that changes the colour of
    // items already built.
    QVERIFY(scene.applyNewOptionsNeedRerendering(black));
    QVERIFY(scene.options().PrintFormTextAlwaysInBlack());
}

void TestPageRenderer::textBackgrounds_data()
{
    QTest::addColumn<bool>("forPrinter");
    QTest::addColumn<bool>("asBitmap");
    QTest::addColumn<bool>("filled");
    QTest::newRow("preview") << false << false << true;
    // The rows show that a white background goes unfilled in just one of these cases: on a printer
    // that gets vector output. The preview and the printer's bitmap fill it.
    QTest::newRow("printer, vector") << true << false << false;
    QTest::newRow("printer, bitmap") << true << true << true;
}

void TestPageRenderer::textBackgrounds()
{
    QFETCH(bool, forPrinter);
    QFETCH(bool, asBitmap);
    QFETCH(bool, filled);
    const QString path = write(QStringLiteral("hintergrund"),
        QJsonArray { TD::page(QJsonArray { TD::text(QStringLiteral("Weiß"), TD::rect(2000, 2000, 9000, 2500),
            QJsonObject { { "background", "#FFFFFF" } }) }) });
    PageRenderer scene;
    QVERIFY(build(scene, path,
        DisplayOptions(true, false, false, asBitmap, forPrinter, LayoutEngineOptions::PreviewImages, false)));
    // Text item, box, outer item: the background is the brush of the outermost of the three, so it
    // is read two parents up.
    auto* background
        = dynamic_cast<QGraphicsRectItem*>(textItemsOf(scene.getPage(1)).first()->parentItem()->parentItem());
    QVERIFY(background);
    // The colour is compared only when a fill is expected, since a brush without a pattern still
    // has a colour that means nothing.
    QCOMPARE(background->brush().style() == Qt::SolidPattern, filled);
    if (filled)
        QCOMPARE(background->brush().color(), QColor(Qt::white));
}

void TestPageRenderer::linesDrawAsDocuments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonArray>("box");
    QTest::addColumn<QJsonObject>("extra");
    // Says whether the text is expected to be drawn from a line of its own. The test checks it, so
    // a text that silently changes to the other way of drawing fails even if its pixels agree.
    QTest::addColumn<bool>("ownLine");
    const QString line = QStringLiteral("Seite 7, Zeile 12: Werbungskosten für Fahrten zur Arbeitsstätte 1.234,56 €");
    const QJsonArray wide = TD::rect(2000, 2000, 19000, 2500);
    QTest::newRow("left") << line << wide << QJsonObject() << true;
    QTest::newRow("right, bottom") << line << TD::rect(2000, 2000, 19000, 3500)
                                   << QJsonObject { { "align", "right" }, { "valign", "bottom" } } << true;
    QTest::newRow("centre") << line << TD::rect(2000, 2000, 19000, 3500) << QJsonObject { { "align", "center" } }
                            << true;
    QTest::newRow("bold italic, coloured")
        << QStringLiteral("jäh fließt Œuvre ‰ „Zitat“") << wide
        << QJsonObject { { "weight", 7 }, { "italic", true }, { "color", "#A01020" } } << true;
    // The last letters of an italic text reach beyond their advance width. Aligned right they
    // stick out of the box, where a clip or a bounding rectangle too small would cut them.
    QTest::newRow("italic overhang on the right")
        << QStringLiteral("Schriftkopf") << TD::rect(2000, 2000, 9000, 2500)
        << QJsonObject { { "italic", true }, { "align", "right" }, { "size", 300 } } << true;
    QTest::newRow("single line, large") << QStringLiteral("Jg Ä") << TD::rect(2000, 2000, 9000, 4000)
                                        << QJsonObject { { "singleLine", true }, { "size", 400 } } << true;
    QTest::newRow("underlined serif") << QStringLiteral("Summe der Einkünfte") << wide
                                      << QJsonObject { { "underline", true }, { "font", "Times New Roman" } } << true;
    QTest::newRow("rotated") << line << TD::rect(2000, 2000, 19000, 2500) << QJsonObject { { "rotation", 90 } } << true;
    // The box is about 4000 wide, too narrow for the line, so the text wraps and needs its
    // document.
    QTest::newRow("wraps") << line << TD::rect(2000, 2000, 6000, 5000) << QJsonObject() << false;
    // The same width as in the row before, but a single line doesn't wrap, so it keeps a line of
    // its own however far it sticks out.
    QTest::newRow("single line wider than its box")
        << line << TD::rect(2000, 2000, 6000, 2500) << QJsonObject { { "singleLine", true } } << true;
    QTest::newRow("line feed") << QStringLiteral("Zeile eins\nZeile zwei") << TD::rect(2000, 2000, 19000, 4000)
                               << QJsonObject() << false;
    // Tabs need tab stops and right-to-left text needs reordering; like a line feed, they send the
    // text through its document.
    QTest::newRow("tab") << QStringLiteral("Betrag\t12,00") << wide << QJsonObject() << false;
    QTest::newRow("right to left") << QStringLiteral("שלום עולם") << wide << QJsonObject() << false;
}

void TestPageRenderer::linesDrawAsDocuments()
{
    // Plain one-line texts are drawn from a line of their own, in the preview as on paper; each must
    // come out as the same pixels, in the same place and size, as through the text's document, at
    // the preview's zoom of 100 % and 300 % and at a printer's scale.
    QFETCH(QString, text);
    QFETCH(QJsonArray, box);
    QFETCH(QJsonObject, extra);
    QFETCH(bool, ownLine);
    const QString path
        = write(QStringLiteral("zeile"), QJsonArray { TD::page(QJsonArray { TD::text(text, box, extra) }) });
    PageRenderer shown;
    QVERIFY(build(shown, path));
    PageRenderer printed;
    // Set before build, because it decides how the items of the page are put together.
    printed.setPrintOnly(true);
    QVERIFY(build(
        printed, path, DisplayOptions(true, false, false, false, true, LayoutEngineOptions::PreviewImages, false)));
    const QList<QGraphicsItem*> shownItems = textItemsOf(shown.getPage(1));
    const QList<QGraphicsItem*> printedItems = textItemsOf(printed.getPage(1));
    QCOMPARE(shownItems.size(), 1);
    QCOMPARE(printedItems.size(), 1);
    QGraphicsItem* preview = shownItems.first();
    QGraphicsItem* line = printedItems.first();
    QCOMPARE(drawsOwnLine(preview), ownLine);
    QCOMPARE(drawsOwnLine(line), ownLine);
    // The laid-out item is the source from which the reference is built: the same text, but drawn
    // through a document. It still belongs to the shown scene, which therefore has to live on.
    const PrintableTextItemQt* item = DocumentText::firstLaidOutText(shown);
    QVERIFY(item);
    const std::unique_ptr<GraphicsNormalTextItem> document = DocumentText::throughDocument(*item, *preview);
    QCOMPARE(shownText(preview), document->toPlainText());
    QCOMPARE(shownText(line), document->toPlainText());
    // Pixels alone would not show a wrong bounding rectangle, yet the scene uses it to find and
    // repaint items, so it has to agree exactly.
    QCOMPARE(preview->boundingRect(), document->boundingRect());
    QCOMPARE(line->boundingRect(), document->boundingRect());
    QCOMPARE(line->scenePos(), preview->scenePos());

    // Paints the item alone, without scene or view, so that just its own drawing is compared.
    auto draw = [](QGraphicsItem* item, qreal scale) {
        const QRectF bounds = item->boundingRect();
        // The 40 extra pixels give 20 on each side, room for glyphs that reach beyond the bounding
        // rectangle. Without it such differences would fall off the image unseen.
        QImage image((bounds.size() * scale).toSize() + QSize(40, 40), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Moved before it is scaled, so the border stays 20 pixels wide at any scale.
        painter.translate(20, 20);
        painter.scale(scale, scale);
        QStyleOptionGraphicsItem option;
        // A view would normally fill this in. Painting by hand, the whole item has to be declared
        // exposed, or parts could be left out.
        option.exposedRect = bounds;
        item->paint(&painter, &option, nullptr);
        return image;
    };
    // A zoom of 100 % shows a scene unit of 10 micrometres at the screen's resolution.
    const qreal fullSize = 96.0 / 2540.0;
    // An inch is 2540 scene units, so 96 / 2540 gives about 0.038 pixels per unit, and 0.25
    // matches 635 dots per inch. Glyph positions round differently at small and large scales,
    // which is why several are tried.
    for (const qreal scale : { fullSize, 3 * fullSize, 0.25 }) {
        const QImage expected = draw(document.get(), scale);
        QVERIFY(expected != QImage(expected.size(), expected.format()));
        QCOMPARE(draw(preview, scale), expected);
        // First from the line shaped while the page was built, then from a line laid out anew.
        QCOMPARE(draw(line, scale), expected);
        QCOMPARE(draw(line, scale), expected);
    }
}

void TestPageRenderer::previewTextsPassTheMouseOn()
{
    // A text of the preview, drawn from its own line or through its document, takes no click of the
    // mouse for itself: what lies under it gets it, shown in a view.
    const QString path = write(QStringLiteral("maus"),
        QJsonArray { TD::page(
            QJsonArray { TD::text(QStringLiteral("Werbungskosten 1.234,56 €"), TD::rect(2000, 2000, 19000, 2500)),
                TD::text(QStringLiteral("Zeile eins\nZeile zwei"), TD::rect(2000, 4000, 19000, 5000)) }) });
    PageRenderer scene;
    // Declared after the scene, so the view is destroyed first and never refers to a scene that is
    // gone.
    QGraphicsView view(&scene);
    view.resize(800, 600);
    // At a tenth, a text box 500 high covers about 50 pixels, so the mouse moves of two pixels
    // further down stay on the text.
    view.setTransform(QTransform::fromScale(0.1, 0.1));
    QVERIFY(build(scene, path));
    // A sibling of the page rather than its child, as large as the sheet. With a z value of -1 it
    // lies below the page with all its texts, so it gets what they let through.
    auto* probe = new MouseProbe(QRectF(0, 0, 21000, 29700), scene.getPage(1)->parentItem());
    probe->setZValue(-1);
    view.show();
    // Mouse events reach the viewport reliably only once the window is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QList<QGraphicsItem*> texts = textItemsOf(scene.getPage(1));
    QCOMPARE(texts.size(), 2);
    // One text of each kind must be present, or the comparison of their behaviour below would
    // compare a kind with itself.
    QVERIFY(drawsOwnLine(texts.at(0)));
    QVERIFY(!drawsOwnLine(texts.at(1)));
    int presses = 0;
    QList<bool> hoversPassed;
    for (QGraphicsItem* text : texts) {
        // Scrolls first and maps afterwards: centring changes how scene points map to the view,
        // and at this scale the line, about 1700 pixels wide, does not fit the view of 800.
        view.centerOn(text);
        const QPoint at = view.mapFromScene(text->sceneBoundingRect().center());
        QTest::mouseMove(view.viewport(), at);
        // A second move two pixels on makes sure that the mouse moves over the text itself and
        // doesn't merely arrive there.
        QTest::mouseMove(view.viewport(), at + QPoint(2, 0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        // Expects exactly one press more. The counter is raised inside the check and runs on over
        // both texts, so a press delivered twice would be noticed as well.
        QCOMPARE(probe->presses, ++presses);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(probe->presses, ++presses);
        // The text does lie under the mouse, so the probe got the press because the text passed it
        // on and not because the click missed.
        QVERIFY(scene.items(text->sceneBoundingRect().center()).contains(text));
        hoversPassed.append(probe->hoverMoves > 0);
        // Set back for the next text, so that each is judged by its own hover moves.
        probe->hoverMoves = 0;
    }
    // The hover, which the scene gives the uppermost item that takes it, goes where it goes over a
    // text drawn through its document.
    QCOMPARE(hoversPassed.first(), hoversPassed.last());
    // Nor do dragged data or a context menu that reach a text find a document it does not have.
    for (QGraphicsItem* text : texts) {
        // The events go straight to the item, whether or not it accepts drops, since handlers
        // written for an item with a document could reach for one here. The test passes if they
        // run through without harm and the text is unchanged.
        for (const QEvent::Type type : { QEvent::GraphicsSceneDragEnter, QEvent::GraphicsSceneDragMove,
                 QEvent::GraphicsSceneDrop, QEvent::GraphicsSceneDragLeave }) {
            QMimeData data;
            data.setText(QStringLiteral("gezogen"));
            QGraphicsSceneDragDropEvent event(type);
            // The event doesn't take over the mime data, which has to live until the event has
            // been delivered; both are local to the loop body.
            event.setMimeData(&data);
            event.setPos(text->boundingRect().center());
            scene.sendEvent(text, &event);
        }
        QGraphicsSceneContextMenuEvent menu(QEvent::GraphicsSceneContextMenu);
        menu.setPos(text->boundingRect().center());
        scene.sendEvent(text, &menu);
    }
    // The texts are as they were.
    QVERIFY(drawsOwnLine(texts.at(0)));
    QCOMPARE(shownText(texts.at(0)), QStringLiteral("Werbungskosten 1.234,56 €"));
}

void TestPageRenderer::printedPageDrawsAsTheScene_data()
{
    QTest::addColumn<QJsonArray>("items");
    const QString line = QStringLiteral("Seite 3, Zeile 9: Werbungskosten für Fahrten zur Arbeitsstätte 1.234,56 €");
    const QJsonArray lines { TD::text(line, TD::rect(2000, 2000, 19000, 2500)),
        TD::text(line, TD::rect(2000, 3000, 19000, 4000), QJsonObject { { "align", "right" }, { "valign", "bottom" } }),
        TD::text(QStringLiteral("jäh fließt Œuvre"), TD::rect(2000, 4500, 19000, 5000),
            QJsonObject { { "align", "center" }, { "weight", 7 }, { "color", "#A01020" } }),
        TD::text(QStringLiteral("Schriftkopf"), TD::rect(2000, 6000, 9000, 6500),
            QJsonObject { { "italic", true }, { "align", "right" }, { "size", 300 } }),
        TD::text(line, TD::rect(2000, 8000, 19000, 8500), QJsonObject { { "rotation", 90 } }) };
    QTest::newRow("plain lines") << lines;
    // Adding one wrapped text to the same lines takes the page out of the case of nothing but
    // plain lines, so it is drawn item by item.
    QJsonArray mixed = lines;
    mixed.append(TD::text(line, TD::rect(2000, 12000, 6000, 15000)));
    QTest::newRow("lines and a wrapped text") << mixed;
    // Collects the cases where a line doesn't simply start at its box's corner or stay inside it.
    // The last box ends at 23000 by 30500, beyond a sheet of 21000 by 29700, so the drawing must
    // cut it at the same place.
    QTest::newRow("padded, centred, wider than the box, beyond the page")
        << QJsonArray { TD::text(line, TD::rect(2000, 2000, 19000, 3000),
                            QJsonObject { { "padding", 700 }, { "valign", "center" }, { "color", "#0000C0" } }),
               TD::text(line, TD::rect(2000, 3500, 5000, 3900), QJsonObject { { "singleLine", true } }),
               TD::text(QStringLiteral("Überträge"), TD::rect(2000, 4500, 9000, 5500),
                   QJsonObject { { "valign", "bottom" }, { "background", "#FFFFFF" } }),
               TD::text(QStringLiteral("ragt über den Rand"), TD::rect(18000, 28500, 23000, 30500)) };
    // The decorated items force the drawing item by item, while the plain line at the bottom can
    // still be one item on its page.
    QTest::newRow("lines among a background, underline and clip")
        << QJsonArray { TD::text(line, TD::rect(2000, 2000, 19000, 2500), QJsonObject { { "background", "#FFFF80" } }),
               TD::text(line, TD::rect(2000, 3000, 19000, 3500), QJsonObject { { "underline", true } }),
               TD::text(line, TD::rect(2000, 4000, 9000, 4500), QJsonObject { { "clipped", true } }),
               TD::text(line, TD::rect(2000, 5000, 19000, 5500), QJsonObject { { "valign", "bottom" } }) };
}

void TestPageRenderer::printedPageDrawsAsTheScene()
{
    // A page laid out for a printer is drawn for paper item by item, or line by line where it holds
    // nothing but plain lines: either way it must come out as the scene itself renders it. A page
    // built only to be printed makes a plain line over the paper one item, without the boxes that
    // place the text and lie behind it: its texts must stand where they stood in those boxes, the
    // page's items take as much room, and the page is drawn alike.
    QFETCH(QJsonArray, items);
    const QString path = write(QStringLiteral("seite"), QJsonArray { TD::page(items) });
    const DisplayOptions forPrinter(true, false, false, false, true, LayoutEngineOptions::PreviewImages, false);
    PageRenderer printed;
    QVERIFY(build(printed, path, forPrinter));
    PageRenderer printedOnce;
    printedOnce.setPrintOnly(true);
    QVERIFY(build(printedOnce, path, forPrinter));
    auto* page = const_cast<PageItem*>(printed.getPage(1));
    auto* pageOnce = printedOnce.getPage(1);
    // The page's place in scene coordinates. It serves as the source for both scenes, which is why
    // the next check makes sure that it is the same in both.
    const QRectF source = page->mapRectToScene(page->boundingRect());
    QCOMPARE(pageOnce->mapRectToScene(pageOnce->boundingRect()), source);
    // Draws either through renderPage, as a print does, or through the scene's own render with the
    // same source and target, which gives the reference.
    auto draw = [&](PageRenderer& scene, PageItem* drawn, bool byPage) {
        // With 0.06 pixels per unit a sheet 21000 wide becomes 1260 pixels wide, roughly 150 dots
        // per inch.
        QImage image((source.size() * 0.06).toSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        if (byPage)
            scene.renderPage(&painter, QRectF(image.rect()), source, drawn);
        else
            scene.render(&painter, QRectF(image.rect()), source);
        return image;
    };
    const QImage expected = draw(printed, page, false);
    QVERIFY(expected != QImage(expected.size(), expected.format()));
    QCOMPARE(draw(printed, page, true), expected);

    const QList<QGraphicsItem*> texts = textItemsOf(page);
    const QList<QGraphicsItem*> textsOnce = textItemsOf(pageOnce);
    QCOMPARE(textsOnce.size(), texts.size());
    int alone = 0;
    for (qsizetype index = 0; index < texts.size(); ++index) {
        QCOMPARE(shownText(textsOnce.at(index)), shownText(texts.at(index)));
        // The scene transform takes in position and rotation through all parents, so it is equal
        // even though the one text lies in boxes and the other directly on the page.
        QCOMPARE(textsOnce.at(index)->sceneTransform(), texts.at(index)->sceneTransform());
        QCOMPARE(textsOnce.at(index)->boundingRect(), texts.at(index)->boundingRect());
        // Counts the texts that hang directly on the page, without boxes around them.
        alone += textsOnce.at(index)->parentItem() == pageOnce ? 1 : 0;
    }
    // At least one text must take the short form, or the comparisons above would only have
    // compared two scenes built alike.
    QVERIFY(alone > 0);
    QCOMPARE(printedOnce.getPrintableItemsRect(pageOnce), printed.getPrintableItemsRect(page));
    QCOMPARE(draw(printedOnce, pageOnce, true), expected);

    // In a PDF the page's lines go without the clip that an image needs: they must stand where the
    // scene's own drawing puts them there too.
    auto drawPdf = [&](PageRenderer& scene, PageItem* drawn, bool byPage, const QString& name) {
        const QString file = m_directory.filePath(name);
        {
            // The inner block ends the painter first and the writer after it, so the file is
            // complete before it is loaded below.
            QPdfWriter writer(file);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF());
            writer.setResolution(150);
            QPainter painter(&writer);
            // The target is the whole sheet in the writer's own pixels; with margins of zero it
            // starts at the corner.
            const QRectF target(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
            if (byPage)
                scene.renderPage(&painter, target, source, drawn);
            else
                scene.render(&painter, target, source);
        }
        QPdfDocument pdf;
        // Returns a null image if the file can't be read. The caller checks the reference for
        // null, because two failed loads would otherwise compare as equal.
        if (pdf.load(file) != QPdfDocument::Error::None)
            return QImage();
        // A4 at 150 dots per inch is about 1240 by 1754 pixels, so the page is rendered at half
        // that size.
        return pdf.render(0, QSize(620, 877));
    };
    const QImage expectedPdf = drawPdf(printed, page, false, QStringLiteral("szene.pdf"));
    QVERIFY(!expectedPdf.isNull());
    QCOMPARE(drawPdf(printedOnce, pageOnce, true, QStringLiteral("seite.pdf")), expectedPdf);
}

void TestPageRenderer::printSceneTakesShownLayout_data()
{
    QTest::addColumn<QJsonArray>("pages");
    QTest::addColumn<bool>("form");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("imageMode");
    // Whether the print scene may take over the layout of the shown scene. The test checks this
    // answer besides the pages, since laying out anew would give the right pages as well.
    QTest::addColumn<bool>("taken");
    const QJsonArray texts {
        TD::text(
            QStringLiteral("Werbungskosten 1.234,56 € {Steuerpflichtiger/Name}"), TD::rect(2000, 2000, 19000, 2500)),
        TD::text(QStringLiteral("Summe der Einkünfte"), TD::rect(2000, 3000, 12000, 3600),
            QJsonObject { { "font", "Times New Roman" }, { "size", 140 }, { "underline", true } }),
        TD::text(QStringLiteral("Steuernummer 21/815"), TD::rect(2000, 4000, 12000, 4600),
            QJsonObject { { "font", "Courier New" }, { "size", 80 }, { "weight", 7 }, { "italic", true } }),
        TD::text(QStringLiteral("שלום עולם"), TD::rect(2000, 5000, 19000, 5600), QJsonObject { { "align", "right" } }),
        TD::text(QStringLiteral("Zeile eins\r\nZeile zwei\rZeile drei"), TD::rect(2000, 6000, 12000, 8000)),
        TD::text(QStringLiteral("Ein Absatz, der in seinem schmalen Kasten auf mehrere Zeilen umbrechen muss."),
            TD::rect(2000, 9000, 7000, 12000), QJsonObject { { "size", 120 } }),
        TD::text(QStringLiteral("Jg Ä"), TD::rect(12000, 9000, 19000, 11000),
            QJsonObject { { "singleLine", true }, { "size", 300 }, { "valign", "bottom" } }),
        TD::text(QStringLiteral("gedreht"), TD::rect(12000, 12000, 16000, 12500), QJsonObject { { "rotation", 90 } }),
    };
    // The second page lies in landscape and repeats two of the texts, so the orientation has to
    // come along with each borrowed page.
    const QJsonArray pages { TD::page(texts),
        TD::page(QJsonArray { texts.at(0), texts.at(3) }, QStringLiteral("landscape")) };
    QTest::newRow("fonts, sizes, right to left, lines")
        << pages << false << int(QPageSize::A4) << int(LayoutEngineOptions::PreviewImages) << true;
    // Smaller and larger paper than the document's doesn't stand in the way of borrowing, as the
    // next row shows for A3.
    QTest::newRow("printer of another page size")
        << pages << false << int(QPageSize::A5) << int(LayoutEngineOptions::PreviewImages) << true;
    QTest::newRow("A3 printer") << pages << false << int(QPageSize::A3) << int(LayoutEngineOptions::PreviewImages)
                                << true;
    // The data manager is told whether pictures are drawn, and a form prints its texts in black.
    QTest::newRow("no pictures on paper")
        << pages << false << int(QPageSize::A4) << int(LayoutEngineOptions::NoImages) << false;
    // The same pages as in the first row; being a form alone rules the shown layout out.
    QTest::newRow("form") << pages << true << int(QPageSize::A4) << int(LayoutEngineOptions::PreviewImages) << false;
}

void TestPageRenderer::printSceneTakesShownLayout()
{
    // A print run's scene takes the shown scene's layout where that is what it would lay out itself:
    // its pages must come out as those of a scene that laid the document out for the printer, also
    // when the shown scene lays out another document while the print scene still builds its pages.
    QFETCH(QJsonArray, pages);
    QFETCH(bool, form);
    QFETCH(int, pageSize);
    QFETCH(int, imageMode);
    QFETCH(bool, taken);
    const QString path = write(QStringLiteral("geliehen"), pages, form);
    PageRenderer shown;
    QVERIFY(build(shown, path));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_directory.filePath(QStringLiteral("geliehen.pdf")));
    printer.setPageSize(QPageSize(QPageSize::PageSizeId(pageSize)));
    // Runs after the page size is set and before the printer goes into the options, so the scenes
    // see the printer as a print run leaves it.
    PrintRun::preparePrinter(printer);
    FrbOptionsInfo info;
    info.imageMode = imageMode;
    PrintJobOptions options(info);
    options.setPrinter(&printer);
    // Makes a scene ready to print but without a layout. Both scenes come from here, so they
    // differ only in where their layout comes from.
    auto printScene = [&] {
        auto scene = std::make_unique<PageRenderer>();
        scene->setRootNode(m_root.get());
        scene->applyNewOptionsNeedRerendering(options);
        scene->setPrintOnly(true);
        return scene;
    };
    const auto borrowing = printScene();
    // The borrowing scene must have its options already, since they decide whether the shown
    // layout is what it would make itself.
    QCOMPARE(borrowShownLayout(*borrowing, shown, { unit(path) }), taken);
    // A refused loan leaves the scene without a layout, so the caller has to make one; the test
    // does as a print run must.
    if (!taken)
        QVERIFY(borrowing->layout({ unit(path) }, false));
    const auto own = printScene();
    QVERIFY(own->layout({ unit(path) }, false));

    const QString other = write(QStringLiteral("anderes"),
        QJsonArray { TD::page(QJsonArray { TD::text(QStringLiteral("Anderes"), TD::rect(2000, 2000, 9000, 2600)) }) });
    // Lays out another document in the shown scene before the borrowing scene has built a page.
    // From here on the borrowed pages may not depend on what the shown scene holds.
    QVERIFY(shown.layout({ unit(other) }, true));
    QVERIFY(shown.showPages(1, shown.pageCount()));

    // Still the count of the borrowed document; the other one has a single page.
    QCOMPARE(borrowing->pageCount(), pages.size());
    QCOMPARE(own->pageCount(), pages.size());
    auto draw = [](PageRenderer& scene) {
        PageItem* page = scene.getPage(1);
        const QRectF source = page->mapRectToScene(page->boundingRect());
        QImage image((source.size() * 0.06).toSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.renderPage(&painter, QRectF(image.rect()), source, page);
        return image;
    };
    // Builds one page at a time. After showPages(2, 2) the scene holds that page alone, and
    // getPage(1) means the first page shown, which is why the lookups below ask for 1 throughout.
    for (int page = 1; page <= pages.size(); ++page) {
        QVERIFY(borrowing->showPages(page, page));
        QVERIFY(own->showPages(page, page));
        QCOMPARE(borrowing->getPage(1)->property("displayName"), own->getPage(1)->property("displayName"));
        // Size and orientation of the sheet are compared besides the pixels, as a printer is set
        // up from them.
        QCOMPARE(borrowing->getPage(1)->pageLayout(), own->getPage(1)->pageLayout());
        const QImage expected = draw(*own);
        QVERIFY(expected != QImage(expected.size(), expected.format()));
        QCOMPARE(draw(*borrowing), expected);
    }
}

void TestPageRenderer::shownLayoutHasSeveralReaders()
{
    // Several print scenes may read the shown scene's pages. They stay for as long as one of them
    // reads them, also when the shown scene goes first, and go with the last; a reader that lays
    // out again hears of the units of its own pages.
    const QString path = write(QStringLiteral("geteilt"),
        QJsonArray { TD::page(QJsonArray { TD::text(QStringLiteral("Eins"), TD::rect(2000, 2000, 9000, 2500)) }),
            TD::page(QJsonArray { TD::text(QStringLiteral("Zwei"), TD::rect(2000, 2000, 9000, 2500)) }) });
    // On the heap, like the print scenes, so that the test can destroy the scenes in an order of
    // its own.
    auto shown = std::make_unique<PageRenderer>();
    QVERIFY(build(*shown, path));
    auto printScene = [&] {
        auto scene = std::make_unique<PageRenderer>();
        scene->setRootNode(m_root.get());
        scene->applyNewOptionsNeedRerendering(
            DisplayOptions(true, false, false, false, true, LayoutEngineOptions::PreviewImages, false));
        scene->setPrintOnly(true);
        return scene;
    };
    auto first = printScene();
    auto second = printScene();
    QVERIFY(borrowShownLayout(*first, *shown, { unit(path) }));
    QVERIFY(borrowShownLayout(*second, *shown, { unit(path) }));
    // A guarded pointer that turns null when the engine is deleted, so the test can see how long
    // it lives without keeping it alive.
    const QPointer<LayoutEngine> engine(shown->getLayoutEngine());
    QVERIFY(first->getLayoutEngine() == engine && second->getLayoutEngine() == engine);

    shown.reset();
    // The scene that made the engine is gone, and two readers still hold it.
    QVERIFY(!engine.isNull());
    for (PageRenderer* reader : { first.get(), second.get() }) {
        QVERIFY(reader->showPages(1, 2));
        QCOMPARE(reader->pageItemCount(), 2);
        // The name comes from the unit of the destroyed scene, so the units have to be kept along
        // with the pages.
        QCOMPARE(reader->getPage(2)->property("displayName").toString(), QStringLiteral("Anlage"));
        QCOMPARE(shownText(textItemsOf(reader->getPage(2)).first()), QStringLiteral("Zwei"));
    }
    // One of two readers goes; the engine must stay for the other.
    second.reset();
    QVERIFY(!engine.isNull());
    QVERIFY(first->layout({ unit(path, QStringLiteral("Neu")) }, true));
    QVERIFY(first->showPages(1, 2));
    // After its own layout the reader must answer from its new units. The old name here would mean
    // that it still looks into the borrowed ones.
    QCOMPARE(first->getPage(2)->property("displayName").toString(), QStringLiteral("Neu"));
    first.reset();
    // Gone at the latest with the last reader. Whether laying out anew had released it before is
    // not checked.
    QVERIFY(engine.isNull());
}

void TestPageRenderer::keptTextSizesMatchTheirTexts()
{
    // The sizes of measured texts are kept and found again, in the order they were measured or in
    // any other; a text that differs in its content, box or font gets its own.
    auto item = [](const QString& text, int width, int size = 100) {
        return std::make_unique<PrintableTextItemQt>(BaseItemData { QRect(1000, 1000, width, 500), text, Qt::black },
            FontProperties(QStringLiteral("Arial"), size, 400, false, false),
            TextItemProperties(Qt::AlignLeft, Qt::AlignTop, 0, false, Qt::white, 0, false, false));
    };
    // Holds the items by pointer, so their addresses stay the same while the vector grows.
    std::vector<std::unique_ptr<PrintableTextItemQt>> items;
    // The first two differ in content but not in length, the second and third in font size, and
    // the last two in the width of the box. Mixing up any of these pairs would return a wrong
    // size.
    items.push_back(item(QStringLiteral("iiiiiiii 3001"), 18000));
    items.push_back(item(QStringLiteral("WWWWWWWW 3001"), 18000));
    items.push_back(item(QStringLiteral("WWWWWWWW 3001"), 18000, 140));
    items.push_back(item(QStringLiteral("WWWWWWWW 3001 WWWWWWWW WWWWWWWW"), 1500));
    items.push_back(item(QStringLiteral("WWWWWWWW 3001 WWWWWWWW WWWWWWWW"), 18000));
    QList<QSize> measured;
    for (const auto& kept : items)
        measured.append(minimumTextSize(kept->getItemText(), kept.get()));
    // Checks that the sizes really differ; with equal sizes a mix-up would pass unnoticed.
    QVERIFY(measured.at(1).width() > measured.at(0).width());
    QVERIFY(measured.at(2).width() > measured.at(1).width());
    QVERIFY(measured.at(3).width() < measured.at(4).width());
    // An item asked for with another text than its own is kept under that text as well.
    const QSize other = minimumTextSize(QStringLiteral("WW"), items.at(3).get());

    for (std::size_t index = 0; index < items.size(); ++index)
        QCOMPARE(minimumTextSize(items.at(index)->getItemText(), items.at(index).get()), measured.at(qsizetype(index)));
    // Counts down with an unsigned index: the test comes before the decrement, so five items give
    // 4 to 0 and the loop stops without using a value below zero.
    for (std::size_t index = items.size(); index-- > 0;)
        QCOMPARE(minimumTextSize(items.at(index)->getItemText(), items.at(index).get()), measured.at(qsizetype(index)));
    // Asked last, after the item's own text was measured again twice: neither entry may replace
    // the other.
    QCOMPARE(minimumTextSize(QStringLiteral("WW"), items.at(3).get()), other);
}

void TestPageRenderer::textSizeMatchesWordByWordMeasure_data()
{
    QTest::addColumn<QString>("text");
    // The item's own text, which in most rows equals the measured one. The two that differ cover
    // callers that measure a piece of a text with the item's box and font.
    QTest::addColumn<QString>("itemText");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("singleLine");
    const QString arial = QStringLiteral("Arial");
    const QString sentence = QStringLiteral("Die Werbungskosten umfassen alle Aufwendungen zur Erwerbung, Sicherung "
                                            "und Erhaltung der Einnahmen.");
    QStringList numbered;
    for (int number = 1; number <= 6; ++number)
        numbered.append(QString::number(number) + QStringLiteral(". ") + sentence);
    const QString paragraphs = numbered.join(QLatin1Char('\n'));
    // Brings together what splitting at white space can stumble over: blanks at the start and the
    // end, doubled tabs and blanks, an empty paragraph, a no-break space, a vertical tab and a
    // form feed.
    const QString spaced = QStringLiteral("  Eins\t\tzwei  drei\n\nvier fünf\u00a0sechs\vsieben acht\fneun zehn\t ");
    QTest::newRow("paragraphs in a narrow box")
        << paragraphs << paragraphs << QSize(3000, 20000) << int(Qt::AlignLeft) << arial << 100 << 400 << false;
    // Six paragraphs are higher than 500 before any wrapping, so the expected size is that of the
    // unwrapped text.
    QTest::newRow("paragraphs higher than the box")
        << paragraphs << paragraphs << QSize(4000, 500) << int(Qt::AlignLeft) << arial << 100 << 400 << false;
    QTest::newRow("runs of white space") << spaced << spaced << QSize(1500, 5000) << int(Qt::AlignLeft) << arial << 100
                                         << 400 << false;
    // No wrapping can make the first word fit into 800, so the size is that of this word alone.
    QTest::newRow("first word wider than the box")
        << QStringLiteral("Einkommensteuererklärung und Anlagen")
        << QStringLiteral("Einkommensteuererklärung und Anlagen") << QSize(800, 5000) << int(Qt::AlignLeft) << arial
        << 100 << 400 << false;
    QTest::newRow("fits the box") << sentence << sentence << QSize(18000, 500) << int(Qt::AlignLeft) << arial << 100
                                  << 400 << false;
    QTest::newRow("centred") << paragraphs << paragraphs << QSize(3000, 20000) << int(Qt::AlignHCenter) << arial << 100
                             << 400 << false;
    QTest::newRow("a page of a flowing text, cut after a space")
        << paragraphs + QStringLiteral("  ") << paragraphs + QStringLiteral("  ") << QSize(3000, 20000)
        << int(Qt::AlignLeft) << arial << 100 << 400 << false;
    QTest::newRow("ends in spaces, higher than the box")
        << paragraphs + QStringLiteral(" ") << paragraphs + QStringLiteral(" ") << QSize(4000, 500)
        << int(Qt::AlignLeft) << arial << 100 << 400 << false;
    const QString low = QStringLiteral("Eins zwei drei vier fünf sechs sieben\nAcht neun zehn elf zwölf dreizehn\n"
                                       "Vierzehn fünfzehn sechzehn siebzehn");
    QTest::newRow("three paragraphs in a box of two lines")
        << low << low << QSize(3000, 1000) << int(Qt::AlignLeft) << arial << 100 << 400 << false;
    // One unwrapped line is lower than 1000, so the text is wrapped and keeps that size even
    // though it then becomes higher than the box.
    QTest::newRow("one paragraph, higher than the box only in its width")
        << sentence << sentence << QSize(3000, 1000) << int(Qt::AlignLeft) << arial << 100 << 400 << false;
    // Many characters take little width here, so a guess from the number of characters would
    // expect wrapping where none is needed.
    const QString narrow = QStringLiteral("illi lill ").repeated(5) + QStringLiteral("\nl");
    QTest::newRow("many narrow letters that fit the box")
        << narrow << narrow << QSize(5000, 20000) << int(Qt::AlignLeft) << arial << 100 << 400 << false;
    const QString wide = QStringLiteral("Einkommensteuererklärung ") + paragraphs;
    QTest::newRow("long paragraphs after a word wider than the box")
        << wide << wide << QSize(2000, 20000) << int(Qt::AlignLeft) << arial << 100 << 400 << false;
    // One paragraph of narrow letters, long enough in characters to be measured in the box's
    // width first, but a little narrower than the box: its size is its own width, not the box's.
    const QFontMetricsF metrics(FontCache::font(FontProperties(QStringLiteral("Arial"), 100, 400, false, false)));
    const QList<QPair<const char*, QString>> narrowTexts { { "illi lill", QStringLiteral("illi lill ").repeated(8) },
        { "il li", QStringLiteral("il li ").repeated(12) } };
    for (const auto& [name, spaced] : narrowTexts) {
        // Removes the blank left by the last repetition, so the advance measured below ends with
        // the last letter.
        const QString letters = spaced.trimmed();
        // The smallest factor leaves the box half a percent wider than the text, the largest 30
        // percent: the result must be the text's width in either case.
        for (const double wider : { 1.005, 1.05, 1.1, 1.3 }) {
            const int width = int(std::ceil(metrics.horizontalAdvance(letters) * wider));
            // The factor is part of the name, so the eight rows can be told apart in the test log.
            QTest::addRow("%s in a box %.3f times as wide", name, wider)
                << letters << letters << QSize(width, 20000) << int(Qt::AlignLeft) << arial << 100 << 400 << false;
        }
    }
    const QString crlf = numbered.join(QStringLiteral("\r\n"));
    QTest::newRow("paragraphs ending in CR LF")
        << crlf << crlf << QSize(3000, 20000) << int(Qt::AlignLeft) << arial << 100 << 400 << false;
    // The sentence is measured in the box of an item holding six of them, and aligned right; the
    // size must follow the sentence.
    QTest::newRow("another text than the item's")
        << sentence << paragraphs << QSize(2500, 20000) << int(Qt::AlignRight) << arial << 100 << 400 << false;
    // The texts are measured one after the other in one document: a text in another font, weight,
    // alignment or with other line ends leaves nothing behind for the next one.
    const QString cr = numbered.join(QLatin1Char('\r'));
    QTest::newRow("paragraphs ending in CR")
        << cr << cr << QSize(3000, 20000) << int(Qt::AlignLeft) << arial << 100 << 400 << false;
    // Mixes three kinds of line ends with empty paragraphs between them. The next two rows measure
    // it in a narrow and in a wide box.
    const QString emptyLines = QStringLiteral("Eins zwei\r\n\r\n\r\nDrei vier\r\rfünf\n\n\nsechs");
    QTest::newRow("runs of empty lines, CR LF and CR")
        << emptyLines << emptyLines << QSize(1500, 20000) << int(Qt::AlignLeft) << arial << 100 << 400 << false;
    QTest::newRow("runs of empty lines, wide box")
        << emptyLines << emptyLines << QSize(18000, 20000) << int(Qt::AlignLeft) << arial << 100 << 400 << false;
    QTest::newRow("empty") << QString() << QString() << QSize(3000, 500) << int(Qt::AlignLeft) << arial << 100 << 400
                           << false;
    // From here on font, size, weight and alignment change from row to row. The order of the rows
    // is part of the test, as settings left over in the shared document would show in the row
    // after.
    QTest::newRow("bold, large, right") << paragraphs << paragraphs << QSize(4000, 20000) << int(Qt::AlignRight)
                                        << arial << 240 << 700 << false;
    QTest::newRow("serif after bold") << crlf << crlf << QSize(3000, 20000) << int(Qt::AlignLeft)
                                      << QStringLiteral("Times New Roman") << 100 << 400 << false;
    QTest::newRow("single line wider than its box")
        << sentence << sentence << QSize(3000, 500) << int(Qt::AlignLeft) << arial << 100 << 400 << true;
    QTest::newRow("small after single line")
        << paragraphs << paragraphs << QSize(2500, 20000) << int(Qt::AlignHCenter) << arial << 60 << 400 << false;
    QTest::newRow("one word of another text than the item's, higher than the box")
        << QStringLiteral("Einkommen") << sentence << QSize(3000, 200) << int(Qt::AlignLeft) << arial << 100 << 400
        << false;
}

// The scene's text size lays out only the text up to the first and to the last word; it is the
// size that laying out the text up to every word in turn gives.
void TestPageRenderer::textSizeMatchesWordByWordMeasure()
{
    QFETCH(QString, text);
    QFETCH(QString, itemText);
    QFETCH(QSize, box);
    QFETCH(int, alignment);
    QFETCH(QString, family);
    QFETCH(int, fontSize);
    QFETCH(int, weight);
    QFETCH(bool, singleLine);
    const PrintableTextItemQt item(BaseItemData { QRect(QPoint(1000, 1000), box), itemText, Qt::black },
        FontProperties(family, fontSize, weight, false, false),
        TextItemProperties(Qt::AlignmentFlag(alignment), Qt::AlignTop, 0, false, Qt::white, 0, singleLine, false));
    capturedLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    // Passes the measures kept by the test object, so one document serves all rows in turn instead
    // of a fresh one each time.
    const QSize size = minimumTextSize(text, &item, m_textMeasures);
    // Restored before the checks: the message of a failing check and later output must not end up
    // in the captured lines.
    qInstallMessageHandler(previous);
    // Measuring writes nothing to the log, a text cut short or not.
    QVERIFY2(capturedLines.isEmpty(), qPrintable(capturedLines.join(QLatin1Char('\n'))));
    // Compared exactly. The reference rounds in one way for a word that is too wide and in another
    // for the rest, and the scene's measure has to do the same.
    QCOMPARE(size, wordByWordTextSize(text, item));
}

void TestPageRenderer::clippingAndRotation()
{
    const QString longText = QStringLiteral("Ein viel zu langer Text für dieses Feld");
    const QJsonObject font { { "size", 100 } };
    QJsonObject single { { "clipped", true }, { "singleLine", true } };
    QJsonObject multi { { "clipped", true } };
    const QString path = write(QStringLiteral("schnitt"),
        QJsonArray { TD::page(QJsonArray { TD::text(longText, TD::rect(1000, 1000, 3000, 1400), single),
            TD::text(QStringLiteral("W"), TD::rect(1000, 2000, 1010, 2400), single),
            TD::text(longText + QStringLiteral(" ") + longText, TD::rect(1000, 3000, 6000, 3999), multi),
            TD::text(QStringLiteral("Gedreht"), TD::rect(1000, 5000, 5999, 5499), QJsonObject { { "rotation", 90 } }),
            TD::text(
                QStringLiteral("Gedreht"), TD::rect(1000, 7000, 5999, 7499), QJsonObject { { "rotation", -90 } }) }) });
    PageRenderer scene;
    QVERIFY(build(scene, path));
    const QList<QGraphicsItem*> texts = textItemsOf(scene.getPage(1));
    QCOMPARE(texts.size(), 5);
    const QFont itemFont = FontCache::font(FontProperties(QStringLiteral("Arial"), 100, 400, false, false));

    // A clipped single line loses characters until it fits its box.
    auto* cutBox = dynamic_cast<QGraphicsRectItem*>(texts.at(0)->parentItem());
    // The box does the clipping for its children, so the flag sits on the text's parent and not on
    // the text.
    QVERIFY(cutBox->flags() & QGraphicsItem::ItemClipsChildrenToShape);
    const QString cut = shownText(texts.at(0));
    QVERIFY(cut.size() < longText.size());
    // The characters are dropped from the end, and what is left is an unchanged start of the text.
    QVERIFY(longText.startsWith(cut));
    QVERIFY(QFontMetricsF(itemFont).horizontalAdvance(cut) <= cutBox->rect().width());
    // One character is neither clipped nor cut.
    QVERIFY(!(texts.at(1)->parentItem()->flags() & QGraphicsItem::ItemClipsChildrenToShape));
    QCOMPARE(shownText(texts.at(1)), QStringLiteral("W"));
    // A clipped box of several lines is cut to whole lines plus the leading.
    const QFontMetrics metrics(itemFont);
    // The box runs from 3000 to 3999 and is 1000 high, both edges counted.
    auto* linesBox = dynamic_cast<QGraphicsRectItem*>(texts.at(2)->parentItem());
    // The remainder of the division is the part of a line that would be cut through. With a line
    // spacing of 120, for instance, 1000 % 120 = 40, which leaves 960 for eight whole lines, plus
    // the leading.
    QCOMPARE(linesBox->rect().height(), qreal(1000 - 1000 % metrics.lineSpacing() + metrics.leading()));

    // 90 degrees: the box starts at x + w; -90 degrees: only -h is added to x.
    const QGraphicsItem* turned = texts.at(3)->parentItem();
    QCOMPARE(turned->rotation(), 90.0);
    // The box is 5000 wide, from 1000 to 5999, so its turned origin lies at 6000.
    QCOMPARE(turned->pos().x(), 1000.0 + 5000);
    const QGraphicsItem* back = texts.at(4)->parentItem();
    QCOMPARE(back->rotation(), -90.0);
    // Rounded before comparing, as the position may have a fraction. The height of 500 is taken
    // off: 1000 - 500 = 500.
    QCOMPARE(int(std::round(back->pos().x())), 1000 - 500);
    QCOMPARE(back->pos().y(), 7000.0);
}

void TestPageRenderer::oneCharacterFormText()
{
    const QString path = write(QStringLiteral("kreuz"),
        QJsonArray { TD::page(QJsonArray { TD::text(QStringLiteral("X"), TD::rect(4000, 4000, 4999, 4499),
            QJsonObject { { "align", "right" }, { "color", "#FF0000" } }) }) },
        true);
    PageRenderer scene;
    QVERIFY(build(scene, path));
    // On a form a text of one character becomes a simple text item without a document, so it is
    // looked for by that type.
    const QList<GraphicsVerySimpleTextItem*> singles = itemsOf<GraphicsVerySimpleTextItem>(scene.getPage(1));
    QCOMPARE(singles.size(), 1);
    const GraphicsVerySimpleTextItem* single = singles.first();
    const QRectF box = single->parentItem()->boundingRect();
    // The simple item knows no alignment, so its position must do the work: its right edge has to
    // meet that of the box.
    QCOMPARE(single->pos().x() + single->boundingRect().width(), box.right());
    QCOMPARE(single->brush().color(), QColor(Qt::red));

    PageRenderer black;
    // The second argument is the switch for black form text, which has to win over the red of the
    // description.
    QVERIFY(
        build(black, path, DisplayOptions(true, true, false, false, false, LayoutEngineOptions::PreviewImages, false)));
    QCOMPARE(itemsOf<GraphicsVerySimpleTextItem>(black.getPage(1)).first()->brush().color(), QColor(Qt::black));
}

void TestPageRenderer::gridLinesAndPixmaps()
{
    // The process id in the name keeps test runs going on at the same time from overwriting each
    // other's picture.
    const QString pictureName = QStringLiteral("tst_scene_%1.png").arg(QCoreApplication::applicationPid());
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString picturePath = pictureFolder() + QLatin1Char('/') + pictureName;
    QVERIFY(picture.save(picturePath));
    m_pictures.append(picturePath);

    const QString path = write(QStringLiteral("raster"),
        QJsonArray { TD::page(
            QJsonArray { QJsonObject { { "type", "line" }, { "rect", TD::rect(1000, 1000, 9000, 1399) }, { "lines", 3 },
                             { "thickness", 10 }, { "topPadding", 20 }, { "bottomPadding", 20 } },
                QJsonObject { { "type", "picture" }, { "rect", TD::rect(3000, 5000, 5499, 6249) },
                    { "file", pictureName } } }) });
    PageRenderer scene;
    QVERIFY(build(scene, path));
    QList<qreal> ys;
    for (const QGraphicsLineItem* line : itemsOf<QGraphicsLineItem>(scene.getPage(1))) {
        ys.append(line->line().y1());
        QCOMPARE(line->pen().widthF(), 10.0);
        QCOMPARE(line->line().x1(), 1005.0);
    }
    // The box is 400 high and loses 20 of padding at the top and at the bottom, which leaves 360,
    // or 120 for each of three lines. The first lies at 1000 + 20 + 5 = 1025, the others 120 and
    // 240 below it.
    QCOMPARE(ys, (QList<qreal> { 1025, 1145, 1265 }));

    const QList<QGraphicsPixmapItem*> pixmaps = itemsOf<QGraphicsPixmapItem>(scene.getPage(1));
    QCOMPARE(pixmaps.size(), 1);
    // The box of 2500 by 1250 shows a picture of 100 by 50 pixels, so it is enlarged 25 times in
    // both directions.
    QCOMPARE(pixmaps.first()->transform().m11(), 25.0);
    QCOMPARE(pixmaps.first()->transform().m22(), 25.0);
    // Below the default z value of 0, so that texts over a picture stay visible.
    QCOMPARE(pixmaps.first()->zValue(), -2.0);
    QCOMPARE(pixmaps.first()->pos(), QPointF(3000, 5000));
}

void TestPageRenderer::framelessFormPicture()
{
    writePdf(QStringLiteral("tst_scene_rahmen.pdf"), QRect(100, 100, 200, 200));
    FormularCropRects cropRects(DirectorySymbols::applicationPath(QStringLiteral("frw")));
    // The crop rectangles go into a file in the picture folder, which is removed together with the
    // pictures.
    m_pictures.append(cropRects.iniFileName());
    // (88, 176) hundredths of a millimetre are the pixels (10, 20) of the picture.
    cropRects.writeCropRect(QStringLiteral("tst_scene_rahmen"), QRect(88, 176, 10000, 10000));
    // The picture's name carries the suffix _grau, while the PDF and its crop rectangle are stored
    // without it; both must be found under the shorter name.
    const QString path = write(QStringLiteral("rahmen"),
        QJsonArray {
            TD::page(QJsonArray { QJsonObject { { "type", "picture" }, { "rect", TD::rect(0, 500, 21000, 29700) },
                { "file", "tst_scene_rahmen_grau.pdf" }, { "formPicture", true } } }) },
        true);
    PageRenderer scene;
    QVERIFY(build(scene, path));
    const QList<PrintSvgItem*> forms = itemsOf<PrintSvgItem>(scene.getPage(1));
    QCOMPARE(forms.size(), 1);
    QVERIFY(forms.first()->isCropped());
    QCOMPARE(forms.first()->getCropRect().topLeft(), QPoint(10, 20));
    QVERIFY(forms.first()->property("ohneRahmen").toBool());
    // The picture moves right by the 88 cut off at its left. Its top stays at the 500 of its box;
    // the 176 cut off there is not added.
    QCOMPARE(forms.first()->pos(), QPointF(88, 500));
    QCOMPARE(forms.first()->zValue(), -2.0);
}

void TestPageRenderer::contextMenu()
{
    // The first text has a source and a stack of three entries, the second neither, so the menu
    // can be compared with and without them.
    const QString path = write(QStringLiteral("menue"),
        QJsonArray { TD::page(QJsonArray {
            TD::text(QStringLiteral("Mit Quelle"), TD::rect(2000, 2000, 9000, 2500),
                QJsonObject { { "debug",
                    QJsonObject { { "source", "anlage.frs" }, { "line", 12 },
                        { "stack",
                            QJsonArray { QJsonObject { { "text", "a" }, { "source", "a.frs" }, { "line", 1 } },
                                QJsonObject { { "text", "b" }, { "source", "b.frs" }, { "line", 2 } },
                                QJsonObject { { "text", "c" }, { "source", "c.frs" }, { "line", 3 } } } } } } }),
            TD::text(QStringLiteral("Ohne Quelle"), TD::rect(2000, 4000, 9000, 4500)) }) });
    PageRenderer scene;
    QGraphicsView view(&scene);
    QVERIFY(build(scene, path));
    const QList<QGraphicsItem*> texts = textItemsOf(scene.getPage(1));
    QCOMPARE(texts.size(), 2);

    auto rightClick = [&scene](const QPointF& at) {
        QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
        event.setScenePos(at);
        event.setScreenPos(QPoint(10, 10));
        // Qt creates events as accepted. Cleared here, the flag returned below tells whether
        // somebody took the click.
        event.setAccepted(false);
        QCoreApplication::sendEvent(&scene, &event);
        return event.isAccepted();
    };
    QStringList entries;
    QList<QVariant> sources;
    bool copy = false;
    // Reads the open menu, optionally copies, and closes it.
    auto readMenu = [&] {
        // Must be queued before the click that opens the menu: the timer fires as soon as an event
        // loop runs while the menu is open, reads it and closes it, and the click can return.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Without an open menu nothing is recorded, and the comparison of the entries fails in
            // the caller.
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
                // Recorded for separators as well, so an index means the same action in both
                // lists.
                sources.append(action->property("dbgSource"));
                if (copy && action->text() == QLatin1String("Copy Text To Clipboard"))
                    action->trigger();
            }
            menu->close();
        });
    };

    // Outside debug mode nothing sees the click.
    auto* probe = new ContextProbe(QRectF(0, 0, 21000, 29700), scene.getPage(1)->parentItem());
    probe->setZValue(-1);
    const QPointF onText = texts.at(0)->sceneBoundingRect().center();
    rightClick(onText);
    // The probe lies under the text and did not get the event either, so the scene itself drops
    // the click.
    QVERIFY(!probe->reached);

    // Works on the page already built: the menu needs no new rendering, unlike the outlines.
    scene.setDebugMode(true);
    readMenu();
    QVERIFY(rightClick(onText));
    // The item's own source comes first, then copying, and below the separator the stack from its
    // first to its last entry.
    QCOMPARE(
        entries, (QStringList { "anlage.frs(12)", "Copy Text To Clipboard", "-", "a.frs(1)", "b.frs(2)", "c.frs(3)" }));
    // Index 4 is the second stack entry, counting the separator at index 2. The property holds the
    // bare file name, without the line number shown in the text.
    QCOMPARE(sources.at(4).toString(), QStringLiteral("b.frs"));

    entries.clear();
    copy = true;
    readMenu();
    rightClick(texts.at(1)->sceneBoundingRect().center());
    // Without debug information there is no source, no separator and no stack, just the action for
    // copying.
    QCOMPARE(entries, QStringList { "Copy Text To Clipboard" });
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Ohne Quelle"));

    // The page background: the base handling passes the event to the items there.
    entries.clear();
    // A point on the sheet with no text under it. The probe is reached for the first time here,
    // after its flag was checked to be still false.
    rightClick(QPointF(15000, 20000));
    QVERIFY(entries.isEmpty());
    QVERIFY(probe->reached);
}

void TestPageRenderer::debugOutlinesAndDump()
{
    // The colour depends on an index; the three samples show that 0, 3 and 5 give different ones.
    QCOMPARE(debugItemColor(0), QColor(Qt::red));
    QCOMPARE(debugItemColor(3), QColor(Qt::magenta));
    QCOMPARE(debugItemColor(5), QColor(Qt::black));

    const QString path = write(QStringLiteral("ausgabe"),
        QJsonArray { TD::page(QJsonArray { TD::text(QStringLiteral("Hallo"), TD::rect(60, 80, 559, 279)),
            QJsonObject {
                { "type", "hover" }, { "rect", TD::rect(1000, 1000, 1999, 1499) }, { "target", "Ziel" } } }) });
    PageRenderer scene;
    QVERIFY(build(scene, path));
    scene.setDebugMode(true);
    // Turning debug mode on creates no outlines for a page that is already there; they come with
    // the next showPages.
    QVERIFY(scene.debugRects().isEmpty());
    QVERIFY(scene.showPages(1, 1));
    // One outline for the text and one for the hover area.
    QCOMPARE(scene.debugRects().size(), 2);
    QCOMPARE(scene.debugRects().first()->pen().color(), QColor(Qt::red));
    scene.setDebugMode(false);
    // Turned off, the outlines are hidden but stay in the list.
    QVERIFY(!scene.debugRects().first()->isVisible());

    capturedLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    scene.debugOutputChilds(scene.getPage(1));
    // A null item must be accepted, as nothing may have been chosen for the dump.
    scene.debugOutputChilds(nullptr);
    qInstallMessageHandler(previous);
    // The line gives position, size, kind and text. The size is the difference of the edges, 559 -
    // 60 = 499 and 279 - 80 = 199, so one less than the box counted with both edges.
    QVERIFY2(capturedLines.contains(QStringLiteral("(   60 /    80,    499 x    199) (      Text):'Hallo'")),
        qPrintable(capturedLines.join(QLatin1Char('\n'))));
    // The hover area has no text, so its line ends in empty quotes; it must be listed exactly
    // once.
    QCOMPARE(capturedLines.filter(QStringLiteral("(MouseSensi):''")).size(), 1);
    QVERIFY(
        capturedLines.filter(QStringLiteral("(MouseSensi):''")).first().startsWith(QStringLiteral("( 1000 /  1000,")));
    QVERIFY(capturedLines.first().startsWith(
        QStringLiteral("void __cdecl PeQt::PageRenderer::debugOutputChilds(const class QGraphicsItem *) const")));

    // A scene built only to print lists a line that stands alone on its page as the text of the box
    // it stands for.
    PageRenderer printOnly;
    printOnly.setPrintOnly(true);
    QVERIFY(build(
        printOnly, path, DisplayOptions(true, false, false, false, true, LayoutEngineOptions::PreviewImages, false)));
    const QList<QGraphicsItem*> alone = textItemsOf(printOnly.getPage(1));
    QCOMPARE(alone.size(), 1);
    // Makes sure that the text does lie directly on the page, so the dump below has no box to read
    // the numbers from.
    QVERIFY(alone.first()->parentItem() == printOnly.getPage(1));
    capturedLines.clear();
    // The handler to go back to is still held in previous from the first capture, so the result of
    // this call is not needed.
    qInstallMessageHandler(captureMessages);
    printOnly.debugOutputChilds(printOnly.getPage(1));
    qInstallMessageHandler(previous);
    // The same numbers as in the scene with boxes, so position and size come from the
    // description's box and not from the bounds of the drawn line.
    QVERIFY2(capturedLines.contains(QStringLiteral("(   60 /    80,    499 x    199) (      Text):'Hallo'")),
        qPrintable(capturedLines.join(QLatin1Char('\n'))));
}

// Creates a QApplication, which the views and menus of these tests need, and runs the slots. The
// include after it brings in the meta-object code, needed because a class with Q_OBJECT is
// declared in a source file rather than in a header.
QTEST_MAIN(TestPageRenderer)
#include "tst_pagerenderer.moc"
