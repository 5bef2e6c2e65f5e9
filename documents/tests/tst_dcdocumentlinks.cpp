/*
 * Checks how documents are linked, unlinked, queried, written to JSON and joined again from uuids.
 * A document holds plain links and, apart from them, link targets that carry an info text; both
 * kinds usually have a counterpart at the partner. Before each test init makes four named
 * documents, and cleanup deletes them afterwards. For the removal of many documents, a random
 * world is built twice from one seed, emptied in two ways and compared as text. The last tests
 * collect links in DcDocLinkHelper before the documents are known and then resolve them.
 */
#include "dcdocbeleg.h"
#include "dcdockategorie.h"
#include "dcdoclabel.h"
#include "dcdoclinkhelper.h"
#include "dcdocmanager.h"
#include "dcdocperson.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Documents linked at random from a seed, with every kind of link the operations can leave: plain
// links on both sides or on one, link targets and lone entries whose info texts differ only in case,
// links of a document to itself, removed documents, and now and then one document with enough plain
// links to keep them in a hash. Two worlds of the same seed are alike, uuids included.
struct LinkWorld
{
    explicit LinkWorld(quint32 seed);

    // Every document's lists, by the numbers of the documents, and whether it heard of a change.
    // The notices of the documents that leave are left out when told.
    QStringList describe(bool noticesOfLeaving) const;

    // The world owns the documents, and the position of each is also its number and its name. The
    // other two members hold plain pointers into this vector.
    std::vector<std::unique_ptr<DcDocument>> documents;
    // In the order given to the removal; it may name a document twice and hold null.
    QList<DcDocument*> leaving;
    // Counts the notices per document. The world does not fill it; the test connects the signals
    // and adds to it.
    QHash<const DcDocument*, int> notices;
};

LinkWorld::LinkWorld(quint32 seed)
{
    // Twins are alike only if both draw the same numbers in the same order. No expression below
    // makes two draws whose order C++ leaves open, and a new draw must keep to that.
    QRandomGenerator random(seed);
    // Gives 2 to 10 documents. So few of them make repeated links, links to oneself and equal
    // entries frequent.
    const int count = 2 + int(random.bounded(9));
    // About one world in four gets 40 more documents, which are later linked to the first one
    // only.
    const bool hub = random.bounded(4) == 0;
    const int total = hub ? count + 40 : count;
    for (int number = 0; number < total; ++number) {
        std::unique_ptr<DcDocument> document;
        // The type follows from the number, so even a small world mixes types without a draw: 0 is
        // a DcDocBeleg, 3 a DcDocLabel, 4 a DcDocBeleg again.
        switch (number % 4) {
        case 0:
            document = std::make_unique<DcDocBeleg>();
            break;
        case 1:
            document = std::make_unique<DcDocKategorie>();
            break;
        case 2:
            document = std::make_unique<DcDocPerson>();
            break;
        default:
            document = std::make_unique<DcDocLabel>(DcDocument::DocTypeInstitution);
            break;
        }
        // The uuid is built from the number, padded to twelve digits, so 7 ends in 000000000007.
        // createUuid would give the twins different uuids.
        document->setUuid(QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(number, 12, 10, QLatin1Char('0'))));
        document->setName(QString::number(number));
        if (random.bounded(5) == 0)
            document->setDeleteState(DcDocument::Deleted);
        documents.push_back(std::move(document));
    }
    const QStringList infos { QStringLiteral("Miete"), QStringLiteral("MIETE"), QStringLiteral("Bank") };
    // Between none and 4 * count - 1 operations are drawn, so with two documents there are at most
    // 7, and some worlds have no random links.
    const int operations = int(random.bounded(4 * count));
    for (int operation = 0; operation < operations; ++operation) {
        // Both partners come from the first count documents and may be the same one, which makes
        // links of a document to itself. The extra documents of a hub are never drawn here.
        DcDocument* one = documents.at(random.bounded(count)).get();
        DcDocument* other = documents.at(random.bounded(count)).get();
        // The display text holds the number of the operation. Of two entries that count as equal,
        // it shows in the description which one was removed and which one stayed.
        const DcLinkTarget target(
            other, infos.at(random.bounded(int(infos.size()))), QStringLiteral("Zeile %1").arg(operation));
        // Two of the six values make a plain link on both sides, so that there is enough for the
        // other operations to meet and remove.
        switch (random.bounded(6)) {
        case 0:
        case 1:
            one->link(other, true, true);
            break;
        case 2:
            // False leaves the partner without the link, so a later removal of the partner cannot
            // find this one through its own list.
            one->link(other, false, true);
            break;
        case 3:
            one->addLinkTarget(target, true);
            break;
        case 4:
            // This can put an entry beside an equal one, which addLinkTarget refuses. A removal
            // must then take the right number of entries and not all that match.
            one->appendLinkTarget(target, true);
            break;
        default:
            // The coin decides whether the partner loses its side as well, which is another source
            // of links held on one side.
            one->unlink(other, random.bounded(2) == 0, true);
            break;
        }
    }
    // The hub is linked after the random operations and with documents they never touch, so its 40
    // links stand when the removal begins.
    if (hub) {
        for (int number = count; number < total; ++number)
            documents.front()->link(documents.at(number).get(), true, true);
    }
    for (int number = 0; number < total; ++number) {
        if (random.bounded(2) == 0)
            leaving.append(documents.at(number).get());
    }
    // A Fisher-Yates shuffle drawing from the seeded generator, so both twins leave in the same
    // order. At index 3 the partner is one of 0 to 3, which includes staying in place.
    for (qsizetype index = leaving.size() - 1; index > 0; --index)
        leaving.swapItemsAt(index, random.bounded(int(index) + 1));
    // The list must not be empty, as there would be nothing to repeat. The check stands before the
    // draw, which stays in step because the twins have equal lists.
    if (!leaving.isEmpty() && random.bounded(4) == 0)
        leaving.append(leaving.at(random.bounded(int(leaving.size()))));
    // The null may go to any position from the front to just behind the last entry. With an empty
    // list the bound is 1 and the position 0.
    if (random.bounded(4) == 0)
        leaving.insert(random.bounded(int(leaving.size()) + 1), nullptr);
    // Names and delete states have marked the documents as changed. Clearing the flag last lets
    // the description show just what the removal marks.
    for (const auto& document : documents)
        document->setNeedUpSync(false);
}

