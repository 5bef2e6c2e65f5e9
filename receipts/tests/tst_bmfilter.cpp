/*
 * Checks which documents a BMFilter accepts and which signals it sends when its conditions change.
 * Before each test a fresh set of partner documents is built in memory, so no database is needed;
 * a test adds its own receipt, links it, sets conditions on a local filter and compares the
 * verdict. The table-driven tests take their cases from the matching _data function. The documents
 * live in one shared list until cleanup, which unlinks them before it frees them.
 */
#include "bmfilter.h"
#include "dcdocbeleg.h"
#include "dcdockategorie.h"
#include "dcdoclabel.h"
#include "dcdocperson.h"
#include "dcdocsteuerfall.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The filter's rules on plain documents linked in memory.
class TestBMFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void freshFilterAcceptsAll();
    void dateCondition_data();
    void dateCondition();
    void docTypeSets_data();
    void docTypeSets();
    void deletedCategoryDoesNotCount();
    void linkConditions_data();
    void linkConditions();
    void search_data();
    void search();
    void signalsOnlyOnChange();
    void resetSignalsAndKeptBounds();

private:
    // Creates a document, hands its ownership to m_documents and returns a plain pointer for use
    // in the test. The pointer stays good while the list grows, since only the owning pointers
    // move and not the documents; it ends with cleanup.
    template<typename Document, typename... Arguments> Document* make(const QString& name, Arguments... arguments)
    {
        auto document = std::make_unique<Document>(arguments...);
        document->initNew();
        document->setName(name);
        m_documents.push_back(std::move(document));
        // The local pointer is empty after the move, so the address is read back from the list.
        // The cast is sound because the last entry is the Document just added.
        return static_cast<Document*>(m_documents.back().get());
    }
    // Without a date argument the receipt gets an invalid QDate, which stands for "no date" in
    // these tests.
    DcDocBeleg* receipt(const QString& name, const QDate& date = QDate())
    {
        DcDocBeleg* result = make<DcDocBeleg>(name);
        result->setBelegDate(date);
        return result;
    }

    std::vector<std::unique_ptr<DcDocument>> m_documents;
    DcDocKategorie* m_categoryA = nullptr;
    DcDocKategorie* m_categoryB = nullptr;
    DcDocPerson* m_person = nullptr;
    DcDocLabel* m_standardCategory = nullptr;
    DcDocSteuerfall* m_taxCase = nullptr;
};

void TestBMFilter::init()
{
    m_categoryA = make<DcDocKategorie>(QStringLiteral("Arzt"));
    m_categoryB = make<DcDocKategorie>(QStringLiteral("Bahn"));
    m_person = make<DcDocPerson>(QStringLiteral("Paula"));
    m_standardCategory = make<DcDocLabel>(QStringLiteral("Standard"), 8);
    m_taxCase = make<DcDocSteuerfall>(QStringLiteral("Steuer 2024"));
}

void TestBMFilter::cleanup()
{
    // Links are dropped before the partners go.
    for (auto& document : m_documents)
        document->unlinkEverything(true);
    m_documents.clear();
}

void TestBMFilter::freshFilterAcceptsAll()
{
    BMFilter filter;
    QVERIFY(!filter.isActive());
    QVERIFY(filter.accepts(receipt(QStringLiteral("x"))));
    QVERIFY(filter.accepts(receipt(QStringLiteral("y"), QDate(2024, 5, 1))));
    // A document that is not a receipt passes an empty filter too; only null is refused.
    QVERIFY(filter.accepts(m_categoryA));
    QVERIFY(!filter.accepts(nullptr));
}

void TestBMFilter::dateCondition_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("accepted");
    const QDate march1(2024, 3, 1);
    const QDate march31(2024, 3, 31);
    QTest::newRow("first day") << 1 << march1 << march31 << march1 << true;
    QTest::newRow("last day") << 1 << march1 << march31 << march31 << true;
    QTest::newRow("day after") << 1 << march1 << march31 << QDate(2024, 4, 1) << false;
    QTest::newRow("no date in range") << 1 << march1 << march31 << QDate() << false;
    // 15 March lies between the two days, but with from = 31 March and to = 1 March no date can
    // satisfy both bounds. The filter does not swap them.
    QTest::newRow("from after to") << 1 << march31 << march1 << QDate(2024, 3, 15) << false;
    // One invalid bound switches off the whole range, not just its own side: 2030 is far past the
    // valid end of 31 March 2024 and still passes.
    QTest::newRow("invalid bound") << 1 << QDate() << march31 << QDate(2030, 1, 1) << true;
    // The same holds for a receipt without a date, which a complete range refuses.
    QTest::newRow("invalid bound, no date") << 1 << march1 << QDate() << QDate() << true;
    QTest::newRow("without date, none") << 2 << march1 << march31 << QDate() << true;
    // Type 2 ignores the bounds: 1 March 2024 is inside them, yet having a date at all is enough
    // to be refused.
    QTest::newRow("without date, dated") << 2 << march1 << march31 << march1 << false;
}

