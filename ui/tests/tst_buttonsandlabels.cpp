// ctest-labels: widget
#include "addtaxfilebutton.h"
#include "pixmapbutton.h"
#include "simpleelidedlabel.h"
#include "uitesthelpers.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

// Checks three small widgets: a button drawn from pixmaps, a label that elides its text and a
// button that reports a mode string. Clicks on the pixmap button go through a real window, so that
// Qt chooses the widget under the pointer. Painting is checked on images rendered from the widget,
// by single pixels or by the columns that hold ink. The fonts registered in initTestCase must be
// there before the text widths are measured.
class TestButtonsAndLabels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other functions and skips them all if it fails.
    void initTestCase();

    void pixmapButtonWithoutMaskColourIsClickableEverywhere();
    void pixmapButtonCutsOutMaskColour();
    void pixmapButtonPaintsStatePixmaps();

    // Qt Test pairs this with the function of the same name without _data and runs that function
    // once for each row.
    void elidedLabelKeepsChosenParts_data();
    void elidedLabelKeepsChosenParts();
    void elidedLabelSizes();

    void addTaxFileButtonReportsMode();
};

namespace {

// A new QPixmap has undefined content, so it is filled before use.
QPixmap filled(const QSize& size, const QColor& color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

// The ellipsis as one character. A label that shortened its text with three full stops would not
// pass.
const QChar ellipsis(0x2026);

} // namespace

void TestButtonsAndLabels::initTestCase()
{
    QVERIFY(UiTest::registerApplicationFonts());
}

void TestButtonsAndLabels::pixmapButtonWithoutMaskColourIsClickableEverywhere()
{
    QWidget parent;
    parent.resize(100, 100);
    // The mask colour is red and the pixmap plain blue, so nothing is cut out. The parent owns the
    // button and deletes it.
    auto* button = new PixmapButton(filled(QSize(40, 40), Qt::blue), Qt::red, &parent);
    button->setGeometry(10, 10, 40, 40);
    QCOMPARE(button->iconSize(), QSize(40, 40));
    QCOMPARE(button->minimumSizeHint(), QSize(40, 40));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // The clicks go to the window and not to the button, since a click sent straight to the button
    // would skip Qt's search for the widget at that point.
    QWindow* window = parent.windowHandle();

    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // The button covers 10 to 49 in both directions (10 + 40 - 1 = 49), so these are its four
    // corner pixels and its middle.
    for (const QPoint& point : { QPoint(10, 10), QPoint(49, 10), QPoint(10, 49), QPoint(49, 49), QPoint(30, 30) })
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
    QCOMPARE(clicks.count(), 5);
    // This point is inside the parent but outside the button, so the count stays at 5.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(60, 60));
    QCOMPARE(clicks.count(), 5);
}

void TestButtonsAndLabels::pixmapButtonCutsOutMaskColour()
{
    QPixmap pixmap = filled(QSize(40, 40), Qt::blue);
    {
        // The inner block ends the painter before the pixmap is handed to the button.
        QPainter painter(&pixmap);
        painter.fillRect(0, 0, 10, 10, Qt::red);
        // Nearly red is not the mask colour.
        painter.fillRect(30, 30, 10, 10, QColor(254, 0, 0));
    }
    QWidget parent;
    parent.resize(100, 100);
    auto* button = new PixmapButton(pixmap, Qt::red, &parent);
    button->setGeometry(10, 10, 40, 40);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QWindow* window = parent.windowHandle();

    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // Less the button's offset of 10 this is pixel (5, 5), inside the red square that covers 0 to
    // 9, so the click must miss.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(15, 15));
    QCOMPARE(clicks.count(), 0);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(30, 30));
    // This is pixel (35, 35) in the square that differs from the mask colour by one step of red.
    // It still counts as part of the button, so the colour has to match exactly.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(45, 45));
    QCOMPARE(clicks.count(), 2);
}

void TestButtonsAndLabels::pixmapButtonPaintsStatePixmaps()
{
    PixmapButton button(filled(QSize(20, 20), Qt::blue), Qt::red);
    button.resize(20, 20);
    // Each state gets its own colour, so one pixel in the middle tells which pixmap was painted.
    button.setCheckedPixmap(filled(QSize(20, 20), Qt::green));
    button.setDisabledPixmap(filled(QSize(20, 20), Qt::gray));
    button.setPressedPixmap(filled(QSize(20, 20), Qt::yellow));
    button.setCheckable(true);

    QCOMPARE(UiTest::renderAlone(&button).pixelColor(10, 10), QColor(Qt::blue));
    button.setDown(true);
    QCOMPARE(UiTest::renderAlone(&button).pixelColor(10, 10), QColor(Qt::yellow));
    button.setDown(false);
    button.setChecked(true);
    QCOMPARE(UiTest::renderAlone(&button).pixelColor(10, 10), QColor(Qt::green));
    // The check is taken back first, so the grey pixel comes from the disabled state alone.
    button.setChecked(false);
    button.setEnabled(false);
    QCOMPARE(UiTest::renderAlone(&button).pixelColor(10, 10), QColor(Qt::gray));

    button.setText(QStringLiteral("X"));
    // Enabled and unchecked again, the button paints the blue pixmap as the background of the
    // text.
    button.setEnabled(true);
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, Qt::black);
    button.setPalette(palette);
    const QImage image = UiTest::renderAlone(&button);
    bool hasText = false;
    // Looks along the middle row for a dark pixel. Pure blue has a lightness of about 127, well
    // above the limit of 80, so the background cannot pass for text.
    for (int x = 0; x < 20 && !hasText; ++x)
        hasText = image.pixelColor(x, 10).lightness() < 80;
    QVERIFY(hasText);
}

