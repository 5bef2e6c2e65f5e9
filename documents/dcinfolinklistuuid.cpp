#include "dcinfolinklistuuid.h"

#include "dclinktargetlist.h"

DcInfoLinkListUuid::DcInfoLinkListUuid(const QUuid& source, const DcLinkTargetList& targets)
{
    for (const DcLinkTarget& target : targets)
        add(DcInfoLinkUuid(source, target));
}

void DcInfoLinkListUuid::add(const DcInfoLinkUuid& link)
{
    if (!contains(link))
        append(link);
}

void DcInfoLinkListUuid::addAll(const DcInfoLinkListUuid& links)
{
    for (const DcInfoLinkUuid& link : links)
        add(link);
}

qsizetype DcInfoLinkListUuid::indexOf(const DcInfoLinkUuid& link) const
{
    for (qsizetype index = 0; index < size(); ++index) {
        if (at(index) == link)
            return index;
    }
    return -1;
}

DcInfoLinkListUuid DcInfoLinkListUuid::without(const DcInfoLinkListUuid& other) const
{
    DcInfoLinkListUuid result;
    for (const DcInfoLinkUuid& link : *this) {
        if (!other.contains(link))
            result.append(link);
    }
    return result;
}
