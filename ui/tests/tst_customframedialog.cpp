// ctest-labels: widget
#include "customframedialog.h"
#include "titlewidget.h"
#include "uitesthelpers.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

// The frame is driven through its window, as the window system would: presses, moves and releases
// reach the widget under the pointer, and the application knows which buttons are held.
class TestCustomFrameDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests, which stop here if the fonts are missing; title widths and
    // minimum heights are measured with them.
    void initTestCase();

    void showsCursorsOfResizeZones_data();
    void showsCursorsOfResizeZones();
    void dragInMarginMovesFixedFrame();
    void dragOnTitleMovesFrame();
    void pressAtOriginIsNoPress();
    void dragOfTopEdgeStopsAtMinimumHeight();
    void dragOfBottomRightCornerResizes();
    void contentSwallowsMouse();
    void titleWidgetsReceivePresses();
    void replacedTitleWidgetsAreDeleted();
    void centredTitleStaysCentredAndElided();
    void leftAlignedTitleUsesFreeArea();
    void titleFollowsWindowTitle();
    void titleMinimumSizeHoldsOneLine();
    void paintsShadowInMargin();

private:
    // Returns a dialog that is shown but perhaps not yet exposed, so pass it to windowOf() before
    // sending mouse events. The caller owns it.
    std::unique_ptr<CustomFrameDialog> makeDialog(bool resizable, const QRect& geometry);
    // Waits for exposure and gives null on failure, so each test has to verify the pointer before
    // using it.
    QWindow* windowOf(CustomFrameDialog* dialog);
};

namespace {

// The window-local position of a global point.
QPoint local(QWindow* window, const QPoint& global)
{
    // Reads the window's position at the moment of the call. A drag moves the window, so the same
    // global point has to be converted again for each event: with the window at (130, 120), global
    // (132, 220) is (2, 100).
    return global - window->geometry().topLeft();
}

} // namespace

void TestCustomFrameDialog::initTestCase()
{
    QVERIFY(UiTest::registerApplicationFonts());
}

std::unique_ptr<CustomFrameDialog> TestCustomFrameDialog::makeDialog(bool resizable, const QRect& geometry)
{
    auto dialog = std::make_unique<CustomFrameDialog>(nullptr, resizable);
    dialog->setFont(UiTest::testFont(13));
    // The layout belongs to the content widget, which also becomes the label's parent, so deleting
    // the dialog frees both.
    auto* layout = new QVBoxLayout(dialog->contentWidget());
    layout->addWidget(new QLabel(QStringLiteral("Inhalt")));
    // Placed before it is shown, so the window opens at the position the tests calculate with.
    dialog->setGeometry(geometry);
    dialog->show();
    return dialog;
}

QWindow* TestCustomFrameDialog::windowOf(CustomFrameDialog* dialog)
{
    // The window handle is asked for only after the wait, when the native window exists.
    if (!QTest::qWaitForWindowExposed(dialog))
        return nullptr;
    return dialog->windowHandle();
}

void TestCustomFrameDialog::showsCursorsOfResizeZones_data()
{
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("cursor");

    // The dialog is 300 x 200; the zones are x < 10, x > 290, y < 10, y > 190.
    QTest::newRow("resizable top-left") << true << QPoint(3, 3) << int(Qt::SizeFDiagCursor);
    // Past the margin of 5 pixels this point lies on the title widget, but still within 10 of both
    // edges, so the corner wins over the title.
    QTest::newRow("resizable top-left on title") << true << QPoint(7, 7) << int(Qt::SizeFDiagCursor);
    QTest::newRow("resizable top-right") << true << QPoint(296, 3) << int(Qt::SizeBDiagCursor);
    QTest::newRow("resizable bottom-left") << true << QPoint(2, 197) << int(Qt::SizeBDiagCursor);
    QTest::newRow("resizable bottom-right") << true << QPoint(297, 197) << int(Qt::SizeFDiagCursor);
    QTest::newRow("resizable top") << true << QPoint(150, 2) << int(Qt::SizeVerCursor);
    QTest::newRow("resizable left") << true << QPoint(2, 100) << int(Qt::SizeHorCursor);
    // Row 12 is just outside the zone of 10 rows, so the title shows the plain arrow.
    QTest::newRow("resizable title middle") << true << QPoint(150, 12) << int(Qt::ArrowCursor);
    // A fixed frame has no resize zones: points that gave resize cursors above now give the arrow.
    QTest::newRow("fixed top-left") << false << QPoint(3, 3) << int(Qt::ArrowCursor);
    QTest::newRow("fixed top-right") << false << QPoint(296, 3) << int(Qt::ArrowCursor);
    QTest::newRow("fixed left") << false << QPoint(2, 100) << int(Qt::ArrowCursor);
}

