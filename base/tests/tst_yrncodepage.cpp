#include "cp1252codec.h"
#include "crossplatformapi.h"
#include "yrnplatform.h"

#include <QTest>

#include <string>

// The data-manager stand-in cannot use the base library, so it keeps its own copy of the code page
// 1252 table. These tests pin that copy, and the converters of the platform layer, to the one table
// of the base library (Cp1252Codec), byte for byte.
class TestYrnCodePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void standInDecodesEveryByteLikeTheTable();
    void standInEncodesEveryCharacterOfTheTable();
    void standInReplacesOtherCharacters();
    void platformConvertersFollowTheTable();
};

void TestYrnCodePage::standInDecodesEveryByteLikeTheTable()
{
    // The zero byte ends a stand-in text, so it is left out.
    for (int byte = 1; byte < 256; ++byte) {
        const QString decoded = YRNPlatform::decode(std::string(1, char(byte)));
        QVERIFY2(decoded.size() == 1, qPrintable(QString::number(byte, 16)));
        QVERIFY2(decoded.at(0).unicode() == Cp1252Codec::toUnicode(static_cast<unsigned char>(byte)),
            qPrintable(QString::number(byte, 16)));
    }
}

void TestYrnCodePage::standInEncodesEveryCharacterOfTheTable()
{
    for (int byte = 1; byte < 256; ++byte) {
        const char16_t character = Cp1252Codec::toUnicode(static_cast<unsigned char>(byte));
        QCOMPARE(Cp1252Codec::fromUnicode(character), byte);
        QVERIFY2(YRNPlatform::encode(QString(QChar(character))) == std::string(1, char(byte)),
            qPrintable(QString::number(byte, 16)));
    }
}

void TestYrnCodePage::standInReplacesOtherCharacters()
{
    for (const char16_t character : { u'\u0100', u'\u03A9', u'\u20AD', u'\u2603', u'\uFFFD' }) {
        QCOMPARE(Cp1252Codec::fromUnicode(character), -1);
        QCOMPARE(YRNPlatform::encode(QString(QChar(character))), std::string("?"));
    }
}

void TestYrnCodePage::platformConvertersFollowTheTable()
{
    // The platform layer's converters leave out the five bytes the code page does not define and
    // agree with the table on every other one, both ways.
    for (int byte = 0x80; byte < 256; ++byte) {
        const std::string single(1, char(byte));
        const std::string utf8 = CrossPlatformApi::cp1252ToUtf8(single);
        const char16_t character = Cp1252Codec::toUnicode(static_cast<unsigned char>(byte));
        if (character < 0xA0) {
            QVERIFY2(utf8.empty(), qPrintable(QString::number(byte, 16)));
            continue;
        }
        QCOMPARE(QString::fromStdString(utf8), QString(QChar(character)));
        QVERIFY2(CrossPlatformApi::utf8ToCp1252(utf8) == single, qPrintable(QString::number(byte, 16)));
    }
}

QTEST_APPLESS_MAIN(TestYrnCodePage)
#include "tst_yrncodepage.moc"
