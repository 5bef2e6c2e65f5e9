// ctest-labels: widget
#include "directorysymbols.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "stylesheetmanager.h"
#include "testsandbox.h"
#include "uitesthelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

// Runs on two offscreen screens: screen 0 at 96 DPI, screen 1 at 144 DPI. The colour "Contour" is
// #d0d0d0, the semantic size "Icon_S" 16 x 16, and the pixmap "name" is mapped at 24 x 24.
class TestStylesheetManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the first test. The managers it sets up are singletons that live
    // through the whole run, so files and registered sheets stay from one test to the next, and
    // init() resets just screen and zoom. New tests therefore need sheet names of their own.
    void initTestCase();
    void init();

    void expandsMacros_data();
    void expandsMacros();
    void insertsImportsExpandedOnce();
    void expandsTextAroundImports();
    void endsImportCycles_data();
    void endsImportCycles();
    void readsOnlyInsideFolder();
    void keepsFirstRegistration();
    void dropsCacheWhenScaleChanges();
    void listsRegisteredSheets();
    void watchesFolderWhenAsked();

private:
    QString sheetsPath() const { return m_sandbox.filePath("css"); }

    TestSandbox m_sandbox;
    QString m_pixmapPath;
};

void TestStylesheetManager::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    QVERIFY(
        m_sandbox.writeFile("program/ColorDefs.ini", "[ApplicationColors]\nContour=Grey\n[ColorDefs]\nGrey=#d0d0d0\n"));
    DirectorySymbols::setBaseDirectory(m_sandbox.filePath("program"));

    // "Big" has different sides, so a result of 60 at 200 percent shows that 'h' took the height
    // of 30 and not the width of 32.
    QVERIFY(m_sandbox.writeFile("program/SizeMapping.xml",
        "<SemanticSizes><Size name=\"Icon_S\" width=\"16\" height=\"16\"/>"
        "<Size name=\"Big\" width=\"32\" height=\"30\"/></SemanticSizes>"));
    QVERIFY(MetricManager::instance()->loadSizeMapping(m_sandbox.filePath("program/SizeMapping.xml"), true));

    QVERIFY(m_sandbox.writeFile("program/media/images/images.xml",
        "<ImageMapping><Image name=\"name\" file=\"picture.png\" width=\"24\" height=\"24\"/></ImageMapping>"));
    // The picture is 48 x 48 but mapped at 24 x 24, so an expected width of 24px shows that the
    // size comes from the mapping.
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::red);
    m_pixmapPath = m_sandbox.filePath("program/media/images/picture.png");
    QVERIFY(image.save(m_pixmapPath, "PNG"));
    QVERIFY(PixmapManager::createInstance(0)->loadImageMapping(m_sandbox.filePath("program/media/images/images.xml")));

    StylesheetManager* sheets = StylesheetManager::instance();
    sheets->appendMode(1); // never created: asked and skipped
    sheets->appendMode(0);
    QVERIFY(m_sandbox.makeDirectory("css"));
    QVERIFY(sheets->setStylesheetPath(sheetsPath() + "/"));
    QCOMPARE(sheets->stylesheetPath(), sheetsPath());
}

void TestStylesheetManager::init()
{
    // QTest calls init() before each data row too, so a row that leaves another screen or zoom
    // behind does not affect the next one.
    MetricManager::instance()->updateForScreen(0, true);
    MetricManager::instance()->setZoom(100, true);
}

