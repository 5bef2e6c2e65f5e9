// ctest-labels: widget
#include "metricmanager.h"
#include "paintfunctions.h"
#include "stylesheetmanager.h"
#include "uitesthelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>
#include <QTest>

#include <limits>

// Tests free painting functions, most of them by drawing on a small image and reading single
// pixels chosen to lie in the border, the fill, a corner or just outside. Amount splitting, paths,
// rectangles and gradients are compared as values, and the popup and style sheet helpers work on
// widgets that are not shown.
class TestPaintFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void splitsAmounts_data();
    void splitsAmounts();
    void roundedBoxTakesFillColourForTransparentBorder();
    void roundedBoxKeepsBorderInsideAndPainterState();
    void cornerRoundedPathRoundsOnlyGivenCorners();
    void cornerRoundedBoxPaintsSquareAndRoundCorners();
    void adjustsRectForPen_data();
    void adjustsRectForPen();
    void shadowGradientFades();
    void checkBoxShowsCross();
    void amountsPaintEurosCentsAndSign();
    void widensComboPopupToLongestItem();
    void appliesInputStyleSheets();
};

void TestPaintFunctions::initTestCase()
{
    // A failure here stops the whole run, as text measured in a substitute font would make the
    // checks on text positions meaningless.
    QVERIFY(UiTest::registerApplicationFonts());
}

void TestPaintFunctions::splitsAmounts_data()
{
    // The rows cast to qint64 because the streamed type must match the column type exactly.
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("euros");
    QTest::addColumn<QString>("centText");

    QTest::newRow("negative") << qint64(-12345) << "-123"
                              << "45";
    // Cents are padded to two digits.
    QTest::newRow("seven cents") << qint64(7) << "0"
                                 << "07";
    // The euro part is zero but still shows the sign; otherwise -50 cents would read like 50
    // cents.
    QTest::newRow("negative cents only") << qint64(-50) << "-0"
                                         << "50";
    QTest::newRow("zero") << qint64(0) << "0"
                          << "00";
    QTest::newRow("whole euros") << qint64(100000) << "1000"
                                 << "00";
    // This value has no positive counterpart in 64 bits, so simply negating it before splitting
    // would overflow.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-92233720368547758"
                              << "08";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "92233720368547758"
                             << "07";
}

void TestPaintFunctions::splitsAmounts()
{
    QFETCH(qint64, cents);
    QFETCH(QString, euros);
    QFETCH(QString, centText);

    // The second pattern is for negative amounts and supplies the minus itself, so the number put
    // into it must be positive: -12345 gives 123 in "-%1".
    const QPair<QString, QString> parts = splitAmount(cents, QStringLiteral("%1"), QStringLiteral("-%1"));
    QCOMPARE(parts.first, euros);
    QCOMPARE(parts.second, centText);
}

void TestPaintFunctions::roundedBoxTakesFillColourForTransparentBorder()
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read and before the image is filled
        // again.
        QPainter painter(&image);
        // A transparent border takes the fill colour instead of leaving a gap: the pixel at 1, 20
        // lies within the 4 pixel border and must be red, not the white of the background.
        drawRoundedBox(&painter, QRectF(0, 0, 40, 40), 0, QBrush(Qt::red), Qt::transparent, 4.0);
    }
    QCOMPARE(image.pixelColor(1, 20), QColor(Qt::red));
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::red));

    image.fill(Qt::white);
    {
        QPainter painter(&image);
        drawRoundedBox(&painter, QRectF(0, 0, 40, 40), 0, QBrush(Qt::red), Qt::blue, 4.0);
    }
    QCOMPARE(image.pixelColor(1, 20), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::red));
}

