/*
 * Tests receipts, tax cases and labels as single objects, without registry or storage. The main
 * concern is when a setter reports a change: notifyModified and the synchronisation mark are tied
 * to real changes of value, and reading from JSON goes through the same setters for a receipt.
 * Receipt and tax case differ in how they treat JSON that lacks their own part. Amounts and the
 * "untouched" rule are checked from data tables.
 */
#include "dcdocbeleg.h"
#include "dcdoclabel.h"
#include "dcdocsteuerfall.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

class TestDcDocKinds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void amounts_data();
    void amounts();
    void settersCompareFirst();
    void vatRefusesNegativeAndNan();
    void amountNanCountsAsChange();
    void untouchedNew_data();
    void untouchedNew();
    void belegJsonRoundTrip();
    void belegJsonWithoutItsObjectFails();
    void belegSearchText();
    void steuerfallJson();
    void labelDocType();
};

void TestDcDocKinds::amounts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("vat");
    QTest::addColumn<bool>("netto");
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("vatPart");
    // The flag tells how the entered amount is meant. As net, 100 at 19 percent gives 100 * 1.19 =
    // 119 gross. As gross, 119 / 1.19 = 100 net. The tax part is 19 both times. At 0 percent the
    // flag makes no difference.
    QTest::newRow("net 100 at 19") << 100.0 << 19.0 << true << 119.0 << 100.0 << 19.0;
    QTest::newRow("gross 119 at 19") << 119.0 << 19.0 << false << 119.0 << 100.0 << 19.0;
    QTest::newRow("gross at 0") << 50.0 << 0.0 << false << 50.0 << 50.0 << 0.0;
    QTest::newRow("net at 0") << 50.0 << 0.0 << true << 50.0 << 50.0 << 0.0;
}

void TestDcDocKinds::amounts()
{
    QFETCH(double, amount);
    QFETCH(double, vat);
    QFETCH(bool, netto);
    QFETCH(double, gross);
    QFETCH(double, net);
    QFETCH(double, vatPart);
    DcDocBeleg beleg;
    beleg.setAmount(amount);
    beleg.setVat(vat);
    beleg.setNetto(netto);
    // Compared with a tolerance, because 1.19 has no exact binary form and the division need not
    // give exactly 100.
    QVERIFY(std::abs(beleg.grossAmount() - gross) < 1e-9);
    QVERIFY(std::abs(beleg.netAmount() - net) < 1e-9);
    QVERIFY(std::abs(beleg.vatAmount() - vatPart) < 1e-9);
}

void TestDcDocKinds::settersCompareFirst()
{
    DcDocBeleg beleg;
    DcDocSteuerfall steuerfall;
    QSignalSpy belegSpy(&beleg, &DcDocument::notifyModified);
    QSignalSpy steuerfallSpy(&steuerfall, &DcDocument::notifyModified);
    // These are the values a new object already has. Setting them again must neither emit a signal
    // nor mark the document for synchronisation.
    beleg.setNumber(QString());
    beleg.setBelegDate(QDate());
    beleg.setAmount(0.0);
    beleg.setVat(0.0);
    beleg.setNetto(false);
    beleg.setComment(QString());
    steuerfall.setSteuerart(QString());
    steuerfall.setSteuerjahr(QString());
    steuerfall.setFilePath(QString());
    QCOMPARE(belegSpy.count(), 0);
    QCOMPARE(steuerfallSpy.count(), 0);
    QVERIFY(!beleg.needUpSync());

    beleg.setNumber(QStringLiteral("R-1"));
    // Differs from the previous number only in case and still counts as a change. The receipt
    // therefore reports seven changes: two for the number and one each for date, amount, rate, net
    // flag and comment.
    beleg.setNumber(QStringLiteral("r-1"));
    beleg.setBelegDate(QDate(2023, 4, 5));
    beleg.setAmount(12.5);
    beleg.setVat(7.0);
    beleg.setNetto(true);
    beleg.setComment(QStringLiteral("Notiz"));
    steuerfall.setSteuerart(QStringLiteral("ESt"));
    steuerfall.setSteuerjahr(QStringLiteral("2024"));
    steuerfall.setFilePath(QStringLiteral("/daten/fall.vlm"));
    QCOMPARE(belegSpy.count(), 7);
    QCOMPARE(steuerfallSpy.count(), 3);
    QVERIFY(beleg.needUpSync());
    QVERIFY(steuerfall.needUpSync());
    // The general document date of a receipt follows its receipt date.
    QCOMPARE(beleg.documentDate(), QDate(2023, 4, 5));
}

