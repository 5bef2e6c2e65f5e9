#include "textsizestore.h"

#include <QTest>

using namespace PeQt;

// The store of measured text sizes that every scene of the process shares: it keeps what a long
// printout measured, and its memory stays bounded however much is measured.
class TestTextSizeStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boundsStartAfresh_data();
    void boundsStartAfresh();
};

namespace {

TextSizeKey keyOf(const QString& text, const QString& family = QStringLiteral("Arial"))
{
    return TextSizeKey { text, text, family, { 100, 400, false, false, 0, false, false, 1000, 200 } };
}

} // namespace

void TestTextSizeStore::boundsStartAfresh_data()
{
    // Filled up to one of its bounds by texts of that length, the store holds everything measured so
    // far; the text that would go beyond the bound makes it start afresh with that text alone.
    QTest::addColumn<qsizetype>("textLength");
    QTest::addColumn<int>("fitting");
    // 100,000 sizes of short texts.
    QTest::newRow("entries") << qsizetype(8) << int(TextSizeStore::maximumEntries);
    // 8 Mi characters of keys: 64 texts of 128 Ki characters with their family.
    QTest::newRow("characters") << qsizetype(128 * 1024 - 5) << 64;
}

void TestTextSizeStore::boundsStartAfresh()
{
    QFETCH(qsizetype, textLength);
    QFETCH(int, fitting);
    TextSizeStore store;
    QStringList texts;
    texts.reserve(fitting + 1);
    for (int index = 0; index <= fitting; ++index) {
        QString text = QString::number(index).rightJustified(textLength, QLatin1Char('0'));
        texts.append(std::move(text));
    }
    for (int index = 0; index < fitting; ++index)
        store.insert(keyOf(texts.at(index)), QSize(index, 1));
    QCOMPARE(store.size(), std::size_t(fitting));
    QVERIFY(store.characters() <= TextSizeStore::maximumCharacters);
    // Everything measured is found, the first size too.
    QCOMPARE(store.find(keyOf(texts.first())), std::optional<QSize>(QSize(0, 1)));
    QCOMPARE(store.find(keyOf(texts.at(fitting - 1))), std::optional<QSize>(QSize(fitting - 1, 1)));

    store.insert(keyOf(texts.at(fitting)), QSize(fitting, 1));
    QCOMPARE(store.size(), std::size_t(1));
    QCOMPARE(store.characters(), textLength + 5);
    QCOMPARE(store.find(keyOf(texts.first())), std::nullopt);
    QCOMPARE(store.find(keyOf(texts.at(fitting))), std::optional<QSize>(QSize(fitting, 1)));
}

QTEST_APPLESS_MAIN(TestTextSizeStore)
#include "tst_textsizestore.moc"