// Pixel values grow with zoom and screen: 1px at 150 percent is 1.5 and becomes 2, and 10px on the
// 144 DPI screen is 10 x 144 / 96 = 15. Point sizes follow the zoom alone: 12pt at 125 percent is
// 15pt, but stays 12pt on screen 1 at 100 percent.
void TestStylesheetManager::expandsMacros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("expected");

    const QString url = "url(" + QDir::cleanPath(m_sandbox.filePath("program/media/images/picture.png")) + ")";
    QTest::newRow("colour and pixels") << "border: 1px solid @qivColor('Contour');" << 0 << 150
                                       << "border: 2px solid #d0d0d0;";
    QTest::newRow("pixels after colon") << "min-height:40px" << 0 << 125 << "min-height:50px";
    // If the digits after the point were taken as a number, 0.5px would turn into 0.10px at 200
    // percent; a number with a fraction stays as it is.
    QTest::newRow("fraction untouched") << "margin-left: 0.5px" << 0 << 200 << "margin-left: 0.5px";
    // A number right after a comma is left alone, while the next row shows that a blank before it
    // is enough to have it scaled.
    QTest::newRow("after comma untouched") << "icon-size: 16px,16px" << 0 << 200 << "icon-size: 32px,16px";
    QTest::newRow("after blank") << "icon-size: 16px, 16px" << 0 << 200 << "icon-size: 32px, 32px";
    QTest::newRow("negative") << "margin-top: -5px" << 0 << 200 << "margin-top: -10px";
    QTest::newRow("negative rounds away from zero") << "top: -1px" << 0 << 150 << "top: -2px";
    QTest::newRow("pixels follow the screen") << "width: 10px" << 1 << 100 << "width: 15px";
    QTest::newRow("points ignore the screen") << "font-size: 12pt" << 1 << 100 << "font-size: 12pt";
    QTest::newRow("points follow the zoom") << "font-size: 12pt" << 0 << 125 << "font-size: 15pt";
    // The number does not fit into a 32-bit int, whose largest value is 2147483647, and the text
    // is kept.
    QTest::newRow("huge number untouched") << "width: 12345678901px" << 0 << 200 << "width: 12345678901px";
    QTest::newRow("semantic width and height")
        << "width: @qivMetricPx('Icon_S','wh');" << 0 << 150 << "width: 24px 24px;";
    QTest::newRow("semantic height") << "width: @qivMetricPx('Icon_S','h');" << 0 << 150 << "width: 24px;";
    QTest::newRow("semantic letters in upper case") << "s: @qivMetricPx('icon_s','HW');" << 0 << 100 << "s: 16px 16px;";
    QTest::newRow("semantic without letters") << "width: @qivMetricPx('Icon_S','x');" << 1 << 125 << "width: ;";
    // An unknown size gives a negative value in the text, unlike an unknown pixmap, which gives an
    // empty url().
    QTest::newRow("semantic unknown") << "width: @qivMetricPx('Nothing','w');" << 0 << 150 << "width: -2px;";
    QTest::newRow("two semantic sizes apart")
        << "a: @qivMetricPx('Icon_S','w') @qivMetricPx('Big','h');" << 0 << 200 << "a: 32px 60px;";
    QTest::newRow("pixmap and size") << "image: @qivPixmapAndSize('name');" << 0 << 100
                                     << "image: " + url + "; width: 24px; height: 24px;";
    QTest::newRow("pixmap and size scaled")
        << "image: @qivPixmapAndSize('name');" << 0 << 150 << "image: " + url + "; width: 36px; height: 36px;";
    QTest::newRow("pixmap") << "image: @qivPixmap('NAME');" << 0 << 100 << "image: " + url + ";";
    QTest::newRow("unknown colour") << "color: @qivColor('Nothing');" << 0 << 100 << "color: #00fe00;";
    QTest::newRow("unknown pixmap") << "image: @qivPixmap('nothing');" << 0 << 100 << "image: url();";
    QTest::newRow("unknown pixmap and size") << "image: @qivPixmapAndSize('nothing');" << 0 << 100 << "image: url();";
    // A match that ran to the last quote and parenthesis would swallow the url('x.png') further
    // on.
    QTest::newRow("name ends at first quote and parenthesis")
        << "a { color: @qivColor('Contour'); image: url('x.png'); }" << 0 << 100
        << "a { color: #d0d0d0; image: url('x.png'); }";
    QTest::newRow("two colours on one line")
        << "@qivColor('Contour')@qivColor('Contour')" << 0 << 100 << "#d0d0d0#d0d0d0";
    // The colour lacks the quotes and the import lacks the closing semicolon, so both stay as
    // text.
    QTest::newRow("malformed macros stay")
        << "a: @qivColor(Contour); @import('x.css')" << 0 << 200 << "a: @qivColor(Contour); @import('x.css')";
}

