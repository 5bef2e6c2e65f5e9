/*
 * Runs texts and byte strings through Crypto++ pipelines: a source feeds an encryptor or
 * decryptor, with an optional hexadecimal stage, and the output gathers in a std::string. The
 * templates encipher() and decipher() hold the pipeline, while the public functions choose the
 * cipher class, the text encoding and the raw or hexadecimal form, and turn a refusal into their
 * own failure result. Both directions of a pair must keep the same cipher class and form, or
 * stored values can no longer be read.
 */
#include "stringcipher.h"

#include "stringfunctions.h"

#include <cryptopp/cryptlib.h>
#include <cryptopp/default.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>

#include <string>

namespace {

enum class Input
{
    Raw,
    Hex
};
enum class Output
{
    Raw,
    Hex
};

// The pass phrase up to its first zero byte, as Crypto++ takes a zero-terminated text.
std::string passphraseText(const QByteArray& passphrase)
{
    return std::string(passphrase.constData());
}

// Each Crypto++ stage owns the one attached to it, so the returned chain is freed by the encryptor
// that receives it. The string behind sink is only referenced and has to outlive the chain.
CryptoPP::BufferedTransformation* outputStage(Output output, std::string& sink)
{
    auto* stringSink = new CryptoPP::StringSink(sink);
    if (output == Output::Raw)
        return stringSink;
    return new CryptoPP::HexEncoder(stringSink, true);
}

template<typename Encryptor> std::string encipher(const QByteArray& input, const QByteArray& passphrase, Output output)
{
    std::string result;
    const std::string phrase = passphraseText(passphrase);
    // The false argument keeps the source from pumping while it is being constructed; the work
    // happens in PumpAll(). That call also signals the end of the message, on which the encryptor
    // writes its last block, so result is complete only afterwards.
    CryptoPP::StringSource source(reinterpret_cast<const CryptoPP::byte*>(input.constData()),
        static_cast<size_t>(input.size()), false, new Encryptor(phrase.c_str(), outputStage(output, result)));
    source.PumpAll();
    return result;
}

// Answers false, result unspecified, when Crypto++ refuses the input.
template<typename Decryptor>
bool decipher(const QByteArray& input, const QByteArray& passphrase, Input inputForm, std::string& result)
{
    const std::string phrase = passphraseText(passphrase);
    try {
        // The true argument makes a wrong pass phrase or a failed MAC throw instead of passing
        // silently. Some plaintext may have reached result by then, which is why callers must drop
        // it on false.
        CryptoPP::BufferedTransformation* stage = new Decryptor(phrase.c_str(), new CryptoPP::StringSink(result), true);
        // The chain is built from its end to its start: the hexadecimal decoder comes last here
        // because it must see the input first, and it takes over the decryptor.
        if (inputForm == Input::Hex)
            stage = new CryptoPP::HexDecoder(stage);
        CryptoPP::StringSource source(reinterpret_cast<const CryptoPP::byte*>(input.constData()),
            static_cast<size_t>(input.size()), false, stage);
        source.PumpAll();
        return true;
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

// Latin-1 bytes; a character beyond Latin-1 takes its code page 1252 byte when it has one (euro sign,
// typographic quotes...), since that is how the legacy form is read back; others become "?".
QByteArray legacyBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar character : text) {
        // Each UTF-16 unit gives exactly one byte, so the reserved size fits. For example U+00E4
        // goes out as 0xE4, while the euro sign, U+20AC, lies above 0xFF and is looked up, giving
        // 0x80.
        if (character.unicode() <= 0xFF) {
            bytes.append(char(character.unicode()));
            continue;
        }
        const QByteArray mapped = StringFunctions::toCp1252Bytes(QString(character));
        bytes.append(mapped.size() == 1 ? mapped.at(0) : '?');
    }
    return bytes;
}

QByteArray toByteArray(const std::string& bytes)
{
    // The length is passed along because ciphertext can contain zero bytes, at which a conversion
    // from a C string would stop.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

QString encryptLegacyText(const QString& plainText, const QByteArray& passphrase)
{
    if (plainText.isEmpty())
        return {};
    return QString::fromLatin1(
        encipher<CryptoPP::LegacyEncryptorWithMAC>(legacyBytes(plainText), passphrase, Output::Hex));
}

QString decryptLegacyText(const QString& hexCipherText, const QByteArray& passphrase)
{
    if (hexCipherText.isEmpty())
        return {};
    std::string result;
    if (!decipher<CryptoPP::LegacyDecryptorWithMAC>(hexCipherText.toLatin1(), passphrase, Input::Hex, result))
        return hexCipherText;
    return StringFunctions::fromCp1252(result);
}

QString encryptText(const QString& plainText, const QByteArray& passphrase)
{
    if (plainText.isEmpty())
        return {};
    return encryptBytesToHex(plainText.toUtf8(), passphrase);
}

QString decryptText(const QString& hexCipherText, const QByteArray& passphrase)
{
    // Since encryptText() makes no ciphertext for an empty text, an empty array here means empty
    // input or a failure.
    const QByteArray bytes = decryptHexToBytes(hexCipherText, passphrase);
    if (bytes.isEmpty())
        return {};
    return QString::fromUtf8(bytes);
}

QString encryptBytesToHex(const QByteArray& bytes, const QByteArray& passphrase)
{
    if (bytes.isEmpty())
        return {};
    return QString::fromLatin1(encipher<CryptoPP::DefaultEncryptorWithMAC>(bytes, passphrase, Output::Hex));
}

QByteArray decryptHexToBytes(const QString& hexCipherText, const QByteArray& passphrase)
{
    if (hexCipherText.isEmpty())
        return {};
    std::string result;
    if (!decipher<CryptoPP::DefaultDecryptorWithMAC>(hexCipherText.toLatin1(), passphrase, Input::Hex, result))
        return {};
    return toByteArray(result);
}

QByteArray encryptBytes(const QByteArray& bytes, const QByteArray& passphrase)
{
    if (bytes.isEmpty())
        return {};
    return toByteArray(encipher<CryptoPP::DefaultEncryptorWithMAC>(bytes, passphrase, Output::Raw));
}

QByteArray decryptBytes(const QByteArray& cipherBytes, const QByteArray& passphrase)
{
    if (cipherBytes.isEmpty())
        return {};
    std::string result;
    if (!decipher<CryptoPP::DefaultDecryptorWithMAC>(cipherBytes, passphrase, Input::Raw, result))
        return {};
    return toByteArray(result);
}
