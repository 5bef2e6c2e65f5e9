/*
 * Takes a snapshot of the processes from /proc and answers from it whether a program runs and
 * which names run. Both public functions go through runningProcesses, which gathers for each
 * process the target of its executable link, the first word of its command line and its short
 * name. The listing uses the first of these that is not empty, while the search compares the first
 * two and leaves the short name out. A process may end right after the snapshot, so an id found
 * can be out of date when it is used.
 */
#include "runningprocesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace {

struct RunningProcess
{
    qint64 processId = 0;
    QString executablePath;
    QString firstWord;
    QString shortName;

    QString name() const
    {
        if (!executablePath.isEmpty())
            return QFileInfo(executablePath).fileName();
        if (!firstWord.isEmpty())
            return QFileInfo(firstWord).fileName();
        return shortName;
    }
};

QString linkTarget(const QString& path)
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    if (length <= 0)
        return QString();
    QString target = QFile::decodeName(QByteArray(buffer, length));
    // Linux adds this once the file is removed or replaced while the process runs; left on,
    // "/opt/app (deleted)" would not match "/opt/app".
    const QLatin1String deleted(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Files in /proc state a size of 0, so the read goes by a limit of its own; a longer command
    // line is cut.
    return file.read(4096);
}

// Every process in the order of its id; false when the process table cannot be read.
bool runningProcesses(QList<RunningProcess>& processes)
{
    const QDir table(QStringLiteral("/proc"));
    if (!table.exists() || !table.isReadable())
        return false;
    QList<qint64> processIds;
    for (const QString& entry : table.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 processId = entry.toLongLong(&isNumber);
        if (isNumber && processId > 0)
            processIds.append(processId);
    }
    // Folder names sort as text, with "10" before "9"; this puts the ids in numeric order.
    std::sort(processIds.begin(), processIds.end());
    for (const qint64 processId : processIds) {
        const QString folder = QStringLiteral("/proc/%1/").arg(processId);
        RunningProcess process;
        process.processId = processId;
        process.executablePath = linkTarget(folder + QStringLiteral("exe"));
        const QByteArray commandLine = readSmallFile(folder + QStringLiteral("cmdline"));
        process.firstWord = QFile::decodeName(commandLine.left(commandLine.indexOf('\0')));
        process.shortName = QString::fromUtf8(readSmallFile(folder + QStringLiteral("comm"))).trimmed();
        if (process.executablePath.isEmpty() && process.firstWord.isEmpty() && process.shortName.isEmpty())
            continue; // ended while the table was read
        processes.append(process);
    }
    return true;
}

bool samePath(const QString& first, const QString& second)
{
    // Two empty paths must not match: the link may be unreadable, and the canonical path is empty
    // when the file does not exist.
    return !first.isEmpty() && first.compare(second, Qt::CaseInsensitive) == 0;
}

} // namespace

ProcessHandle findRunningProcess(const QString& executable)
{
    if (executable.isEmpty())
        return 0;
    const bool withFolder = executable.contains(QLatin1Char('/'));
    const QString name = QFileInfo(executable).fileName();
    // The executable link holds the resolved path, so a name given through a symbolic link matches
    // only in its canonical form.
    const QString canonical = withFolder ? QFileInfo(executable).canonicalFilePath() : QString();
    QList<RunningProcess> processes;
    if (!runningProcesses(processes))
        return 0;
    for (const RunningProcess& process : processes) {
        const bool nameMatches = samePath(QFileInfo(process.executablePath).fileName(), name)
            || samePath(QFileInfo(process.firstWord).fileName(), name);
        if (!nameMatches)
            continue;
        if (!withFolder)
            return process.processId;
        if (samePath(process.executablePath, executable) || samePath(process.executablePath, canonical))
            return process.processId;
        // A relative first word depends on the folder the process was started in, so it cannot
        // prove the path.
        if (QFileInfo(process.firstWord).isAbsolute()
            && (samePath(process.firstWord, executable) || samePath(process.firstWord, canonical)))
            return process.processId;
    }
    return 0;
}

bool listRunningProcesses(QStringList& names)
{
    QList<RunningProcess> processes;
    if (!runningProcesses(processes))
        return false;
    names.clear();
    for (const RunningProcess& process : processes)
        names.append(process.name());
    return true;
}
