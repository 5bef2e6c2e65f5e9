#pragma once

#include "dcinfolinkuuid.h"

#include <QList>

class DcLinkTargetList;

// Link records by uuid in which no two records are equal.
class DcInfoLinkListUuid : public QList<DcInfoLinkUuid>
{
public:
    DcInfoLinkListUuid() = default;
    // One record from source to each link target.
    DcInfoLinkListUuid(const QUuid& source, const DcLinkTargetList& targets);
    virtual ~DcInfoLinkListUuid() = default;

    // Appends unless an equal record is present.
    void add(const DcInfoLinkUuid& link);
    void addAll(const DcInfoLinkListUuid& links);
    qsizetype indexOf(const DcInfoLinkUuid& link) const;
    bool contains(const DcInfoLinkUuid& link) const { return indexOf(link) >= 0; }
    // The records that other does not contain, in order.
    DcInfoLinkListUuid without(const DcInfoLinkListUuid& other) const;
};
