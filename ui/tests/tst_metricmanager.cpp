// ctest-labels: widget
#include "metricmanager.h"
#include "uitesthelpers.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Runs on two offscreen screens stacked vertically: screen 0 at 96 DPI on top, screen 1 at 144 DPI
// below it, with the rounding policy the hub sets, so the fractional DPI reaches the screen.
class TestMetricManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. The metric manager is one shared instance,
    // so without this a zoom or screen left by one test would change the numbers of the next.
    void init();
    void cleanupTestCase();

    void clampsZoom_data();
    void clampsZoom();
    void crossedLimitsLetMaximumWin();
    void notifiesWholePercentChanges();
    void takesScreenDpi();
    void scalesNumbers_data();
    void scalesNumbers();
    void scalesCompoundValues();
    void scalesLayouts();
    void findsScreens();
    void findsScreenForPoint_data();
    void findsScreenForPoint();
    void loadsSemanticSizes();
    void keepsTableOnBadFile_data();
    void keepsTableOnBadFile();

private:
    // Returns the path of the written file, or an empty string if opening failed or fewer bytes
    // were written than given.
    QString writeFile(const QString& name, const QByteArray& content);

    // Removes itself with its files when the test object is destroyed.
    QTemporaryDir m_directory;
};

QString TestMetricManager::writeFile(const QString& name, const QByteArray& content)
{
    const QString path = m_directory.filePath(name);
    // The file closes when the function returns, so its content is complete on disk before the
    // caller loads it. Writing to a name used before replaces the old content.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

void TestMetricManager::init()
{
    // The tests address screens 0 and 1 directly, so they can't run on another setup.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    MetricManager* metrics = MetricManager::instance();
    // The limits must come before the zoom: with the crossed limits 150 and 120 still in force,
    // setZoom(100) would end at 120. The table of semantic sizes is not reset here, so tests that
    // use it first load a file with true as second argument.
    metrics->setZoomLimits(80, 200);
    metrics->updateForScreen(0, false);
    metrics->setZoom(100, false);
}

void TestMetricManager::cleanupTestCase()
{
    // init() runs before tests and not after them, so this puts the shared instance back once more
    // after the last one.
    init();
}

void TestMetricManager::clampsZoom_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("expected");
    QTest::newRow("below minimum") << 70 << 80;
    QTest::newRow("above maximum") << 250 << 200;
    QTest::newRow("inside") << 125 << 125;
}

void TestMetricManager::clampsZoom()
{
    QFETCH(int, percent);
    QFETCH(int, expected);
    MetricManager* metrics = MetricManager::instance();
    // setZoom() returns the zoom really applied, not the one asked for: 70 gives 80.
    QCOMPARE(metrics->setZoom(percent, false), expected);
    QCOMPARE(metrics->zoom(), expected);
    // Screen 0 has 96 DPI and adds nothing, so the factor is the zoom alone, 1.25 for 125 percent.
    QCOMPARE(metrics->scaleFactor(), expected / 100.0);
}

void TestMetricManager::crossedLimitsLetMaximumWin()
{
    MetricManager* metrics = MetricManager::instance();
    // Setting limits also corrects the current zoom at once. The zoom of 100 is first raised to
    // the minimum of 150 and then cut to the maximum of 120; the other order would end at 150.
    metrics->setZoomLimits(150, 120);
    QCOMPARE(metrics->zoom(), 120);
    QCOMPARE(metrics->setZoom(100, false), 120);
}

void TestMetricManager::notifiesWholePercentChanges()
{
    MetricManager* metrics = MetricManager::instance();
    QSignalSpy spy(metrics, &MetricManager::scaleChanged);

    metrics->setZoom(125, true);
    QCOMPARE(spy.count(), 1);
    // The same zoom again changes nothing and must not emit a second signal.
    metrics->setZoom(125, true);
    QCOMPARE(spy.count(), 1);
    // With false the change is silent, but it still takes effect, as the factor below shows.
    metrics->setZoom(100, false);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(metrics->scaleFactor(), 1.0);
    QVERIFY(!metrics->isZoomed());
}

