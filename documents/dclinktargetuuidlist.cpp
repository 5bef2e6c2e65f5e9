/*
 * Searches and subtracts lists of link ends, comparing entries through isSameLink().
 */
#include "dclinktargetuuidlist.h"

#include "dclinktargetlist.h"

qsizetype DcLinkTargetUuidList::indexOf(const DcLinkTargetUuid& target) const
{
    for (qsizetype index = 0; index < size(); ++index) {
        if (at(index).isSameLink(target))
            return index;
    }
    return -1;
}

// Entries repeated in this list stay repeated in the result, as each is tested only against other.
DcLinkTargetUuidList DcLinkTargetUuidList::without(const DcLinkTargetUuidList& other) const
{
    DcLinkTargetUuidList result;
    for (const DcLinkTargetUuid& target : *this) {
        if (!other.contains(target))
            result.append(target);
    }
    return result;
}

// Documents held by other's entries play no part, since only their uuid and info are compared.
DcLinkTargetUuidList DcLinkTargetUuidList::without(const DcLinkTargetList& other) const
{
    DcLinkTargetUuidList result;
    for (const DcLinkTargetUuid& target : *this) {
        if (!other.contains(target))
            result.append(target);
    }
    return result;
}
