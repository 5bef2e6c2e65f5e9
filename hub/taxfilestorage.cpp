/*
 * Holds one folder with its cached status and file-name patterns, and turns files into entries and
 * quick-view values. open() rebuilds the patterns, then setDirectory() creates a missing folder,
 * calls updateStatus() and emits storageChanged() if asked to. status() looks for the folder on
 * each call but otherwise returns the cached m_status, so changed access rights show only after
 * updateStatus(). The base lists no files itself; makeEntry() is the common step by which a file
 * becomes an entry.
 */
#include "taxfilestorage.h"

#include "crossplatformapi.h"
#include "filefunctions.h"
#include "modeinfos.h"
#include "quickviewinfo.h"
#include "stringfunctions.h"
#include "taxfile.h"
#include "taxfilefunctions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTimeZone>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

// The zone in which file times are shown. Converting through it needs no look-up of the system's zone
// per file, which the C library makes (reading the zone file again) on every local-time conversion
// when TZ is unset. A changed system zone is noticed within a second.
QTimeZone localZone()
{
    // The statics are shared by all callers, so the lock covers the age check, the refresh and the
    // copy that is returned.
    static QMutex mutex;
    static QTimeZone zone;
    static QElapsedTimer age;
    const QMutexLocker locker(&mutex);
    // The timer is invalid until its first start, which makes the first call read the zone. A zone
    // read at 0 ms is still used at 900 ms and read again at 1001 ms.
    if (!age.isValid() || age.hasExpired(1000)) {
        zone = QTimeZone::systemTimeZone();
        age.start();
    }
    return zone;
}

QDateTime timeFromMSecs(qint64 milliseconds, const QTimeZone& zone)
{
    // An invalid zone would give an invalid time, so local time stands in for it.
    return zone.isValid() ? QDateTime::fromMSecsSinceEpoch(milliseconds, zone)
                          : QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}

// Creation and modification time of the file, in the local zone; an invalid creation time where the
// file system keeps none.
void readFileTimes(const QFileInfo& fileInfo, QDateTime& created, QDateTime& modified)
{
#ifdef Q_OS_LINUX
    struct statx times = {};
    const QByteArray path = QFile::encodeName(fileInfo.absoluteFilePath());
    // Success alone is not enough: stx_mask tells which times the file system delivered. Without a
    // modification time the Qt calls below take over; without a birth time only the creation time
    // stays invalid.
    if (statx(AT_FDCWD, path.constData(), AT_STATX_SYNC_AS_STAT, STATX_MTIME | STATX_BTIME, &times) == 0
        && (times.stx_mask & STATX_MTIME)) {
        const QTimeZone zone = localZone();
        // Whole milliseconds, the rest cut off: 5 s and 123456789 ns give 5123.
        auto milliseconds
            = [](const struct statx_timestamp& time) { return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000; };
        modified = timeFromMSecs(milliseconds(times.stx_mtime), zone);
        created = (times.stx_mask & STATX_BTIME) ? timeFromMSecs(milliseconds(times.stx_btime), zone) : QDateTime();
        return;
    }
#endif
    created = fileInfo.fileTime(QFileDevice::FileBirthTime);
    modified = fileInfo.fileTime(QFileDevice::FileModificationTime);
}

QString quickViewValue(const QuickViewInfo& info, const char* key)
{
    // An absent item gives a null string, so callers need no check of their own.
    const DataType item = info.getItem(key);
    if (!item.valid())
        return QString();
    return StringFunctions::fromCp1252(item.asString(false, 2));
}

} // namespace

int storageStatusForPath(const QString& path)
{
    // Access is tested first, so that an inaccessible folder is not reported as read-only. Of the
    // answers of the write test only 3 means ready.
    if (!CrossPlatformApi::isPathAccessible(StringFunctions::toCp1252(path).c_str()))
        return TaxFileStorage::StatusInaccessible;
    if (FileFunctions::isWritableDirectoryTemp(path) == 3)
        return TaxFileStorage::StatusReady;
    return TaxFileStorage::StatusReadOnly;
}

// Neither patterns nor status are set up here: m_status stays StatusMissing until updateStatus()
// runs, and the patterns stay empty until updateNameFilters().
TaxFileStorage::TaxFileStorage(ModeInfos* modeInfos, QObject* parent)
    : QObject(parent)
    , m_directory(QString())
    , m_modeInfos(modeInfos)
{ }

int TaxFileStorage::open(const QString& path, bool notify)
{
    // The patterns first, so that a refresh started by the change of folder finds the files.
    updateNameFilters();
    // For the current folder this returns early, and the status below is then the cached one, not
    // a new probe.
    setDirectory(path, notify);
    return status();
}

QString TaxFileStorage::taxFolderPrefix() const
{
    if (!m_modeInfos)
        return QString();
    return m_modeInfos->taxFolderPrefix();
}

int TaxFileStorage::updateStatus()
{
    m_status = storageStatusForPath(m_directory.absolutePath());
    return status();
}