void TestBMFilter::dateCondition()
{
    QFETCH(int, type);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QDate, date);
    QFETCH(bool, accepted);
    BMFilter filter;
    filter.setDateType(type);
    filter.setDateFrom(from);
    filter.setDateTo(to);
    // The date type alone makes the filter active, even in the rows where an invalid bound lets
    // the receipt through.
    QVERIFY(filter.isActive());
    QCOMPARE(filter.accepts(receipt(QStringLiteral("r"), date)), accepted);
}

void TestBMFilter::docTypeSets_data()
{
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<bool>("categoriesWith");
    QTest::addColumn<bool>("withPersons");
    QTest::addColumn<bool>("accepted");
    // One link out of the set is enough: the filter names A and B, the receipt has only B.
    QTest::newRow("linked with B") << QStringList { "B" } << true << false << true;
    QTest::newRow("linked with neither") << QStringList {} << true << false << false;
    QTest::newRow("category and person") << QStringList { "A", "P" } << true << true << true;
    // Conditions on different document types must hold together, so the matching category does not
    // make up for the missing person.
    QTest::newRow("category, person missing") << QStringList { "A" } << true << true << false;
    QTest::newRow("no category, with person") << QStringList { "P" } << false << true << true;
    QTest::newRow("category where none wanted") << QStringList { "A", "P" } << false << true << false;
    QTest::newRow("standard category counts as none") << QStringList { "S", "P" } << false << true << true;
}

void TestBMFilter::docTypeSets()
{
    QFETCH(QStringList, links);
    QFETCH(bool, categoriesWith);
    QFETCH(bool, withPersons);
    QFETCH(bool, accepted);
    DcDocBeleg* document = receipt(QStringLiteral("r"));
    // The data rows name partners by letter because Qt Test runs the _data function before init(),
    // when this row's documents do not exist yet. The letters are resolved here instead.
    const QHash<QString, DcDocument*> partners
        = { { QStringLiteral("A"), m_categoryA }, { QStringLiteral("B"), m_categoryB },
              { QStringLiteral("P"), m_person }, { QStringLiteral("S"), m_standardCategory } };
    for (const QString& link : links)
        document->link(partners.value(link), true, true);

    BMFilter filter;
    if (categoriesWith)
        filter.setDocTypeFilter(1, { m_categoryA->uuid(), m_categoryB->uuid() }, true);
    else
        filter.setDocTypeFilter(1, {}, false);
    // When no person is wanted, type 2 is left unset, which puts no condition on persons; passing
    // false would demand that there are none.
    if (withPersons)
        filter.setDocTypeFilter(2, { m_person->uuid() }, true);
    QCOMPARE(filter.accepts(document), accepted);
}

void TestBMFilter::deletedCategoryDoesNotCount()
{
    DcDocBeleg* document = receipt(QStringLiteral("r"));
    // The link is made first and stays in place; only the state of its partner changes. The
    // receipt then passes a filter that wants no category.
    document->link(m_categoryA, true, true);
    m_categoryA->setDeleteState(DcDocument::Deleted);
    BMFilter filter;
    filter.setDocTypeFilter(1, {}, false);
    QVERIFY(filter.accepts(document));
}

void TestBMFilter::linkConditions_data()
{
    QTest::addColumn<int>("linkType");
    QTest::addColumn<QString>("targetInfo");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("doc, plain link") << 1 << QString() << QStringLiteral("plain") << true;
    QTest::newRow("doc, info link") << 1 << QStringLiteral("Spende") << QStringLiteral("info") << true;
    QTest::newRow("doc, no link") << 1 << QString() << QString() << false;
    QTest::newRow("current target, info link") << 2 << QStringLiteral("Spende") << QStringLiteral("info") << true;
    QTest::newRow("current target, plain link") << 2 << QStringLiteral("Spende") << QStringLiteral("plain") << false;
    // Link type 2 needs a target info to compare. With an empty one even a receipt linked to the
    // tax case is refused, while type 1 accepts it.
    QTest::newRow("current target without info") << 2 << QString() << QStringLiteral("plain") << false;
    QTest::newRow("unlinked, no tax case") << 3 << QString() << QString() << true;
    QTest::newRow("unlinked, with tax case") << 3 << QString() << QStringLiteral("plain") << false;
    // A link type the filter does not know accepts nothing, rather than being ignored.
    QTest::newRow("unknown link type") << 9 << QString() << QString() << false;
}

void TestBMFilter::linkConditions()
{
    QFETCH(int, linkType);
    QFETCH(QString, targetInfo);
    QFETCH(QString, link);
    QFETCH(bool, accepted);
    DcDocBeleg* document = receipt(QStringLiteral("r"));
    if (link == QLatin1String("plain"))
        document->link(m_taxCase, true, true);
    else if (link == QLatin1String("info"))
        document->addLinkTarget(DcLinkTarget(m_taxCase, QStringLiteral("Spende"), QStringLiteral("Spenden")), true);
    BMFilter filter;
    // The third part is left empty here although the info link carries "Spenden". The match in the
    // "current target, info link" row shows that this difference does not matter.
    filter.setLinkTarget(DcLinkTarget(m_taxCase, targetInfo, QString()));
    filter.setLinkType(linkType);
    QCOMPARE(filter.accepts(document), accepted);
}

