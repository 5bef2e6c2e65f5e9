/*
 * Encrypts and decrypts in memory to pin down how the cipher functions behave, without stored
 * files or state shared between tests. There is a legacy text form and a default one, and the
 * default also comes as raw bytes and as hex of bytes. The two differ in the characters that
 * survive and in what a failed decryption returns: the legacy form hands back its input, the
 * default gives an empty result. Callers depend on that difference, so the failure rows run
 * through both.
 */
#include "stringcipher.h"

#include <QTest>

class TestStringCipher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsRoundTrip_data();
    void textsRoundTrip();
    void legacyControlRangeComesBackAsCodePage1252();
    void bytesRoundTripInBothForms();
    void lowerCaseHexOfRawCipherReadsBack();
    void emptyInputsGiveEmptyResults();
    void failuresGiveTheFailureResult_data();
    void failuresGiveTheFailureResult();
    void passphraseEndsAtZeroByte();
};

namespace {

QByteArray passphrase()
{
    return QByteArrayLiteral("7E2C0B84F1D37ab6C90E58F2B46D1C03");
}

// The hexadecimal text with one digit changed in the middle.
QString withChangedDigit(const QString& hex)
{
    QString changed = hex;
    // The text must not be empty, or the index would lie outside it. "A0B0" has its middle at 2
    // and becomes "A000"; a "0" there would become "1". The length stays the same and the text
    // stays hexadecimal, so only the content can cause the failure.
    const qsizetype middle = changed.size() / 2;
    changed[middle] = changed.at(middle) == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    return changed;
}

} // namespace

void TestStringCipher::textsRoundTrip_data()
{
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<QString>("text");
    QTest::newRow("legacy ascii") << true << QStringLiteral("geheim 123");
    QTest::newRow("legacy latin-1") << true << QStringLiteral("Grüße äöüß ©");
    QTest::newRow("default ascii") << false << QStringLiteral("geheim 123");
    QTest::newRow("default euro and beyond") << false << QStringLiteral("Preis 5 € – Ω 漢字");
    QTest::newRow("default long") << false << QString(5000, QLatin1Char('x'));
}

void TestStringCipher::textsRoundTrip()
{
    QFETCH(bool, legacy);
    QFETCH(QString, text);
    const QString first = legacy ? encryptLegacyText(text, passphrase()) : encryptText(text, passphrase());
    const QString second = legacy ? encryptLegacyText(text, passphrase()) : encryptText(text, passphrase());
    // The same text under the same phrase must encrypt differently each time, so stored values
    // cannot be compared to find equal texts.
    QVERIFY(first != second);
    QCOMPARE(first, first.toUpper());
    QVERIFY(!first.contains(QStringLiteral("geheim")));
    // The output is upper-case hex, but reading must accept lower case too.
    for (const QString& cipher : { first, second, first.toLower() }) {
        const QString back = legacy ? decryptLegacyText(cipher, passphrase()) : decryptText(cipher, passphrase());
        QCOMPARE(back, text);
    }
}

void TestStringCipher::legacyControlRangeComesBackAsCodePage1252()
{
    // U+0080 and U+009F are control characters in Latin-1, but bytes 0x80 and 0x9F mean "€" and
    // "Ÿ" in code page 1252. The text is read back by that code page, so this range does not
    // return unchanged.
    const QString text = QString(QChar(0x80)) + QChar(0x9F) + QStringLiteral("a");
    const QString back = decryptLegacyText(encryptLegacyText(text, passphrase()), passphrase());
    QCOMPARE(back, QString(QChar(0x20AC)) + QChar(0x0178) + QStringLiteral("a"));
    // Beyond Latin-1 the legacy form keeps what code page 1252 holds; anything else becomes "?".
    QCOMPARE(decryptLegacyText(encryptLegacyText(QStringLiteral("5 € Œ Ω"), passphrase()), passphrase()),
        QStringLiteral("5 € Œ ?"));
}

void TestStringCipher::bytesRoundTripInBothForms()
{
    // The explicit length keeps the leading zero byte: three escaped bytes, a space and six
    // letters make 10. The space also ends the hex escape, since the "b" would count as a hex
    // digit.
    QByteArray bytes("\x00\x01\xFF binary", 10);
    QCOMPARE(decryptBytes(encryptBytes(bytes, passphrase()), passphrase()), bytes);
    QCOMPARE(decryptHexToBytes(encryptBytesToHex(bytes, passphrase()), passphrase()), bytes);
}

