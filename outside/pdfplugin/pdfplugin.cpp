/*
 * Offers PDFs to Qt's image readers through PdfImageHandler and runs the text searches itself. A
 * search serialises its argument with QDataStream, hands it to askAboutDocument(), which has a
 * helper load the PDF and then answer the question, and decodes the reply into a local container.
 * Results are added to what the caller passed in; a search that fails leaves that untouched and
 * reports nothing.
 */
#include "pdfplugin.h"

#include "pdfimagehandler.h"

#include <QDataStream>
#include <QDeadlineTimer>

QImageIOPlugin::Capabilities PDFPlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    // A format named "pdf" is accepted without touching the device, which may be null here. Only
    // an unnamed format is decided by content, and that needs an open device.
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

namespace {

// Asks a helper of its own one question about the whole PDF of the device; empty when it cannot
// be loaded or answered within the bounds. Within one look (the device's deadline, or its own), asked
// once more with a new helper where the computer was too busy, as every road of the plug-in is.
QByteArray askAboutDocument(QIODevice* device, PdfPageQuestion::Kind kind, const QByteArray& arguments)
{
    const QByteArray bytes = PdfImageHandler::readDocument(device);
    if (bytes.isEmpty())
        return {};
    // Taken once, outside the lambda, so that a second try gets only the time the first one left.
    const QDeadlineTimer look = PdfPluginContract::lookDeadline(device);
    PageHelperProcess helper;
    QByteArray answer;
    const auto outcome = PageHelperProcess::onceMoreWhereBusy(look, [&] {
        // The lambda may run twice; nothing of the first try may remain in the second.
        answer.clear();
        const auto loading = helper.load(bytes, PdfImageHandler::loadLimits(bytes.size(), look), answer);
        if (loading != PageHelperProcess::Outcome::Answered)
            return loading;
        bool loaded = false;
        {
            QDataStream stream(answer);
            stream >> loaded;
        }
        // The helper did answer, so the outcome stays Answered. Clearing keeps the load reply from
        // being decoded as search results: callers take empty as failure.
        if (!loaded) {
            answer.clear();
            return loading;
        }
        return helper.ask(kind, arguments, PdfImageHandler::pageLimits(device, bytes.size(), look),
            PdfPageQuestion::searchAnswerBytes, answer);
    });
    return outcome == PageHelperProcess::Outcome::Answered ? answer : QByteArray();
}

} // namespace

void PDFPlugin::findText(const QRegularExpression& expression, QIODevice* device, QStringList& result)
{
    if (!expression.isValid())
        return;
    QByteArray arguments;
    {
        QDataStream stream(&arguments, QIODevice::WriteOnly);
        stream << expression;
    }
    const QByteArray answer = askAboutDocument(device, PdfPageQuestion::Kind::FindExpression, arguments);
    QStringList found;
    QDataStream in(answer);
    in >> found;
    if (!answer.isEmpty() && in.status() == QDataStream::Ok)
        result.append(found);
}

void PDFPlugin::findText(const QString& text, QIODevice* device, QVariantMap& result)
{
    if (text.isEmpty())
        return;
    QByteArray arguments;
    {
        QDataStream stream(&arguments, QIODevice::WriteOnly);
        stream << text;
    }
    const QByteArray answer = askAboutDocument(device, PdfPageQuestion::Kind::FindText, arguments);
    QVariantMap found;
    QDataStream in(answer);
    in >> found;
    if (answer.isEmpty() || in.status() != QDataStream::Ok)
        return;
    // Entries the caller already has win: insert() alone would replace the rectangle stored under
    // the same text.
    for (auto entry = found.cbegin(); entry != found.cend(); ++entry)
        if (!result.contains(entry.key()))
            result.insert(entry.key(), entry.value());
}

void PDFPlugin::startHelperAhead()
{
    PageHelperProcess::startAhead();
}

void PDFPlugin::findTextRects(QIODevice* device, QVariantList& result)
{
    const QByteArray answer = askAboutDocument(device, PdfPageQuestion::Kind::FindWords, QByteArray());
    QVariantList found;
    QDataStream in(answer);
    in >> found;
    // Appends the elements, not the list as one QVariant, so texts and rectangles keep
    // alternating.
    if (!answer.isEmpty() && in.status() == QDataStream::Ok)
        result.append(found);
}
