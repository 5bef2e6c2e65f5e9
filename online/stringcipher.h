#pragma once

#include <QByteArray>
#include <QString>

// Pass-phrase encryption of texts and byte strings, stored as hexadecimal text. Two parameter sets:
// the legacy set (two-key triple DES, SHA-1, 200 iterations) for values that older files hold, and
// the default set (AES, SHA-256, 2500 iterations). Every ciphertext carries a fresh salt and a MAC,
// so enciphering twice gives different texts and a changed digit is noticed.
//
// The pass phrase is taken up to its first zero byte. Every routine answers an empty result for an
// empty input. The deciphering routines never throw: a wrong pass phrase, a failed MAC check or a
// text that is no ciphertext gives the failure result named at each routine.

// The Latin-1 bytes of the text (beyond Latin-1 its code page 1252 byte, else "?"), upper-case
// hexadecimal ciphertext.
QString encryptLegacyText(const QString& plainText, const QByteArray& passphrase);
// The deciphered bytes as code page 1252 text; on failure the input itself, so that a plain value
// in place of a ciphertext is used as it stands.
QString decryptLegacyText(const QString& hexCipherText, const QByteArray& passphrase);

// The UTF-8 bytes of the text, upper-case hexadecimal ciphertext.
QString encryptText(const QString& plainText, const QByteArray& passphrase);
// Upper- or lower-case hexadecimal input; the deciphered UTF-8 text, empty on failure.
QString decryptText(const QString& hexCipherText, const QByteArray& passphrase);

QString encryptBytesToHex(const QByteArray& bytes, const QByteArray& passphrase);
// Empty on failure.
QByteArray decryptHexToBytes(const QString& hexCipherText, const QByteArray& passphrase);

// Raw ciphertext, no hexadecimal form.
QByteArray encryptBytes(const QByteArray& bytes, const QByteArray& passphrase);
// Empty on failure.
QByteArray decryptBytes(const QByteArray& cipherBytes, const QByteArray& passphrase);
