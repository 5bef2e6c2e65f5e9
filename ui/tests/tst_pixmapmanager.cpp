// ctest-labels: widget
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "testsandbox.h"
#include "uitesthelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QTest>

// Runs on one offscreen screen at 96 DPI with a device pixel ratio of 2. The fixture is an
// "images.xml" with a "pics" folder and a second mapping without a folder attribute.
class TestPixmapManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Zoom is shared state, so this runs before every test function and every data row to undo
    // what the previous one set.
    void init();

    void addressesManagersByIndex();
    void refusesBadMappings_data();
    void refusesBadMappings();
    void findsFiles_data();
    void findsFiles();
    void sizesPixmaps_data();
    void sizesPixmaps();
    void answersMappedSizes();
    void cachesUntilScaleChanges();
    void cachesMissingImages();
    void buildsIcons();
    void buildsCheckableIcons();
    void buildsSizedIcons();
    void rendersHighDpiPixmaps();
    void loadsVectorImages();
    void colorizesKeepingAlpha();
    void setsButtonIcons();

private:
    // Saves a single-coloured PNG under the sandbox and returns false on failure, so that the
    // caller's QVERIFY can stop the test.
    bool writeImage(const QString& relativePath, const QSize& size, const QColor& color);
    QString path(const QString& relativePath) const { return m_sandbox.filePath(relativePath); }
    // Reads one pixel of the image an icon gives for a mode and state; the tests tell files apart
    // by that colour.
    static QColor colorOf(const QIcon& icon, QIcon::Mode mode, QIcon::State state);

    TestSandbox m_sandbox;
    // Set in initTestCase() and shared by the tests; the same pointer must still be answered for
    // fixtureIndex after other managers are created.
    PixmapManager* m_manager = nullptr;
};

namespace {

// Index 2 leaves slots 0 and 1 unused, which addressesManagersByIndex() needs to see empty slots
// below an existing manager.
const int fixtureIndex = 2;

// Each entry covers one way to name a file or a size. "b" has only a name, "halfsized" has no
// height, "semantic" has a size name that competes with its numbers, and "unknownsize" and
// "placed" carry an empty and a non-numeric height. The element called Other is not an Image.
const char* const imagesXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<ImageMapping folder="pics">
  <Image name="vector" file="vector.svg" width="32" height="32"/>
  <Image name="aliased" pixmap="a"/>
  <Image name="b"/>
  <Image name="halfsized" file="square64.png" width="16"/>
  <Image name="wide" file="square64.png" width="32" height="16"/>
  <Image name="semantic" file="square64.png" size="Icon_S" width="50" height="50"/>
  <Image name="unknownsize" file="square64.png" size="NoSuchSize" width="40" height=""/>
  <Image name="placed" file="square64.png" x="3" y="4" width="10" height="x"/>
  <Image name="profile" file="sc/profile.png" width="24" height="24"/>
  <Other name="ignored" file="square64.png"/>
</ImageMapping>
)";

// Without a folder attribute the images are looked up beside the XML file itself, here in
// program/media/extra.
const char* const extraXml = R"(<ImageMapping>
  <Image name="onlyextra"/>
</ImageMapping>
)";

} // namespace

bool TestPixmapManager::writeImage(const QString& relativePath, const QSize& size, const QColor& color)
{
    const QString filePath = path(relativePath);
    // QImage::save() does not create folders, so the parent is made first; "sc/profile.png" needs
    // this. mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
        return false;
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image.save(filePath, "PNG");
}

QColor TestPixmapManager::colorOf(const QIcon& icon, QIcon::Mode mode, QIcon::State state)
{
    // The ratio of 1.0 is passed explicitly so that the screen's ratio of 2 does not affect the
    // choice of image. One pixel is enough because the fixture images are filled with one colour.
    return icon.pixmap(QSize(8, 8), 1.0, mode, state).toImage().pixelColor(0, 0);
}

