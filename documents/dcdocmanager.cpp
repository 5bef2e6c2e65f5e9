#include "dcdocmanager.h"

#include "dcdocasset.h"
#include "dcdoclabel.h"
#include "dcdocument.h"
#include "dcstoragemanager.h"

DcDocManager::DcDocManager() = default;

DcDocManager::~DcDocManager() = default;

DcStorageManager* DcDocManager::setStorage(DcStorageManager* storage)
{
    DcStorageManager* previous = m_storage;
    m_storage = storage;
    if (m_storage)
        m_storage->setDocTypes(m_factories.keys());
    return previous;
}

bool DcDocManager::addDocument(DcDocument* document)
{
    if (!document)
        return true;
    m_documents.append(document);
    if (m_storage)
        m_storage->documentAdded(document);
    return true;
}

DcDocument* DcDocManager::createDocument(int docType)
{
    const DocumentFactory factory = m_factories.value(docType);
    if (factory)
        return factory(this, false);
    if (!m_storage)
        return nullptr;
    return m_storage->createLabel(docType);
}

DcDocAsset* DcDocManager::createAsset(int targetDocType, bool initNew)
{
    if (!m_storage)
        return nullptr;
    DcDocAsset* asset = m_storage->createAsset(targetDocType);
    if (asset && initNew)
        asset->initNew();
    return asset;
}

DcDocument* DcDocManager::documentByUuid(const QUuid& uuid) const
{
    for (DcDocument* document : m_documents) {
        if (document && document->uuid() == uuid)
            return document;
    }
    return nullptr;
}
