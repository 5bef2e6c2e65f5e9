#include "cp1252codec.h"
#include "foliotext.h"

#include <QTest>

#include <string>

// Folio decodes and encodes its 8-bit texts with the code page 1252 codec of the Qt build, since it
// links none of our libraries. These tests pin that codec, as Folio uses it, to the one table of the
// base library (Cp1252Codec), byte for byte, as the data manager's copy is pinned.
class TestFolioText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesEveryByteLikeTheTable();
    void encodesEveryCharacterOfTheTable();
    void replacesOtherCharacters();
};

void TestFolioText::decodesEveryByteLikeTheTable()
{
    for (int byte = 1; byte < 256; ++byte) {
        const QString decoded = FolioText::decode(std::string(1, char(byte)));
        QVERIFY2(decoded.size() == 1, qPrintable(QString::number(byte, 16)));
        QVERIFY2(decoded.at(0).unicode() == Cp1252Codec::toUnicode(static_cast<unsigned char>(byte)),
            qPrintable(QStringLiteral("%1: %2").arg(byte, 0, 16).arg(decoded.at(0).unicode(), 0, 16)));
    }
}

void TestFolioText::encodesEveryCharacterOfTheTable()
{
    for (int byte = 1; byte < 256; ++byte) {
        const QString character(QChar(Cp1252Codec::toUnicode(static_cast<unsigned char>(byte))));
        QVERIFY2(FolioText::canEncode(character), qPrintable(QString::number(byte, 16)));
        QVERIFY2(FolioText::encode(character) == std::string(1, char(byte)), qPrintable(QString::number(byte, 16)));
    }
}

void TestFolioText::replacesOtherCharacters()
{
    for (const char16_t character : { u'\u0100', u'\u03A9', u'\u20AD', u'\u2603' }) {
        QCOMPARE(Cp1252Codec::fromUnicode(character), -1);
        QVERIFY(!FolioText::canEncode(QString(QChar(character))));
        QCOMPARE(FolioText::encode(QString(QChar(character))), std::string("?"));
    }
}

QTEST_APPLESS_MAIN(TestFolioText)
#include "tst_foliotext.moc"
