// ctest-labels: widget
#include "applicationcolorscheme.h"
#include "belegmanager.h"
#include "bmdialog.h"
#include "bmstyle.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "pixmapbutton.h"
#include "pixmapmanager.h"
#include "receiptstestenvironment.h"
#include "stylesheetmanager.h"
#include "titlewidget.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

// The dialog base, the button styles and the receipt manager's shipped data (colours, sizes,
// pictures, style sheets): every name the receipt manager uses must resolve.
class TestBMStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // There is no init slot: the tests share one core, and cleanup resets the one global value
    // they change.
    void initTestCase();
    void cleanup();
    void closeButtonRejects();
    void dialogWithoutCloseButton();
    void buttonStyleSizes_data();
    void buttonStyleSizes();
    void iconVariants();
    void unknownColorSetFallsBack();
    void resourcesOutliveStyles();
    void everyUsedNameResolves();
    void shippedPicturesExist();

private:
    TestSandbox m_sandbox;
    // Kept for the whole run, as the tests use the data it loads. Declared after the sandbox, so
    // it is destroyed first.
    std::unique_ptr<BelegManager> m_core;
};

void TestBMStyle::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
    // The first core loads the receipt manager's colours, sizes and pictures for the process.
    m_core = std::make_unique<BelegManager>();
    // Later tests use this instance without checking it, so a missing one has to stop the run
    // here.
    QVERIFY(PixmapManager::instance(1));
}

// The zoom belongs to the process, not to a widget. Qt Test also calls cleanup after a failed or
// skipped row, so the 125 % row cannot affect the sizes in later tests.
void TestBMStyle::cleanup()
{
    MetricManager::instance()->setZoom(100, false);
}

void TestBMStyle::closeButtonRejects()
{
    BMDialog dialog(nullptr, false, true);
    auto* button = dynamic_cast<PixmapButton*>(dialog.titleWidget()->rightWidget());
    QVERIFY(button);
    // Queued before exec, which would otherwise wait for a click without end.
    QTimer::singleShot(0, button, &QAbstractButton::click);
    // 0 is QDialog::Rejected: the title bar button cancels the dialog.
    QCOMPARE(dialog.exec(), 0);
    // The height goes through scale, so the check holds at other screen factors too.
    QCOMPARE(dialog.titleWidget()->height(), MetricManager::instance()->scale(30));
}

// Without the button the right side of the title bar stays empty. The title has a font of its own,
// number 0, while the dialog uses number 2.
void TestBMStyle::dialogWithoutCloseButton()
{
    BMDialog dialog(nullptr, true, false);
    QVERIFY(!dialog.titleWidget()->rightWidget());
    QCOMPARE(dialog.font(), BMStyle::font(2));
    QCOMPARE(dialog.titleWidget()->font(), BMStyle::font(0));
    QCOMPARE(
        dialog.palette().color(QPalette::Window), ApplicationColorScheme::instance()->color(QStringLiteral("Def-bkg")));
}

// Minimum sizes are given for 100 % and grow with the zoom. At 125 % the dialog button's 100 x 30
// becomes 125 x 37.5, and the height is rounded up to 38.
void TestBMStyle::buttonStyleSizes_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("minimum");
    QTest::newRow("dialog 100 %") << 0 << 100 << QSize(100, 30);
    QTest::newRow("dialog 125 %") << 0 << 125 << QSize(125, 38);
    QTest::newRow("detail") << 2 << 100 << QSize(128, 30);
    QTest::newRow("filter") << 4 << 100 << QSize(90, 30);
    QTest::newRow("tool bar, semantic size") << 8 << 100 << QSize(90, 70);
}

