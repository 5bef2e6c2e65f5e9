// ctest-labels: widget
#include "clickemitter.h"
#include "focusinselector.h"
#include "metricmanager.h"
#include "popupmenumover.h"

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Delivers the event synchronously and straight to the receiver, so its event filters have run
// when this returns. No window, focus or real pointer is involved, and a plain QObject can be the
// receiver.
void sendMouse(QObject* receiver, QEvent::Type type, Qt::MouseButton button)
{
    QMouseEvent event(type, QPointF(1, 1), QPointF(1, 1), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &event);
}

// Records the four signals of one emitter. The spies count only what is emitted after their
// construction, so build this before sending events.
struct Spies
{
    explicit Spies(ClickEmitter* emitter)
        : pressed(emitter, &ClickEmitter::pressed)
        , released(emitter, &ClickEmitter::released)
        , clicked(emitter, &ClickEmitter::clicked)
        , doubleClicked(emitter, &ClickEmitter::doubleClicked)
    { }
    // The order is pressed, released, clicked, double clicked. Comparing the whole list also
    // catches a signal that should have stayed silent: { 2, 2, 1, 0 } means two presses and
    // releases but a single click.
    QList<int> counts() const
    {
        return { int(pressed.count()), int(released.count()), int(clicked.count()), int(doubleClicked.count()) };
    }

    QSignalSpy pressed;
    QSignalSpy released;
    QSignalSpy clicked;
    QSignalSpy doubleClicked;
};

} // namespace

class TestEventHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clickEmitterReportsClicks();
    void clickEmitterFiltersButtonsAndCanBeDisabled();
    void popupMenuOpensAboveButton();
    void focusByMouseSelectsAll();
};

void TestEventHelpers::clickEmitterReportsClicks()
{
    QWidget first;
    QWidget second;
    // The filter value 1 equals Qt::LeftButton.
    ClickEmitter emitter(&first, 1);
    QCOMPARE(emitter.objectName(), QStringLiteral("ClickEmitter"));
    emitter.installOn(&second);
    // A null target must be tolerated and leave the two existing targets working.
    emitter.installOn(nullptr);
    Spies spies(&emitter);

    sendMouse(&first, QEvent::MouseButtonPress, Qt::LeftButton);
    sendMouse(&first, QEvent::MouseButtonRelease, Qt::LeftButton);
    QCOMPARE(spies.counts(), QList<int>({ 1, 1, 1, 0 }));

    // Pressed on one object, released on the other: no click.
    sendMouse(&first, QEvent::MouseButtonPress, Qt::LeftButton);
    // The release is still reported, so the counts go from { 1, 1, 1, 0 } to { 2, 2, 1, 0 }; only
    // the click is withheld.
    sendMouse(&second, QEvent::MouseButtonRelease, Qt::LeftButton);
    QCOMPARE(spies.counts(), QList<int>({ 2, 2, 1, 0 }));

    // A double click forgets the press, so the release that follows is no click.
    sendMouse(&second, QEvent::MouseButtonPress, Qt::LeftButton);
    // The double click raises its own counter and not the one for presses, which stands at 3 from
    // the line before.
    sendMouse(&second, QEvent::MouseButtonDblClick, Qt::LeftButton);
    sendMouse(&second, QEvent::MouseButtonRelease, Qt::LeftButton);
    QCOMPARE(spies.counts(), QList<int>({ 3, 3, 1, 1 }));

    // Real clicks on a shown widget arrive as well, and the widget still gets them.
    QPushButton button(QStringLiteral("Knopf"));
    emitter.installOn(&button);
    QSignalSpy buttonClicked(&button, &QPushButton::clicked);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(spies.clicked.count(), 2);
    // The button's own signal fires only if the emitter's filter passes the events on instead of
    // consuming them.
    QCOMPARE(buttonClicked.count(), 1);
}