void TestPaintFunctions::roundedBoxKeepsBorderInsideAndPainterState()
{
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A pen and brush that differ from the box colours show below whether the function restores
    // what it found.
    painter.setPen(Qt::green);
    painter.setBrush(Qt::yellow);
    // The rectangle covers pixels 10 to 49. The 2 pixel border lies inside it, so 10 is blue while
    // 9 and 50 stay white; a pen centred on the edge would spill over.
    drawRoundedBox(&painter, QRectF(10, 10, 40, 40), 12, QBrush(Qt::red), Qt::blue, 2.0);
    QCOMPARE(painter.pen().color(), QColor(Qt::green));
    QCOMPARE(painter.brush().color(), QColor(Qt::yellow));
    // Smoothing must be off again too, or later drawing by the caller would change.
    QVERIFY(!(painter.renderHints() & QPainter::Antialiasing));
    painter.end();

    // Nothing outside the rectangle; the corners are round, the middle of each side is border.
    QCOMPARE(image.pixelColor(9, 30), QColor(Qt::white));
    QCOMPARE(image.pixelColor(50, 30), QColor(Qt::white));
    QCOMPARE(image.pixelColor(10, 30), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(11, 11), QColor(Qt::white));
    QCOMPARE(image.pixelColor(30, 30), QColor(Qt::red));
}

void TestPaintFunctions::cornerRoundedPathRoundsOnlyGivenCorners()
{
    const QRectF rect(0, 0, 100, 60);
    // Four zeros must give the plain rectangle, filled up to half a pixel from its corners.
    const QPainterPath square = cornerRoundedPath(rect, { 0, 0, 0, 0 });
    QVERIFY(square.contains(QPointF(0.5, 0.5)));
    QVERIFY(square.contains(QPointF(99.5, 59.5)));
    QCOMPARE(square.boundingRect(), rect);

    // Corner sizes are diameters: a 40 corner bends over 20 pixels.
    const QPainterPath mixed = cornerRoundedPath(rect, { 40, 0, 20, 0 });
    // Sizes run clockwise from the top left. The 40 corner is an arc of radius 20 around 20, 20;
    // the point 2, 2 is about 25.5 away from there and so outside.
    QVERIFY(!mixed.contains(QPointF(2, 2)));
    QVERIFY(mixed.contains(QPointF(20, 20)));
    QVERIFY(mixed.contains(QPointF(99.5, 0.5)));
    // The 20 corner has its centre at 90, 50 and radius 10, while this point is about 12.7 away.
    QVERIFY(!mixed.contains(QPointF(99, 59)));
    QVERIFY(mixed.contains(QPointF(0.5, 59.5)));
    // Just past the bend, where the top edge is straight again. If 40 were the radius, the arc
    // would still cut this point off.
    QVERIFY(mixed.contains(QPointF(21, 1)));
    QVERIFY(!mixed.contains(QPointF(5, 1)));
}

void TestPaintFunctions::cornerRoundedBoxPaintsSquareAndRoundCorners()
{
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Border and fill share one colour, so the pixels below depend on the shape alone.
    drawCornerRoundedBox(&painter, QRectF(0, 0, 50, 50), { 30, 0, 0, 0 }, QBrush(Qt::red), Qt::red);
    painter.end();
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::white));
    QCOMPARE(image.pixelColor(48, 1), QColor(Qt::red));
    QCOMPARE(image.pixelColor(25, 25), QColor(Qt::red));
}

void TestPaintFunctions::adjustsRectForPen_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRectF>("expected");

    // Mode 0 moves each side in by half the pen width, which is 1 here, so the size drops by 2.
    // Mode 1 moves the sides out by the same amount.
    QTest::newRow("shrink") << 2.0 << 0 << QRectF(11, 11, 18, 18);
    QTest::newRow("grow") << 2.0 << 1 << QRectF(9, 9, 22, 22);
    // Mode 2 looks only at whether the width is odd. It moves each side in by half a pixel, not by
    // half the pen, so a width of 3 gives 10.5 and a size of 19.
    QTest::newRow("odd width to pixel centres") << 3.0 << 2 << QRectF(10.5, 10.5, 19, 19);
    QTest::newRow("even width unchanged") << 2.0 << 2 << QRectF(10, 10, 20, 20);
    // The width counts by its integer part: 1.5 becomes 1, which is odd. Mode 7 behaves like mode
    // 2.
    QTest::newRow("fractional odd integer part") << 1.5 << 7 << QRectF(10.5, 10.5, 19, 19);
}