// Builds the files before the mappings are loaded. A failing QVERIFY here makes Qt Test skip the
// test functions, so none runs on half a fixture.
void TestPixmapManager::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    // Icon_S is 16 by 16 here, while the "semantic" entry also says 50 by 50; the difference shows
    // which of the two is used.
    QVERIFY(m_sandbox.writeFile("program/SizeMapping.xml",
        "<SemanticSizes><Size name=\"Icon_S\" width=\"16\" height=\"16\"/></SemanticSizes>"));
    QVERIFY(MetricManager::instance()->loadSizeMapping(path("program/SizeMapping.xml"), true));

    QVERIFY(m_sandbox.writeFile("program/media/images/images.xml", imagesXml));
    QVERIFY(m_sandbox.writeFile("program/media/extra/extra.xml", extraXml));
    const QString pics = "program/media/images/pics/";
    QVERIFY(writeImage(pics + "a.png", QSize(10, 10), Qt::red));
    QVERIFY(writeImage(pics + "b.png", QSize(12, 12), Qt::red));
    QVERIFY(writeImage(pics + "square64.png", QSize(64, 64), Qt::red));
    QVERIFY(writeImage(pics + "sc/profile.png", QSize(48, 48), Qt::red));
    // The same name exists in both folders, 20 pixels wide here and 30 in the extra folder, so the
    // size tells which folder was used.
    QVERIFY(writeImage(pics + "logo.png", QSize(20, 20), Qt::red));
    QVERIFY(writeImage(pics + "X.PNG", QSize(8, 8), Qt::red));
    QVERIFY(writeImage("program/media/extra/logo.png", QSize(30, 30), Qt::blue));
    QVERIFY(writeImage("program/media/extra/onlyextra.png", QSize(6, 6), Qt::blue));
    // This file is found by name but cannot be decoded. The 5 by 5 image of the same name in the
    // extra folder is the one expected instead.
    QVERIFY(m_sandbox.writeFile(pics + "broken.png", "not an image"));
    QVERIFY(writeImage("program/media/extra/broken.png", QSize(5, 5), Qt::blue));
    QVERIFY(m_sandbox.writeFile(pics + "vector.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
        "<rect width=\"8\" height=\"8\" fill=\"#00ff00\"/></svg>"));

    // The red value identifies the file an icon was built from: 1 to 4 are the plain, "-d", "-h"
    // and "-a" images, 5 to 8 the same four with "-c". PNG is lossless, so the values come back
    // exactly.
    const struct
    {
        const char* suffix;
        QColor color;
    } variants[] = { { "", QColor(1, 0, 0) }, { "-d", QColor(2, 0, 0) }, { "-h", QColor(3, 0, 0) },
        { "-a", QColor(4, 0, 0) }, { "-c", QColor(5, 0, 0) }, { "-c-d", QColor(6, 0, 0) }, { "-c-h", QColor(7, 0, 0) },
        { "-c-a", QColor(8, 0, 0) } };
    for (const auto& variant : variants)
        QVERIFY(writeImage(pics + "tool" + variant.suffix + ".png", QSize(8, 8), variant.color));
    QVERIFY(writeImage(pics + "app-16.png", QSize(16, 16), Qt::red));
    QVERIFY(writeImage(pics + "app-32.png", QSize(32, 32), Qt::red));
    // Deliberately 47 by 48, so it does not match the 48 in its name; buildsSizedIcons() expects
    // it to be left out.
    QVERIFY(writeImage(pics + "app-48.png", QSize(47, 48), Qt::red));
    QVERIFY(writeImage(pics + "app-256.png", QSize(256, 256), Qt::red));

    m_manager = PixmapManager::createInstance(fixtureIndex);
    QVERIFY(m_manager);
    // The order of these two loads is the search order: "pics" comes first and the extra folder
    // second, which the "logo" and "broken" rows depend on.
    QVERIFY(m_manager->loadImageMapping(path("program/media/images/images.xml")));
    QVERIFY(m_manager->loadImageMapping(path("program/media/extra/extra.xml")));
}

