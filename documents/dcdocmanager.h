#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QUuid>

class DcDocAsset;
class DcDocument;
class DcStorageManager;

// The registry of all documents of one receipt database: the single place through which documents
// enter the system.
//
// So far it holds the registered documents, the document factories and the attached storage, and
// creates, registers and finds documents. The table models, the previews, the change notices,
// loading, deleting and releasing the storage join it later. The registry does not own the
// documents or the storage.
class DcDocManager : public QObject
{
    Q_OBJECT

public:
    // Makes a new document of one class; with initNew it gives it a fresh identity. A factory
    // neither registers nor stores the document.
    using DocumentFactory = DcDocument* (*)(DcDocManager* registry, bool initNew);

    DcDocManager();
    ~DcDocManager() override;

    // Attaches the storage and hands it the docTypes that have factories, in ascending order.
    // Answers the storage attached before, which the caller takes back.
    DcStorageManager* setStorage(DcStorageManager* storage);
    DcStorageManager* storageManager() const { return m_storage; }
    // docType to factory; the owner fills it before documents are created.
    QMap<int, DocumentFactory>& factories() { return m_factories; }

    // Registers a new document and tells the storage. Always true.
    bool addDocument(DcDocument* document);
    // A factory's document (initNew false) or, for a docType without one, the storage's label
    // document. Not registered; null without a storage for a docType without factory.
    DcDocument* createDocument(int docType);
    // The storage's file document for a document of targetDocType. Not registered; null without a
    // storage.
    virtual DcDocAsset* createAsset(int targetDocType, bool initNew);
    // The first registered document with that uuid, documents marked deleted included; null when
    // none.
    DcDocument* documentByUuid(const QUuid& uuid) const;
    QList<DcDocument*>& documents() { return m_documents; }

private:
    QList<DcDocument*> m_documents;
    DcStorageManager* m_storage = nullptr;
    QMap<int, DocumentFactory> m_factories;
};
