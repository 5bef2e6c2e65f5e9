// ctest-labels: widget
#include "qobjectbrowser.h"
#include "qobjectbrowsercontrol.h"
#include "qobjecttree.h"

#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Has one invokable, one slot and one signal, so tablesOfAnObject can tell how each kind is
// sorted. That test compares the whole methods table with "answer()", so a second Q_INVOKABLE
// added here makes it fail.
class Inspectable : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE int answer() const { return 42; }

public Q_SLOTS:
    void reset() { }

signals:
    void changed();
};

QTableWidget* table(QObjectBrowserControl* inspector, const char* name)
{
    return inspector->findChild<QTableWidget*>(QLatin1String(name));
}

// A cell without an item becomes a null string and is not skipped, so the position in the list
// stays equal to the row number. propertyRow depends on that.
QStringList column(QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

QStringList headers(QTableWidget* table)
{
    QStringList texts;
    for (int index = 0; index < table->columnCount(); ++index)
        texts.append(table->horizontalHeaderItem(index)->text());
    return texts;
}

// The row of the property in the inspector's properties table, -1 when it is not listed.
int propertyRow(QObjectBrowserControl* inspector, const QString& name)
{
    return int(column(table(inspector, "properties_table"), 1).indexOf(name));
}

// Reads the colour through the widget's own background role, since a push button uses Button where
// a plain window uses Window. The Active group is fixed, so the result does not change when the
// window gains or loses activation.
QColor background(const QWidget* widget)
{
    return widget->palette().color(QPalette::Active, widget->backgroundRole());
}

// Compares the start of the text because the auto-update button changes its ending with its state.
// "Update" does not find "Auto Update (aus)", as the match has to begin at the first character.
// Gives null when no button fits.
QPushButton* toolButton(QObjectBrowser& browser, const QString& textStart)
{
    for (QPushButton* button : browser.findChild<QToolBar*>()->findChildren<QPushButton*>()) {
        if (button->text().startsWith(textStart))
            return button;
    }
    return nullptr;
}

} // namespace

// The tests steer a QObjectBrowser or a lone QObjectBrowserControl through public calls, tool bar
// buttons and tree signals, then read the result from the inspector's labels and tables. The
// browser's model is a snapshot: objects made after the browser are unknown to it until an update,
// so the order in which windows and browser are created matters.
class TestQObjectBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void constructionAndAutoUpdate();
    void findWidgetInspectsTheClickedButton();
    void layoutHighlightsItsWidget();
    void highlightIsTakenBackOnce();
    void browseFocusWidget();
    void editingProperties();
    void tablesOfAnObject();
    void childrenAndParentNavigation();
    void objectOutsideTheTreeClearsTheInspector();
    void treeCommandsActOnWidgetsOnly();
    void inspectedWidgetDestroyedWhileHidden();
    void escapeKeepsTheInspector();
};

// QTest calls this after each test function, also when a failed check made it return early.
// Override cursors form a stack, so the loop pops until none is left; otherwise a cross cursor
// from an aborted widget search would reach the next test.
void TestQObjectBrowser::cleanup()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void TestQObjectBrowser::constructionAndAutoUpdate()
{
    QObjectBrowser browser;
    QCOMPARE(browser.objectName(), QStringLiteral("QObjectBrowser - MainWindow"));
    QCOMPARE(browser.windowTitle(), QStringLiteral("QObject Browser"));
    QVERIFY(!browser.parent());
    QVERIFY(browser.model()->indexOf(&browser).isValid());
    QVERIFY(browser.findChild<QObjectBrowserControl*>());
    QVERIFY(!browser.inspector()->isWindow());

    QPushButton* autoUpdate = toolButton(browser, "Auto Update");
    QVERIFY(autoUpdate);
    QCOMPARE(autoUpdate->text(), QStringLiteral("Auto Update (aus)"));
    QVERIFY(!browser.isAutoUpdating());
    autoUpdate->click();
    QCOMPARE(autoUpdate->text(), QStringLiteral("Auto Update (ein)"));
    QVERIFY(browser.isAutoUpdating());
    autoUpdate->click();
    QCOMPARE(autoUpdate->text(), QStringLiteral("Auto Update (aus)"));
    QVERIFY(!browser.isAutoUpdating());

    // "Update" rebuilds the tree and the name completer with it.
    QWidget window;
    // Made after the browser, so the model cannot find it until the button below triggers an
    // update.
    auto* named = new QObject(&window);
    named->setObjectName("laterName");
    QVERIFY(!browser.model()->indexOf(named).isValid());
    toolButton(browser, "Update")->click();
    QVERIFY(browser.model()->indexOf(named).isValid());
    QVERIFY(browser.nameCompleter());
    QVERIFY(browser.nameCompleter()
                ->model()
                ->match(browser.nameCompleter()->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("laterName"), 1,
                    Qt::MatchExactly)
                .size()
        == 1);
}

