// ctest-labels: widget
#include "applicationcolorscheme.h"
#include "cconfiguration.h"
#include "csettingsstore.h"
#include "customframedialog.h"
#include "dialog.h"
#include "directorysymbols.h"
#include "hoverbutton.h"
#include "linkbutton.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "stylesheetmanager.h"
#include "stylevlm.h"
#include "testsandbox.h"
#include "titlewidget.h"
#include "uitesthelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QTest>
#include <QToolButton>

// The style is installed as the application style, as the hub does at start-up, so widgets are
// polished and painted by it. The colours, sizes and [Fonts] settings come from files in a sandbox.
class TestStyleVLM : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots. A failed check here stops the run, so the
    // tests below can rely on the sandbox files, the loaded size mapping and the installed style.
    void initTestCase();
    // Runs after each test function, and after each data row of the data-driven ones, also when a
    // check failed half-way.
    void cleanup();

    // Has to stay the first test. Qt Test calls the slots in the order they are declared, and this
    // one expects a font list that no setApplicationFonts() call has filled yet.
    void fontIsDefaultBeforeSetupAndOutOfRange();
    void buildsFontListWithoutSettings();
    void snapsBoldWeight_data();
    void snapsBoldWeight();
    void followsFontSettings();
    void choosesFontFaces_data();
    void choosesFontFaces();
    void registersControlStyleSheets();
    void answersMetrics_data();
    void answersMetrics();
    void sizesMenuItems();
    void polishesButtons();
    void polishesDialogTitle();
    void colorSuffixes();
    void followsZoomChanges();
    void createsChipButton();
    void skipsFocusFrameForBlankText();
    void scrollBarShowsSliderOnlyWithRange();
    void pressedHoveredPushButtonMixesGroups();
    void paintsGroupBoxes();
    void paintsToolButtonPanels();
    void rendersDialogWithHoverButtons();
    void dialogCloseCrossTakesTheTitleTextColour();

private:
    // The installed application style as a StyleVLM, or null when the application style is of
    // another class.
    StyleVLM* style() const;
    // Writes one key of the [Fonts] section. The value outlasts the test function, so a test that
    // sets a key has to empty it again.
    void setFontSetting(const QString& key, const QString& value);

    // A member, not a local of initTestCase(), so the colour, size and settings files last as long
    // as the test object.
    TestSandbox m_sandbox;
};

namespace {

// Written to ColorDefs.ini. Pixel tests tell by colour which entry was used, so colours compared
// within one picture must differ, such as ScrollBarSlider (#ff0000) and ScrollBar-bkg (#e0e0e0).
// PrimaryButton-bkg and PrimaryButton-frm are equal, so a pixel cannot tell these two apart.
const char* const colorDefinitions = R"([ApplicationColors]
Control-frm=#808080
Control-frm-a=#0000ff
Control-bkg=#ffffff
Control-txt=#010203
GroupBox-bkg=#f0f0f0
GroupBox-frm=#c0c0c0
Menu-frm=#404040
Layout-frm=#202020
default-bkg=#fafafa
ScrollBar-bkg=#e0e0e0
ScrollBarSlider=#ff0000
DialogTitle-bkg=#003366
DialogTitle-txt=#cc0000
Default-txt=#112233
PrimaryButton-bkg=#0050a0
PrimaryButton-bkg-h=#0060c0
PrimaryButton-bkg-a=#003070
PrimaryButton-txt=#ffffff
PrimaryButton-txt-h=#ffffff
PrimaryButton-frm=#0050a0
SecondaryButton-bkg=#e8e8e8
SecondaryButton-bkg-h=#d8d8d8
SecondaryButton-txt=#202020
SecondaryButton-frm=#a0a0a0
Chip-bkg=#eeeeee
Chip-bkg-a=#00aa00
Chip-txt-a=#ffffff
)";

// Sizes at zoom 100; the tests expect them multiplied by the zoom, for example RadiusButton 6
// becomes 9 at 150. "MenuBarItem" has to stay out of this list, because sizesMenuItems() checks
// the fallback for an unmapped name.
const char* const sizeMapping = R"(<SemanticSizes>
<Size name="RadiusButton" width="6" height="6"/>
<Size name="RadiusGroupBox" width="8" height="8"/>
<Size name="ButtonContentMargin" width="4" height="5"/>
<Size name="MenuItem" width="5" height="28"/>
</SemanticSizes>
)";

// Looks the colour up in the scheme at the time of the call, so expected values follow
// colorDefinitions and need no second copy of the hex codes.
QColor named(const char* name)
{
    return ApplicationColorScheme::instance()->color(QString::fromLatin1(name));
}

// Lightness runs from 0 to 255. DialogTitle-bkg #003366 has (0 + 102) / 2 = 51 and counts as dark.
bool isDark(const QColor& color)
{
    return color.lightness() < 110;
}

// Counts exact matches of red, green and blue; rgb() leaves alpha out. Blended pixels at smoothed
// edges do not match, so callers compare with a lower bound or with zero, not with an exact area.
int countPixels(const QImage& image, const QColor& color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() == color.rgb())
                ++count;
        }
    }
    return count;
}

} // namespace

