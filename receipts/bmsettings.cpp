/*
 * Reads and writes the receipt manager's settings and settles which folders it uses. A key table
 * sends each setting either to the configuration or to the database's properties, and both get
 * their values as text. The data directory is loaded once in the constructor and then kept in
 * memory; an override can take precedence over it without being stored. The temporary and cache
 * folders are derived from the user's cache location and do not depend on the data directory.
 */
#include "bmsettings.h"

#include "capplicationinfo.h"
#include "cconfiguration.h"
#include "crossplatformapi.h"
#include "dcdocmanager.h"
#include "filefunctions.h"
#include "privatefolder.h"
#include "stringfunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString configurationSection()
{
    return QStringLiteral("BelegManager");
}

// Ties a key id to its stored name; inDatabase selects the document manager's properties instead
// of the configuration.
struct KeyEntry
{
    int id;
    const char* name;
    bool inDatabase;
};

// Id 1 is not used.
constexpr KeyEntry keyTable[] = {
    { BmSettings::DataDir, "DataDir", false },
    { BmSettings::FilterCompactLayout, "FilterCompactLayout", false },
    { BmSettings::CompactLayoutWidth, "CompactLayoutWidth", false },
    { BmSettings::ColumnNameWidth, "ColumnNameWidth", false },
    { BmSettings::DatabaseVersion, "databaseVersion", true },
    { BmSettings::Helpfile, "Helpfile", false },
    { BmSettings::UserDefDataDir, "UserDefDataDir", false },
    { BmSettings::UserDefFilter, "UserDefFilter", false },
    { BmSettings::CompactFilterWidth, "CompactFilterWidth", false },
    { BmSettings::ExpandedFilterWidth, "ExpandedFilterWidth", false },
};

// Gives null for an id outside the table, such as 1; value() and setValue() both rely on that to
// turn unknown keys away.
const KeyEntry* findKey(int id)
{
    for (const KeyEntry& entry : keyTable) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

// Booleans become the words that toBool() understands when the value is read back.
QString variantText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

// "X:" at the start of a path.
bool hasDriveLetter(const QString& path)
{
    // The length is checked first, so that an empty or one-letter path is not indexed. "C:/Daten"
    // passes, "/home/x" does not.
    return path.size() >= 2 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':');
}

} // namespace

BmSettings::BmSettings(DcDocManager* docManager)
    : m_docManager(docManager)
{
    // Takes the stored text as it is: a path saved without its drive letter also comes back
    // without one.
    m_dataDir = value(DataDir, QString()).toString();
}

BmSettings::~BmSettings() = default;

// Needed because settings come back as text. Empty, "0" and "false" are false; everything else is
// true.
bool BmSettings::toBool(const QVariant& value)
{
    const QString text = value.toString();
    return !(text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("false"));
}

// An unknown key, or a database key while no storage is open, gives an invalid QVariant and not
// the default. Values from the configuration are strings, whatever type the default has.
QVariant BmSettings::value(int keyId, const QVariant& defaultValue) const
{
    const KeyEntry* entry = findKey(keyId);
    if (!entry)
        return QVariant();
    const QString name = QString::fromLatin1(entry->name);
    if (entry->inDatabase) {
        if (!m_docManager || m_docManager->storageState() == 0)
            return QVariant();
        return m_docManager->property(name, defaultValue);
    }
    return QVariant(cConfiguration::instance().getString(configurationSection(), name, variantText(defaultValue)));
}

// Unknown keys are ignored without a message, and so is a database key when there is no document
// manager.
void BmSettings::setValue(int keyId, const QVariant& value)
{
    const KeyEntry* entry = findKey(keyId);
    if (!entry)
        return;
    const QString name = QString::fromLatin1(entry->name);
    if (entry->inDatabase) {
        if (m_docManager)
            m_docManager->setProperty(name, variantText(value));
        return;
    }
    cConfiguration::instance().setString(configurationSection(), name, variantText(value));
}

QString BmSettings::dataDir() const
{
    return m_overrideDataDir.isEmpty() ? m_dataDir : m_overrideDataDir;
}

QString BmSettings::absolutePath(const QString& path)
{
    return FileFunctions::makeRelativePath(path, QString());
}

// An empty path asks about the directory in use, override included. The checks run in order and
// the first that applies decides, so a missing folder is reported as missing before it is compared
// with the documents folder.
int BmSettings::dataDirStatus(const QString& path) const
{
    const QString checked = path.isEmpty() ? dataDir() : absolutePath(path);
    if (checked.isEmpty())
        return DataDirNotChosen;
    if (!QFileInfo::exists(checked))
        return DataDirMissing;
    const QString documents = QDir::cleanPath(
        StringFunctions::fromCp1252(CrossPlatformApi::systemDirectory(CrossPlatformApi::documentsDirectory)));
    // A POSIX file system tells letter cases apart: a case variant of the documents folder is another
    // folder. Windows-style paths keep the case-blind comparison.
    const Qt::CaseSensitivity sensitivity = hasDriveLetter(documents) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Both sides are cleaned first, so a trailing or doubled slash does not hide that the two
    // folders are the same.
    if (QDir::cleanPath(checked).compare(documents, sensitivity) == 0)
        return DataDirIsDocumentsFolder;
    return DataDirUsable;
}

