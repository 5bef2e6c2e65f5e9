// ctest-labels: widget
#include "expandingbutton.h"
#include "expandingbuttondecorator.h"
#include "hoversplitter.h"
#include "hoversplitterhandle.h"
#include "linkbutton.h"
#include "metricmanager.h"
#include "roundedwidget.h"
#include "uitesthelpers.h"

#include <QHoverEvent>
#include <QLayout>
#include <QLinearGradient>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>

// The slots build their widgets on the stack and drive them with direct calls, sent events and
// forced animation times, so little depends on real time. They share the metric manager's zoom,
// and a slot that changes it must set it back to 100.
class TestAnimatedWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void expandingButtonStartsClosedAndOpens();
    void expandingButtonReversesWhenUncheckedWhileOpening();
    void expandingButtonWithoutParentOpensToExpandedHeight();
    void expandingButtonFollowsExpandedHeightAndLock();
    void expandingButtonDecorator();
    void expandingButtonTakesWindowTitleAsCaption();

    void splitterHandleFadesInAndOut();
    void splitterHandlePaintsOnlyWithGradient();
    void splitterHandleMargins();

    void linkButtonMinimumSize();
    void linkButtonUnderlinesOnlyWhileHoveredAndEnabled();
    void linkButtonPlacesIconAfterText();

    void roundedWidgetPaintsCorners();
    void roundedWidgetRepaintsOnlyOnChange();
};

namespace {

// Finds the animation through the object tree, searching children recursively. The result is null
// when no animation exists, and the tests ask for it after checking or unchecking the button.
QPropertyAnimation* animationOf(ExpandingButton& expanding)
{
    return expanding.findChild<QPropertyAnimation*>();
}

// Runs a running animation to its end in its current direction.
void finish(QAbstractAnimation* animation)
{
    // Setting the time to the end value, or to 0 when running backward, stops a running animation
    // at once, so no test has to wait for it.
    animation->setCurrentTime(animation->direction() == QAbstractAnimation::Forward ? animation->duration() : 0);
}

// Looks at direct children only. dynamic_cast is enough to recognise the class and, unlike
// qobject_cast, does not need Q_OBJECT in it.
QList<ExpandingButtonDecorator*> decoratorsOf(QWidget& widget)
{
    QList<ExpandingButtonDecorator*> decorators;
    for (QObject* child : widget.children()) {
        if (auto* decorator = dynamic_cast<ExpandingButtonDecorator*>(child))
            decorators << decorator;
    }
    return decorators;
}

class CountingRoundedWidget : public RoundedWidget
{
public:
    using RoundedWidget::RoundedWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Counts before the base class paints, so a paint event is counted whatever the base class
        // does with it.
        ++paints;
        RoundedWidget::paintEvent(event);
    }
};

// Both stops have the same colour, so the brush is a gradient by type but paints one flat colour
// that can be compared pixel by pixel. The object bounding mode stretches it over whatever shape
// is painted.
QBrush gradientBrush(const QColor& color)
{
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, color);
    return QBrush(gradient);
}

} // namespace

void TestAnimatedWidgets::initTestCase()
{
    QVERIFY(UiTest::registerApplicationFonts());
    // The pixel values in the tests below are meant for a zoom of 100, so this has to hold before
    // the first of them runs.
    QCOMPARE(MetricManager::instance()->setZoom(100, true), 100);
}

void TestAnimatedWidgets::expandingButtonStartsClosedAndOpens()
{
    // Declared before the expanding button and therefore destroyed after it. In the other order
    // the parent would delete a child that lives on the stack.
    QWidget parent;
    parent.resize(300, 400);
    auto* button = new QPushButton(QStringLiteral("Details"));
    auto* content = new QWidget;
    ExpandingButton expanding(button, content, &parent);
    QCOMPARE(content->maximumHeight(), 0);
    QVERIFY(button->isCheckable());
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);

    // Opening goes to the parent's height when the expanded height is larger, one millisecond per pixel.
    expanding.setExpandedHeight(1000);
    // A new expanded height must not open a closed button.
    QCOMPARE(content->maximumHeight(), 0);
    button->setChecked(true);
    QPropertyAnimation* animation = animationOf(expanding);
    QVERIFY(animation);
    QCOMPARE(animation->state(), QAbstractAnimation::Running);
    // The target is the smaller of 1000 and the parent's 400, and 400 pixels take 400
    // milliseconds. Half the time gives 200 below, which also shows that the height grows evenly.
    QCOMPARE(animation->endValue().toInt(), 400);
    QCOMPARE(animation->duration(), 400);
    animation->setCurrentTime(200);
    QCOMPARE(content->maximumHeight(), 200);
    finish(animation);
    QCOMPARE(animation->state(), QAbstractAnimation::Stopped);
    // Once the animation has ended, the limit rises from the 400 it ran to up to the full expanded
    // height.
    QCOMPARE(content->maximumHeight(), 1000);

    // A smaller expanded height is the target itself.
    button->setChecked(false);
    finish(animation);
    QCOMPARE(content->maximumHeight(), 0);
    // Set while closed, so it takes effect with the next opening. With 120 below the parent's 400,
    // the end value and the final limit are the same.
    expanding.setExpandedHeight(120);
    button->setChecked(true);
    QCOMPARE(animation->endValue().toInt(), 120);
    finish(animation);
    QCOMPARE(content->maximumHeight(), 120);
}