void TestStyleVLM::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    QVERIFY(UiTest::registerApplicationFonts());
    // The base directory comes before the settings store, which is given the bare file name
    // VLMKonf.ini and not a path in the sandbox.
    DirectorySymbols::setBaseDirectory(m_sandbox.filePath(QStringLiteral("app")));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/VLMKonf.ini"), "[Anzeige]\nScale=100\n"));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/ColorDefs.ini"), colorDefinitions));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/SizeMapping.xml"), sizeMapping));
    cSettingsStore::instance().setCacheEnabled(false);
    QVERIFY(cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini")));
    QVERIFY(
        MetricManager::instance()->loadSizeMapping(m_sandbox.filePath(QStringLiteral("app/SizeMapping.xml")), true));
    // setZoom() returns the zoom, so this also proves that 100 was accepted. Every expected size
    // in the tests starts from this value.
    QCOMPARE(MetricManager::instance()->setZoom(100, true), 100);
    // The pixmap manager for mode 0 is the one that dialogCloseCrossTakesTheTitleTextColour()
    // later fetches with instance(0) to load its picture mapping.
    PixmapManager::createInstance(0);
    StylesheetManager::instance()->appendMode(0);

    // Comes last, after settings, colours, sizes and managers are in place. QApplication takes
    // ownership of the style, so nothing here deletes it.
    QApplication::setStyle(new StyleVLM);
    QVERIFY(style());
}

void TestStyleVLM::cleanup()
{
    // Several tests leave the zoom at 150. Restoring it here, and not at the end of each test,
    // also covers a test that returned early from a failed check. Font settings are not restored
    // here.
    MetricManager::instance()->setZoom(100, true);
}

StyleVLM* TestStyleVLM::style() const
{
    // Setting an application style sheet makes Qt wrap the style in one of its own, and the cast
    // would then give null. The tests use the result unchecked after initTestCase() has verified
    // it once.
    return dynamic_cast<StyleVLM*>(QApplication::style());
}

// QVERIFY returns from this helper only. After a failed write the calling test is marked as failed
// but goes on running.
void TestStyleVLM::setFontSetting(const QString& key, const QString& value)
{
    // An empty value counts as missing, so the default applies again.
    QVERIFY(cConfiguration::instance().setString(QStringLiteral("Fonts"), key, value));
}

void TestStyleVLM::fontIsDefaultBeforeSetupAndOutOfRange()
{
    // Before the set-up even valid indexes such as 0 and 6 give a plain QFont().
    QCOMPARE(StyleVLM::font(0), QFont());
    QCOMPARE(StyleVLM::font(6), QFont());
    StyleVLM::setApplicationFonts();
    // The list has eleven entries, 0 to 10. One step outside at either end gives the default font,
    // while 10 is still a real entry.
    QCOMPARE(StyleVLM::font(-1), QFont());
    QCOMPARE(StyleVLM::font(11), QFont());
    QCOMPARE(StyleVLM::font(10).family(), QStringLiteral("Fira Sans SemiBold"));
}

void TestStyleVLM::buildsFontListWithoutSettings()
{
    // A zoom of 150 gives fractions for odd sizes, which shows the direction of rounding; at 100
    // both directions would look the same.
    MetricManager::instance()->setZoom(150, true);
    StyleVLM::setApplicationFonts();

    // Unscaled pixel sizes by font index. At zoom 150 they become 42, 33, 21, 19 and 18.
    const int sizes[] = { 28, 28, 22, 22, 14, 14, 13, 13, 12, 12, 12 };
    // Regular and SemiBold take turns up to index 8. The three 12 px fonts then break the pattern:
    // 8 is regular, 9 Medium and 10 SemiBold.
    const char* families[]
        = { "Fira Sans", "Fira Sans SemiBold", "Fira Sans", "Fira Sans SemiBold", "Fira Sans", "Fira Sans SemiBold",
              "Fira Sans", "Fira Sans SemiBold", "Fira Sans", "Fira Sans Medium", "Fira Sans SemiBold" };
    for (int index = 0; index < 11; ++index) {
        const QFont font = StyleVLM::font(index);
        QCOMPARE(font.family(), QString::fromLatin1(families[index]));
        QCOMPARE(font.pixelSize(), MetricManager::instance()->scaleFloor(sizes[index]));
        // The weight is part of the family name ("Fira Sans SemiBold"), so the font's own weight
        // stays Normal in every entry.
        QCOMPARE(font.weight(), QFont::Normal);
        QVERIFY(!font.italic());
        // The limit of 14 applies to the size before zooming. The 13 px fonts are 19 px high here
        // and still keep the default hinting.
        QCOMPARE(font.hintingPreference(), sizes[index] >= 14 ? QFont::PreferNoHinting : QFont::PreferDefaultHinting);
    }
    // 13 * 1.5 = 19.5 is rounded down; font 6 is the application font.
    QCOMPARE(StyleVLM::font(6).pixelSize(), 19);
    QCOMPARE(QApplication::font().family(), QStringLiteral("Fira Sans"));
    QCOMPARE(QApplication::font().pixelSize(), 19);

    // The list keeps its sizes when the zoom changes.
    MetricManager::instance()->setZoom(100, true);
    // 28 * 1.5 = 42 is still there at zoom 100; the next setApplicationFonts() call rebuilds the
    // list with 28. Code that changes the zoom has to make that call itself.
    QCOMPARE(StyleVLM::font(0).pixelSize(), 42);
    StyleVLM::setApplicationFonts();
    QCOMPARE(StyleVLM::font(0).pixelSize(), 28);
}

