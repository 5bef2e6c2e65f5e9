// ctest-labels: widget
#include "cconfiguration.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "inifile.h"
#include "metricmanager.h"
#include "testsandbox.h"
#include "widgetlayoutsaver.h"

#include <QScreen>
#include <QTest>

namespace {

// Expected positions and sizes are derived from this area, so the tests don't assume a certain
// screen size.
QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A top-level widget shown at a known frame position and client size.
struct ShownWidget
{
    // For a top-level widget move() places the frame while resize() sets the client area. The
    // saver's X, Y and W, H follow the same split, so tests can compare pos() and size() directly.
    explicit ShownWidget(const QRect& rect)
    {
        widget.resize(rect.size());
        widget.move(rect.topLeft());
        widget.show();
        exposed = QTest::qWaitForWindowExposed(&widget);
    }
    QWidget widget;
    bool exposed = false;
};

} // namespace

// Without setIniFile() the saver works on the application's configuration; with it, on the given
// INI document. The tests cover both, and each run gets a section and a document of its own, while
// the sandbox and the settings store are shared by all of them.
class TestWidgetLayoutSaver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void savesNormalGeometryOfMaximisedWindow();
    void restoresMaximisedOnlyWhenAllowed();
    void statelessSaveRestoresNormal();
    void nothingStoredLeavesWidgetAlone();
    void fitsStoredRectIntoScreen_data();
    void fitsStoredRectIntoScreen();
    void centresAndScales();
    void iniDocumentTakesTheFiveKeys();
    void centresWithDefaultSize();

private:
    // Valid only after init() has created the document for the running test.
    IniFile& ini() { return *m_ini; }
    // Declared before the document, so it is destroyed after it and the folder outlives the file
    // object.
    TestSandbox m_sandbox;
    std::unique_ptr<IniFile> m_ini;
    // Counts up over the whole run. The configuration outlives a single test, so a reused section
    // name would bring back values saved earlier.
    int m_sectionNumber = 0;
    QString m_section;
};

