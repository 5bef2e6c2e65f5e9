// ctest-labels: widget
#include "dcdockategorie.h"
#include "rowselection.h"

#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <memory>

// Selections of document rows in a table and a list over a model that carries the documents under
// Qt::UserRole + 1.
class TestRowSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() before and cleanup() after each test function, so no rows, documents or
    // selections carry over from one test to the next.
    void init();
    void cleanup();
    void tableSelectionIsPerRow();
    void selectByUuidsScrolls();
    void emptyListClearsWithoutScrolling();
    void listViewReturnsEverySelectedIndex();

private:
    // Owns the documents. The model items hold only raw pointers to them, so an entry must outlive
    // the model, and row n of the model belongs to m_documents[n].
    std::vector<std::unique_ptr<DcDocKategorie>> m_documents;
    std::unique_ptr<QStandardItemModel> m_model;
};

void TestRowSelection::init()
{
    m_model = std::make_unique<QStandardItemModel>(0, 3);
    for (int row = 0; row < 60; ++row) {
        auto document = std::make_unique<DcDocKategorie>();
        document->initNew();
        document->setName(QStringLiteral("K%1").arg(row));
        QList<QStandardItem*> items;
        for (int column = 0; column < 3; ++column) {
            auto* item = new QStandardItem(document->name());
            // Stored as a pointer to the base class DcDocument, and the same pointer in all three
            // columns, so any cell of a row leads to its document.
            item->setData(QVariant::fromValue<DcDocument*>(document.get()), Qt::UserRole + 1);
            items.append(item);
        }
        m_model->appendRow(items);
        // The move comes last because it empties the local pointer, which the items above still
        // read.
        m_documents.push_back(std::move(document));
    }
}

void TestRowSelection::cleanup()
{
    // The model goes first, while the documents its items point to still exist.
    m_model.reset();
    m_documents.clear();
}

void TestRowSelection::tableSelectionIsPerRow()
{
    QTableView view;
    view.setModel(m_model.get());
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    selectRowsOfDocuments({ m_documents[3].get(), m_documents[1].get() }, &view, false);
    // Two rows of three columns give 6 selected indexes, yet the helpers below must return 2
    // entries: one per row, not one per cell.
    QCOMPARE(view.selectionModel()->selectedIndexes().size(), 6);
    const QList<DcDocument*> documents = selectedRowDocuments(&view);
    QCOMPARE(documents.size(), 2);
    QVERIFY(documents.contains(m_documents[1].get()));
    QVERIFY(documents.contains(m_documents[3].get()));
    QCOMPARE(selectedRowUuids(&view).size(), 2);
}

void TestRowSelection::selectByUuidsScrolls()
{
    QTableView view;
    view.resize(200, 120);
    view.setModel(m_model.get());
    view.show();
    // The scroll bar gets its range from the laid-out view, so the window must be shown before its
    // values mean anything. 60 rows do not fit into a height of 120 pixels.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.verticalScrollBar()->value(), 0);
    selectRowsOfUuids({ m_documents[55]->uuid() }, &view, true);
    QCOMPARE(selectedRowUuids(&view), QList<QUuid>({ m_documents[55]->uuid() }));
    QVERIFY(view.verticalScrollBar()->value() > 0);

    // Without scrolling the view stays where it is.
    const int position = view.verticalScrollBar()->value();
    // Row 0 is out of sight after the jump to row 55, so a scroll to it would change the value.
    selectRowsOfUuids({ m_documents[0]->uuid() }, &view, false);
    QCOMPARE(view.verticalScrollBar()->value(), position);
}

void TestRowSelection::emptyListClearsWithoutScrolling()
{
    QTableView view;
    view.resize(200, 120);
    view.setModel(m_model.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    selectRowsOfDocuments({ m_documents[2].get() }, &view, true);
    QCOMPARE(selectedRowDocuments(&view).size(), 1);
    // Moves away from row 2 to the bottom, so that a jump caused by the empty list would show.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    const int position = view.verticalScrollBar()->value();
    // At position 0 the final comparison could not tell a jump to the top from no movement.
    QVERIFY(position > 0);
    selectRowsOfDocuments({}, &view, true);
    QVERIFY(!view.selectionModel()->hasSelection());
    QCOMPARE(view.verticalScrollBar()->value(), position);
}

void TestRowSelection::listViewReturnsEverySelectedIndex()
{
    QListView view;
    view.setModel(m_model.get());
    // Select without Clear adds to the selection, so row 4 stays selected when row 7 follows.
    view.selectionModel()->select(m_model->index(4, 0), QItemSelectionModel::Select);
    view.selectionModel()->select(m_model->index(7, 0), QItemSelectionModel::Select);
    const QList<DcDocument*> documents = selectedRowDocuments(&view);
    // This compares the order too, row 4 before row 7, which the table test leaves open.
    QCOMPARE(documents, QList<DcDocument*>({ m_documents[4].get(), m_documents[7].get() }));
}

QTEST_MAIN(TestRowSelection)
#include "tst_rowselection.moc"
