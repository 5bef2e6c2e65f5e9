#pragma once

#include "pixmaploaderstrategy.h"

// Loads image files from one folder of the file system.
class PixmapLoaderFile : public PixmapLoaderStrategy
{
public:
    explicit PixmapLoaderFile(const QString& folder);

    std::unique_ptr<QPixmap> load(const ImageInfo& entry) override;
    bool load(const QString& fileName, QPixmap& out) override;
    QString filePath(const ImageInfo& entry) override;

    // The absolute folder followed by one separator.
    QString folder() const { return m_folder; }

private:
    QString pathOf(const QString& fileName) const;

    QString m_folder;
};
