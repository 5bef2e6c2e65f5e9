#include "dcinfolinklistuuid.h"

#include "dclinktargetlist.h"

#include <QMultiHash>

#include <utility>

namespace {

// Equal records join the same two documents, in either direction: the unordered pair of uuids is the
// key under which they are found without a search of the whole list.
using PairKey = std::pair<QUuid, QUuid>;

PairKey pairKey(const DcInfoLinkUuid& link)
{
    const QUuid source = link.sourceUuid();
    const QUuid target = link.targetUuid();
    return target < source ? PairKey(target, source) : PairKey(source, target);
}

class PairIndex
{
public:
    // With room for as many more records as are coming.
    explicit PairIndex(const QList<DcInfoLinkUuid>& links, qsizetype coming = 0)
        : m_links(links)
    {
        m_index.reserve(links.size() + coming);
        for (qsizetype position = 0; position < links.size(); ++position)
            m_index.insert(pairKey(links.at(position)), position);
    }
    bool contains(const DcInfoLinkUuid& link) const
    {
        const PairKey key = pairKey(link);
        for (auto found = m_index.constFind(key); found != m_index.cend() && found.key() == key; ++found) {
            if (m_links.at(found.value()) == link)
                return true;
        }
        return false;
    }
    // The record has just been appended to the indexed list at position.
    void appended(const DcInfoLinkUuid& link, qsizetype position) { m_index.insert(pairKey(link), position); }

private:
    const QList<DcInfoLinkUuid>& m_links;
    QMultiHash<PairKey, qsizetype> m_index;
};

} // namespace

DcInfoLinkListUuid::DcInfoLinkListUuid(const QUuid& source, const DcLinkTargetList& targets)
{
    DcInfoLinkListUuid links;
    links.reserve(targets.size());
    for (const DcLinkTarget& target : targets)
        links.append(DcInfoLinkUuid(source, target));
    addAll(links);
}

void DcInfoLinkListUuid::add(const DcInfoLinkUuid& link)
{
    if (!contains(link))
        append(link);
}

void DcInfoLinkListUuid::addAll(const DcInfoLinkListUuid& links)
{
    if (links.isEmpty())
        return;
    if (&links == this)
        return;
    // A few records are cheaper to look for than to index the list for.
    if (links.size() <= 4) {
        for (const DcInfoLinkUuid& link : links)
            add(link);
        return;
    }
    const QList<DcInfoLinkUuid>& own = *this;
    PairIndex index(own, links.size());
    reserve(size() + links.size());
    for (const DcInfoLinkUuid& link : links) {
        if (index.contains(link))
            continue;
        append(link);
        index.appended(link, size() - 1);
    }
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
    if (other.isEmpty())
        return *this;
    const PairIndex index(other);
    for (const DcInfoLinkUuid& link : *this) {
        if (!index.contains(link))
            result.append(link);
    }
    return result;
}