void TestMetricManager::takesScreenDpi()
{
    MetricManager* metrics = MetricManager::instance();
    QSignalSpy spy(metrics, &MetricManager::scaleChanged);

    // The return value is 100 although the DPI scale is 150 percent, so it must not be taken for
    // the DPI scale.
    QCOMPARE(metrics->updateForScreen(1, true), 100);
    // 144 DPI over the base of 96 gives 1.5.
    QCOMPARE(metrics->scaleFactor(), 1.5);
    QCOMPARE(metrics->dpiScalePercent(), 150);
    QCOMPARE(spy.count(), 1);
    // The same screen, now passed as a pointer: the factor stays 1.5 and no signal follows.
    metrics->updateForScreen(MetricManager::screenAt(1), true);
    QCOMPARE(spy.count(), 1);

    metrics->setZoom(150, false);
    // Zoom and DPI multiply: 1.5 times 1.5.
    QCOMPARE(metrics->scaleFactor(), 2.25);
    // A null screen is accepted, and the factor drops from 2.25 to 1.5. The cast selects the
    // overload that takes a screen.
    metrics->updateForScreen(static_cast<QScreen*>(nullptr), false);
    QCOMPARE(metrics->scaleFactor(), 1.5);
    QCOMPARE(metrics->devicePixelRatio(), 1.0);
}

void TestMetricManager::scalesNumbers_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    // 1.5 is a tie and goes away from zero, to 2 here and to -2 in the next row.
    QTest::newRow("1.5 up") << 0 << 150 << "scale" << 1 << 2;
    QTest::newRow("1.5 negative away from zero") << 0 << 150 << "scale" << -1 << -2;
    QTest::newRow("1.5 floor") << 0 << 150 << "scaleFloor" << 1 << 1;
    // Despite its name, the operation cuts off the fraction: -1.5 becomes -1, while a mathematical
    // floor would give -2.
    QTest::newRow("1.5 floor negative toward zero") << 0 << 150 << "scaleFloor" << -1 << -1;
    // 2.5 becomes 3; rounding half to even would give 2.
    QTest::newRow("1.25 half away from zero") << 0 << 125 << "scale" << 2 << 3;
    // 16.5 loses its fraction, where scale() would round it up to 17.
    QTest::newRow("zoom 110 truncates") << 0 << 110 << "scaleByZoom" << 15 << 16;
    QTest::newRow("144 DPI scales pixels") << 1 << 100 << "scale" << 10 << 15;
    // Font sizes in points follow the zoom but not the DPI, so 12 stays 12 on the 144 DPI screen.
    QTest::newRow("144 DPI leaves points") << 1 << 100 << "scaleByZoom" << 12 << 12;
    // 1.5 times 1.25 is 1.875, and 8 times that is exactly 15.
    QTest::newRow("144 DPI zoom 125") << 1 << 125 << "scale" << 8 << 15;
    // 10 times 96 / 72 is 13.33.
    QTest::newRow("points to pixels") << 0 << 100 << "ptToPx" << 10 << 13;
    // 13 times 72 / 96 is 9.75 and is cut to 9, so 10 points turned into pixels and back come out
    // as 9.
    QTest::newRow("pixels to points") << 0 << 100 << "pxToPt" << 13 << 9;
}

void TestMetricManager::scalesNumbers()
{
    QFETCH(int, screen);
    QFETCH(int, zoom);
    QFETCH(QString, operation);
    QFETCH(int, value);
    QFETCH(int, expected);
    MetricManager* metrics = MetricManager::instance();
    metrics->updateForScreen(screen, false);
    metrics->setZoom(zoom, false);

    int result = 0;
    // The row names the operation, so one table covers them all. An unknown name fails at once, as
    // the initial 0 could otherwise hide a typing error in a row.
    if (operation == QLatin1String("scale"))
        result = metrics->scale(value);
    else if (operation == QLatin1String("scaleFloor"))
        result = metrics->scaleFloor(value);
    else if (operation == QLatin1String("scaleByZoom"))
        result = metrics->scaleByZoom(value);
    else if (operation == QLatin1String("ptToPx"))
        result = MetricManager::ptToPx(value);
    else if (operation == QLatin1String("pxToPt"))
        result = MetricManager::pxToPt(value);
    else
        QFAIL("unknown operation");
    QCOMPARE(result, expected);
}

