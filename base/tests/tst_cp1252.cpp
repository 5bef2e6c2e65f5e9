/*
 * Checks the conversion between QString and Windows-1252 bytes in both directions. The data
 * functions feed table rows to the tests of the same name, which put each row through two
 * overloads, while the round trip and the comparison with Qt's own codec loop over byte values.
 * toCp1252 composes characters before encoding, toCp1252Bytes does not, and decoding ends at the
 * first NUL.
 */
#include "stringfunctions.h"

#include <QTest>
#include <QTextCodec>

class TestCp1252 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodesAfterNormalising();
    void decodesUpToFirstNul_data();
    void decodesUpToFirstNul();
    void roundTripsEveryByte();
    void replacesUnencodableCharacters_data();
    void replacesUnencodableCharacters();
    void agreesWithSystemCodecOnDefinedBytes();
};

void TestCp1252::encodesAfterNormalising()
{
    const QString decomposed = QStringLiteral("a\u0308");
    QCOMPARE(StringFunctions::toCp1252(decomposed), std::string("\xE4"));
    // Without normalisation the combining mark has no byte of its own.
    QCOMPARE(StringFunctions::toCp1252Bytes(decomposed), QByteArray("a?"));
    QCOMPARE(StringFunctions::toCp1252(QStringLiteral("Belege f\u00fcr 2025 \u20ac")),
        std::string("Belege f\xFCr 2025 \x80"));
}

void TestCp1252::decodesUpToFirstNul_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("euro") << QByteArray("\x80", 1) << QStringLiteral("\u20ac");
    // The explicit length 3 keeps the bytes after the NUL in the array; without it the literal
    // would end at "A".
    QTest::newRow("embedded NUL") << QByteArray("A\0B", 3) << QStringLiteral("A");
    QTest::newRow("umlauts") << QByteArray("\xC4\xD6\xDC\xDF") << QStringLiteral("\u00c4\u00d6\u00dc\u00df");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestCp1252::decodesUpToFirstNul()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // This overload receives the full length and must still stop at the NUL; the pointer overload
    // below cannot see past it.
    QCOMPARE(StringFunctions::fromCp1252(std::string(bytes.constData(), size_t(bytes.size()))), expected);
    QCOMPARE(StringFunctions::fromCp1252(bytes.constData()), expected);
}

void TestCp1252::roundTripsEveryByte()
{
    QByteArray all;
    // Starts at 1 because a zero byte would end the decoding at once, which leaves 255 characters.
    for (int byte = 1; byte < 256; ++byte)
        all.append(char(byte));
    const QString decoded = StringFunctions::fromCp1252(all.constData());
    QCOMPARE(decoded.size(), 255);
    QCOMPARE(StringFunctions::toCp1252Bytes(decoded), all);
    QVERIFY(StringFunctions::canEncodeCp1252(decoded));
    // Byte 1 sits at index 0, so byte 0x81 sits at index 0x80.
    QCOMPARE(decoded.at(0x81 - 1), QChar(0x81));
    QCOMPARE(decoded.at(0x9D - 1), QChar(0x9D));
    QCOMPARE(StringFunctions::fromCp1252(static_cast<const char*>(nullptr)), QString());
}

void TestCp1252::replacesUnencodableCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("polish l") << QStringLiteral("\u0142") << QByteArray("?");
    // The emoji takes two QChars, a surrogate pair, but must give one question mark.
    QTest::newRow("emoji is one character") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("NUL inside") << QStringLiteral("x") + QChar(0) + QStringLiteral("y") << QByteArray("x\0y", 3);
}

void TestCp1252::replacesUnencodableCharacters()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(StringFunctions::toCp1252Bytes(text), expected);
    // constData() is read up to its first NUL, so the last row expects just "x" from toCp1252.
    QCOMPARE(StringFunctions::toCp1252(text), std::string(expected.constData()));
    QCOMPARE(StringFunctions::canEncodeCp1252(text), !expected.contains('?'));
}

void TestCp1252::agreesWithSystemCodecOnDefinedBytes()
{
    QTextCodec* system = QTextCodec::codecForName("windows-1252");
    if (!system)
        QSKIP("no system codec for windows-1252");
    for (int byte = 0x20; byte < 256; ++byte) {
        // Windows-1252 leaves these five bytes undefined, so codecs may differ on them.
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D)
            continue;
        const char single[2] = { char(byte), 0 };
        QCOMPARE(StringFunctions::fromCp1252(single), system->toUnicode(single));
    }
}

QTEST_GUILESS_MAIN(TestCp1252)
#include "tst_cp1252.moc"
