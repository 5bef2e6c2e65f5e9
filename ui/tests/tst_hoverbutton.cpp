// ctest-labels: widget
#include "applicationcolorscheme.h"
#include "hoverbutton.h"
#include "uitesthelpers.h"

#include <QMenu>
#include <QStyle>
#include <QTest>

// Most cases render the button into an image without showing it and probe single pixels.
// statePalette() gives each state a colour of its own, so one pixel tells which brush was used.
// The size cases instead compare the hints with values computed from font metrics.
class TestHoverButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void unsetRadiusPaintsSquareCorners();
    void fillFollowsState_data();
    void fillFollowsState();
    void focusedButtonShowsFocusFrame();
    void sizeHints_data();
    void sizeHints();
    void sizeHintsIncludeContentsMargins();
    void adoptsIconSize();
    void placesTextBesideIcon();
    void drawsMenuIndicator();
    void setters();
};

namespace {

// A single flat colour lets any pixel inside the icon identify it, and the pixmap's size is the
// only size the icon offers.
QIcon filledIcon(const QSize& size, const QColor& color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// A palette whose Button brush, Shadow brush and frame colours tell the groups apart.
QPalette statePalette(const QColor& inactiveButton, const QColor& activeButton, const QColor& shadow)
{
    QPalette palette;
    palette.setBrush(QPalette::Inactive, QPalette::Button, inactiveButton);
    palette.setBrush(QPalette::Active, QPalette::Button, activeButton);
    // Gray is fixed for the disabled group, so the callers choose only the normal, hovered and
    // pressed colours.
    palette.setBrush(QPalette::Disabled, QPalette::Button, Qt::gray);
    // Without a group argument the brush applies to all groups, so the pressed colour doesn't
    // depend on hovering.
    palette.setBrush(QPalette::Shadow, shadow);
    // Dark and Light are both black, which makes the frame black whichever of the two paints it.
    palette.setBrush(QPalette::Dark, Qt::black);
    palette.setBrush(QPalette::Light, Qt::black);
    palette.setBrush(ApplicationColorScheme::accentRole, Qt::cyan);
    return palette;
}

} // namespace

void TestHoverButton::initTestCase()
{
    // Must come before any test that measures or draws text, since the expected widths depend on
    // the font in use.
    QVERIFY(UiTest::registerApplicationFonts());
}

void TestHoverButton::unsetRadiusPaintsSquareCorners()
{
    HoverButton button;
    button.resize(60, 30);
    button.setPalette(statePalette(Qt::red, Qt::red, Qt::blue));
    QVERIFY(!button.hasCornerRadius());
    QCOMPARE(button.cornerRadius(), 0);
    // The pixel (1, 1) lies just inside the one pixel wide frame, so a square corner shows the
    // fill there.
    QCOMPARE(UiTest::renderAlone(&button).pixelColor(1, 1), QColor(Qt::red));

    button.setCornerRadius(10);
    QVERIFY(button.hasCornerRadius());
    QCOMPARE(button.cornerRadius(), 10);
    // With radius 10 the arc's centre is at (10, 10), about 12 pixels from this pixel. It is thus
    // outside the shape and shows the white behind the button.
    QCOMPARE(UiTest::renderAlone(&button).pixelColor(1, 1), QColor(Qt::white));

    // Halved with integer division, so 9 gives 4.
    button.setCornerDiameter(9);
    QCOMPARE(button.cornerRadius(), 4);
    // A negative radius means unset. cornerRadius() then reports 0 rather than -1, so
    // hasCornerRadius() is the call that tells.
    button.setCornerRadius(-1);
    QVERIFY(!button.hasCornerRadius());
    QCOMPARE(button.cornerRadius(), 0);
}

// The colours come from the two palettes built in fillFollowsState(): the inactive group is the
// normal state, the active group the hovered one and Shadow the pressed one. Red, magenta and blue
// belong to the unchecked button, green, dark green and yellow to the checked one.
void TestHoverButton::fillFollowsState_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("fill");

