#pragma once

#include "dcassetproxy.h"
#include "dcdocument.h"

#include <memory>

// A file document (docType 4): one file of the receipt manager. The proxy it owns knows where the
// file lives (in the data directory or outside) and moves a handed-over file into place at commit.
class DcDocAsset : public DcDocument
{
    Q_OBJECT

public:
    // Takes ownership of the proxy, which must not be null.
    explicit DcDocAsset(std::unique_ptr<DcAssetProxy> proxy);
    ~DcDocAsset() override;

    // Reads "doc", then "docasset"; false when either is refused.
    bool fromJson(const QJsonObject& json) override;
    bool toJson(QJsonObject& json, int flags) override;

    virtual int location() const;
    virtual int ocrState() const;
    virtual QString filePath() const;
    // Copies the file into targetDir, named after the document with the file's suffix; answers the
    // new path, empty when nothing was copied.
    virtual QString exportCopy(const QString& targetDir);
    // Hands a file to the asset; it waits for commitFile. An asset that already holds a stored file
    // refuses (false), marks itself in place and, when asked to, deletes the offered file.
    virtual bool setSourceFile(const QString& path, bool deleteSource);
    virtual void setInternalPath(const QString& path);
    virtual bool commitFile();
    // After commitFile failed: whether the disk of the file's place had no room for it.
    bool fileLackedRoom() const { return m_proxy->fileLackedRoom(); }
    virtual bool removeFile();

    int fileSyncState() const;
    // Stores the state and emits notifyModified without marking the document modified.
    void setFileSyncState(int state);
    void setOcrState(int state);
    QString internalPath() const;
    QString fileSuffix() const;
    int targetDocType() const;
    // The file lies in the data directory.
    bool hasStoredFile() const;
    DcAssetProxy* proxy() const { return m_proxy.get(); }

    static int targetDocTypeFromJson(const QJsonObject& json);

private:
    std::unique_ptr<DcAssetProxy> m_proxy;
};
