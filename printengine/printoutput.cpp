#include "printoutput.h"

#include "printerhelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>

namespace PeQt {

namespace {

// The engine's choice between a PDF file and PNG images looks at the exact spelling of the name.
bool isPdfName(const QString& fileName)
{
    return fileName.endsWith(QLatin1String("pdf"), Qt::CaseSensitive);
}

// Real printers close their spooled job and open the next one.
bool isRealPrinter(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::NativeFormat;
}

// The image format is the one the file name says; a name that ends in "PDF" in another spelling
// than "pdf" names no image format and gets PNG.
QByteArray imageFormatOf(const QString& fileName)
{
    const QByteArray suffix = QFileInfo(fileName).suffix().toLower().toLatin1();
    return suffix == "pdf" ? QByteArrayLiteral("png") : suffix;
}

} // namespace

std::unique_ptr<PrintOutput> PrintOutput::forPrinter(QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !isPdfName(printer.outputFileName()))
        return std::make_unique<PngOutput>(printer);
    return std::make_unique<PrinterOutput>(printer);
}

PrintOutput::PrintOutput(QPrinter& printer)
    : m_printer(printer)
{ }

PrintOutput::~PrintOutput() = default;

PrinterOutput::PrinterOutput(QPrinter& printer)
    : PrintOutput(printer)
    , m_outputName(printer.outputFileName())
{ }

PrinterOutput::~PrinterOutput() = default;

bool PrinterOutput::isPdfFile() const
{
    return m_printer.outputFormat() == QPrinter::PdfFormat;
}

// Ends the painter, which finishes the job, and gives the printer the host's output name back.
bool PrinterOutput::beginPage(bool newSheet)
{
    if (!m_painter.isActive()) {
        if (!m_painter.begin(&m_printer))
            return false;
        m_outputStarted = true;
    }
    if (newSheet || m_pendingNewPage) {
        m_printer.newPage();
        m_pendingNewPage = false;
    }
    return true;
}

bool PrinterOutput::endPage(int)
{
    return true;
}

bool PrinterOutput::restartJob()
{
    if (!isRealPrinter(m_printer)) {
        m_pendingNewPage = true;
        return false;
    }
    m_painter.end();
    m_painter.begin(&m_printer);
    return true;
}

void PrinterOutput::separateDocuments()
{
    if (printerDuplex(m_printer) != QPrinter::DuplexNone)
        m_printer.newPage();
}

bool PrinterOutput::finish(int pagesPrinted, int pagesSinceRestart)
{
    if (pagesSinceRestart == 0 && m_painter.isActive()) {
        // Nothing was painted since the last job began: that job is dropped.
        abortPrinter(&m_printer);
        if (pagesPrinted == 0)
            discard();
    }
    const bool ended = !m_painter.isActive() || m_painter.end();
    if (isPdfFile() && pagesPrinted > 0 && (!ended || m_printer.printerState() == QPrinter::Error)) {
        discard();
        return false;
    }
    m_outputStarted = false;
    return true;
}

// A run that did not end well leaves no file that looks complete.
void PrinterOutput::discard()
{
    if (m_painter.isActive())
        m_painter.end();
    if (isPdfFile() && m_outputStarted && !m_outputName.isEmpty())
        QFile::remove(m_outputName);
    m_outputStarted = false;
}

PngOutput::PngOutput(QPrinter& printer)
    : PrintOutput(printer)
    , m_outputName(printer.outputFileName())
{ }

PngOutput::~PngOutput() = default;

QString PngOutput::pageFileName(const QString& outputName, int pageInDocument)
{
    const QString number = QStringLiteral("_") + QString::number(pageInDocument);
    if (outputName.contains(QLatin1String(".png"))) {
        QString name = outputName;
        name.replace(QLatin1String(".png"), number + QStringLiteral(".png"));
        return name;
    }
    const QFileInfo info(outputName);
    const QString suffix = info.suffix();
    if (suffix.isEmpty())
        return outputName + number + QStringLiteral(".png");
    return outputName.left(outputName.size() - suffix.size() - 1) + number + QLatin1Char('.') + suffix;
}

bool PngOutput::beginPage(bool)
{
    // The image of a page has that page's size and orientation; it is made anew when the size changes.
    const QSize pageSize = m_printer.pageLayout().fullRectPixels(m_printer.resolution()).size();
    if (m_image.size() != pageSize) {
        if (m_painter.isActive())
            m_painter.end();
        m_image = QImage(pageSize, QImage::Format_ARGB32);
    }
    if (!m_painter.isActive() && !m_painter.begin(&m_image))
        return false;
    m_image.fill(Qt::white);
    return true;
}

bool PngOutput::endPage(int pageInDocument)
{
    const QString name = pageFileName(m_outputName, pageInDocument);
    if (!m_image.save(name, imageFormatOf(name).constData()))
        return false;
    if (!m_writtenImages.contains(name))
        m_writtenImages.append(name);
    return true;
}

bool PngOutput::finish(int, int)
{
    if (m_painter.isActive())
        m_painter.end();
    return true;
}

// A run that did not end well leaves no file that looks complete.
void PngOutput::discard()
{
    if (m_painter.isActive())
        m_painter.end();
    for (const QString& name : std::as_const(m_writtenImages))
        QFile::remove(name);
    m_writtenImages.clear();
}

} // namespace PeQt
