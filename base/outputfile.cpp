#include "outputfile.h"

#include "filefunctions.h"
#include "folderlock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using FileFunctions::nativePath;
using FolderLock::isAt;

// Short, so that it fits beside every output name.
QString runFolderPrefix(const QString& outputName, const QString& owner)
{
    const QByteArray fileName = QFileInfo(outputName).fileName().toUtf8();
    return QLatin1Char('.') + owner + QLatin1Char('-')
        + QString::fromLatin1(QCryptographicHash::hash(fileName, QCryptographicHash::Sha1).toHex().left(8))
        + QLatin1Char('-');
}

// The folder of that name in the parent, locked (see FolderLock), which the run that made it holds
// for as long as that run lives; -1 when there is no folder at the name, when another run holds the
// lock or, with usersOnly, when the folder is not the user's.
int lockFolder(int parent, const QByteArray& name, bool usersOnly)
{
    return FolderLock::openLocked(parent, name.constData(), O_RDONLY | O_DIRECTORY, usersOnly);
}

// The names in the open folder, read through a descriptor of their own.
QList<QByteArray> namesIn(int folder)
{
    QList<QByteArray> names;
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return names;
    DIR* const entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return names;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(entries);
    return names;
}

// The files of a run's folder (see PendingFile) and then the folder itself, all through the open
// folder: whatever comes to its name meanwhile, nothing else is touched. Anything else in it stays,
// and so does the folder then; a folder in it is not gone into. A file of the run's own may be a
// symbolic link (a run of an earlier version kept the link it replaced), to a folder or to nothing:
// the link goes, not what it names. The folder goes from its parent only while the name there is
// still that folder.
void removeRunFolder(int parent, const QByteArray& name, int folder)
{
    static const QRegularExpression ownName(QStringLiteral("^\\d+\\.(neu|alt)$"));
    for (const QByteArray& entry : namesIn(folder)) {
        if (ownName.match(QFile::decodeName(entry)).hasMatch())
            ::unlinkat(folder, entry.constData(), 0);
    }
    if (isAt(folder, parent, name.constData()))
        ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}

} // namespace

RunFolder::RunFolder(const QString& directory, const QString& outputName, const QString& owner)
    : m_directory(directory)
{
    m_parent = ::open(nativePath(directory).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_parent < 0)
        return;
    const QByteArray prefix = QFile::encodeName(runFolderPrefix(outputName, owner));
    // Another user may make a folder of such a name where others may write too, and swap it for a
    // link while it is emptied: only the user's own are taken, and emptied through what was locked.
    for (const QByteArray& name : namesIn(m_parent)) {
        if (!name.startsWith(prefix))
            continue;
        const int folder = lockFolder(m_parent, name, true);
        if (folder < 0)
            continue;
        removeRunFolder(m_parent, name, folder);
        ::close(folder);
    }
    for (int attempt = 0; attempt < 100 && m_lock < 0; ++attempt) {
        const QByteArray name
            = prefix + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
        // Nobody else may put anything into it, whatever the umask lets through: made for the user
        // alone, and set so when the umask took from that too.
        if (::mkdirat(m_parent, name.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        const int lock = lockFolder(m_parent, name, false);
        if (lock < 0)
            continue;
        // Another run that cleaned up between making and locking may have taken the folder away.
        const QString path = QDir(directory).filePath(QFile::decodeName(name));
        if (!isAt(lock, AT_FDCWD, nativePath(path).c_str()) || ::fchmod(lock, 0700) != 0) {
            ::close(lock);
            continue;
        }
        m_lock = lock;
        m_name = name;
        m_path = path;
    }
}

RunFolder::~RunFolder()
{
    if (m_lock >= 0) {
        removeRunFolder(m_parent, m_name, m_lock);
        ::close(m_lock);
    }
    if (m_parent >= 0)
        ::close(m_parent);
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
