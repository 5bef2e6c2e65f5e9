// ctest-labels: widget
#include "belegmanager.h"
#include "bmfilter.h"
#include "bmmaintable.h"
#include "bmmaintableheaderview.h"
#include "bmmaintablesortfilterproxy.h"
#include "bmmaintableview.h"
#include "dcdocbeleg.h"
#include "dcdocconverterjson.h"
#include "dcdocviewmodel.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "receiptstestenvironment.h"
#include "storagemanagersqlite.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>

#include <memory>

// The main table over a real receipt database: selection boxes, header, sort rules, layouts.
class TestBMMainTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void headerBoxSelectsFilteredRows();
    void headerSectionZeroNeverSorts();
    void columnZeroIsTheSelection();
    void linkedFirstAndNewFirst();
    void sortMatchesQtsSort_data();
    void sortMatchesQtsSort();
    void layoutsAndRefiltering();
    void boxAndLinkSectionsHoldTheirSymbolsWithoutRows();
    void viewAsksOneGuardBeforeItSelects();

private:
    void clickSection(int section, Qt::MouseButton button = Qt::LeftButton);
    DcDocument* document(int proxyRow) const;
    QStringList names() const;
    DcDocBeleg* addReceipt(const QString& name, double amount);

    TestSandbox m_sandbox;
    std::unique_ptr<BelegManager> m_core;
    std::unique_ptr<BMFilter> m_filter;
    std::unique_ptr<QWidget> m_window;
    QTableView* m_view = nullptr;
    BMMainTable* m_table = nullptr;
};

void TestBMMainTable::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
}

void TestBMMainTable::init()
{
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        name += QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("\\W"), "_");
    const QString folder = m_sandbox.filePath(name);
    QVERIFY(QDir().mkpath(folder));
    m_core = std::make_unique<BelegManager>();
    int code = -1;
    StorageManagerSQLite* storage = BelegManager::createStorage(folder, code);
    QVERIFY(storage);
    QCOMPARE(m_core->openDatabase(storage), 0);
    for (const char* name : { "Bahn", "apotheke", "Café", "Zahnarzt" })
        addReceipt(QString::fromUtf8(name), 10.0);
    m_core->docManager()->storage();
    m_filter = std::make_unique<BMFilter>();
    m_window = std::make_unique<QWidget>();
    m_view = new QTableView(m_window.get());
    m_window->resize(900, 400);
    m_view->resize(900, 400);
    m_table = new BMMainTable(m_core.get(), m_filter.get(), m_view, m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestBMMainTable::cleanup()
{
    m_window.reset();
    m_filter.reset();
    m_core.reset();
}

DcDocBeleg* TestBMMainTable::addReceipt(const QString& name, double amount)
{
    auto* receipt = static_cast<DcDocBeleg*>(m_core->docManager()->createDocument(3));
    receipt->initNew();
    receipt->setName(name);
    receipt->setAmount(amount);
    m_core->docManager()->addDocument(receipt);
    return receipt;
}

void TestBMMainTable::clickSection(int section, Qt::MouseButton button)
{
    QHeaderView* header = m_view->horizontalHeader();
    const QPoint point(
        header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), button, {}, point);
}

DcDocument* TestBMMainTable::document(int proxyRow) const
{
    return m_table->proxy()->index(proxyRow, 0).data(Qt::UserRole + 1).value<DcDocument*>();
}

QStringList TestBMMainTable::names() const
{
    QStringList result;
    for (int row = 0; row < m_table->proxy()->rowCount(); ++row)
        result.append(document(row)->name());
    return result;
}