void TestStyleVLM::snapsBoldWeight_data()
{
    // The setting is text, as it stands in the ini file; an empty text means the key is missing.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("weight");

    // The weight is cut down to a full hundred and kept within 400 to 900: 650 gives 600, 599
    // gives 500, 10 is raised to 400 and 1000 lowered to 900. Without a setting it is 600.
    QTest::newRow("default") << "" << 600;
    QTest::newRow("650") << "650" << 600;
    QTest::newRow("10") << "10" << 400;
    QTest::newRow("1000") << "1000" << 900;
    QTest::newRow("899") << "899" << 800;
    QTest::newRow("700") << "700" << 700;
    QTest::newRow("599") << "599" << 500;
}

void TestStyleVLM::snapsBoldWeight()
{
    QFETCH(QString, setting);
    QFETCH(int, weight);
    setFontSetting(QStringLiteral("BoldWeight"), setting);
    QCOMPARE(StyleVLM::boldWeight(), weight);
    // Emptying the key brings back the default of 600 for the next row and the later tests, as
    // cleanup() resets only the zoom.
    setFontSetting(QStringLiteral("BoldWeight"), QString());
}

void TestStyleVLM::followsFontSettings()
{
    // With WeightVariants at 0 no weight-specific family name is used: the family stays "Fira
    // Sans" and the QFont carries the weight, Bold for 700 and Medium for font 9.
    setFontSetting(QStringLiteral("WeightVariants"), QStringLiteral("0"));
    setFontSetting(QStringLiteral("BoldWeight"), QStringLiteral("700"));
    // SizePx_P sets the size of fonts 6 and 7, SizePx_S that of font 9, so each key is checked on
    // a font of its own group.
    setFontSetting(QStringLiteral("SizePx_P"), QStringLiteral("16"));
    setFontSetting(QStringLiteral("SizePx_S"), QStringLiteral("11"));
    StyleVLM::setApplicationFonts();
    QCOMPARE(StyleVLM::font(7).family(), QStringLiteral("Fira Sans"));
    QCOMPARE(StyleVLM::font(7).weight(), QFont::Bold);
    QCOMPARE(StyleVLM::font(7).pixelSize(), 16);
    // Font 7 has 13 px by default, with default hinting. At 16 px it reaches the limit of 14 and
    // switches to PreferNoHinting.
    QCOMPARE(StyleVLM::font(7).hintingPreference(), QFont::PreferNoHinting);
    QCOMPARE(StyleVLM::font(9).family(), QStringLiteral("Fira Sans"));
    QCOMPARE(StyleVLM::font(9).weight(), QFont::Medium);
    QCOMPARE(StyleVLM::font(9).pixelSize(), 11);

    // Variants are on again while BoldWeight is still 700, so the bold face is now found by name:
    // "Cabin" and 700 give "Cabin Bold".
    setFontSetting(QStringLiteral("WeightVariants"), QString());
    setFontSetting(QStringLiteral("Family"), QStringLiteral("Cabin"));
    StyleVLM::setApplicationFonts();
    QCOMPARE(StyleVLM::font(7).family(), QStringLiteral("Cabin Bold"));
    QCOMPARE(StyleVLM::font(0).family(), QStringLiteral("Cabin"));

    // All five keys have to be emptied, since the store is shared with the later tests. The
    // rebuild after it proves that the defaults are back.
    for (const char* key : { "WeightVariants", "BoldWeight", "SizePx_P", "SizePx_S", "Family" })
        setFontSetting(QString::fromLatin1(key), QString());
    StyleVLM::setApplicationFonts();
    QCOMPARE(StyleVLM::font(7).family(), QStringLiteral("Fira Sans SemiBold"));

    // The start-up's name for the same: the list follows the settings, no style sheet is set.
    const QString sheet = qApp->styleSheet();
    setFontSetting(QStringLiteral("SizePx_P"), QStringLiteral("15"));
    StyleVLM::setApplicationStyleSheet();
    QCOMPARE(StyleVLM::font(6).pixelSize(), MetricManager::instance()->scaleFloor(15));
    QCOMPARE(QApplication::font().pixelSize(), StyleVLM::font(6).pixelSize());
    // An application style sheet would put Qt's own style in front of StyleVLM, and style() would
    // no longer find it.
    QCOMPARE(qApp->styleSheet(), sheet);
    // This clears the setting, while the list was last built with 15 px. Tests that need certain
    // fonts call setApplicationFonts() first.
    setFontSetting(QStringLiteral("SizePx_P"), QString());
}

void TestStyleVLM::choosesFontFaces_data()
{
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("faceWeight");

    // The weights 500, 600 and 700 have a family name of their own and then report 400, so the
    // weight is not applied twice. Others, such as 300 and 800, keep the base family and pass the
    // number on.
    QTest::newRow("400") << 400 << "Fira Sans" << 400;
    QTest::newRow("500") << 500 << "Fira Sans Medium" << 400;
    QTest::newRow("600") << 600 << "Fira Sans SemiBold" << 400;
    QTest::newRow("700") << 700 << "Fira Sans Bold" << 400;
    QTest::newRow("800") << 800 << "Fira Sans" << 800;
    QTest::newRow("300") << 300 << "Fira Sans" << 300;
}

void TestStyleVLM::choosesFontFaces()
{
    QFETCH(int, weight);
    QFETCH(QString, family);
    QFETCH(int, faceWeight);
    QCOMPARE(StyleVLM::fontFace(weight), qMakePair(family, faceWeight));
    // createFont() has to give the same family and weight as fontFace() for the same request; the
    // 20 px play no part in the comparison.
    const QFont font = StyleVLM::createFont(20, weight);
    QCOMPARE(font.family(), family);
    QCOMPARE(int(font.weight()), faceWeight);
}

