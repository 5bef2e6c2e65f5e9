/*
 * Checks how DcDocument keeps its name, timestamps, sync flag and delete state, when it sends
 * notifyModified, and how it is written to and read from JSON. Most tests make a document on the
 * stack, attach a QSignalSpy, call one setter or reader and compare the fields and the number of
 * notices. A function ending in _data fills a table, and Qt Test runs the function of the same
 * name without that ending once per row. Later tests cover the equality and JSON form of link
 * targets, and the fixed tables of document types and setting keys. The tests share no state, so
 * they can run in any order.
 */
#include "dcassetexternal.h"
#include "dcdocasset.h"
#include "dcdockategorie.h"
#include "dcdocperson.h"
#include "dcdocument.h"
#include "dcsettingkey.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A slot whose name ends in _data is not run as a test of its own.
class TestDcDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshDocumentIsEmpty();
    void initNewGivesIdentityWithoutSignal();
    void setNameComparesExactly();
    void silentModificationOnlyEmits();
    void deleteStateMarksModified();
    void rawSettersStoreUtcAndStayQuiet();
    void markSyncedKeepsModificationTime();
    void toJsonWritesSyncFieldsAboveVersion1000_data();
    void toJsonWritesSyncFieldsAboveVersion1000();
    void timestampsRoundTripToTheMillisecond();
    void fromJsonAdoptsIdentityOfFreshDocument();
    void fromJsonRefuses_data();
    void fromJsonRefuses();
    void fromJsonNameChangeSetsNeedUpSyncUnlessGiven();
    void staticJsonReaders();
    void searchTextSkipsFiles();
    void linkTargetEquality_data();
    void linkTargetEquality();
    void linkTargetJson();
    void linkTargetListsCompareAsSets();
    void tables();
};

void TestDcDocument::freshDocumentIsEmpty()
{
    // The type number comes with the subclass, while the uuid and the stamps stay null until
    // initNew or a setter fills them.
    DcDocKategorie document;
    QCOMPARE(document.docType(), 1);
    QVERIFY(document.uuid().isNull());
    QVERIFY(document.name().isEmpty());
    QCOMPARE(document.deleteState(), 0);
    QVERIFY(document.timestampCreated().isNull());
    QVERIFY(document.timestampModified().isNull());
    QVERIFY(document.timestampLastSync().isNull());
    QVERIFY(!document.needUpSync());
    QVERIFY(!document.isLabelDocument());
    QVERIFY(!document.isUntouchedNew());
    QVERIFY(document.documentDate().isNull());
    QVERIFY(document.parent() == nullptr);
}

void TestDcDocument::initNewGivesIdentityWithoutSignal()
{
    DcDocPerson document;
    QSignalSpy spy(&document, &DcDocument::notifyModified);
    document.initNew();
    QVERIFY(!document.uuid().isNull());
    QCOMPARE(document.timestampCreated().timeSpec(), Qt::UTC);
    // Both stamps must hold the same instant, so a new document does not look as if it had been
    // changed after its creation.
    QCOMPARE(document.timestampModified(), document.timestampCreated());
    QVERIFY(!document.needUpSync());
    QCOMPARE(spy.count(), 0);
}

void TestDcDocument::setNameComparesExactly()
{
    DcDocKategorie document;
    document.initNew();
    // A stamp far in the past lets the later check for a newer stamp hold without waiting for the
    // clock to move on.
    const QDateTime stamp = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    document.setTimestampModified(stamp);
    QSignalSpy spy(&document, &DcDocument::notifyModified);

    // A null string compares equal to the empty name, so the setter must leave before it touches
    // the stamp, the flag or the signal.
    document.setName(QString());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(document.timestampModified(), stamp);
    QVERIFY(!document.needUpSync());

    document.setName(QStringLiteral("Miete"));
    // Stamp and flag are put back after the first real name, so what is checked below comes from
    // the second setName alone. The spy is not cleared and therefore counts both calls.
    document.setTimestampModified(stamp);
    document.setNeedUpSync(false);
    // Names that differ only in case are different names, unlike the info texts of link targets,
    // which match without regard to case.
    document.setName(QStringLiteral("miete"));
    QCOMPARE(document.name(), QStringLiteral("miete"));
    QCOMPARE(spy.count(), 2);
    QVERIFY(document.needUpSync());
    QVERIFY(document.timestampModified() > stamp);
    // The signal carries the changed document as its argument, so one slot can serve many
    // documents.
    QCOMPARE(spy.last().at(0).value<DcDocument*>(), &document);
}

