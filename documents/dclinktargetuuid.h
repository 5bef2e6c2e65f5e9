#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

// The other end of a link, named by uuid: the partner's uuid and docType, the info text (empty for a
// plain link) and the text shown for the link. Two ends are equal when their uuids are equal and
// their info texts are equal without regard to case; docType and display text take no part.
class DcLinkTargetUuid
{
public:
    DcLinkTargetUuid() = default;
    DcLinkTargetUuid(const QUuid& uuid, int docType, const QString& info, const QString& displayInfo);
    // Reads "uuid", "doctype", "info" and "displayinfo"; missing or unreadable values stay empty.
    explicit DcLinkTargetUuid(const QJsonObject& json);
    DcLinkTargetUuid(const DcLinkTargetUuid&) = default;
    DcLinkTargetUuid& operator=(const DcLinkTargetUuid&) = default;
    virtual ~DcLinkTargetUuid() = default;

    // "uuid" (braced) and "doctype"; "info" and "displayinfo" only when they are not empty.
    QJsonObject toJson() const;

    QUuid uuid() const { return m_uuid; }
    int docType() const { return m_docType; }
    QString info() const { return m_info; }
    QString displayInfo() const { return m_displayInfo; }
    bool hasInfo() const { return !m_info.isEmpty(); }
    bool isNull() const { return m_uuid.isNull(); }

    bool isSameLink(const DcLinkTargetUuid& other) const;

protected:
    QUuid m_uuid;
    int m_docType = 0;
    QString m_info;
    QString m_displayInfo;
};

// Also compares a DcLinkTarget with a DcLinkTargetUuid: uuid and info (case-insensitive).
inline bool operator==(const DcLinkTargetUuid& left, const DcLinkTargetUuid& right)
{
    return left.isSameLink(right);
}