void TestStyleVLM::registersControlStyleSheets()
{
    StylesheetManager* manager = StylesheetManager::instance();
    // The test registers nothing itself: the sheets must already be there from the set-up in
    // initTestCase().
    const QString lineEdit = manager->stylesheet(QStringLiteral("VLMQLineEdit"));
    const QString lineEditTable = manager->stylesheet(QStringLiteral("VLMQLineEditTable"));
    const QString comboBox = manager->stylesheet(QStringLiteral("VLMQComboBox"));
    const QString comboBoxTable = manager->stylesheet(QStringLiteral("VLMQComboBoxTable"));
    const QString scrollBar = manager->stylesheet(QStringLiteral("VLMQScrollBar"));

    // The whole first rule is compared, including order and spaces. The colours are Control-txt,
    // Control-bkg and Control-frm, so a change in the text of the rule or in those entries has to
    // be made here too.
    QVERIFY(lineEdit.startsWith(QStringLiteral("QLineEdit { color: #010203; background: #ffffff; padding: 2px 4px; "
                                               "border-radius: 4px; border: 1px solid #808080; }")));
    QVERIFY(lineEdit.contains(QStringLiteral("QLineEdit:read-only {")));
    // The "Table" variants differ from the normal sheets in having no rounded corners, while they
    // keep the state rules such as :disabled and :focus.
    QVERIFY(!lineEditTable.contains(QStringLiteral("border-radius")));
    QVERIFY(lineEditTable.contains(QStringLiteral("QLineEdit:disabled {")));
    QVERIFY(comboBox.startsWith(QStringLiteral("QComboBox { color: #010203;")));
    QVERIFY(comboBox.contains(QStringLiteral("border-radius: 4px; ")));
    QVERIFY(comboBox.contains(QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding;")));
    QVERIFY(comboBox.contains(QStringLiteral("QComboBox::down-arrow{image: url(")));
    QVERIFY(!comboBox.contains(QStringLiteral("QLineEdit")));
    QVERIFY(!comboBoxTable.contains(QStringLiteral("border-radius")));
    QVERIFY(comboBoxTable.contains(QStringLiteral("QComboBox:focus {")));
    QVERIFY(scrollBar.contains(QStringLiteral("QScrollBar::handle:vertical { background-color: #ff0000;")));
    // The colour is written with alpha first, so #00000000 is fully transparent. endsWith() also
    // fixes this rule as the last one.
    QVERIFY(scrollBar.endsWith(QStringLiteral("QAbstractScrollArea::corner { background: #00000000; border: none; }")));
}

void TestStyleVLM::answersMetrics_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("metric");
    QTest::addColumn<int>("value");

    for (const int zoom : { 100, 150 }) {
        const double factor = zoom / 100.0;
        // Metrics are rounded half up: the button margin 5 * 1.5 = 7.5 becomes 8 and the separator
        // 1 * 1.5 becomes 2. Font sizes are rounded down instead, so the two must not share a
        // helper.
        const auto scaled = [factor](int value) { return int(value * factor + 0.5); };
        const QByteArray suffix = " at " + QByteArray::number(zoom);
        QTest::newRow("scroll bar" + suffix) << zoom << int(QStyle::PM_ScrollBarExtent) << scaled(12);
        QTest::newRow("splitter" + suffix) << zoom << int(QStyle::PM_SplitterWidth) << scaled(10);
        QTest::newRow("menu panel" + suffix) << zoom << int(QStyle::PM_MenuPanelWidth) << scaled(1);
        QTest::newRow("separator" + suffix) << zoom << int(QStyle::PM_ToolBarSeparatorExtent) << scaled(1);
        QTest::newRow("button margin" + suffix) << zoom << int(QStyle::PM_ButtonMargin) << scaled(5);
        // The three tool bar metrics are 0 at both zooms.
        QTest::newRow("tool bar frame" + suffix) << zoom << int(QStyle::PM_ToolBarFrameWidth) << 0;
        QTest::newRow("tool bar spacing" + suffix) << zoom << int(QStyle::PM_ToolBarItemSpacing) << 0;
        QTest::newRow("tool bar margin" + suffix) << zoom << int(QStyle::PM_ToolBarItemMargin) << 0;
    }
}

void TestStyleVLM::answersMetrics()
{
    QFETCH(int, zoom);
    QFETCH(int, metric);
    QFETCH(int, value);
    // The style was created at zoom 100, so the rows for 150 prove that metrics are worked out
    // when asked for and not stored at creation.
    MetricManager::instance()->setZoom(zoom, true);
    // No option and no widget are passed, so the style has to answer these metrics without either.
    QCOMPARE(style()->pixelMetric(QStyle::PixelMetric(metric)), value);
}

void TestStyleVLM::sizesMenuItems()
{
    QStyleOptionMenuItem item;
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.text = QStringLiteral("Öffnen");
    // The mapped height of 28 replaces the content height of 10.
    QCOMPARE(style()->sizeFromContents(QStyle::CT_MenuItem, &item, QSize(50, 10), nullptr).height(), 28);
    item.menuItemType = QStyleOptionMenuItem::Separator;
    // The same contents as a separator come out 1 px high, so the item type decides before the
    // mapped height does.
    QCOMPARE(style()->sizeFromContents(QStyle::CT_MenuItem, &item, QSize(50, 10), nullptr).height(), 1);
    // "MenuBarItem" is not mapped: (15, 20) stands in.
    QStyleOptionMenuItem barItem;
    QCOMPARE(style()->sizeFromContents(QStyle::CT_MenuBarItem, &barItem, QSize(40, 10), nullptr), QSize(70, 20));
}

void TestStyleVLM::polishesButtons()
{
    HoverButton plain(QStringLiteral("A"), 0);
    HoverButton secondary(QStringLiteral("B"), 1);
    HoverButton primary(QStringLiteral("C"), 2);
    HoverButton preset(QStringLiteral("D"), 2);
    // A radius set before polishing is kept: this button stays at 3, while the others get 6 from
    // RadiusButton.
    preset.setCornerRadius(3);
    // Read before polishing, so the test can show that type 0 keeps the button colour it had.
    const QColor plainButton = plain.palette().color(QPalette::Inactive, QPalette::Button);
    for (HoverButton* button : { &plain, &secondary, &primary, &preset })
        style()->polish(button);

    // The colour groups stand for mouse states here: Inactive holds the resting colour and Active
    // the hover colour ("-h"). The pressed colour ("-a") is in the Shadow role.
    QCOMPARE(secondary.palette().color(QPalette::Inactive, QPalette::Button), named("SecondaryButton-bkg"));
    QCOMPARE(secondary.palette().color(QPalette::Active, QPalette::Button), named("SecondaryButton-bkg-h"));
    QCOMPARE(primary.palette().color(QPalette::Inactive, QPalette::Button), named("PrimaryButton-bkg"));
    QCOMPARE(primary.palette().color(QPalette::Shadow), named("PrimaryButton-bkg-a"));
    QCOMPARE(plain.palette().color(QPalette::Inactive, QPalette::Button), plainButton);
    QCOMPARE(plain.cornerRadius(), 6);
    QCOMPARE(primary.cornerRadius(), 6);
    QCOMPARE(preset.cornerRadius(), 3);

    QPushButton ordinary(QStringLiteral("E"));
    QPushButton flagged(QStringLiteral("F"));
    // Either the dynamic property "Default" or Qt's own default flag makes a push button primary;
    // without both it gets the secondary colours.
    flagged.setProperty("Default", true);
    QPushButton defaultButton(QStringLiteral("G"));
    defaultButton.setDefault(true);
    for (QPushButton* button : { &ordinary, &flagged, &defaultButton })
        style()->polish(button);
    QCOMPARE(ordinary.palette().color(QPalette::Inactive, QPalette::Button), named("SecondaryButton-bkg"));
    QCOMPARE(flagged.palette().color(QPalette::Inactive, QPalette::Button), named("PrimaryButton-bkg"));
    QCOMPARE(defaultButton.palette().color(QPalette::Inactive, QPalette::Button), named("PrimaryButton-bkg"));

    // A link keeps the default text colour in every group and gets no button colours.
    LinkButton link(QStringLiteral("Mehr"));
    const QColor linkButton = link.palette().color(QPalette::Inactive, QPalette::Button);
    style()->polish(&link);
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        QCOMPARE(link.palette().color(group, QPalette::ButtonText), named("Default-txt"));
    QCOMPARE(link.palette().color(QPalette::Inactive, QPalette::Button), linkButton);
}

void TestStyleVLM::polishesDialogTitle()
{
    StyleVLM::setApplicationFonts();
    CustomFrameDialog dialog;
    // Qt polishes a widget when it is first shown. This dialog is never shown, so the test calls
    // polish() itself.
    style()->polish(&dialog);
    const QPalette palette = dialog.titleWidget()->palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        QCOMPARE(palette.color(group, QPalette::Window), named("DialogTitle-bkg"));
        QCOMPARE(palette.color(group, QPalette::Text), named("DialogTitle-txt"));
    }
    // Font 7 comes from the list built at the top of this test; the title bar has to get it from
    // the same polish() call as the colours.
    QCOMPARE(dialog.titleWidget()->font(), StyleVLM::font(7));
}

