#include "dcdocmanager.h"

#include "dcdocument.h"

DcDocManager::DcDocManager() = default;

DcDocManager::~DcDocManager() = default;

DcDocument* DcDocManager::documentByUuid(const QUuid& uuid) const
{
    for (DcDocument* document : m_documents) {
        if (document && document->uuid() == uuid)
            return document;
    }
    return nullptr;
}