    QTest::newRow("normal") << false << false << false << true << QColor(Qt::red);
    QTest::newRow("hovered") << false << false << true << true << QColor(Qt::magenta);
    // Hovered is set as well, to show that the disabled colour wins over the hover colour.
    QTest::newRow("disabled") << false << false << true << false << QColor(Qt::gray);
    // Pressed wins over hovered in the same way.
    QTest::newRow("pressed") << false << true << true << true << QColor(Qt::blue);
    QTest::newRow("checked") << true << false << false << true << QColor(Qt::green);
    QTest::newRow("checked hovered") << true << false << true << true << QColor(Qt::darkGreen);
    QTest::newRow("checked pressed") << true << true << false << true << QColor(Qt::yellow);
}

void TestHoverButton::fillFollowsState()
{
    QFETCH(bool, checked);
    QFETCH(bool, pressed);
    QFETCH(bool, hovered);
    QFETCH(bool, enabled);
    QFETCH(QColor, fill);

    HoverButton button(QString(), 0);
    button.resize(60, 30);
    // Has to precede setChecked(), which a button that isn't checkable ignores.
    button.setCheckable(true);
    button.setPalette(statePalette(Qt::red, Qt::magenta, Qt::blue));
    button.setCheckedPalette(statePalette(Qt::green, Qt::darkGreen, Qt::yellow));
    button.setChecked(checked);
    // Sets the pressed look directly, without mouse events or a click.
    button.setDown(pressed);
    button.setEnabled(enabled);
    // This is the attribute that underMouse() reads; setting it by hand simulates hovering without
    // a pointer.
    button.setAttribute(Qt::WA_UnderMouse, hovered);

    const QImage image = UiTest::renderAlone(&button);
    // The centre of the 60 x 30 button. The caption is empty, so nothing covers the fill.
    QCOMPARE(image.pixelColor(30, 15), fill);
    // The middle of the left edge lies on the frame, which stays black in every state.
    QCOMPARE(image.pixelColor(0, 15), QColor(Qt::black));
}

void TestHoverButton::focusedButtonShowsFocusFrame()
{
    HoverButton button(QStringLiteral("OK"));
    button.resize(60, 30);
    button.setPalette(statePalette(Qt::red, Qt::magenta, Qt::blue));
    button.setFocusPolicy(Qt::StrongFocus);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    button.activateWindow();
    button.setFocus();
    // Some platforms never activate the window. Skipping keeps that from counting as a failure of
    // the button.
    if (!button.hasFocus())
        QSKIP("The window system gives no focus here.");
    QCOMPARE(UiTest::renderAlone(&button).pixelColor(0, 15), QColor(Qt::cyan));
    // ClickFocus lacks the tab focus that StrongFocus includes. The button keeps its focus, yet
    // the frame must go back to black, so the highlight depends on the policy as well as on the
    // focus.
    button.setFocusPolicy(Qt::ClickFocus);
    QVERIFY(button.hasFocus());
    QCOMPARE(UiTest::renderAlone(&button).pixelColor(0, 15), QColor(Qt::black));
}

// Orientation 1 puts the parts side by side, 2 stacks them. Both formulas use the letter T, which
// stands for the text's width in the first and its height in the second.
void TestHoverButton::sizeHints_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("firstIcon");
    QTest::addColumn<bool>("secondIcon");
    QTest::addColumn<QString>("text");
    // Expected content size in terms of icon (16 x 16), text size T and spacing 4.
    QTest::addColumn<QString>("widthFormula");
    QTest::addColumn<QString>("heightFormula");

    QTest::newRow("side by side icon and text") << 1 << true << false << "Text"
                                                << "16+T+4"
                                                << "max(16,T)";
    // Three parts have two gaps between them, hence 8.
    QTest::newRow("side by side all three") << 1 << true << true << "Text"
                                            << "16+16+T+8"
                                            << "max(16,T)";
    // Absent parts add neither an extent nor a gap, so an icon alone is exactly 16 wide and high.
    QTest::newRow("side by side icon only") << 1 << true << false << ""
                                            << "16"
                                            << "16";
    QTest::newRow("side by side text only") << 1 << false << false << "Text"
                                            << "T"
                                            << "T";
    // The width also contains the spacing, although the parts lie above each other: for a text 30
    // wide it is 34, not 30.
    QTest::newRow("stacked icon and text") << 2 << true << false << "Text"
                                           << "max(16,T)+4"
                                           << "16+4+T";
    QTest::newRow("stacked all three") << 2 << true << true << "Text"
                                       << "max(16,T)+8"
                                       << "16+4+4+16+T";
}

