/*
 * Keeps the registered documents and passes their changes on to the storage, the preview manager
 * and the table models. A document enters through addDocument or loadDocuments, and attachDocument
 * then connects its signals and offers it to the models. Deleting only marks it and tells the
 * storage; it leaves the registry when it is destroyed or when the storage is released.
 * m_documents holds the order and m_registered the same pointers for quick tests, so both must
 * change together. Factories have to be filled before setStorage, which hands their docTypes over.
 */
#include "dcdocmanager.h"

#include "dcdocasset.h"
#include "dcdoclabel.h"
#include "dcdocument.h"
#include "dcdocviewmodel.h"
#include "dcstoragemanager.h"

#include <algorithm>

DcDocManager::DcDocManager() = default;

DcDocManager::~DcDocManager()
{
    // The documents outlive the registry only when the owner did not release the storage; they must
    // not call back into it.
    for (DcDocument* document : std::as_const(m_documents))
        disconnect(document, nullptr, this, nullptr);
    // The member list is emptied first, so nothing that runs while the models are destroyed can
    // reach a half-deleted one through it.
    const QList<DcDocViewModel*> models = std::exchange(m_viewModels, {});
    qDeleteAll(models);
    m_factories.clear();
    m_previewManager.reset();
}

std::unique_ptr<DcPreviewManager> DcDocManager::setPreviewManager(std::unique_ptr<DcPreviewManager> previewManager)
{
    // The old manager is disconnected before it is handed back, so its later signals are no longer
    // passed on.
    std::unique_ptr<DcPreviewManager> previous = releasePreviewManager();
    m_previewManager = std::move(previewManager);
    if (m_previewManager)
        connect(m_previewManager.get(), &DcPreviewManager::previewGenerated, this, &DcDocManager::previewGenerated);
    return previous;
}

std::unique_ptr<DcPreviewManager> DcDocManager::releasePreviewManager()
{
    if (m_previewManager)
        disconnect(m_previewManager.get(), nullptr, this, nullptr);
    return std::move(m_previewManager);
}

QPixmap DcDocManager::preview(DcDocument* document, DcPreviewManager::PreviewType type, bool generate)
{
    if (!m_previewManager)
        return QPixmap();
    return m_previewManager->preview(document, type, generate);
}

void DcDocManager::requestPreview(DcDocument* document, DcPreviewManager::PreviewType type)
{
    if (m_previewManager)
        m_previewManager->enqueueRequest(document, type, false);
}

void DcDocManager::addViewModel(DcDocViewModel* model)
{
    if (!model || m_viewModels.contains(model))
        return;
    m_viewModels.append(model);
    // A delete request from a model thus ends in the soft delete, with its linked assets and the
    // notice to the storage.
    connect(model, &DcDocViewModel::deleteDocRequested, this, &DcDocManager::deleteDocument);
}

DcDocViewModel* DcDocManager::viewModel(int modelNumber) const
{
    for (DcDocViewModel* model : m_viewModels) {
        if (model->modelNumber() == modelNumber)
            return model;
    }
    return nullptr;
}

DcStorageManager* DcDocManager::setStorage(DcStorageManager* storage)
{
    // The old storage is committed, closed and emptied of documents before the new one is
    // attached, so documents of two storages never mix.
    DcStorageManager* previous = releaseStorage();
    m_storage = storage;
    // The docTypes are read once here; a factory added later is not reported to this storage.
    if (m_storage)
        m_storage->setDocTypes(m_factories.keys());
    return previous;
}

// The order matters: listeners hear the signal while the storage is still attached, the commit
// needs it open, and unloadDocuments still needs m_storage to destroy the documents. The pointer
// is therefore cleared last.
DcStorageManager* DcDocManager::releaseStorage()
{
    if (!m_storage)
        return nullptr;
    Q_EMIT storageShuttingDown();
    // Changes that could not be written go with their documents; commitErrorText() tells so.
    if (!storage())
        m_storage->discardPending();
    m_storage->close();
    unloadDocuments();
    return std::exchange(m_storage, nullptr);
}

void DcDocManager::unloadDocuments()
{
    // Both containers are empty before the first document goes, so a lookup made during the
    // teardown finds nothing.
    const QList<DcDocument*> documents = std::exchange(m_documents, {});
    m_registered.clear();
    // The models drop all their rows at once: one reset instead of a removal per row, each of which
    // the proxies and views would answer with work over all remaining rows.
    for (DcDocViewModel* model : std::as_const(m_viewModels))
        model->clearRows();
    // All are detached before the first is destroyed, so the link changes that destroying makes on
    // the partners reach neither the closed storage nor the models.
    for (DcDocument* document : documents)
        detachDocument(document);
    // Documents with many links go first: their partners then drop the link from their own short lists,
    // instead of every receipt searching its category's long one.
    QList<DcDocument*> byLinks = documents;
    // The weight is the sum of plain links and link targets: a category with 200 links goes before
    // a receipt with one. Documents with equal sums keep their registration order.
    std::stable_sort(byLinks.begin(), byLinks.end(), [](const DcDocument* left, const DcDocument* right) {
        return left->linkedDocs().size() + left->allLinkTargets().size()
            > right->linkedDocs().size() + right->allLinkTargets().size();
    });
    for (DcDocument* document : std::as_const(byLinks))
        m_storage->destroyDocument(document);
}

