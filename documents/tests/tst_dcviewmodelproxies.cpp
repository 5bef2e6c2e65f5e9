/*
 * Exercises the editing and link-filtering proxies over the category and receipt view models.
 * Before each test init() builds a category model with two documents, and cleanup() takes it down
 * again; the link tests add their own receipt model. follow() puts a document into a model and
 * passes on its change notices, so the tests can check both the rows a proxy shows and what its
 * setData() did to the documents. Each proxy belongs to a local QObject declared after the local
 * documents and models, so it is deleted before they are.
 */
#include "dcdocbeleg.h"
#include "dcdockategorie.h"
#include "dcdoclabel.h"
#include "dcdocsteuerfall.h"
#include "dcviewmodelbeleg.h"
#include "dcviewmodelkategorie.h"
#include "dcviewmodelproxylinked.h"
#include "dcviewmodelproxylinkedtoall.h"
#include "dcviewmodelproxymakeeditable.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {
// The role that turns setData() on the linked proxies into a request to unlink. The value is
// repeated here as a bare number, 256 + 4 = 260, so it has to change together with the proxies'
// own role.
constexpr int UnlinkRole = Qt::UserRole + 4;

void follow(DcDocViewModel& model, DcDocument* document)
{
    model.documentAdded(document);
    // Qt drops the connection when either end is destroyed, so no test has to disconnect.
    QObject::connect(document, &DcDocument::notifyModified, &model, &DcDocViewModel::documentModified);
}
} // namespace

class TestDcViewModelProxies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void renamingRefusesEmptyAndDuplicates_data();
    void renamingRefusesEmptyAndDuplicates();
    void firstHolderKeepsItsName();
    void labelDocumentsStayReadOnly();
    void linkedProxies();
    void unlinkRoleRemovesPlainLinksOnly();
    void destroyedReferenceDropsOut();

private:
    std::unique_ptr<DcViewModelKategorie> m_categories;
    std::unique_ptr<DcDocKategorie> m_office;
    std::unique_ptr<DcDocKategorie> m_travel;
};

void TestDcViewModelProxies::init()
{
    m_categories = std::make_unique<DcViewModelKategorie>(3, QList<int> { 1, 8 });
    m_office = std::make_unique<DcDocKategorie>();
    m_office->setName(QStringLiteral("Büro"));
    m_travel = std::make_unique<DcDocKategorie>();
    m_travel->setName(QStringLiteral("Reise"));
    // The order of these two calls fixes the rows the tests rely on: m_office is row 0, m_travel
    // is row 1.
    follow(*m_categories, m_office.get());
    follow(*m_categories, m_travel.get());
}

void TestDcViewModelProxies::cleanup()
{
    // Left to themselves the members would go in reverse order, documents first. Resetting the
    // model first means it never holds rows of destroyed documents.
    m_categories.reset();
    m_office.reset();
    m_travel.reset();
}

// Each value is written over "Reise", the name in row 1. "Büro" is refused because row 0 holds it,
// while "büro" passes: the duplicate check tells upper from lower case.
void TestDcViewModelProxies::renamingRefusesEmptyAndDuplicates_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("empties");
    QTest::addColumn<int>("duplicates");
    QTest::newRow("new name") << QVariant(QStringLiteral("Fahrt")) << true << 0 << 0;
    QTest::newRow("empty") << QVariant(QString()) << false << 1 << 0;
    QTest::newRow("name of another") << QVariant(QStringLiteral("Büro")) << false << 0 << 1;
    QTest::newRow("other letter case") << QVariant(QStringLiteral("büro")) << true << 0 << 0;
}

