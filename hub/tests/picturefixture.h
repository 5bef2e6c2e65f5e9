#pragma once

#include "metricmanager.h"
#include "pixmapmanager.h"
#include "testsandbox.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// Pictures for the widget tests of the hub: plain squares of known colour and size, mapped by name
// into the hub's pixmap manager (number 0), so that a test can tell which picture was drawn.
struct TestPicture
{
    QString name;
    QSize size;
    QColor color;
};

inline bool loadTestPictures(const TestSandbox& sandbox, const QList<TestPicture>& pictures)
{
    QByteArray mapping = "<ImageMapping folder=\"pics\">\n";
    if (!sandbox.makeDirectory(QStringLiteral("images/pics")))
        return false;
    for (const TestPicture& picture : pictures) {
        QImage image(picture.size, QImage::Format_ARGB32);
        image.fill(picture.color);
        if (!image.save(sandbox.filePath(QStringLiteral("images/pics/%1.png").arg(picture.name))))
            return false;
        mapping += QStringLiteral("<Image name=\"%1\" file=\"%1.png\" width=\"%2\" height=\"%3\"/>\n")
                       .arg(picture.name)
                       .arg(picture.size.width())
                       .arg(picture.size.height())
                       .toUtf8();
    }
    mapping += "</ImageMapping>\n";
    return sandbox.writeFile(QStringLiteral("images/images.xml"), mapping)
        && PixmapManager::createInstance(0)->loadImageMapping(sandbox.filePath(QStringLiteral("images/images.xml")));
}

// Sets the zoom at the first screen's DPI; answers whether the scale factor is the zoom exactly.
inline bool setTestScale(int percent)
{
    MetricManager* metrics = MetricManager::instance();
    metrics->setZoomLimits(80, 200);
    metrics->updateForScreen(0, false);
    metrics->setZoom(percent, true);
    return qFuzzyCompare(metrics->scaleFactor(), percent / 100.0);
}
