#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

// One mapped image name: the file relative to a loader's folder (it may hold sub-folders), the
// size at which it is handed out in logical pixels ((-1, -1) for its natural size) and a position.
struct ImageInfo
{
    QString file;
    QSize size { -1, -1 };
    QPoint position { 0, 0 };
};
