/*
 * Supplies the empty default path for loaders that do not override filePath.
 */
#include "pixmaploaderstrategy.h"

QString PixmapLoaderStrategy::filePath(const ImageInfo&)
{
    return QString();
}