void TestAnimatedWidgets::expandingButtonReversesWhenUncheckedWhileOpening()
{
    QWidget parent;
    parent.resize(300, 400);
    auto* button = new QPushButton(QStringLiteral("Details"));
    auto* content = new QWidget;
    ExpandingButton expanding(button, content, &parent);
    expanding.setExpandedHeight(200);

    button->setChecked(true);
    QPropertyAnimation* animation = animationOf(expanding);
    // Stops halfway, at 100 of 200, so the following uncheck meets an animation that is still
    // running.
    animation->setCurrentTime(100);
    QCOMPARE(content->maximumHeight(), 100);
    button->setChecked(false);
    QCOMPARE(animation->state(), QAbstractAnimation::Running);
    // The same animation turns round and runs back from where it is, so the content does not jump
    // to full height first.
    QCOMPARE(animation->direction(), QAbstractAnimation::Backward);
    finish(animation);
    QCOMPARE(animation->state(), QAbstractAnimation::Stopped);
    QCOMPARE(content->maximumHeight(), 0);
}

// With no parent there is no height to cap the target, so the expanded height of 80 is the end
// value directly.
void TestAnimatedWidgets::expandingButtonWithoutParentOpensToExpandedHeight()
{
    auto* button = new QPushButton(QStringLiteral("Details"));
    auto* content = new QWidget;
    ExpandingButton expanding(button, content);
    expanding.setExpandedHeight(80);
    button->setChecked(true);
    QPropertyAnimation* animation = animationOf(expanding);
    QCOMPARE(animation->endValue().toInt(), 80);
    finish(animation);
    QCOMPARE(content->maximumHeight(), 80);
}

void TestAnimatedWidgets::expandingButtonFollowsExpandedHeightAndLock()
{
    auto* button = new QPushButton(QStringLiteral("Details"));
    button->setCheckable(true);
    button->setChecked(true);
    auto* content = new QWidget;
    // The button is made checkable and checked before it is handed over, because the starting
    // state is taken from it. No expanded height is set yet, so the content has no limit.
    ExpandingButton expanding(button, content);
    // A button that starts checked starts open.
    QCOMPARE(content->maximumHeight(), QWIDGETSIZE_MAX);
    expanding.setExpandedHeight(90);
    // While open, a new height applies at once and without an animation.
    QCOMPARE(content->maximumHeight(), 90);

    button->setChecked(false);
    finish(animationOf(expanding));
    QCOMPARE(content->maximumHeight(), 0);
    expanding.setExpandedHeight(70);
    QCOMPARE(content->maximumHeight(), 0);

    // Locking opens the content to the 70 set while it was closed, although the button is
    // unchecked, and takes away the means to close it. Unlocking gives the button back; the height
    // after that is not tested.
    expanding.setExpansionLocked(true);
    QVERIFY(!button->isCheckable());
    QVERIFY(!button->isEnabled());
    QCOMPARE(content->maximumHeight(), 70);
    expanding.setExpansionLocked(false);
    QVERIFY(button->isCheckable());
    QVERIFY(button->isEnabled());
}