QStringList LinkWorld::describe(bool noticesOfLeaving) const
{
    // Addresses differ between the twins, so partners are described by their numbers.
    QHash<const DcDocument*, int> numbers;
    for (std::size_t index = 0; index < documents.size(); ++index)
        numbers.insert(documents.at(index).get(), int(index));
    // A partner that is not in this world shows as -1 and does not pass for document 0.
    const auto indexOf = [&numbers](const DcDocument* document) { return numbers.value(document, -1); };
    QStringList lines;
    for (const auto& document : documents) {
        QStringList linked;
        for (const DcDocument* partner : document->linkedDocs())
            linked << QString::number(indexOf(partner));
        QStringList targets;
        for (const DcLinkTarget& target : document->allLinkTargets()) {
            // An entry reads as number, type, info and display text. A whole line can be "0: [1 2]
            // [2 2 Bank Zeile 5] notified changed".
            targets << QStringLiteral("%1 %2 %3 %4")
                           .arg(indexOf(target.document()))
                           .arg(target.docType())
                           .arg(target.info(), target.displayInfo());
        }
        QString notice;
        if (noticesOfLeaving || !leaving.contains(document.get())) {
            // Tells whether a notice came, not how many: one by one, a partner hears once for each
            // document that leaves it, while the removal at once tells it a single time.
            notice = QStringLiteral("%1 %2").arg(notices.value(document.get()) > 0 ? "notified" : "quiet",
                document->needUpSync() ? "changed" : "unchanged");
        }
        lines << QStringLiteral("%1: [%2] [%3] %4")
                     .arg(document->name(), linked.join(QLatin1Char(' ')), targets.join(QStringLiteral(", ")), notice);
    }
    return lines;
}

} // namespace

// Qt Test calls init before and cleanup after each test function and each data row, also when a
// check has failed. They are recognized by name and are not tests themselves.
class TestDcDocumentLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void plainLinkOnBothSidesOnce();
    void linkDoesNotRepairOneSidedLink();
    void unlinkBothSides();
    void linkTargetOnBothSides();
    void removeLinkTargetNamedByUuid();
    void linkToChoosesTheKindOfLink();
    void unlinkEverythingSilently();
    void unlinkEverythingOfManyDocuments();
    void unlinkingOneByOneOrAllAtOnceLeavesTheSameLists_data();
    void unlinkingOneByOneOrAllAtOnceLeavesTheSameLists();
    void queriesInListOrder();
    void linkStates();
    void linkStatesOfLists();
    void linksToJsonFiltersByDocType();
    void linksFromJson();
    void infoLinkEquality_data();
    void infoLinkEquality();
    void infoLinkListKeepsNoTwoEqual();
    void infoLinkListOfManyRecords();
    void helperResolvesAfterAllDocumentsExist();
    void helperReportsUnresolved();
    void helperAsksTheRegistryOnce();

private:
    // The four pointers belong to the fixture and are valid between init and cleanup. A test must
    // not delete them or keep them for the next one.
    DcDocBeleg* m_beleg = nullptr;
    DcDocKategorie* m_kategorie = nullptr;
    DcDocPerson* m_person = nullptr;
    DcDocLabel* m_label = nullptr;
};

void TestDcDocumentLinks::init()
{
    m_beleg = new DcDocBeleg;
    m_kategorie = new DcDocKategorie;
    m_person = new DcDocPerson;
    m_label = new DcDocLabel(5);
    // Link targets are compared by uuid, so each document needs one of its own before anything is
    // linked.
    for (DcDocument* document : QList<DcDocument*> { m_beleg, m_kategorie, m_person, m_label })
        document->initNew();
    m_beleg->setName(QStringLiteral("Beleg"));
    m_kategorie->setName(QStringLiteral("Kategorie"));
    m_person->setName(QStringLiteral("Person"));
    m_label->setName(QStringLiteral("Bank"));
}

void TestDcDocumentLinks::cleanup()
{
    delete m_beleg;
    delete m_kategorie;
    delete m_person;
    delete m_label;
}

void TestDcDocumentLinks::plainLinkOnBothSidesOnce()
{
    QSignalSpy belegSpy(m_beleg, &DcDocument::notifyModified);
    QSignalSpy personSpy(m_person, &DcDocument::notifyModified);
    // The second argument asks for the link on the partner's side as well, the third for a silent
    // change. Even the side that did not make the call sends its notice.
    m_beleg->link(m_person, true, false);
    QCOMPARE(m_beleg->linkedDocs(), QList<DcDocument*>({ m_person }));
    QCOMPARE(m_person->linkedDocs(), QList<DcDocument*>({ m_beleg }));
    QCOMPARE(belegSpy.count(), 1);
    QCOMPARE(personSpy.count(), 1);
    m_beleg->link(m_person, true, false);
    // The link already exists on both sides, so repeating it from either end adds nothing and
    // tells nobody. The spies still stand at the first notice.
    m_person->link(m_beleg, true, false);
    QCOMPARE(m_beleg->linkedDocs().size(), 1);
    QCOMPARE(m_person->linkedDocs().size(), 1);
    QCOMPARE(belegSpy.count(), 1);
    QCOMPARE(personSpy.count(), 1);
}

