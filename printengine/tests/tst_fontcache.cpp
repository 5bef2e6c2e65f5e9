/*
 * These tests request fonts by their properties and check the key, the number of cached entries
 * and the pixel size that comes out. The cache belongs to the process and no test empties it, so
 * entries of earlier tests remain. For that reason sharedEntries counts differences and uses
 * descriptions that no test before it has requested.
 */
#include "fontcache.h"

#include <QFontMetrics>
#include <QTest>

// The process-wide font cache: one font per description, fitted to the layout's pixel size.
class TestFontCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keys();
    void sharedEntries();
    void fieldsKeptApart_data();
    void fieldsKeptApart();
    void fittedPixelSize();
    void sizeZeroEnds();
};

void TestFontCache::keys()
{
    // The key joins family, size, weight, italic and underline in this order, with the flags as 0
    // or 1.
    QCOMPARE(FontCache::key(FontProperties(QStringLiteral("Arial"), 100, 700, false, true)),
        QStringLiteral("Arial_100_700_0_1"));
    const QFont font = FontCache::font(FontProperties(QStringLiteral("Arial"), 100, 700, true, true));
    QCOMPARE(font.weight(), QFont::Bold);
    QVERIFY(font.italic());
    QVERIFY(font.underline());
    // The value has two bits set, so it is compared as a number and not with a single enumerator.
    QCOMPARE(int(font.styleStrategy()), 0x24);
    QCOMPARE(font.pixelSize(), FontCache::fittedPixelSize(QStringLiteral("Arial"), 100));
}

void TestFontCache::sharedEntries()
{
    // keys has already filled the cache, so only the growth from here on can be checked.
    const int before = FontCache::size();
    const FontProperties properties(QStringLiteral("Courier New"), 90, 400, false, false);
    FontCache::font(properties);
    // A copy with equal fields finds the same entry, so two requests add one.
    FontCache::font(FontProperties(properties));
    QCOMPARE(FontCache::size(), before + 1);
    FontCache::font(FontProperties(QStringLiteral("Courier New"), 90, 400, false, true));
    QCOMPARE(FontCache::size(), before + 2);
    // The family is compared with its case: "courier new" gets an entry of its own.
    FontCache::font(FontProperties(QStringLiteral("courier new"), 90, 400, false, true));
    QCOMPARE(FontCache::size(), before + 3);
    QCOMPARE(FontCache::metrics(properties).height(), QFontMetricsF(FontCache::font(properties)).height());
}

void TestFontCache::fieldsKeptApart_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    // Each row differs from the base font, Times New Roman 130 400 without flags, in exactly one
    // field.
    QTest::newRow("family") << QStringLiteral("Courier New") << 130 << 400 << false << false;
    QTest::newRow("size") << QStringLiteral("Times New Roman") << 200 << 400 << false << false;
    QTest::newRow("weight") << QStringLiteral("Times New Roman") << 130 << 700 << false << false;
    QTest::newRow("italic") << QStringLiteral("Times New Roman") << 130 << 400 << true << false;
    QTest::newRow("underline") << QStringLiteral("Times New Roman") << 130 << 400 << false << true;
}

void TestFontCache::fieldsKeptApart()
{
    // A font that differs from a cached one in one of its fields is a font of its own, with that field.
    QFETCH(QString, family);
    QFETCH(int, size);
    QFETCH(int, weight);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    // The base font goes into the cache first. A lookup that ignored the changed field would then
    // return it, and the checks below would fail.
    FontCache::font(FontProperties(QStringLiteral("Times New Roman"), 130, 400, false, false));
    const QFont font = FontCache::font(FontProperties(family, size, weight, italic, underline));
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pixelSize(), FontCache::fittedPixelSize(family, size));
    QCOMPARE(int(font.weight()), weight);
    QCOMPARE(font.italic(), italic);
    QCOMPARE(font.underline(), underline);
}

// The fitted size is the largest one whose ascent plus descent stays within 352 for size 100: it
// still fits, and one pixel more does not.
void TestFontCache::fittedPixelSize()
{
    const int pixelSize = FontCache::fittedPixelSize(QStringLiteral("Arial"), 100);
    QVERIFY(pixelSize < 352);
    QVERIFY(pixelSize > 200);
    QFont font(QStringLiteral("Arial"), -1, -1, false);
    font.setPixelSize(pixelSize);
    QVERIFY(QFontMetrics(font).ascent() + QFontMetrics(font).descent() <= 352);
    font.setPixelSize(pixelSize + 1);
    QVERIFY(QFontMetrics(font).ascent() + QFontMetrics(font).descent() > 352);
}

// The search ends at 1 for zero and negative sizes, since QFont does not accept a pixel size below
// 1.
void TestFontCache::sizeZeroEnds()
{
    QCOMPARE(FontCache::fittedPixelSize(QStringLiteral("Arial"), 0), 1);
    QCOMPARE(FontCache::fittedPixelSize(QStringLiteral("Arial"), -50), 1);
    QCOMPARE(FontCache::font(FontProperties(QStringLiteral("Arial"), 0, 400, false, false)).pixelSize(), 1);
}

QTEST_MAIN(TestFontCache)
#include "tst_fontcache.moc"
