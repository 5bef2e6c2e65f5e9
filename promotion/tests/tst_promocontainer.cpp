/*
 * Checks which products a container picks for promotion and cross-selling slots, and which slot
 * ids count as actions. The selection tests fill a fresh container with hand-made records, run one
 * query and compare the ids of the answer, so both the choice and its order are tested.
 * Cross-selling starts at a position that depends on the clock; the tests therefore either leave a
 * single candidate or accept any starting point. The slot id test uses the process-wide manager
 * instead and starts no download.
 */
#include "productexcludes.h"
#include "promoart.h"
#include "promocontainer.h"
#include "promomanager.h"
#include "promoproduct.h"
#include "userproperties.h"

#include <QTest>

namespace {

// Filled by position in the tests, so the order of the members is part of every record: id, art,
// version, category, system, year. Swapping two of them would still compile and silently change
// what the rows test.
struct ProductFields
{
    QString id;
    QString art;
    QString version;
    QString category;
    QString system;
    QString year;
};

// A container that frees its records with the test.
class OwnedContainer
{
public:
    // Runs before the member container is destroyed, so the records are freed while the container
    // still knows them. The container's own destructor does not free them.
    ~OwnedContainer() { container.deleteContents(); }

    // The container takes over the product; the returned pointer is valid only as long as this
    // object lives.
    PromoProduct* add(const ProductFields& fields)
    {
        auto* product = new PromoProduct;
        product->setId(fields.id);
        product->setArt(fields.art);
        product->setVersion(fields.version);
        product->setCategory(fields.category);
        product->setSystem(fields.system);
        product->setYear(fields.year);
        container.addProduct(product);
        return product;
    }
    void addKind(const QString& art, int prio, bool handel = false)
    {
        auto* kind = new PromoArt;
        kind->setArt(art);
        kind->setPrio(prio);
        kind->setHandel(handel);
        container.addPromoArt(kind);
    }
    // The type is passed twice: to the list itself and as the key under which the container stores
    // it. A second call with the same type frees the earlier list.
    void addExcludes(const QString& type, const QStringList& ids)
    {
        auto* list = new ProductExcludes(type);
        list->append(ids);
        container.addProductExcludes(list, type);
    }

    PromoContainer container;
};

// Joins the ids in the order of the answer, so one string comparison covers selection, order and
// number. An empty answer gives an empty string.
QString ids(const QList<PromoProduct*>& products)
{
    QStringList result;
    for (const PromoProduct* product : products)
        result.append(product->id());
    return result.join(QLatin1Char(','));
}

} // namespace

// Qt Test runs a test once for each row of the slot that has the same name with _data appended.
// Containers are local to the test function, so no row sees the records of another.
class TestPromoContainer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsStartEmpty();
    void promosChooseAndSortByKind_data();
    void promosChooseAndSortByKind();
    void crossSellingFilters_data();
    void crossSellingFilters();
    void crossSellingRotatesThroughCandidates_data();
    void crossSellingRotatesThroughCandidates();
    void laterExclusionListReplacesEarlier();
    void slotIdsThatAreActions_data();
    void slotIdsThatAreActions();
};

void TestPromoContainer::recordsStartEmpty()
{
    const PromoProduct product;
    QCOMPARE(product.displayOrder(), 10000);
    QVERIFY(product.id().isEmpty() && product.title().isEmpty() && product.imageUrl().isEmpty());
    PromoProduct earlier;
    earlier.setDisplayOrder(5);
    QVERIFY(earlier < product);
    // Checked in both directions, as a comparison that also held for the reverse could not be used
    // for sorting.
    QVERIFY(!(product < earlier));

    const PromoArt kind;
    QCOMPARE(kind.prio(), 0);
    QVERIFY(!kind.isHandel());

    UserProperties properties;
    QVERIFY(!properties.first && !properties.second && !properties.third && !properties.fourth);
    UserProperties other;
    // Only one flag is set, so the assignment below must carry over third without touching first.
    other.third = true;
    properties = other;
    QVERIFY(properties.third && !properties.first);
}

void TestPromoContainer::promosChooseAndSortByKind_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("retail");
    QTest::addColumn<QString>("expected");

    // Feed order: p1 Sale, p2 Top, p3 sale (other case: candidate, priority 0), p4 Handel kind,
    // p5 Sale of another sub-type, p6 Sale on "win", p7 Sale of 2024, p8 without art, p9 Sale.
    QTest::newRow("sorted by priority, ties in feed order") << 0 << 0 << "Plus" << false << "p3,p2,p1,p7,p9";
    // p4 joins because its kind is a retail kind, and comes last with priority 5 after the 3 of
    // p1, p7 and p9.
    QTest::newRow("retail kinds count for retail") << 0 << 0 << "Plus" << true << "p3,p2,p1,p7,p9,p4";
    QTest::newRow("sub-type in another case") << 0 << 0 << "PLUS" << false << "p3,p2,p1,p7,p9";
    // The first two candidates in feed order are p1 and p2; sorting by 3 and 1 then turns them
    // round. Sorting first would have put p3 with its priority 0 in front.
    QTest::newRow("limit applies before sorting") << 2 << 0 << "Plus" << false << "p2,p1";
    // The products without a year stay in the answer: an empty year fits every year asked for.
    QTest::newRow("matching year") << 0 << 2024 << "Plus" << false << "p3,p2,p1,p7,p9";
    // Only p7 drops out, as it alone names a year and 2024 is not 2023.
    QTest::newRow("other year") << 0 << 2023 << "Plus" << false << "p3,p2,p1,p9";
    QTest::newRow("empty sub-type empties the slot") << 0 << 0 << "" << true << "";
}