// The position runs from 0.0, where the beginning is cut off, to 1.0, where the end is; 0.5 cuts
// in the middle.
void TestButtonsAndLabels::elidedLabelKeepsChosenParts_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("keepsBeginning");
    QTest::addColumn<bool>("keepsEnd");

    QTest::newRow("0.0 keeps the end") << 0.0 << false << true;
    QTest::newRow("1.0 keeps the beginning") << 1.0 << true << false;
    QTest::newRow("0.5 keeps both") << 0.5 << true << true;
}

void TestButtonsAndLabels::elidedLabelKeepsChosenParts()
{
    QFETCH(double, position);
    QFETCH(bool, keepsBeginning);
    QFETCH(bool, keepsEnd);

    SimpleElidedLabel label;
    label.setFont(UiTest::testFont(13));
    label.setElidePosition(position);
    QCOMPARE(label.elidePosition(), position);
    const QFontMetrics metrics(label.font());
    const QString text = QStringLiteral("Anfang des Pfades/Ordner/Unterordner/Steuerfall 2025 Ende.vlm");
    label.setText(text);
    // Half the width of the text guarantees that it cannot fit and has to be elided.
    const int width = metrics.horizontalAdvance(text) / 2;
    label.resize(width, 20);
    // Makes sure there is room for more than the ellipsis, or the checks on beginning and end
    // would mean nothing.
    QVERIFY(width > metrics.horizontalAdvance(QStringLiteral(" ... ")));

    const QString shown = label.elidedText();
    QVERIFY2(shown.contains(ellipsis), qPrintable(shown));
    // Comparing with the expected flag also catches a side that was kept although it should have
    // been cut.
    QCOMPARE(shown.startsWith(QStringLiteral("Anfang")), keepsBeginning);
    QCOMPARE(shown.endsWith(QStringLiteral("Ende.vlm")), keepsEnd);
    QVERIFY(metrics.horizontalAdvance(shown) <= width + 2);
    if (keepsBeginning && keepsEnd) {
        // The beginning fills about half the width, then the ellipsis, then the end.
        const int cut = shown.indexOf(ellipsis);
        QVERIFY(cut > 0 && cut < shown.size() - 1);
        const int beginningWidth = metrics.horizontalAdvance(shown.left(cut));
        // The cut falls between two characters and the ellipsis needs room too, so the beginning
        // only comes near half the width. Up to 24 pixels of difference are accepted.
        QVERIFY2(qAbs(beginningWidth - width / 2) < 25, qPrintable(QString::number(beginningWidth)));
    }

    // A text that fits is shown whole.
    label.resize(metrics.horizontalAdvance(text) + 10, 20);
    QCOMPARE(label.elidedText(), text);
}

void TestButtonsAndLabels::elidedLabelSizes()
{
    SimpleElidedLabel label(QStringLiteral("Ein Text"));
    label.setFont(UiTest::testFont(15));
    // The minimum width is 10 whatever the text, so a long text cannot force its window wider. The
    // height is that of one line.
    QCOMPARE(label.minimumSizeHint(), QSize(10, QFontMetrics(label.font()).height()));
    QCOMPARE(label.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    QCOMPARE(label.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // The default is the position that keeps the end of the text, as the first data row shows.
    QCOMPARE(label.elidePosition(), 0.0);

    label.resize(400, 30);
    const QImage image = UiTest::renderAlone(&label);
    UiTest::saveRendering(image, QStringLiteral("simpleelidedlabel"));
    const auto [first, last] = UiTest::inkColumns(image, Qt::white);
    // The ink starts within the first 3 columns and ends before column 100 of 400, so a text that
    // fits is drawn from the left edge and not centred.
    QVERIFY(first >= 0 && first < 3);
    QVERIFY(last < 100);
}

void TestButtonsAndLabels::addTaxFileButtonReportsMode()
{
    // The first argument is the visible text, the second the mode that buttonClicked carries.
    AddTaxFileButton button(QStringLiteral("Neuer Steuerfall"), QStringLiteral("ESt2025"));
    QCOMPARE(button.text(), QStringLiteral("Neuer Steuerfall"));
    QSignalSpy spy(&button, &AddTaxFileButton::buttonClicked);
    // click() works without a shown window. Each call must give exactly one signal with the same
    // mode.
    button.click();
    button.click();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("ESt2025"));
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("ESt2025"));
}

QTEST_MAIN(TestButtonsAndLabels)
#include "tst_buttonsandlabels.moc"
