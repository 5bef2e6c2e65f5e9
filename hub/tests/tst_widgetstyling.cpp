// ctest-labels: widget
#include "hoverbutton.h"
#include "picturefixture.h"
#include "widgetstyling.h"

#include <QLabel>
#include <QTest>

// Checks that pictures, tiles, geometry and fonts follow the test scale, which is set for the
// whole process.
class TestWidgetStyling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void stateIconTakesTheVariantOfEachMode_data();
    void stateIconTakesTheVariantOfEachMode();
    void addOnTileIsStyledAtTheScale_data();
    void addOnTileIsStyledAtTheScale();
    void scaleWidgetGeometryKeepsTheUnlimitedMaximum();
    void applyScaledFont_data();
    void applyScaledFont();

private:
    // One sandbox for all tests here, as the pictures are loaded once and only read afterwards.
    TestSandbox m_sandbox;
};

void TestWidgetStyling::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    // Each variant has a colour of its own, so a single pixel tells which picture was used.
    // "plain" has no variants and is not square, which would reveal swapped sides.
    QVERIFY(loadTestPictures(m_sandbox,
        { { QStringLiteral("tile"), QSize(32, 32), Qt::red }, { QStringLiteral("tile-a"), QSize(32, 32), Qt::green },
            { QStringLiteral("tile-h"), QSize(32, 32), Qt::blue },
            { QStringLiteral("tile-d"), QSize(32, 32), Qt::gray },
            { QStringLiteral("plain"), QSize(20, 10), Qt::yellow } }));
}

// The scale outlives a test, so it goes back to 100 even after a failure; otherwise the next test
// could start at 150.
void TestWidgetStyling::cleanup()
{
    QVERIFY(setTestScale(100));
}

void TestWidgetStyling::stateIconTakesTheVariantOfEachMode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QColor>("color");

    QTest::newRow("normal") << "tile" << int(QIcon::Normal) << QColor(Qt::red);
    QTest::newRow("selected is -a") << "tile" << int(QIcon::Selected) << QColor(Qt::green);
    QTest::newRow("active is -h") << "tile" << int(QIcon::Active) << QColor(Qt::blue);
    QTest::newRow("disabled is -d") << "tile" << int(QIcon::Disabled) << QColor(Qt::gray);
    QTest::newRow("without variants the normal picture shows") << "plain" << int(QIcon::Normal) << QColor(Qt::yellow);
    // There is no "plain-h", so the request for the active picture has to end at the normal one.
    QTest::newRow("without variants active falls back to normal")
        << "plain" << int(QIcon::Active) << QColor(Qt::yellow);
}

void TestWidgetStyling::stateIconTakesTheVariantOfEachMode()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(QColor, color);

    // At 150 the 32 x 32 tile becomes 48 x 48 and the 20 x 10 picture becomes 30 x 15.
    QVERIFY(setTestScale(150));
    QSize size;
    const QIcon icon = stateIcon(name, &size);
    const QSize expectedSize = name == QLatin1String("tile") ? QSize(48, 48) : QSize(30, 15);
    QCOMPARE(size, expectedSize);
    const QImage image = icon.pixmap(size, QIcon::Mode(mode), QIcon::Off).toImage();
    // The middle is far from the edges, where smoothing while scaling could mix in other colours.
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), color);
}

void TestWidgetStyling::addOnTileIsStyledAtTheScale_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("iconSide");

    // The side of the tile is 190 at 100 % and 190 * 1.5 = 285 at 150 %; the icon grows from 32 to
    // 48 in step.
    QTest::newRow("100 %") << 100 << 190 << 32;
    QTest::newRow("150 %") << 150 << 285 << 48;
}

