#pragma once

#include <QtGlobal>

class QNetworkReply;

// Whether a finished reply brought its whole body. Qt's network layer can finish a reply whose
// connection was reset mid-body without an error; a download that replaces a file must not take
// such a body for the file.
namespace ReplyCompleteness {

// False on a network error or when fewer than the announced Content-Length bytes were read (bytesRead:
// what the caller has taken from the reply in all). A compressed body arrives unpacked, so its
// announced length is not compared.
bool receivedWhole(const QNetworkReply* reply, qint64 bytesRead);

} // namespace ReplyCompleteness
