#include "apperrorlog.h"

#include "stringfunctions.h"
#include "yrnfilename.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString fileName()
{
    return QStringLiteral("/AppErrors.log");
}

} // namespace

AppErrorLog* AppErrorLog::instance()
{
    static AppErrorLog log;
    return &log;
}

void AppErrorLog::write(const QString& text)
{
    const QMutexLocker locker(&m_mutex);
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy - hh:mm:ss.zzz: ")) + text
        + QStringLiteral("\r\n");
    appendLine(filePath(), line.toUtf8());
}

QString AppErrorLog::filePath()
{
    const YRNFileName symbolic(StringFunctions::toCp1252(QStringLiteral("<COMMONLOGFILES>") + fileName()));
    const QString resolved = StringFunctions::fromCp1252(symbolic.asPlatformEncodedString());
    if (resolved.size() >= fileName().size())
        return resolved;
    // Not the shared temporary folder: another user could plant a file or link there.
    return fallbackDirectory() + fileName();
}

QString AppErrorLog::fallbackDirectory()
{
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(directory);
    return directory;
}

bool AppErrorLog::appendLine(const QString& path, const QByteArray& line)
{
    // A link planted in place of the log is never followed, and anything but a regular file (a
    // pipe without reader would block) is left alone.
    const int descriptor = ::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return false;
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    const bool written = file.write(line) == line.size();
    file.close();
    return written;
}
