/*
 * Decides for one document at a time whether it passes, and tells listeners when the conditions
 * change. The conditions are joined by "and", and one that is not set lets everything through. The
 * setters compare first and stay silent when the value is the same, so listeners can set values
 * back without starting a loop.
 */
#include "bmfilter.h"

#include "dcdocument.h"

#include <algorithm>

namespace {

// Linked documents of exactly that docType that are not deleted: a deleted category or person no
// longer counts as a link.
bool hasLiveLinkedDocument(const DcDocument* document, int docType)
{
    const QList<DcDocument*> linked = document->linkedDocuments(docType);
    return std::any_of(linked.cbegin(), linked.cend(),
        [](const DcDocument* other) { return other && other->deleteState() == DcDocument::Live; });
}

} // namespace

// Both bounds start at today but have no effect until the date type becomes DateTypeRange.
BMFilter::BMFilter()
    : m_dateFrom(QDate::currentDate())
    , m_dateTo(QDate::currentDate())
{ }

BMFilter::~BMFilter() = default;

bool BMFilter::accepts(const DcDocument* document) const
{
    if (!document)
        return false;
    if (!acceptsDate(document) || !acceptsDocTypes(document) || !acceptsLink(document))
        return false;
    if (m_searchTerm.isEmpty())
        return true;
    return document->searchText().contains(m_searchTerm, Qt::CaseInsensitive);
}

bool BMFilter::acceptsDate(const DcDocument* document) const
{
    switch (m_dateType) {
    case DateTypeRange: {
        // With a bound missing, the range restricts nothing, and even undated documents pass.
        if (!m_dateFrom.isValid() || !m_dateTo.isValid())
            return true;
        const QDate date = document->documentDate();
        // Both ends count: 1 to 31 March takes the 31st and refuses 1 April. Undated documents
        // fail, and so does every date when the bounds are reversed.
        return date.isValid() && m_dateFrom <= date && date <= m_dateTo;
    }
    case DateTypeWithoutDate:
        return document->documentDate().isNull();
    default:
        return true;
    }
}

bool BMFilter::acceptsDocTypes(const DcDocument* document) const
{
    // Every entry has to hold, while one uuid within an entry is enough: A and B under one docType
    // and C under another ask for (A or B) and C.
    for (auto entry = m_docTypeFilters.cbegin(); entry != m_docTypeFilters.cend(); ++entry) {
        if (entry->with) {
            if (!entry->uuids.isEmpty() && document->linkStateOfAny(entry->uuids) == 0)
                return false;
        } else if (hasLiveLinkedDocument(document, entry.key())) {
            return false;
        }
    }
    return true;
}

bool BMFilter::acceptsLink(const DcDocument* document) const
{
    switch (m_linkType) {
    case LinkTypeNone:
        return true;
    case LinkTypeDoc:
        return document->linkStateByUuid(m_linkTarget.uuid()) != 0;
    case LinkTypeCurrentLinkTarget:
        // Only state 3 passes here, whereas LinkTypeDoc takes any state but 0.
        return document->linkStateOfTarget(m_linkTarget) == 3;
    case LinkTypeUnlinked:
        return !hasLiveLinkedDocument(document, m_unlinkedDocType);
    default:
        // An unknown link type refuses every document; an unknown date type accepts them.
        return false;
    }
}

QList<QUuid> BMFilter::docTypeUuids(int docType) const
{
    // An absent filter also gives an empty list; hasDocTypeFilter() tells the cases apart.
    return m_docTypeFilters.value(docType).uuids;
}

bool BMFilter::isActive() const
{
    return m_dateType != DateTypeNone || m_linkType != LinkTypeNone || !m_docTypeFilters.isEmpty();
}

void BMFilter::setDateFrom(const QDate& date)
{
    if (date == m_dateFrom)
        return;
    m_dateFrom = date;
    Q_EMIT filterChanged();
}

void BMFilter::setDateTo(const QDate& date)
{
    if (date == m_dateTo)
        return;
    m_dateTo = date;
    Q_EMIT filterChanged();
}

void BMFilter::setDateType(int dateType)
{
    if (dateType == m_dateType)
        return;
    m_dateType = dateType;
    Q_EMIT filterChanged();
}

void BMFilter::setLinkType(int linkType)
{
    if (linkType == m_linkType)
        return;
    m_linkType = linkType;
    Q_EMIT filterChanged();
}

void BMFilter::setLinkTarget(const DcLinkTarget& target)
{
    if (target.uuid() == m_linkTarget.uuid() && target.info() == m_linkTarget.info())
        return;
    m_linkTarget = target;
    Q_EMIT filterChanged();
}

void BMFilter::setDocTypeFilter(int docType, QList<QUuid> uuids, bool with)
{
    if (!uuids.isEmpty()) {
        // Sorted so that the comparison below ignores the order of choosing: B, A equals a stored
        // A, B.
        std::sort(uuids.begin(), uuids.end());
        const auto existing = m_docTypeFilters.constFind(docType);
        if (existing != m_docTypeFilters.cend() && existing->with == with && existing->uuids == uuids && with)
            return;
        m_docTypeFilters.insert(docType, DocTypeFilter { with, uuids });
        Q_EMIT filterChanged();
        return;
    }
    if (with) {
        // Requiring a link to none in particular is no condition, so the entry goes.
        removeDocTypeFilter(docType);
        return;
    }
    m_docTypeFilters.insert(docType, DocTypeFilter { false, {} });
    Q_EMIT filterChanged();
}

void BMFilter::removeDocTypeFilter(int docType)
{
    // Silent when there was no such filter.
    if (m_docTypeFilters.remove(docType) > 0)
        Q_EMIT filterChanged();
}

void BMFilter::setSearchTerm(const QString& term)
{
    if (term == m_searchTerm)
        return;
    m_searchTerm = term;
    Q_EMIT filterChanged();
    Q_EMIT searchTermChanged(m_searchTerm);
}

void BMFilter::reset()
{
    m_docTypeFilters.clear();
    m_dateType = DateTypeNone;
    m_linkType = LinkTypeNone;
    // Called after the other conditions are cleared, because it announces a change itself when a
    // term was set; listeners then already see the emptied filter. In that case filterChanged goes
    // out twice.
    setSearchTerm(QString());
    Q_EMIT filterLoaded();
    Q_EMIT filterChanged();
}
