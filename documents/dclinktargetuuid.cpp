/*
 * Holds a link end and converts it to and from JSON.
 */
#include "dclinktargetuuid.h"

DcLinkTargetUuid::DcLinkTargetUuid(const QUuid& uuid, int docType, const QString& info, const QString& displayInfo)
    : m_uuid(uuid)
    , m_docType(docType)
    , m_info(info)
    , m_displayInfo(displayInfo)
{ }

// An absent or non-numeric "doctype" becomes 0, and an unreadable "uuid" becomes the null uuid.
DcLinkTargetUuid::DcLinkTargetUuid(const QJsonObject& json)
    : m_uuid(QUuid::fromString(json.value(QLatin1String("uuid")).toString()))
    , m_docType(json.value(QLatin1String("doctype")).toInt())
    , m_info(json.value(QLatin1String("info")).toString())
    , m_displayInfo(json.value(QLatin1String("displayinfo")).toString())
{ }

QJsonObject DcLinkTargetUuid::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("uuid"), m_uuid.toString(QUuid::WithBraces));
    json.insert(QLatin1String("doctype"), m_docType);
    // Leaving out an empty text loses nothing, since the JSON constructor reads an absent key as
    // empty.
    if (!m_info.isEmpty())
        json.insert(QLatin1String("info"), m_info);
    if (!m_displayInfo.isEmpty())
        json.insert(QLatin1String("displayinfo"), m_displayInfo);
    return json;
}

bool DcLinkTargetUuid::isSameLink(const DcLinkTargetUuid& other) const
{
    // With the same uuid, the infos "A" and "a" name the same link.
    return m_uuid == other.m_uuid && m_info.compare(other.m_info, Qt::CaseInsensitive) == 0;
}
