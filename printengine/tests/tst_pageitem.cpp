// ctest-labels: widget
#include "directorysymbols.h"
#include "formularcroprects.h"
#include "linkitem.h"
#include "linkresolver.h"
#include "pageitem.h"
#include "printableitem.h"
#include "printsvgitem.h"

#include <QDesktopServices>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace PeQt;

namespace {

// Notes the targets it is asked to resolve instead of going anywhere. The pointers belong to the
// tests, which compare them by address.
class RecordingResolver : public LinkResolver
{
public:
    QList<PrintItemMouseSensi*> resolved;
    QString getToolTip(PrintItemMouseSensi* target) override
    {
        return QStringLiteral("Zu ") + QString::fromStdString(target->getTarget());
    }
    void resolveLink(PrintItemMouseSensi* target) override { resolved.append(target); }
};

// Stands in for the desktop's own programs. QDesktopServices calls the handler by the name of its
// slot, so open has to remain a slot that takes a single QUrl.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// Sends press and release straight to the item, which has to be in the scene already. Events start
// out accepted, so the flag is cleared first; the result is true only if the item takes both.
bool click(QGraphicsScene& scene, QGraphicsItem* item, Qt::MouseButton button)
{
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(button);
    press.setAccepted(false);
    scene.sendEvent(item, &press);
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setButton(button);
    release.setAccepted(false);
    scene.sendEvent(item, &release);
    return press.isAccepted() && release.isAccepted();
}

// Delivers the event directly, without a real mouse or a position, so it works without a view.
void hover(QGraphicsScene& scene, QGraphicsItem* item)
{
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    scene.sendEvent(item, &enter);
}

void leave(QGraphicsScene& scene, QGraphicsItem* item)
{
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    scene.sendEvent(item, &leave);
}

// Counts the pixels darker than a grey value of 200, so white and faint smoothing do not count,
// while the shadow colour with its grey of 114 does. A null image has no pixels and gives 0, just
// like a blank page, so callers have to rule it out.
int ink(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 200)
                ++count;
        }
    }
    return count;
}

} // namespace

// Page, link and picture items of the scene.
class TestPageItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sheetAndShadow();
    void printerSeesNoDecoration();
    void linkItems();
    void webLinksOpenOnlyWebAddresses();
    void linksLightUpUnderTheMouse_data();
    void linksLightUpUnderTheMouse();
    void formPictureLoading();
    void formPictureForPrinter();

private:
    QString writePdf(const QString& name, const QRect& black, bool landscape = false);
    QImage renderToPdf(QGraphicsScene& scene, const QRectF& source);
    // Whether the A4 page of the scene prints blank, in the PDF and in the page image of the PNG export.
    bool leavesNoInkOnPaper(QGraphicsScene& scene);

    QTemporaryDir m_directory;
    // Files written during the tests, removed again at the end.
    QStringList m_written;
};

// The base directory has to be set before the first path is asked for, because the picture folder
// is derived from it. The frw folder is created here since writing a PDF does not create missing
// folders.
void TestPageItem::initTestCase()
{
    QVERIFY(m_directory.isValid());
    // Pictures and crop rectangles of this test lie in a picture folder of its own.
    DirectorySymbols::setBaseDirectory(m_directory.path());
    // QImageReader gets formats from plugins, which Qt looks for in the library paths.
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
    QVERIFY(QDir().mkpath(DirectorySymbols::applicationPath(QStringLiteral("frw"))));
}

void TestPageItem::cleanupTestCase()
{
    for (const QString& path : std::as_const(m_written))
        QFile::remove(path);
}

// Writes one A4 page with a black rectangle to the picture folder. At 72 dpi and without margins
// one unit is one point, counted from the corner of the sheet, so the rectangle is given in
// points.
QString TestPageItem::writePdf(const QString& name, const QRect& black, bool landscape)
{
    const QString path = DirectorySymbols::applicationPath(QStringLiteral("frw/")) + name;
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    // Large enough to cover A4 in either orientation, which is about 595 by 842 points.
    painter.fillRect(QRect(0, 0, 900, 900), Qt::white);
    painter.fillRect(black, Qt::black);
    // Finishes the document, so that the file is complete when its path is returned.
    painter.end();
    m_written.append(path);
    return path;
}