void TestQObjectBrowser::findWidgetInspectsTheClickedButton()
{
    QWidget mainWindow;
    auto* layout = new QVBoxLayout(&mainWindow);
    auto* button = new QPushButton(QStringLiteral("Berechnen"), &mainWindow);
    button->setObjectName("calculateButton");
    layout->addWidget(button);
    mainWindow.resize(300, 200);
    mainWindow.move(0, 0);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    // Taken before the browser exists, because inspecting the button turns its background green
    // and switches on autoFillBackground.
    const QColor buttonBackground = background(button);
    const bool buttonAutoFill = button->autoFillBackground();

    QObjectBrowser browser;
    browser.move(400, 0);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    toolButton(browser, "Find Widget")->click();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);

    // The click goes to the native window and not to the button, so it takes the same way through
    // QApplication as a real one. The position must therefore be in window coordinates.
    const QPoint inWindow = button->mapTo(&mainWindow, button->rect().center());
    QTest::mousePress(mainWindow.windowHandle(), Qt::LeftButton, {}, inWindow);
    QTest::mouseRelease(mainWindow.windowHandle(), Qt::LeftButton, {}, inWindow);

    QObjectBrowserControl* inspector = browser.inspector();
    QCOMPARE(inspector->object(), button);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(inspector->findChild<QLabel*>("class_name")->text(), QStringLiteral("QPushButton"));
    QCOMPARE(inspector->findChild<QLabel*>("base_class_name")->text(), QStringLiteral("QAbstractButton"));
    QVERIFY(propertyRow(inspector, "text") >= 0);
    QVERIFY(column(table(inspector, "slots_table"), 1).contains(QStringLiteral("click()")));
    QCOMPARE(browser.currentObject(), button);
    QCOMPARE(background(button), QColor(Qt::green));
    QVERIFY(button->autoFillBackground());

    // Hiding the browser takes the highlight back.
    browser.hide();
    QCOMPARE(background(button), buttonBackground);
    QCOMPARE(button->autoFillBackground(), buttonAutoFill);
    browser.show();
    QCOMPARE(background(button), QColor(Qt::green));
}

void TestQObjectBrowser::layoutHighlightsItsWidget()
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    QObjectBrowserControl inspector;
    const QColor original = background(&window);
    // A layout has no background of its own, so the highlight goes to the widget it manages.
    inspector.setObject(layout);
    QCOMPARE(background(&window), QColor(Qt::green));
    inspector.setObject(nullptr);
    QCOMPARE(background(&window), original);
    QVERIFY(!window.autoFillBackground());
}

void TestQObjectBrowser::highlightIsTakenBackOnce()
{
    QWidget window;
    auto* label = new QLabel(&window);
    const QColor original = background(label);
    QObjectBrowser browser;
    browser.model()->update();
    // Set while the browser is hidden, then shown: the label's own palette must survive both.
    browser.selectObject(label);
    // If showing saved the palette again while the label is already green, green would count as
    // the original and hide() would put that back.
    browser.show();
    browser.hide();
    QCOMPARE(background(label), original);
}

void TestQObjectBrowser::browseFocusWidget()
{
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    new QHBoxLayout(&window);
    window.layout()->addWidget(first);
    window.layout()->addWidget(second);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // A widget gets the application focus when its window is active, so the window has to be
    // active before setFocus() can show in QApplication::focusWidget().
    QVERIFY(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), first);

    // No focus change recorded yet: the application's focus widget.
    QObjectBrowser browser;
    toolButton(browser, "Browse Focus Widget")->click();
    QCOMPARE(browser.inspector()->object(), first);

    second->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), second);
    // Focus inside the browser is not recorded.
    browser.tree()->setFocus();
    // The browser is never shown here, so setFocus() on its tree does not move the application
    // focus. The slot is called by hand with the tree as the new focus widget, and "second" must
    // remain the recorded one.
    browser.onFocusChanged(second, browser.tree());
    browser.onBrowseFocus();
    QCOMPARE(browser.inspector()->object(), second);
}

