/*
 * Keeps in memory what a storage is told, so that a test can read the calls back and choose their
 * outcome. Close, commit, removals and edits share one log in the order they arrive, while added
 * documents go as pointers into a list of their own, so their place among the logged calls is not
 * kept. A test fills the documents to load and the commit result before the call that uses them.
 */
#pragma once

#include "dcassetexternal.h"
#include "dcassetfilesystem.h"
#include "dcdocasset.h"
#include "dcdocument.h"
#include "dcstoragemanager.h"

#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <utility>

class DcDocManager;

namespace TestDocuments {
// A storage that only remembers what the registry tells it.
class MemoryStorage : public DcStorageManager
{
public:
    explicit MemoryStorage(const QString& dataDirectory)
        : m_dataDirectory(dataDirectory)
    { }

    DcDocAsset* createAsset(int targetDocType) override
    {
        // A tax case is referred to where it lies; the other types get an asset that works on the
        // data directory.
        if (targetDocType == DcDocument::DocTypeSteuerfall)
            return new DcDocAsset(std::make_unique<DcAssetExternal>(targetDocType));
        return new DcDocAsset(std::make_unique<DcAssetFilesystem>(targetDocType, m_dataDirectory));
    }

    void documentAdded(DcDocument* document) override { added.append(document); }
    bool close() override
    {
        log.append(QStringLiteral("close"));
        return true;
    }
    bool loadAll(QList<DcDocument*>& documents) override
    {
        // The exchange empties toLoad, so a second load hands out nothing and no document is given
        // away twice.
        documents.append(std::exchange(toLoad, {}));
        return true;
    }
    bool commit() override
    {
        // Logged before the result is given, so a commit set to fail still shows up in the log.
        log.append(QStringLiteral("commit"));
        return commitResult;
    }
    void documentRemoved(DcDocument* document) override { log.append(QStringLiteral("removed ") + document->name()); }
    void documentEdited(DcDocument* document) override { log.append(QStringLiteral("edited ") + document->name()); }
    QVariant property(const QString& key, const QVariant& defaultValue) override
    {
        return properties.value(key, defaultValue);
    }
    bool setProperty(const QString& key, const QVariant& value) override
    {
        properties.insert(key, value);
        return true;
    }

    // Holds bare pointers that are not deleted here; a test must not follow one after its document
    // is gone.
    QList<DcDocument*> added;
    QList<DcDocument*> toLoad;
    QStringList log;
    QVariantMap properties;
    bool commitResult = true;

private:
    QString m_dataDirectory;
};

template<typename Document> DcDocument* makeDocument(DcDocManager* /*registry*/, bool initNew)
{
    auto* document = new Document;
    if (initNew)
        document->initNew();
    return document;
}
} // namespace TestDocuments