void TestEventHelpers::clickEmitterFiltersButtonsAndCanBeDisabled()
{
    QObject target;
    ClickEmitter rightOnly(&target, Qt::RightButton);
    Spies right(&rightOnly);
    // Three emitters watch the same target, so each must let events through for the others. The
    // filter 0 accepts every button, while the default-constructed emitter has to behave like a
    // left-button filter.
    ClickEmitter every(&target, 0);
    Spies all(&every);
    ClickEmitter defaultFilter;
    defaultFilter.installOn(&target);
    Spies left(&defaultFilter);

    sendMouse(&target, QEvent::MouseButtonPress, Qt::LeftButton);
    sendMouse(&target, QEvent::MouseButtonRelease, Qt::LeftButton);
    QCOMPARE(right.counts(), QList<int>({ 0, 0, 0, 0 }));
    QCOMPARE(left.counts(), QList<int>({ 1, 1, 1, 0 }));
    sendMouse(&target, QEvent::MouseButtonPress, Qt::RightButton);
    sendMouse(&target, QEvent::MouseButtonRelease, Qt::RightButton);
    QCOMPARE(right.counts(), QList<int>({ 1, 1, 1, 0 }));
    QCOMPARE(left.counts(), QList<int>({ 1, 1, 1, 0 }));
    // One left and one right click have been sent, and the unfiltered emitter has seen both.
    QCOMPARE(all.counts(), QList<int>({ 2, 2, 2, 0 }));

    every.setEnabled(false);
    QVERIFY(!every.isEnabled());
    // The middle button would pass the filter 0, so unchanged counts can only come from the
    // emitter being disabled.
    sendMouse(&target, QEvent::MouseButtonPress, Qt::MiddleButton);
    sendMouse(&target, QEvent::MouseButtonRelease, Qt::MiddleButton);
    QCOMPARE(all.counts(), QList<int>({ 2, 2, 2, 0 }));
    every.setEnabled(true);
    // A double click counts even without a preceding press, and re-enabling needs no new
    // installation on the target.
    sendMouse(&target, QEvent::MouseButtonDblClick, Qt::MiddleButton);
    QCOMPARE(all.counts(), QList<int>({ 2, 2, 2, 1 }));
}

void TestEventHelpers::popupMenuOpensAboveButton()
{
    QWidget window;
    window.setGeometry(100, 100, 400, 400);
    auto* button = new QPushButton(QStringLiteral("Neu"), &window);
    button->setGeometry(200, 300, 120, 30);
    auto* menu = new QMenu(button);
    for (const char* text : { "Erste Aktion mit langem Namen", "Zweite", "Dritte" })
        menu->addAction(QString::fromLatin1(text));
    PopupMenuMover mover;
    // The filter has to be in place before popup(), as it can only react to events sent while the
    // menu opens.
    menu->installEventFilter(&mover);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Asks for a place directly below the button, so the menu ends up above it only if the mover
    // steps in.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    QVERIFY(menu->isVisible());
    const QPoint buttonTopLeft = button->mapToGlobal(QPoint(0, 0));
    const QRect menuRect = menu->geometry();
    // QRect::right() is left + width - 1, hence the - 1: a button starting at x = 300 with width
    // 120 ends at 419. The right edges line up, whatever the width of the menu.
    QCOMPARE(menuRect.right(), buttonTopLeft.x() + button->width() - 1);
    // bottom() + 1 is the first row below the menu. With the button's top at 400 and scale(6)
    // giving 6, it must be 394.
    QCOMPARE(menuRect.bottom() + 1, buttonTopLeft.y() - MetricManager::instance()->scale(6));
    menu->hide();

    // A menu that does not belong to a push button is left where it was asked to open.
    QMenu loose;
    loose.addAction(QStringLiteral("Aktion"));
    loose.installEventFilter(&mover);
    loose.popup(QPoint(150, 150));
    QCOMPARE(loose.pos(), QPoint(150, 150));
    loose.hide();
}

void TestEventHelpers::focusByMouseSelectsAll()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(QStringLiteral("Anfang"));
    auto* field = new QLineEdit(QStringLiteral("Betrag 12,50"));
    layout->addWidget(first);
    layout->addWidget(field);
    FocusInSelector selector;
    field->installEventFilter(&selector);
    window.show();
    // Waits for activation and not just exposure, because a widget gets keyboard focus only in the
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    QTRY_VERIFY(field->hasFocus());
    // The line edit itself selects on Tab; no selection may be scheduled on top of that.
    field->deselect();
    // Runs the event loop briefly, so that a selection queued by the filter would show up before
    // the check.
    QTest::qWait(10);
    QVERIFY(!field->hasSelectedText());

    // Focus has to leave the field first; clicking a field that already has it causes no focus-in
    // event.
    first->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(first->hasFocus());
    // The click itself puts the cursor into the text and drops any selection, so selecting
    // everything has to happen afterwards. The next check therefore polls instead of comparing at
    // once.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2));
    QTRY_COMPARE(field->selectedText(), field->text());
}

QTEST_MAIN(TestEventHelpers)
#include "tst_eventhelpers.moc"