void TestBMStyle::buttonStyleSizes()
{
    QFETCH(int, style);
    QFETCH(int, zoom);
    QFETCH(QSize, minimum);
    MetricManager::instance()->setZoom(zoom, false);
    // The expected sizes hold for a factor of exactly zoom / 100. If the screen changes it, the
    // row is skipped and not failed.
    if (!qFuzzyCompare(MetricManager::instance()->scaleFactor(), zoom / 100.0))
        QSKIP("The screen adds a factor of its own.");
    HoverButton button;
    const QIcon before = button.icon();
    // With an empty picture name the style sets sizes and colours but leaves the button without an
    // icon.
    BMStyle::styleButton(&button, style, QString());
    QCOMPARE(button.minimumSize(), minimum);
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    QVERIFY(button.icon().isNull() && before.isNull());
    if (style == 0)
        QCOMPARE(button.cornerRadius(), 4);
}

// One icon carries several pictures: the plain name for the normal state, "-h" for active and "-d"
// for disabled. The middle pixel of each state is compared with that of the picture loaded
// directly.
void TestBMStyle::iconVariants()
{
    QSize size;
    const QIcon icon = BMStyle::icon(QStringLiteral("selectDoc_edit"), &size);
    PixmapManager* pixmaps = PixmapManager::instance(1);
    QCOMPARE(size, pixmaps->pixmapSize(QStringLiteral("selectDoc_edit"), true));
    auto colorAt = [&](QIcon::Mode mode) {
        // The ratio of 1.0 keeps the pixmap at the size asked for, so that both samples come from
        // the same spot.
        return icon.pixmap(size, 1.0, mode).toImage().pixelColor(size.width() / 2, size.height() / 2);
    };
    auto expected = [&](const QString& name) {
        return pixmaps->pixmap(name, true)->toImage().pixelColor(size.width() / 2, size.height() / 2);
    };
    QCOMPARE(colorAt(QIcon::Normal), expected(QStringLiteral("selectDoc_edit")));
    QCOMPARE(colorAt(QIcon::Active), expected(QStringLiteral("selectDoc_edit-h")));
    QCOMPARE(colorAt(QIcon::Disabled), expected(QStringLiteral("selectDoc_edit-d")));

    HoverButton button;
    // With a picture name the button's icon size follows the picture.
    BMStyle::styleButton(&button, 5, QStringLiteral("selectDoc_edit"));
    QVERIFY(!button.icon().isNull());
    QCOMPARE(button.iconSize(), size);
    HoverButton second;
    // The last argument puts the picture in the second icon and aligns the content to the right.
    BMStyle::styleButton(&second, 2, QStringLiteral("selectDoc_edit"), true);
    QVERIFY(!second.secondIcon().isNull());
    QVERIFY(second.contentAlignment() & Qt::AlignRight);
}

// An unknown set must not leave old colours behind: the override colour is expected in 15 places,
// three groups with five roles each. A known set applied afterwards has to replace it again.
void TestBMStyle::unknownColorSetFallsBack()
{
    QWidget widget;
    BMStyle::applyColorSet(&widget, QStringLiteral("GibtEsNicht"));
    const QColor fallback = ApplicationColorScheme::instance()->overrideColor();
    const QPalette palette = widget.palette();
    for (QPalette::ColorGroup group : { QPalette::Inactive, QPalette::Active, QPalette::Disabled }) {
        for (QPalette::ColorRole role :
            { QPalette::Button, QPalette::ButtonText, QPalette::Shadow, QPalette::BrightText, QPalette::Dark })
            QCOMPARE(palette.color(group, role), fallback);
    }
    BMStyle::applyColorSet(&widget, QStringLiteral("Button_A_B1"));
    QVERIFY(widget.palette().color(QPalette::Inactive, QPalette::Button) != fallback);
}

void TestBMStyle::resourcesOutliveStyles()
{
    // Styles are created and destroyed three times. Destroying one must not take away the
    // resources others still read, which the checks after the loop confirm.
    for (int round = 0; round < 3; ++round) {
        BMStyle style;
        QVERIFY(style.baseStyle());
    }
    QVERIFY(QFile::exists(QStringLiteral(":/css/BMScrollbar.css")));
    const QString sheet = BMStyle::styleSheetFor(QStringLiteral("SelectDocumentsDialog"));
    QVERIFY(sheet.contains(QStringLiteral("QScrollBar")));
    // Macros in the sheets start with "@", so one left over would mean a name that was not
    // replaced.
    QVERIFY(!sheet.contains(QLatin1Char('@')));
}

