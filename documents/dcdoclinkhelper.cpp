/*
 * Collects link records by uuid and turns them into links between documents in resolve(). The add
 * methods only queue, so they may run before the documents exist; resolve() should follow once
 * they can be found.
 */
#include "dcdoclinkhelper.h"

#include "dcdocmanager.h"
#include "dcdocument.h"

DcDocLinkHelper::DcDocLinkHelper(DcDocManager* registry)
    : m_registry(registry)
{ }

void DcDocLinkHelper::addInfoLink(const DcInfoLinkUuid& link)
{
    m_pending.add(link);
}

void DcDocLinkHelper::addInfoLinks(const DcInfoLinkListUuid& links)
{
    // Such a list holds no two equal records already: the first one is taken as it is.
    if (m_pending.isEmpty()) {
        m_pending = links;
        return;
    }
    m_pending.addAll(links);
}

void DcDocLinkHelper::addPlainLinks(const QUuid& source, const QList<QUuid>& targets)
{
    DcInfoLinkListUuid links;
    links.reserve(targets.size());
    for (const QUuid& target : targets)
        links.append(DcInfoLinkUuid(source, target, QString(), QString()));
    // The empty info texts mark these records as plain links, which resolve() tells apart by
    // info().
    m_pending.addAll(links);
}

void DcDocLinkHelper::addLinkTargets(const QUuid& source, const DcLinkTargetUuidList& targets)
{
    DcInfoLinkListUuid links;
    links.reserve(targets.size());
    for (const DcLinkTargetUuid& target : targets)
        links.append(DcInfoLinkUuid(source, target));
    m_pending.addAll(links);
}

// Replaces an earlier cached answer, also a cached "not found".
void DcDocLinkHelper::registerDocument(const QUuid& uuid, DcDocument* document)
{
    m_cache.insert(uuid, document);
}

DcDocument* DcDocLinkHelper::findDocument(const QUuid& uuid)
{
    const auto cached = m_cache.constFind(uuid);
    if (cached != m_cache.constEnd())
        return cached.value();
    if (!m_registry)
        return nullptr;
    DcDocument* document = m_registry->documentByUuid(uuid);
    // A null is cached as well: a document that joins the registry afterwards stays unfound here
    // until registerDocument names it.
    m_cache.insert(uuid, document);
    return document;
}

bool DcDocLinkHelper::resolve(bool silent)
{
    m_unresolved.clear();
    for (const DcInfoLinkUuid& link : std::as_const(m_pending)) {
        DcDocument* source = findDocument(link.sourceUuid());
        if (!source) {
            // The target is not looked up when the source is missing, so one record reports at
            // most one uuid. A uuid missing from several records is listed once for each.
            m_unresolved.append(link.sourceUuid());
            continue;
        }
        DcDocument* target = findDocument(link.targetUuid());
        if (!target) {
            m_unresolved.append(link.targetUuid());
            continue;
        }
        if (link.info().isEmpty())
            source->link(target, true, silent);
        else
            source->addLinkTarget(DcLinkTarget(target, link.info(), link.displayInfo()), silent);
    }
    return m_unresolved.isEmpty();
}
