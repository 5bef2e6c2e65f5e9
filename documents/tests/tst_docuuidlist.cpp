/*
 * Pins down how DocUuidList is built from documents and text, searched and reduced. It has to
 * behave as a list and not as a set: the order of the input is kept and a repeated uuid counts
 * each time.
 */
#include "dcdockategorie.h"
#include "docuuidlist.h"

#include <QTest>

class TestDocUuidList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromDocumentsAndMembership();
    void unparsableTextAddsNullUuid();
    void withoutKeepsOrderAndDuplicates();
};

void TestDocUuidList::fromDocumentsAndMembership()
{
    DcDocKategorie first;
    first.initNew();
    DcDocKategorie second;
    second.initNew();
    DcDocKategorie outside;
    outside.initNew();
    const DocUuidList list(QList<DcDocument*> { &second, &first });
    QCOMPARE(list, DocUuidList({ second.uuid(), first.uuid() }));
    QVERIFY(list.contains(first.uuid()));
    QVERIFY(list.contains(&second));
    QVERIFY(!list.contains(&outside));
    // The text form is found without its braces too.
    QVERIFY(list.contains(first.uuid().toString(QUuid::WithoutBraces)));
    QVERIFY(!list.contains(QStringLiteral("kein uuid")));
    QVERIFY(DocUuidList(QList<DcDocument*>()).isEmpty());
}

void TestDocUuidList::unparsableTextAddsNullUuid()
{
    DocUuidList list;
    // Text that is no uuid is not skipped: it takes a place in the list as a null uuid.
    list.appendText(QStringLiteral("{kaputt}"));
    QCOMPARE(list.size(), 1);
    QVERIFY(list.contains(QUuid()));
    const QUuid uuid = QUuid::createUuid();
    list.appendText(uuid.toString(QUuid::WithBraces));
    list.append(uuid);
    QCOMPARE(list.count(uuid), 2);
}

void TestDocUuidList::withoutKeepsOrderAndDuplicates()
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const QUuid c = QUuid::createUuid();
    const DocUuidList list { a, b, a, c };
    QCOMPARE(list.without({ c }), DocUuidList({ a, b, a }));
    // Every occurrence goes, so a, b, a, c without a leaves b, c.
    QCOMPARE(list.without({ a }), DocUuidList({ b, c }));
    QCOMPARE(list.without({}), list);
    QVERIFY(DocUuidList().without(list).isEmpty());
}

QTEST_GUILESS_MAIN(TestDocUuidList)
#include "tst_docuuidlist.moc"