QString BmSettings::dataDirStatusText(int status)
{
    switch (status) {
    case DataDirNotChosen:
        return QStringLiteral("Es wurde noch kein Datenverzeichnis ausgewählt.");
    case DataDirMissing:
        return QStringLiteral(
            "Das Datenverzeichnis existiert nicht oder ist nicht verfügbar (z.B. externe Festplatte).");
    case DataDirIsDocumentsFolder:
        return QStringLiteral("Es kann nicht das Standard-Dokumente-Verzeichnis für den BelegManager verwendet "
                              "werden. Sie können aber z.B. ein Verzeichnis in diesem Ordner anlegen.");
    // DataDirUsable has no text of its own and ends up here too, so ask for a text only when the
    // status is a problem.
    default:
        return QStringLiteral("Unbekannter Status des Datenverzeichnis (%1)").arg(status);
    }
}

// Stores the directory even when the returned status says it is missing or not allowed; the caller
// has to act on the status. An empty path clears the setting and is accepted even when
// UserDefDataDir is off.
int BmSettings::setDataDir(const QString& path)
{
    if (path.isEmpty()) {
        setValue(DataDir, QString());
        m_dataDir.clear();
        return DataDirNotChosen;
    }
    // With UserDefDataDir off the path is dropped, and the answer describes the directory that
    // stays in use.
    if (!toBool(value(UserDefDataDir, true)))
        return dataDirStatus(QString());

    const QString directory = absolutePath(path);
    m_dataDir = directory;
    // A directory on the program's own drive is stored without its drive letter, so that it moves
    // with the program. Only paths that have drive letters take part: a POSIX path is stored whole.
    const QString programPath = cApplicationInfo::instance().applicationFilePath();
    QString stored = directory;
    // With the program at "C:/App/x.exe", "c:/Daten" is stored as "/Daten" while "D:/Daten" is
    // stored whole. m_dataDir keeps the full path in either case.
    if (hasDriveLetter(programPath) && hasDriveLetter(directory)
        && programPath.left(2).compare(directory.left(2), Qt::CaseInsensitive) == 0)
        stored = directory.mid(2);
    setValue(DataDir, stored);
    return dataDirStatus(m_dataDir);
}

// Lasts only as long as this object, as nothing is written to the settings. A directory that fails
// the test leaves an earlier override in force.
bool BmSettings::setOverrideDataDir(const QString& path)
{
    if (path.isEmpty()) {
        m_overrideDataDir.clear();
        return true;
    }
    const QString directory = QDir::cleanPath(path);
    if (!isWritableDir(directory))
        return false;
    m_overrideDataDir = directory;
    return true;
}

QString BmSettings::defaultDataDir()
{
    QString directory = absolutePath(QStringLiteral("<MYDOCUMENTS>/BelegManager-Daten"));
    // A "<" left in the path means that the symbol was not replaced.
    if (directory.isEmpty() || directory.contains(QLatin1Char('<'))) {
        // Without the symbol the platform's documents folder stands in.
        directory = StringFunctions::fromCp1252(CrossPlatformApi::systemDirectory(CrossPlatformApi::documentsDirectory))
            + QStringLiteral("/BelegManager-Daten");
    }
    return absolutePath(QFileInfo(directory).absoluteFilePath());
}

QString BmSettings::databaseFileName()
{
    return QStringLiteral("BelegManager.db4");
}

QString BmSettings::privateTempDir(QString* refusal)
{
    // The per-user cache location, not the shared temporary folder: there another user could
    // prepare the folder or plant a link under its predictable name. Made as the user's private
    // folders are, and taken on the same terms: one open to others is refused, never closed.
    const QString base = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    // Without a cache location the path would start at the root, so nothing is created and refusal
    // stays untouched.
    if (base.isEmpty())
        return QString();
    return QFile::decodeName(
        PrivateFolder::makeOwnFolder(QFile::encodeName(base + QStringLiteral("/FinoraCenter")), refusal));
}

QString BmSettings::cacheDir()
{
    const QString temp = privateTempDir();
    // An empty base must stop here, or the result would be "/BelegManagerCache" at the root. The
    // subfolder itself is only named, not created.
    if (temp.isEmpty())
        return QString();
    return QDir::cleanPath(temp + QStringLiteral("/BelegManagerCache"));
}

bool BmSettings::isWritableDir(const QString& directory)
{
    const QString testPath = directory + QStringLiteral("/~testfile.tmp");
    // Must be asked before opening, because opening for read and write creates the file. Only a
    // file made by this test is removed again.
    const bool existed = QFileInfo::exists(testPath);
    QFile file(testPath);
    // Read and write without truncation: a file that was there keeps its content.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    file.close();
    if (!existed)
        file.remove();
    return true;
}