void TestCustomFrameDialog::showsCursorsOfResizeZones()
{
    QFETCH(bool, resizable);
    QFETCH(QPoint, position);
    QFETCH(int, cursor);

    auto dialog = makeDialog(resizable, QRect(100, 100, 300, 200));
    QWindow* window = windowOf(dialog.get());
    QVERIFY(window);
    // No button is held, so this is mere hovering: the cursor may change but the geometry must
    // not.
    QTest::mouseMove(window, position);
    QCOMPARE(int(dialog->cursor().shape()), cursor);
    QCOMPARE(dialog->geometry(), QRect(100, 100, 300, 200));
}

void TestCustomFrameDialog::dragInMarginMovesFixedFrame()
{
    auto dialog = makeDialog(false, QRect(100, 100, 300, 200));
    QWindow* window = windowOf(dialog.get());
    QVERIFY(window);

    // On a resizable dialog this point would be the left resize zone. On a fixed one the margin
    // serves as a handle for moving.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(2, 100));
    // The target is given in global terms: window origin, plus the pressed point, plus the wanted
    // shift of (30, 20). The window must move by exactly that shift and keep its size.
    QTest::mouseMove(window, local(window, QPoint(100 + 2 + 30, 100 + 100 + 20)));
    QCOMPARE(dialog->geometry(), QRect(130, 120, 300, 200));
    // The window is now at (130, 120), so this is (2, 100) again, the point that was grabbed.
    QTest::mouseRelease(window, Qt::LeftButton, {}, local(window, QPoint(132, 220)));
    QCOMPARE(int(dialog->cursor().shape()), int(Qt::ArrowCursor));
}

void TestCustomFrameDialog::dragOnTitleMovesFrame()
{
    auto dialog = makeDialog(true, QRect(100, 100, 300, 200));
    QWindow* window = windowOf(dialog.get());
    QVERIFY(window);

    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(150, 14));
    // Both moves are measured from the press and must not add up. Shifts of (-40, 25) and then
    // (-50, 30) end at (50, 130); added together they would end at (10, 155).
    QTest::mouseMove(window, local(window, QPoint(100 + 150 - 40, 100 + 14 + 25)));
    QTest::mouseMove(window, local(window, QPoint(100 + 150 - 50, 100 + 14 + 30)));
    QCOMPARE(dialog->geometry(), QRect(50, 130, 300, 200));
    // The pressed point (150, 14) in a window at (50, 130) is (200, 144) on the screen.
    QTest::mouseRelease(window, Qt::LeftButton, {}, local(window, QPoint(200, 144)));

    // After the release moves only give hover feedback.
    QTest::mouseMove(window, QPoint(150, 60));
    QCOMPARE(dialog->geometry(), QRect(50, 130, 300, 200));
}

// A press at the null point (0, 0) counts as no press at all, so the moves after it must neither
// drag nor resize the frame.
void TestCustomFrameDialog::pressAtOriginIsNoPress()
{
    auto dialog = makeDialog(true, QRect(100, 100, 300, 200));
    QWindow* window = windowOf(dialog.get());
    QVERIFY(window);

    // QTest takes a null position for the window's centre, so the press goes to the dialog directly.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(dialog->mapToGlobal(QPoint(0, 0))),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Delivered straight to the dialog, the press does not pass through the window's event
    // handling, and the moves below come without a held button.
    QApplication::sendEvent(dialog.get(), &press);
    QTest::mouseMove(window, QPoint(40, 3));
    QTest::mouseMove(window, QPoint(80, 3));
    QCOMPARE(dialog->geometry(), QRect(100, 100, 300, 200));
    // Row 3 is in the top zone and column 80 far from both corners, so hovering shows the vertical
    // resize cursor.
    QCOMPARE(int(dialog->cursor().shape()), int(Qt::SizeVerCursor));
}