// A colour name that does not resolve gives the override colour, so each name is compared with it.
// Names come from two sources: the lists here and the macros in the style sheets.
void TestBMStyle::everyUsedNameResolves()
{
    const QColor fallback = ApplicationColorScheme::instance()->overrideColor();
    QStringList colors = { QStringLiteral("Def-bkg"), QStringLiteral("Def-txt"), QStringLiteral("BM_DialogTitle-txt"),
        QStringLiteral("BM_DialogTitle-bkg"), QStringLiteral("Label-bkg"), QStringLiteral("Label-bkg-d"),
        QStringLiteral("Contour") };
    for (const char* set : { "Button_A_B1", "Button_A_B3", "Button_C_B", "Button_C_W", "Button_Asset", "Toolbar_Button",
             "StartScreen_Button" }) {
        // Seven sets with nine entries each add 63 names to the seven above.
        for (const char* entry : { "-bkg", "-bkg-h", "-bkg-d", "-bkg-a", "-txt", "-txt-h", "-txt-d", "-txt-a", "-frm" })
            colors.append(QLatin1String(set) + QLatin1String(entry));
    }
    // Names the style sheets ask for.
    const QRegularExpression colorMacro(QStringLiteral("@qivColor\\('([^']+)'\\)"));
    QDir sheets(QStringLiteral(":/css"));
    // Without this check a missing folder would give an empty loop and the test would pass.
    QVERIFY(!sheets.entryList().isEmpty());
    for (const QString& name : sheets.entryList(QDir::Files)) {
        QFile file(sheets.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Collects the text between the quotes, so that @qivColor('Contour') adds "Contour". A new
        // macro in a sheet is covered without a change here.
        for (auto match = colorMacro.globalMatch(text); match.hasNext();)
            colors.append(match.next().captured(1));
    }
    for (const QString& name : std::as_const(colors))
        QVERIFY2(ApplicationColorScheme::instance()->color(name) != fallback, qPrintable(name));

    PixmapManager* pixmaps = PixmapManager::instance(1);
    for (const char* name : { "preview_dummy", "dialog-close", "dialog-close-a", "table_linked_switch-on",
             "table_linked_switch-off", "table_linked-on", "table_linked-off", "labelButtonRemove", "selectDoc_edit",
             "info_vernknuepfen", "settings_page_allgemein", "settings_page_kategorien", "settings_page_personen" }) {
        const QString path = pixmaps->pixmapFilePath(QLatin1String(name));
        QVERIFY2(!path.isEmpty() && QFile::exists(path), name);
        // A file can exist and still not load as a picture, hence the second check.
        QVERIFY2(!pixmaps->pixmap(QLatin1String(name), false)->isNull(), name);
    }
    for (const char* name : { "BM_ToolbarButton", "BM_ToolbarDropdown" })
        QVERIFY2(MetricManager::instance()->semanticSize(QLatin1String(name), false).isValid(), name);
}

// Works on the source folder: it follows the picture list in the XML, so it also covers pictures
// that everyUsedNameResolves does not name.
void TestBMStyle::shippedPicturesExist()
{
    const QString folder = ReceiptsTest::sourceDir() + QStringLiteral("/resources/media/ImagesBM");
    QFile file(folder + QStringLiteral("/ImagesBM.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    int count = 0;
    for (QDomElement image = document.documentElement().firstChildElement(QStringLiteral("Image")); !image.isNull();
         image = image.nextSiblingElement(QStringLiteral("Image"))) {
        // File names in the list are relative to the folder of the XML file.
        const QString path = folder + QLatin1Char('/') + image.attribute(QStringLiteral("file"));
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
        ++count;
    }
    // Guards against a loop that finds no "Image" elements and so checks nothing.
    QVERIFY(count > 10);
}

// The pictures and widgets above need the application object that this macro creates.
QTEST_MAIN(TestBMStyle)
#include "tst_bmstyle.moc"
