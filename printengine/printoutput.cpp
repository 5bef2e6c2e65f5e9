#include "printoutput.h"

#include "printerhelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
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

// The file that output at the name goes to. A symbolic link stands for the file it names, which
// need not exist yet, as it does for any program that writes to the name: the link stays, and the
// file it names gets the output. Empty when the links lead nowhere (a loop).
QString fileBehindLinks(const QString& name)
{
    fs::path path = nativePath(name);
    // As many links in a row as the system itself follows.
    for (int links = 0; links <= 40; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return links == 0 ? name : fromNativePath(path);
        const fs::path named = fs::read_symlink(path, error);
        if (error)
            return QString();
        path = named.is_absolute() ? named : path.parent_path() / named;
    }
    return QString();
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
        // A folder at the name is no file to keep: the move onto it fails below.
        if (fs::exists(existing) && !fs::is_directory(existing)) {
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

// The PDF file of a printer, written whole or known not to be. The printer's PDF engine opens the
// file by its name and keeps what its writes answer to itself: on a full disk it ends normally with
// a file cut short. So the engine is given a pipe to write into, and a thread copies what comes out
// of the pipe into the file, checking every write. The file is whole when the engine closed its end
// of the pipe, every write went through and the file reached the disk.
class CheckedPdfFile
{
public:
    explicit CheckedPdfFile(const QString& path)
    {
        m_file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        int data[2] = { -1, -1 };
        int stop[2] = { -1, -1 };
        if (m_file < 0 || ::pipe2(data, O_CLOEXEC) != 0)
            return;
        m_readEnd = data[0];
        m_writeEnd = data[1];
        if (::pipe2(stop, O_CLOEXEC) != 0)
            return;
        m_stopReadEnd = stop[0];
        m_stopWriteEnd = stop[1];
        m_copier = std::thread([this] { copy(); });
    }
    ~CheckedPdfFile()
    {
        stopCopying();
        for (int descriptor : { m_file, m_readEnd, m_writeEnd, m_stopReadEnd, m_stopWriteEnd }) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
    }
    CheckedPdfFile(const CheckedPdfFile&) = delete;
    CheckedPdfFile& operator=(const CheckedPdfFile&) = delete;

    bool isValid() const { return m_copier.joinable(); }
    // The name under which the engine opens the pipe.
    QString engineFileName() const { return QStringLiteral("/proc/self/fd/%1").arg(m_writeEnd); }
    // The engine has opened its end of the pipe (or failed to): the pipe ends when the engine closes it.
    void engineOpened()
    {
        if (m_writeEnd >= 0)
            ::close(m_writeEnd);
        m_writeEnd = -1;
    }
    // After the engine closed its file: whether all it wrote is in the file, on the disk.
    bool close()
    {
        engineOpened();
        stopCopying();
        const bool whole = m_ended && !m_failed && ::fsync(m_file) == 0;
        const bool closed = ::close(m_file) == 0;
        m_file = -1;
        return whole && closed;
    }

private:
    // Copies until the engine closes the pipe, or until told to stop when nothing more is waiting.
    void copy()
    {
        std::vector<char> buffer(64 * 1024);
        pollfd watched[2] = { { m_readEnd, POLLIN, 0 }, { m_stopReadEnd, POLLIN, 0 } };
        for (;;) {
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                m_failed = true;
                return;
            }
            if (watched[0].revents == 0)
                return;
            const ssize_t read = ::read(m_readEnd, buffer.data(), buffer.size());
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0) {
                m_ended = read == 0;
                m_failed = m_failed || read < 0;
                return;
            }
            // After a failed write the rest is read and dropped: the engine must not wait on the pipe.
            for (ssize_t done = 0; !m_failed && done < read;) {
                const ssize_t written = ::write(m_file, buffer.data() + done, size_t(read - done));
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0)
                    m_failed = true;
                else
                    done += written;
            }
        }
    }
    void stopCopying()
    {
        if (!m_copier.joinable())
            return;
        const char stop = 0;
        while (::write(m_stopWriteEnd, &stop, 1) < 0 && errno == EINTR) { }
        m_copier.join();
    }

    int m_file = -1;
    int m_readEnd = -1;
    int m_writeEnd = -1;
    int m_stopReadEnd = -1;
    int m_stopWriteEnd = -1;
    std::thread m_copier;
    // Written by the copier only, read after it ended.
    bool m_ended = false;
    bool m_failed = false;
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
        // The PDF file is written beside the file it replaces; the host's printer names it again at the end.
        if (isPdfFile() && !m_pdfFile) {
            const QString target = fileBehindLinks(m_outputName);
            if (target.isEmpty())
                return false;
            m_staging = std::make_unique<StagingFolder>(folderOf(target), m_outputName);
            if (!m_staging->isValid())
                return false;
            m_pdfFile = std::make_unique<PendingFile>(*m_staging, 1, target);
            m_pdfWriter = std::make_unique<CheckedPdfFile>(m_pdfFile->temporary());
            if (!m_pdfWriter->isValid())
                return false;
            m_printer.setOutputFileName(m_pdfWriter->engineFileName());
        }
        const bool begun = m_painter.begin(&m_printer);
        if (m_pdfWriter)
            m_pdfWriter->engineOpened();
        if (!begun)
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
    // The file must be whole before it replaces what is at the output name.
    const bool whole = m_pdfWriter && m_pdfWriter->close();
    if (!ended || m_printer.printerState() == QPrinter::Error || !whole || !m_pdfFile->commit()) {
        discard();
        return false;
    }
    m_pdfWriter.reset();
    m_pdfFile.reset();
    m_staging.reset();
    return true;
}

void PrinterOutput::discard()
{
    endPainter();
    m_pdfWriter.reset();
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
    const QString target = fileBehindLinks(name);
    StagingFolder* const folder = target.isEmpty() ? nullptr : stagingFolderFor(target);
    if (!folder)
        return false;
    auto page = std::make_unique<PendingFile>(*folder, ++m_pagesWritten, target);
    QFile file(page->temporary());
    if (!file.open(QIODevice::WriteOnly) || !m_image.save(&file, imageFormatOf(name).constData()) || !file.flush()
        || ::fsync(file.handle()) != 0)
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

} // namespace PeQt
