/*
 * Searches and compares link targets one by one through isSameLink().
 */
#include "dclinktargetlist.h"

qsizetype DcLinkTargetList::indexOf(const DcLinkTargetUuid& target) const
{
    for (qsizetype index = 0; index < size(); ++index) {
        if (at(index).isSameLink(target))
            return index;
    }
    return -1;
}

// If no entry of other is repeated, equal sizes and containment in one direction already mean the
// same entries.
bool DcLinkTargetList::operator==(const DcLinkTargetList& other) const
{
    if (size() != other.size())
        return false;
    return std::all_of(other.cbegin(), other.cend(), [this](const DcLinkTarget& target) { return contains(target); });
}

DcLinkTargetUuidList DcLinkTargetList::without(const DcLinkTargetUuidList& other) const
{
    DcLinkTargetUuidList result;
    for (const DcLinkTarget& target : *this) {
        // Only the DcLinkTargetUuid part is appended, so the document pointer is dropped.
        if (!other.contains(target))
            result.append(target);
    }
    return result;
}