void TestAnimatedWidgets::expandingButtonDecorator()
{
    ExpandingButton plain(new QPushButton, new QWidget);
    // No colour was passed, so there must be no decorator; passing one, as below, creates exactly
    // one.
    QVERIFY(decoratorsOf(plain).isEmpty());

    ExpandingButton decorated(new QPushButton, new QWidget, nullptr, Qt::red);
    decorated.resize(100, 60);
    // The widget is never shown, so its layout would not run by itself and the decorator's width
    // of 100 would not be set.
    decorated.layout()->activate();
    const QList<ExpandingButtonDecorator*> decorators = decoratorsOf(decorated);
    QCOMPARE(decorators.size(), 1);
    ExpandingButtonDecorator* decorator = decorators.first();
    QCOMPARE(decorator->height(), 12);
    QCOMPARE(decorator->barHeight(), 3);

    QCOMPARE(decorator->width(), 100);
    const QImage image = UiTest::renderAlone(decorator);
    UiTest::saveRendering(image, QStringLiteral("expandingbuttondecorator"));
    // The bar is 3 high at the bottom of 12 rows, so rows 9 to 11 are red and row 8 is still
    // background. Sideways it is inset by 12, which makes 12 to 87 the red columns of 100.
    QCOMPARE(image.pixelColor(50, 11), QColor(Qt::red));
    QCOMPARE(image.pixelColor(50, 9), QColor(Qt::red));
    QCOMPARE(image.pixelColor(50, 8), QColor(Qt::white));
    QCOMPARE(image.pixelColor(11, 11), QColor(Qt::white));
    QCOMPARE(image.pixelColor(12, 11), QColor(Qt::red));
    QCOMPARE(image.pixelColor(88, 11), QColor(Qt::white));

    // The sizes follow the zoom.
    MetricManager::instance()->setZoom(150, true);
    QCOMPARE(decorator->height(), 18);
    QCOMPARE(decorator->barHeight(), 5);
    // The metric manager is shared by the whole test program, so the zoom goes back to 100 for the
    // tests that follow.
    MetricManager::instance()->setZoom(100, true);
    QCOMPARE(decorator->height(), 12);
}

void TestAnimatedWidgets::expandingButtonTakesWindowTitleAsCaption()
{
    auto* button = new QPushButton;
    ExpandingButton expanding(button, new QWidget);
    // The window title is the only text given; the button was created without a caption.
    expanding.setWindowTitle(QStringLiteral("Weitere Angaben"));
    QCOMPARE(button->text(), QStringLiteral("Weitere Angaben"));
}

void TestAnimatedWidgets::splitterHandleFadesInAndOut()
{
    HoverSplitter splitter(Qt::Horizontal);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    // QSplitter keeps a hidden handle at index 0, so the one between the two widgets has index 1.
    auto* handle = qobject_cast<HoverSplitterHandle*>(splitter.handle(1));
    QVERIFY(handle);
    QVERIFY(handle->testAttribute(Qt::WA_Hover));
    QCOMPARE(handle->hoverState(), int(HoverSplitterHandle::Hidden));

    QHoverEvent enter(QEvent::HoverEnter, QPointF(1, 1), QPointF(1, 1), QPointF(-1, -1));
    // sendEvent delivers before it returns, so the fading state can be checked directly. The end
    // of the fade needs the event loop, which QTRY_COMPARE keeps running while it waits.
    QApplication::sendEvent(handle, &enter);
    QCOMPARE(handle->hoverState(), int(HoverSplitterHandle::FadingIn));
    QTRY_COMPARE(handle->hoverState(), int(HoverSplitterHandle::Shown));

    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(1, 1));
    QApplication::sendEvent(handle, &leave);
    QCOMPARE(handle->hoverState(), int(HoverSplitterHandle::FadingOut));
    // Entering again while fading out turns back without waiting for the end.
    QApplication::sendEvent(handle, &enter);
    QCOMPARE(handle->hoverState(), int(HoverSplitterHandle::FadingIn));
    QApplication::sendEvent(handle, &leave);
    QTRY_COMPARE(handle->hoverState(), int(HoverSplitterHandle::Hidden));
}

