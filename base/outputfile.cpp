#include "outputfile.h"

#include "filefunctions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using FileFunctions::nativePath;

// Short, so that it fits beside every output name.
QString runFolderPrefix(const QString& outputName, const QString& owner)
{
    const QByteArray fileName = QFileInfo(outputName).fileName().toUtf8();
    return QLatin1Char('.') + owner + QLatin1Char('-')
        + QString::fromLatin1(QCryptographicHash::hash(fileName, QCryptographicHash::Sha1).toHex().left(8))
        + QLatin1Char('-');
}

// The folder's lock is held by the run that made it for as long as that run lives: the system
// lets go of it when the process ends, however it ends. Answers the open folder, -1 when another
// run holds it.
int lockFolder(const QString& path)
{
    const int folder = ::open(nativePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
    return ::fstat(folder, &opened) == 0 && ::lstat(nativePath(path).c_str(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The files of a run's folder (see PendingFile) and then the folder itself; anything else in it
// stays, and so does the folder then. A file of the run's own may be a symbolic link (a run of an
// earlier version kept the link it replaced), to a folder or to nothing: the link goes, not what
// it names.
void removeRunFolder(const QString& path)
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

RunFolder::RunFolder(const QString& directory, const QString& outputName, const QString& owner)
    : m_directory(directory)
{
    const QString prefix = runFolderPrefix(outputName, owner);
    const QStringList earlier = QDir(directory).entryList(
        { prefix + QLatin1Char('*') }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : earlier) {
        const QString path = QDir(directory).filePath(name);
        const int folder = lockFolder(path);
        if (folder < 0)
            continue;
        removeRunFolder(path);
        ::close(folder);
    }
    for (int attempt = 0; attempt < 100 && m_lock < 0; ++attempt) {
        const QString path = QDir(directory).filePath(
            prefix + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        // Nobody else may put anything into it, whatever the umask lets through: made for the user
        // alone, and set so when the umask took from that too.
        if (::mkdir(nativePath(path).c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        const int lock = lockFolder(path);
        if (lock < 0)
            continue;
        // Another run that cleaned up between making and locking may have taken the folder away.
        if (!isAt(lock, path) || ::fchmod(lock, 0700) != 0) {
            ::close(lock);
            continue;
        }
        m_lock = lock;
        m_path = path;
    }
}

RunFolder::~RunFolder()
{
    if (m_lock < 0)
        return;
    removeRunFolder(m_path);
    ::close(m_lock);
}

QString RunFolder::filePath(int number, const char* kind) const
{
    return m_path + QLatin1Char('/') + QString::number(number) + QLatin1Char('.') + QLatin1String(kind);
}

QString RunFolder::folderOf(const QString& file)
{
    return FileFunctions::fromNativePath(fs::absolute(nativePath(file)).parent_path());
}

PendingFile::PendingFile(const RunFolder& folder, int number, const QString& target)
    : m_target(target)
    , m_temporary(folder.filePath(number, "neu"))
    , m_replaced(folder.filePath(number, "alt"))
{ }

PendingFile::~PendingFile()
{
    QFile::remove(m_temporary);
}

bool PendingFile::open(QFile& file)
{
    if (m_opened)
        return false;
    const int descriptor
        = ::open(nativePath(m_temporary).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0
        || !file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    m_device = status.st_dev;
    m_inode = status.st_ino;
    m_opened = true;
    return true;
}

bool PendingFile::commit()
{
    struct stat written = {};
    if (!m_opened || ::lstat(nativePath(m_temporary).c_str(), &written) != 0 || !S_ISREG(written.st_mode)
        || written.st_dev != m_device || written.st_ino != m_inode)
        return false;
    std::error_code error;
    const fs::file_status existing = fs::symlink_status(nativePath(m_target), error);
    // Only a file is replaced: whatever else came to the name since the run looked stays. So does
    // a file the user may not write, as it would for any program that opens the name: the question
    // is asked with the rights the process writes with.
    if (fs::exists(existing)
        && (!fs::is_regular_file(existing)
            || ::faccessat(AT_FDCWD, nativePath(m_target).c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0))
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

void PendingFile::rollBack()
{
    if (m_committed)
        restore();
    m_committed = false;
}

void PendingFile::restore()
{
    std::error_code error;
    if (m_keptReplaced)
        fs::rename(nativePath(m_replaced), nativePath(m_target), error);
    else if (m_committed)
        fs::remove(nativePath(m_target), error);
    m_keptReplaced = false;
}

OutputFile::OutputFile(const QString& name, const QString& owner)
{
    const QString target = FileFunctions::fileToReplace(name);
    if (target.isEmpty())
        return;
    auto folder = std::make_unique<RunFolder>(RunFolder::folderOf(target), name, owner);
    if (!folder->isValid())
        return;
    m_folder = std::move(folder);
    m_file = std::make_unique<PendingFile>(*m_folder, 1, target);
}

OutputFile::~OutputFile() = default;

bool OutputFile::commit(QByteArrayView bytes)
{
    if (!m_file)
        return false;
    bool committed = false;
    {
        QFile file;
        committed = m_file->open(file) && file.write(bytes.data(), bytes.size()) == bytes.size()
            && FileFunctions::syncAndClose(file) && m_file->commit();
    }
    m_file.reset();
    m_folder.reset();
    return committed;
}