void TestCustomFrameDialog::dragOfTopEdgeStopsAtMinimumHeight()
{
    // At 300 this dialog is higher than the others, which gives the top edge room to move before
    // the minimum is reached.
    auto dialog = makeDialog(true, QRect(100, 100, 300, 300));
    QWindow* window = windowOf(dialog.get());
    QVERIFY(window);
    const int minimumHeight = dialog->minimumSizeHint().height();
    const int bottom = dialog->geometry().bottom();
    // The first drag leaves a height of 300 - 40 = 260. A minimum below 200 ensures that the limit
    // does not yet interfere there.
    QVERIFY(minimumHeight > 0 && minimumHeight < 200);

    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(150, 2));
    // The top edge follows the pointer by 40, from 100 to 140, while the bottom edge stays where
    // it was.
    QTest::mouseMove(window, local(window, QPoint(250, 100 + 2 + 40)));
    QCOMPARE(dialog->geometry().top(), 140);
    QCOMPARE(dialog->geometry().bottom(), bottom);

    // This would push the top far below the bottom edge, which is at 100 + 300 - 1 = 399. The
    // height must stop at the minimum with the bottom still in place; a frame that went on
    // following the pointer would be pushed down the screen.
    QTest::mouseMove(window, local(window, QPoint(250, 100 + 2 + 1000)));
    QCOMPARE(dialog->geometry().bottom(), bottom);
    QCOMPARE(dialog->height(), minimumHeight);
    // Dragging the top edge leaves the horizontal extent alone.
    QCOMPARE(dialog->geometry().left(), 100);
    QCOMPARE(dialog->width(), 300);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(150, 2));
}

void TestCustomFrameDialog::dragOfBottomRightCornerResizes()
{
    auto dialog = makeDialog(true, QRect(100, 100, 300, 200));
    QWindow* window = windowOf(dialog.get());
    QVERIFY(window);

    // Both coordinates are in the last 10 pixels (296 > 290 and 196 > 190), so the press takes
    // hold of the corner and both dimensions follow.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(296, 196));
    QTest::mouseMove(window, local(window, QPoint(100 + 296 + 50, 100 + 196 + 30)));
    // The shift of (50, 30) is added to 300 x 200, and the top left corner stays fixed.
    QCOMPARE(dialog->geometry(), QRect(100, 100, 350, 230));
    QTest::mouseRelease(window, Qt::LeftButton, {}, local(window, QPoint(446, 326)));
}

void TestCustomFrameDialog::contentSwallowsMouse()
{
    auto dialog = makeDialog(true, QRect(100, 100, 300, 200));
    QWindow* window = windowOf(dialog.get());
    QVERIFY(window);

    // The press lands on the content, so the whole drag belongs to it.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(150, 120));
    QTest::mouseMove(window, QPoint(200, 160));
    // The pointer reaches the bottom right resize zone with the button still held. As the press
    // did not start there, no resize may begin.
    QTest::mouseMove(window, QPoint(296, 196));
    QCOMPARE(dialog->geometry(), QRect(100, 100, 300, 200));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(296, 196));
    QCOMPARE(dialog->geometry(), QRect(100, 100, 300, 200));
    // The content must show the arrow even after the pointer has been in a resize zone, so no
    // resize cursor carries over to it.
    QCOMPARE(int(dialog->contentWidget()->cursor().shape()), int(Qt::ArrowCursor));
}