void TestAnimatedWidgets::splitterHandlePaintsOnlyWithGradient()
{
    HoverSplitter splitter(Qt::Horizontal);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.setHandleWidth(12);
    splitter.resize(200, 60);
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    auto* handle = qobject_cast<HoverSplitterHandle*>(splitter.handle(1));
    QVERIFY(handle);
    QVERIFY(handle->width() >= 12);
    QPalette palette = handle->palette();
    // Both groups are set so that the result does not depend on whether the test window gets the
    // focus.
    palette.setBrush(QPalette::Active, QPalette::Window, gradientBrush(Qt::red));
    palette.setBrush(QPalette::Inactive, QPalette::Window, gradientBrush(Qt::red));
    handle->setPalette(palette);

    // Never entered: nothing.
    QImage image = UiTest::renderAlone(handle, Qt::blue);
    // The pair of -1 stands for no column that differs from the blue background.
    QCOMPARE(UiTest::inkColumns(image, Qt::blue), qMakePair(-1, -1));

    // Pressed: the gradient at full strength even while hidden.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(handle->isPressed());
    QCOMPARE(handle->hoverState(), int(HoverSplitterHandle::Hidden));
    image = UiTest::renderAlone(handle, Qt::blue);
    UiTest::saveRendering(image, QStringLiteral("hoversplitterhandle-pressed"));
    QCOMPARE(image.pixelColor(3, 10), QColor(Qt::red));
    QCOMPARE(image.pixelColor(handle->width() - 3, 50), QColor(Qt::red));
    // The outermost column shows the palette's dark colour as an edge line, which is why the
    // gradient is sampled from column 3.
    QCOMPARE(image.pixelColor(0, 10).rgb(), palette.color(QPalette::Dark).rgb());
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!handle->isPressed());

    // A plain brush never paints, not even when pressed.
    palette.setBrush(QPalette::Active, QPalette::Window, QBrush(Qt::red));
    palette.setBrush(QPalette::Inactive, QPalette::Window, QBrush(Qt::red));
    handle->setPalette(palette);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
    image = UiTest::renderAlone(handle, Qt::blue);
    QCOMPARE(UiTest::inkColumns(image, Qt::blue), qMakePair(-1, -1));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, 5));
}

// Compares three splitters: neighbours of fixed width, freely sizable ones, and a vertical
// splitter. QMargins lists left, top, right, bottom, so the margins lie across the handle in both
// orientations.
void TestAnimatedWidgets::splitterHandleMargins()
{
    HoverSplitter fixed(Qt::Horizontal);
    for (int i = 0; i < 2; ++i) {
        auto* widget = new QWidget;
        // Two fixed widgets leave the handle nothing to move, and such a handle is expected to
        // have no margins.
        widget->setFixedWidth(100);
        fixed.addWidget(widget);
    }
    HoverSplitter free(Qt::Horizontal);
    free.addWidget(new QWidget);
    free.addWidget(new QWidget);
    HoverSplitter vertical(Qt::Vertical);
    vertical.addWidget(new QWidget);
    vertical.addWidget(new QWidget);
    for (HoverSplitter* splitter : { &fixed, &free, &vertical }) {
        splitter->resize(300, 300);
        splitter->show();
        QVERIFY(QTest::qWaitForWindowExposed(splitter));
        // The margins are worked out again whenever the handle moves.
        QMoveEvent move(QPoint(1, 0), QPoint(0, 0));
        QApplication::sendEvent(splitter->handle(1), &move);
    }
    QCOMPARE(fixed.handle(1)->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(free.handle(1)->contentsMargins(), QMargins(4, 0, 4, 0));
    QCOMPARE(vertical.handle(1)->contentsMargins(), QMargins(0, 4, 0, 4));
}

void TestAnimatedWidgets::linkButtonMinimumSize()
{
    LinkButton link(QStringLiteral("Mehr erfahren"));
    link.setFont(UiTest::testFont(13));
    link.setContentsMargins(3, 2, 5, 4);
    QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    const QFontMetrics metrics(link.font());
    // The hint is the text plus the contents margins: 3 and 5 sideways, 2 and 4 in height. The
    // font is read back from the link, so the numbers hold for whichever font is in use.
    QCOMPARE(link.minimumSizeHint(), QSize(3 + metrics.horizontalAdvance(link.text()) + 5, 2 + metrics.height() + 4));

    QPixmap pixmap(30, 30);
    pixmap.fill(Qt::red);
    link.setIcon(QIcon(pixmap));
    link.setIconSize(QSize(30, 30));
    // The icon adds its 30 and a gap of 4 to the width. The height follows the taller part, here
    // the icon, and not the sum.
    QCOMPARE(link.minimumSizeHint(), QSize(3 + metrics.horizontalAdvance(link.text()) + 34 + 5, 2 + 30 + 4));
}

void TestAnimatedWidgets::linkButtonUnderlinesOnlyWhileHoveredAndEnabled()
{
    LinkButton link(QStringLiteral("Mehr erfahren"));
    link.setFont(UiTest::testFont(13));
    // The extra ten pixels leave room around the text, so the underline is not cut off.
    link.resize(link.minimumSizeHint() + QSize(10, 10));

    const QImage normal = UiTest::renderAlone(&link);
    // Sets the flag that Qt itself uses for hovering, which makes the test independent of the real
    // mouse position.
    link.setAttribute(Qt::WA_UnderMouse, true);
    const QImage hovered = UiTest::renderAlone(&link);
    UiTest::saveRendering(hovered, QStringLiteral("linkbutton-hovered"));
    QVERIFY(normal != hovered);
    // The underline adds ink below the text, nothing else changes.
    int changedRows = 0;
    // Counts rows with at least one changed pixel, leaving a row at its first difference. One to
    // three rows allow for the line thickness of different fonts; more would mean that the text
    // itself had changed.
    for (int y = 0; y < normal.height(); ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            if (normal.pixel(x, y) != hovered.pixel(x, y)) {
                ++changedRows;
                break;
            }
        }
    }
    QVERIFY(changedRows >= 1 && changedRows <= 3);

    link.setEnabled(false);
    const QImage disabledHovered = UiTest::renderAlone(&link);
    link.setAttribute(Qt::WA_UnderMouse, false);
    // A disabled link must look the same with and without the mouse over it.
    QCOMPARE(disabledHovered, UiTest::renderAlone(&link));
}