void TestHoverButton::sizeHints()
{
    QFETCH(int, orientation);
    QFETCH(bool, firstIcon);
    QFETCH(bool, secondIcon);
    QFETCH(QString, text);
    QFETCH(QString, widthFormula);
    QFETCH(QString, heightFormula);

    HoverButton button(text);
    button.setFont(UiTest::testFont(13));
    button.setIconSize(QSize(16, 16));
    button.setOrientation(orientation);
    // The false keeps the icon size set above; with true the button would take over the icon's own
    // size.
    if (firstIcon)
        button.setIcon(filledIcon(QSize(16, 16), Qt::red), false);
    if (secondIcon)
        button.setSecondIcon(filledIcon(QSize(16, 16), Qt::blue), false);

    const QFontMetrics metrics(button.font());
    const QSize textSize(metrics.horizontalAdvance(text), metrics.height());
    // Formulas with max() are matched as whole strings, the others are summed part by part.
    // "16+16+T+8" with T = 30 gives 70. A new max() formula needs its own branch, because toInt()
    // turns a part it can't read into 0 without any error.
    const auto evaluate = [](const QString& formula, int textExtent) {
        if (formula == "max(16,T)")
            return qMax(16, textExtent);
        if (formula == "max(16,T)+4")
            return qMax(16, textExtent) + 4;
        if (formula == "max(16,T)+8")
            return qMax(16, textExtent) + 8;
        int sum = 0;
        for (const QString& part : formula.split(QLatin1Char('+')))
            sum += part == "T" ? textExtent : part.toInt();
        return sum;
    };
    const QSize content(evaluate(widthFormula, textSize.width()), evaluate(heightFormula, textSize.height()));
    const int margin = button.style()->pixelMetric(QStyle::PM_ButtonMargin);
    // On top of the content, each direction gets the style's button margin plus 2.
    QCOMPARE(button.minimumSizeHint(), content + QSize(margin + 2, margin + 2));
}

void TestHoverButton::sizeHintsIncludeContentsMargins()
{
    HoverButton button(QStringLiteral("Weiter"));
    button.setFont(UiTest::testFont(13));
    const QFontMetrics metrics(button.font());
    const QSize content(metrics.horizontalAdvance(button.text()), metrics.height());
    // Left and right margins add up to 40, top and bottom to 6.
    button.setContentsMargins(20, 3, 20, 3);
    const int margin = button.style()->pixelMetric(QStyle::PM_ButtonMargin);
    // Margins and style padding are not added together; the larger one counts. The height spells
    // this out with qMax, while the width takes for granted that 40 exceeds margin + 2.
    QCOMPARE(button.sizeHint(), QSize(content.width() + 40, content.height() + qMax(6, margin + 2)));

    // A layout that squeezes the button to its minimum keeps the margins, so the text is not cut.
    button.setIconSize(QSize(16, 16));
    button.setIcon(filledIcon(QSize(16, 16), Qt::red), false);
    QCOMPARE(button.minimumSizeHint().width(), 16 + 4 + content.width() + 40);
    // A null icon removes the first one, so the heights compared below depend on the text only.
    button.setIcon(QIcon(), false);

    // A multi-line text measures its bounding rectangle: two lines high.
    const int oneLine = button.minimumSizeHint().height();
    button.setText(QStringLiteral("Zwei\nZeilen"));
    QVERIFY(button.minimumSizeHint().height() >= oneLine + metrics.lineSpacing());
    // The width follows the longest line, so it has to stay below that of both words on one line.
    QVERIFY(button.minimumSizeHint().width() < metrics.horizontalAdvance(QStringLiteral("Zwei Zeilen")) + 40);
}

void TestHoverButton::adoptsIconSize()
{
    HoverButton button;
    button.setIconSize(QSize(8, 8));
    button.setIcon(filledIcon(QSize(24, 24), Qt::red), false);
    // Without adoption the 24 pixel icon leaves the configured size of 8 alone.
    QCOMPARE(button.iconSize(), QSize(8, 8));
    button.setIcon(filledIcon(QSize(24, 24), Qt::red), true);
    QCOMPARE(button.iconSize(), QSize(24, 24));
    // Both icons share one icon size, so the one adopted last decides it.
    button.setSecondIcon(filledIcon(QSize(32, 32), Qt::blue), true);
    QCOMPARE(button.iconSize(), QSize(32, 32));
}