void TestDcDocumentLinks::linkDoesNotRepairOneSidedLink()
{
    m_beleg->link(m_person, false, false);
    // The receipt already holds the link, so the call ends before it looks at the partner. Who
    // needs both sides has to ask for them with the first call.
    m_beleg->link(m_person, true, false);
    QVERIFY(m_person->linkedDocs().isEmpty());
}

void TestDcDocumentLinks::unlinkBothSides()
{
    m_beleg->linkAll({ m_person, m_kategorie }, true);
    QCOMPARE(m_kategorie->linkedDocs(), QList<DcDocument*>({ m_beleg }));
    QSignalSpy spy(m_kategorie, &DcDocument::notifyModified);
    // The label was never linked, and naming it must do no harm. The category is unlinked on its
    // own side too and hears of it once.
    m_beleg->unlinkAll({ m_kategorie, m_label }, false);
    QCOMPARE(m_beleg->linkedDocs(), QList<DcDocument*>({ m_person }));
    QVERIFY(m_kategorie->linkedDocs().isEmpty());
    QCOMPARE(spy.count(), 1);
    QVERIFY(m_kategorie->needUpSync());
}

void TestDcDocumentLinks::linkTargetOnBothSides()
{
    QSignalSpy labelSpy(m_label, &DcDocument::notifyModified);
    m_beleg->addLinkTarget(DcLinkTarget(m_label, QStringLiteral("Miete"), QStringLiteral("Miete Mai")), false);
    QCOMPARE(m_beleg->allLinkTargets().size(), 1);
    // The partner's entry points back to the receipt with the receipt's type 3 and repeats both
    // texts, so the link can be read and removed from either end.
    const DcLinkTargetList reverse = m_label->allLinkTargets();
    QCOMPARE(reverse.size(), 1);
    QCOMPARE(reverse.at(0).document(), m_beleg);
    QCOMPARE(reverse.at(0).docType(), 3);
    QCOMPARE(reverse.at(0).info(), QStringLiteral("Miete"));
    QCOMPARE(reverse.at(0).displayInfo(), QStringLiteral("Miete Mai"));
    QCOMPARE(labelSpy.count(), 1);

    // "MIETE" equals the stored "Miete" and the partner is the same, so neither side gets a second
    // entry, though the display text differs.
    m_beleg->addLinkTarget(DcLinkTarget(m_label, QStringLiteral("MIETE"), QString()), false);
    QCOMPARE(m_beleg->allLinkTargets().size(), 1);
    QCOMPARE(m_label->allLinkTargets().size(), 1);

    // Another info text is another link between the same two documents.
    m_beleg->addLinkTarget(DcLinkTarget(m_label, QStringLiteral("Kaution"), QString()), true);
    QCOMPARE(m_label->allLinkTargets().size(), 2);

    // Removing from the other end works as well. "miete" takes the entry stored as "Miete" from
    // both documents, and the one with "Kaution" stays.
    m_label->removeLinkTarget(DcLinkTarget(m_beleg, QStringLiteral("miete"), QString()), false);
    QCOMPARE(m_beleg->allLinkTargets().size(), 1);
    QCOMPARE(m_beleg->allLinkTargets().at(0).info(), QStringLiteral("Kaution"));
    QCOMPARE(m_label->allLinkTargets().size(), 1);

    // A link target without a partner document is no link.
    m_beleg->addLinkTarget(DcLinkTarget(), false);
    QCOMPARE(m_beleg->allLinkTargets().size(), 1);
}

void TestDcDocumentLinks::removeLinkTargetNamedByUuid()
{
    m_beleg->addLinkTarget(DcLinkTarget(m_label, QStringLiteral("Miete"), QString()), false);
    const DcLinkTargetUuid byUuid(m_label->uuid(), 5, QStringLiteral("Miete"), QString());
    // The target carries only the uuid and a null document. The label must still lose its entry,
    // so the partner cannot be taken from the pointer that was passed in.
    m_beleg->removeLinkTarget(DcLinkTarget(byUuid, nullptr), false);
    QVERIFY(m_beleg->allLinkTargets().isEmpty());
    QVERIFY(m_label->allLinkTargets().isEmpty());
}

void TestDcDocumentLinks::linkToChoosesTheKindOfLink()
{
    // The info text decides the kind: without one linkTo makes a plain link, with one a link
    // target.
    m_beleg->linkTo(DcLinkTarget(m_person, QString(), QString()), false);
    m_beleg->linkTo(DcLinkTarget(m_label, QStringLiteral("Bank"), QString()), false);
    QCOMPARE(m_beleg->linkedDocs(), QList<DcDocument*>({ m_person }));
    QCOMPARE(m_beleg->allLinkTargets().size(), 1);
    m_beleg->unlinkFrom(DcLinkTarget(m_person, QString(), QString()), false);
    // unlinkFrom has to make the same choice as linkTo, or it would search the wrong list. The
    // info again matches without regard to case.
    m_beleg->unlinkFrom(DcLinkTarget(m_label, QStringLiteral("bank"), QString()), false);
    QVERIFY(m_beleg->linkedDocs().isEmpty());
    QVERIFY(m_beleg->allLinkTargets().isEmpty());
    QVERIFY(m_person->linkedDocs().isEmpty());
    QVERIFY(m_label->allLinkTargets().isEmpty());
}

