/*
 * Compares the bytes read with the announced length where that length is usable.
 */
#include "httpbody.h"

#include <QByteArray>
#include <QVariant>

namespace HttpBody {

bool isWhole(const QVariant& announcedLength, const QByteArray& contentEncoding, qint64 bytesRead)
{
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return true;
    bool ok = false;
    const qint64 announced = announcedLength.toLongLong(&ok);
    // With 1000 announced, 999 bytes fail and 1000 pass.
    return !announcedLength.isValid() || !ok || bytesRead >= announced;
}

} // namespace HttpBody
