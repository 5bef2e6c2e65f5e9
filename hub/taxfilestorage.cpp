#include "taxfilestorage.h"

#include "crossplatformapi.h"
#include "filefunctions.h"
#include "modeinfos.h"
#include "quickviewinfo.h"
#include "stringfunctions.h"
#include "taxfile.h"
#include "taxfilefunctions.h"

#include <QFile>

namespace {

QString quickViewValue(const QuickViewInfo& info, const char* key)
{
    const DataType item = info.getItem(key);
    if (!item.valid())
        return QString();
    return StringFunctions::fromCp1252(item.asString(false, 2));
}

} // namespace

int storageStatusForPath(const QString& path)
{
    if (!CrossPlatformApi::isPathAccessible(StringFunctions::toCp1252(path).c_str()))
        return TaxFileStorage::StatusInaccessible;
    if (FileFunctions::isWritableDirectoryTemp(path) == 3)
        return TaxFileStorage::StatusReady;
    return TaxFileStorage::StatusReadOnly;
}

TaxFileStorage::TaxFileStorage(ModeInfos* modeInfos, QObject* parent)
    : QObject(parent)
    , m_directory(QString())
    , m_modeInfos(modeInfos)
{ }

int TaxFileStorage::open(const QString& path, bool notify)
{
    // The patterns first, so that a refresh started by the change of folder finds the files.
    updateNameFilters();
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
    if (!m_directory.exists())
        QDir().mkpath(m_directory.absolutePath());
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
    return m_directory.filePath(taxFile->filePath());
}

QString TaxFileStorage::taxFileIdForPath(const QString& path) const
{
    if (path.isEmpty())
        return QString();
    const QString absolutePath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString folder = directoryPath();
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
    m_nameFilters.clear();
    if (!m_modeInfos)
        return;
    const QList<ModeInfo> modes = m_modeInfos->modes();
    for (const ModeInfo& info : modes)
        m_nameFilters.append(QStringLiteral("*.%1").arg(info.suffix));
}

TaxFileEntry TaxFileStorage::entryForFile(const QFileInfo& fileInfo, const QDir& directory) const
{
    if (!fileInfo.exists())
        return {};
    return makeEntry(fileInfo, directory.relativeFilePath(fileInfo.absoluteFilePath()));
}

TaxFileEntry TaxFileStorage::makeEntry(const QFileInfo& fileInfo, const QString& storedPath) const
{
    TaxFileEntry entry;
    entry.id = taxFileIdFromPath(fileInfo.absoluteFilePath());
    entry.path = storedPath;
    entry.suffix = fileInfo.suffix();
    entry.mode = m_modeInfos ? m_modeInfos->modeForSuffix(entry.suffix) : QString();
    entry.name = fileInfo.completeBaseName();
    entry.created = fileInfo.fileTime(QFileDevice::FileBirthTime);
    entry.modified = fileInfo.fileTime(QFileDevice::FileModificationTime);
    return entry;
}

bool TaxFileStorage::readQuickViewInfo(TaxFile* taxFile)
{
    // Opened by its real path, so that names outside code page 1252 keep their values.
    QuickViewInfo info;
    QFile file(taxFile->path(false));
    if (file.open(QIODevice::ReadOnly)) {
        if (!info.read(&file))
            info = QuickViewInfo();
    }

    taxFile->m_displayId = quickViewValue(info, "DisplayID");
    taxFile->m_companyName = quickViewValue(info, "Firmenname");
    taxFile->m_taxNumber = quickViewValue(info, "Steuernummer");
    taxFile->m_comment = quickViewValue(info, "Kommentar");
    taxFile->setElsterTransferTime(quickViewValue(info, "ElsterTransferTime"));
    taxFile->setElsterBescheidTime(quickViewValue(info, "ElsterBescheidTime"));
    return true;
}