void TestPixmapManager::init()
{
    MetricManager::instance()->setZoom(100, true);
}

// Has to stay the first test. Qt Test runs the slots in the order of their declaration, and this
// one needs slots 0 and 1 still empty.
void TestPixmapManager::addressesManagersByIndex()
{
    // Only the fixture's manager exists so far; the slots before it are empty.
    QCOMPARE(PixmapManager::instance(fixtureIndex), m_manager);
    // An empty slot below the fixture, an index past the last manager and a negative index all
    // answer null.
    QVERIFY(!PixmapManager::instance(0));
    QVERIFY(!PixmapManager::instance(7));
    QVERIFY(!PixmapManager::instance(-1));
    QVERIFY(!PixmapManager::createInstance(-1));

    PixmapManager* first = PixmapManager::createInstance(0);
    QVERIFY(first);
    // Creating at an occupied index returns the existing manager and does not replace it.
    QCOMPARE(PixmapManager::createInstance(0), first);
    QCOMPARE(PixmapManager::instance(0), first);
    PixmapManager* second = PixmapManager::createInstance(1);
    QVERIFY(second);
    QVERIFY(second != first);
    // Filling the lower slots must not move or replace the manager at index 2.
    QCOMPARE(PixmapManager::createInstance(fixtureIndex), m_manager);
}

void TestPixmapManager::refusesBadMappings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // Empty content means that no file is written for this row.
    QTest::newRow("missing file") << "missing.xml" << QByteArray();
    QTest::newRow("wrong root") << "wrongroot.xml" << QByteArray("<Images><Image name=\"b\"/></Images>");
    QTest::newRow("broken xml") << "broken.xml" << QByteArray("<ImageMapping><Image name=\"b\"");
}

void TestPixmapManager::refusesBadMappings()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    if (!content.isEmpty())
        QVERIFY(m_sandbox.writeFile("program/media/images/" + name, content));
    // The rows share one manager, because createInstance() returns the existing one from the
    // second row on. Index 3 keeps the failed loads away from the fixture's manager.
    PixmapManager* manager = PixmapManager::createInstance(3);
    QVERIFY(!manager->loadImageMapping(path("program/media/images/" + name)));
    // No folder was added: not even the mapping's own folder is searched.
    QCOMPARE(manager->pixmapFilePath("b"), QString());
}

void TestPixmapManager::findsFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    const QString pics = "program/media/images/pics/";
    QTest::newRow("unmapped name") << "logo" << pics + "logo.png";
    // Lookup ignores case, and the answer carries the spelling of the file on disk, not that of
    // the request.
    QTest::newRow("unmapped name in other case") << "LOGO" << pics + "logo.png";
    // A name that already has a suffix is matched as it is, even in upper case.
    QTest::newRow("name with suffix") << "X.PNG" << pics + "X.PNG";
    QTest::newRow("file attribute") << "vector" << pics + "vector.svg";
    QTest::newRow("pixmap attribute") << "aliased" << pics + "a.png";
    QTest::newRow("name only") << "b" << pics + "b.png";
    QTest::newRow("sub-folder") << "profile" << pics + "sc/profile.png";
    QTest::newRow("second folder") << "onlyextra"
                                   << "program/media/extra/onlyextra.png";
    QTest::newRow("nowhere") << "nowhere"
                             << "";
}

void TestPixmapManager::findsFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString found = m_manager->pixmapFilePath(name);
    // An empty expectation stands for "not found", which must be an empty string and not some path
    // inside the sandbox.
    if (expected.isEmpty())
        QCOMPARE(found, QString());
    else
        QCOMPARE(QDir::cleanPath(found), QDir::cleanPath(path(expected)));
}

