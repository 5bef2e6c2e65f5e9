// Another image plug-in for PDF files, as the system may have one besides ours (Qt's own): it reads a
// PDF in the caller's process, here without looking at it at all, so that whatever it is given (a
// damaged or a protected file too) reads as one white page. A program must never take a PDF through it.
#include <QImage>
#include <QImageIOHandler>
#include <QImageIOPlugin>

namespace {

class OtherPdfHandler : public QImageIOHandler
{
public:
    bool canRead() const override
    {
        if (!device() || device()->peek(5) != "%PDF-")
            return false;
        setFormat("pdf");
        return true;
    }
    bool read(QImage* image) override
    {
        *image = QImage(60, 80, QImage::Format_RGB32);
        image->fill(Qt::white);
        return true;
    }
    int imageCount() const override { return 1; }
};

} // namespace

class OtherPdfPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "otherpdf.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        if (format == "pdf")
            return CanRead;
        return format.isEmpty() && device && device->isOpen() && device->peek(5) == "%PDF-" ? Capabilities(CanRead)
                                                                                            : Capabilities();
    }
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new OtherPdfHandler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("pdf") : format);
        return handler;
    }
};

#include "otherpdfplugin.moc"