void TestMetricManager::scalesCompoundValues()
{
    MetricManager* metrics = MetricManager::instance();
    metrics->setZoom(150, false);

    // With false the position stays and only the size is scaled: 20 to 30, and 3 to 4.5 and so to
    // 5. With true the position is scaled in the same way, 11 to 16.5 and so to 17.
    QCOMPARE(metrics->scale(QRect(10, 11, 20, 3), false), QRect(10, 11, 30, 5));
    QCOMPARE(metrics->scale(QRect(10, 11, 20, 3), true), QRect(15, 17, 30, 5));
    QCOMPARE(metrics->scale(QRectF(1, 1, 3, 3), true), QRectF(1.5, 1.5, 4.5, 4.5));
    // An invalid size gets no special treatment: -1 becomes -1.5 and is rounded to -2.
    QCOMPARE(metrics->scale(QSize(-1, -1)), QSize(-2, -2));
    QCOMPARE(metrics->scale(QPoint(3, -3)), QPoint(5, -5));
    QCOMPARE(metrics->scale(QMargins(1, 2, 3, 4)), QMargins(2, 3, 5, 6));
    QCOMPARE(metrics->scale(QMarginsF(1, 2, 3, 4)), QMarginsF(1.5, 3, 4.5, 6));
    QCOMPARE(metrics->scale(0.5), 0.75);
    // The floating point overload keeps the fraction that the integer one cuts off.
    QCOMPARE(metrics->scaleByZoom(0.5), 0.75);
}

void TestMetricManager::scalesLayouts()
{
    QWidget widget;
    auto* outer = new QVBoxLayout(&widget);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(4);
    // Three kinds of layout must be reached: the widget's own, one nested in it, and one that
    // belongs to a child widget.
    auto* inner = new QHBoxLayout();
    inner->setContentsMargins(2, 0, 2, 0);
    inner->setSpacing(6);
    outer->addLayout(inner);
    auto* child = new QWidget(&widget);
    auto* childLayout = new QVBoxLayout(child);
    childLayout->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(child);

    MetricManager::instance()->setZoom(150, false);
    MetricManager::instance()->scaleLayouts(&widget);

    // The layouts are changed in place, each value by the factor 1.5, and a margin of 0 stays 0.
    QCOMPARE(outer->contentsMargins(), QMargins(15, 15, 15, 15));
    QCOMPARE(outer->spacing(), 6);
    QCOMPARE(inner->contentsMargins(), QMargins(3, 0, 3, 0));
    QCOMPARE(inner->spacing(), 9);
    QCOMPARE(childLayout->contentsMargins(), QMargins(6, 6, 6, 6));
}

void TestMetricManager::findsScreens()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(MetricManager::screenAt(1), screens.at(1));
    // An index outside the list, too high or negative, falls back to the first screen.
    QCOMPARE(MetricManager::screenAt(5), screens.at(0));
    QCOMPARE(MetricManager::screenAt(-1), screens.at(0));
    QCOMPARE(MetricManager::screenIndex(screens.at(1)), 1);
    QCOMPARE(MetricManager::screenIndex(static_cast<QScreen*>(nullptr)), 0);
    QCOMPARE(MetricManager::screenIndex(QPoint(100, 700)), 1);
}

void TestMetricManager::findsScreenForPoint_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("expected");
    QTest::newRow("on the second screen") << QPoint(100, 700) << 1;
    // A point outside all screens goes to the screen whose height range contains it, here 600 to
    // 1199, however far off it is sideways.
    QTest::newRow("left of all, height of the second") << QPoint(-50, 700) << 1;
    QTest::newRow("left of all, height of the first") << QPoint(-50, 100) << 0;
    QTest::newRow("right of all, height of the second") << QPoint(5000, 900) << 1;
    // No screen covers this height, so the first is taken, although the second is nearer.
    QTest::newRow("below all screens") << QPoint(100, 5000) << 0;
}

void TestMetricManager::findsScreenForPoint()
{
    QFETCH(QPoint, point);
    QFETCH(int, expected);
    QCOMPARE(MetricManager::screenForPoint(point), QGuiApplication::screens().at(expected));
}

