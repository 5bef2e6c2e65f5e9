/*
 * Builds link records from texts, uuids or a link end, and compares them without regard to
 * direction.
 */
#include "dcinfolinkuuid.h"

DcInfoLinkUuid::DcInfoLinkUuid(
    const QString& source, const QString& target, const QString& info, const QString& displayInfo)
    : m_sourceUuid(QUuid::fromString(source))
    , m_targetUuid(QUuid::fromString(target))
    , m_info(info)
    , m_displayInfo(displayInfo)
{ }

DcInfoLinkUuid::DcInfoLinkUuid(
    const QUuid& source, const QUuid& target, const QString& info, const QString& displayInfo)
    : m_sourceUuid(source)
    , m_targetUuid(target)
    , m_info(info)
    , m_displayInfo(displayInfo)
{ }

DcInfoLinkUuid::DcInfoLinkUuid(const QUuid& source, const DcLinkTargetUuid& target)
    : m_sourceUuid(source)
    , m_targetUuid(target.uuid())
    , m_info(target.info())
    , m_displayInfo(target.displayInfo())
{ }

// A uuid that is neither end also yields the source, so callers should pass one of the two ends.
QUuid DcInfoLinkUuid::otherEnd(const QUuid& uuid) const
{
    return uuid != m_sourceUuid ? m_sourceUuid : m_targetUuid;
}

bool DcInfoLinkUuid::operator==(const DcInfoLinkUuid& other) const
{
    const bool sameDocuments = (m_sourceUuid == other.m_sourceUuid && m_targetUuid == other.m_targetUuid)
        || (m_sourceUuid == other.m_targetUuid && m_targetUuid == other.m_sourceUuid);
    if (!sameDocuments)
        return false;
    // An empty info matches every info, so equality is not transitive: "" equals both "a" and "b",
    // which differ from each other.
    return m_info.isEmpty() || other.m_info.isEmpty() || m_info == other.m_info;
}