void TestPixmapManager::sizesPixmaps_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("scaled");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("natural") << "b" << 100 << false << QSize(12, 12);
    // 12 pixels at 150 percent are 18. The next row shows that the zoom has no effect unless
    // scaling is asked for.
    QTest::newRow("natural scaled") << "b" << 150 << true << QSize(18, 18);
    QTest::newRow("natural unscaled at zoom") << "b" << 150 << false << QSize(12, 12);
    // The 64 by 64 image is fitted into the box of 32 by 16 with its aspect kept, so the height
    // limits it to 16 by 16.
    QTest::newRow("aspect kept") << "wide" << 100 << false << QSize(16, 16);
    // The box is scaled first, to 48 by 24, and the square image then fits as 24 by 24.
    QTest::newRow("aspect kept scaled") << "wide" << 150 << true << QSize(24, 24);
    // A width without a height is no complete box, so the image keeps its natural 64 by 64; scaled
    // by 1.5 that is 96 by 96.
    QTest::newRow("width only is natural") << "halfsized" << 100 << false << QSize(64, 64);
    QTest::newRow("width only scaled") << "halfsized" << 150 << true << QSize(96, 96);
    QTest::newRow("semantic size wins") << "semantic" << 100 << false << QSize(16, 16);
    // Icon_S is 16 pixels, and 16 times 1.25 is 20.
    QTest::newRow("semantic size scaled") << "semantic" << 125 << true << QSize(20, 20);
    // An unknown size name falls back to the numbers, but the height is empty, so the natural size
    // remains.
    QTest::newRow("unknown semantic size") << "unknownsize" << 100 << false << QSize(64, 64);
    QTest::newRow("first folder wins") << "logo" << 100 << false << QSize(20, 20);
    QTest::newRow("undecodable file skipped") << "broken" << 100 << false << QSize(5, 5);
    QTest::newRow("missing") << "nowhere" << 100 << true << QSize(0, 0);
}

void TestPixmapManager::sizesPixmaps()
{
    QFETCH(QString, name);
    QFETCH(int, zoom);
    QFETCH(bool, scaled);
    QFETCH(QSize, expected);
    MetricManager::instance()->setZoom(zoom, true);
    const QPixmap* pixmap = m_manager->pixmap(name, scaled);
    // Even for a missing image the pointer is valid and leads to a null pixmap, as the "missing"
    // row shows.
    QVERIFY(pixmap);
    QCOMPARE(pixmap->size(), expected);
    QCOMPARE(pixmap->isNull(), expected.isEmpty());
    // Plain pixmaps keep a ratio of 1 although the screen has 2; only highDpiPixmap() is expected
    // to differ.
    QCOMPARE(pixmap->devicePixelRatio(), 1.0);
}

// Checks the numbers of the mapping entries themselves, not the sizes of the loaded images. The
// zoom of 150 must show only where scaling is requested.
void TestPixmapManager::answersMappedSizes()
{
    MetricManager::instance()->setZoom(150, true);
    // An absent height is reported as -1, and so is the empty one in the next line.
    QCOMPARE(m_manager->pixmapSize("halfsized", false), QSize(16, -1));
    QCOMPARE(m_manager->pixmapSize("unknownsize", false), QSize(40, -1));
    // A height that is present but not a number reads as 0, unlike an absent one.
    QCOMPARE(m_manager->pixmapSize("placed", false), QSize(10, 0));
    // This is the scaled box, 32 and 16 times 1.5, not the 24 by 24 of the fitted pixmap.
    QCOMPARE(m_manager->pixmapSize("wide", true), QSize(48, 24));
    // A name without an entry gives -2 here, which fits an unset -1 scaled to -1.5 and rounded
    // away from zero. A test for -1 alone would miss it.
    QCOMPARE(m_manager->pixmapSize("unmapped", true), QSize(-2, -2));
    QCOMPARE(m_manager->pixmapPosition("placed", false), QPoint(3, 4));
    // 3 times 1.5 is 4.5 and rounds up to 5; 4 times 1.5 is exactly 6.
    QCOMPARE(m_manager->pixmapPosition("placed", true), QPoint(5, 6));
    QCOMPARE(m_manager->pixmapPosition("wide", true), QPoint(0, 0));
}