void TestCustomFrameDialog::titleWidgetsReceivePresses()
{
    auto dialog = std::make_unique<CustomFrameDialog>(nullptr, true);
    auto* left = new QPushButton(QStringLiteral("L"));
    auto* right = new QPushButton(QStringLiteral("X"));
    left->setFixedSize(30, 20);
    right->setFixedSize(30, 20);
    // Both buttons are created without a parent; the title widget adopts what it is given.
    dialog->titleWidget()->setLeftWidget(left);
    dialog->titleWidget()->setRightWidget(right);
    dialog->setGeometry(100, 100, 300, 200);
    dialog->show();
    QWindow* window = windowOf(dialog.get());
    QVERIFY(window);

    QSignalSpy leftClicks(left, &QPushButton::clicked);
    QSignalSpy rightClicks(right, &QPushButton::clicked);
    // mapTo() turns the button's centre into dialog coordinates, which equal window coordinates
    // because the dialog is a top-level widget.
    QTest::mouseClick(window, Qt::LeftButton, {}, left->mapTo(dialog.get(), left->rect().center()));
    QTest::mouseClick(window, Qt::LeftButton, {}, right->mapTo(dialog.get(), right->rect().center()));
    QCOMPARE(leftClicks.count(), 1);
    QCOMPARE(rightClicks.count(), 1);
    // The clicks belong to the buttons and must not be taken for the start of a drag on the title.
    QCOMPARE(dialog->geometry(), QRect(100, 100, 300, 200));
}

void TestCustomFrameDialog::replacedTitleWidgetsAreDeleted()
{
    CustomFrameDialog dialog;
    TitleWidget* title = dialog.titleWidget();
    // A QPointer turns null when its object is deleted, which makes the deletion visible without
    // touching the freed widget.
    QPointer<QWidget> firstRight = new QLabel(QStringLiteral("1"));
    QPointer<QWidget> firstLeft = new QLabel(QStringLiteral("2"));
    title->setRightWidget(firstRight);
    title->setLeftWidget(firstLeft);
    QCOMPARE(title->rightWidget(), firstRight.data());
    // The title becomes the parent and with that the owner.
    QCOMPARE(firstRight->parentWidget(), title);

    auto* secondRight = new QLabel(QStringLiteral("3"));
    title->setRightWidget(secondRight);
    // No events are processed in between, so the old widget must be gone when the setter returns
    // and not merely be marked for later deletion.
    QVERIFY(firstRight.isNull());
    QCOMPARE(title->rightWidget(), secondRight);
    // Null empties the place and deletes the widget that was there.
    title->setLeftWidget(nullptr);
    QVERIFY(firstLeft.isNull());
    QCOMPARE(title->leftWidget(), nullptr);

    // The same widget again stays; a widget deleted by its owner is forgotten, also when painting.
    title->setRightWidget(secondRight);
    // A setter that deleted the old widget without comparing first would destroy the very widget
    // it was asked to set.
    QCOMPARE(title->rightWidget(), secondRight);
    // Deleted from outside, without telling the title. The title must notice, because a stale
    // pointer would be used by the getter and by the painting below.
    delete secondRight;
    QCOMPARE(title->rightWidget(), nullptr);
    // A size is needed so that painting has an area to work on.
    title->resize(200, 40);
    QVERIFY(!UiTest::renderAlone(title).isNull());
}

void TestCustomFrameDialog::centredTitleStaysCentredAndElided()
{
    CustomFrameDialog dialog;
    dialog.setFont(UiTest::testFont(14));
    dialog.setWindowTitle(QStringLiteral("Ein recht langer Titel, der in der Mitte der Titelleiste stehen soll"));
    TitleWidget* title = dialog.titleWidget();
    auto* left = new QWidget;
    // A wide widget on one side only moves the middle of the free area to the right, so a title
    // centred there and one centred in the whole bar can be told apart.
    left->setFixedSize(150, 10);
    title->setLeftWidget(left);
    title->setTitleAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    dialog.resize(410, 120);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QRect contents = title->contentsRect();
    const int centre = contents.center().x();
    // The largest half width that fits on both sides of the centre, with a gap of 4 after the left
    // widget. With contents from 0 to 399, centre 199 and the left widget ending at 150, it is
    // min(199 - 154, 399 - 199) = 45.
    const int half = qMin(centre - (left->geometry().right() + 4), contents.right() - centre);
    // Ensures that there is room for some letters, or there would be no ink to measure.
    QVERIFY(half > 20);

    const QImage image = UiTest::renderAlone(title);
    UiTest::saveRendering(image, QStringLiteral("titlewidget-centred"));
    const auto [first, last] = UiTest::inkColumns(image, Qt::white);
    QVERIFY(first >= 0);
    // The ink has to stay inside the symmetric area, so it neither touches the left widget nor
    // runs further to the right than to the left.
    QVERIFY2(
        first >= centre - half && last <= centre + half, qPrintable(QStringLiteral("%1..%2").arg(first).arg(last)));
    // Glyphs do not fill their cells exactly and the division rounds, so the middle of the ink may
    // be off by up to 3 pixels.
    QVERIFY(qAbs((first + last) / 2 - centre) <= 3);
    // Elided: far narrower than the whole title.
    QVERIFY(last - first < QFontMetrics(title->font()).horizontalAdvance(dialog.windowTitle()) / 2);
}

