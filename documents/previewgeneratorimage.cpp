#include "previewgeneratorimage.h"

#include "receiptpicture.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>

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

PreviewGeneratorImage::Notice PreviewGeneratorImage::layNotice(const QString& text, QSize size)
{
    Notice notice;
    if (text.isEmpty() || !size.isValid() || size.isEmpty())
        return notice;
    // The preview's buttons lie over its lowest tenth (where the preview of a picture has its light
    // band): the text keeps above them.
    notice.area = QRectF(QRect(QPoint(0, 0), size))
                      .adjusted(size.width() / 12, size.height() / 12, -size.width() / 12,
                          -(size.height() / 10 + size.height() / 24));
    const QImage device(1, 1, QImage::Format_RGB32);
    // As large as lets the text fit, but never smaller than can be read.
    for (int points = 14; points >= 6; --points) {
        notice.font.setPointSize(points);
        const QFontMetricsF metrics(notice.font, &device);
        const qreal width = notice.area.width();
        notice.lines.clear();
        // Lines break between words only; a word wider than a line (a long file name) is shortened in
        // its middle, so that its beginning and its end (the file's type) stay readable.
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        for (const QString& paragraph : paragraphs) {
            QString line;
            for (QString word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (metrics.horizontalAdvance(word) > width)
                    word = metrics.elidedText(word, Qt::ElideMiddle, width);
                const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
                    line = longer;
                    continue;
                }
                notice.lines.append(line);
                line = word;
            }
            notice.lines.append(line);
        }
        if (notice.lines.size() * metrics.lineSpacing() <= notice.area.height())
            break;
    }
    return notice;
}

QImage PreviewGeneratorImage::composeNotice(const QString& text, QSize size)
{
    const Notice notice = layNotice(text, size);
    if (notice.lines.isEmpty())
        return {};
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(notice.font);
    painter.setPen(QColor(80, 80, 80));
    const QFontMetricsF metrics(notice.font, &canvas);
    const qreal height = notice.lines.size() * metrics.lineSpacing();
    qreal top = notice.area.top() + std::max<qreal>(0, (notice.area.height() - height) / 2);
    for (const QString& line : notice.lines) {
        painter.drawText(QRectF(notice.area.left(), top, notice.area.width(), metrics.lineSpacing()),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
        top += metrics.lineSpacing();
    }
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
        QImage preview
            = picture.isRefused() || !picture.canRead() ? QImage() : composePreview(picture.read(0), previewSize());
        // A picture that is refused says why (too large, with its size and page; of a size its header
        // does not tell truly; a PDF's page the engine could not draw within its bounds, or that draws a
        // picture the engine draws nothing of), where the document's default picture would look like
        // one still being made; so does one that could not be read at all. One not drawn for no fault
        // of its own (its helper ended or could not be started, the computer was too busy) and one not
        // read say so only once: the next preview asks again.
        if (preview.isNull()) {
            const bool refused = picture.isRefused();
            preview = composeNotice(
                refused ? picture.refusalText() : ReceiptPicture::unreadableText(QFileInfo(m_sourcePath).fileName()),
                previewSize());
            if (!refused || picture.isFailed())
                preview.setText(QLatin1String(shownOnceKey), QStringLiteral("1"));
        }
        if (!preview.isNull())
            preview.save(m_targetPath);
    } catch (...) {
        // A picture that cannot be made is no error of the job.
    }
    return true;
}
