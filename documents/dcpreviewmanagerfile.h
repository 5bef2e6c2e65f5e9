#pragma once

#include "dcpreviewmanager.h"

#include <QFileInfoList>

// Previews of file documents, stored as PNG files named after the document's key and the preview
// type in a cache directory.
class DcPreviewManagerFile : public DcPreviewManager
{
    Q_OBJECT

public:
    DcPreviewManagerFile();
    ~DcPreviewManagerFile() override;

    // Creates the directory with its missing parents; true when it exists afterwards. Its contents are
    // not touched.
    bool setCacheDir(const QString& path);
    QString cacheDir() const { return m_cacheDir; }
    // Negative values count as 0.
    void setCacheSizeLimit(int megabytes);
    qint64 cacheSizeLimit() const { return m_cacheSizeLimit; }
    // The total size of the stored previews.
    qint64 cacheSize() const;
    QString previewFilePath(const QString& key, PreviewType type) const;

protected:
    bool canGeneratePreview(DcDocument* doc, PreviewType type) override;
    PreviewGenerator* createGenerator(DcDocument* doc, PreviewType type) override;
    QPixmap loadCachedPixmap(DcDocument* doc, PreviewType type) override;
    bool forgetShownOnce(DcDocument* doc, PreviewType type) override;
    void removePreviews(const QString& key) override;
    // Deletes stored previews, newest first, until their total is within the limit.
    void trimCache() override;

private:
    // The stored previews of the cache directory; other files there are left alone.
    QFileInfoList cacheFiles(bool newestFirst) const;

    QString m_cacheDir;
    qint64 m_cacheSizeLimit = 0;
};
