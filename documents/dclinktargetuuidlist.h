#pragma once

#include "dclinktargetuuid.h"

#include <QList>

class DcLinkTargetList;

// Link ends named by uuid, in order. Membership uses the link-end equality (uuid, info ignoring case).
class DcLinkTargetUuidList : public QList<DcLinkTargetUuid>
{
public:
    DcLinkTargetUuidList() = default;
    DcLinkTargetUuidList(std::initializer_list<DcLinkTargetUuid> targets)
        : QList<DcLinkTargetUuid>(targets)
    { }
    virtual ~DcLinkTargetUuidList() = default;

    qsizetype indexOf(const DcLinkTargetUuid& target) const;
    bool contains(const DcLinkTargetUuid& target) const { return indexOf(target) >= 0; }
    // The entries that other does not contain, in this list's order.
    DcLinkTargetUuidList without(const DcLinkTargetUuidList& other) const;
    DcLinkTargetUuidList without(const DcLinkTargetList& other) const;
};