void TestDcDocumentLinks::unlinkEverythingSilently()
{
    m_beleg->link(m_person, true, false);
    m_beleg->link(m_kategorie, true, false);
    m_beleg->addLinkTarget(DcLinkTarget(m_label, QStringLiteral("Bank"), QString()), false);
    // setName in init has marked the person, so the flag is cleared to show that a silent removal
    // does not set it again.
    m_person->setNeedUpSync(false);
    QSignalSpy belegSpy(m_beleg, &DcDocument::notifyModified);
    QSignalSpy personSpy(m_person, &DcDocument::notifyModified);
    QSignalSpy kategorieSpy(m_kategorie, &DcDocument::notifyModified);
    QSignalSpy labelSpy(m_label, &DcDocument::notifyModified);
    // Silent spares the leaving document the notice, while each of its three partners hears once
    // but is not marked for sync.
    m_beleg->unlinkEverything(true);
    QCOMPARE(belegSpy.count(), 0);
    QCOMPARE(personSpy.count(), 1);
    QCOMPARE(kategorieSpy.count(), 1);
    QCOMPARE(labelSpy.count(), 1);
    QVERIFY(!m_person->needUpSync());
    QVERIFY(m_beleg->linkedDocs().isEmpty());
    QVERIFY(m_beleg->allLinkTargets().isEmpty());
    QVERIFY(m_person->linkedDocs().isEmpty());
    QVERIFY(m_kategorie->linkedDocs().isEmpty());
    QVERIFY(m_label->allLinkTargets().isEmpty());

    m_beleg->link(m_person, true, true);
    m_beleg->unlinkEverything(false);
    // The spy goes on from zero: the silent link above still sends one notice, and the removal
    // that is not silent sends the second.
    QCOMPARE(belegSpy.count(), 2);
    QVERIFY(m_beleg->needUpSync());
}

void TestDcDocumentLinks::unlinkEverythingOfManyDocuments()
{
    // Two receipts go at once; the category keeps a third, the person a link only it holds, and the
    // label the entries the receipts do not name.
    DcDocBeleg second;
    DcDocBeleg kept;
    second.initNew();
    kept.initNew();
    m_beleg->link(m_kategorie, true, true);
    second.link(m_kategorie, true, true);
    kept.link(m_kategorie, true, true);
    m_beleg->link(&second, true, true);
    m_beleg->link(m_person, true, true);
    // Only the person holds this link, and the second receipt knows nothing of it. A removal that
    // follows the lists of the leaving documents does not reach it, so it stays, as checked below.
    m_person->link(&second, false, true);
    m_beleg->addLinkTarget(DcLinkTarget(m_label, QStringLiteral("Bank"), QString()), true);
    second.addLinkTarget(DcLinkTarget(m_label, QStringLiteral("Bank"), QString()), true);
    kept.addLinkTarget(DcLinkTarget(m_label, QStringLiteral("Bank"), QString()), true);
    // An entry of the label's own that equals the receipt's: one entry goes per entry of the receipt.
    m_label->appendLinkTarget(DcLinkTarget(m_beleg, QStringLiteral("BANK"), QStringLiteral("zweimal")), true);
    // Enough partners for the category to keep its links in a hash as well.
    QList<DcDocBeleg*> others;
    // With these 40 and the three receipts the category has 43 partners, so a removal has to keep
    // both list and hash in step.
    for (int number = 0; number < 40; ++number) {
        others.append(new DcDocBeleg);
        others.last()->initNew();
        others.last()->link(m_kategorie, true, true);
    }
    QSignalSpy belegSpy(m_beleg, &DcDocument::notifyModified);
    QSignalSpy secondSpy(&second, &DcDocument::notifyModified);
    QSignalSpy keptSpy(&kept, &DcDocument::notifyModified);
    QSignalSpy kategorieSpy(m_kategorie, &DcDocument::notifyModified);
    QSignalSpy personSpy(m_person, &DcDocument::notifyModified);
    QSignalSpy labelSpy(m_label, &DcDocument::notifyModified);

    // The repeated receipt and the null must change nothing: no entry goes twice and no partner
    // hears twice.
    DcDocument::unlinkEverything({ m_beleg, &second, m_beleg, nullptr }, true);
    QList<DcDocument*> kategorieLinks { &kept };
    for (DcDocBeleg* other : std::as_const(others))
        kategorieLinks.append(other);
    // The rest must keep its order, the kept receipt first and then the others as they were
    // linked.
    QCOMPARE(m_kategorie->linkedDocs(), kategorieLinks);
    // The state is asked as well as the list, since a stale hash could still report a link that
    // the list no longer shows.
    QCOMPARE(m_kategorie->linkState(m_beleg), 0);
    QCOMPARE(m_kategorie->linkState(&kept), 1);
    QCOMPARE(m_person->linkedDocs(), QList<DcDocument*> { &second });
    const DcLinkTargetList labelTargets = m_label->allLinkTargets();
    // The label held four entries: first receipt, second, kept, and its own "BANK" for the first.
    // Each leaving receipt takes one, the earliest that matches, so the kept one and "zweimal"
    // remain in that order.
    QCOMPARE(labelTargets.size(), 2);
    QCOMPARE(labelTargets.at(0).document(), &kept);
    QCOMPARE(labelTargets.at(1).document(), m_beleg);
    QCOMPARE(labelTargets.at(1).displayInfo(), QStringLiteral("zweimal"));
    for (const DcDocument* gone : { static_cast<DcDocument*>(m_beleg), static_cast<DcDocument*>(&second) }) {
        QVERIFY(gone->linkedDocs().isEmpty());
        QVERIFY(gone->allLinkTargets().isEmpty());
    }
    QCOMPARE(kept.linkedDocs(), QList<DcDocument*> { m_kategorie });
    // Each partner hears once, after all lists changed; the documents that go hear nothing.
    QCOMPARE(kategorieSpy.count(), 1);
    QCOMPARE(personSpy.count(), 1);
    QCOMPARE(labelSpy.count(), 1);
    QCOMPARE(keptSpy.count(), 0);
    QCOMPARE(belegSpy.count(), 0);
    QCOMPARE(secondSpy.count(), 0);

    // Not silent: the partners are marked changed, and so is each document that goes, once.
    m_person->setNeedUpSync(false);
    kept.link(m_person, true, true);
    m_person->setNeedUpSync(false);
    DcDocument::unlinkEverything({ &kept, &kept }, false);
    // One notice comes from the silent link to the person and one from the removal, although the
    // receipt is named twice.
    QCOMPARE(keptSpy.count(), 2);
    QVERIFY(m_person->needUpSync());
    QVERIFY(m_person->linkedDocs() == QList<DcDocument*> { &second });
    qDeleteAll(others);
}

