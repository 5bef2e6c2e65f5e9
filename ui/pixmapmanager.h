#pragma once

#include "highdpipixmap.h"
#include "imageinfo.h"
#include "pixmaploaderstrategy.h"

#include <QColor>
#include <QIcon>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QAbstractButton;

// Pixmaps and icons by name. Image-mapping files ("ImageMapping" documents) map names to image
// files and each adds a folder in which files are looked for; a name that no mapping holds stands
// for a ".png" file of that name. Pixmaps are loaded on first request, scaled to the mapped size
// (optionally times the screen scale factor) and cached until the scale factor changes.
//
// Managers live in a process-wide list addressed by index: the hub uses 0, the receipt manager 1.
// Image variants: "-d" disabled, "-h" hovered, "-a" selected, "-c" checked, "-16" ... "-1024" sized.
class PixmapManager : public QObject
{
    Q_OBJECT

public:
    // Creates the manager at the index unless it exists; answers it (null for a negative index).
    static PixmapManager* createInstance(int index);
    // The manager at the index, null for an index that createInstance has not filled.
    static PixmapManager* instance(int index);
    static void destroyAll();

    ~PixmapManager() override;

    bool loadImageMapping(const QString& xmlPath);

    // Never null: an empty pixmap when no image was found. The pixmap belongs to the manager and stays
    // valid until the cache is cleared; callers copy it.
    const QPixmap* pixmap(const QString& name, bool scaled);
    QSize pixmapSize(const QString& name, bool scaled);
    QPoint pixmapPosition(const QString& name, bool scaled);
    // The path of the name's file in the first folder that has it, empty when none has.
    QString pixmapFilePath(const QString& name);

    QIcon icon(const QString& name, bool scaled);
    QIcon checkableIcon(const QString& name, bool scaled);
    QIcon sizedIcon(const QString& name);
    HighDpiPixmap highDpiPixmap(const QString& name, bool scaled);
    void setButtonIcon(QAbstractButton* button, const QString& name, bool scaled);

    static QPixmap filledPixmap(const QColor& color, int side);
    // Every pixel takes the colour's red, green and blue and keeps its own alpha.
    static QPixmap colorized(const QPixmap& source, const QColor& color);

    void clearCache();

private:
    PixmapManager();

    static QList<PixmapManager*>& managers();
    static QString nameKey(const QString& name);

    ImageInfo imageInfo(const QString& name);
    const QPixmap* loadPixmap(const ImageInfo& entry, bool scaled);
    QString readImageMapping(const QString& xmlPath);
    void addVariant(QIcon& icon, const QString& name, bool scaled, QIcon::Mode mode, QIcon::State state);

    // Keys of both maps are case-folded: names and files are compared without regard to case.
    QMap<QString, ImageInfo> m_names;
    std::map<QString, std::unique_ptr<QPixmap>> m_cache;
    std::vector<std::unique_ptr<PixmapLoaderStrategy>> m_loaders;
};