void TestQObjectBrowser::editingProperties()
{
    QWidget window;
    window.setWindowTitle("Alt");
    window.setMinimumWidth(77);
    QObjectBrowserControl inspector;
    inspector.setObject(&window);
    QTableWidget* properties = table(&inspector, "properties_table");

    // Setting an item's text makes QTableWidget emit itemChanged as an edit by hand does, so no
    // editor has to be opened.
    properties->item(propertyRow(&inspector, "windowTitle"), 2)->setText("Neu");
    QCOMPARE(window.windowTitle(), QStringLiteral("Neu"));
    // "abc" is no number, so the width stays 77; the same cell then still takes a valid 120.
    properties->item(propertyRow(&inspector, "minimumWidth"), 2)->setText("abc");
    QCOMPARE(window.minimumWidth(), 77);
    properties->item(propertyRow(&inspector, "minimumWidth"), 2)->setText("120");
    QCOMPARE(window.minimumWidth(), 120);

    // A change made outside the inspector appears in the table after onUpdateProperties(). The
    // width of 300 is above the minimum of 120 set before, so the size is not corrected and the
    // text reads x, y, width, height.
    window.setGeometry(10, 20, 300, 200);
    inspector.onUpdateProperties();
    QCOMPARE(properties->item(propertyRow(&inspector, "geometry"), 2)->text(), QStringLiteral("10, 20, 300, 200"));
    QCOMPARE(QObjectBrowserControl::variantToText(QVariant(QStringLiteral("Text"))), QStringLiteral("Text"));
    QCOMPARE(QObjectBrowserControl::variantToText(QVariant(12)), QStringLiteral("12"));

    // Dynamic properties follow the declared ones and are editable too.
    window.setProperty("steuerjahr", 2025);
    inspector.onUpdateProperties();
    const int row = propertyRow(&inspector, "steuerjahr");
    QVERIFY(row >= 0);
    QCOMPARE(properties->item(row, 2)->text(), QStringLiteral("2025"));
    QVERIFY(properties->item(row, 2)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(properties->item(row, 1)->flags() & Qt::ItemIsEditable));
}

void TestQObjectBrowser::tablesOfAnObject()
{
    Inspectable object;
    QObjectBrowserControl inspector;
    inspector.setObject(&object);
    QTableWidget* slotsTable = table(&inspector, "slots_table");
    QTableWidget* methodsTable = table(&inspector, "methods_table");
    QCOMPARE(headers(slotsTable), QStringList({ "Type", "Slot" }));
    QCOMPARE(headers(methodsTable), QStringList({ "Type", "Slot" }));
    QCOMPARE(headers(table(&inspector, "properties_table")), QStringList({ "Type", "Name", "Value" }));
    QVERIFY(column(slotsTable, 1).contains(QStringLiteral("reset()")));
    // deleteLater() comes from QObject, so the slots table includes inherited slots.
    QVERIFY(column(slotsTable, 1).contains(QStringLiteral("deleteLater()")));
    QCOMPARE(column(methodsTable, 1), QStringList({ "answer()" }));
    QCOMPARE(column(methodsTable, 0), QStringList({ "int" }));
    QVERIFY(!column(slotsTable, 1).contains(QStringLiteral("changed()")));
    // isVisibleTo() asks whether the tab would show if the inspector were shown. The inspector
    // stays hidden here, so isVisible() would be false for any tab and prove nothing.
    QVERIFY(!inspector.findChild<QWidget*>("signals_tab")->isVisibleTo(&inspector));
    QCOMPARE(inspector.findChild<QTabWidget*>("tabWidget")->currentIndex(), 1);
}

