#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPoint>
#include <QString>

// Harmless PDFs of text, written as a PDF program writes them. Header only, for tests that link Qt's GUI
// module.
namespace TextPdf {

// A bank's statement of pages A4 pages, each of 40 lines of text.
inline QByteArray statement(int pages)
{
    QByteArray bytes;
    QBuffer output(&bytes);
    output.open(QIODevice::WriteOnly);
    QPdfWriter writer(&output);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        for (int line = 0; line < 40; ++line)
            painter.drawText(QPoint(40, 60 + line * 18),
                QStringLiteral("%1.%2.2025  Lastschrift Stadtwerke  -%3,99 EUR")
                    .arg(line % 28 + 1)
                    .arg(page % 12 + 1)
                    .arg(line));
    }
    painter.end();
    return bytes;
}

} // namespace TextPdf