// Does the registering itself instead of calling addDocument, which would report each document
// back to the storage it has just come from. A storage without documents still answers true.
bool DcDocManager::loadDocuments()
{
    if (!m_storage || !m_documents.isEmpty())
        return false;
    QList<DcDocument*> loaded;
    m_storage->loadAll(loaded);
    m_documents.reserve(loaded.size());
    m_registered.reserve(loaded.size());
    for (DcDocument* document : std::as_const(loaded)) {
        // Null entries and repeated pointers are dropped; a second attach would connect the
        // signals twice.
        if (!document || m_registered.contains(document))
            continue;
        m_documents.append(document);
        m_registered.insert(document);
        attachDocument(document);
    }
    return true;
}

bool DcDocManager::storage()
{
    if (!m_storage)
        return false;
    const bool committed = m_storage->commit();
    // Cleared on each commit, so a success also removes the message of an earlier failure.
    m_commitErrorText.clear();
    if (!committed) {
        m_commitErrorText = QStringLiteral("Die Änderungen an den Belegen konnten nicht gespeichert werden.");
        const QString reason = m_storage->commitErrorText();
        if (!reason.isEmpty())
            m_commitErrorText += QLatin1Char(' ') + reason;
    }
    return committed;
}

QVariant DcDocManager::property(const QString& key, const QVariant& defaultValue) const
{
    if (!m_storage)
        return QVariant(0);
    return m_storage->property(key, defaultValue);
}

bool DcDocManager::setProperty(const QString& key, const QVariant& value)
{
    if (!m_storage)
        return false;
    return m_storage->setProperty(key, value);
}

bool DcDocManager::copyToStorage(DcStorageManager* target)
{
    if (!target)
        return false;
    const QList<DcDocument*> documents = m_documents;
    for (DcDocument* document : documents)
        target->documentAdded(document);
    return target->commit();
}

// The document is attached before the storage is told, so a change notice it sends from then on
// already reaches the storage and the models.
bool DcDocManager::addDocument(DcDocument* document)
{
    if (!document || m_registered.contains(document))
        return true;
    m_documents.append(document);
    m_registered.insert(document);
    attachDocument(document);
    notifyDocInstanceAdded(document);
    return true;
}

void DcDocManager::attachDocument(DcDocument* document)
{
    connect(document, &DcDocument::notifyModified, this, &DcDocManager::notifyDocInstanceModified);
    // Only the pointer value is used once the document is being destroyed.
    connect(document, &QObject::destroyed, this, [this, document]() { forgetDocument(document); });
    for (DcDocViewModel* model : std::as_const(m_viewModels))
        model->documentAdded(document);
}

// Disconnecting also cuts the destroyed signal, so forgetDocument does not run for a document
// detached here; the caller has to take it out of both containers.
void DcDocManager::detachDocument(DcDocument* document)
{
    disconnect(document, nullptr, this, nullptr);
    // A request left in the queue would outlive the document.
    if (m_previewManager)
        m_previewManager->removeRequests(document);
    for (DcDocViewModel* model : std::as_const(m_viewModels))
        model->documentRemoved(document);
}

void DcDocManager::forgetDocument(DcDocument* document)
{
    // The set is asked first, so the list is searched only for a pointer that was registered.
    if (m_registered.remove(document))
        m_documents.removeAll(document);
}

DcDocument* DcDocManager::createDocument(int docType)
{
    // A docType without an entry gives a null function pointer, which leads on to the storage's
    // label.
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

bool DcDocManager::deleteDocument(DcDocument* document)
{
    if (!document)
        return true;
    // The assets go first. For a receipt with two linked assets, deleteDocument runs for each
    // asset and then finishes the receipt. The recursion ends there, because deleteLinkedAssets
    // returns at once for an asset.
    deleteLinkedAssets(document);
    // The state is set before the notice, so the storage and the preview manager already see the
    // document as deleted.
    document->setDeleteState(DcDocument::Deleted);
    notifyDocInstanceRemoved(document);
    return true;
}

void DcDocManager::deleteLinkedAssets(DcDocument* document)
{
    if (document->docType() == DcDocument::DocTypeAsset)
        return;
    const QList<DcDocument*> assets = document->linkedDocuments(DcDocument::DocTypeAsset);
    for (DcDocument* asset : assets)
        deleteDocument(asset);
}

// Walks the list from the start, so the cost grows with the number of documents; callers with many
// lookups gain from the cache in DcDocLinkHelper.
DcDocument* DcDocManager::documentByUuid(const QUuid& uuid) const
{
    for (DcDocument* document : m_documents) {
        if (document && document->uuid() == uuid)
            return document;
    }
    return nullptr;
}

void DcDocManager::notifyDocInstanceAdded(DcDocument* document)
{
    if (m_storage)
        m_storage->documentAdded(document);
}

void DcDocManager::notifyDocInstanceRemoved(DcDocument* document)
{
    if (m_storage)
        m_storage->documentRemoved(document);
    if (m_previewManager)
        m_previewManager->removeDocument(document);
}

// Connected to each registered document in attachDocument. Storage and preview manager are
// optional, and the models are told even without them.
void DcDocManager::notifyDocInstanceModified(DcDocument* document)
{
    if (m_storage)
        m_storage->documentEdited(document);
    if (m_previewManager)
        m_previewManager->documentEdited(document);
    for (DcDocViewModel* model : std::as_const(m_viewModels))
        model->documentModified(document);
}
