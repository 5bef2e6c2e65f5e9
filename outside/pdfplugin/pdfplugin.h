#pragma once

#include <QImageIOPlugin>
#include <QRegularExpression>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QIODevice;

// Image-format plug-in for PDF files: each page reads as one image. Besides, it searches the text of
// a PDF; callers reach the search by name through the meta-object.
class PDFPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "pdf.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;

    // Every match of the expression in the text of every page, in page order.
    Q_INVOKABLE void findText(const QRegularExpression& expression, QIODevice* device, QStringList& result);
    // Every text equal to text (case ignored) with the rectangle of its first occurrence, in points
    // of its page.
    Q_INVOKABLE void findText(const QString& text, QIODevice* device, QVariantMap& result);
    // Every word of every page followed by its rectangle in points of its page: text, rectangle,
    // text, rectangle...
    Q_INVOKABLE void findTextRects(QIODevice* device, QVariantList& result);
    // Starts a page helper now, to wait for the first page asked, and from then on replaces a reader's
    // helper that does not stay to wait: for a program that will read PDFs soon.
    Q_INVOKABLE void startHelperAhead();
};