void TestDcDocument::silentModificationOnlyEmits()
{
    DcDocKategorie document;
    QSignalSpy spy(&document, &DcDocument::notifyModified);
    // True means silent: listeners still hear of the change, but neither the sync flag nor the
    // modification time moves. Code that must not trigger an upload depends on this difference.
    document.setModified(true);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!document.needUpSync());
    QVERIFY(document.timestampModified().isNull());
}

void TestDcDocument::deleteStateMarksModified()
{
    DcDocKategorie document;
    QSignalSpy spy(&document, &DcDocument::notifyModified);
    // Zero is the state a new document already has, so setting it again is no change and gives no
    // notice.
    document.setDeleteState(0);
    QCOMPARE(spy.count(), 0);
    document.setDeleteState(1);
    QCOMPARE(spy.count(), 1);
    QVERIFY(document.needUpSync());
}

void TestDcDocument::rawSettersStoreUtcAndStayQuiet()
{
    DcDocKategorie document;
    QSignalSpy spy(&document, &DcDocument::notifyModified);
    // Noon at 7200 seconds east of UTC is 10:00 UTC, the time expected from all three getters.
    const QDateTime local(QDate(2024, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200);
    document.setTimestampCreated(local);
    document.setTimestampModified(local);
    document.setTimestampLastSync(local);
    document.setUuid(QUuid::createUuid());
    document.setNeedUpSync(true);
    QCOMPARE(spy.count(), 0);
    for (const QDateTime& time :
        { document.timestampCreated(), document.timestampModified(), document.timestampLastSync() }) {
        // Two QDateTime values compare equal when they name the same instant, whatever their
        // offset. The time spec and the clock time are therefore checked one by one.
        QCOMPARE(time.timeSpec(), Qt::UTC);
        QCOMPARE(time.time(), QTime(10, 0));
    }
}

void TestDcDocument::markSyncedKeepsModificationTime()
{
    DcDocKategorie document;
    document.initNew();
    document.setName(QStringLiteral("A"));
    const QDateTime modified = document.timestampModified();
    // The spy starts after setName, so the single notice counted below belongs to markSynced.
    QSignalSpy spy(&document, &DcDocument::notifyModified);
    const QDateTime synced(QDate(2025, 3, 1), QTime(8, 30), Qt::UTC);
    document.markSynced(synced);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!document.needUpSync());
    QCOMPARE(document.timestampLastSync(), synced);
    // Being synced is no edit. If markSynced moved this stamp, the document would look newer than
    // the copy it was just synced with.
    QCOMPARE(document.timestampModified(), modified);
}

void TestDcDocument::toJsonWritesSyncFieldsAboveVersion1000_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("withSync");
    // The rows sit on both sides of the limit: 1000 still leaves the sync fields out, and 1001 is
    // the first value that writes them.
    QTest::newRow("1") << 1 << false;
    QTest::newRow("1000") << 1000 << false;
    QTest::newRow("1001") << 1001 << true;
}

void TestDcDocument::toJsonWritesSyncFieldsAboveVersion1000()
{
    QFETCH(int, flags);
    QFETCH(bool, withSync);
    DcDocPerson document;
    document.initNew();
    document.setName(QStringLiteral("Erika"));
    // The object already holds a foreign key, because toJson has to add its part under "doc" and
    // leave the rest of the object alone.
    QJsonObject json { { QStringLiteral("other"), 1 } };
    QVERIFY(document.toJson(json, flags));
    QCOMPARE(json.value("other").toInt(), 1);
    const QJsonObject doc = json.value("doc").toObject();
    QCOMPARE(doc.value("uuid").toString(), document.uuid().toString(QUuid::WithBraces).toLower());
    QCOMPARE(doc.value("name").toString(), QStringLiteral("Erika"));
    QCOMPARE(doc.value("doctype").toInt(), 2);
    QCOMPARE(doc.value("deletestate").toInt(), 0);
    QVERIFY(doc.value("timestampcreated").toString().endsWith(QLatin1Char('Z')));
    QCOMPARE(doc.contains("needupsync"), withSync);
    QCOMPARE(doc.contains("timestamplastsync"), withSync);
    if (withSync) {
        QCOMPARE(doc.value("needupsync").toBool(), true);
        // A document that was never synced writes an empty string here. The type is checked first,
        // since toString also gives an empty string for a null or a number.
        QVERIFY(doc.value("timestamplastsync").isString());
        QCOMPARE(doc.value("timestamplastsync").toString(), QString());
    }
}

