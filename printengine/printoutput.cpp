#include "printoutput.h"

#include "filefunctions.h"
#include "outputfile.h"
#include "printerhelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>

#include <vector>

namespace PeQt {

// The PDF file of a run, written whole or known not to be. The PDF writer keeps what its writes
// answer to itself: on a full disk it ends normally with a file cut short. So the file remembers
// every write that did not go through.
class CheckedFile : public QFile
{
public:
    // After the writer ended: whether all it wrote is in the file, on the disk. Closes the file.
    bool closeWhole()
    {
        const bool whole = FileFunctions::syncAndClose(*this);
        return whole && !m_failed;
    }

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 written = QFile::writeData(data, length);
        if (written != length)
            m_failed = true;
        return written;
    }

private:
    bool m_failed = false;
};

namespace {

// The engine's choice between a PDF file and PNG images looks at the exact spelling of the name.
bool isPdfName(const QString& fileName)
{
    return fileName.endsWith(QLatin1String("pdf"), Qt::CaseSensitive);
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
    if (printer.outputFormat() != QPrinter::PdfFormat)
        return std::make_unique<PrinterOutput>(printer);
    if (isPdfName(printer.outputFileName()))
        return std::make_unique<PdfFileOutput>(printer);
    return std::make_unique<PngOutput>(printer);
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

bool PrinterOutput::beginPage(bool newSheet)
{
    if (!m_painter.isActive() && !m_painter.begin(&m_printer))
        return false;
    if (newSheet)
        m_printer.newPage();
    return true;
}

bool PrinterOutput::endPage(int)
{
    ++m_pagesSinceRestart;
    return true;
}

void PrinterOutput::restartJob()
{
    m_painter.end();
    m_painter.begin(&m_printer);
    m_pagesSinceRestart = 0;
}

void PrinterOutput::separateDocuments()
{
    if (printerDuplex(m_printer) != QPrinter::DuplexNone)
        m_printer.newPage();
}

// Only a run that painted a page has an active painter: a page that was begun is painted, or the
// run fails.
bool PrinterOutput::finish()
{
    // Nothing was painted since the last job began: that job is dropped.
    if (m_pagesSinceRestart == 0 && m_painter.isActive())
        abortPrinter(&m_printer);
    if (m_painter.isActive())
        m_painter.end();
    return true;
}

void PrinterOutput::discard()
{
    if (m_painter.isActive())
        m_painter.end();
}

PdfFileOutput::PdfFileOutput(QPrinter& printer)
    : PrintOutput(printer)
{ }

PdfFileOutput::~PdfFileOutput()
{
    discard();
}

// The run turns the printer for each page: the page begun next has the printer's layout.
void PdfFileOutput::takePrinterLayout()
{
    m_writer->setPageLayout(m_printer.pageLayout());
}

bool PdfFileOutput::beginPage(bool newSheet)
{
    if (m_failed)
        return false;
    if (!m_writer) {
        // The file is written beside the file it replaces (the one a link at the name names).
        const QString target = FileFunctions::fileToReplace(m_outputName);
        if (target.isEmpty())
            return false;
        m_staging = std::make_unique<RunFolder>(RunFolder::folderOf(target), m_outputName, runFolderOwner());
        if (!m_staging->isValid())
            return false;
        m_pdfFile = std::make_unique<PendingFile>(*m_staging, 1, target);
        m_file = std::make_unique<CheckedFile>();
        if (!m_pdfFile->open(*m_file))
            return false;
        m_writer = std::make_unique<QPdfWriter>(m_file.get());
        m_writer->setResolution(m_printer.resolution());
        m_writer->setTitle(m_printer.docName());
        m_writer->setCreator(m_printer.creator());
        m_writer->setPdfVersion(m_printer.pdfVersion());
        takePrinterLayout();
        m_pendingNewPage = false;
        return m_painter.begin(m_writer.get());
    }
    if (newSheet || m_pendingNewPage) {
        m_pendingNewPage = false;
        return newPage();
    }
    return true;
}

bool PdfFileOutput::newPage()
{
    takePrinterLayout();
    if (!m_writer->newPage())
        m_failed = true;
    return !m_failed;
}

bool PdfFileOutput::endPage(int)
{
    return !m_failed;
}

// A PDF file cannot be restarted without losing what it holds: it goes on on a new page.
void PdfFileOutput::restartJob()
{
    m_pendingNewPage = true;
}

void PdfFileOutput::separateDocuments()
{
    if (m_writer && printerDuplex(m_printer) != QPrinter::DuplexNone)
        newPage();
}

// Only a run that painted a page has a file: a page that was begun is painted, or the run fails.
bool PdfFileOutput::finish()
{
    if (!m_writer)
        return true;
    const bool ended = m_painter.end();
    m_writer.reset();
    // The file must be whole before it replaces what is at the output name.
    const bool whole = m_file->closeWhole();
    if (!ended || m_failed || !whole || !m_pdfFile->commit()) {
        discard();
        return false;
    }
    m_file.reset();
    m_pdfFile.reset();
    m_staging.reset();
    return true;
}

void PdfFileOutput::discard()
{
    if (m_painter.isActive())
        m_painter.end();
    m_writer.reset();
    m_file.reset();
    m_pdfFile.reset();
    m_staging.reset();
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
    // The folders on the way to the file keep their names.
    const qsizetype fileNameStart = outputName.lastIndexOf(QLatin1Char('/')) + 1;
    QString fileName = outputName.mid(fileNameStart);
    if (fileName.contains(QLatin1String(".png"))) {
        fileName.replace(QLatin1String(".png"), number + QStringLiteral(".png"));
        return outputName.left(fileNameStart) + fileName;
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

// The run's folder beside the file; made when the first page goes there.
RunFolder* PngOutput::stagingFolderFor(const QString& file)
{
    const QString directory = RunFolder::folderOf(file);
    for (const std::unique_ptr<RunFolder>& folder : m_staging) {
        if (folder->directory() == directory)
            return folder.get();
    }
    auto folder = std::make_unique<RunFolder>(directory, m_outputName, runFolderOwner());
    if (!folder->isValid())
        return nullptr;
    m_staging.push_back(std::move(folder));
    return m_staging.back().get();
}

bool PngOutput::endPage(int pageInDocument)
{
    const QString name = pageFileName(m_outputName, pageInDocument);
    const QString target = FileFunctions::fileToReplace(name);
    RunFolder* const folder = target.isEmpty() ? nullptr : stagingFolderFor(target);
    if (!folder)
        return false;
    auto page = std::make_unique<PendingFile>(*folder, ++m_pagesWritten, target);
    QFile file;
    if (!page->open(file) || !m_image.save(&file, imageFormatOf(name).constData())
        || !FileFunctions::syncAndClose(file))
        return false;
    for (std::unique_ptr<PendingFile>& written : m_pages) {
        if (written->target() == target) {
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
    // The pages go into place together: when one of them cannot, those before it are taken back
    // and the images that were there are put back.
    for (auto page = m_pages.begin(); page != m_pages.end(); ++page) {
        if (!(*page)->commit()) {
            while (page != m_pages.begin())
                (*--page)->rollBack();
            discard();
            return false;
        }
    }
    m_pages.clear();
    m_staging.clear();
    return true;
}

void PngOutput::discard()
{
    if (m_painter.isActive())
        m_painter.end();
    m_pages.clear();
    m_staging.clear();
}

} // namespace PeQt