void TestDcDocKinds::vatRefusesNegativeAndNan()
{
    DcDocBeleg beleg;
    beleg.setVat(19.0);
    // Created after the rate was set, so that change is not counted. Of the three calls that
    // follow, two carry values that are refused and one repeats the current rate; all leave 19 in
    // place silently.
    QSignalSpy spy(&beleg, &DcDocument::notifyModified);
    beleg.setVat(-1.0);
    beleg.setVat(std::numeric_limits<double>::quiet_NaN());
    beleg.setVat(19.0);
    QCOMPARE(beleg.vat(), 19.0);
    QCOMPARE(spy.count(), 0);
}

void TestDcDocKinds::amountNanCountsAsChange()
{
    DcDocBeleg beleg;
    QSignalSpy spy(&beleg, &DcDocument::notifyModified);
    // NaN is unequal to itself, so the comparison in the setter sees a new value each time and
    // both calls notify. Unlike the rate, the amount does not refuse NaN.
    beleg.setAmount(std::numeric_limits<double>::quiet_NaN());
    beleg.setAmount(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(spy.count(), 2);
}

void TestDcDocKinds::untouchedNew_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("untouched");
    // The first column is a key for the branches in untouchedNew(). A row whose key matches no
    // branch tests the receipt as created, so a new key needs a new branch there.
    QTest::newRow("nothing") << QString() << true;
    QTest::newRow("renamed") << "name" << false;
    QTest::newRow("number") << "number" << false;
    QTest::newRow("date") << "date" << false;
    QTest::newRow("amount") << "amount" << false;
    QTest::newRow("only a comment") << "comment" << true;
}

void TestDcDocKinds::untouchedNew()
{
    QFETCH(QString, change);
    QFETCH(bool, untouched);
    DcDocBeleg beleg;
    beleg.initNew();
    // This default name does not count as one chosen by the user, so it leaves the receipt
    // untouched. Another name, a number, a date or an amount as small as 0.01 ends that state; a
    // comment alone does not.
    beleg.setName(QStringLiteral("Neuer Beleg"));
    QVERIFY(!beleg.hasCustomName());
    if (change == QLatin1String("name"))
        beleg.setName(QStringLiteral("Tankquittung"));
    else if (change == QLatin1String("number"))
        beleg.setNumber(QStringLiteral("1"));
    else if (change == QLatin1String("date"))
        beleg.setBelegDate(QDate(2024, 1, 1));
    else if (change == QLatin1String("amount"))
        beleg.setAmount(0.01);
    else if (change == QLatin1String("comment"))
        beleg.setComment(QStringLiteral("x"));
    QCOMPARE(beleg.isUntouchedNew(), untouched);
}

void TestDcDocKinds::belegJsonRoundTrip()
{
    DcDocBeleg source;
    source.initNew();
    source.setName(QStringLiteral("Handwerker"));
    source.setNumber(QStringLiteral("2023-17"));
    source.setBelegDate(QDate(2023, 4, 5));
    source.setAmount(1234.5);
    source.setVat(19.0);
    source.setNetto(true);
    source.setComment(QStringLiteral("Dach"));
    const QJsonObject json = source.toJsonObject(1);
    const QJsonObject beleg = json.value("docbeleg").toObject();
    // The date is written in ISO form, independent of the German form used in the search text.
    QCOMPARE(beleg.value("belegdate").toString(), QStringLiteral("2023-04-05"));
    QCOMPARE(beleg.value("amount").toDouble(), 1234.5);
    QCOMPARE(beleg.value("netto").toBool(), true);

    DcDocBeleg target;
    QSignalSpy spy(&target, &DcDocument::notifyModified);
    QVERIFY(target.fromJson(json));
    QCOMPARE(target.uuid(), source.uuid());
    QCOMPARE(target.number(), source.number());
    QCOMPARE(target.belegDate(), source.belegDate());
    QCOMPARE(target.amount(), source.amount());
    QCOMPARE(target.vat(), source.vat());
    QCOMPARE(target.netto(), source.netto());
    QCOMPARE(target.comment(), source.comment());
    // The receipt's own fields go through the setters after the "doc" part.
    QVERIFY(target.needUpSync());
    // Six own fields differ from their defaults and give one notice each, which leaves one for the
    // "doc" part.
    QCOMPARE(spy.count(), 7);

    DcDocBeleg undated;
    undated.initNew();
    QCOMPARE(undated.toJsonObject(1).value("docbeleg").toObject().value("belegdate").toString(), QString(""));
    // toString() on an absent key would also compare equal to an empty string. This check makes
    // sure that the key exists and holds a string even without a date.
    QVERIFY(undated.toJsonObject(1).value("docbeleg").toObject().value("belegdate").isString());
}

