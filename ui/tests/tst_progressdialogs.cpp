// ctest-labels: widget
#include "progressdlg.h"
#include "progressoverlay.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

// Checks the progress dialog and the overlay, which share the same calls for range, progress,
// message and cancelling. Escape, the cancel button and closing the window only request a cancel:
// they emit cancelRequested() and set wasCancelled(), and the owner ends the dialog with accept()
// or done(). Both delete themselves once ended, so tests that end one hold it in a QPointer, while
// one kept on the stack and shown has that attribute switched off. Child widgets are found by
// their object names, which makes those names part of what is tested.
class TestProgressDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escapeRequestsCancelAndStaysOpen();
    void stepWrapsToMiddle_data();
    void stepWrapsToMiddle();
    void setProgressDeliversQueuedClick();
    void childrenAndMessage();
    void overlayCoversParent();
    void overlayCancelButton();
};

void TestProgressDialogs::escapeRequestsCancelAndStaysOpen()
{
    QPointer<ProgressDlg> dialog(new ProgressDlg(nullptr, "Bitte warten", "Daten werden geladen", "logo", true));
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!dialog->isModal());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(!dialog->wasCancelled());
    // Counts requests over the whole test: one each for Escape, the button and the window's close.
    QSignalSpy cancel(dialog.data(), &ProgressDlg::cancelRequested);

    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(cancel.count(), 1);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->wasCancelled());

    dialog->hide();
    dialog->show();
    // Showing the dialog again clears the flag, so it can be reused after a cancel.
    QVERIFY(!dialog->wasCancelled());

    // The cancel button reaches the same place.
    auto* button = dialog->findChild<QAbstractButton*>();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("&Abbrechen"));
    button->click();
    QCOMPARE(cancel.count(), 2);
    QVERIFY(dialog->wasCancelled());

    // Closing the window is a cancel request too; the owner ends the dialog with done().
    dialog->close();
    QCOMPARE(cancel.count(), 3);
    QVERIFY(dialog->isVisible());
    dialog->accept();
    // The dialog is deleted through a deferred delete event. No event loop runs here to deliver
    // it, so it is sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
}

// A step at the maximum goes back to the minimum plus half the span, not to the minimum itself.
void TestProgressDialogs::stepWrapsToMiddle_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside the range") << 0 << 10 << 3 << 4;
    QTest::newRow("at the end") << 0 << 10 << 10 << 5;
    // The span is 5, half of it is 2 in whole numbers, and 2 plus 2 is 4.
    QTest::newRow("odd span") << 2 << 7 << 7 << 4;
    // The span is 9, half of it is 4, and -9 plus 4 is -5. Halving the sum of the limits would
    // give -4.
    QTest::newRow("negative range") << -9 << 0 << 0 << -5;
}

void TestProgressDialogs::stepWrapsToMiddle()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(int, expected);
    ProgressDlg dialog(nullptr, "Titel", "Text", "logo", false);
    dialog.setRange(minimum, maximum);
    dialog.setProgress(value);
    dialog.step();
    QCOMPARE(dialog.findChild<QProgressBar*>("m_progressBar")->value(), expected);
}

void TestProgressDialogs::setProgressDeliversQueuedClick()
{
    ProgressDlg dialog(nullptr, "Titel", "Text", "logo", true);
    // The dialog lives on the stack, so it must not delete itself when closed.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* button = dialog.findChild<QAbstractButton*>();
    // The click is only queued, as a user's click is while the program is busy; the flag must
    // still be clear in the next line.
    QVERIFY(QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection));
    QVERIFY(!dialog.wasCancelled());
    // setProgress() has to process pending events, otherwise a long task without an event loop
    // could never be cancelled.
    dialog.setProgress(1);
    QVERIFY(dialog.wasCancelled());

    ProgressOverlay overlay(nullptr, "Titel", "Text", "logo", true);
    overlay.setAttribute(Qt::WA_DeleteOnClose, false);
    overlay.show();
    QVERIFY(QMetaObject::invokeMethod(overlay.findChild<QAbstractButton*>(), "click", Qt::QueuedConnection));
    overlay.setProgress(1);
    QVERIFY(overlay.wasCancelled());
}

void TestProgressDialogs::childrenAndMessage()
{
    ProgressDlg dialog(nullptr, "Titel", "Erste Nachricht", "logo", false);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Titel"));
    QVERIFY(dialog.findChild<QLabel*>("logo"));
    QVERIFY(dialog.findChild<QLayout*>("m_mainLayout"));
    // The last constructor argument is false, so there is no cancel button at all.
    QCOMPARE(dialog.findChild<QAbstractButton*>(), nullptr);
    auto* message = dialog.findChild<QLabel*>("m_message");
    QCOMPARE(message->text(), QStringLiteral("Erste Nachricht"));
    dialog.setMessage("Zweite Nachricht");
    QCOMPARE(message->text(), QStringLiteral("Zweite Nachricht"));
    QVERIFY(!dialog.findChild<QProgressBar*>("m_progressBar")->isTextVisible());
}

void TestProgressDialogs::overlayCoversParent()
{
    QWidget window;
    window.setGeometry(120, 90, 500, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPointer<ProgressOverlay> overlay(new ProgressOverlay(&window, "Titel", "Bitte warten", "logo", false));
    overlay->setRange(0, 5);
    overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(overlay));
    // The overlay is a window of its own, so its position is in screen coordinates and is compared
    // with the window's area without the frame.
    QCOMPARE(overlay->pos(), window.geometry().topLeft());
    QCOMPARE(overlay->size(), window.size());
    // Half of the window's width of 500.
    QCOMPARE(overlay->findChild<QProgressBar*>("m_progressBar")->maximumWidth(), 250);
    QVERIFY(overlay->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(overlay->findChild<QLabel*>("m_message")->wordWrap());
    overlay->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(overlay.isNull());
}

void TestProgressDialogs::overlayCancelButton()
{
    QWidget window;
    window.resize(400, 300);
    // Belongs to the window, which deletes it at the end of the test because nothing here ends it.
    auto* overlay = new ProgressOverlay(&window, "Titel", "Text", "logo", true);
    overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(overlay));
    QSignalSpy cancel(overlay, &ProgressOverlay::cancelRequested);
    QTest::keyClick(overlay, Qt::Key_Escape);
    QCOMPARE(cancel.count(), 1);
    QVERIFY(overlay->isVisible());
    QVERIFY(overlay->wasCancelled());
    auto* button = overlay->findChild<QAbstractButton*>();
    QCOMPARE(button->property("type").toInt(), 1);
    // The button takes the focus by mouse only, not with the Tab key.
    QCOMPARE(button->focusPolicy(), Qt::ClickFocus);
    button->click();
    // Escape gave the first request and the click the second; the earlier request does not block a
    // later one.
    QCOMPARE(cancel.count(), 2);
}

QTEST_MAIN(TestProgressDialogs)
#include "tst_progressdialogs.moc"
