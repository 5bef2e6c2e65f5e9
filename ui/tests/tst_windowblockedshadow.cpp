// ctest-labels: widget
#include "windowblockedshadow.h"

#include <QDialog>
#include <QTest>

namespace {

// The dialog has no parent, so the caller owns it. Application modality makes it block every other
// window while shown, which sends those windows the blocked event the shadow reacts to.
QDialog* modalDialog()
{
    auto* dialog = new QDialog;
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->resize(100, 80);
    return dialog;
}

} // namespace

class TestWindowBlockedShadow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void coversWindowWhileNestedDialogsBlockIt();
    void windowBlockedBeforeShownShowsShadowAtShow();
    void extraUnblockDoesNotGoNegative();
    void dialogClosedBeforeShadowAppearsLeavesNoShadow();
};

void TestWindowBlockedShadow::coversWindowWhileNestedDialogsBlockIt()
{
    QWidget window;
    window.resize(300, 200);
    // The shadow belongs to the window and is deleted with it, so the tests keep a plain pointer.
    auto* shadow = new WindowBlockedShadow(&window);
    QCOMPARE(shadow->objectName(), QStringLiteral("WindowBlockedShadow"));
    QCOMPARE(shadow->parentWidget(), &window);
    QCOMPARE(shadow->focusPolicy(), Qt::NoFocus);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(shadow->isHidden());

    std::unique_ptr<QDialog> first(modalDialog());
    first->show();
    // The shadow appears from the event loop rather than within the dialog's show(), so the check
    // has to be repeated until it holds.
    QTRY_VERIFY(shadow->isVisible());
    QCOMPARE(shadow->geometry(), window.rect());
    QVERIFY(!shadow->pixmap().isNull());
    // The picture is the window darkened by black of alpha 130.
    const QColor darkened = shadow->pixmap().toImage().pixelColor(5, 5);
    // Only the lightness is compared, as the exact colour depends on the style's window
    // background.
    QVERIFY(darkened.lightness() < window.palette().color(QPalette::Window).lightness());

    std::unique_ptr<QDialog> second(modalDialog());
    second->show();
    // The shadow is already visible, so a repeating check would pass at once. The fixed wait gives
    // a wrong hide time to happen.
    QTest::qWait(20);
    QVERIFY(shadow->isVisible());
    second->hide();
    QTest::qWait(20);
    QVERIFY(shadow->isVisible());
    first->hide();
    QTRY_VERIFY(shadow->isHidden());

    // Blocking again shows it again.
    first->show();
    QTRY_VERIFY(shadow->isVisible());
    first->hide();
    QTRY_VERIFY(shadow->isHidden());
}

// The window is created while the dialog is already open, so the shadow must also appear when the
// block precedes the first show.
void TestWindowBlockedShadow::windowBlockedBeforeShownShowsShadowAtShow()
{
    std::unique_ptr<QDialog> dialog(modalDialog());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    QWidget window;
    window.resize(200, 150);
    auto* shadow = new WindowBlockedShadow(&window);
    window.show();
    QTRY_VERIFY(shadow->isVisible());
    QCOMPARE(shadow->size(), window.size());

    dialog->hide();
    QTRY_VERIFY(shadow->isHidden());
}

// The events are sent directly, without a dialog, to unbalance them on purpose. A counter that had
// dropped to -2 would only reach -1 with the next block, and the shadow would stay hidden.
void TestWindowBlockedShadow::extraUnblockDoesNotGoNegative()
{
    QWidget window;
    auto* shadow = new WindowBlockedShadow(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QEvent unblocked(QEvent::WindowUnblocked);
    QCoreApplication::sendEvent(&window, &unblocked);
    QCoreApplication::sendEvent(&window, &unblocked);
    QEvent blocked(QEvent::WindowBlocked);
    QCoreApplication::sendEvent(&window, &blocked);
    QTRY_VERIFY(shadow->isVisible());
    QCoreApplication::sendEvent(&window, &unblocked);
    QTRY_VERIFY(shadow->isHidden());
}

void TestWindowBlockedShadow::dialogClosedBeforeShadowAppearsLeavesNoShadow()
{
    QWidget window;
    window.resize(300, 200);
    auto* shadow = new WindowBlockedShadow(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Blocked and unblocked again before the event loop runs: both the showing and the hiding are
    // pending, and the window must end up without its shadow.
    std::unique_ptr<QDialog> dialog(modalDialog());
    dialog->show();
    dialog->hide();
    // Being hidden is also the starting state, so waiting for it would succeed before the pending
    // calls have run.
    QTest::qWait(50);
    QVERIFY(shadow->isHidden());
}

QTEST_MAIN(TestWindowBlockedShadow)
#include "tst_windowblockedshadow.moc"
