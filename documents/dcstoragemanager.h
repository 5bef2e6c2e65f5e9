#pragma once

#include <QList>

class DcDocAsset;
class DcDocLabel;
class DcDocument;

// The storage behind the document registry.
//
// So far it declares what the registry needs to create and register documents; opening, loading,
// committing, the change notices and the properties join it with the storage implementation.
class DcStorageManager
{
public:
    DcStorageManager() = default;
    DcStorageManager(const DcStorageManager&) = delete;
    DcStorageManager& operator=(const DcStorageManager&) = delete;
    virtual ~DcStorageManager();

    // A new file document for a document of targetDocType; the caller owns it.
    virtual DcDocAsset* createAsset(int targetDocType) = 0;
    // A document was registered; it is written at the next commit.
    virtual void documentAdded(DcDocument* document) = 0;

    void setDocTypes(const QList<int>& docTypes) { m_docTypes = docTypes; }
    QList<int> docTypes() const { return m_docTypes; }
    // A new label document of that docType with a fresh identity; the caller owns it.
    DcDocLabel* createLabel(int docType);
    // Detaches the document from all its partners without notices of its own, then deletes it.
    void destroyDocument(DcDocument* document);

private:
    QList<int> m_docTypes;
};