void TestDcDocumentLinks::unlinkingOneByOneOrAllAtOnceLeavesTheSameLists_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("silent") << true;
    QTest::newRow("not silent") << false;
}

void TestDcDocumentLinks::unlinkingOneByOneOrAllAtOnceLeavesTheSameLists()
{
    // The documents leave one by one in one world and all at once in its twin: every list and every
    // notice must agree.
    QFETCH(bool, silent);
    // Each seed is a fixed case, so a failing one can be repeated. The number of seeds is there to
    // meet rare mixtures such as a hub together with a repeated document and a null.
    for (quint32 seed = 1; seed <= 400; ++seed) {
        LinkWorld oneByOne(seed);
        LinkWorld allAtOnce(seed);
        int earlyNotices = 0;
        for (const auto& document : oneByOne.documents) {
            connect(document.get(), &DcDocument::notifyModified, this,
                [&oneByOne](DcDocument* changed) { ++oneByOne.notices[changed]; });
        }
        for (const auto& document : allAtOnce.documents) {
            connect(document.get(), &DcDocument::notifyModified, this, [&](DcDocument* changed) {
                // The count is taken by address, which is why each world needs its own lambda and
                // its own map.
                ++allAtOnce.notices[changed];
                // Notices come once all lists changed.
                for (const DcDocument* gone : std::as_const(allAtOnce.leaving)) {
                    // At the time of a notice the lists of the leaving documents must already be
                    // empty. If one is not, a listener could still follow a link that is about to
                    // go. The leaving list may hold null, hence the first test.
                    if (gone && (!gone->linkedDocs().isEmpty() || !gone->allLinkTargets().isEmpty()))
                        ++earlyNotices;
                }
            });
        }

        for (DcDocument* document : std::as_const(oneByOne.leaving)) {
            // A document named twice is simply unlinked twice; the second call finds its lists
            // empty.
            if (document)
                document->unlinkEverything(silent);
        }
        DcDocument::unlinkEverything(allAtOnce.leaving, silent);

        // One by one, a document that goes may hear from one that went before it.
        const QStringList expected = oneByOne.describe(!silent);
        const QStringList actual = allAtOnce.describe(!silent);
        // QCOMPARE leaves the function on a difference, so the seed has to be printed before it.
        if (actual != expected)
            qWarning() << "seed" << seed;
        QCOMPARE(actual, expected);
        QCOMPARE(earlyNotices, 0);
        for (const auto& document : allAtOnce.documents) {
            const int notices = allAtOnce.notices.value(document.get());
            // The description only tells whether a notice came, so the number is limited here:
            // none for a document that leaves silently, at most one for each other.
            QVERIFY2(notices <= (silent && allAtOnce.leaving.contains(document.get()) ? 0 : 1),
                qPrintable(QStringLiteral("seed %1, document %2").arg(seed).arg(document->name())));
        }
    }
}

void TestDcDocumentLinks::queriesInListOrder()
{
    DcDocPerson second;
    second.initNew();
    m_beleg->link(m_person, true, true);
    m_beleg->link(m_kategorie, true, true);
    m_beleg->addLinkTarget(DcLinkTarget(&second, QStringLiteral("Kind"), QString()), true);
    m_beleg->addLinkTarget(DcLinkTarget(m_person, QStringLiteral("Zahler"), QString()), true);
    m_beleg->addLinkTarget(DcLinkTarget(m_label, QStringLiteral("kind"), QString()), true);

    // Plain links and link targets are searched together, plain ones first. The person is linked
    // both ways but appears once, at the place of the plain link.
    QCOMPARE(m_beleg->linkedDocuments(2), QList<DcDocument*>({ m_person, &second }));
    QCOMPARE(m_beleg->linkedDocumentsOfTypes({ 1, 5 }), QList<DcDocument*>({ m_kategorie, m_label }));
    QCOMPARE(m_beleg->allLinkedDocuments(), QList<DcDocument*>({ m_person, m_kategorie, &second, m_label }));
    // Here entries are counted, not documents: the targets to the second person and to the first
    // both have type 2.
    QCOMPARE(m_beleg->linkTargetsOfType(2).size(), 2);
    // The category matches type 1 but is a plain link, so only the label's entry is found.
    QCOMPARE(m_beleg->linkTargetsOfTypes({ 5, 1 }).size(), 1);
    const DcLinkTargetList kind = m_beleg->linkTargetsWithInfo(QStringLiteral("KIND"));
    QCOMPARE(kind.size(), 2);
    QCOMPARE(kind.at(0).document(), &second);
    QCOMPARE(kind.at(1).document(), m_label);
    QCOMPARE(m_beleg->linkTargets(QStringLiteral("kind"), { 5 }).size(), 1);
    // This document ends with the function, while m_beleg lives until cleanup. Unlinking it first
    // keeps m_beleg from holding a pointer to it.
    second.unlinkEverything(true);
}