void TestStringCipher::lowerCaseHexOfRawCipherReadsBack()
{
    const QString text = QStringLiteral("{\"user\":\"Jörg\"}");
    // Ties the forms together: the default text form is the hex of the enciphered UTF-8 bytes, so
    // decryptText() reads what encryptBytes() and toHex() made.
    const QByteArray cipher = encryptBytes(text.toUtf8(), passphrase());
    QCOMPARE(decryptText(QString::fromLatin1(cipher.toHex()), passphrase()), text);
}

void TestStringCipher::emptyInputsGiveEmptyResults()
{
    // Empty input gives empty output and not a cipher of nothing. For the default form an empty
    // result is also the sign of failure, so a caller has to look at the input to tell them apart.
    QVERIFY(encryptLegacyText(QString(), passphrase()).isEmpty());
    QVERIFY(decryptLegacyText(QString(), passphrase()).isEmpty());
    QVERIFY(encryptText(QString(), passphrase()).isEmpty());
    QVERIFY(decryptText(QString(), passphrase()).isEmpty());
    QVERIFY(encryptBytesToHex(QByteArray(), passphrase()).isEmpty());
    QVERIFY(decryptHexToBytes(QString(), passphrase()).isEmpty());
    QVERIFY(encryptBytes(QByteArray(), passphrase()).isEmpty());
    QVERIFY(decryptBytes(QByteArray(), passphrase()).isEmpty());
}

void TestStringCipher::failuresGiveTheFailureResult_data()
{
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<QByteArray>("key");

    const QString legacyCipher = encryptLegacyText(QStringLiteral("secret"), passphrase());
    const QString defaultCipher = encryptText(QStringLiteral("secret"), passphrase());
    for (const bool legacy : { true, false }) {
        const QString cipher = legacy ? legacyCipher : defaultCipher;
        const QByteArray set = legacy ? "legacy: " : "default: ";
        QTest::newRow(set + "plain text") << legacy << QStringLiteral("abc") << passphrase();
        // The output has to be recognised as wrong and rejected; merely decrypting to other bytes
        // would not pass.
        QTest::newRow(set + "wrong pass phrase") << legacy << cipher << QByteArray("another phrase");
        QTest::newRow(set + "changed digit") << legacy << withChangedDigit(cipher) << passphrase();
        // Eight digits are four whole bytes, so the hex itself stays valid, unlike in the
        // odd-length row.
        QTest::newRow(set + "truncated") << legacy << cipher.left(cipher.size() - 8) << passphrase();
        QTest::newRow(set + "only the salt") << legacy << cipher.left(16) << passphrase();
        QTest::newRow(set + "odd length") << legacy << cipher.left(cipher.size() - 1) << passphrase();
        QTest::newRow(set + "appended digits") << legacy << cipher + QStringLiteral("00") << passphrase();
        QTest::newRow(set + "no hex digits") << legacy << QStringLiteral("zz-zz, not a cipher!") << passphrase();
    }
}

void TestStringCipher::failuresGiveTheFailureResult()
{
    QFETCH(bool, legacy);
    QFETCH(QString, cipher);
    QFETCH(QByteArray, key);
    if (legacy) {
        // Failure returns the input unchanged, so a value that was stored unencrypted comes
        // through as it is.
        QCOMPARE(decryptLegacyText(cipher, key), cipher);
        return;
    }
    QCOMPARE(decryptText(cipher, key), QString());
    QCOMPARE(decryptHexToBytes(cipher, key), QByteArray());
    // fromHex() skips characters that are not hex digits, so the last row still yields two bytes,
    // from "a", "c" and "e", and these must be rejected as well.
    QCOMPARE(decryptBytes(QByteArray::fromHex(cipher.toLatin1()), key), QByteArray());
}

void TestStringCipher::passphraseEndsAtZeroByte()
{
    // The length of 14 puts the zero byte and the seven letters after it into the array; without
    // it the constructor would stop at the zero and the test would prove nothing.
    const QByteArray withZero("phrase\0ignored", 14);
    const QString cipher = encryptText(QStringLiteral("secret"), withZero);
    QCOMPARE(decryptText(cipher, QByteArray("phrase")), QStringLiteral("secret"));
    QCOMPARE(decryptText(cipher, QByteArray("phrase\0other", 12)), QStringLiteral("secret"));
    // Only a zero byte ends the phrase: one extra character before it makes a different key.
    QCOMPARE(decryptText(cipher, QByteArray("phrase2")), QString());
}

QTEST_GUILESS_MAIN(TestStringCipher)
#include "tst_stringcipher.moc"
