/*
 * Judges a finished reply by its error state first, then by its length and encoding headers
 * against the bytes read.
 */
#include "replycompleteness.h"

#include "httpbody.h"

#include <QNetworkReply>

namespace ReplyCompleteness {

bool receivedWhole(const QNetworkReply* reply, qint64 bytesRead)
{
    if (reply->error() != QNetworkReply::NoError)
        return false;
    return HttpBody::isWhole(
        reply->header(QNetworkRequest::ContentLengthHeader), reply->rawHeader("Content-Encoding"), bytesRead);
}

} // namespace ReplyCompleteness