// Prints the given part of the scene to a PDF and reads that back as an image, so the items see a
// real printer as their paint device. The output file is replaced on each call.
QImage TestPageItem::renderToPdf(QGraphicsScene& scene, const QRectF& source)
{
    const QString output = m_directory.filePath(QStringLiteral("seite.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    printer.setResolution(72);
    printer.setFullPage(true);
    {
        // The inner block ends the painter before the file is read; until then the PDF is
        // unfinished.
        QPainter painter(&printer);
        scene.render(&painter, QRectF(printer.pageLayout().fullRectPixels(72)), source);
    }
    return QImageReader(output, "pdf").read();
}

// Scene units are hundredths of a millimetre, so A4 measures 21000 by 29700 and the image below
// has one pixel per millimetre. It is a QImage on purpose: the screen checks paint on a QPixmap,
// where decoration has to show, while here it must not.
bool TestPageItem::leavesNoInkOnPaper(QGraphicsScene& scene)
{
    const QRectF page(0, 0, 21000, 29700);
    const QImage paper = renderToPdf(scene, page);
    QImage image(210, 297, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        scene.render(&painter, QRectF(image.rect()), page);
    }
    // An unreadable PDF would count as zero ink, hence the test for null.
    return !paper.isNull() && ink(paper) == 0 && ink(image) == 0;
}

// The sheet starts as upright A4, and turning it swaps the sides while the shadow keeps its
// offset. The shadow lies below the sheet, and both lie far below items at the usual height of 0.
void TestPageItem::sheetAndShadow()
{
    PageItem page(true);
    QCOMPARE(page.getPageRect()->rect(), QRectF(0, 0, 21000, 29700));
    QCOMPARE(page.boundingRect(), QRectF(0, 0, 21000, 29700));
    const QGraphicsRectItem* shadow = page.getDropShadowRect();
    QVERIFY(shadow);
    QCOMPARE(shadow->pos(), QPointF(328.125, 328.125));
    QCOMPARE(shadow->brush().color(), QColor(QStringLiteral("#727272")));
    QCOMPARE(shadow->zValue(), -1000000.0);
    QCOMPARE(page.getPageRect()->zValue(), -100000.0);
    // Qt draws a pen of width 0 one pixel wide at any zoom.
    QCOMPARE(page.getPageRect()->pen().widthF(), 0.0);

    page.setPageLayout(Qt::Horizontal);
    QCOMPARE(page.getPageRect()->rect(), QRectF(0, 0, 29700, 21000));
    QCOMPARE(page.getDropShadowRect()->pos(), QPointF(328.125, 328.125));
    const QGraphicsRectItem* sheet = page.getPageRect();
    page.setPageLayout(Qt::Horizontal);
    // Setting the layout it already has keeps the same sheet item, so pointers to it remain valid.
    QCOMPARE(page.getPageRect(), sheet);
    QCOMPARE(page.property("pageLayout").value<Qt::Orientation>(), Qt::Horizontal);

    PageItem plain(false);
    QVERIFY(!plain.getDropShadowRect());
}

// Checks the same scene on both kinds of device. The page belongs to the scene and the link to the
// page, so neither is deleted here.
void TestPageItem::printerSeesNoDecoration()
{
    QGraphicsScene scene;
    auto* page = new PageItem(true);
    scene.addItem(page);
    PrintItemMouseSensi target;
    auto* link = new LinkItem(&target, nullptr, QRectF(1000, 1000, 5000, 5000), page);
    // Black, so that a lit link would leave clear ink if it reached the paper.
    link->setBrush(QBrush(Qt::black));
    hover(scene, link);
    QVERIFY(link->isHovered());
    // On screen sheet, border, shadow and the lit link show.
    QPixmap screen(210, 297);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        scene.render(&painter, QRectF(screen.rect()), QRectF(0, 0, 21000, 29700));
    }
    // Proves that there is something to hide; without it the blank paper below would say little.
    QVERIFY(ink(screen.toImage()) > 100);
    // On paper nothing of it, nor in the page image of the PNG export.
    QVERIFY(leavesNoInkOnPaper(scene));
}

// A link takes the click of either button but follows its target with the left one alone. Without
// a resolver it has no tool tip, still takes the click, and leads nowhere.
void TestPageItem::linkItems()
{
    QGraphicsScene scene;
    PrintItemMouseSensi target;
    target.setTarget("Anlage N");
    RecordingResolver resolver;
    auto* link = new LinkItem(&target, &resolver, QRectF(0, 0, 100, 100), nullptr);
    scene.addItem(link);
    QCOMPARE(link->toolTip(), QStringLiteral("Zu Anlage N"));
    QVERIFY(click(scene, link, Qt::RightButton));
    QVERIFY(resolver.resolved.isEmpty());
    QVERIFY(click(scene, link, Qt::LeftButton));
    QCOMPARE(resolver.resolved, (QList<PrintItemMouseSensi*> { &target }));

    auto* orphan = new LinkItem(&target, nullptr, QRectF(0, 0, 100, 100), nullptr);
    scene.addItem(orphan);
    QVERIFY(orphan->toolTip().isEmpty());
    QVERIFY(click(scene, orphan, Qt::LeftButton));
    // Still the one entry from the first link.
    QCOMPARE(resolver.resolved.size(), 1);
}

void TestPageItem::webLinksOpenOnlyWebAddresses()
{
    UrlRecorder recorder;
    // Every scheme in the list gets the recorder, so an address that is wrongly opened ends up in
    // its list rather than in a program on the machine.
    for (const char* scheme : { "https", "http", "file", "mailto", "javascript" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    QGraphicsScene scene;
    // One usable web address and one mail address, among a local file, a script and an http
    // address without a host. Each shows its address as the tool tip, but just the first two kinds
    // may be opened.
    const QStringList addresses { "https://www.elster.de", "file:///etc/passwd", "javascript:alert(1)",
        "mailto:info@example.org", "http:nohost" };
    for (const QString& address : addresses) {
        auto* link = new WebLinkItem(address, QRectF(0, 0, 10, 10), nullptr);
        scene.addItem(link);
        QCOMPARE(link->toolTip(), address);
        QVERIFY(click(scene, link, Qt::LeftButton));
        // The right button must open nothing; a second entry for an address would upset the
        // comparison below.
        click(scene, link, Qt::RightButton);
    }
    QCOMPARE(recorder.opened, (QList<QUrl> { QUrl("https://www.elster.de"), QUrl("mailto:info@example.org") }));
    // Handlers apply to the whole process, so they are taken back before the next test.
    for (const char* scheme : { "https", "http", "file", "mailto", "javascript" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TestPageItem::linksLightUpUnderTheMouse_data()
{
    QTest::addColumn<bool>("web");
    QTest::newRow("Navigationsverweis") << false;
    QTest::newRow("Webadresse") << true;
}

void TestPageItem::linksLightUpUnderTheMouse()
{
    QFETCH(bool, web);
    QGraphicsScene scene;
    PrintItemMouseSensi target;
    // Both kinds of link are handled through their common base. One branch is cast because the two
    // pointer types differ and the conditional needs a single type.
    LinkAreaItem* link = web ? static_cast<LinkAreaItem*>(new WebLinkItem(
                             QStringLiteral("javascript:alert(1)"), QRectF(1000, 1000, 5000, 5000), nullptr))
                             : new LinkItem(&target, nullptr, QRectF(1000, 1000, 5000, 5000), nullptr);
    scene.addItem(link);
    link->setBrush(QBrush(Qt::black));
    QVERIFY(link->acceptHoverEvents());
    // Paints the page on a pixmap of 210 by 297, so 100 scene units become one pixel, and counts
    // the ink.
    const auto screenInk = [&scene] {
        QPixmap screen(210, 297);
        screen.fill(Qt::white);
        QPainter painter(&screen);
        scene.render(&painter, QRectF(screen.rect()), QRectF(0, 0, 21000, 29700));
        painter.end();
        return ink(screen.toImage());
    };
    // The brush is already set, but a link that is not under the mouse draws nothing.
    QCOMPARE(screenInk(), 0);
    hover(scene, link);
    QVERIFY(link->isHovered());
    // The whole area is filled with the brush, without a border.
    QCOMPARE(screenInk(), 50 * 50);
    // Neither on paper nor in the page image of the PNG export.
    QVERIFY(leavesNoInkOnPaper(scene));
    // The press is taken so that the release comes to the link, whatever the button.
    QVERIFY(click(scene, link, Qt::RightButton));
    QVERIFY(click(scene, link, Qt::LeftButton));
    leave(scene, link);
    QVERIFY(!link->isHovered());
    QCOMPARE(screenInk(), 0);
}

// Takes a picture through its sources of size in turn: the content box, files that cannot be read,
// a stored crop, and a landscape page.
void TestPageItem::formPictureLoading()
{
    const QString folder = DirectorySymbols::applicationPath(QStringLiteral("frw/"));
    writePdf(QStringLiteral("tst_item_form.pdf"), QRect(100, 200, 200, 200));
    PageItem page(false);

    // ".svg" reads the PDF of the same name; no stored crop: the content box.
    auto* picture = new PrintSvgItem(&page);
    // Set before loading, because load adjusts it. 35.28 is one point in hundredths of a
    // millimetre (2540 / 72); the picture is rendered at 288 dpi, four pixels per point, so the
    // scale becomes 35.28 / 4 = 8.82.
    picture->setScale(35.28);
    picture->load(folder + QStringLiteral("tst_item_form.svg"), false, false);
    QCOMPARE(picture->fileName(), folder + QStringLiteral("tst_item_form.pdf"));
    QCOMPARE(picture->scale(), 8.82);
    QVERIFY(!picture->pixmap().isNull());
    QVERIFY(!picture->isCropped());
    // The black square at (100, 200) points, 200 points wide, at 288 dpi; edges may be smoothed.
    const QRect crop = picture->getCropRect();
    QVERIFY2(std::abs(crop.x() - 400) <= 2 && std::abs(crop.y() - 800) <= 2, qPrintable(QString::number(crop.x())));
    QVERIFY(std::abs(crop.width() - 800) <= 4 && std::abs(crop.height() - 800) <= 4);
    QCOMPARE(picture->boundingRect(), QRectF(0, 0, crop.width(), crop.height()));
    // This property marks a picture cropped to its content. It stays unset when nothing was read
    // or a stored crop was used, as the cases below show.
    QVERIFY(picture->property("ohneRahmen").toBool());

    // The suffix in capitals is not changed: nothing is read.
    auto* upper = new PrintSvgItem(&page);
    upper->setScale(35.28);
    upper->load(folder + QStringLiteral("tst_item_form.SVG"), false, false);
    QVERIFY(upper->pixmap().isNull());
    QVERIFY(upper->boundingRect().isNull());
    QVERIFY(!upper->property("ohneRahmen").isValid());

    // A damaged PDF reads as nothing.
    const QString damaged = folder + QStringLiteral("tst_item_kaputt.pdf");
    {
        // The inner block closes the file, so the broken content is on disk before it is loaded.
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >>\nendobj\ntrailer <<");
        m_written.append(damaged);
    }
    auto* broken = new PrintSvgItem(&page);
    broken->setScale(35.28);
    broken->load(damaged, false, false);
    QVERIFY(broken->pixmap().isNull());
    QVERIFY(broken->boundingRect().isNull());

    // A stored crop of the whole A4 page sets no "ohneRahmen".
    writePdf(QStringLiteral("tst_item_ganz.pdf"), QRect(100, 200, 200, 200));
    FormularCropRects cropRects(DirectorySymbols::applicationPath(QStringLiteral("frw")));
    // Noted before the first write, so that the cleanup finds the file.
    m_written.append(cropRects.iniFileName());
    // The crop is stored under the picture's name without its suffix, in hundredths of a
    // millimetre.
    cropRects.writeCropRect(QStringLiteral("tst_item_ganz"), QRect(0, 0, 21027, 29706));
    auto* whole = new PrintSvgItem(&page);
    whole->setScale(35.28);
    whole->load(folder + QStringLiteral("tst_item_ganz.pdf"), false, false);
    QVERIFY(whole->isCropped());
    // 21027 / 35.28 is 596 points and 29706 / 35.28 is 842; at four pixels per point that gives
    // 2384 by 3368.
    QCOMPARE(whole->getCropRect().size(), QSize(2384, 3368));
    QVERIFY(!whole->property("ohneRahmen").isValid());

    // A landscape page renders the picture in landscape.
    writePdf(QStringLiteral("tst_item_quer.pdf"), QRect(100, 100, 200, 200), true);
    cropRects.writeCropRect(QStringLiteral("tst_item_quer"), QRect(0, 0, 29706, 21027));
    PageItem landscape(false);
    // The picture takes its orientation from the page it lies on, so the page is turned before
    // loading.
    landscape.setPageLayout(Qt::Horizontal);
    auto* wide = new PrintSvgItem(&landscape);
    wide->setScale(35.28);
    wide->load(folder + QStringLiteral("tst_item_quer.pdf"), false, false);
    QVERIFY(wide->isLandscapePage());
    QCOMPARE(wide->getCropRect().size(), QSize(3368, 2384));
    QCOMPARE(wide->pixmap().size(), QSize(3368, 2384));
}

// Loaded for the printer, a picture keeps no pixmap but still knows its size, and is drawn when
// the scene is printed. An empty pixmap is therefore no sign of a failed load here.
void TestPageItem::formPictureForPrinter()
{
    const QString folder = DirectorySymbols::applicationPath(QStringLiteral("frw/"));
    writePdf(QStringLiteral("tst_item_druck.pdf"), QRect(100, 100, 300, 300));
    QGraphicsScene scene;
    auto* page = new PageItem(false);
    scene.addItem(page);
    auto* picture = new PrintSvgItem(page);
    picture->setScale(35.28);
    picture->load(folder + QStringLiteral("tst_item_druck.pdf"), true, false);
    QVERIFY(picture->pixmap().isNull());
    QVERIFY(!picture->boundingRect().isEmpty());
    const QImage paper = renderToPdf(scene, QRectF(0, 0, 21000, 29700));
    // The black square has sides of 300 points, which at 72 dpi would be about 90,000 pixels, so
    // the limit merely tells a drawn picture from a blank page.
    QVERIFY(ink(paper) > 1000);
}

QTEST_MAIN(TestPageItem)
#include "tst_pageitem.moc"