void TestDcDocKinds::belegJsonWithoutItsObjectFails()
{
    DcDocBeleg source;
    source.initNew();
    source.setName(QStringLiteral("Quittung"));
    QJsonObject json = source.toJsonObject(1);
    json.remove("docbeleg");
    DcDocBeleg target;
    // A false result does not mean that the target is unchanged. Nothing is rolled back, so the
    // caller has to discard the object.
    QVERIFY(!target.fromJson(json));
    // The "doc" part has been applied already.
    QCOMPARE(target.name(), QStringLiteral("Quittung"));
}

void TestDcDocKinds::belegSearchText()
{
    DcDocBeleg beleg;
    beleg.setName(QStringLiteral("Quittung"));
    beleg.setNumber(QStringLiteral("N7"));
    beleg.setBelegDate(QDate(2023, 4, 5));
    beleg.setAmount(1234.5);
    beleg.setVat(19.0);
    // Fields are joined by bars. The date is written as day, month and year, the amount in German
    // notation with two decimals, the rate without decimals. An empty date keeps its place, seen
    // as two bars in a row below, whereas the comment adds text and a bar only when there is one.
    QCOMPARE(beleg.searchText(), QStringLiteral("Quittung|||N7|05.04.2023|1.234,50|19|"));
    beleg.setComment(QStringLiteral("Dach"));
    beleg.setBelegDate(QDate());
    QCOMPARE(beleg.searchText(), QStringLiteral("Quittung|||N7||1.234,50|19|Dach|"));
}

void TestDcDocKinds::steuerfallJson()
{
    DcDocSteuerfall source;
    source.initNew();
    source.setSteuerart(QStringLiteral("ESt"));
    source.setSteuerjahr(QStringLiteral("2024"));
    source.setFilePath(QStringLiteral("/daten/fall.vlm"));
    const QJsonObject json = source.toJsonObject(1);
    const QJsonObject steuerfall = json.value("docsteuerfall").toObject();
    QCOMPARE(steuerfall.keys(), QStringList({ "filepath", "steuerart", "steuerjahr" }));

    DcDocSteuerfall target;
    QVERIFY(target.fromJson(json));
    QCOMPARE(target.steuerart(), QStringLiteral("ESt"));
    QCOMPARE(target.steuerjahr(), QStringLiteral("2024"));
    QCOMPARE(target.filePath(), QStringLiteral("/daten/fall.vlm"));

    // Without its own part a tax case still reads successfully, unlike a receipt, and the values
    // left from the first read are cleared.
    QJsonObject bare = json;
    bare.remove("docsteuerfall");
    QVERIFY(target.fromJson(bare));
    QVERIFY(target.steuerart().isEmpty());
    QVERIFY(target.steuerjahr().isEmpty());
    QVERIFY(target.filePath().isEmpty());
}

void TestDcDocKinds::labelDocType()
{
    DcDocLabel label(5);
    QVERIFY(label.isLabelDocument());
    QCOMPARE(label.docType(), 5);
    QSignalSpy spy(&label, &DcDocument::notifyModified);
    // Changing the type of a label is not treated as an edit: no notice and no synchronisation
    // mark. A label also has no JSON part of its own beyond "doc".
    label.setDocType(6);
    QCOMPARE(label.docType(), 6);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!label.needUpSync());
    QCOMPARE(label.toJsonObject(1).keys(), QStringList({ "doc" }));
}

// None of these checks needs a window system, so the program runs with a QCoreApplication.
QTEST_GUILESS_MAIN(TestDcDocKinds)
#include "tst_dcdockinds.moc"
