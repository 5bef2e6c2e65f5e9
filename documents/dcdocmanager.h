#pragma once

#include "dcpreviewmanager.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QUuid>
#include <QVariant>

#include <memory>

class DcDocAsset;
class DcDocument;
class DcDocViewModel;
class DcStorageManager;

// The registry of all documents of one receipt database: the single place through which documents
// enter and leave the system. It keeps the documents in registration order, one table model per
// document list, a factory per docType and the attached storage, and wires every registered
// document's change notice to the storage and the table models.
//
// The registry owns its table models; it owns neither the storage (handed in and back) nor the
// documents, which are destroyed through the storage when the storage is released. A document that
// is destroyed some other way (a commit erasing it) leaves the registry and its models at once.
class DcDocManager : public QObject
{
    Q_OBJECT

public:
    // Makes a new document of one class; with initNew it gives it a fresh identity. A factory
    // neither registers nor stores the document.
    using DocumentFactory = DcDocument* (*)(DcDocManager* registry, bool initNew);

    DcDocManager();
    // Destroys the table models; documents and an attached storage are left alone, so the owner
    // releases the storage first.
    ~DcDocManager() override;

    // Appends a table model (the registry takes it) and connects its delete request. Documents
    // registered earlier are not offered to it.
    void addViewModel(DcDocViewModel* model);
    // The first table model constructed with that model number; null when none.
    DcDocViewModel* viewModel(int modelNumber) const;
    const QList<DcDocViewModel*>& viewModels() const { return m_viewModels; }

    // Releases the current storage, attaches the new one and hands it the docTypes that have
    // factories, in ascending order. Answers the storage released, which the caller destroys. A null
    // storage only releases.
    DcStorageManager* setStorage(DcStorageManager* storage);
    // Tells that the storage is going, commits and closes it, destroys every document (they leave the
    // table models first) and hands the storage back; null when none is attached. When the last commit
    // fails, commitErrorText() says so; the storage forgets the changes it could not write, and their
    // documents are destroyed with all the others.
    DcStorageManager* releaseStorage();
    // The message for the user when the last commit failed, with the storage's reason when it has one;
    // else empty.
    QString commitErrorText() const { return m_commitErrorText; }
    DcStorageManager* storageManager() const { return m_storage; }
    // Loads every stored document into an empty registry and offers each to the table models; the
    // storage is not told of them again. False, and nothing changes, when documents are registered
    // already or no storage is attached.
    bool loadDocuments();
    // Commits the attached storage; false without one. A commit that fails keeps its changes pending
    // in the storage, so the next one writes them again.
    bool storage();
    // The storage's property; the integer 0 without a storage.
    QVariant property(const QString& key, const QVariant& defaultValue) const;
    // Writes the storage's property; false without a storage.
    bool setProperty(const QString& key, const QVariant& value);
    // 2 with a storage attached, 0 without.
    int storageState() const { return m_storage ? 2 : 0; }
    // Hands every registered document to the target storage as new and commits it there; the own
    // storage is not touched. False for a null target, else the target's commit result.
    bool copyToStorage(DcStorageManager* target);
    // docType to factory; the owner fills it before documents are created.
    QMap<int, DocumentFactory>& factories() { return m_factories; }

    // Registers a new document: it joins the list and the table models, and the storage is told.
    // A document already registered (or null) is left as it is. Always true.
    bool addDocument(DcDocument* document);
    // A factory's document (initNew false) or, for a docType without one, the storage's label
    // document. Not registered; null without a storage for a docType without factory.
    DcDocument* createDocument(int docType);
    // The storage's file document for a document of targetDocType. Not registered; null without a
    // storage.
    virtual DcDocAsset* createAsset(int targetDocType, bool initNew);
    // Soft delete: the document's file documents (unless it is one itself) and then the document get
    // deleteState 1 and the storage is told. The documents stay registered. Always true.
    bool deleteDocument(DcDocument* document);
    // The first registered document with that uuid, documents marked deleted included; null when
    // none.
    DcDocument* documentByUuid(const QUuid& uuid) const;
    QList<DcDocument*>& documents() { return m_documents; }

    // Installs the preview manager (the registry owns it) and passes its previewGenerated on; answers
    // the one installed before, which the caller destroys. Null leaves the registry without one.
    std::unique_ptr<DcPreviewManager> setPreviewManager(std::unique_ptr<DcPreviewManager> previewManager);
    // Hands the preview manager out and leaves none.
    std::unique_ptr<DcPreviewManager> releasePreviewManager();
    DcPreviewManager* previewManager() const { return m_previewManager.get(); }
    // The preview manager's answer (the default-constructed pixmap without one).
    QPixmap preview(DcDocument* document, DcPreviewManager::PreviewType type, bool generate);
    // Queues a preview job ahead of the low-priority ones; nothing without a preview manager.
    void requestPreview(DcDocument* document, DcPreviewManager::PreviewType type);

Q_SIGNALS:
    void storageShuttingDown();
    // A preview of the document (uuid in braces) is now in the caches.
    void previewGenerated(QString uuid, DcPreviewManager::PreviewType previewType);

public Q_SLOTS:
    void notifyDocInstanceAdded(DcDocument* document);
    void notifyDocInstanceRemoved(DcDocument* document);
    void notifyDocInstanceModified(DcDocument* document);

private:
    void attachDocument(DcDocument* document);
    void detachDocument(DcDocument* document);
    void deleteLinkedAssets(DcDocument* document);
    void unloadDocuments();
    void forgetDocument(DcDocument* document);

    QList<DcDocument*> m_documents;
    // The same documents, for a membership test without a search of the list.
    QSet<DcDocument*> m_registered;
    QString m_commitErrorText;
    DcStorageManager* m_storage = nullptr;
    // Owned; its queued requests for a document are withdrawn when the document leaves.
    std::unique_ptr<DcPreviewManager> m_previewManager;
    QList<DcDocViewModel*> m_viewModels;
    QMap<int, DocumentFactory> m_factories;
};
