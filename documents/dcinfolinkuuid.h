#pragma once

#include "dclinktargetuuid.h"

#include <QString>
#include <QUuid>

// One link described by the uuids of its two documents, with info text (empty for a plain link) and
// display text. Two records are equal when they join the same two documents in either direction
// and either info text is empty or both are exactly equal.
class DcInfoLinkUuid
{
public:
    DcInfoLinkUuid() = default;
    // The texts are read as uuids, braced or not; an unreadable text gives the null uuid.
    DcInfoLinkUuid(const QString& source, const QString& target, const QString& info, const QString& displayInfo);
    DcInfoLinkUuid(const QUuid& source, const QUuid& target, const QString& info, const QString& displayInfo);
    DcInfoLinkUuid(const QUuid& source, const DcLinkTargetUuid& target);
    DcInfoLinkUuid(const DcInfoLinkUuid&) = default;
    DcInfoLinkUuid& operator=(const DcInfoLinkUuid&) = default;
    virtual ~DcInfoLinkUuid() = default;

    QUuid sourceUuid() const { return m_sourceUuid; }
    QUuid targetUuid() const { return m_targetUuid; }
    QString info() const { return m_info; }
    QString displayInfo() const { return m_displayInfo; }
    // The source uuid when uuid differs from it, else the target uuid.
    QUuid otherEnd(const QUuid& uuid) const;

    bool operator==(const DcInfoLinkUuid& other) const;

private:
    QUuid m_sourceUuid;
    QUuid m_targetUuid;
    QString m_info;
    QString m_displayInfo;
};
