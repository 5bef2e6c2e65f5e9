#include "previewgeneratorimage.h"

#include "receiptpicture.h"

#include <QFileInfo>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

PreviewGeneratorImage::PreviewGeneratorImage(const QString& uuid, DcPreviewManager::PreviewType type, QSize size,
    const QString& sourcePath, const QString& targetPath)
    : PreviewGenerator(uuid, type, size)
    , m_sourcePath(sourcePath)
    , m_targetPath(targetPath)
{ }

QImage PreviewGeneratorImage::composePreview(const QImage& image, QSize size)
{
    if (image.isNull() || !size.isValid() || size.isEmpty())
        return {};
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
    if (scaled.isNull())
        return {};
    const int width = size.width();
    const int height = size.height();
    QImage canvas(size, scaled.format());
    // Indexed and mono pictures cannot be painted on; such pictures get a colour canvas.
    if (canvas.format() == QImage::Format_Invalid || canvas.format() == QImage::Format_Indexed8
        || canvas.format() == QImage::Format_Mono || canvas.format() == QImage::Format_MonoLSB)
        canvas = QImage(size, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const int left = std::max(0, (width - scaled.width()) / 2);
    const int top = std::max(0, (height - scaled.height()) / 2);
    painter.drawImage(left, top, scaled);
    // A light band over the lowest tenth of the picture.
    const int band = height / 100;
    painter.fillRect(QRect(0, height - band * 10, width, band * 18), QColor(255, 255, 255, 150));
    painter.end();
    return canvas;
}

QImage PreviewGeneratorImage::composeNotice(const QString& text, QSize size)
{
    if (text.isEmpty() || !size.isValid() || size.isEmpty())
        return {};
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    QFont font = painter.font();
    // The preview's buttons lie over its lowest tenth (where the preview of a picture has its light
    // band): the text keeps above them.
    const QRectF area = canvas.rect().adjusted(
        size.width() / 12, size.height() / 12, -size.width() / 12, -(size.height() / 10 + size.height() / 24));
    // Lines break between words; a word wider than the area (a long file name) is broken where it
    // must, so that none of it is cut off at the edge.
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // As large as lets the text fit, but never smaller than can be read.
    for (int points = 14; points >= 6; --points) {
        font.setPointSize(points);
        painter.setFont(font);
        if (area.contains(painter.boundingRect(area, text, option)))
            break;
    }
    painter.setPen(QColor(80, 80, 80));
    painter.drawText(area, text, option);
    painter.end();
    return canvas;
}

bool PreviewGeneratorImage::generate()
{
    if (!QFileInfo::exists(m_sourcePath))
        return false;
    try {
        // Only the picture shown is judged; one within what can be held is decoded at the size it is shown
        // where its format can (a JPEG, an SVG, a PDF page), within its share of the budget.
        ReceiptPicture picture(m_sourcePath, ReceiptPicture::Road::Preview, previewSize());
        if (!picture.canRead())
            return true;
        QImage preview = picture.isRefused() ? QImage() : composePreview(picture.read(0), previewSize());
        // A picture that is refused says why (too large, with its size and page; of a size its header
        // does not tell truly; a PDF's page the engine could not draw within its bounds, or that draws a
        // picture the engine draws nothing of), where the document's default picture would look like
        // one still being made. One whose helper ended before it drew it, or could not be started, says
        // so only once: the next preview asks again.
        if (preview.isNull() && picture.isRefused()) {
            preview = composeNotice(picture.refusalText(), previewSize());
            if (picture.isHelperLost())
                preview.setText(QLatin1String(shownOnceKey), QStringLiteral("1"));
        }
        if (!preview.isNull())
            preview.save(m_targetPath);
    } catch (...) {
        // A picture that cannot be made is no error of the job.
    }
    return true;
}