void TestStylesheetManager::expandsMacros()
{
    QFETCH(QString, text);
    QFETCH(int, screen);
    QFETCH(int, zoom);
    QFETCH(QString, expected);
    MetricManager::instance()->updateForScreen(screen, true);
    MetricManager::instance()->setZoom(zoom, true);
    QCOMPARE(StylesheetManager::instance()->processStylesheet(text), expected);
}

void TestStylesheetManager::insertsImportsExpandedOnce()
{
    QVERIFY(m_sandbox.writeFile("css/BMGeneral.css", "QWidget { border: 1px solid @qivColor('Contour'); }\n"));
    QVERIFY(m_sandbox.writeFile(
        "css/BelegMainTable.css", "@import('BMGeneral.css');\nQFrame { padding: 4px; }\n@import('unknown.css');\n"));
    MetricManager::instance()->setZoom(200, true);
    // 1px at 200 percent gives 2px and not 4px, so the imported text is expanded once and not
    // again after insertion. The unknown import leaves nothing but its line break, which is why
    // two line breaks end the text.
    QCOMPARE(StylesheetManager::instance()->stylesheet("BelegMainTable.css"),
        QString("QWidget { border: 2px solid #d0d0d0; }\n\nQFrame { padding: 8px; }\n\n"));
}

void TestStylesheetManager::expandsTextAroundImports()
{
    QVERIFY(m_sandbox.writeFile("css/part.css", "b { margin: 3px; }"));
    MetricManager::instance()->setZoom(200, true);
    // The text before and between the imports is scaled like the imported one: 1px to 2px, 3px to
    // 6px. The same file may be imported twice in a row, as that is no cycle.
    QCOMPARE(StylesheetManager::instance()->processStylesheet(
                 "a { margin: 1px; }@import('part.css');c { color: @qivColor('Contour'); }@import('part.css');"),
        QString("a { margin: 2px; }b { margin: 6px; }c { color: #d0d0d0; }b { margin: 6px; }"));
}

void TestStylesheetManager::endsImportCycles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The import of a sheet that is still being read is replaced by nothing, so each text appears
    // once.
    QTest::newRow("itself") << "self.css"
                            << "s { margin: 2px; }";
    QTest::newRow("through another") << "first.css"
                                     << "f { margin: 2px; }g { margin: 4px; }";
}

void TestStylesheetManager::endsImportCycles()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QVERIFY(m_sandbox.writeFile("css/self.css", "s { margin: 1px; }@import('self.css');"));
    QVERIFY(m_sandbox.writeFile("css/first.css", "f { margin: 1px; }@import('second.css');"));
    QVERIFY(m_sandbox.writeFile("css/second.css", "g { margin: 2px; }@import('first.css');"));
    MetricManager::instance()->setZoom(200, true);
    QCOMPARE(StylesheetManager::instance()->stylesheet(name), expected);
}

void TestStylesheetManager::readsOnlyInsideFolder()
{
    // The file really exists one level above the css folder, so an empty result means the path was
    // refused and not that nothing was found.
    QVERIFY(m_sandbox.writeFile("outside.css", "secret { }"));
    StylesheetManager* sheets = StylesheetManager::instance();
    QCOMPARE(sheets->stylesheet("../outside.css"), QString());
    QCOMPARE(sheets->processStylesheet("a{}@import('../outside.css');"), QString("a{}"));
    QCOMPARE(sheets->stylesheet("missing.css"), QString());
}

