// ctest-labels: widget
#include "qapplicationaccess.h"

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QTest>

// Checks the single access object for application-wide state: the main widget, the application
// icon, the active modal widget and the override cursor. That state outlives a test function, so
// tests that register a widget on the stack set the main widget back to null before it is
// destroyed. The first test expects that no main widget has been set yet and therefore has to stay
// first.
class TestQApplicationAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mainWidgetIsForgottenWhenDeleted();
    void ownWindowIconBecomesApplicationIcon();
    void activeModalWidgetComesFirst();
    void overrideCursorIsPaired();
};

void TestQApplicationAccess::mainWidgetIsForgottenWhenDeleted()
{
    QApplicationAccess* access = QApplicationAccess::instance();
    QCOMPARE(access, QApplicationAccess::instance());
    QCOMPARE(access->mainWidget(), nullptr);
    auto* widget = new QWidget;
    access->setMainWidget(widget);
    QCOMPARE(access->mainWidget(), widget);
    // Deleted without telling the access object, which must answer null afterwards and not a
    // dangling pointer.
    delete widget;
    QCOMPARE(access->mainWidget(), nullptr);
    access->setMainWidget(nullptr);
    QCOMPARE(access->mainWidget(), nullptr);
}

void TestQApplicationAccess::ownWindowIconBecomesApplicationIcon()
{
    // Starts without an application icon, so that a widget without an icon of its own can be seen
    // to leave it empty.
    QApplication::setWindowIcon(QIcon());
    QWidget plain;
    QApplicationAccess::instance()->setMainWidget(&plain);
    QVERIFY(QApplication::windowIcon().isNull());

    QWidget withIcon;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::green);
    withIcon.setWindowIcon(QIcon(pixmap));
    QApplicationAccess::instance()->setMainWidget(&withIcon);
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::windowIcon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::green));
    QApplicationAccess::instance()->setMainWidget(nullptr);
}

void TestQApplicationAccess::activeModalWidgetComesFirst()
{
    QWidget main;
    QApplicationAccess* access = QApplicationAccess::instance();
    access->setMainWidget(&main);
    QCOMPARE(access->activeModalOrMainWidget(), &main);

    QDialog dialog;
    dialog.setModal(true);
    // Showing a modal dialog is enough to make it the active modal widget; no nested event loop is
    // needed.
    dialog.show();
    QCOMPARE(access->activeModalOrMainWidget(), &dialog);
    dialog.hide();
    QCOMPARE(access->activeModalOrMainWidget(), &main);
    access->setMainWidget(nullptr);
}

void TestQApplicationAccess::overrideCursorIsPaired()
{
    QApplicationAccess* access = QApplicationAccess::instance();
    access->setOverrideCursor(QCursor(Qt::WaitCursor));
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    access->restoreOverrideCursor();
    // Qt keeps override cursors on a stack, so one restore for one set must leave none behind.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestQApplicationAccess)
#include "tst_qapplicationaccess.moc"
