// ctest-labels: widget
#include "hoverpushbutton.h"
#include "picturefixture.h"

#include <QCursor>
#include <QMouseEvent>
#include <QTest>

namespace {

// Expected hover background. The checks that it is absent prove something only while this equals
// the colour the button really paints; the two equality checks in the hover test pin that down.
const QColor hoverFill(QStringLiteral("#084C61"));

QPixmap square(int side, const QColor& color)
{
    QPixmap pixmap(side, side);
    pixmap.fill(color);
    return pixmap;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false passes the event on, so the watched widget still paints as usual while
        // it is counted.
        return false;
    }
};

} // namespace

class TestHoverPushButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void sizeHintMakesRoomForThePixmaps_data();
    void sizeHintMakesRoomForThePixmaps();
    void hoverFillStartsBehindTheLeftPixmap_data();
    void hoverFillStartsBehindTheLeftPixmap();
    void paintsTheHoverLookOnlyUnderTheMouse();
    void repaintsShortlyAfterTheLastMouseMove();
};

// Runs after each test function and data row. The 150 % row changes the scale for the whole
// process and other tests leave the cursor over a button, so both are put back here.
void TestHoverPushButton::cleanup()
{
    QVERIFY(setTestScale(100));
    QCursor::setPos(QPoint(-1000, -1000));
}

void TestHoverPushButton::sizeHintMakesRoomForThePixmaps_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");

    QTest::newRow("no pixmaps") << 100 << 0 << 0;
    QTest::newRow("both pixmaps") << 100 << 24 << 30;
    QTest::newRow("both pixmaps at 150 %") << 150 << 24 << 30;
}

void TestHoverPushButton::sizeHintMakesRoomForThePixmaps()
{
    QFETCH(int, zoom);
    QFETCH(int, left);
    QFETCH(int, right);

    QVERIFY(setTestScale(zoom));
    HoverPushButton button(QStringLiteral("Anmelden | Registrieren"));
    // A width of 0 leaves the pixmap unset instead of passing an empty one.
    if (left)
        button.setLeftPixmap(square(left, Qt::red));
    if (right)
        button.setRightPixmap(square(right, Qt::green));
    // A plain button with the same text and font gives the base size, so the comparison below
    // isolates what the pixmaps and margins add.
    QPushButton plain(button.text());
    plain.setFont(button.font());

    MetricManager* metrics = MetricManager::instance();
    QCOMPARE(button.font().pixelSize(), metrics->scaleFloor(16));
    QCOMPARE(button.contentsMargins(), QMargins(metrics->scale(20), 0, metrics->scale(20), 0));
    // Pixmap widths count as they are, while the margins follow the zoom. With 24 and 30 at 100 %
    // the hint is 24 + 30 + 40 = 94 wider and 20 higher than the plain button's.
    QCOMPARE(button.sizeHint(), plain.sizeHint() + QSize(left + right + metrics->scale(40), metrics->scale(20)));
}

void TestHoverPushButton::hoverFillStartsBehindTheLeftPixmap_data()
{
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("leftWidth");
    QTest::addColumn<int>("expected");

    // Without a pixmap the fill starts right at the margin. With one, half a margin is added
    // behind it: 20 + 24 + 10 = 54. An odd margin is halved downwards: 25 + 10 + 12 = 47.
    QTest::newRow("no left pixmap") << 20 << 0 << 20;
    QTest::newRow("left pixmap") << 20 << 24 << 54;
    QTest::newRow("odd margin") << 25 << 10 << 47;
}

void TestHoverPushButton::hoverFillStartsBehindTheLeftPixmap()
{
    QFETCH(int, margin);
    QFETCH(int, leftWidth);
    QFETCH(int, expected);
    QCOMPARE(HoverPushButton::hoverFillLeft(margin, leftWidth), expected);
}

void TestHoverPushButton::paintsTheHoverLookOnlyUnderTheMouse()
{
    HoverPushButton button(QStringLiteral("Anmelden"));
    button.setLeftPixmap(square(24, Qt::red));
    button.setLeftHoverPixmap(square(24, Qt::yellow));
    button.setRightPixmap(square(30, Qt::green));
    button.setRightHoverPixmap(square(30, Qt::magenta));
    button.resize(300, 50);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    QCursor::setPos(button.mapToGlobal(QPoint(-50, -50)));
    QImage normal = button.grab().toImage();
    // Samples the middle of each pixmap: 20 margin plus half of 24 from the left, 20 plus half of
    // 30 from the right. Row 5 lies above both pixmaps, so it shows only the background.
    QCOMPARE(normal.pixelColor(20 + 12, 25), QColor(Qt::red));
    QCOMPARE(normal.pixelColor(300 - 20 - 15, 25), QColor(Qt::green));
    QVERIFY(normal.pixelColor(100, 5) != hoverFill);

    QCursor::setPos(button.mapToGlobal(QPoint(150, 25)));
    QImage hovered = button.grab().toImage();
    QCOMPARE(hovered.pixelColor(20 + 12, 25), QColor(Qt::yellow));
    QCOMPARE(hovered.pixelColor(300 - 20 - 15, 25), QColor(Qt::magenta));
    // The fill starts half a margin behind the left pixmap and runs to the right end.
    QVERIFY(hovered.pixelColor(20 + 24 + 5, 5) != hoverFill);
    // Column 54 is the start that hoverFillLeft(20, 24) yields, and 299 is the last column of the
    // 300 wide button.
    QCOMPARE(hovered.pixelColor(20 + 24 + 10, 5), hoverFill);
    QCOMPARE(hovered.pixelColor(299, 5), hoverFill);
}

void TestHoverPushButton::repaintsShortlyAfterTheLastMouseMove()
{
    HoverPushButton button(QStringLiteral("Anmelden"));
    button.resize(200, 40);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // Installed only once the window is exposed, so that the paints of showing it are not counted.
    PaintCounter counter;
    button.installEventFilter(&counter);

    QCursor::setPos(button.mapToGlobal(QPoint(100, 20)));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 20), button.mapToGlobal(QPointF(100, 20)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the count can be checked before the event loop runs and
    // adds further paints.
    QCoreApplication::sendEvent(&button, &move);
    // The move repaints at once; the cursor then leaves without another move reaching the button.
    QCOMPARE(counter.count, 1);
    QCursor::setPos(button.mapToGlobal(QPoint(100, 200)));
    // Waiting runs the event loop, which lets the delayed repaint arrive without any new mouse
    // event.
    QTRY_VERIFY_WITH_TIMEOUT(counter.count >= 2, 1000);
    // With no left pixmap a hover fill would cover column 150, so this pixel shows that the hover
    // look is gone.
    QVERIFY(button.grab().toImage().pixelColor(150, 5) != hoverFill);
}

QTEST_MAIN(TestHoverPushButton)
#include "tst_hoverpushbutton.moc"