void TestStyleVLM::colorSuffixes()
{
    // By position: if the first flag is true, the second chooses "-r" over "-d". If the first is
    // false and the second true, a false third gives "-e"; with a true third the fourth chooses
    // between "-a" and no suffix.
    QCOMPARE(StyleVLM::colorSuffix(true, false, true, true), QStringLiteral("-d"));
    QCOMPARE(StyleVLM::colorSuffix(true, true, true, true), QStringLiteral("-r"));
    QCOMPARE(StyleVLM::colorSuffix(false, true, true, true), QStringLiteral("-a"));
    QCOMPARE(StyleVLM::colorSuffix(false, true, true, false), QString());
    QCOMPARE(StyleVLM::colorSuffix(false, true, false, true), QStringLiteral("-e"));
    QCOMPARE(StyleVLM::boldAdjust(), 100);
}

void TestStyleVLM::followsZoomChanges()
{
    QCOMPARE(style()->radiusButton(), 6);
    QCOMPARE(style()->radiusGroupBox(), 8);
    HoverButton polished(QStringLiteral("A"), 1);
    style()->polish(&polished);
    QCOMPARE(polished.cornerRadius(), 6);

    MetricManager::instance()->setZoom(150, true);
    // 6 * 1.5 = 9 and 8 * 1.5 = 12: the style follows the zoom without being created again.
    QCOMPARE(style()->radiusButton(), 9);
    QCOMPARE(style()->radiusGroupBox(), 12);
    // The radius is written into the button when it is polished, so a button from before the zoom
    // change keeps 6 while one polished afterwards gets 9.
    QCOMPARE(polished.cornerRadius(), 6);
    HoverButton later(QStringLiteral("B"), 1);
    style()->polish(&later);
    QCOMPARE(later.cornerRadius(), 9);

    // A push button painted now has the new radius: its corner pixel stays unpainted.
    QStyleOptionButton option;
    option.rect = QRect(0, 0, 60, 30);
    option.state = QStyle::State_Enabled;
    // Button and Dark get the same red, so it does not matter which of them colours a tested
    // pixel.
    option.palette.setBrush(QPalette::Button, Qt::red);
    option.palette.setBrush(QPalette::Dark, Qt::red);
    QImage image(60, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter's scope closes before the pixels are read, so painting on the image has
        // ended by then.
        QPainter painter(&image);
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, nullptr);
    }
    // With radius 9 the middle of this pixel is about 9.2 from the arc's centre (9, 9) and so
    // outside the corner. With the old radius 6 it would be about 4.9 from (6, 6), inside, and
    // red.
    QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
    QCOMPARE(image.pixelColor(30, 2), QColor(Qt::red));
}

