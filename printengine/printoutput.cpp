#include "printoutput.h"

#include "filefunctions.h"
#include "printerhelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PeQt {

namespace {

namespace fs = std::filesystem;

fs::path nativePath(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

QString fromNativePath(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// The folder that holds the file; the path is taken as the system takes it, without folding "..".
QString folderOf(const QString& file)
{
    return fromNativePath(fs::absolute(nativePath(file)).parent_path());
}

// The folder a run writes into: named after the output, so that a later run over the same output
// finds what a killed run left, and short, so that it fits beside every output name.
QString stagingPrefix(const QString& outputName)
{
    const QByteArray fileName = QFileInfo(outputName).fileName().toUtf8();
    return QStringLiteral(".pagewright-")
        + QString::fromLatin1(QCryptographicHash::hash(fileName, QCryptographicHash::Sha1).toHex().left(8))
        + QLatin1Char('-');
}

// The folder's lock is held by the run that made it for as long as that run lives: the system
// lets go of it when the process ends, however it ends. Answers the open folder, -1 when another
// run holds it.
int lockFolder(const QString& path)
{
    const int folder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return -1;
    if (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        ::close(folder);
        return -1;
    }
    return folder;
}

// Whether the open folder is still the one at the path.
bool isAt(int folder, const QString& path)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(folder, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The files of a run's folder (see PendingFile) and then the folder itself; anything else in it
// stays, and so does the folder then. A file of the run's own may be a symbolic link (a run of an
// earlier version kept the link it replaced), to a folder or to nothing: the link goes, not what
// it names.
void removeStagingFolder(const QString& path)
{
    QDir folder(path);
    static const QRegularExpression ownName(QStringLiteral("^\\d+\\.(neu|alt)$"));
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!ownName.match(entry).hasMatch())
            continue;
        const fs::path file = nativePath(folder.filePath(entry));
        std::error_code error;
        if (!fs::is_directory(fs::symlink_status(file, error)))
            fs::remove(file, error);
    }
    QDir().rmdir(path);
}

} // namespace

// A folder of a run's own beside the files it writes (in the folder of the file a link at an
// output name names), where the run writes them before they go onto their names. Before it is
// made, the folders that earlier runs over the same output left there when they were killed are
// removed; a folder whose run is still going on is locked and stays. A run thus leaves at most
// this one folder behind in each place, and only when it is killed.
class StagingFolder
{
public:
    StagingFolder(const QString& directory, const QString& outputName)
        : m_directory(directory)
    {
        const QString prefix = stagingPrefix(outputName);
        const QStringList earlier = QDir(directory).entryList(
            { prefix + QLatin1Char('*') }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString& name : earlier) {
            const QString path = QDir(directory).filePath(name);
            const int folder = lockFolder(path);
            if (folder < 0)
                continue;
            removeStagingFolder(path);
            ::close(folder);
        }
        for (int attempt = 0; attempt < 100 && m_lock < 0; ++attempt) {
            const QString name
                = prefix + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            const QString path = QDir(directory).filePath(name);
            if (!QDir(directory).mkdir(name)) {
                if (!QFileInfo(directory).isDir())
                    return;
                continue;
            }
            const int lock = lockFolder(path);
            if (lock < 0)
                continue;
            // Another run that cleaned up between making and locking may have taken the folder away.
            if (!isAt(lock, path)) {
                ::close(lock);
                continue;
            }
            m_lock = lock;
            m_path = path;
        }
    }
    ~StagingFolder()
    {
        if (m_lock < 0)
            return;
        removeStagingFolder(m_path);
        ::close(m_lock);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    bool isValid() const { return m_lock >= 0; }
    const QString& directory() const { return m_directory; }
    QString filePath(int number, const char* kind) const
    {
        return m_path + QLatin1Char('/') + QString::number(number) + QLatin1Char('.') + QLatin1String(kind);
    }

private:
    const QString m_directory;
    QString m_path;
    int m_lock = -1;
};

// A file that is written in the run's folder and moved onto its target only by commit: until then
// a file at the target stays as it was, whether the run is cancelled, fails or is killed. A commit
// keeps the file it replaces in the run's folder, so that a later failure can put it back.
class PendingFile
{
public:
    PendingFile(const StagingFolder& folder, int number, const QString& target)
        : m_target(target)
        , m_temporary(folder.filePath(number, "neu"))
        , m_replaced(folder.filePath(number, "alt"))
    { }
    ~PendingFile() { QFile::remove(m_temporary); }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const QString& target() const { return m_target; }
    const QString& temporary() const { return m_temporary; }