void TestWidgetStyling::addOnTileIsStyledAtTheScale()
{
    QFETCH(int, zoom);
    QFETCH(int, side);
    QFETCH(int, iconSide);

    QVERIFY(setTestScale(zoom));
    HoverButton button(QStringLiteral("Beleg-Manager"));
    // Switched on beforehand so that the check below proves the styling switches it off.
    button.setAutoFillBackground(true);
    styleAddOnButton(&button, QStringLiteral("tile"), QStringLiteral("SC_AdditionalFeaturesButton"));

    // Size, minimum and maximum are all equal, so a layout can neither stretch nor shrink the
    // tile.
    QCOMPARE(button.size(), QSize(side, side));
    QCOMPARE(button.minimumSize(), QSize(side, side));
    QCOMPARE(button.maximumSize(), QSize(side, side));
    QCOMPARE(button.iconSize(), QSize(iconSide, iconSide));
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    QVERIFY(!button.autoFillBackground());
    QCOMPARE(button.orientation(), 2);
    QCOMPARE(button.contentAlignment(), int(Qt::AlignCenter));
    QCOMPARE(button.spacing(), MetricManager::instance()->scale(8));
    // The active picture is the blue "-h" variant, so the button got the icon with all states, not
    // just the normal picture.
    const QImage hovered = button.icon().pixmap(button.iconSize(), QIcon::Active).toImage();
    QCOMPARE(hovered.pixelColor(iconSide / 2, iconSide / 2), QColor(Qt::blue));
}

// QWIDGETSIZE_MAX means "no limit" and must be left alone: multiplied, it would exceed the largest
// size Qt allows. Minimum and margins are scaled as usual, for example 10 x 20 to 15 x 30.
void TestWidgetStyling::scaleWidgetGeometryKeepsTheUnlimitedMaximum()
{
    QVERIFY(setTestScale(150));
    QLabel unlimited;
    unlimited.setMinimumSize(10, 20);
    unlimited.setContentsMargins(2, 4, 6, 8);
    scaleWidgetGeometry(&unlimited);
    QCOMPARE(unlimited.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(unlimited.minimumSize(), QSize(15, 30));
    QCOMPARE(unlimited.contentsMargins(), QMargins(3, 6, 9, 12));

    QLabel limited;
    // A real limit is scaled, 80 x 30 to 120 x 45, while a minimum that was never set stays 0.
    limited.setMaximumSize(80, 30);
    scaleWidgetGeometry(&limited);
    QCOMPARE(limited.maximumSize(), QSize(120, 45));
    QCOMPARE(limited.minimumSize(), QSize(0, 0));

    // A null widget is accepted and ignored.
    scaleWidgetGeometry(nullptr);
}

void TestWidgetStyling::applyScaledFont_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("expectedPixelSize");

    QTest::newRow("pixels at 150 %") << 150 << 16 << 24;
    // 13 * 1.5 is 19.5, and the fraction is dropped: 19, not 20.
    QTest::newRow("pixels rounded down at 150 %") << 150 << 13 << 19;
    QTest::newRow("pixels at 100 %") << 100 << 13 << 13;
}

// This slot has the same name as the function under test and hides it inside the class, so the
// calls need the leading "::".
void TestWidgetStyling::applyScaledFont()
{
    QFETCH(int, zoom);
    QFETCH(int, pixelSize);
    QFETCH(int, expectedPixelSize);

    QVERIFY(setTestScale(zoom));
    QLabel label;
    QFont font = label.font();
    font.setPixelSize(pixelSize);
    label.setFont(font);
    ::applyScaledFont(&label);
    QCOMPARE(label.font().pixelSize(), expectedPixelSize);

    // A font sized in points is left as it is. Qt reports -1 as its pixel size, and that value
    // must not be scaled.
    QLabel pointLabel;
    QFont pointFont = pointLabel.font();
    pointFont.setPointSize(12);
    pointLabel.setFont(pointFont);
    ::applyScaledFont(&pointLabel);
    QCOMPARE(pointLabel.font().pointSize(), 12);
    QCOMPARE(pointLabel.font().pixelSize(), -1);
}

// Widgets need a full QApplication, which this main function creates.
QTEST_MAIN(TestWidgetStyling)
#include "tst_widgetstyling.moc"