void TestStyleVLM::createsChipButton()
{
    StyleVLM::setApplicationFonts();
    // The parent owns both chips and deletes them when it goes out of scope, so the test does not
    // free them.
    QWidget parent;
    HoverButton* chip = StyleVLM::createChipButton(QStringLiteral("Alle"), &parent);
    QCOMPARE(chip->parentWidget(), &parent);
    QCOMPARE(chip->text(), QStringLiteral("Alle"));
    QVERIFY(chip->isCheckable());
    // Type 0 matters: polishing leaves the button colour of this type alone, as polishesButtons()
    // shows, so the chip colours survive it.
    QCOMPARE(chip->type(), 0);
    QCOMPARE(chip->minimumHeight(), 40);
    QCOMPARE(chip->maximumHeight(), 40);
    // Half the fixed height of 40, which makes the ends full semicircles. At zoom 150 the pair is
    // 60 and 30, so both have to be scaled together.
    QCOMPARE(chip->cornerRadius(), 20);
    QCOMPARE(chip->borderWidth(), 2.0);
    QCOMPARE(chip->contentsMargins(), QMargins(24, 8, 24, 8));
    QCOMPARE(chip->font(), StyleVLM::font(7));
    QCOMPARE(chip->palette().color(QPalette::Inactive, QPalette::Button), named("Chip-bkg"));
    const QPalette checked = chip->checkedPalette();
    QCOMPARE(checked.color(QPalette::Inactive, QPalette::Button), named("Chip-bkg-a"));
    // The checked colours are looked at in different groups, because the chip should look checked
    // whether it is hovered, resting or disabled.
    QCOMPARE(checked.color(QPalette::Active, QPalette::ButtonText), named("Chip-txt-a"));
    QCOMPARE(checked.color(QPalette::Disabled, QPalette::Shadow), named("Chip-bkg-a"));
    QCOMPARE(checked.color(QPalette::Active, QPalette::Dark).alpha(), 0);

    MetricManager::instance()->setZoom(150, true);
    HoverButton* larger = StyleVLM::createChipButton(QStringLiteral("Offen"), &parent);
    QCOMPARE(larger->maximumHeight(), 60);
    QCOMPARE(larger->cornerRadius(), 30);
    QCOMPARE(larger->borderWidth(), 3.0);
}

void TestStyleVLM::skipsFocusFrameForBlankText()
{
    const auto drawFocus = [this](QWidget* widget) {
        QStyleOptionFocusRect option;
        option.initFrom(widget);
        option.rect = QRect(2, 2, 36, 16);
        // The widget is neither shown nor focused, so the focus flags are set by hand. The
        // keyboard flag goes with them, as Qt uses it to mark focus that should be visible.
        option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, widget);
        // The painter has to end before the image is returned, as it still refers to it.
        painter.end();
        return image;
    };
    QImage blank(40, 20, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);

    // Spaces alone count as no text, so no frame is drawn.
    QCheckBox blankText(QStringLiteral("   "));
    QCOMPARE(drawFocus(&blankText), blank);
    // A plain QWidget has no "text" property at all and is treated like one with blank text.
    QWidget noTextProperty;
    QCOMPARE(drawFocus(&noTextProperty), blank);
    QCheckBox withText(QStringLiteral("Ja"));
    // The counter-check: without it the test would also pass if the style drew no focus frame for
    // anything.
    QVERIFY(drawFocus(&withText) != blank);
}

void TestStyleVLM::scrollBarShowsSliderOnlyWithRange()
{
    const QColor background = named("ScrollBar-bkg");
    const QColor slider = named("ScrollBarSlider");
    const auto render = [](QScrollBar& bar) {
        // 12 px is the scroll bar extent at zoom 100, so the bar is drawn at its natural
        // thickness.
        bar.resize(200, 12);
        return UiTest::renderWhole(&bar);
    };

    QScrollBar enabled(Qt::Horizontal);
    enabled.setRange(0, 100);
    QImage image = render(enabled);
    UiTest::saveRendering(image, QStringLiteral("scrollbar-enabled"));
    QVERIFY(countPixels(image, slider) > 100);
    QVERIFY(countPixels(image, background) > 100);

    QScrollBar disabled(Qt::Horizontal);
    disabled.setRange(0, 100);
    // The range is the same as before, so the missing slider is due to the disabled state alone.
    disabled.setEnabled(false);
    image = render(disabled);
    QCOMPARE(countPixels(image, slider), 0);
    // The arrows at both ends are drawn over the background.
    const QImage left = image.copy(0, 0, 12, 12);
    const QImage right = image.copy(188, 0, 12, 12);
    // An end square has 12 * 12 = 144 pixels. Fewer background pixels than that mean something,
    // the arrow, was drawn there.
    QVERIFY(countPixels(left, background) < 12 * 12);
    QVERIFY(countPixels(right, background) < 12 * 12);

    QScrollBar empty(Qt::Vertical);
    // Minimum and maximum are equal, so there is nothing to scroll: the bar is enabled but shows
    // no slider, and its arrows remain.
    empty.setRange(5, 5);
    empty.resize(12, 200);
    image = UiTest::renderWhole(&empty);
    QCOMPARE(countPixels(image, slider), 0);
    QVERIFY(countPixels(image.copy(0, 0, 12, 12), background) < 12 * 12);
    QVERIFY(countPixels(image.copy(0, 188, 12, 12), background) < 12 * 12);
}

