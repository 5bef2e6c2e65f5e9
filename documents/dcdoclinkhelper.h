#pragma once

#include "dcinfolinklistuuid.h"
#include "dclinktargetuuidlist.h"

#include <QHash>
#include <QList>
#include <QUuid>

class DcDocManager;
class DcDocument;

// Turns link records given by uuid into links once the documents exist: used when all documents are
// loaded and when a document set is imported. Documents are found in its own cache first, then in
// the registry (when there is one); both answers, found or not, are cached.
class DcDocLinkHelper
{
public:
    explicit DcDocLinkHelper(DcDocManager* registry);
    DcDocLinkHelper(const DcDocLinkHelper&) = delete;
    DcDocLinkHelper& operator=(const DcDocLinkHelper&) = delete;
    virtual ~DcDocLinkHelper() = default;

    void addInfoLink(const DcInfoLinkUuid& link);
    void addInfoLinks(const DcInfoLinkListUuid& links);
    void addPlainLinks(const QUuid& source, const QList<QUuid>& targets);
    void addLinkTargets(const QUuid& source, const DcLinkTargetUuidList& targets);
    void registerDocument(const QUuid& uuid, DcDocument* document);
    DcDocument* findDocument(const QUuid& uuid);
    // Makes the links of every pending record; true when every uuid was found. The records stay,
    // and making them again changes nothing.
    bool resolve(bool silent);
    QList<QUuid> unresolvedUuids() const { return m_unresolved; }
    const DcInfoLinkListUuid& pendingLinks() const { return m_pending; }

private:
    DcDocManager* m_registry = nullptr;
    DcInfoLinkListUuid m_pending;
    QHash<QUuid, DcDocument*> m_cache;
    QList<QUuid> m_unresolved;
};