int TaxFileStorage::status() const
{
    // A folder deleted since the last updateStatus() is reported as missing, whatever m_status
    // holds.
    if (!m_directory.exists())
        return StatusMissing;
    return m_status;
}

bool TaxFileStorage::isAvailable() const
{
    return status() != StatusMissing;
}

bool TaxFileStorage::isReady() const
{
    return status() == StatusReady;
}

QString TaxFileStorage::directoryPath() const
{
    return m_directory.absolutePath();
}

bool TaxFileStorage::setDirectory(const QString& path, bool notify)
{
    const QDir directory(QDir::cleanPath(QDir(path).absolutePath()));
    if (directory == m_directory)
        return false;
    m_directory = directory;
    // The result of the creation is not needed here: if it fails, status() finds no folder and
    // answers StatusMissing.
    if (!m_directory.exists())
        QDir().mkpath(m_directory.absolutePath());
    // Before the signal, so that receivers already read the status of the new folder.
    updateStatus();
    if (notify)
        Q_EMIT storageChanged();
    return true;
}

QList<TaxFileEntry> TaxFileStorage::taxFileEntries()
{
    return {};
}

QString TaxFileStorage::filePath(const TaxFile* taxFile, bool asStored) const
{
    if (asStored)
        return taxFile->filePath();
    // A relative stored path is joined to the folder: "2025/a.x" in "/data" gives
    // "/data/2025/a.x". An absolute one comes back unchanged.
    return m_directory.filePath(taxFile->filePath());
}

QString TaxFileStorage::taxFileIdForPath(const QString& path) const
{
    if (path.isEmpty())
        return QString();
    const QString absolutePath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString folder = directoryPath();
    // The closing slash keeps "/data/taxold/a.x" from counting as inside "/data/tax". The root
    // folder already ends with one. The test compares text only, so the file need not exist.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!absolutePath.startsWith(prefix) || absolutePath.size() == prefix.size())
        return QString();
    return taxFileIdFromPath(absolutePath);
}

bool TaxFileStorage::loadInfo(TaxFile* taxFile)
{
    return readQuickViewInfo(taxFile);
}

bool TaxFileStorage::fileExists(const TaxFile* taxFile) const
{
    return QFileInfo::exists(filePath(taxFile, false));
}

void TaxFileStorage::updateNameFilters()
{
    // Without modes the list stays empty.
    m_nameFilters.clear();
    if (!m_modeInfos)
        return;
    const QList<ModeInfo> modes = m_modeInfos->modes();
    for (const ModeInfo& info : modes)
        m_nameFilters.append(QStringLiteral("*.%1").arg(info.suffix));
}

TaxFileEntry TaxFileStorage::entryForFile(const QFileInfo& fileInfo, const QDir& directory) const
{
    // Callers recognise the default entry by its empty id.
    if (!fileInfo.exists())
        return {};
    return makeEntry(fileInfo, directory.relativeFilePath(fileInfo.absoluteFilePath()));
}

TaxFileEntry TaxFileStorage::makeEntry(const QFileInfo& fileInfo, const QString& storedPath) const
{
    TaxFileEntry entry;
    // The id comes from the absolute path, so it does not depend on how the storage writes
    // storedPath.
    entry.id = taxFileIdFromPath(fileInfo.absoluteFilePath());
    entry.path = storedPath;
    entry.suffix = fileInfo.suffix();
    entry.mode = m_modeInfos ? m_modeInfos->modeForSuffix(entry.suffix) : QString();
    // Only the last suffix is split off: "a.b.x" has the suffix "x" and the name "a.b".
    entry.name = fileInfo.completeBaseName();
    readFileTimes(fileInfo, entry.created, entry.modified);
    return entry;
}

bool TaxFileStorage::readQuickViewInfo(TaxFile* taxFile)
{
    // Opened by its real path, so that names outside code page 1252 keep their values.
    // Only plain files: opening a pipe would wait for a writer.
    QuickViewInfo info;
    QFile file(taxFile->path(false));
    // The order matters: the check for a plain file must come before open().
    const bool readable = QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly) && info.read(&file);
    // Drops whatever a failed read left behind, so that the fields below are overwritten from an
    // empty record and keep no values of an earlier load.
    if (!readable)
        info = QuickViewInfo();
    taxFile->m_quickViewReadable = readable;

    taxFile->m_displayId = quickViewValue(info, "DisplayID");
    taxFile->m_companyName = quickViewValue(info, "Firmenname");
    taxFile->m_taxNumber = quickViewValue(info, "Steuernummer");
    taxFile->m_comment = quickViewValue(info, "Kommentar");
    taxFile->setElsterTransferTime(quickViewValue(info, "ElsterTransferTime"));
    taxFile->setElsterBescheidTime(quickViewValue(info, "ElsterBescheidTime"));
    // True for unreadable files too; m_quickViewReadable tells whether the values were read.
    return true;
}