void TestStyleVLM::pressedHoveredPushButtonMixesGroups()
{
    // Drawn without a widget: the option's palette stands in, its current group being Inactive.
    QStyleOptionButton option;
    option.rect = QRect(0, 0, 120, 40);
    option.text = QStringLiteral("MMMM");
    option.state = QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Sunken;
    // Four different colours on a gray ground, so each pixel tells which group and role it came
    // from.
    option.palette.setBrush(QPalette::Active, QPalette::Shadow, Qt::blue);
    option.palette.setBrush(QPalette::Inactive, QPalette::Shadow, Qt::green);
    option.palette.setBrush(QPalette::Active, QPalette::BrightText, Qt::white);
    option.palette.setBrush(QPalette::Inactive, QPalette::BrightText, Qt::black);
    option.palette.setCurrentColorGroup(QPalette::Inactive);

    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        // Large letters have strokes wide enough to hold pixels of the pure text colour; smoothed
        // edges would not be counted.
        painter.setFont(UiTest::testFont(24));
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, nullptr);
    }
    UiTest::saveRendering(image, QStringLiteral("pushbutton-pressed-hovered"));
    // When pressed and hovered, the background comes from the current group (Inactive, green) but
    // the text from the Active group (white). Blue and black would show the wrong group for either
    // part.
    QVERIFY(countPixels(image, Qt::green) > 500);
    QCOMPARE(countPixels(image, Qt::blue), 0);
    QVERIFY(countPixels(image, Qt::white) > 20);
    QCOMPARE(countPixels(image, Qt::black), 0);
}

void TestStyleVLM::paintsGroupBoxes()
{
    const MetricManager* metrics = MetricManager::instance();
    QGroupBox framed(QStringLiteral("Angaben"));
    framed.setFont(UiTest::testFont(14));
    framed.resize(200, 100);
    QImage image = UiTest::renderWhole(&framed);
    UiTest::saveRendering(image, QStringLiteral("groupbox-framed"));
    // (100, 60) lies inside the box, away from the title; (100, 99) is in the bottom row, where
    // the frame runs.
    QCOMPARE(image.pixelColor(100, 60), named("Control-bkg"));
    QCOMPARE(image.pixelColor(100, 99).rgb(), named("Control-frm").rgb());

    // The title sits near the left, past the rounded corner, and the frame leaves a gap for it.
    QStyleOptionGroupBox option;
    option.initFrom(&framed);
    option.text = framed.title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &framed);
    // At zoom 100 this is 4 + 8 = 12.
    QCOMPARE(label.left(), metrics->scale(4) + style()->radiusGroupBox());
    const QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, &framed);
    // The frame starts about half-way down the title's height, so its top line runs through the
    // middle of the text.
    QCOMPARE(frame.top(), option.fontMetrics.height() / 2 + 1);

    QGroupBox styled(QStringLiteral("Angaben"));
    // This property switches both background and frame from the Control colours to the GroupBox
    // ones.
    styled.setProperty("StyledBackground", true);
    styled.resize(200, 100);
    image = UiTest::renderWhole(&styled);
    QCOMPARE(image.pixelColor(100, 60), named("GroupBox-bkg"));
    QCOMPARE(image.pixelColor(100, 99).rgb(), named("GroupBox-frm").rgb());

    QGroupBox flat(QStringLiteral("Angaben"));
    flat.setFlat(true);
    flat.resize(200, 100);
    // The option is used again: initFrom() replaces the rectangle, state and palette, while the
    // text and sub-controls set above stay.
    option.initFrom(&flat);
    option.features = QStyleOptionFrame::Flat;
    const QRect flatLabel = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &flat);
    // A flat box has its title centred instead of placed at the left, and the division drops a
    // half pixel.
    QCOMPARE(flatLabel.left(), (200 - flatLabel.width()) / 2);
}

void TestStyleVLM::paintsToolButtonPanels()
{
    QToolButton button;
    const auto draw = [&](QStyle::State state) {
        QStyleOptionToolButton option;
        option.initFrom(&button);
        option.rect = QRect(0, 0, 20, 20);
        // Replaces the state that initFrom() read from the widget, so each call tests exactly the
        // flags it passes.
        option.state = state;
        option.palette.setColor(QPalette::Active, QPalette::Highlight, Qt::blue);
        option.palette.setColor(QPalette::Active, QPalette::Button, Qt::green);
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, &button);
        painter.end();
        return image.pixelColor(10, 10);
    };
    // White is the image's own fill, so a white centre means that no panel was painted.
    QCOMPARE(draw(QStyle::State_Enabled), QColor(Qt::white));
    QCOMPARE(draw(QStyle::State_Enabled | QStyle::State_MouseOver), QColor(Qt::green));
    QCOMPARE(draw(QStyle::State_Enabled | QStyle::State_Sunken), QColor(Qt::blue));
    // Checked wins over hovered: Highlight is used, not Button.
    QCOMPARE(draw(QStyle::State_Enabled | QStyle::State_On | QStyle::State_MouseOver), QColor(Qt::blue));
    // Without State_Enabled nothing is painted, even when the button is pressed and hovered.
    QCOMPARE(draw(QStyle::State_Sunken | QStyle::State_MouseOver), QColor(Qt::white));
}