void TestDcDocument::timestampsRoundTripToTheMillisecond()
{
    DcDocPerson source;
    source.initNew();
    source.setName(QStringLiteral("P"));
    // 06:07:08.009 at 3600 seconds east of UTC becomes 05:07:08.009Z. The nine milliseconds must
    // be padded to three digits, or they would read back as 900.
    source.setTimestampCreated(QDateTime(QDate(2023, 4, 5), QTime(6, 7, 8, 9), Qt::OffsetFromUTC, 3600));
    source.setTimestampLastSync(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678), Qt::UTC));
    // The last sync time is written only above 1000, so a lower value would lose it on the way to
    // the target.
    const QJsonObject json = source.toJsonObject(1001);
    QCOMPARE(
        json.value("doc").toObject().value("timestampcreated").toString(), QStringLiteral("2023-04-05T05:07:08.009Z"));

    DcDocPerson target;
    QVERIFY(target.fromJson(json));
    QCOMPARE(target.timestampCreated(), source.timestampCreated());
    QCOMPARE(target.timestampCreated().timeSpec(), Qt::UTC);
    // The new name counts as a change while reading, yet the stamp must end as the source's and
    // not as the time of reading.
    QCOMPARE(target.timestampModified(), source.timestampModified());
    QCOMPARE(target.timestampLastSync(), source.timestampLastSync());
    QCOMPARE(target.timestampLastSync().timeSpec(), Qt::UTC);
}

void TestDcDocument::fromJsonAdoptsIdentityOfFreshDocument()
{
    DcDocKategorie source;
    source.initNew();
    source.setName(QStringLiteral("Versicherung"));
    source.setDeleteState(1);
    // A fresh document takes the docType that the object names.
    DcDocKategorie target;
    QJsonObject json = source.toJsonObject(1);
    // toObject returns a copy, so the altered object has to be inserted again before fromJson can
    // see the changes.
    QJsonObject doc = json.value("doc").toObject();
    doc.insert("doctype", 8);
    // The uuid is given without braces although toJson writes it with them, so the reader has to
    // accept both forms.
    doc.insert("uuid", source.uuid().toString(QUuid::WithoutBraces));
    json.insert("doc", doc);
    QSignalSpy spy(&target, &DcDocument::notifyModified);
    QVERIFY(target.fromJson(json));
    QCOMPARE(target.uuid(), source.uuid());
    QCOMPARE(target.docType(), 8);
    QCOMPARE(target.name(), QStringLiteral("Versicherung"));
    QCOMPARE(target.deleteState(), 1);
    // One read gives two notices here. Name and delete state both differ from the target's values,
    // while setting uuid or stamps gives none.
    QCOMPARE(spy.count(), 2);
}

void TestDcDocument::fromJsonRefuses_data()
{
    QTest::addColumn<QString>("removedKey");
    QTest::addColumn<int>("docType");
    QTest::newRow("no doc object") << QStringLiteral("doc") << 1;
    QTest::newRow("no uuid") << QStringLiteral("uuid") << 1;
    QTest::newRow("no name") << QStringLiteral("name") << 1;
    QTest::newRow("no doctype") << QStringLiteral("doctype") << 1;
    QTest::newRow("no deletestate") << QStringLiteral("deletestate") << 1;
    // In this row no key is missing. The uuid matches the document, but type 2 contradicts its
    // type 1, and a document that has its identity must not change type.
    QTest::newRow("same uuid, other doctype") << QString() << 2;
}

void TestDcDocument::fromJsonRefuses()
{
    QFETCH(QString, removedKey);
    QFETCH(int, docType);
    DcDocKategorie document;
    document.initNew();
    document.setName(QStringLiteral("alt"));
    const QDateTime modified = document.timestampModified();

    DcDocKategorie other;
    // The same uuid rules out a refusal for a foreign identity, and the new name makes a half-done
    // read show up.
    other.setUuid(document.uuid());
    other.setName(QStringLiteral("neu"));
    QJsonObject json = other.toJsonObject(1);
    QJsonObject doc = json.value("doc").toObject();
    // In the first five rows this is the document's own type, so the removed key is the only
    // reason left for a refusal.
    doc.insert("doctype", docType);
    if (removedKey == QLatin1String("doc"))
        json.remove("doc");
    else {
        doc.remove(removedKey);
        json.insert("doc", doc);
    }

    QSignalSpy spy(&document, &DcDocument::notifyModified);
    QVERIFY(!document.fromJson(json));
    // A refused object must leave no trace. The values have to be checked before the first is
    // stored, or the name could change although the call fails.
    QCOMPARE(document.name(), QStringLiteral("alt"));
    QCOMPARE(document.docType(), 1);
    QCOMPARE(document.timestampModified(), modified);
    QCOMPARE(spy.count(), 0);
}

