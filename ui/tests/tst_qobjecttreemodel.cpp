// ctest-labels: widget
#include "qobjecttree.h"
#include "qobjecttreeitem.h"
#include "qobjecttreemodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QStringList childTexts(const QObjectTreeModel& model, const QModelIndex& parent)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row)
        texts.append(model.index(row, 0, parent).data().toString());
    return texts;
}

// The font role may hold nothing, which counts as not bold. Validity is asked first because
// value<QFont>() on an empty variant gives a default font.
bool isBold(const QModelIndex& index)
{
    const QVariant font = index.data(Qt::FontRole);
    return font.isValid() && font.value<QFont>().weight() == QFont::Bold;
}

// The model as the item-model tester sees it: the tester wants no flags on the invalid index, which
// this model marks as enabled; everything else is the model's own.
class TestedModel : public QObjectTreeModel
{
public:
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? QObjectTreeModel::flags(index) : Qt::NoItemFlags;
    }
};

} // namespace

// The model is a snapshot of the application's widgets taken at construction and again in
// update(). The tests therefore build their widgets first, or change them and call update(), and
// compare before and after. Other top-level widgets can be in the model as well, so entries are
// found through indexOf() and not by a fixed top-level row.
class TestQObjectTreeModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayTexts_data();
    void displayTexts();
    void topLevelWidgetsAndChildren();
    void visibleWidgetsAreBold();
    void rowsKeepTheOrderOfFirstAppearance();
    void destroyedObjectStaysUntilUpdate();
    void persistentIndexesFollowTheRebuild();
    void objectNamesHoldEveryName();
    void searches();
    void outOfRangeGivesNothing();
    void rightClickMakesCurrentThenEmits();
    void currentChangeIsReported();
};

void TestQObjectTreeModel::displayTexts_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("text");
    QTest::newRow("with name") << "okButton"
                               << "QPushButton (okButton)";
    // Without a name the brackets are left out too.
    QTest::newRow("without name") << ""
                                  << "QPushButton";
}