void TestStyleVLM::rendersDialogWithHoverButtons()
{
    StyleVLM::setApplicationFonts();
    for (const int zoom : { 100, 150 }) {
        // The zoom is set before the dialog is built, because buttons take their radius when
        // polished and keep it afterwards.
        MetricManager::instance()->setZoom(zoom, true);
        CustomFrameDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Steuerfall anlegen"));
        auto* layout = new QHBoxLayout(dialog.contentWidget());
        HoverButton* buttons[3];
        const char* texts[] = { "Hilfe", "Abbrechen", "Weiter" };
        for (int type = 0; type < 3; ++type) {
            buttons[type] = new HoverButton(QString::fromLatin1(texts[type]), type);
            buttons[type]->setMinimumHeight(MetricManager::instance()->scale(32));
            // The layout puts the buttons under the content widget, so they are deleted with the
            // dialog at the end of each round.
            layout->addWidget(buttons[type]);
        }
        dialog.titleWidget()->setRightWidget(new HoverButton(QStringLiteral("×")));
        dialog.resize(MetricManager::instance()->scale(QSize(360, 120)));
        dialog.show();
        // Showing the dialog polishes it and its children; the colours checked below come from
        // that and not from direct polish() calls.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        const QImage image = UiTest::renderWhole(&dialog);
        QVERIFY(UiTest::saveRendering(image, QStringLiteral("customframedialog-hoverbuttons-zoom%1").arg(zoom)));
        // Centred across but only 3 px below the top edge, so that the point hits the button's
        // background and not its text.
        const auto centreOf
            = [&dialog](QWidget* widget) { return widget->mapTo(&dialog, QPoint(widget->width() / 2, 3)); };
        QCOMPARE(image.pixelColor(centreOf(buttons[1])), named("SecondaryButton-bkg"));
        QCOMPARE(image.pixelColor(centreOf(buttons[2])), named("PrimaryButton-bkg"));
        QCOMPARE(buttons[2]->cornerRadius(), style()->radiusButton());
        QVERIFY(countPixels(UiTest::renderAlone(dialog.titleWidget()), named("DialogTitle-txt")) > 10);
    }
}

void TestStyleVLM::dialogCloseCrossTakesTheTitleTextColour()
{
    // The close picture is a dark cross, as the installation's is; on the dark title bar that the style
    // gives the dialog it is drawn in the title's text colour.
    const QColor dark(0x4a, 0x4a, 0x4a);
    // The ground is transparent, so the title bar colour shows through and only the cross itself
    // can be recoloured.
    QImage cross(16, 16, QImage::Format_ARGB32);
    cross.fill(Qt::transparent);
    {
        QPainter painter(&cross);
        painter.setPen(QPen(dark, 3));
        painter.drawLine(3, 3, 12, 12);
        painter.drawLine(12, 3, 3, 12);
    }
    QVERIFY(m_sandbox.makeDirectory(QStringLiteral("app/images/pics")));
    QVERIFY(cross.save(m_sandbox.filePath(QStringLiteral("app/images/pics/overlay-schliessen.png"))));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/images/images.xml"),
        "<ImageMapping folder=\"pics\"><Image name=\"overlay-schliessen\" file=\"overlay-schliessen.png\" "
        "width=\"16\" height=\"16\"/></ImageMapping>\n"));
    // Loaded before the dialog is created, so the picture is known by the time the close button
    // needs it.
    QVERIFY(PixmapManager::instance(0)->loadImageMapping(m_sandbox.filePath(QStringLiteral("app/images/images.xml"))));
    // A precondition: on a light title bar the recolouring would not be expected and the checks
    // below would mean nothing.
    QVERIFY(isDark(named("DialogTitle-bkg")));

    Dialog dialog;
    dialog.setWindowTitle(QStringLiteral("Steuerfall umbenennen"));
    dialog.resize(300, 120);
    // Found by object name, so renaming the button in Dialog makes this null and the next line
    // fails.
    auto* button = dialog.findChild<QAbstractButton*>(QStringLiteral("DialogCloseButton"));
    QVERIFY(button);
    // The second round shows the same dialog again after hiding it; the cross must keep the
    // title's text colour then too. The failure message gives the round.
    for (int shown = 0; shown < 2; ++shown) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage image = UiTest::renderWhole(button, named("DialogTitle-bkg"));
        QVERIFY2(countPixels(image, named("DialogTitle-txt")) > 10, qPrintable(QString::number(shown)));
        // No pixel may keep the picture's own colour, so the cross has to be recoloured as a whole
        // and not just drawn over in part.
        QCOMPARE(countPixels(image, dark), 0);
        dialog.hide();
    }
}

// Creates the QApplication before the tests run, which the style and the widgets need. The moc
// file is included below because the class with Q_OBJECT is defined in a source file, not a
// header.
QTEST_MAIN(TestStyleVLM)
#include "tst_stylevlm.moc"