void TestPromoContainer::promosChooseAndSortByKind()
{
    QFETCH(int, count);
    QFETCH(int, year);
    QFETCH(QString, version);
    QFETCH(bool, retail);
    QFETCH(QString, expected);

    OwnedContainer owned;
    // Sale gets 3 from this first entry. If the later 0 counted, p1, p7 and p9 would tie with p3
    // and p2 would come last.
    owned.addKind(QStringLiteral("Sale"), 3);
    owned.addKind(QStringLiteral("Top"), 1);
    owned.addKind(QStringLiteral("Sale"), 0); // a second kind of the same art does not decide the priority
    owned.addKind(QStringLiteral("Haendler"), 5, true);
    owned.add({ "p1", "Sale", "Plus", "", "", "" });
    // Written in lower case to show that the sub-type matches in any case, while the system has to
    // be in capitals: WIN passes here and win keeps p6 out.
    owned.add({ "p2", "Top", "plus", "", "WIN", "" });
    owned.add({ "p3", "sale", "Plus", "", "", "" });
    owned.add({ "p4", "Haendler", "Plus", "", "", "" });
    owned.add({ "p5", "Sale", "Basis", "", "", "" });
    owned.add({ "p6", "Sale", "Plus", "", "win", "" });
    owned.add({ "p7", "Sale", "Plus", "", "", "2024" });
    owned.add({ "p8", "", "Plus", "", "", "" });
    owned.add({ "p9", "Sale", "Plus", "", "", "" });

    QCOMPARE(ids(owned.container.promos(year, count, version, retail)), expected);
}

void TestPromoContainer::crossSellingFilters_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("slotId");
    QTest::addColumn<QString>("excludeType");
    QTest::addColumn<QString>("expected");

    // Candidates are single ones, so the rotation cannot change the answer.
    QTest::newRow("category names the slot") << 0 << "Plus"
                                             << "cs2"
                                             << ""
                                             << "c2";
    QTest::newRow("excluded by its type") << 0 << "Plus"
                                          << "cs2"
                                          << "shop"
                                          << "";
    // No list is stored under this type, so c2 passes although the shop list names it.
    QTest::newRow("unknown exclusion type excludes nothing") << 0 << "Plus"
                                                             << "cs2"
                                                             << "none"
                                                             << "c2";
    QTest::newRow("installed sub-type is skipped in any case") << 0 << "PLUS"
                                                               << "cs3"
                                                               << ""
                                                               << "";
    // The same product that the row above skips is offered once no installed sub-type is given to
    // compare with.
    QTest::newRow("empty sub-type ignores versions") << 0 << ""
                                                     << "cs3"
                                                     << ""
                                                     << "c3";
    // The sub-types differ, VLM Plus against VLM Basis, yet c4 is skipped because both are VLM
    // ones.
    QTest::newRow("two VLM sub-types exclude each other") << 0 << "VLM Plus"
                                                          << "cs4"
                                                          << ""
                                                          << "";
    QTest::newRow("VLM only on one side") << 0 << "Plus"
                                          << "cs4"
                                          << ""
                                          << "c4";
    // Besides this art in any case, an empty art also passes, as c2 and c4 show.
    QTest::newRow("full version in capitals passes") << 0 << "Plus"
                                                     << "cs5"
                                                     << ""
                                                     << "c5";
    QTest::newRow("other art never offered") << 0 << "Plus"
                                             << "cs6"
                                             << ""
                                             << "";
    QTest::newRow("system in lower case never offered") << 0 << "Plus"
                                                        << "cs7"
                                                        << ""
                                                        << "";
    QTest::newRow("year must match when asked") << 2025 << "Plus"
                                                << "cs8"
                                                << ""
                                                << "";
    // Year 0 switches the year check off, so the 2024 of c8 no longer matters.
    QTest::newRow("no year asked") << 0 << "Plus"
                                   << "cs8"
                                   << ""
                                   << "c8";
}