void TestQObjectTreeModel::displayTexts()
{
    QFETCH(QString, objectName);
    QFETCH(QString, text);
    QPushButton button;
    button.setObjectName(objectName);
    QObjectTreeItem item(&button, nullptr);
    QCOMPARE(item.data(0).toString(), text);
    QVERIFY(!item.data(1).isValid());

    // An item without an object is the root. It has no parent to be counted in, so its row is 0.
    QObjectTreeItem root(nullptr, nullptr);
    QCOMPARE(root.data(0).toString(), QStringLiteral("Objects"));
    QCOMPARE(root.row(), 0);
    QObjectTreeModel model;
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Objects"));
    QVERIFY(!model.headerData(1, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QCOMPARE(model.columnCount(), 1);
}

void TestQObjectTreeModel::topLevelWidgetsAndChildren()
{
    QWidget window;
    window.setObjectName("window");
    auto* label = new QLabel(&window);
    label->setObjectName("label");
    auto* timer = new QTimer(label);
    timer->setObjectName("timer");
    TestedModel model;
    // Attached before any access, the tester checks the model's structure and its later signals
    // and reports a breach as a failure of the running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    const QModelIndex windowIndex = model.indexOf(&window);
    QVERIFY(windowIndex.isValid());
    QVERIFY(!model.parent(windowIndex).isValid());
    QCOMPARE(windowIndex.data().toString(), QStringLiteral("QWidget (window)"));
    const QModelIndex labelIndex = model.indexOf(label);
    QCOMPARE(model.parent(labelIndex), windowIndex);
    // The timer shows that objects that are not widgets are listed below their widget too.
    QCOMPARE(model.parent(model.indexOf(timer)), labelIndex);
    QCOMPARE(model.QObjectTreeModel::flags(labelIndex), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // The qualified name calls the base class version and skips the override in TestedModel, which
    // would give no flags here.
    QCOMPARE(model.QObjectTreeModel::flags(QModelIndex()), Qt::ItemIsEnabled);
    // A child widget is no top-level entry.
    QVERIFY(!childTexts(model, QModelIndex()).contains(QStringLiteral("QLabel (label)")));
}

void TestQObjectTreeModel::visibleWidgetsAreBold()
{
    QWidget hiddenWindow;
    auto* hiddenChild = new QLabel(&hiddenWindow);
    QWidget shownWindow;
    // Created before show(), so it becomes visible together with its window.
    auto* shownChild = new QLabel(&shownWindow);
    auto* object = new QObject(&shownWindow);
    shownWindow.show();
    QObjectTreeModel model;
    QVERIFY(!isBold(model.indexOf(&hiddenWindow)));
    QVERIFY(!isBold(model.indexOf(hiddenChild)));
    QVERIFY(isBold(model.indexOf(&shownWindow)));
    QVERIFY(isBold(model.indexOf(shownChild)));
    // A plain QObject has no visibility, so it is not bold even below a visible window.
    QVERIFY(!isBold(model.indexOf(object)));
    QCOMPARE(model.indexOf(shownChild).data(Qt::DecorationRole).userType(), QMetaType::QIcon);
}

void TestQObjectTreeModel::rowsKeepTheOrderOfFirstAppearance()
{
    QWidget window;
    auto* first = new QLabel(&window);
    first->setObjectName("first");
    auto* second = new QLabel(&window);
    second->setObjectName("second");
    TestedModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex windowIndex = model.indexOf(&window);
    QCOMPARE(childTexts(model, windowIndex), QStringList({ "QLabel (first)", "QLabel (second)" }));

    // Raising a widget moves it to the end of its parent's children; the tree keeps its rows.
    first->raise();
    auto* third = new QLabel(&window);
    third->setObjectName("third");
    // The new label exists already, yet the snapshot still has two rows.
    QCOMPARE(model.rowCount(windowIndex), 2);
    model.update();
    // The window's children are now second, first, third, while the expected rows are first,
    // second, third: known objects keep their place and the new one goes to the end.
    QCOMPARE(childTexts(model, windowIndex), QStringList({ "QLabel (first)", "QLabel (second)", "QLabel (third)" }));
}

void TestQObjectTreeModel::destroyedObjectStaysUntilUpdate()
{
    QWidget window;
    window.show();
    auto* doomed = new QLabel(&window);
    doomed->setObjectName("doomed");
    // Added after the window was shown, the label needs its own show() to be visible, and the bold
    // check before the deletion relies on it.
    doomed->show();
    auto* grandChild = new QObject(doomed);
    auto* survivor = new QLabel(&window);
    survivor->setObjectName("survivor");
    TestedModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex windowIndex = model.indexOf(&window);
    const QPersistentModelIndex doomedIndex = model.indexOf(doomed);
    const QPersistentModelIndex grandChildIndex = model.indexOf(grandChild);
    QVERIFY(isBold(doomedIndex));

    delete doomed;
    // After the deletion the row and its text stay, so the text must have been stored, as the
    // label can no longer be asked. Icon and bold font are gone at once.
    QCOMPARE(model.rowCount(windowIndex), 2);
    QVERIFY(doomedIndex.isValid());
    QCOMPARE(doomedIndex.data().toString(), QStringLiteral("QLabel (doomed)"));
    QVERIFY(!doomedIndex.data(Qt::DecorationRole).isValid());
    QVERIFY(!isBold(doomedIndex));
    QVERIFY(!model.indexOf(doomed).isValid());

    QSignalSpy layoutChanged(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.update();
    // The update has to arrive as a layout change. A model reset would make the persistent indexes
    // of all entries invalid and cost views their current row and expanded branches.
    QCOMPARE(layoutChanged.size(), 1);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(childTexts(model, windowIndex), QStringList({ "QLabel (survivor)" }));
    QVERIFY(!doomedIndex.isValid());
    // The grandchild died with its parent, so its index has to become invalid as well.
    QVERIFY(!grandChildIndex.isValid());
}

void TestQObjectTreeModel::persistentIndexesFollowTheRebuild()
{
    QWidget window;
    auto* removed = new QLabel(&window);
    auto* kept = new QLabel(&window);
    kept->setObjectName("kept");
    QObjectTreeModel model;
    QObjectTree tree;
    tree.setModel(&model);
    // Row 1, as "removed" was created first. After the deletion and the update the same persistent
    // index has to read row 0, and the view, which was given this index as current, has to follow.
    const QPersistentModelIndex keptIndex = model.indexOf(kept);
    tree.setCurrentIndex(keptIndex);
    QCOMPARE(keptIndex.row(), 1);

    delete removed;
    model.update();
    // The row that moved up is still the one the view has current.
    QVERIFY(keptIndex.isValid());
    QCOMPARE(keptIndex.row(), 0);
    QCOMPARE(keptIndex.data().toString(), QStringLiteral("QLabel (kept)"));
    QCOMPARE(tree.currentIndex().data().toString(), QStringLiteral("QLabel (kept)"));
}

void TestQObjectTreeModel::objectNamesHoldEveryName()
{
    QWidget window;
    window.setObjectName("namedWindow");
    auto* unnamed = new QObject(&window);
    Q_UNUSED(unnamed);
    QObjectTreeModel model;
    // Created after the model, so the names gathered at construction are not counted and update()
    // accounts for the single signal.
    QSignalSpy namesChanged(&model, &QObjectTreeModel::objectNamesChanged);
    QVERIFY(model.objectNames().contains(QStringLiteral("namedWindow")));
    // An unnamed object adds an empty name to the list.
    QVERIFY(model.objectNames().contains(QString()));

    auto* later = new QObject(&window);
    later->setObjectName("later");
    QVERIFY(!model.objectNames().contains(QStringLiteral("later")));
    model.update();
    QCOMPARE(namesChanged.size(), 1);
    QVERIFY(model.objectNames().contains(QStringLiteral("later")));
}

void TestQObjectTreeModel::searches()
{
    QWidget window;
    window.setObjectName("searchWindow");
    auto* outer = new QWidget(&window);
    outer->setObjectName("twin");
    auto* inner = new QObject(outer);
    inner->setObjectName("inner");
    auto* secondTwin = new QObject(&window);
    secondTwin->setObjectName("twin");
    QObjectTreeModel model;

    // Two objects are called "twin"; the search gives the first one in tree order.
    QCOMPARE(model.findItemByName(model.rootItem(), "twin")->object(), outer);
    QCOMPARE(model.findItemByName(model.rootItem(), "inner")->object(), inner);
    // Names are compared with case, and a null start item gives null.
    QVERIFY(!model.findItemByName(model.rootItem(), "TWIN"));
    QVERIFY(!model.findItemByName(nullptr, "twin"));
    QCOMPARE(model.findItem(model.rootItem(), secondTwin)->object(), secondTwin);
    QVERIFY(!model.findItem(nullptr, secondTwin));

    QObject notListed;
    // Neither a widget nor below one, so the tree has no place for it.
    QVERIFY(!model.indexOf(&notListed).isValid());
    QObjectTreeItem* item = model.findItem(model.rootItem(), inner);
    QCOMPARE(model.indexForItem(item), model.indexOf(inner));
}

void TestQObjectTreeModel::outOfRangeGivesNothing()
{
    QWidget window;
    new QLabel(&window);
    QObjectTreeModel model;
    const QModelIndex windowIndex = model.indexOf(&window);
    // The window has one child, so row 1 is the first one past the end.
    QVERIFY(!model.index(1, 0, windowIndex).isValid());
    QVERIFY(!model.index(-1, 0, windowIndex).isValid());
    QVERIFY(!model.index(model.rowCount(), 0).isValid());
    QVERIFY(!model.data(QModelIndex()).isValid());
    QVERIFY(!model.parent(QModelIndex()).isValid());
    QObjectTreeItem* item = model.findItem(model.rootItem(), &window);
    QVERIFY(!item->child(-1));
    QVERIFY(!item->child(1));
    QVERIFY(!item->childFor(&model));
}

void TestQObjectTreeModel::rightClickMakesCurrentThenEmits()
{
    QWidget window;
    window.setObjectName("clickWindow");
    QObjectTreeModel model;
    QObjectTree tree;
    tree.setModel(&model);
    tree.resize(400, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    const QModelIndex windowIndex = model.indexOf(&window);
    tree.scrollTo(windowIndex);

    QSignalSpy copyClassName(&tree, &QObjectTree::copyClassNameToClipboard);
    QSignalSpy showWidget(&tree, &QObjectTree::showWidget);
    QStringList menuTexts;
    QModelIndex currentWhenMenuOpened;
    // Has to be set before the click: a menu with its own event loop keeps mouseClick() from
    // returning until it closes, and the zero-delay timer fires inside that loop.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Read while the menu is open, to show that the click moved the current row before the
        // menu appeared.
        currentWhenMenuOpened = tree.currentIndex();
        for (QAction* action : menu->actions())
            menuTexts.append(action->text());
        // Index 4 counts from zero and is the fifth entry, "Copy classname to clipboard". That
        // signal has to come once and showWidget not at all.
        menu->actions().value(4)->trigger();
        menu->close();
    });
    // Item views take mouse events on their viewport, and visualRect() is in viewport coordinates.
    // The scrollTo() above brought the row into view.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.visualRect(windowIndex).center());

    QCOMPARE(menuTexts,
        QStringList({ "Show", "Hide", "Focus", "Copy objectname to clipboard", "Copy classname to clipboard" }));
    QCOMPARE(currentWhenMenuOpened, windowIndex);
    QCOMPARE(copyClassName.size(), 1);
    QVERIFY(copyClassName.first().isEmpty());
    QCOMPARE(showWidget.size(), 0);
    // The menu's actions are gone with it.
    QCOMPARE(tree.findChildren<QAction*>().size(), 0);
}

void TestQObjectTreeModel::currentChangeIsReported()
{
    QWidget window;
    new QLabel(&window);
    QObjectTreeModel model;
    QObjectTree tree;
    tree.setModel(&model);
    // Created after setModel(), so just the two calls below count. Setting the same index again
    // changes nothing, and the count stays 1.
    QSignalSpy changed(&tree, &QObjectTree::currentItemChanged);
    tree.setCurrentIndex(model.indexOf(&window));
    QCOMPARE(changed.size(), 1);
    tree.setCurrentIndex(model.indexOf(&window));
    QCOMPARE(changed.size(), 1);
}

QTEST_MAIN(TestQObjectTreeModel)
#include "tst_qobjecttreemodel.moc"