void TestHoverButton::placesTextBesideIcon()
{
    HoverButton button(QStringLiteral("Text"));
    button.setFont(UiTest::testFont(13));
    // All fills are white, so coloured pixels inside the frame belong to the icon or the text.
    button.setPalette(statePalette(Qt::white, Qt::white, Qt::white));
    button.setIconSize(QSize(16, 16));
    button.setIcon(filledIcon(QSize(16, 16), Qt::red), false);
    button.resize(200, 40);
    const int textWidth = QFontMetrics(button.font()).horizontalAdvance(button.text());
    const int blockWidth = 16 + 4 + textWidth;
    // For a text 30 wide the block is 50 wide and starts at (200 - 50) / 2 = 75.
    const int blockLeft = (200 - blockWidth) / 2;

    // Centred block: icon at its left end, text right after it.
    QImage image = UiTest::renderAlone(&button);
    UiTest::saveRendering(image, QStringLiteral("hoverbutton-icon-text"));
    // One pixel inside and two pixels outside the icon's left edge, which leaves some room for
    // rounding. Row 20 is half the height and crosses the 16 pixel high icon.
    QCOMPARE(image.pixelColor(blockLeft + 1, 20), QColor(Qt::red));
    QCOMPARE(image.pixelColor(blockLeft - 2, 20), QColor(Qt::white));

    // Fill mode 1: the block fills the button, icon at the left, text at the right end.
    button.setFillMode(1);
    image = UiTest::renderAlone(&button);
    UiTest::saveRendering(image, QStringLiteral("hoverbutton-fillmode1"));
    QCOMPARE(image.pixelColor(3, 20), QColor(Qt::red));
    // The crop starts at column 30, to the right of the icon, and the columns found are relative
    // to it. Adding 30 turns them back into button coordinates: 160 in the crop is 190 in the
    // button.
    const auto [first, last] = UiTest::inkColumns(image.copy(30, 0, 170, 40), Qt::white);
    QVERIFY(first >= 0);
    QVERIFY2(30 + last >= 190, qPrintable(QString::number(30 + last)));
}

void TestHoverButton::drawsMenuIndicator()
{
    HoverButton button(QStringLiteral("Mehr"));
    button.setFont(UiTest::testFont(13));
    button.setPalette(statePalette(Qt::white, Qt::white, Qt::white));
    button.resize(120, 40);
    QMenu menu;
    menu.addAction(QStringLiteral("Eintrag"));
    button.setMenu(&menu);

    // Only the indicator switch changes between the two renderings, so any difference between the
    // images comes from it.
    const QImage withIndicator = UiTest::renderAlone(&button);
    button.setShowMenuIndicator(false);
    QVERIFY(!button.showMenuIndicator());
    const QImage without = UiTest::renderAlone(&button);
    QVERIFY(withIndicator != without);
    UiTest::saveRendering(withIndicator, QStringLiteral("hoverbutton-menu"));
}

void TestHoverButton::setters()
{
    HoverButton button(QStringLiteral("A"), 2);
    QCOMPARE(button.type(), 2);
    QCOMPARE(button.property("type").toInt(), 2);
    // The property has to write to the same value as the setter, so that type() sees the change.
    button.setProperty("type", 1);
    QCOMPARE(button.type(), 1);
    QCOMPARE(button.borderWidth(), 1.0);
    button.setBorderWidth(2.5);
    QCOMPARE(button.borderWidth(), 2.5);
    // The expected sizes in sizeHints() and the block width in placesTextBesideIcon() rely on this
    // default; changing it means changing the 4 and 8 there.
    QCOMPARE(button.spacing(), 4);
    QCOMPARE(button.contentAlignment(), int(Qt::AlignCenter));
    // Orientation 1, side by side, is also what placesTextBesideIcon() takes for granted.
    QCOMPARE(button.orientation(), 1);
    QCOMPARE(button.fillMode(), 0);
    QVERIFY(button.showMenuIndicator());

    // The checked palette starts as a copy of the palette.
    HoverButton other;
    QCOMPARE(other.checkedPalette(), other.palette());
}

QTEST_MAIN(TestHoverButton)
#include "tst_hoverbutton.moc"