void TestMetricManager::loadsSemanticSizes()
{
    // Holds the cases checked below: two buttons whose names differ only in case, a height that is
    // no number, and an element of another name that must be skipped.
    const QString first = writeFile("SizeMapping.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<SemanticSizes>\n"
        "  <Size name=\"Icon_S\" width=\"16\" height=\"16\"/>\n"
        "  <Size name=\"Button\" width=\"120\" height=\"x\"/>\n"
        "  <Other name=\"Ignored\" width=\"1\" height=\"1\"/>\n"
        "  <Size name=\"button\" width=\"100\" height=\"32\"/>\n"
        "</SemanticSizes>\n");
    const QString second = writeFile("SizeMappingBM.xml",
        "<SemanticSizes><Size name=\"ICON_S\" width=\"20\"/><Size name=\"Extra\" width=\"7\" height=\"9\"/>"
        "</SemanticSizes>");
    MetricManager* metrics = MetricManager::instance();
    QVERIFY(metrics->loadSizeMapping(first, true));

    QCOMPARE(metrics->semanticSize("icon_s", false), QSize(16, 16));
    // Names ignore case, so the two button entries are one, and the later one wins.
    QCOMPARE(metrics->semanticSize("BUTTON", false), QSize(100, 32));
    QCOMPARE(metrics->semanticSize("Ignored", false), QSize(-1, -1));
    QCOMPARE(metrics->semanticWidth("Button", false), 100);

    metrics->setZoom(150, false);
    QCOMPARE(metrics->semanticSize("Icon_S", true), QSize(24, 24));
    // An unknown name yields -1, -1, which is then scaled like a real size to -2, -2. A null name
    // returns before scaling and keeps -1, so callers that test for -1 miss unknown names when
    // scaling is on.
    QCOMPARE(metrics->semanticSize("unknown", true), QSize(-2, -2));
    QCOMPARE(metrics->semanticSize(QString(), true), QSize(-1, -1));
    QCOMPARE(metrics->semanticHeight("unknown", true), -2);
    QCOMPARE(metrics->semanticHeight(QString(), true), -1);
    QCOMPARE(metrics->semanticHeight("Button", true), 48);

    // A later file replaces entries of the same name and keeps the others.
    QVERIFY(metrics->loadSizeMapping(second, false));
    // The new entry replaces the old one as a whole: the missing height becomes 0 and does not
    // keep the earlier 16.
    QCOMPARE(metrics->semanticSize("Icon_S", false), QSize(20, 0));
    QCOMPARE(metrics->semanticSize("Extra", false), QSize(7, 9));
    QCOMPARE(metrics->semanticSize("Button", false), QSize(100, 32));

    // With true the table is emptied first, so the entry known only from the second file is gone.
    QVERIFY(metrics->loadSizeMapping(first, true));
    QCOMPARE(metrics->semanticSize("Extra", false), QSize(-1, -1));
}

void TestMetricManager::keepsTableOnBadFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // Wrong root and broken XML both name an entry that the good file also has, so values taken
    // over in spite of the error could show up in the final check.
    QTest::newRow("wrong root") << "wrongroot.xml" << QByteArray("<Sizes><Size name=\"Icon_S\" width=\"1\"/></Sizes>");
    QTest::newRow("broken xml") << "broken.xml" << QByteArray("<SemanticSizes><Size name=\"Icon_S\"");
    QTest::newRow("missing file") << "missing.xml" << QByteArray();
}

void TestMetricManager::keepsTableOnBadFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    MetricManager* metrics = MetricManager::instance();
    const QString good
        = writeFile("good.xml", "<SemanticSizes><Size name=\"Icon_S\" width=\"16\" height=\"16\"/></SemanticSizes>");
    QVERIFY(metrics->loadSizeMapping(good, true));

    // Empty content marks the row whose file must not exist, so only its path is built.
    const QString path = content.isEmpty() ? m_directory.filePath(name) : writeFile(name, content);
    // Even with true, which asks for an emptied table, a failed load must leave the old one
    // untouched. The table may therefore be replaced only once the file has proved readable.
    QVERIFY(!metrics->loadSizeMapping(path, true));
    QCOMPARE(metrics->semanticSize("Icon_S", false), QSize(16, 16));
}

int main(int argc, char** argv)
{
    // The screens are passed in before any test runs, as each one counts on this layout: the edge
    // at y 600 decides the point lookups, and 144 over 96 gives the factor 1.5.
    return UiTest::runWithScreens<TestMetricManager>(argc, argv, R"([
        {"name": "first", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "second", "x": 0, "y": 600, "width": 800, "height": 600, "logicalDpi": 144, "logicalBaseDpi": 96,
         "dpr": 1}])");
}

#include "tst_metricmanager.moc"