void TestBMFilter::search_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("other case") << QStringLiteral("quittung") << true;
    QTest::newRow("linked name") << QStringLiteral("arzt") << true;
    // The term spans the end of one field and the start of the next: the number R-17, a bar, then
    // the date 3 May 2024 as day.month.year.
    QTest::newRow("across fields") << QStringLiteral("R-17|03.05.2024") << true;
    QTest::newRow("absent") << QStringLiteral("Rechnung") << false;
}

void TestBMFilter::search()
{
    QFETCH(QString, term);
    QFETCH(bool, accepted);
    DcDocBeleg* document = receipt(QStringLiteral("Quittung Mai"), QDate(2024, 5, 3));
    document->setNumber(QStringLiteral("R-17"));
    document->link(m_categoryA, true, true);
    BMFilter filter;
    filter.setSearchTerm(term);
    // A search term narrows what is accepted but does not count as an active filter.
    QVERIFY(!filter.isActive());
    QCOMPARE(filter.accepts(document), accepted);
}

void TestBMFilter::signalsOnlyOnChange()
{
    BMFilter filter;
    QSignalSpy changed(&filter, &BMFilter::filterChanged);
    const QUuid a = m_categoryA->uuid();
    const QUuid b = m_categoryB->uuid();
    filter.setDocTypeFilter(1, { a, b }, true);
    // The same two ids in another order are the same set, so the count stays at 1. The ids come
    // back sorted, whichever order they were given in.
    filter.setDocTypeFilter(1, { b, a }, true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(filter.docTypeUuids(1), (a < b ? QList<QUuid> { a, b } : QList<QUuid> { b, a }));

    // An empty set with true asks for nothing: no condition is stored and no signal is sent.
    filter.setDocTypeFilter(2, {}, true);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!filter.hasDocTypeFilter(2));
    // "Without" is announced every time.
    filter.setDocTypeFilter(2, {}, false);
    filter.setDocTypeFilter(2, {}, false);
    // One signal from the category set plus two from the repeated "without" calls.
    QCOMPARE(changed.count(), 3);
    filter.removeDocTypeFilter(5);
    QCOMPARE(changed.count(), 3);

    // Each of these setters is given the value the filter already holds, so the count stays at 3.
    filter.setDateType(BMFilter::DateTypeNone);
    filter.setLinkType(BMFilter::LinkTypeNone);
    filter.setDateFrom(filter.dateFrom());
    filter.setLinkTarget(DcLinkTarget());
    QCOMPARE(changed.count(), 3);

    QSignalSpy term(&filter, &BMFilter::searchTermChanged);
    filter.setSearchTerm(QStringLiteral("x"));
    filter.setSearchTerm(QStringLiteral("x"));
    // The first call sends both signals, the repeated one neither: filterChanged goes from 3 to 4,
    // searchTermChanged to 1.
    QCOMPARE(changed.count(), 4);
    QCOMPARE(term.count(), 1);
}

void TestBMFilter::resetSignalsAndKeptBounds()
{
    BMFilter filter;
    QStringList order;
    // The three signals write into one list, because separate spies would count them but not show
    // their order relative to each other.
    connect(&filter, &BMFilter::filterChanged, this, [&order]() { order.append(QStringLiteral("changed")); });
    connect(&filter, &BMFilter::filterLoaded, this, [&order]() { order.append(QStringLiteral("loaded")); });
    connect(&filter, &BMFilter::searchTermChanged, this,
        [&order](const QString& term) { order.append(QStringLiteral("term:") + term); });
    const QDate from(2024, 1, 1);
    const QDate to(2024, 12, 31);
    filter.setDateFrom(from);
    filter.setDateTo(to);
    filter.setDateType(BMFilter::DateTypeRange);
    filter.setDocTypeFilter(1, { m_categoryA->uuid() }, true);
    filter.setSearchTerm(QStringLiteral("Bahn"));
    // Drops the signals sent while the conditions were set up, so that only those of reset() are
    // compared.
    order.clear();

    filter.reset();
    QCOMPARE(order,
        QStringList({ QStringLiteral("changed"), QStringLiteral("term:"), QStringLiteral("loaded"),
            QStringLiteral("changed") }));
    QVERIFY(!filter.isActive());
    // The bounds outlive the reset; only the date type is cleared, so they no longer filter but
    // are there when a range is chosen again.
    QCOMPARE(filter.dateFrom(), from);
    QCOMPARE(filter.dateTo(), to);

    order.clear();
    // With nothing left to clear, the first "changed" and the term signal drop out, but "loaded"
    // and the closing "changed" are still sent.
    filter.reset();
    QCOMPARE(order, QStringList({ QStringLiteral("loaded"), QStringLiteral("changed") }));
}

// Runs the tests with a QCoreApplication, so no display is needed; widgets could not be created
// here.
QTEST_GUILESS_MAIN(TestBMFilter)
#include "tst_bmfilter.moc"