void TestDcDocument::fromJsonNameChangeSetsNeedUpSyncUnlessGiven()
{
    DcDocKategorie source;
    source.initNew();
    source.setName(QStringLiteral("Neu"));
    // setName has just set the flag. It is cleared so that the object written with 1001 says
    // false, against what the name change would cause.
    source.setNeedUpSync(false);

    DcDocKategorie plain;
    QVERIFY(plain.fromJson(source.toJsonObject(1)));
    // At 1 the object has no "needupsync", so the name change decides and marks the document. At
    // 1001 the stored false has the last word.
    QVERIFY(plain.needUpSync());

    DcDocKategorie synced;
    QVERIFY(synced.fromJson(source.toJsonObject(1001)));
    QVERIFY(!synced.needUpSync());
}

void TestDcDocument::staticJsonReaders()
{
    DcDocPerson person;
    person.initNew();
    const QJsonObject json = person.toJsonObject(1);
    QCOMPARE(DcDocument::docTypeFromJson(json), 2);
    QCOMPARE(DcDocument::uuidFromJson(json), person.uuid());
    // An object without "doc" is no error for the static readers: they answer with type 0 and a
    // null uuid, which callers have to check.
    QCOMPARE(DcDocument::docTypeFromJson(QJsonObject()), 0);
    QVERIFY(DcDocument::uuidFromJson(QJsonObject()).isNull());
    const QJsonObject broken { { "doc", QJsonObject { { "uuid", "kein uuid" } } } };
    QVERIFY(DcDocument::uuidFromJson(broken).isNull());

    DcDocPerson second;
    second.setName(QStringLiteral("B"));
    // The names come in the order of the list, and a nameless document keeps its place with an
    // empty string, so positions still match the documents.
    QCOMPARE(DcDocument::documentNames({ &second, &person }), QStringList({ "B", "" }));
}

void TestDcDocument::searchTextSkipsFiles()
{
    DcDocKategorie document;
    document.setName(QStringLiteral("A"));
    // The text has four parts, and the three separators stay even when the parts behind the name
    // are empty.
    QCOMPARE(document.searchText(), QStringLiteral("A|||"));

    DcDocPerson person;
    person.setName(QStringLiteral("P"));
    DcDocPerson second;
    second.setName(QStringLiteral("Q"));
    DcDocAsset file(std::make_unique<DcAssetExternal>(3));
    file.setName(QStringLiteral("scan.pdf"));
    document.link(&person, true, false);
    // The file is linked like the person, yet its name must not enter the search text.
    document.link(&file, true, false);
    QCOMPARE(document.searchText(), QStringLiteral("A|P||"));

    document.addLinkTarget(DcLinkTarget(&second, QStringLiteral("Miete"), QString()), false);
    // The person is already there through the plain link, so this second link must not repeat the
    // name: "P, Q" and not "P, Q, P".
    document.addLinkTarget(DcLinkTarget(&person, QStringLiteral("Info"), QString()), false);
    QCOMPARE(document.searchText(), QStringLiteral("A|P, Q||"));
}

void TestDcDocument::linkTargetEquality_data()
{
    QTest::addColumn<QString>("leftInfo");
    QTest::addColumn<QString>("rightInfo");
    QTest::addColumn<bool>("sameUuid");
    QTest::addColumn<bool>("equal");
    QTest::newRow("info differs in case") << "Miete"
                                          << "MIETE" << true << true;
    QTest::newRow("info and no info") << "Miete"
                                      << "" << true << false;
    QTest::newRow("both empty") << ""
                                << "" << true << true;
    QTest::newRow("other uuid") << "Miete"
                                << "Miete" << false << false;
}

void TestDcDocument::linkTargetEquality()
{
    QFETCH(QString, leftInfo);
    QFETCH(QString, rightInfo);
    QFETCH(bool, sameUuid);
    QFETCH(bool, equal);
    DcDocPerson person;
    person.initNew();
    // Type and display text differ between the two sides on purpose, 2 against 5 and "eins"
    // against "zwei". Equality may rest only on the uuid and on the info without regard to case.
    const DcLinkTarget left(&person, leftInfo, QStringLiteral("eins"));
    const DcLinkTargetUuid right(sameUuid ? person.uuid() : QUuid::createUuid(), 5, rightInfo, QStringLiteral("zwei"));
    QCOMPARE(left == right, equal);
    // The operands have different types, so each direction is checked on its own.
    QCOMPARE(right == left, equal);
    const DcLinkTargetList list { left };
    QCOMPARE(list.contains(right), equal);
    QCOMPARE(list.indexOf(right), equal ? 0 : -1);
}