    // Moves the written file onto the target in one step; a file that was there keeps its permissions.
    bool commit()
    {
        if (!QFileInfo::exists(m_temporary))
            return false;
        std::error_code error;
        const fs::file_status existing = fs::symlink_status(nativePath(m_target), error);
        // Only a file is replaced: whatever else came to the name since the run looked stays. So does
        // a file the user may not write, as it would for any program that writes the name.
        if (fs::exists(existing) && (!fs::is_regular_file(existing) || !QFileInfo(m_target).isWritable()))
            return false;
        if (fs::exists(existing)) {
            QFile::setPermissions(m_temporary, QFile::permissions(m_target));
            // The target keeps a second name and stays in place until the new file replaces it; where
            // the file system has no second names, it is moved aside.
            fs::create_hard_link(nativePath(m_target), nativePath(m_replaced), error);
            if (error) {
                error.clear();
                fs::rename(nativePath(m_target), nativePath(m_replaced), error);
                if (error)
                    return false;
            }
            m_keptReplaced = true;
        }
        fs::rename(nativePath(m_temporary), nativePath(m_target), error);
        if (error) {
            restore();
            return false;
        }
        m_committed = true;
        return true;
    }

    // Undoes a commit: the file that was at the target is back, or the target is gone again.
    void rollBack()
    {
        if (m_committed)
            restore();
        m_committed = false;
    }

private:
    void restore()
    {
        std::error_code error;
        if (m_keptReplaced)
            fs::rename(nativePath(m_replaced), nativePath(m_target), error);
        else if (m_committed)
            fs::remove(nativePath(m_target), error);
        m_keptReplaced = false;
    }

    QString m_target;
    QString m_temporary;
    QString m_replaced;
    bool m_keptReplaced = false;
    bool m_committed = false;
};

// The PDF file of a run, written whole or known not to be. The PDF writer keeps what its writes
// answer to itself: on a full disk it ends normally with a file cut short. So the file remembers
// every write that did not go through.
class CheckedFile : public QFile
{
public:
    explicit CheckedFile(const QString& path)
        : QFile(path)
    { }

    // After the writer ended: whether all it wrote is in the file, on the disk. Closes the file.
    bool closeWhole()
    {
        const bool whole = !m_failed && FileFunctions::syncToDisk(*this);
        close();
        return whole && error() == QFileDevice::NoError;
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
        m_staging = std::make_unique<StagingFolder>(folderOf(target), m_outputName);
        if (!m_staging->isValid())
            return false;
        m_pdfFile = std::make_unique<PendingFile>(*m_staging, 1, target);
        m_file = std::make_unique<CheckedFile>(m_pdfFile->temporary());
        if (!m_file->open(QIODevice::WriteOnly))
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
StagingFolder* PngOutput::stagingFolderFor(const QString& file)
{
    const QString directory = folderOf(file);
    for (const std::unique_ptr<StagingFolder>& folder : m_staging) {
        if (folder->directory() == directory)
            return folder.get();
    }
    auto folder = std::make_unique<StagingFolder>(directory, m_outputName);
    if (!folder->isValid())
        return nullptr;
    m_staging.push_back(std::move(folder));
    return m_staging.back().get();
}

bool PngOutput::endPage(int pageInDocument)
{
    const QString name = pageFileName(m_outputName, pageInDocument);
    const QString target = FileFunctions::fileToReplace(name);
    StagingFolder* const folder = target.isEmpty() ? nullptr : stagingFolderFor(target);
    if (!folder)
        return false;
    auto page = std::make_unique<PendingFile>(*folder, ++m_pagesWritten, target);
    QFile file(page->temporary());
    if (!file.open(QIODevice::WriteOnly) || !m_image.save(&file, imageFormatOf(name).constData())
        || !FileFunctions::syncToDisk(file))
        return false;
    file.close();
    if (file.error() != QFileDevice::NoError)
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

OutputFile::OutputFile(const QString& name)
{
    const QString target = FileFunctions::fileToReplace(name);
    if (target.isEmpty())
        return;
    auto staging = std::make_unique<StagingFolder>(folderOf(target), name);
    if (!staging->isValid())
        return;
    m_staging = std::move(staging);
    m_file = std::make_unique<PendingFile>(*m_staging, 1, target);
}

OutputFile::~OutputFile() = default;

bool OutputFile::commit(QByteArrayView bytes)
{
    if (!m_file)
        return false;
    bool committed = false;
    {
        QFile file(m_file->temporary());
        committed = file.open(QIODevice::WriteOnly) && file.write(bytes.data(), bytes.size()) == bytes.size()
            && FileFunctions::syncToDisk(file);
        file.close();
        committed = committed && file.error() == QFileDevice::NoError && m_file->commit();
    }
    m_file.reset();
    m_staging.reset();
    return committed;
}

} // namespace PeQt