void TestPixmapManager::cachesUntilScaleChanges()
{
    const QPixmap* first = m_manager->pixmap("wide", true);
    // The same pointer for another spelling shows that the cache is used and that its key ignores
    // case.
    QCOMPARE(m_manager->pixmap("WIDE", true), first);
    // The copy is a pixmap of its own, so it keeps 16 by 16 whatever happens to the cache entry.
    // The pointer from before the zoom change is not read again.
    const QPixmap copy = *first;
    QCOMPARE(copy.size(), QSize(16, 16));

    MetricManager::instance()->setZoom(200, true);
    const QPixmap* rescaled = m_manager->pixmap("wide", true);
    // At 200 percent the box is 64 by 32, so the square image fits as 32 by 32.
    QCOMPARE(rescaled->size(), QSize(32, 32));
    QCOMPARE(copy.size(), QSize(16, 16));
}

void TestPixmapManager::cachesMissingImages()
{
    // The failed lookup is remembered too. The file written next therefore stays unseen until
    // clearCache() forces a new search.
    QVERIFY(m_manager->pixmap("later", false)->isNull());
    QVERIFY(writeImage("program/media/images/pics/later.png", QSize(9, 9), Qt::red));
    QVERIFY(m_manager->pixmap("later", false)->isNull());
    m_manager->clearCache();
    QCOMPARE(m_manager->pixmap("later", false)->size(), QSize(9, 9));
}

void TestPixmapManager::buildsIcons()
{
    // The suffix selects the mode: "-d" is Disabled, "-h" is Active and "-a" is Selected.
    const QIcon icon = m_manager->icon("tool", false);
    QCOMPARE(colorOf(icon, QIcon::Normal, QIcon::Off), QColor(1, 0, 0));
    QCOMPARE(colorOf(icon, QIcon::Disabled, QIcon::Off), QColor(2, 0, 0));
    QCOMPARE(colorOf(icon, QIcon::Active, QIcon::Off), QColor(3, 0, 0));
    QCOMPARE(colorOf(icon, QIcon::Selected, QIcon::Off), QColor(4, 0, 0));
    QCOMPARE(colorOf(icon, QIcon::Selected, QIcon::On), QColor(4, 0, 0));
    // In a plain icon the On state also shows the "-a" image; the "-c" images play no part here.
    QCOMPARE(colorOf(icon, QIcon::Normal, QIcon::On), QColor(4, 0, 0));
    QVERIFY(m_manager->icon("nowhere", false).isNull());
}

void TestPixmapManager::buildsCheckableIcons()
{
    // Here the On state has its own set: "-c" is Normal, and "-c-d", "-c-h" and "-c-a" are
    // Disabled, Active and Selected.
    const QIcon icon = m_manager->checkableIcon("tool", false);
    QCOMPARE(colorOf(icon, QIcon::Normal, QIcon::Off), QColor(1, 0, 0));
    QCOMPARE(colorOf(icon, QIcon::Disabled, QIcon::Off), QColor(2, 0, 0));
    QCOMPARE(colorOf(icon, QIcon::Active, QIcon::Off), QColor(3, 0, 0));
    QCOMPARE(colorOf(icon, QIcon::Selected, QIcon::Off), QColor(4, 0, 0));
    QCOMPARE(colorOf(icon, QIcon::Normal, QIcon::On), QColor(5, 0, 0));
    QCOMPARE(colorOf(icon, QIcon::Disabled, QIcon::On), QColor(6, 0, 0));
    QCOMPARE(colorOf(icon, QIcon::Active, QIcon::On), QColor(7, 0, 0));
    QCOMPARE(colorOf(icon, QIcon::Selected, QIcon::On), QColor(8, 0, 0));
}