void TestPaintFunctions::adjustsRectForPen()
{
    QFETCH(double, width);
    QFETCH(int, mode);
    QFETCH(QRectF, expected);
    QCOMPARE(adjustRectForPen(QRectF(10, 10, 20, 20), width, mode), expected);
}

void TestPaintFunctions::shadowGradientFades()
{
    const QGradient in = shadowGradient(true, 64);
    QCOMPARE(in.type(), QGradient::LinearGradient);
    // Coordinates relative to the painted shape let one gradient serve rectangles of any size.
    QCOMPARE(in.coordinateMode(), QGradient::ObjectBoundingMode);
    QCOMPARE(in.interpolationMode(), QGradient::ComponentInterpolation);
    QCOMPARE(in.stops().size(), 2);
    // Only the alpha is checked at the clear end, as its colour is not part of the contract; the
    // dark end is compared in full.
    QCOMPARE(in.stops().first().second.alpha(), 0);
    QCOMPARE(in.stops().last().second, QColor(0, 0, 0, 64));

    const QGradient out = shadowGradient(false, 128);
    QCOMPARE(out.stops().first().second, QColor(0, 0, 0, 128));
    QCOMPARE(out.stops().last().second.alpha(), 0);
}

void TestPaintFunctions::checkBoxShowsCross()
{
    // Two pixels larger than the box, so painting beyond its right edge would replace the blue at
    // column 20.
    QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
    for (const bool checked : { false, true }) {
        image.fill(Qt::blue);
        QPainter painter(&image);
        drawCheckBox(&painter, QRect(0, 0, 20, 20), checked);
        painter.end();
        QCOMPARE(image.pixelColor(0, 10), QColor(0xc8, 0xc8, 0xc8));
        QCOMPARE(image.pixelColor(19, 10), QColor(0xc8, 0xc8, 0xc8));
        QCOMPARE(image.pixelColor(20, 10), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(3, 3), QColor(Qt::white));
        // The middle must be dark exactly when the box is checked. The pixel at 3, 3 stays white
        // in both states.
        QCOMPARE(image.pixelColor(9, 9).lightness() < 100, checked);
    }
}

