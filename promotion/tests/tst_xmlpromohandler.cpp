/*
 * Runs small XML documents through XMLPromoHandler and QXmlSimpleReader and checks what reaches
 * the PromoContainer. The tests share parse, which builds a new buffer, handler and reader for
 * each document and returns a container that frees itself, or null after a failed parse. Functions
 * ending in _data fill the table whose rows QFETCH hands to the test of the same name. Product
 * lists are compared as comma-joined ids, so their order counts unless a test sorts them first.
 */
#include "promocontainer.h"
#include "promoproduct.h"
#include "xmlpromohandler.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

#include <memory>

namespace {

// Calls deleteContents while the container still exists, then deletes it. A unique_ptr skips its
// deleter for null, so a feed without a container needs no check here.
struct ContainerDeleter
{
    void operator()(PromoContainer* container) const
    {
        container->deleteContents();
        delete container;
    }
};
using ParsedFeed = std::unique_ptr<PromoContainer, ContainerDeleter>;

// The container of a successful parse; after a failed one nothing (what was built is freed).
ParsedFeed parse(const QByteArray& xml, bool* parsed = nullptr)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    QXmlInputSource source(&buffer);
    XMLPromoHandler handler;
    QXmlSimpleReader reader;
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    const bool success = reader.parse(&source);
    if (parsed != nullptr)
        *parsed = success;
    // Taken even when the parse failed, because the handler's destructor leaves the container
    // alone and the records built before the error would leak.
    ParsedFeed container(handler.promotionContainer());
    if (!success)
        container.reset();
    return container;
}

QString ids(const QList<PromoProduct*>& products)
{
    QStringList result;
    for (const PromoProduct* product : products)
        result.append(product->id());
    return result.join(QLatin1Char(','));
}

// Three products and three promotion kinds, matched by their art text. Only Retail has a handel
// element, and its text 0 shows that the text plays no part. The prio "viele" is no number and
// becomes 0 without failing the parse. The excluded id x9 belongs to no product.
const QByteArray fullFeed = R"(<?xml version="1.0" encoding="UTF-8"?>
<productfeed>
  <title>Angebote</title>
  <exclude>
    <exclude-ids type="shop"><id>x3</id><id>x9</id></exclude-ids>
  </exclude>
  <products>
    <product>
      <id>p1</id><title>Sparpaket &amp; mehr</title><category>promo</category>
      <url>https://example.invalid/p1</url><image_url>https://example.invalid/p1.png</image_url>
      <art>Sale</art><type>Download</type><system>WIN</system><version>Plus</version><year></year>
    </product>
    <product><id>p2</id><art>Retail</art><version>Plus</version></product>
    <product><id>x3</id><art>Vollversion</art><category>cs1</category><year>2025</year></product>
  </products>
  <promotion-ids>
    <promotion><title>ignored</title><art>Sale</art><prio>2</prio></promotion>
    <promotion><art>Retail</art><prio>1</prio><handel>0</handel></promotion>
    <promotion><art>Other</art><prio>viele</prio></promotion>
  </promotion-ids>
</productfeed>
)";

} // namespace

class TestXmlPromoHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsProductsKindsAndExclusions();
    void rejectsFeed_data();
    void rejectsFeed();
    void leavesOutsideEntitiesOut();
    void exclusionListNeedsTypeAsFirstAttribute_data();
    void exclusionListNeedsTypeAsFirstAttribute();
};

void TestXmlPromoHandler::readsProductsKindsAndExclusions()
{
    bool parsed = false;
    const ParsedFeed feed = parse(fullFeed, &parsed);
    QVERIFY(parsed);
    // Checked apart from the parse result, since a document of known elements without a
    // productfeed parses well and leaves no container.
    QVERIFY(feed);

    // The retail kind (marked by a handel element, whatever its text) counts only for retail editions.
    QCOMPARE(ids(feed->promos(0, 0, QStringLiteral("Plus"), false)), QStringLiteral("p1"));
    // Retail has prio 1 and Sale prio 2, so p2 is expected ahead of p1.
    const QList<PromoProduct*> retail = feed->promos(0, 0, QStringLiteral("Plus"), true);
    QCOMPARE(ids(retail), QStringLiteral("p2,p1"));

    const PromoProduct* first = retail.at(1);
    QCOMPARE(first->title(), QStringLiteral("Sparpaket & mehr"));
    QCOMPARE(first->category(), QStringLiteral("promo"));
    QCOMPARE(first->url(), QStringLiteral("https://example.invalid/p1"));
    QCOMPARE(first->imageUrl(), QStringLiteral("https://example.invalid/p1.png"));
    QCOMPARE(first->type(), QStringLiteral("Download"));
    QCOMPARE(first->system(), QStringLiteral("WIN"));
    // The handler sets no display order, so this number does not come from the feed.
    QCOMPARE(first->displayOrder(), 10000);

    QCOMPARE(ids(feed->crossSellingProducts(5, 2025, QString(), "cs1", QString())), QStringLiteral("x3"));
    // The same query as above with the exclusion type "shop", whose list names x3, so nothing is
    // left.
    QCOMPARE(ids(feed->crossSellingProducts(5, 2025, QString(), "cs1", "shop")), QString());
}