void TestDcDocumentLinks::linkStates()
{
    m_beleg->link(m_person, true, true);
    m_beleg->addLinkTarget(DcLinkTarget(m_person, QStringLiteral("Zahler"), QString()), true);
    m_beleg->addLinkTarget(DcLinkTarget(m_label, QStringLiteral("Bank"), QString()), true);

    // The person has both a plain link and a link target, and the plain link decides: 1, not 2.
    QCOMPARE(m_beleg->linkState(m_person), 1);
    QCOMPARE(m_beleg->linkState(m_label), 2);
    QCOMPARE(m_beleg->linkState(m_kategorie), 0);
    QCOMPARE(m_beleg->linkState(nullptr), 0);
    QCOMPARE(m_beleg->linkStateByUuid(m_person->uuid()), 1);
    QCOMPARE(m_beleg->linkStateByUuid(m_label->uuid()), 2);
    QCOMPARE(m_beleg->linkStateByUuid(QUuid::createUuid()), 0);
    // A question with an info text asks for that very link: 3 if an entry has the text in whatever
    // case, 0 if the label is linked by other texts only.
    QCOMPARE(m_beleg->linkStateOfTarget(DcLinkTarget(m_label, QStringLiteral("BANK"), QString())), 3);
    QCOMPARE(m_beleg->linkStateOfTarget(DcLinkTarget(m_label, QStringLiteral("Miete"), QString())), 0);
    // Without an info text the question is just whether there is a link, so it gives the same 2 as
    // linkState, and for the plainly linked person 1.
    QCOMPARE(m_beleg->linkStateOfTarget(DcLinkTarget(m_label, QString(), QString())), 2);
    QCOMPARE(m_beleg->linkStateOfTargetUuid(DcLinkTargetUuid(m_label->uuid(), 5, "bank", QString())), 3);
    QCOMPARE(m_beleg->linkStateOfTargetUuid(DcLinkTargetUuid(m_person->uuid(), 2, QString(), QString())), 1);
}

void TestDcDocumentLinks::linkStatesOfLists()
{
    m_beleg->addLinkTarget(DcLinkTarget(m_label, QStringLiteral("Bank"), QString()), true);
    m_beleg->link(m_person, true, true);
    QCOMPARE(m_beleg->linkStateOfAny({}), 0);
    // The category is not linked and is passed over. The label's 2 is the answer, though the
    // person in the same list would give 1.
    QCOMPARE(m_beleg->linkStateOfAny({ m_kategorie->uuid(), m_label->uuid(), m_person->uuid() }), 2);
    QCOMPARE(m_beleg->linkStateOfAnyDocument({ m_kategorie, m_person }), 1);
    QCOMPARE(m_beleg->linkStateOfAnyDocument({ m_kategorie }), 0);
    // An empty list counts as wholly linked and gives 4, while linkStateOfAny gives 0 for it.
    // Callers who mean "something is linked" must not ask allLinked.
    QCOMPARE(m_beleg->allLinked({}), 4);
    QCOMPARE(m_beleg->allLinkedByUuid({}), 4);
    QCOMPARE(m_beleg->allLinked({ m_person, m_label }), 4);
    // One partner without a link makes the answer 0; there is no value for partly linked.
    QCOMPARE(m_beleg->allLinked({ m_person, m_kategorie }), 0);
    QCOMPARE(m_beleg->allLinkedByUuid({ m_person->uuid(), m_label->uuid() }), 4);
    QCOMPARE(m_beleg->allLinkedByUuid({ m_kategorie->uuid() }), 0);
}

void TestDcDocumentLinks::linksToJsonFiltersByDocType()
{
    QJsonObject untouched { { "links", 1 } };
    m_beleg->linksToJson(untouched, { 1, 2 });
    // The document has no links at all, so the object is left as it was, even with a value under
    // "links" that is no array.
    QCOMPARE(untouched.value("links").toInt(), 1);
    QVERIFY(!untouched.contains("infolinks"));

    m_beleg->link(m_person, true, true);
    m_beleg->link(m_kategorie, true, true);
    m_beleg->addLinkTarget(DcLinkTarget(m_label, QStringLiteral("Bank"), QStringLiteral("Hausbank")), true);

    QJsonObject json;
    // The filter takes types 2 and 5, so the category of type 1 is left out. The person goes to
    // "links" and the label, having an info text, to "infolinks".
    QVERIFY(m_beleg->linksToJson(json, { 2, 5 }));
    const QJsonArray links = json.value("links").toArray();
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.at(0).toObject().keys(), QStringList({ "doctype", "uuid" }));
    QCOMPARE(links.at(0).toObject().value("uuid").toString(), m_person->uuid().toString(QUuid::WithBraces));
    const QJsonArray infoLinks = json.value("infolinks").toArray();
    QCOMPARE(infoLinks.size(), 1);
    QCOMPARE(infoLinks.at(0).toObject().value("displayinfo").toString(), QStringLiteral("Hausbank"));

    QJsonObject other;
    // The document does have links, but none of type 7. Both arrays are then written empty, which
    // differs from the document without links, where no key is added.
    m_beleg->linksToJson(other, { 7 });
    QVERIFY(other.value("links").isArray());
    QVERIFY(other.value("links").toArray().isEmpty());
    QVERIFY(other.value("infolinks").toArray().isEmpty());
}

void TestDcDocumentLinks::linksFromJson()
{
    m_beleg->link(m_person, true, true);
    m_beleg->link(m_kategorie, true, true);
    m_beleg->addLinkTarget(DcLinkTarget(m_label, QStringLiteral("Bank"), QString()), true);
    QJsonObject json;
    m_beleg->linksToJson(json, { 1, 2, 5 });
    // The uuids come in the order of linking. Targets with an info text are not among them and
    // have their own reader below.
    QCOMPARE(DcDocument::linkedUuidsFromJson(json), DocUuidList({ m_person->uuid(), m_kategorie->uuid() }));
    const DcLinkTargetUuidList targets = DcDocument::linkTargetsFromJson(json);
    QCOMPARE(targets.size(), 1);
    QCOMPARE(targets.at(0).uuid(), m_label->uuid());
    QCOMPARE(targets.at(0).info(), QStringLiteral("Bank"));
    QVERIFY(DcDocument::linkedUuidsFromJson(QJsonObject()).isEmpty());
    // A string in place of the array reads as an empty list and is no error.
    QVERIFY(DcDocument::linkTargetsFromJson(QJsonObject { { "infolinks", "x" } }).isEmpty());
}

