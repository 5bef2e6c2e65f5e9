#include "pdfplugin.h"

#include "pdfimagehandler.h"

#include <QPdfDocument>
#include <QPdfSelection>

QImageIOPlugin::Capabilities PDFPlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    if (format == "pdf")
        return CanRead;
    if (!format.isEmpty() || !device || !device->isOpen())
        return {};
    return PdfImageHandler::canRead(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler* PDFPlugin::create(QIODevice* device, const QByteArray& format) const
{
    auto* handler = new PdfImageHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("pdf") : format);
    return handler;
}

void PDFPlugin::findText(const QRegularExpression& expression, QIODevice* device, QStringList& result)
{
    QPdfDocument document;
    if (!expression.isValid() || !PdfImageHandler::loadDocument(device, document))
        return;
    for (int page = 0; page < document.pageCount(); ++page) {
        const QString text = document.getAllText(page).text();
        auto matches = expression.globalMatch(text);
        while (matches.hasNext()) {
            const QString found = matches.next().captured(0);
            if (!found.isEmpty())
                result.append(found);
        }
    }
}

void PDFPlugin::findText(const QString& text, QIODevice* device, QVariantMap& result)
{
    QPdfDocument document;
    if (text.isEmpty() || !PdfImageHandler::loadDocument(device, document))
        return;
    for (int page = 0; page < document.pageCount(); ++page) {
        const QString pageText = document.getAllText(page).text();
        qsizetype index = pageText.indexOf(text, 0, Qt::CaseInsensitive);
        while (index >= 0) {
            const QString found = pageText.mid(index, text.size());
            if (!result.contains(found)) {
                const QPdfSelection selection = document.getSelectionAtIndex(page, int(index), int(text.size()));
                result.insert(found, selection.boundingRectangle());
            }
            index = pageText.indexOf(text, index + text.size(), Qt::CaseInsensitive);
        }
    }
}

void PDFPlugin::findTextRects(QIODevice* device, QVariantList& result)
{
    QPdfDocument document;
    if (!PdfImageHandler::loadDocument(device, document))
        return;
    static const QRegularExpression word(QStringLiteral("\\S+"));
    for (int page = 0; page < document.pageCount(); ++page) {
        const QString pageText = document.getAllText(page).text();
        auto matches = word.globalMatch(pageText);
        while (matches.hasNext()) {
            const auto match = matches.next();
            const QPdfSelection selection
                = document.getSelectionAtIndex(page, int(match.capturedStart()), int(match.capturedLength()));
            result.append(match.captured(0));
            result.append(selection.boundingRectangle().toRect());
        }
    }
}
