#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class DcDocAsset;
class DcDocLabel;
class DcDocument;

// The storage behind the document registry: it loads every document once, collects the registry's
// notices of added, edited and removed documents and writes them on commit, creates file documents
// and keeps named properties of the database.
//
// Calling order: open (implementation-specific), loadAll once, then notices, commits, property reads
// and writes and asset creations, then a last commit, close and destruction. The storage never owns
// the documents it is told about, except that a commit destroys documents marked for erasure.
class DcStorageManager
{
public:
    DcStorageManager() = default;
    DcStorageManager(const DcStorageManager&) = delete;
    DcStorageManager& operator=(const DcStorageManager&) = delete;
    virtual ~DcStorageManager();

    // Closes the connection to the stored data when it is open.
    virtual bool close() = 0;
    // Appends every stored document to documents (the caller owns them) and restores their links.
    virtual bool loadAll(QList<DcDocument*>& documents) = 0;
    // A new file document for a document of targetDocType; the caller owns it.
    virtual DcDocAsset* createAsset(int targetDocType) = 0;
    // Writes the pending changes. Documents marked for erasure are deleted here; their callers must
    // not use them afterwards.
    virtual bool commit() = 0;
    // A document was registered; it is written at the next commit.
    virtual void documentAdded(DcDocument* document) = 0;
    // A document was removed (deleteState 1) or marked for erasure (deleteState 2).
    virtual void documentRemoved(DcDocument* document) = 0;
    // A document reported a change.
    virtual void documentEdited(DcDocument* document) = 0;
    // The stored value of a named property of the database, defaultValue when there is none.
    virtual QVariant property(const QString& key, const QVariant& defaultValue) = 0;
    // Stores a named property at once; false when that failed.
    virtual bool setProperty(const QString& key, const QVariant& value) = 0;
    // Forgets every change not yet written; the documents it held are the caller's alone again. For a
    // storage that is given up after its last commit failed.
    virtual void discardPending() { }
    // Why the latest commit failed, for the user (a sentence or two, with what to do); empty after a
    // commit that succeeded, and from a storage that cannot tell.
    virtual QString commitErrorText() const { return QString(); }

    void setDocTypes(const QList<int>& docTypes) { m_docTypes = docTypes; }
    QList<int> docTypes() const { return m_docTypes; }
    // A new label document of that docType with a fresh identity; the caller owns it.
    DcDocLabel* createLabel(int docType);
    // Detaches the document from all its partners without notices of its own, then deletes it.
    void destroyDocument(DcDocument* document);

private:
    QList<int> m_docTypes;
};