void TestAnimatedWidgets::linkButtonPlacesIconAfterText()
{
    LinkButton link(QStringLiteral("Hilfe"));
    link.setFont(UiTest::testFont(13));
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::red);
    link.setIcon(QIcon(pixmap));
    link.setIconSize(QSize(10, 10));
    link.resize(120, 30);

    // Returns the first column with red at row 15, the middle of the 30 pixel height, or -1 if
    // there is none. A missing icon therefore fails both comparisons below.
    const auto redColumns = [&link] {
        const QImage image = UiTest::renderAlone(&link);
        int first = -1;
        for (int x = 0; x < image.width() && first < 0; ++x) {
            if (image.pixelColor(x, 15) == QColor(Qt::red))
                first = x;
        }
        return first;
    };
    QCOMPARE(redColumns(), 0);
    link.setIconAfterText(true);
    QVERIFY(link.iconAfterText());
    const int textWidth = QFontMetrics(link.font()).horizontalAdvance(link.text());
    // The icon may start no earlier than where the text ends; the exact gap is left open.
    QVERIFY(redColumns() >= textWidth);
}

void TestAnimatedWidgets::roundedWidgetPaintsCorners()
{
    RoundedWidget widget;
    widget.resize(60, 40);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::red);
    // Window and dark colour are both red, so a frame line cannot be told from the fill at the
    // sampled points.
    palette.setColor(QPalette::Dark, Qt::red);
    widget.setPalette(palette);
    widget.setCornerSize(0, 30);

    const QImage image = UiTest::renderAlone(&widget);
    // Only corner 0, at the top left, is rounded, so the background shows there, while the same
    // spot at the top right is filled.
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::white));
    QCOMPARE(image.pixelColor(58, 1), QColor(Qt::red));
    QCOMPARE(image.pixelColor(58, 38), QColor(Qt::red));
    QCOMPARE(image.pixelColor(30, 20), QColor(Qt::red));
    QCOMPARE(widget.cornerSize(0), 30);
    QCOMPARE(widget.cornerSize(1), 0);
}

void TestAnimatedWidgets::roundedWidgetRepaintsOnlyOnChange()
{
    CountingRoundedWidget widget;
    widget.resize(60, 40);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // The first paint has to be over before counting starts, or it would be mistaken for a repaint
    // caused by the setter.
    QTRY_VERIFY(widget.paints > 0);

    int before = widget.paints;
    // The corner size is 0 from the start, so this sets no new value. The event loop then runs to
    // deliver a paint if one had been posted.
    widget.setCornerSize(2, 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(widget.paints, before);

    widget.setCornerSize(2, 10);
    QTRY_VERIFY(widget.paints > before);

    before = widget.paints;
    widget.setCornerSize(2, 10);
    QCoreApplication::processEvents();
    QCOMPARE(widget.paints, before);
    // The overload without an index behaves differently: the test expects a repaint from it even
    // when the value is repeated.
    widget.setCornerSize(10);
    QTRY_VERIFY(widget.paints > before);
    before = widget.paints;
    widget.setCornerSize(10);
    QTRY_VERIFY(widget.paints > before);
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestAnimatedWidgets)
#include "tst_animatedwidgets.moc"