void TestPaintFunctions::amountsPaintEurosCentsAndSign()
{
    QImage image(240, 90, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(UiTest::testFont(12));
    // The amounts use separate halves of the image, rows 0 to 44 and 45 to 89, so that each can be
    // cut out and measured alone.
    drawAmountLeftAligned(&painter, QRect(0, 0, 240, 45), -12345, QStringLiteral("%1"), QStringLiteral("-%1"));
    drawAmountRightAligned(&painter, QRect(0, 45, 240, 45), 98765, QStringLiteral("%1"), QStringLiteral("-%1"));
    painter.end();
    UiTest::saveRendering(image, QStringLiteral("amounts"));

    const auto [leftFirst, leftLast] = UiTest::inkColumns(image.copy(0, 0, 240, 45), Qt::white);
    const auto [rightFirst, rightLast] = UiTest::inkColumns(image.copy(0, 45, 240, 45), Qt::white);
    // Glyph widths are not fixed to the pixel, so ranges are checked: the left amount starts
    // within 5 columns of the edge and ends before 200, the right one ends beyond column 230 of
    // 240.
    QVERIFY(leftFirst >= 0 && leftFirst < 5);
    QVERIFY(leftLast > 60 && leftLast < 200);
    QVERIFY(rightLast > 230);
    QVERIFY(rightFirst > 40 && rightFirst < 180);
}

void TestPaintFunctions::widensComboPopupToLongestItem()
{
    QComboBox comboBox;
    comboBox.setFont(UiTest::testFont(13));
    comboBox.addItems({ QStringLiteral("kurz"), QStringLiteral("Ein deutlich längerer Eintrag der Liste") });
    QStyleOption option;
    // Must follow setFont(), as it copies the font metrics that the expected width is built from.
    option.initFrom(&comboBox);
    const int widest
        = option.fontMetrics.horizontalAdvance(comboBox.itemText(1)) + MetricManager::instance()->scale(24);

    QRect popup(30, 40, 50, 100);
    // Only the width grows; position and height stay as they were.
    widenComboPopup(popup, &option, &comboBox);
    QCOMPARE(popup, QRect(30, 40, widest, 100));

    // A popup already wider than needed must not be shrunk.
    QRect wide(30, 40, widest + 100, 100);
    widenComboPopup(wide, &option, &comboBox);
    QCOMPARE(wide.width(), widest + 100);

    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    // The icon sits on the short first item, yet the width for the long second one grows as well:
    // room for an icon is added once any item has one.
    comboBox.setItemIcon(0, QIcon(pixmap));
    QRect withIcon(30, 40, 50, 100);
    widenComboPopup(withIcon, &option, &comboBox);
    QCOMPARE(withIcon.width(), widest + comboBox.iconSize().width() + MetricManager::instance()->scale(4));

    QRect notACombo(0, 0, 10, 10);
    // Without a combo box the rectangle comes back unchanged.
    widenComboPopup(notACombo, &option, nullptr);
    QCOMPARE(notACombo, QRect(0, 0, 10, 10));
}

void TestPaintFunctions::appliesInputStyleSheets()
{
    const QString lineEditSheet = QStringLiteral("QLineEdit { color: #123456; }");
    const QString comboBoxSheet = QStringLiteral("QComboBox { color: #654321; }");
    StylesheetManager* manager = StylesheetManager::instance();
    // The sheets are looked up under these two names, so they must be registered before the
    // helpers are called.
    QVERIFY(manager->registerStylesheet(QStringLiteral("VLMQLineEdit"), lineEditSheet, true));
    QVERIFY(manager->registerStylesheet(QStringLiteral("VLMQComboBox"), comboBoxSheet, true));

    QWidget root;
    auto* lineEdit = new QLineEdit(&root);
    auto* nested = new QWidget(&root);
    auto* nestedLineEdit = new QLineEdit(nested);
    auto* comboBox = new QComboBox(nested);
    // An editable combo box creates a line edit of its own, which must not get the line edit
    // sheet.
    comboBox->setEditable(true);
    auto* other = new QWidget(&root);

    // Not recursive: the root alone, which is neither.
    applyInputStyleSheets(&root, false);
    QVERIFY(lineEdit->styleSheet().isEmpty());
    QVERIFY(root.styleSheet().isEmpty());

    // The recursive call reaches widgets at any depth here, but gives a sheet to line edits and
    // combo boxes only.
    applyInputStyleSheets(&root, true);
    QCOMPARE(lineEdit->styleSheet(), lineEditSheet);
    QCOMPARE(nestedLineEdit->styleSheet(), lineEditSheet);
    QCOMPARE(comboBox->styleSheet(), comboBoxSheet);
    QVERIFY(comboBox->lineEdit()->styleSheet().isEmpty());
    QVERIFY(other->styleSheet().isEmpty());
    QVERIFY(root.styleSheet().isEmpty());

    // The result says that the widget is a line edit, not that a sheet was set: the one inside the
    // combo box yields true and stays without.
    QVERIFY(applyLineEditStyleSheet(comboBox->lineEdit()));
    QVERIFY(comboBox->lineEdit()->styleSheet().isEmpty());
    // A widget of the other kind, or null, is answered with false.
    QVERIFY(!applyLineEditStyleSheet(comboBox));
    QVERIFY(!applyComboBoxStyleSheet(lineEdit));
    QVERIFY(!applyComboBoxStyleSheet(nullptr));

    auto* single = new QLineEdit(&root);
    // Without recursion the widget passed in is still handled itself.
    applyInputStyleSheets(single, false);
    QCOMPARE(single->styleSheet(), lineEditSheet);
}

QTEST_MAIN(TestPaintFunctions)
#include "tst_paintfunctions.moc"
