#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

// The wire format between the processes, and the file names in the shared folder. Kept in one
// header so that the tests can speak the format too.
//
// A connection carries one request and one answer, in four steps:
//   1. sender -> receiver, request: "SPQ2", kind (1 byte), sender window (8 bytes), name length
//      (4 bytes), content length (4 bytes), name, content; all numbers big-endian
//   2. receiver -> sender, the byte takenByte, as soon as the request has been read whole
//   3. sender -> receiver, the byte goOnByte, when the taken byte came in time; a sender that gives
//      up closes the connection instead
//   4. receiver -> sender, answer: "SPA2", result (8 bytes, signed, big-endian)
// The sender decides alone whether the receiver may run the request: it may once the sender wrote
// goOnByte. The receiver runs the request only once goOnByte has arrived; when the connection ends
// before, the request is dropped unrun. So a receiver that was stopped or hung while its sender
// waited never runs a request whose sender already reported it as not sent. The request counts as
// sent only when its answer (step 4) arrived: a receiver that ends inside its handler, after
// goOnByte, leaves the sender with "not sent" although the handler may have begun to run. Nothing
// else may come between the steps: other bytes end the connection.
namespace SignalpostProtocol {

enum class Kind : quint8
{
    StringMessage = 1,
    BringToTop = 2,
    Ping = 3,
};

enum class ParseResult
{
    Incomplete,
    Complete,
    Malformed,
};

struct Request
{
    Kind kind = Kind::Ping;
    quint64 senderWindow = 0;
    QByteArray name;
    QByteArray content;
};

inline constexpr char requestMagic[] = "SPQ2";
inline constexpr char answerMagic[] = "SPA2";
inline constexpr char takenByte = 0x06;
inline constexpr char goOnByte = 0x11;
inline constexpr qsizetype requestHeaderSize = 21;
inline constexpr qsizetype answerSize = 12;
inline constexpr quint32 maximumNameLength = 1024;
inline constexpr quint32 maximumContentLength = 1024 * 1024;
inline constexpr qsizetype maximumRequestSize = requestHeaderSize + maximumNameLength + maximumContentLength;

// Names and contents are C strings at the library's interface: a zero byte cannot be part of them.
inline bool isAcceptable(Kind kind, const QByteArray& name, const QByteArray& content)
{
    if (name.size() > qsizetype(maximumNameLength) || content.size() > qsizetype(maximumContentLength))
        return false;
    if (name.contains('\0') || content.contains('\0'))
        return false;
    if (kind == Kind::StringMessage)
        return true;
    return name.isEmpty() && content.isEmpty();
}

inline QByteArray encodeRequest(const Request& request)
{
    QByteArray bytes(requestMagic, 4);
    bytes.append(char(request.kind));
    char number[8];
    qToBigEndian(request.senderWindow, number);
    bytes.append(number, 8);
    qToBigEndian(quint32(request.name.size()), number);
    bytes.append(number, 4);
    qToBigEndian(quint32(request.content.size()), number);
    bytes.append(number, 4);
    bytes.append(request.name);
    bytes.append(request.content);
    return bytes;
}

// Reads the request at the start of the bytes. Malformed as soon as the header shows a fault, so
// that a reader never waits for a body it would refuse.
inline ParseResult parseRequest(const QByteArray& bytes, Request& request)
{
    const qsizetype magicAvailable = qMin<qsizetype>(bytes.size(), 4);
    if (bytes.left(magicAvailable) != QByteArray(requestMagic, magicAvailable))
        return ParseResult::Malformed;
    if (bytes.size() < requestHeaderSize)
        return ParseResult::Incomplete;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const quint8 kind = data[4];
    if (kind < quint8(Kind::StringMessage) || kind > quint8(Kind::Ping))
        return ParseResult::Malformed;
    const quint64 senderWindow = qFromBigEndian<quint64>(data + 5);
    const quint32 nameLength = qFromBigEndian<quint32>(data + 13);
    const quint32 contentLength = qFromBigEndian<quint32>(data + 17);
    if (nameLength > maximumNameLength || contentLength > maximumContentLength)
        return ParseResult::Malformed;
    const qsizetype total = requestHeaderSize + qsizetype(nameLength) + qsizetype(contentLength);
    if (bytes.size() < total)
        return ParseResult::Incomplete;
    Request parsed;
    parsed.kind = Kind(kind);
    parsed.senderWindow = senderWindow;
    parsed.name = bytes.mid(requestHeaderSize, nameLength);
    parsed.content = bytes.mid(requestHeaderSize + nameLength, contentLength);
    if (!isAcceptable(parsed.kind, parsed.name, parsed.content))
        return ParseResult::Malformed;
    request = parsed;
    return ParseResult::Complete;
}

inline QByteArray encodeAnswer(qint64 result)
{
    QByteArray bytes(answerMagic, 4);
    char number[8];
    qToBigEndian(result, number);
    bytes.append(number, 8);
    return bytes;
}

inline bool parseAnswer(const QByteArray& bytes, qint64& result)
{
    if (bytes.size() != answerSize || !bytes.startsWith(answerMagic))
        return false;
    result = qFromBigEndian<qint64>(reinterpret_cast<const uchar*>(bytes.constData()) + 4);
    return true;
}

// The socket and the registration of a window, inside the shared folder.
inline QString windowFileStem(quint64 window)
{
    return QStringLiteral("%1").arg(window, 16, 16, QLatin1Char('0'));
}

inline QString socketFileName(quint64 window)
{
    return windowFileStem(window) + QStringLiteral(".sock");
}

inline QString registrationFileName(quint64 window)
{
    return windowFileStem(window) + QStringLiteral(".info");
}

} // namespace SignalpostProtocol