void TestStylesheetManager::keepsFirstRegistration()
{
    StylesheetManager* sheets = StylesheetManager::instance();
    // The last argument tells whether a sheet of the same name may be replaced. With false the
    // first text stays and the second call returns false; names are compared without case.
    QVERIFY(sheets->registerStylesheet("VLMQLineEdit", "a { margin: 1px; }", false));
    QVERIFY(!sheets->registerStylesheet("vlmqlineedit", "b { margin: 1px; }", false));
    // Registered at 100 percent but read at 200, so the raw text is kept and expanded on request.
    MetricManager::instance()->setZoom(200, true);
    QCOMPARE(sheets->stylesheet("VLMQLINEEDIT"), QString("a { margin: 2px; }"));

    QVERIFY(sheets->registerStylesheet("VLMQLineEdit", "c { margin: 1px; }", true));
    // The sheet was read before, so replacing it must also drop its earlier expansion.
    QCOMPARE(sheets->stylesheet("VLMQLineEdit"), QString("c { margin: 2px; }"));

    // A registered text wins over a file of the same name; an empty text gives an empty sheet.
    QVERIFY(m_sandbox.writeFile("css/registered.css", "file { }"));
    QVERIFY(sheets->registerStylesheet("registered.css", "code { }", false));
    QCOMPARE(sheets->stylesheet("registered.css"), QString("code { }"));
    QVERIFY(sheets->registerStylesheet("empty", QString(), false));
    QCOMPARE(sheets->stylesheet("empty"), QString());
}

void TestStylesheetManager::dropsCacheWhenScaleChanges()
{
    StylesheetManager* sheets = StylesheetManager::instance();
    QVERIFY(sheets->registerStylesheet("cached", "a { margin: 10px; }", true));
    QCOMPARE(sheets->stylesheet("cached"), QString("a { margin: 10px; }"));

    QSignalSpy spy(sheets, &StylesheetManager::stylesheetChanged);
    // Without notification the cached expansion stays, although the factor changed.
    MetricManager::instance()->setZoom(150, false);
    QCOMPARE(sheets->stylesheet("cached"), QString("a { margin: 10px; }"));
    QCOMPARE(spy.count(), 0);

    // Here true asks for the notification, which empties the cache and is passed on as one
    // stylesheetChanged.
    MetricManager::instance()->setZoom(200, true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(sheets->stylesheet("cached"), QString("a { margin: 20px; }"));

    // A change of the folder keeps the cache.
    QVERIFY(sheets->setStylesheetPath(sheetsPath()));
    QCOMPARE(sheets->stylesheet("cached"), QString("a { margin: 20px; }"));
}

void TestStylesheetManager::listsRegisteredSheets()
{
    StylesheetManager* sheets = StylesheetManager::instance();
    QVERIFY(sheets->registerStylesheet("zz-last", "z { }", true));
    QVERIFY(sheets->registerStylesheet("AA-first", "a { }", true));
    // Sheets from earlier tests are listed as well, so the count is not fixed. The two names sort
    // before and after those registered by the other tests, which leaves the ends to be checked.
    const QStringList all = sheets->allStylesheets();
    QVERIFY(all.size() >= 2);
    QCOMPARE(all.first(), QString("a { }"));
    QCOMPARE(all.last(), QString("z { }"));
}

void TestStylesheetManager::watchesFolderWhenAsked()
{
    StylesheetManager* sheets = StylesheetManager::instance();
    QSignalSpy spy(sheets, &StylesheetManager::stylesheetChanged);
    sheets->setFileWatching(true);
    QVERIFY(m_sandbox.writeFile("css/added.css", "x { }"));
    QTRY_VERIFY(spy.count() > 0);

    sheets->setFileWatching(false);
    // Delivers notifications still queued from the first file, so that they are cleared with the
    // spy and not counted below.
    QCoreApplication::processEvents();
    spy.clear();
    QVERIFY(m_sandbox.writeFile("css/added-later.css", "y { }"));
    // There is no event to wait for when nothing should happen, so a late notification gets 200 ms
    // to show up.
    QTest::qWait(200);
    QCOMPARE(spy.count(), 0);
}

int main(int argc, char** argv)
{
    // The tests count on these screens: the second has 144 DPI against a base of 96, the factor
    // 1.5 behind the expected "width: 15px".
    return UiTest::runWithScreens<TestStylesheetManager>(argc, argv, R"([
        {"name": "first", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "second", "x": 800, "y": 0, "width": 800, "height": 600, "logicalDpi": 144, "logicalBaseDpi": 96,
         "dpr": 1}])");
}

#include "tst_stylesheetmanager.moc"