// The order matters: the base directory and the file in it must exist before the store is
// initialised with that file name.
void TestWidgetLayoutSaver::initTestCase()
{
    DirectorySymbols::setBaseDirectory(m_sandbox.filePath(QStringLiteral("app")));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/VLMKonf.ini"), "[Anzeige]\nScale=100\n"));
    cSettingsStore::instance().setCacheEnabled(false);
    QVERIFY(cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini")));
}

// Runs before each test and before each data row. The row without a stored size relies on this,
// since W and H left over from the row before would otherwise be found.
void TestWidgetLayoutSaver::init()
{
    m_section = QStringLiteral("Fenster%1").arg(++m_sectionNumber);
    m_ini = std::make_unique<IniFile>(m_sandbox.filePath(QStringLiteral("layout%1.ini").arg(m_sectionNumber)));
}

// Runs after a failed test too, so a zoom of 125 % can't leak into the sizes the next test
// expects.
void TestWidgetLayoutSaver::cleanup()
{
    MetricManager::instance()->setZoom(100, false);
}

// A maximised window must be saved with the geometry it returns to, not the one it has on the
// screen, together with state 2.
void TestWidgetLayoutSaver::savesNormalGeometryOfMaximisedWindow()
{
    ShownWidget shown(QRect(40, 50, 300, 200));
    QVERIFY(shown.exposed);
    // Read before maximising, because pos() changes with the window state.
    const QPoint framePosition = shown.widget.pos();
    shown.widget.showMaximized();
    QTRY_VERIFY(shown.widget.isMaximized());
    // The state can be reported before the new size arrives. Waiting for the width makes sure that
    // the current and the normal geometry really differ when save() runs.
    QTRY_VERIFY(shown.widget.width() > 300);

    WidgetLayoutSaver saver(&shown.widget);
    saver.save(m_section, true);
    cConfiguration& configuration = cConfiguration::instance();
    // The default -9 is a value the saver doesn't write in these tests, so a missing key can't be
    // mistaken for a stored -1.
    QCOMPARE(configuration.getLong(m_section, "X", -9), long(framePosition.x()));
    QCOMPARE(configuration.getLong(m_section, "Y", -9), long(framePosition.y()));
    QCOMPARE(configuration.getLong(m_section, "W", -9), 300L);
    QCOMPARE(configuration.getLong(m_section, "H", -9), 200L);
    QCOMPARE(configuration.getLong(m_section, "MinMax", -9), 2L);
    QCOMPARE(saver.currentState().minMax, 2);

    // Written through the settings store into the user's own file, so a restart finds it.
    IniFile userFile(cSettingsStore::instance().globalUserPath());
    QCOMPARE(userFile.getInt(m_section, "MinMax", -9), 2);
    QCOMPARE(userFile.getInt(m_section, "W", -9), 300);
}

// The second argument of restore() allows maximising and the third minimising. A stored state that
// isn't allowed leaves the widget untouched, yet the call answers true because a layout was found.
void TestWidgetLayoutSaver::restoresMaximisedOnlyWhenAllowed()
{
    ini().setInt(m_section, "X", 60);
    ini().setInt(m_section, "Y", 70);
    ini().setInt(m_section, "W", 320);
    ini().setInt(m_section, "H", 210);
    ini().setInt(m_section, "MinMax", 2);

    ShownWidget kept(QRect(10, 20, 150, 100));
    QVERIFY(kept.exposed);
    const QRect before = kept.widget.geometry();
    WidgetLayoutSaver refusing(&kept.widget);
    refusing.setIniFile(&ini());
    QVERIFY(refusing.restore(m_section, false, false));
    QVERIFY(!kept.widget.isMaximized());
    QCOMPARE(kept.widget.geometry(), before);

    QWidget widget;
    WidgetLayoutSaver saver(&widget);
    saver.setIniFile(&ini());
    QVERIFY(saver.restore(m_section, true, false));
    QTRY_VERIFY(widget.isMaximized());
    // The stored size has to be applied as the normal geometry as well, so that leaving the
    // maximised state leads back to 320 x 210.
    QCOMPARE(widget.normalGeometry().size(), QSize(320, 210));

    // Minimised with minimising not allowed: nothing at all changes.
    ini().setInt(m_section, "MinMax", 1);
    // Maximising is allowed here but doesn't help: state 1 depends on the third argument alone.
    QVERIFY(refusing.restore(m_section, true, false));
    QCOMPARE(kept.widget.geometry(), before);
    QVERIFY(!kept.widget.isMinimized());
}

// Saving with false writes -1 as the state. Restoring that value brings even a maximised window
// back to normal, at the saved position and size.
void TestWidgetLayoutSaver::statelessSaveRestoresNormal()
{
    ShownWidget shown(QRect(30, 40, 250, 180));
    QVERIFY(shown.exposed);
    WidgetLayoutSaver saver(&shown.widget);
    saver.save(m_section, false);
    QCOMPARE(cConfiguration::instance().getLong(m_section, "MinMax", -9), -1L);
    // Taken from the saver after save(), so the comparison uses the rectangle it worked with
    // rather than the one requested from the window system.
    const QRect saved = saver.currentGeometry();
    QCOMPARE(saver.readPosition(m_section), saved.topLeft());
    QCOMPARE(saver.readSize(m_section), QSize(250, 180));

    QWidget other;
    other.showMaximized();
    QTRY_VERIFY(other.isMaximized());
    WidgetLayoutSaver restorer(&other);
    QVERIFY(restorer.restore(m_section, true, true));
    QTRY_VERIFY(!other.isMaximized());
    QCOMPARE(other.size(), QSize(250, 180));
    QCOMPARE(other.pos(), saved.topLeft());
}

// Without stored keys restore() answers false and the read methods give -1 for each value.
void TestWidgetLayoutSaver::nothingStoredLeavesWidgetAlone()
{
    QWidget widget;
    widget.setGeometry(11, 22, 133, 144);
    WidgetLayoutSaver saver(&widget);
    QVERIFY(!saver.restore(m_section, true, true));
    QCOMPARE(widget.geometry(), QRect(11, 22, 133, 144));
    QCOMPARE(saver.readPosition(m_section), QPoint(-1, -1));
    QCOMPARE(saver.readSize(m_section), QSize(-1, -1));

    // A saver without a widget is allowed: restore() fails and save() writes nothing, so the
    // lookup below still gets its default of -9.
    WidgetLayoutSaver withoutWidget(nullptr);
    QVERIFY(!withoutWidget.restore(m_section, true, true));
    withoutWidget.save(m_section, true);
    QCOMPARE(cConfiguration::instance().getLong(m_section, "MinMax", -9), -9L);
}

void TestWidgetLayoutSaver::fitsStoredRectIntoScreen_data()
{
    QTest::addColumn<QList<int>>("stored"); // X, Y, W, H; -1 leaves the key out
    QTest::addColumn<bool>("toLeftEdge");
    QTest::addColumn<bool>("fullWidth");
    QTest::addColumn<bool>("fullHeight");
    // The width is cut to the screen first, and a frame that wide only fits at the left edge, so
    // the stored X of 300 is given up. The height of 100 fits and stays.
    QTest::newRow("wider than the screen") << QList<int>({ 300, 20, 5000, 100 }) << true << true << false;
    // A missing size counts as the full available area, less the window frame.
    QTest::newRow("no size stored") << QList<int>({ 0, 0, -1, -1 }) << true << true << true;
    // The position alone is corrected: the window is pushed back inside with its size kept, so it
    // doesn't end at the left edge.
    QTest::newRow("far off the screen") << QList<int>({ 9000, 9000, 200, 100 }) << false << false << false;
    QTest::newRow("left of the screen") << QList<int>({ -700, 10, 200, 100 }) << true << false << false;
}

void TestWidgetLayoutSaver::fitsStoredRectIntoScreen()
{
    QFETCH(QList<int>, stored);
    QFETCH(bool, toLeftEdge);
    QFETCH(bool, fullWidth);
    QFETCH(bool, fullHeight);
    const char* keys[] = { "X", "Y", "W", "H" };
    for (int index = 0; index < 4; ++index) {
        // X and Y are written in every row, whatever their value; the -1 marker leaves out only W
        // and H.
        if (stored.at(index) != -1 || index < 2)
            ini().setInt(m_section, keys[index], stored.at(index));
    }
    // State 0 is a plain window, so the stored rectangle is used although both permissions are
    // refused below.
    ini().setInt(m_section, "MinMax", 0);

    ShownWidget shown(QRect(10, 10, 100, 80));
    QVERIFY(shown.exposed);
    WidgetLayoutSaver saver(&shown.widget);
    saver.setIniFile(&ini());
    // What the window frame adds to the client size. The stored W and H exclude it, but the frame
    // has to fit into the screen too.
    const QSize extent = saver.frameExtent();
    QVERIFY(saver.restore(m_section, false, false));

    // The whole frame lies in the available area.
    const QRect area = available();
    const QRect result(shown.widget.pos(), shown.widget.size());
    QVERIFY(area.contains(shown.widget.frameGeometry()));
    if (toLeftEdge)
        QCOMPARE(result.left(), area.left());
    // With an area 1000 wide and a frame adding 8, a full-width window gets a client width of 992.
    QCOMPARE(result.width(), fullWidth ? area.width() - extent.width() : stored.at(2));
    QCOMPARE(result.height(), fullHeight ? area.height() - extent.height() : stored.at(3));
}

void TestWidgetLayoutSaver::centresAndScales()
{
    const QRect area = available();
    ini().setInt(m_section, "X", 0);
    ini().setInt(m_section, "Y", 0);
    ini().setInt(m_section, "W", 400);
    ini().setInt(m_section, "H", 300);
    // State 3 ignores the stored X and Y of 0 and centres the window at the stored size, here at a
    // zoom of 100 %.
    ini().setInt(m_section, "MinMax", 3);
    QWidget widget;
    WidgetLayoutSaver saver(&widget);
    saver.setIniFile(&ini());
    QVERIFY(saver.restore(m_section, false, false));
    QCOMPARE(widget.size(), QSize(400, 300));
    QCOMPARE(QRect(widget.pos(), widget.size()).center(), area.center());

    // Scaled twice: at 125 % a width of 400 becomes 625.
    QCOMPARE(MetricManager::instance()->setZoom(125, false), 125);
    QVERIFY(qFuzzyCompare(MetricManager::instance()->scaleFactor(), 1.25));
    ini().setInt(m_section, "MinMax", 4);
    QVERIFY(saver.restore(m_section, false, false));
    // Both sides are multiplied by 1.25 twice, which is 1.5625: 400 becomes 625, and 300 becomes
    // 468.75, rounded to 469.
    QCOMPARE(widget.size(), QSize(625, 469));
    QCOMPARE(QRect(widget.pos(), widget.size()).center(), area.center());
}

// With a document set, save() writes there and leaves the application's configuration alone, which
// the last check shows by getting its default back.
void TestWidgetLayoutSaver::iniDocumentTakesTheFiveKeys()
{
    ShownWidget shown(QRect(25, 35, 210, 160));
    QVERIFY(shown.exposed);
    WidgetLayoutSaver saver(&shown.widget);
    saver.setIniFile(&ini());
    saver.save(m_section, true);

    // A second object opened on the same path sees only what has reached the disk, so save() must
    // have written the file by itself.
    IniFile written(ini().path());
    QCOMPARE(written.getInt(m_section, "X", -9), shown.widget.pos().x());
    QCOMPARE(written.getInt(m_section, "Y", -9), shown.widget.pos().y());
    QCOMPARE(written.getInt(m_section, "W", -9), 210);
    QCOMPARE(written.getInt(m_section, "H", -9), 160);
    QCOMPARE(written.getInt(m_section, "MinMax", -9), 0);
    QCOMPARE(cConfiguration::instance().getLong(m_section, "MinMax", -9), -9L);
}

void TestWidgetLayoutSaver::centresWithDefaultSize()
{
    const QRect area = available();
    QWidget widget;
    WidgetLayoutSaver saver(&widget);
    // No screen is given, and the widget is expected in the centre of the primary one. The size
    // fits with its margin, so it is taken unchanged.
    saver.centerWithDefaultSize(QSize(300, 200), QSize(10, 10), nullptr);
    QCOMPARE(widget.size(), QSize(300, 200));
    QCOMPARE(QRect(widget.pos(), widget.size()).center(), area.center());

    // Too large for the screen: the screen less twice the margin.
    saver.centerWithDefaultSize(QSize(5000, 5000), QSize(20, 30), QGuiApplication::primaryScreen());
    // The margin counts once on each side: an area of 800 x 600 with margins of 20 and 30 leaves
    // 760 x 540, from which the frame is then taken.
    QCOMPARE(widget.size(), area.size() - QSize(40, 60) - saver.frameExtent());
}

QTEST_MAIN(TestWidgetLayoutSaver)
#include "tst_widgetlayoutsaver.moc"
