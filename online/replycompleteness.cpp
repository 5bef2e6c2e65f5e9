#include "replycompleteness.h"

#include <QNetworkReply>

namespace ReplyCompleteness {

bool receivedWhole(const QNetworkReply* reply, qint64 bytesRead)
{
    if (reply->error() != QNetworkReply::NoError)
        return false;
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return true;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    return !announced.isValid() || bytesRead >= announced.toLongLong();
}

} // namespace ReplyCompleteness
