/*
 * Makes label documents ready for use and deletes documents only after their links are undone, for
 * every storage implementation.
 */
#include "dcstoragemanager.h"

#include "dcdoclabel.h"

DcStorageManager::~DcStorageManager() = default;

DcDocLabel* DcStorageManager::createLabel(int docType)
{
    auto* label = new DcDocLabel(docType);
    label->initNew();
    return label;
}

void DcStorageManager::destroyDocument(DcDocument* document)
{
    if (!document)
        return;
    document->unlinkEverything(true);
    delete document;
}