void TestBMMainTable::headerBoxSelectsFilteredRows()
{
    BMMainTableSortFilterProxy* proxy = m_table->proxy();
    m_filter->setSearchTerm(QStringLiteral("a"));
    m_filter->setSearchTerm(QStringLiteral("ah"));
    QCOMPARE(proxy->rowCount(), 2);
    clickSection(0);
    QVERIFY(m_table->header()->isChecked());
    QCOMPARE(m_view->selectionModel()->selectedRows().size(), 2);
    for (int row = 0; row < proxy->rowCount(); ++row)
        QCOMPARE(proxy->index(row, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // Off clears everything, rows ticked singly afterwards included.
    m_filter->setSearchTerm(QString());
    QVERIFY(proxy->setData(proxy->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(m_view->selectionModel()->isRowSelected(0, QModelIndex()));
    clickSection(0);
    QVERIFY(!m_table->header()->isChecked());
    QVERIFY(!m_view->selectionModel()->hasSelection());

    // Ticking every row never ticks the header box.
    for (int row = 0; row < proxy->rowCount(); ++row)
        proxy->setData(proxy->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    QVERIFY(!m_table->header()->isChecked());
    clickSection(0);
    clickSection(0);

    // An empty proxy selects nothing.
    m_filter->setSearchTerm(QStringLiteral("nichts davon"));
    QCOMPARE(proxy->rowCount(), 0);
    clickSection(0);
    QVERIFY(m_table->header()->isChecked());
    QVERIFY(!m_view->selectionModel()->hasSelection());
}

void TestBMMainTable::headerSectionZeroNeverSorts()
{
    QHeaderView* header = m_view->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), 2);
    QVERIFY(!header->isSortIndicatorShown());
    clickSection(0);
    QCOMPARE(header->sortIndicatorSection(), 2);
    clickSection(4);
    QCOMPARE(header->sortIndicatorSection(), 4);
    QVERIFY(!header->isSortIndicatorShown());
}

void TestBMMainTable::columnZeroIsTheSelection()
{
    BMMainTableSortFilterProxy* proxy = m_table->proxy();
    const QModelIndex cell = proxy->index(0, 0);
    QVERIFY(!cell.data(Qt::DisplayRole).isValid());
    QVERIFY(cell.data(Qt::UserRole + 1).value<DcDocument*>());
    const QString name = document(0)->name();
    QVERIFY(proxy->setData(cell, QStringLiteral("x"), Qt::DisplayRole));
    QVERIFY(proxy->setData(cell, QStringLiteral("x"), Qt::EditRole));
    QCOMPARE(document(0)->name(), name);
    QVERIFY(!m_view->selectionModel()->hasSelection());
    // Names sort without regard to case.
    QCOMPARE(names(), QStringList({ "apotheke", "Bahn", "Café", "Zahnarzt" }));
}

void TestBMMainTable::linkedFirstAndNewFirst()
{
    DcDocument* taxCase = m_core->docManager()->createDocument(7);
    taxCase->initNew();
    taxCase->setName(QStringLiteral("Spende"));
    m_core->docManager()->addDocument(taxCase);
    DcDocConverterJson converter(m_core->docManager(), 0, 0);
    converter.setReferenceTarget(DcLinkTargetUuid(taxCase->uuid(), 7, QStringLiteral("Spende"), QString()));
    QVERIFY(m_core->setReferenceFromJson(converter.toJson(1)));
    QCOMPARE(m_core->referenceState(), 2);

    // Link "Café" and "Zahnarzt" through the link column of the table.
    BMMainTableSortFilterProxy* proxy = m_table->proxy();
    QVERIFY(proxy->setData(proxy->index(2, 1), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(proxy->setData(proxy->index(3, 1), Qt::Checked, Qt::CheckStateRole));
    m_view->sortByColumn(1, Qt::AscendingOrder);
    QCOMPARE(names(), QStringList({ "Café", "Zahnarzt", "apotheke", "Bahn" }));

    m_view->sortByColumn(2, Qt::AscendingOrder);
    auto* fresh = static_cast<DcDocBeleg*>(m_core->docManager()->createDocument(3));
    fresh->initNew();
    m_core->docManager()->addDocument(fresh);
    QVERIFY(fresh->isUntouchedNew());
    m_view->sortByColumn(4, Qt::AscendingOrder);
    m_table->proxy()->sortNewFirst(m_view);
    QCOMPARE(document(0), fresh);
    // A search that hides the new receipt, and its end: it comes back on top.
    m_filter->setSearchTerm(QStringLiteral("a"));
    QCOMPARE(m_table->proxy()->rowCount(), 4);
    m_filter->setSearchTerm(QString());
    QCOMPARE(document(0), fresh);
    // A later sort drops the rule: the unnamed receipt sorts by its name again, also after a search.
    m_view->sortByColumn(2, Qt::DescendingOrder);
    const QStringList descending { "Zahnarzt", "Café", "Bahn", "apotheke", "" };
    QCOMPARE(names(), descending);
    m_filter->setSearchTerm(QStringLiteral("a"));
    m_filter->setSearchTerm(QString());
    QCOMPARE(names(), descending);
}

void TestBMMainTable::sortMatchesQtsSort_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QString>("searchTerm");
    for (int column : { 2, 4, 10, 14 }) {
        for (Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
            for (const char* term : { "", "ahn" }) {
                QTest::addRow(
                    "column %d %s%s", column, order == Qt::AscendingOrder ? "up" : "down", *term ? ", filtered" : "")
                    << column << order << QString::fromLatin1(term);
            }
        }
    }
}

// The table's sort reads each row's values ahead; the order is Qt's own sort of the same rows, ties
// (equal texts apart from case, equal amounts, missing dates and categories) included. A search and
// its end leave the rows in that order: the rows that pass again are not put anywhere else.
void TestBMMainTable::sortMatchesQtsSort()
{
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QString, searchTerm);
    DcDocument* category = m_core->docManager()->createDocument(1);
    category->initNew();
    category->setName(QStringLiteral("Arzt"));
    m_core->docManager()->addDocument(category);
    const QList<std::pair<const char*, double>> receipts { { "bahn", 10.0 }, { "Bahn", 3.5 }, { "BAHN", 10.0 },
        { "apotheke", 0.0 }, { "Ärztin", 3.5 }, { "café", 99.0 }, { "", 10.0 }, { "Zahnarzt", 0.0 }, { "Straße", 3.5 },
        { "STRAẞE", 0.0 }, { "Fahrkarte 23", 3.5 }, { "Beleg 12", 10.0 }, { "Fahrkarte 231", 0.0 } };
    for (int index = 0; index < receipts.size(); ++index) {
        DcDocBeleg* receipt = addReceipt(QString::fromUtf8(receipts.at(index).first), receipts.at(index).second);
        if (index % 3 == 0)
            receipt->setBelegDate(QDate(2024, 5, 1 + index % 2));
        if (index % 2 == 0)
            receipt->link(category, true, false);
    }
    m_filter->setSearchTerm(searchTerm);
    // A table made now starts, like the plain proxy, from the receipts in the model's order.
    QWidget window;
    auto* view = new QTableView(&window);
    BMMainTable table(m_core.get(), m_filter.get(), view, &window);

    QSortFilterProxyModel plain;
    plain.setSortCaseSensitivity(Qt::CaseInsensitive);
    plain.setSourceModel(m_core->docManager()->viewModel(2));
    plain.sort(2, Qt::AscendingOrder);
    plain.sort(column, order);
    view->sortByColumn(column, order);

    const auto compareWithPlain = [&]() {
        QList<DcDocument*> expected;
        for (int row = 0; row < plain.rowCount(); ++row) {
            auto* document = plain.index(row, 0).data(Qt::UserRole + 1).value<DcDocument*>();
            if (m_filter->accepts(document))
                expected.append(document);
        }
        QList<DcDocument*> actual;
        for (int row = 0; row < table.proxy()->rowCount(); ++row)
            actual.append(table.proxy()->index(row, 0).data(Qt::UserRole + 1).value<DcDocument*>());
        QCOMPARE(actual.size() < plain.rowCount(), !m_filter->searchTerm().isEmpty());
        QCOMPARE(actual, expected);
    };
    compareWithPlain();
    if (QTest::currentTestFailed())
        return;
    for (const QString& term :
        { QStringLiteral("2"), QStringLiteral("ahn"), QStringLiteral("fahrkarte"), searchTerm }) {
        m_filter->setSearchTerm(term);
        compareWithPlain();
        if (QTest::currentTestFailed())
            return;
    }
    // The filter sorts again; the table itself still neither sorts dynamically nor shows the sort.
    QVERIFY(!table.proxy()->dynamicSortFilter());
    QVERIFY(!view->horizontalHeader()->isSortIndicatorShown());
}

void TestBMMainTable::layoutsAndRefiltering()
{
    QVERIFY(!m_table->isCompact());
    for (int column : { 0, 1, 2, 4, 10, 14, 15 })
        QVERIFY2(!m_view->isColumnHidden(column), qPrintable(QString::number(column)));
    for (int column : { 3, 5, 6, 7, 8, 9, 11, 12, 13 })
        QVERIFY(m_view->isColumnHidden(column));
    m_view->setColumnWidth(2, 222);

    m_table->setCompactLayout(true);
    for (int column : { 4, 10, 14, 15 })
        QVERIFY(m_view->isColumnHidden(column));
    QCOMPARE(m_view->verticalHeader()->defaultSectionSize(), MetricManager::instance()->scale(70));
    QCOMPARE(m_table->nameColumnWidth(), 222);
    m_table->setCompactLayout(false);
    QCOMPARE(m_view->columnWidth(2), 222);
    QCOMPARE(m_view->verticalHeader()->defaultSectionSize(), MetricManager::instance()->scale(30));

    // A changed amount does not move the row until the table is sorted again.
    m_view->sortByColumn(10, Qt::AscendingOrder);
    const QStringList before = names();
    auto* first = static_cast<DcDocBeleg*>(document(0));
    first->setAmount(500.0);
    QCOMPARE(names(), before);
    m_view->sortByColumn(10, Qt::AscendingOrder);
    QCOMPARE(document(m_table->proxy()->rowCount() - 1), first);
    // A change of the filter sorts again too, also when it lets the same rows through.
    first->setAmount(0.5);
    QCOMPARE(document(m_table->proxy()->rowCount() - 1), first);
    m_filter->setSearchTerm(QStringLiteral("a"));
    QCOMPARE(m_table->proxy()->rowCount(), 4);
    QCOMPARE(document(0), first);

    // A filter change filters at once.
    m_filter->setSearchTerm(QStringLiteral("zahn"));
    QCOMPARE(names(), QStringList({ "Zahnarzt" }));

    m_table->saveOnClose();
    QCOMPARE(m_core->settings()->value(BmSettings::ColumnNameWidth, 0).toInt(), 222);
}

void TestBMMainTable::boxAndLinkSectionsHoldTheirSymbolsWithoutRows()
{
    // A filter that leaves no row: the sections are sized by the header alone.
    m_filter->setSearchTerm(QStringLiteral("keinBelegHeisstSo"));
    QCOMPARE(m_table->proxy()->rowCount(), 0);
    QHeaderView* header = m_view->horizontalHeader();
    QStyleOptionButton option;
    const int box = header->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, nullptr).width();
    const int link = PixmapManager::instance(1)->pixmapSize(QStringLiteral("table_linked-on"), true).width();
    QVERIFY(box > 0 && link > 0);
    // The symbols have room beside them: the box does not reach the link, the link not the name.
    QTRY_VERIFY2(header->sectionSize(0) >= box + 8, qPrintable(QString::number(header->sectionSize(0))));
    QTRY_VERIFY2(header->sectionSize(1) >= link + 8, qPrintable(QString::number(header->sectionSize(1))));
}

QTEST_MAIN(TestBMMainTable)
void TestBMMainTable::viewAsksOneGuardBeforeItSelects()
{
    // The receipt table's view alone, with nothing set on it from outside but its header and guard:
    // it keeps no selection and no focus of its own, so its guard sees every press that could
    // change the rows selected.
    QWidget window;
    auto* view = new BMMainTableView(&window);
    QStandardItemModel model(3, 4);
    for (int row = 0; row < 3; ++row)
        model.setItem(row, 2, new QStandardItem(QStringLiteral("Beleg %1").arg(row)));
    view->setModel(&model);
    auto* header = new BMMainTableHeaderView(Qt::Horizontal, nullptr);
    view->setHorizontalHeader(header);
    QList<QModelIndex> asked;
    bool refuse = false;
    view->setPressGuard([&](const QModelIndex& cell) {
        asked.append(cell);
        return refuse;
    });
    QSignalSpy clicked(view, &QAbstractItemView::clicked);
    QSignalSpy toggled(header, &BMMainTableHeaderView::checkBoxToggled);
    window.resize(600, 300);
    view->resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto clickCell = [&](int row, int column) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model.index(row, column)).center());
    };
    const auto clickSelectAll = [&]() {
        const int middle = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(middle, header->height() / 2));
    };

    // Let through, the click reaches the view, which selects nothing and takes no focus; nor do the
    // keys that would select in a view of its own.
    clickCell(1, 2);
    QCOMPARE(asked, QList<QModelIndex> { model.index(1, 2) });
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!view->hasFocus());
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!view->selectionModel()->hasSelection());

    // Refused, it goes nowhere: no click, and the current cell stays.
    refuse = true;
    asked.clear();
    const QModelIndex current = view->currentIndex();
    clickCell(2, 2);
    QCOMPARE(asked, QList<QModelIndex> { model.index(2, 2) });
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(view->currentIndex(), current);

    // The header's select-all box asks the same guard, for every row at once.
    asked.clear();
    clickSelectAll();
    QCOMPARE(asked, QList<QModelIndex> { QModelIndex() });
    QCOMPARE(toggled.count(), 0);
    QVERIFY(!header->isChecked());
    refuse = false;
    clickSelectAll();
    QCOMPARE(toggled.count(), 1);
    QVERIFY(header->isChecked());
}

#include "tst_bmmaintable.moc"