// No alignment is set here, so this covers the default: the title begins directly after the left
// widget.
void TestCustomFrameDialog::leftAlignedTitleUsesFreeArea()
{
    CustomFrameDialog dialog;
    dialog.setFont(UiTest::testFont(14));
    dialog.setWindowTitle(QStringLiteral("Titel"));
    TitleWidget* title = dialog.titleWidget();
    auto* left = new QWidget;
    left->setFixedSize(100, 10);
    title->setLeftWidget(left);
    dialog.resize(400, 120);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QImage image = UiTest::renderAlone(title);
    const auto [first, last] = UiTest::inkColumns(image, Qt::white);
    QVERIFY(first >= left->geometry().right() + 4);
    // Together with the line before, the ink must begin 4 to 8 pixels after the left widget's last
    // column: the gap of 4 plus a little room for the first letter's own edge.
    QVERIFY(first <= left->geometry().right() + 8);
    QVERIFY(last > first);
}

void TestCustomFrameDialog::titleFollowsWindowTitle()
{
    CustomFrameDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Steuerfall umbenennen"));
    // The title widget gets the text as its own window title.
    QCOMPARE(dialog.titleWidget()->windowTitle(), QStringLiteral("Steuerfall umbenennen"));
    // Masking with the flag and comparing with it checks this one bit and ignores the other flags.
    QCOMPARE(dialog.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    // These 5 pixels hold the shadow. The resize zones are 10 wide and so reach past them onto the
    // title and the content.
    QCOMPARE(dialog.contentsMargins(), QMargins(5, 5, 5, 5));
}

void TestCustomFrameDialog::titleMinimumSizeHoldsOneLine()
{
    TitleWidget title;
    title.setFont(UiTest::testFont(16));
    // The width is a fixed 10, since a longer title is elided and need not widen the dialog. The
    // height is one line of the current font plus 10.
    QCOMPARE(title.minimumSizeHint(), QSize(10, 10 + QFontMetrics(title.font()).height()));
}

void TestCustomFrameDialog::paintsShadowInMargin()
{
    CustomFrameDialog dialog;
    QPalette palette = dialog.palette();
    // On a white background darkness in the margin can only come from the shadow.
    palette.setColor(QPalette::Window, Qt::white);
    dialog.setPalette(palette);
    // With this size and margins of 5 pixels, columns 0 and 4 are the outer and inner edge of the
    // left margin, 199 and 195 those of the right one; rows 0 and 4, and 119 and 115, do the same
    // for top and bottom.
    dialog.resize(200, 120);

    const QImage image = UiTest::renderWhole(&dialog);
    // Transparent at the outer edge, darker towards the content, on each of the four sides.
    QVERIFY(image.pixelColor(0, 60).lightness() > image.pixelColor(4, 60).lightness());
    QVERIFY(image.pixelColor(199, 60).lightness() > image.pixelColor(195, 60).lightness());
    QVERIFY(image.pixelColor(100, 0).lightness() > image.pixelColor(100, 4).lightness());
    QVERIFY(image.pixelColor(100, 119).lightness() > image.pixelColor(100, 115).lightness());
    // The middle is beyond all margins, so no shadow may reach it.
    QCOMPARE(image.pixelColor(100, 60), QColor(Qt::white));
    // The shadow has to be clearly visible where it meets the content: at least 41 steps darker
    // than white.
    QVERIFY(image.pixelColor(4, 60).lightness() < 255 - 40);
}

QTEST_MAIN(TestCustomFrameDialog)
#include "tst_customframedialog.moc"