void TestDcDocumentLinks::infoLinkEquality_data()
{
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QString>("leftInfo");
    QTest::addColumn<QString>("rightInfo");
    QTest::addColumn<bool>("equal");
    QTest::newRow("reversed, same info") << true << "X"
                                         << "X" << true;
    // An empty info matches whatever the other side has. Equality is therefore not transitive: "X"
    // and "x" both equal the empty info but not each other, so the result of adding records
    // depends on their order.
    QTest::newRow("info and empty") << false << "X"
                                    << "" << true;
    QTest::newRow("empty and info reversed") << true << ""
                                             << "X" << true;
    // Here the case of the info counts, unlike in the comparison of link targets.
    QTest::newRow("case differs") << false << "X"
                                  << "x" << false;
}

void TestDcDocumentLinks::infoLinkEquality()
{
    QFETCH(bool, reversed);
    QFETCH(QString, leftInfo);
    QFETCH(QString, rightInfo);
    QFETCH(bool, equal);
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const DcInfoLinkUuid left(a, b, leftInfo, QString());
    const DcInfoLinkUuid right
        = reversed ? DcInfoLinkUuid(b, a, rightInfo, QString()) : DcInfoLinkUuid(a, b, rightInfo, QString());
    QCOMPARE(left == right, equal);
    // With another end the records differ even when the info is the same.
    QVERIFY(!(left == DcInfoLinkUuid(a, QUuid::createUuid(), leftInfo, QString())));
}

void TestDcDocumentLinks::infoLinkListKeepsNoTwoEqual()
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const DcInfoLinkUuid parsed(a.toString(QUuid::WithoutBraces), b.toString(QUuid::WithBraces), "i", "d");
    QCOMPARE(parsed.sourceUuid(), a);
    QCOMPARE(parsed.targetUuid(), b);
    // Either end can be given, since a record is the same link seen from both sides.
    QCOMPARE(parsed.otherEnd(a), b);
    QCOMPARE(parsed.otherEnd(b), a);
    QVERIFY(DcInfoLinkUuid("kaputt", "", "", "").sourceUuid().isNull());

    DcInfoLinkListUuid list;
    list.add(parsed);
    // The ends are swapped and the display text is new, but ends and info match the first record,
    // so it is not added. "j" is another info and makes the second entry.
    list.add(DcInfoLinkUuid(b, a, "i", "anders"));
    list.add(DcInfoLinkUuid(a, b, "j", QString()));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.indexOf(DcInfoLinkUuid(b, a, "j", QString())), 1);

    DcInfoLinkListUuid other;
    other.add(DcInfoLinkUuid(a, b, "j", QString()));
    // Only "j" is taken out, although both records join the same two uuids.
    const DcInfoLinkListUuid rest = list.without(other);
    QCOMPARE(rest.size(), 1);
    QCOMPARE(rest.at(0).info(), QStringLiteral("i"));
    // The other list holds "j" and is offered "i" and "j", so it grows by one to two records.
    other.addAll(list);
    QCOMPARE(other.size(), 2);

    m_beleg->addLinkTarget(DcLinkTarget(m_label, "Bank", QString()), true);
    m_beleg->addLinkTarget(DcLinkTarget(m_person, "Zahler", QString()), true);
    // The given uuid becomes the source of each record and the partner of each target the other
    // end, in the order of the targets.
    const DcInfoLinkListUuid fromTargets(m_beleg->uuid(), m_beleg->allLinkTargets());
    QCOMPARE(fromTargets.size(), 2);
    QCOMPARE(fromTargets.at(1).targetUuid(), m_person->uuid());
    QCOMPARE(fromTargets.at(1).info(), QStringLiteral("Zahler"));
}

void TestDcDocumentLinks::infoLinkListOfManyRecords()
{
    // Long lists are searched through an index: the result must be that of adding one by one.
    QList<QUuid> uuids;
    for (int number = 0; number < 6; ++number)
        uuids.append(QUuid::createUuid());
    const QStringList infos = { QString(), "X", "x", "Y" };
    DcInfoLinkListUuid records;
    for (int source = 0; source < uuids.size(); ++source) {
        for (int target = 0; target < uuids.size(); ++target) {
            // append takes records unchecked, so the list has 6 * 6 * 4 = 144 entries, with
            // swapped ends and equal records among them.
            for (const QString& info : infos)
                records.append(DcInfoLinkUuid(uuids.at(source), uuids.at(target), info, QString()));
        }
    }
    DcInfoLinkListUuid oneByOne;
    for (const DcInfoLinkUuid& record : std::as_const(records))
        oneByOne.add(record);
    DcInfoLinkListUuid together;
    // Entry 5 joins uuids 0 and 1 with "X". Put first, it keeps the empty info out for that pair,
    // and "x" and "Y" then find no equal record: three entries for this pair, one for each of the
    // other 20, 23 in all.
    together.add(records.at(5));
    together.addAll(records);
    DcInfoLinkListUuid expected;
    expected.add(records.at(5));
    for (const DcInfoLinkUuid& record : std::as_const(records))
        expected.add(record);
    // The sizes are compared first, so the loop can read both lists by the same index.
    QCOMPARE(together.size(), expected.size());
    for (qsizetype index = 0; index < expected.size(); ++index) {
        QCOMPARE(together.at(index).sourceUuid(), expected.at(index).sourceUuid());
        QCOMPARE(together.at(index).targetUuid(), expected.at(index).targetUuid());
        QCOMPARE(together.at(index).info(), expected.at(index).info());
    }
    // One record per pair of ends: the first info wins, an empty info matches every other.
    QCOMPARE(oneByOne.size(), 6 + 15);

    DcInfoLinkListUuid some;
    // The ends are swapped against the stored records and the info is "Y" where those have none,
    // so a match needs both rules of equality.
    for (int target = 1; target < uuids.size(); ++target)
        some.append(DcInfoLinkUuid(uuids.at(target), uuids.at(0), "Y", QString()));
    some.append(DcInfoLinkUuid(uuids.at(2), uuids.at(3), "Y", QString()));
    const DcInfoLinkListUuid rest = oneByOne.without(some);
    qsizetype expectedRest = 0;
    // The expected size is counted by asking for each record alone. The six entries of the other
    // list match six of the 21 records, so 15 remain.
    for (const DcInfoLinkUuid& record : std::as_const(oneByOne))
        expectedRest += some.contains(record) ? 0 : 1;
    QCOMPARE(rest.size(), expectedRest);
    for (const DcInfoLinkUuid& record : rest)
        QVERIFY(!some.contains(record));
}