void TestDcDocument::linkTargetJson()
{
    const QUuid uuid = QUuid::createUuid();
    const DcLinkTargetUuid plain(uuid, 7, QString(), QString());
    const QJsonObject json = plain.toJson();
    // QJsonObject returns its keys sorted, which makes this comparison stable. Empty info and
    // display texts write no key at all.
    QCOMPARE(json.keys(), QStringList({ "doctype", "uuid" }));
    QCOMPARE(json.value("uuid").toString(), uuid.toString(QUuid::WithBraces));

    const DcLinkTargetUuid full(uuid, 5, QStringLiteral("Bank"), QStringLiteral("Hausbank"));
    const DcLinkTargetUuid read(full.toJson());
    QCOMPARE(read.uuid(), uuid);
    QCOMPARE(read.docType(), 5);
    QCOMPARE(read.info(), QStringLiteral("Bank"));
    QCOMPARE(read.displayInfo(), QStringLiteral("Hausbank"));

    // Values of the wrong type count as absent: the number 12 gives a null uuid, and null or 3
    // gives an empty text.
    const DcLinkTargetUuid odd(QJsonObject { { "uuid", 12 }, { "info", QJsonValue::Null }, { "displayinfo", 3 } });
    QVERIFY(odd.isNull());
    QCOMPARE(odd.docType(), 0);
    QVERIFY(!odd.hasInfo());
    QVERIFY(odd.displayInfo().isEmpty());

    const DcLinkTarget empty;
    QVERIFY(empty.isNull());
    QVERIFY(empty.document() == nullptr);
}

void TestDcDocument::linkTargetListsCompareAsSets()
{
    DcDocPerson first;
    first.initNew();
    DcDocPerson second;
    second.initNew();
    const DcLinkTarget a(&first, QStringLiteral("x"), QString());
    const DcLinkTarget b(&second, QString(), QString());
    const DcLinkTarget c(&second, QStringLiteral("y"), QString());
    QVERIFY((DcLinkTargetList { a, b }) == (DcLinkTargetList { b, a }));
    QVERIFY((DcLinkTargetList { a, b }) != (DcLinkTargetList { a }));
    // Sizes and partners agree here, but b has no info and c has "y", so the lists differ.
    QVERIFY((DcLinkTargetList { a, b }) != (DcLinkTargetList { a, c }));

    const DcLinkTargetUuidList withoutA = DcLinkTargetList { a, b, c }.without(DcLinkTargetUuidList { a });
    // The remaining entries keep their order. Removing by partner alone would not do, since b and
    // c name the same document.
    QCOMPARE(withoutA.size(), 2);
    QCOMPARE(withoutA.at(0).uuid(), second.uuid());
    QVERIFY(!withoutA.at(0).hasInfo());
    QCOMPARE(withoutA.at(1).info(), QStringLiteral("y"));

    const DcLinkTargetUuidList uuids { a, b, c };
    QCOMPARE(uuids.without(DcLinkTargetList { c }).size(), 2);
    QCOMPARE(uuids.without(DcLinkTargetUuidList { b, a }).size(), 1);
    // "X" finds the entry stored with "x" at index 0, and the type 0 in the search value plays no
    // part.
    QCOMPARE(uuids.indexOf(DcLinkTargetUuid(first.uuid(), 0, QStringLiteral("X"), QString())), 0);
}

void TestDcDocument::tables()
{
    const QMap<int, QString>& names = DcDocument::docTypeNames();
    // The sizes are fixed here, so a new document type or setting key has to be entered in this
    // test too.
    QCOMPARE(names.size(), 8);
    QCOMPARE(names.value(4), QStringLiteral("Datei"));
    QCOMPARE(names.value(6), QStringLiteral("Haus, Wohnung, Grundstück"));

    const QMap<int, DcSettingKey>& keys = DcSettingKey::table();
    QCOMPARE(keys.size(), 10);
    QVERIFY(!keys.contains(1));
    QCOMPARE(keys.value(5).kind, 1);
    QCOMPARE(keys.value(5).group, QStringLiteral("storageProperty"));
    QCOMPARE(keys.value(5).key, QStringLiteral("databaseVersion"));
    QCOMPARE(keys.value(10).kind, 2);
    QCOMPARE(keys.value(10).key, QStringLiteral("ExpandedFilterWidth"));
}

// This macro defines main without a GUI application, so the file builds into its own program. The
// moc output is included below because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestDcDocument)
#include "tst_dcdocument.moc"