void TestQObjectBrowser::childrenAndParentNavigation()
{
    QWidget window;
    auto* child = new QLabel(&window);
    child->setObjectName("childLabel");
    QObjectBrowserControl inspector;
    // Connected before the first setObject(), so the spy counts three changes: to the window, to
    // the child by double click and back through the parent button.
    QSignalSpy changed(&inspector, &QObjectBrowserControl::objectChanged);
    inspector.setObject(&window);
    auto* parentButton = inspector.findChild<QPushButton*>("parent_button");
    QVERIFY(!parentButton->isEnabled());
    QTableWidget* children = table(&inspector, "children_table");
    QCOMPARE(headers(children), QStringList({ "Type", "Name" }));
    QCOMPARE(column(children, 1), QStringList({ "childLabel" }));

    emit children->cellDoubleClicked(0, 1);
    QCOMPARE(inspector.object(), child);
    QVERIFY(parentButton->isEnabled());
    QCOMPARE(inspector.findChild<QLabel*>("parent_class_name")->text(), QStringLiteral("QWidget"));
    parentButton->click();
    QCOMPARE(inspector.object(), &window);
    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed.last().first().value<QObject*>(), &window);
}

void TestQObjectBrowser::objectOutsideTheTreeClearsTheInspector()
{
    QObjectBrowser browser;
    QWidget late;
    // The widget was made after the browser and is missing in its tree. Selecting it leaves the
    // inspector empty instead of showing an object the tree cannot point to.
    browser.selectObject(&late);
    QVERIFY(!browser.inspector()->object());
    QCOMPARE(browser.inspector()->findChild<QLabel*>("class_name")->text(), QString());
    browser.onUpdate();
    browser.selectObject(&late);
    QCOMPARE(browser.inspector()->object(), &late);
    QCOMPARE(browser.currentObject(), &late);
}

void TestQObjectBrowser::treeCommandsActOnWidgetsOnly()
{
    QWidget window;
    window.setObjectName("commandWindow");
    auto* plain = new QObject(&window);
    plain->setObjectName("plainObject");
    QObjectBrowser browser;
    QClipboard* clipboard = QGuiApplication::clipboard();

    browser.selectObject(&window);
    // The tree's signals are emitted directly, so the browser reacts without a context menu being
    // opened. The commands act on the object selected before.
    emit browser.tree()->copyObjectNameToClipboard();
    QCOMPARE(clipboard->text(), QStringLiteral("commandWindow"));
    emit browser.tree()->copyClassNameToClipboard();
    QCOMPARE(clipboard->text(), QStringLiteral("QWidget"));
    emit browser.tree()->showWidget();
    QVERIFY(window.isVisible());
    emit browser.tree()->hideWidget();
    QVERIFY(!window.isVisible());

    browser.selectObject(plain);
    QCOMPARE(browser.currentObject(), plain);
    // A marker text: if one of the copy commands reacted to the plain QObject, the clipboard would
    // no longer hold it.
    clipboard->setText("unverändert");
    emit browser.tree()->copyObjectNameToClipboard();
    emit browser.tree()->copyClassNameToClipboard();
    emit browser.tree()->showWidget();
    QCOMPARE(clipboard->text(), QStringLiteral("unverändert"));
}

void TestQObjectBrowser::inspectedWidgetDestroyedWhileHidden()
{
    QObjectBrowser browser;
    auto* window = new QWidget;
    browser.onUpdate();
    browser.show();
    browser.selectObject(window);
    QCOMPARE(browser.inspector()->object(), window);
    browser.hide();
    // Deleted while the browser is hidden, when the inspector still had it as its object. Showing
    // again must not restore the highlight on a widget that is gone, and both pointers have to
    // read null.
    delete window;
    browser.show();
    QVERIFY(!browser.inspector()->object());
    QCOMPARE(browser.currentObject(), nullptr);
}

void TestQObjectBrowser::escapeKeepsTheInspector()
{
    QObjectBrowser browser;
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    auto* parentButton = browser.inspector()->findChild<QPushButton*>("parent_button");
    // A key the button does not handle travels up through its parents, and a QDialog among them
    // would hide itself on Escape. The inspector has to stay visible.
    QTest::keyClick(parentButton, Qt::Key_Escape);
    QVERIFY(browser.inspector()->isVisible());
}

QTEST_MAIN(TestQObjectBrowser)
#include "tst_qobjectbrowser.moc"
