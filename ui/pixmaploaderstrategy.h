#pragma once

#include "imageinfo.h"

#include <QPixmap>
#include <QString>

#include <memory>

// Where the pixmap manager gets its image files from.
class PixmapLoaderStrategy
{
public:
    virtual ~PixmapLoaderStrategy() = default;

    // A new pixmap of the entry, or null when this loader has no readable file for it.
    virtual std::unique_ptr<QPixmap> load(const ImageInfo& entry) = 0;
    // Reads the file into out (an empty pixmap when there is none); answers whether out holds a picture.
    virtual bool load(const QString& fileName, QPixmap& out) = 0;
    // The path of the entry's file, empty when this loader does not have it.
    virtual QString filePath(const ImageInfo& entry);
};