void TestDcViewModelProxies::renamingRefusesEmptyAndDuplicates()
{
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(int, empties);
    QFETCH(int, duplicates);
    QObject owner;
    auto* proxy = new DcViewModelProxyMakeEditable(&owner);
    proxy->setSourceModel(m_categories.get());
    // Attached before the edits, so the signals the proxy sends while renaming are checked as
    // well, and a breach fails the test.
    QAbstractItemModelTester tester(proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy->setEditableColumns({ 2 });
    QSignalSpy emptySpy(proxy, &DcViewModelProxyMakeEditable::emptyValue);
    QSignalSpy duplicateSpy(proxy, &DcViewModelProxyMakeEditable::duplicateValue);

    const QModelIndex travel = proxy->index(1, 2);
    QVERIFY(proxy->flags(travel) & Qt::ItemIsEditable);
    QCOMPARE(proxy->setData(travel, value, Qt::EditRole), accepted);
    QCOMPARE(emptySpy.size(), empties);
    QCOMPARE(duplicateSpy.size(), duplicates);
    // A refused value must leave the document as it was, not only return false.
    QCOMPARE(m_travel->name(), accepted ? value.toString() : QStringLiteral("Reise"));
    // The signal carries the index of the proxy, not of the source model; indexes of different
    // models never compare equal.
    if (!emptySpy.isEmpty())
        QCOMPARE(emptySpy.at(0).at(0).toModelIndex(), travel);
    if (!duplicateSpy.isEmpty())
        QCOMPARE(duplicateSpy.at(0).at(2).toInt(), int(Qt::EditRole));

    // With the checks off the value goes through.
    proxy->setCheckEmpty(false);
    // In the rows where the rename was refused, m_travel is still called "Reise", so the next
    // write would be a duplicate if this check stayed on.
    proxy->setCheckDuplicates(false);
    QVERIFY(proxy->setData(proxy->index(0, 2), QStringLiteral("Reise"), Qt::EditRole));
    QCOMPARE(m_office->name(), QStringLiteral("Reise"));
}

void TestDcViewModelProxies::firstHolderKeepsItsName()
{
    QObject owner;
    auto* proxy = new DcViewModelProxyMakeEditable(&owner);
    proxy->setSourceModel(m_categories.get());
    proxy->setEditableColumns({ 2 });
    // Set on the document itself, past the proxy's check: the only way here to get two rows with
    // the same name.
    m_travel->setName(QStringLiteral("Büro"));
    QSignalSpy duplicateSpy(proxy, &DcViewModelProxyMakeEditable::duplicateValue);
    // The first row holding the name may write it again, the second may not.
    QVERIFY(proxy->setData(proxy->index(0, 2), QStringLiteral("Büro"), Qt::EditRole));
    QVERIFY(!proxy->setData(proxy->index(1, 2), QStringLiteral("Büro"), Qt::EditRole));
    QCOMPARE(duplicateSpy.size(), 1);
}

void TestDcViewModelProxies::labelDocumentsStayReadOnly()
{
    DcDocLabel standard(DcDocument::DocTypeStandardKategorie);
    standard.setName(QStringLiteral("Arbeitsmittel"));
    // Becomes row 2, behind the two categories of init().
    follow(*m_categories, &standard);
    QObject owner;
    auto* proxy = new DcViewModelProxyMakeEditable(&owner);
    proxy->setSourceModel(m_categories.get());
    proxy->setEditableColumns({ 2 });
    QVERIFY(proxy->flags(proxy->index(0, 2)) & Qt::ItemIsEditable);
    // Column 2 is editable, yet the row of a DcDocLabel stays locked: the kind of document counts
    // as well as the column.
    QVERIFY(!(proxy->flags(proxy->index(2, 2)) & Qt::ItemIsEditable));
    QVERIFY(!(proxy->flags(proxy->index(0, 3)) & Qt::ItemIsEditable));
    QVERIFY(!proxy->setData(QModelIndex(), QStringLiteral("x"), Qt::EditRole));
    // The model outlives this local document, so the row has to go before the document does.
    m_categories->documentRemoved(&standard);
}

// DcViewModelProxyLinked keeps rows linked to at least one reference, DcViewModelProxyLinkedToAll
// only rows linked to all of them. With m_office and taxCase as references, "beide" has both
// links, "einer" only the office and "keiner" none, which gives 2 rows and 1 row.
void TestDcViewModelProxies::linkedProxies()
{
    DcViewModelBeleg receipts(2, { 1, 8 }, { 2, 5 });
    DcDocBeleg both;
    both.setName(QStringLiteral("beide"));
    DcDocBeleg one;
    one.setName(QStringLiteral("einer"));
    DcDocBeleg none;
    none.setName(QStringLiteral("keiner"));
    DcDocSteuerfall taxCase;
    taxCase.initNew();
    both.link(m_office.get(), true, true);
    // A link to a target inside the tax case must count as a link to the tax case itself.
    both.linkTo(DcLinkTarget(&taxCase, QStringLiteral("Anlage N"), QString()), true);
    one.link(m_office.get(), true, true);
    for (DcDocument* document : QList<DcDocument*> { &both, &one, &none })
        follow(receipts, document);

    QObject owner;
    auto* any = new DcViewModelProxyLinked(&owner);
    auto* all = new DcViewModelProxyLinkedToAll(&owner);
    any->setSourceModel(&receipts);
    all->setSourceModel(&receipts);
    QAbstractItemModelTester anyTester(any, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester allTester(all, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Without reference documents neither proxy filters anything.
    QCOMPARE(any->rowCount(), 3);
    QCOMPARE(all->rowCount(), 3);
    QCOMPARE(any->filterCaseSensitivity(), Qt::CaseInsensitive);
    // For a QSortFilterProxyModel, -1 means that the text filter looks at all columns.
    QCOMPARE(any->filterKeyColumn(), -1);
    QVERIFY(any->isSortLocaleAware());
    // With dynamic filtering off, a changed link does not move rows by itself; the filter has to
    // be run again, as the later tests do.
    QVERIFY(!any->dynamicSortFilter());

    const QList<DcDocument*> references { m_office.get(), &taxCase };
    any->setReferenceDocuments(references);
    all->setReferenceDocuments(references);
    QCOMPARE(any->rowCount(), 2);
    QCOMPARE(all->rowCount(), 1);
    QCOMPARE(all->data(all->index(0, 2)).toString(), QStringLiteral("beide"));
    // m_office lives on until cleanup(), so the links are taken off while both ends still exist.
    both.unlinkEverything(true);
    one.unlinkEverything(true);
}

// Of the three links only the one to m_office may go. The link to m_travel stays because m_travel
// is not a reference, and the one to the tax case stays because it points at a target within it,
// although the tax case is a reference.
void TestDcViewModelProxies::unlinkRoleRemovesPlainLinksOnly()
{
    DcViewModelBeleg receipts(2, { 1, 8 }, { 2, 5 });
    DcDocBeleg beleg;
    DcDocSteuerfall taxCase;
    taxCase.initNew();
    const DcLinkTarget target(&taxCase, QStringLiteral("Anlage N"), QString());
    beleg.link(m_office.get(), true, true);
    beleg.link(m_travel.get(), true, true);
    beleg.linkTo(target, true);
    follow(receipts, &beleg);
    QObject owner;
    auto* proxy = new DcViewModelProxyLinked(&owner);
    proxy->setSourceModel(&receipts);
    proxy->setReferenceDocuments({ m_office.get(), &taxCase });
    QCOMPARE(proxy->rowCount(), 1);

    // The value is empty: the role alone asks for the unlinking.
    QVERIFY(proxy->setData(proxy->index(0, 0), QVariant(), UnlinkRole));
    QCOMPARE(beleg.linkState(m_office.get()), int(DcDocument::NotLinked));
    QCOMPARE(m_office->linkState(&beleg), int(DcDocument::NotLinked));
    QCOMPARE(beleg.linkState(m_travel.get()), int(DcDocument::PlainlyLinked));
    QCOMPARE(beleg.linkStateOfTarget(target), int(DcDocument::EqualLinkTarget));
    // The row stays until the filter runs again.
    QCOMPARE(proxy->rowCount(), 1);
    // Setting the references runs the filter again; the receipt has lost its link to m_office, so
    // its row goes.
    proxy->setReferenceDocuments({ m_office.get() });
    QCOMPARE(proxy->rowCount(), 0);
    QVERIFY(!proxy->setData(QModelIndex(), QVariant(), UnlinkRole));
    beleg.unlinkEverything(true);
}

void TestDcViewModelProxies::destroyedReferenceDropsOut()
{
    DcViewModelBeleg receipts(2, { 1, 8 }, { 2, 5 });
    DcDocBeleg beleg;
    follow(receipts, &beleg);
    QObject owner;
    auto* proxy = new DcViewModelProxyLinkedToAll(&owner);
    proxy->setSourceModel(&receipts);
    {
        DcDocSteuerfall taxCase;
        beleg.link(&taxCase, true, true);
        proxy->setReferenceDocuments({ &taxCase, m_office.get() });
        // The receipt is linked to the tax case but not to m_office, and this proxy demands both.
        QCOMPARE(proxy->rowCount(), 0);
        beleg.unlink(&taxCase, true, true);
    }
    // The tax case was destroyed at the end of the block, and the proxy must have dropped it by
    // itself; otherwise the list would keep a dangling pointer.
    QCOMPARE(proxy->referenceDocuments(), QList<DcDocument*> { m_office.get() });
    beleg.link(m_office.get(), true, true);
    // The new link alone does not bring the row back. Once the filter runs again, m_office is the
    // only reference left and the receipt meets it.
    proxy->invalidate();
    QCOMPARE(proxy->rowCount(), 1);
    QVERIFY(proxy->setData(proxy->index(0, 0), QVariant(), UnlinkRole));
    QCOMPARE(beleg.linkState(m_office.get()), int(DcDocument::NotLinked));
}

QTEST_GUILESS_MAIN(TestDcViewModelProxies)
#include "tst_dcviewmodelproxies.moc"
