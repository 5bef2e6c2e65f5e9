// ctest-labels: widget
#include "checkbox.h"

#include <QLabel>
#include <QLayout>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

namespace {

// Answers the virtual query with true, which is how a test gets a box that must refuse mouse and
// keys.
class ReadOnlyCheckBox : public CheckBox
{
public:
    bool isReadOnly() const override { return true; }
};

// Fusion with an indicator of a known width.
class WideIndicatorStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the base style it is given, so it needs no deleting here.
    WideIndicatorStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    { }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // A fixed 16 pixels makes the label's width predictable: a box 300 wide leaves 284.
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
            return 16;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Gives null when the box has no label child. The box keeps ownership.
QLabel* labelOf(const CheckBox& box)
{
    return box.findChild<QLabel*>();
}

} // namespace

// Checks a check box that shows its text in a wrapping label inside the button. Clicks on the
// indicator or the text toggle it, keys set its state without the clicked signal, and a read-only
// box ignores both. Mouse events are sent to the box itself at positions computed from the label's
// geometry, so the box must be shown and laid out before a click.
class TestCheckBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void richTextGoesToLabelPlainTextToButton();
    void clicksOnWrappedLabelToggle();
    void keysSetStateWithoutClicked_data();
    void keysSetStateWithoutClicked();
    void clicksBesideLabelAndReadOnlyAreIgnored();
    void fixedWidthFixesLabelWidth();
};

void TestCheckBox::initTestCase()
{
    // One style on every platform keeps the indicator's size and place the same. It is set before
    // any box is created.
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void TestCheckBox::richTextGoesToLabelPlainTextToButton()
{
    CheckBox box;
    QCOMPARE(box.objectName(), QStringLiteral("CheckBox"));
    box.setText(QStringLiteral("a <b>fett</b>"));
    // text() returns the plain words while the label keeps the markup.
    QCOMPARE(box.text(), QStringLiteral("a fett"));
    QLabel* label = labelOf(box);
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("a <b>fett</b>"));
    QVERIFY(label->wordWrap());
    // The label lets mouse events through to the box below it; otherwise clicks on the text would
    // end at the label.
    QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(box.palette().color(QPalette::Active, QPalette::Window), QColor(Qt::darkGray));
    // The label starts where the style puts a check box's text.
    QVERIFY(box.layout()->contentsMargins().left() > 0);
}

void TestCheckBox::clicksOnWrappedLabelToggle()
{
    CheckBox box;
    box.setText(QStringLiteral("Ein recht langer Text, der in dem schmalen Feld <i>umbrechen</i> muss"));
    box.setFixedWidth(140);
    // The height that belongs to a width of 140 gives the wrapped text room for all its lines.
    box.resize(140, box.heightForWidth(140));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QLabel* label = labelOf(box);
    const QRect labelRect = label->geometry();
    const int lineHeight = label->fontMetrics().height();
    // The next click aims half a line above the label's bottom edge, which is a later line only if
    // the text really wraps.
    QVERIFY2(labelRect.height() >= 2 * lineHeight, "the label wraps");

    QSignalSpy clicked(&box, &QAbstractButton::clicked);
    // On the second line of the text.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(labelRect.left() + 5, labelRect.bottom() - lineHeight / 2));
    QVERIFY(box.isChecked());
    QCOMPARE(clicked.count(), 1);
    // On the indicator.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(3, box.height() / 2));
    QVERIFY(!box.isChecked());
    QCOMPARE(clicked.count(), 2);
}

// Space reverses the state, while plus always checks and minus always unchecks, also when the box
// is already in that state.
void TestCheckBox::keysSetStateWithoutClicked_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("after");
    QTest::newRow("space checks") << false << int(Qt::Key_Space) << true;
    QTest::newRow("space unchecks") << true << int(Qt::Key_Space) << false;
    QTest::newRow("plus checks") << false << int(Qt::Key_Plus) << true;
    QTest::newRow("plus on checked") << true << int(Qt::Key_Plus) << true;
    QTest::newRow("minus unchecks") << true << int(Qt::Key_Minus) << false;
    QTest::newRow("minus on unchecked") << false << int(Qt::Key_Minus) << false;
}

void TestCheckBox::keysSetStateWithoutClicked()
{
    QFETCH(bool, before);
    QFETCH(int, key);
    QFETCH(bool, after);
    CheckBox box;
    box.setText(QStringLiteral("Text"));
    box.setChecked(before);
    // The spy starts after setChecked, so only the key press can add to it.
    QSignalSpy clicked(&box, &QAbstractButton::clicked);
    QTest::keyClick(&box, Qt::Key(key));
    QCOMPARE(box.isChecked(), after);
    // The usual handling of the space key in QAbstractButton emits clicked, so a count of 0 shows
    // that the box sets its state on its own.
    QCOMPARE(clicked.count(), 0);
}

void TestCheckBox::clicksBesideLabelAndReadOnlyAreIgnored()
{
    QWidget window;
    window.resize(400, 60);
    ReadOnlyCheckBox box;
    // The box lives on the stack but has a parent. It is declared after the window, so it is
    // destroyed first and leaves the window's child list; in the reverse order the window would
    // delete it.
    box.setParent(&window);
    box.setText(QStringLiteral("kurz"));
    box.setGeometry(0, 0, 400, 40);

    // A short text on a wide box: right of the label's focus frame is no hit, even when writable.
    CheckBox writable;
    writable.setParent(&window);
    writable.setText(QStringLiteral("kurz"));
    // Both boxes cover the same area. That does no harm, because each event is sent to a named
    // widget and not to whatever lies on top.
    writable.setGeometry(0, 0, 400, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(&writable, Qt::LeftButton, {}, QPoint(390, 20));
    QVERIFY(!writable.isChecked());

    // Watches toggled and not clicked, since keys change the state without clicked and would go
    // unnoticed.
    QSignalSpy toggled(&box, &QAbstractButton::toggled);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(3, 20));
    QTest::mouseClick(&box, Qt::LeftButton, {}, labelOf(box)->geometry().center());
    for (Qt::Key key : { Qt::Key_Space, Qt::Key_Plus, Qt::Key_Minus })
        QTest::keyClick(&box, key);
    QCOMPARE(toggled.count(), 0);
    QVERIFY(!box.isChecked());
}

void TestCheckBox::fixedWidthFixesLabelWidth()
{
    // Declared before the box so that it outlives it: setStyle() does not take ownership.
    WideIndicatorStyle style;
    CheckBox box;
    box.setStyle(&style);
    box.setText(QStringLiteral("Text"));
    box.setFixedWidth(300);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QLabel* label = labelOf(box);
    // 300 for the box less 16 for the indicator leaves 284, set as both minimum and maximum.
    QCOMPARE(label->minimumWidth(), 284);
    QCOMPARE(label->maximumWidth(), 284);

    // setFixedWidth set both limits, so both are lifted. After the resize the label must be back
    // at the widget defaults, 0 and QWIDGETSIZE_MAX.
    box.setMinimumWidth(0);
    box.setMaximumWidth(QWIDGETSIZE_MAX);
    box.resize(250, box.height());
    QCOMPARE(label->minimumWidth(), 0);
    QCOMPARE(label->maximumWidth(), QWIDGETSIZE_MAX);
}

QTEST_MAIN(TestCheckBox)
#include "tst_checkbox.moc"
