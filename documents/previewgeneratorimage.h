#pragma once

#include "previewgenerator.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QStringList>

// Reads the first image of a file (the first page of a PDF) through Qt's image reader and writes it,
// fitted and centred on a white canvas of the preview size, as a PNG file.
class PreviewGeneratorImage : public PreviewGenerator
{
    Q_OBJECT

public:
    PreviewGeneratorImage(const QString& uuid, DcPreviewManager::PreviewType type, QSize size,
        const QString& sourcePath, const QString& targetPath);

    // False only when the source file does not exist.
    bool generate() override;
    // The preview picture of image at size: fitted, centred on white, with a light band at the
    // bottom. Null for an invalid size or a null image.
    static QImage composePreview(const QImage& image, QSize size);
    // The preview of a page that could not be drawn: why, written on white at size (layNotice()).
    static QImage composeNotice(const QString& text, QSize size);
    // How a notice's text is laid out at size: in the font that lets it fit (not below 6 points), in
    // lines broken between words only, a word wider than a line (a long file name) shortened in its
    // middle; within the area above the preview's buttons.
    struct Notice
    {
        QFont font;
        QRectF area;
        QStringList lines;
    };
    static Notice layNotice(const QString& text, QSize size);
    // The text key of a preview to be shown once only: a notice of a page not drawn for no fault of
    // its own (its helper ended before it drew it or could not be started, the computer was too busy)
    // or of a file that could not be read. The next preview asks again.
    static constexpr const char* shownOnceKey = "ShownOnce";

    QString sourcePath() const { return m_sourcePath; }
    QString targetPath() const { return m_targetPath; }

private:
    QString m_sourcePath;
    QString m_targetPath;
};