void TestPromoContainer::crossSellingFilters()
{
    QFETCH(int, year);
    QFETCH(QString, version);
    QFETCH(QString, slotId);
    QFETCH(QString, excludeType);
    QFETCH(QString, expected);

    OwnedContainer owned;
    // The slot id stands between other words, so the category only has to contain it, not equal
    // it.
    owned.add({ "c2", "", "Basis", "x cs2 y", "", "" });
    owned.add({ "c3", "Vollversion", "plus", "cs3", "WIN", "" });
    owned.add({ "c4", "", "VLM Basis", "cs4", "", "" });
    owned.add({ "c5", "VOLLVERSION", "", "cs5", "", "" });
    owned.add({ "c6", "Upgrade", "", "cs6", "", "" });
    owned.add({ "c7", "", "", "cs7", "win", "" });
    owned.add({ "c8", "", "", "cs8", "", "2024" });
    owned.addExcludes(QStringLiteral("shop"), { QStringLiteral("c2") });

    // The limit of 3 is above the single candidate of each row, so it never shapes the answer.
    QCOMPARE(ids(owned.container.crossSellingProducts(3, year, version, slotId, excludeType)), expected);
}

void TestPromoContainer::crossSellingRotatesThroughCandidates_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expectedSize");

    // Here a count of 0 asks for nothing, whereas promos takes it as no limit.
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("fewer than candidates") << 3 << 3;
    QTest::newRow("as many as candidates") << 5 << 5;
    // Asking for 9 gives each of the 5 candidates once; the window does not go round a second
    // time.
    QTest::newRow("more than candidates") << 9 << 5;
}

void TestPromoContainer::crossSellingRotatesThroughCandidates()
{
    QFETCH(int, count);
    QFETCH(int, expectedSize);

    OwnedContainer owned;
    const QStringList all = { "r0", "r1", "r2", "r3", "r4" };
    for (const QString& id : all)
        owned.add({ id, "", "", "cs", "", "" });
    // Its category does not contain the slot id, so it must not be counted: with it the last row
    // would give 6.
    owned.add({ "other", "", "", "up", "", "" });

    const QList<PromoProduct*> chosen = owned.container.crossSellingProducts(count, 0, QString(), "cs", QString());
    QCOMPARE(chosen.size(), expectedSize);
    // Needed before first() below, which must not be called on an empty list.
    if (chosen.isEmpty())
        return;
    // A window of consecutive candidates that continues at the front after the last.
    const qsizetype start = all.indexOf(chosen.first()->id());
    // indexOf gives -1 for an id that is not a candidate, and the index computed below would then
    // be negative.
    QVERIFY(start >= 0);
    // With a start of 3 and three products, the expected ids are r3, r4 and, as (3 + 2) % 5 is 0,
    // r0.
    for (qsizetype index = 0; index < chosen.size(); ++index)
        QCOMPARE(chosen.at(index)->id(), all.at((start + index) % all.size()));
}

void TestPromoContainer::laterExclusionListReplacesEarlier()
{
    OwnedContainer owned;
    owned.add({ "a", "", "", "cs", "", "" });
    owned.add({ "b", "", "", "cs", "", "" });
    owned.addExcludes(QStringLiteral("shop"), { QStringLiteral("a") });
    owned.addExcludes(QStringLiteral("shop"), { QStringLiteral("b") });
    // Differs from the type asked for only in its capital letter. If types were matched in any
    // case, this list would exclude both products and the answer would be empty.
    owned.addExcludes(QStringLiteral("Shop"), { QStringLiteral("a"), QStringLiteral("b") });
    // Only b is excluded, which leaves a as the single candidate, so the rotation cannot change
    // the result. Had the two shop lists been merged, nothing would be left.
    QCOMPARE(ids(owned.container.crossSellingProducts(1, 0, QString(), "cs", "shop")), QStringLiteral("a"));
}

void TestPromoContainer::slotIdsThatAreActions_data()
{
    QTest::addColumn<QString>("slotId");
    QTest::addColumn<bool>("isAction");

    QTest::newRow("kwk") << "kwk1" << true;
    QTest::newRow("hd") << "hd2" << true;
    // The bare prefix is enough; no number has to follow.
    QTest::newRow("ak") << "ak" << true;
    QTest::newRow("promo") << "promoTop" << true;
    QTest::newRow("case matters") << "Promo1" << false;
    QTest::newRow("cross-selling") << "cs1" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPromoContainer::slotIdsThatAreActions()
{
    QFETCH(QString, slotId);
    QFETCH(bool, isAction);

    // The first call builds the manager, which reads its settings and creates its network objects;
    // downloads start only with update. The later rows reuse the same instance.
    const PromoManager& manager = PromoManager::theInstance();
    QCOMPARE(manager.isAktion(slotId), isAction);
    // cs9 is no action itself, so the result depends on the second id alone and shows that the
    // search goes past the first.
    QCOMPARE(manager.containsAktion({ QStringLiteral("cs9"), slotId }), isAction);
    QVERIFY(!manager.containsAktion({}));
}

// Creates a QCoreApplication without a GUI, which the manager needs for the program folder and its
// network objects.
QTEST_GUILESS_MAIN(TestPromoContainer)

#include "tst_promocontainer.moc"
