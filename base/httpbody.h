#pragma once

#include <QtGlobal>

class QByteArray;
class QVariant;

// The one rule for whether a downloaded HTTP body is whole. Qt's network layer can end a reply whose
// connection was reset mid-body without an error, so a download that replaces a file compares what
// it read with the length the server announced.
namespace HttpBody {

// announcedLength: the reply's Content-Length header (invalid when the server sent none);
// contentEncoding: its raw Content-Encoding header. A compressed body arrives unpacked, so its
// announced length says nothing about what was read: such a body counts as whole.
bool isWhole(const QVariant& announcedLength, const QByteArray& contentEncoding, qint64 bytesRead);

} // namespace HttpBody