void TestDcDocumentLinks::helperResolvesAfterAllDocumentsExist()
{
    DcDocLinkHelper helper(nullptr);
    helper.addPlainLinks(m_beleg->uuid(), { m_person->uuid(), m_kategorie->uuid() });
    helper.addPlainLinks(m_person->uuid(), { m_beleg->uuid() });
    helper.addLinkTargets(m_beleg->uuid(), { DcLinkTargetUuid(m_label->uuid(), 5, "Bank", "Hausbank") });
    // Four links were handed in, but the one from the person to the receipt is the first one with
    // swapped ends, so three are pending.
    QCOMPARE(helper.pendingLinks().size(), 3);
    // The documents are named after the links, as when a file is read whose links point to
    // documents further down.
    for (DcDocument* document : QList<DcDocument*> { m_beleg, m_person, m_kategorie, m_label })
        helper.registerDocument(document->uuid(), document);

    m_beleg->setNeedUpSync(false);
    QSignalSpy spy(m_beleg, &DcDocument::notifyModified);
    QVERIFY(helper.resolve(true));
    // Resolving again must add no link and send no notice, so the counts below are those of a
    // single run.
    QVERIFY(helper.resolve(true));
    QCOMPARE(m_beleg->linkedDocs(), QList<DcDocument*>({ m_person, m_kategorie }));
    QCOMPARE(m_person->linkedDocs(), QList<DcDocument*>({ m_beleg }));
    QCOMPARE(m_label->allLinkTargets().size(), 1);
    QCOMPARE(m_label->allLinkTargets().at(0).displayInfo(), QStringLiteral("Hausbank"));
    // The receipt takes part in three links and hears of each. The run is silent, so it is still
    // not marked for sync.
    QCOMPARE(spy.count(), 3);
    QVERIFY(!m_beleg->needUpSync());
}

void TestDcDocumentLinks::helperReportsUnresolved()
{
    const QUuid missing = QUuid::createUuid();
    DcDocLinkHelper helper(nullptr);
    helper.addInfoLink(DcInfoLinkUuid(missing, m_person->uuid(), QString(), QString()));
    // An empty list of targets adds no record, so it cannot leave anything unresolved.
    helper.addInfoLinks(DcInfoLinkListUuid(m_beleg->uuid(), DcLinkTargetList()));
    helper.addPlainLinks(m_beleg->uuid(), { m_kategorie->uuid() });
    helper.registerDocument(m_beleg->uuid(), m_beleg);
    helper.registerDocument(m_kategorie->uuid(), m_kategorie);
    helper.registerDocument(m_person->uuid(), m_person);
    // One unknown end makes the result false, but it does not hold up the link whose two ends are
    // known, as the receipt's link to the category shows.
    QVERIFY(!helper.resolve(false));
    QCOMPARE(helper.unresolvedUuids(), QList<QUuid>({ missing }));
    QVERIFY(m_person->linkedDocs().isEmpty());
    QCOMPARE(m_beleg->linkedDocs(), QList<DcDocument*>({ m_kategorie }));

    // Registering null does not count as finding the document, so the uuid stays unresolved.
    helper.registerDocument(missing, nullptr);
    QVERIFY(!helper.resolve(false));
    helper.registerDocument(missing, m_label);
    // The link that failed before is still held by the helper and is made as soon as its end is
    // registered.
    QVERIFY(helper.resolve(false));
    QVERIFY(helper.unresolvedUuids().isEmpty());
    QCOMPARE(m_person->linkedDocs(), QList<DcDocument*>({ m_label }));
}

void TestDcDocumentLinks::helperAsksTheRegistryOnce()
{
    DcDocManager registry;
    registry.documents() = { m_beleg, m_person };
    // The helper is given the address of the registry, so the registry is declared first and
    // outlives it.
    DcDocLinkHelper helper(&registry);
    helper.addPlainLinks(m_beleg->uuid(), { m_person->uuid(), m_kategorie->uuid() });
    // The category is not in the registry yet. The link to the person is made all the same, and
    // only the category is reported.
    QVERIFY(!helper.resolve(true));
    QCOMPARE(helper.unresolvedUuids(), QList<QUuid>({ m_kategorie->uuid() }));
    QCOMPARE(helper.findDocument(m_person->uuid()), m_person);
    // The registry's answer "not found" is kept as well.
    registry.documents().append(m_kategorie);
    // The category is in the registry by now, but the helper answers from what it kept. A document
    // that arrives late has to be given to it with registerDocument.
    QVERIFY(helper.findDocument(m_kategorie->uuid()) == nullptr);
    QVERIFY(!helper.resolve(true));
    QCOMPARE(m_beleg->linkedDocs(), QList<DcDocument*>({ m_person }));
}

QTEST_GUILESS_MAIN(TestDcDocumentLinks)
#include "tst_dcdocumentlinks.moc"