void TestPixmapManager::buildsSizedIcons()
{
    const QIcon icon = m_manager->sizedIcon("app");
    // 48 is missing because that file is 47 pixels wide.
    QCOMPARE(icon.availableSizes(), (QList<QSize> { QSize(16, 16), QSize(32, 32), QSize(256, 256) }));
}

void TestPixmapManager::rendersHighDpiPixmaps()
{
    // Precondition for the sizes below; the ratio comes from the screen that main() describes.
    QCOMPARE(MetricManager::instance()->devicePixelRatio(), 2.0);
    const HighDpiPixmap pixmap = m_manager->highDpiPixmap("wide", false);
    QCOMPARE(pixmap.devicePixelRatio(), 2.0);
    // The box of 32 by 16 becomes 64 by 32 device pixels, and the square image fits as 32 by 32.
    // Divided by the ratio of 2, it covers the same 16 by 16 as the plain pixmap.
    QCOMPARE(pixmap.size(), QSize(32, 32));
    // The entry and the plain pixmap keep their sizes and ratio.
    QCOMPARE(m_manager->pixmapSize("wide", false), QSize(32, 16));
    QCOMPARE(m_manager->pixmap("wide", false)->size(), QSize(16, 16));
    QCOMPARE(m_manager->pixmap("wide", false)->devicePixelRatio(), 1.0);
}

void TestPixmapManager::loadsVectorImages()
{
    // Qt reads SVG through a plug-in, so its absence is reported by name and not as a puzzling
    // null pixmap.
    QVERIFY2(QImageReader::supportedImageFormats().contains("svg"),
        "The SVG image-format plug-in is not installed (package qt6-svg-dev, scripts/setup installs it)");
    const QPixmap* pixmap = m_manager->pixmap("vector", false);
    // The drawing is 8 by 8 and must be enlarged to the mapped 32 by 32.
    QCOMPARE(pixmap->size(), QSize(32, 32));
    QCOMPARE(pixmap->toImage().pixelColor(16, 16), QColor(0, 255, 0));
}

void TestPixmapManager::colorizesKeepingAlpha()
{
    QImage source(2, 1, QImage::Format_ARGB32);
    source.setPixelColor(0, 0, QColor(10, 20, 30, 255));
    // A half-transparent pixel of another colour: its colour must be replaced while its alpha of
    // 77 stays.
    source.setPixelColor(1, 0, QColor(200, 100, 50, 77));
    // Converted to plain ARGB32 because a pixmap may hand out another format, such as one with
    // premultiplied alpha.
    const QImage result = PixmapManager::colorized(QPixmap::fromImage(source), QColor(0, 0, 255))
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(result.pixelColor(0, 0), QColor(0, 0, 255, 255));
    QCOMPARE(result.pixelColor(1, 0).alpha(), 77);
    QCOMPARE(result.pixelColor(1, 0).blue(), 255);
    QCOMPARE(result.pixelColor(1, 0).red(), 0);

    const QPixmap filled = PixmapManager::filledPixmap(Qt::green, 5);
    QCOMPARE(filled.size(), QSize(5, 5));
    QCOMPARE(filled.toImage().pixelColor(4, 4), QColor(Qt::green));
}

void TestPixmapManager::setsButtonIcons()
{
    QPushButton button;
    MetricManager::instance()->setZoom(150, true);
    m_manager->setButtonIcon(&button, "wide", true);
    // The icon size is that of the fitted pixmap, 24 by 24, and not the mapped box of 48 by 24.
    QCOMPARE(button.iconSize(), QSize(24, 24));
    QVERIFY(!button.icon().isNull());
}

// Takes the place of QTEST_MAIN because the tests need a particular screen. Changing "dpr" here
// breaks rendersHighDpiPixmaps().
int main(int argc, char** argv)
{
    return UiTest::runWithScreens<TestPixmapManager>(
        argc, argv, R"([{"name": "retina", "x": 0, "y": 0, "width": 800, "height": 600,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}])");
}

#include "tst_pixmapmanager.moc"