void TestXmlPromoHandler::rejectsFeed_data()
{
    QTest::addColumn<QByteArray>("xml");

    QTest::newRow("misspelt element") << QByteArray("<productfeed><products><prodcut/></products></productfeed>");
    QTest::newRow("unknown root") << QByteArray("<feed><product><id>a</id></product></feed>");
    QTest::newRow("unknown end tag only") << QByteArray("<productfeed><title>a</title></productfeed><x/>");
    // The product is still open when the reader meets the wrong end tag. The handler then still
    // holds it, and its destructor frees it.
    QTest::newRow("malformed") << QByteArray("<productfeed><products><product><id>a</id></products>");
    // Every name here is known. The parse fails at the product's end tag, where no container
    // exists to receive it.
    QTest::newRow("product before the feed") << QByteArray("<products><product><id>a</id></product></products>");
    QTest::newRow("kind before the feed") << QByteArray("<promotion><art>a</art></promotion>");
    QTest::newRow("empty") << QByteArray();
    // The explicit length is needed because the data begins with a zero byte, at which a C string
    // would end.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe<productfeed>", 15);
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE productfeed [\n<!ENTITY l0 \"ha\">\n";
    // Each level names the one below ten times, so l11 stands for 10^11 copies of "ha". The
    // handler does not limit text length, so the refusal has to come from the reader.
    for (int level = 1; level < 12; ++level) {
        laughs += "<!ENTITY l" + QByteArray::number(level) + " \"";
        for (int copy = 0; copy < 10; ++copy)
            laughs += "&l" + QByteArray::number(level - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<productfeed><product><title>&l11;</title></product></productfeed>";
    QTest::newRow("entity expansion") << laughs;
    QTest::newRow("deep nesting") << "<productfeed>" + QByteArray("<products>").repeated(200000);
    // Well-formed and made of known names, so only the depth limit can refuse it: the root and 65
    // products elements make 66 levels, against 64 allowed. The row above also lacks its end tags
    // and would fail for that alone.
    QTest::newRow("deep nesting, closed") << "<productfeed>" + QByteArray("<products>").repeated(65)
            + QByteArray("</products>").repeated(65) + "</productfeed>";
}

void TestXmlPromoHandler::rejectsFeed()
{
    QFETCH(QByteArray, xml);
    // Starts as true, so the test passes only if parse really reported a failure.
    bool parsed = true;
    const ParsedFeed feed = parse(xml, &parsed);
    QVERIFY(!parsed);
}

// Two outcomes are accepted: the reader refuses the document, or it parses and the title lacks the
// text of the file that the entity points to.
void TestXmlPromoHandler::leavesOutsideEntitiesOut()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString secretPath = directory.filePath(QStringLiteral("secret.txt"));
    QFile secret(secretPath);
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("geheim");
    // Closing writes the buffered text to disk, so the file has its content before the parse could
    // read it.
    secret.close();

    const QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE productfeed [<!ENTITY s SYSTEM \""
        + QUrl::fromLocalFile(secretPath).toEncoded()
        + "\">]>\n<productfeed><products><product><id>a</id><title>x&s;</title><category>cs</category>"
          "</product></products></productfeed>";
    bool parsed = false;
    const ParsedFeed feed = parse(xml, &parsed);
    if (!parsed)
        return;
    QVERIFY(feed);
    const QList<PromoProduct*> products = feed->crossSellingProducts(1, 0, QString(), "cs", QString());
    QCOMPARE(products.size(), 1);
    QVERIFY(!products.first()->title().contains(QLatin1String("geheim")));
}

void TestXmlPromoHandler::exclusionListNeedsTypeAsFirstAttribute_data()
{
    QTest::addColumn<QByteArray>("exclusions");
    QTest::addColumn<QString>("expected");

    QTest::newRow("type first") << QByteArray(R"(<exclude-ids type="shop"><id>a</id></exclude-ids>)") << "b";
    // No list is opened here, so the id has nowhere to go and both products stay.
    QTest::newRow("other attribute") << QByteArray(R"(<exclude-ids kind="shop"><id>a</id></exclude-ids>)") << "a,b";
    // Only the attribute in first place is looked at, and that is lang.
    QTest::newRow("type not first") << QByteArray(R"(<exclude-ids lang="de" type="shop"><id>a</id></exclude-ids>)")
                                    << "a,b";
    // The second list for "shop" replaces the first instead of adding to it: b is excluded and a
    // is offered again.
    QTest::newRow("later list of a type wins") << QByteArray(
        R"(<exclude-ids type="shop"><id>a</id></exclude-ids><exclude-ids type="shop"><id>b</id></exclude-ids>)")
                                               << "a";
    // The inner element opens no list, so b joins a in the outer one. The inner end tag hands that
    // list over, and the outer end tag finds nothing pending.
    QTest::newRow("ids of an unopened list go to the pending one") << QByteArray(
        R"(<exclude-ids type="shop"><id>a</id><exclude-ids kind="x"><id>b</id></exclude-ids></exclude-ids>)")
                                                                   << "";
}

void TestXmlPromoHandler::exclusionListNeedsTypeAsFirstAttribute()
{
    QFETCH(QByteArray, exclusions);
    QFETCH(QString, expected);

    const QByteArray xml = "<productfeed><exclude>" + exclusions
        + "</exclude><products><product><id>a</id><category>cs</category></product>"
          "<product><id>b</id><category>cs</category></product></products></productfeed>";
    const ParsedFeed feed = parse(xml);
    QVERIFY(feed);
    QStringList chosen = ids(feed->crossSellingProducts(5, 0, QString(), "cs", "shop")).split(',', Qt::SkipEmptyParts);
    // The order of the products is not under test here, so it is evened out before the comparison.
    chosen.sort();
    QCOMPARE(chosen.join(','), expected);
}

// Supplies a main without a GUI application. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestXmlPromoHandler)

#include "tst_xmlpromohandler.moc"
