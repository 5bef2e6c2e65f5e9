#pragma once

#include "dclinktarget.h"
#include "dclinktargetuuidlist.h"

#include <QList>

// The link targets of a document, in the order they were added. Membership uses the link-end
// equality (uuid, info ignoring case).
class DcLinkTargetList : public QList<DcLinkTarget>
{
public:
    DcLinkTargetList() = default;
    DcLinkTargetList(std::initializer_list<DcLinkTarget> targets)
        : QList<DcLinkTarget>(targets)
    { }
    virtual ~DcLinkTargetList() = default;

    qsizetype indexOf(const DcLinkTargetUuid& target) const;
    bool contains(const DcLinkTargetUuid& target) const { return indexOf(target) >= 0; }
    // Equal when both lists have the same size and every entry of other is contained here; the order
    // is not compared.
    bool operator==(const DcLinkTargetList& other) const;
    bool operator!=(const DcLinkTargetList& other) const { return !(*this == other); }
    // The entries that other does not contain, as link ends named by uuid, in this list's order.
    DcLinkTargetUuidList without(const DcLinkTargetUuidList& other) const;
};
