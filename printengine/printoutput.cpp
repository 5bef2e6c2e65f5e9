#include "printoutput.h"

#include "printerhelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace PeQt {

// A file that is written under a name of its own beside its target and moved over the target only
// by commit: until then a file at the target stays as it was, whether the run is cancelled, fails
// or is killed. The temporary file goes with this object unless it was committed.
class PendingFile
{
public:
    explicit PendingFile(const QString& target)
        : m_target(target)
    {
        do {
            m_temporary = target
                + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        } while (QFileInfo::exists(m_temporary));
    }
    ~PendingFile()
    {
        if (!m_committed)
            QFile::remove(m_temporary);
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const QString& target() const { return m_target; }
    const QString& temporary() const { return m_temporary; }

    // Moves the written file over the target in one step; a file that was there keeps its permissions.
    bool commit()
    {
        if (!QFileInfo::exists(m_temporary))
            return false;
        if (QFileInfo::exists(m_target))
            QFile::setPermissions(m_temporary, QFile::permissions(m_target));
        std::error_code error;
        std::filesystem::rename(path(m_temporary), path(m_target), error);
        m_committed = !error;
        return m_committed;
    }

private:
    static std::filesystem::path path(const QString& name) { return QFile::encodeName(name).toStdString(); }

    QString m_target;
    QString m_temporary;
    bool m_committed = false;
};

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
    , m_outputName(printer.outputFileName())
{ }

PrintOutput::~PrintOutput() = default;

PrinterOutput::PrinterOutput(QPrinter& printer)
    : PrintOutput(printer)
{ }

PrinterOutput::~PrinterOutput()
{
    discard();
}

bool PrinterOutput::isPdfFile() const
{
    return m_printer.outputFormat() == QPrinter::PdfFormat;
}

// Ends the painter, which finishes the job, and gives the printer the host's output name back.
void PrinterOutput::endPainter()
{
    if (m_painter.isActive())
        m_painter.end();
    if (m_pdfFile && m_printer.outputFileName() != m_outputName)
        m_printer.setOutputFileName(m_outputName);
}

bool PrinterOutput::beginPage(bool newSheet)
{
    if (!m_painter.isActive()) {
        // The PDF file is written beside the output name; the host's printer names it again at the end.
        if (isPdfFile() && !m_pdfFile) {
            m_pdfFile = std::make_unique<PendingFile>(m_outputName);
            m_printer.setOutputFileName(m_pdfFile->temporary());
        }
        if (!m_painter.begin(&m_printer))
            return false;
    }
    if (newSheet || m_pendingNewPage) {
        m_printer.newPage();
        m_pendingNewPage = false;
    }
    return true;
}

bool PrinterOutput::endPage(int)
{
    ++m_pagesSinceRestart;
    return true;
}

void PrinterOutput::restartJob()
{
    if (!isRealPrinter(m_printer)) {
        m_pendingNewPage = true;
        return;
    }
    m_painter.end();
    m_painter.begin(&m_printer);
    m_pagesSinceRestart = 0;
}

void PrinterOutput::separateDocuments()
{
    if (printerDuplex(m_printer) != QPrinter::DuplexNone)
        m_printer.newPage();
}

// Only a run that painted a page has an active painter or a PDF file: a page that was begun is
// painted, or the run fails.
bool PrinterOutput::finish()
{
    // Nothing was painted since the last job began: that job is dropped.
    if (m_pagesSinceRestart == 0 && m_painter.isActive())
        abortPrinter(&m_printer);
    const bool ended = !m_painter.isActive() || m_painter.end();
    endPainter();
    if (!m_pdfFile)
        return true;
    if (!ended || m_printer.printerState() == QPrinter::Error || !m_pdfFile->commit()) {
        discard();
        return false;
    }
    m_pdfFile.reset();
    return true;
}

void PrinterOutput::discard()
{
    endPainter();
    m_pdfFile.reset();
}

PngOutput::PngOutput(QPrinter& printer)
    : PrintOutput(printer)
{ }

PngOutput::~PngOutput()
{
    discard();
}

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
    auto page = std::make_unique<PendingFile>(name);
    QFile file(page->temporary());
    if (!file.open(QIODevice::WriteOnly) || !m_image.save(&file, imageFormatOf(name).constData()))
        return false;
    file.close();
    if (file.error() != QFileDevice::NoError)
        return false;
    for (std::unique_ptr<PendingFile>& written : m_pages) {
        if (written->target() == name) {
            written = std::move(page);
            return true;
        }
    }
    m_pages.push_back(std::move(page));
    return true;
}

bool PngOutput::finish()
{
    if (m_painter.isActive())
        m_painter.end();
    // The pages go into place together: a name that only a folder holds fails the run before any
    // image that was there is replaced.
    for (const std::unique_ptr<PendingFile>& page : m_pages) {
        const QFileInfo target(page->target());
        if (target.exists() && !target.isFile()) {
            discard();
            return false;
        }
    }
    for (const std::unique_ptr<PendingFile>& page : m_pages) {
        if (!page->commit()) {
            discard();
            return false;
        }
    }
    m_pages.clear();
    return true;
}

void PngOutput::discard()
{
    if (m_painter.isActive())
        m_painter.end();
    m_pages.clear();
}

} // namespace PeQt
