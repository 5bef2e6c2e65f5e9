#include "storagemanagersqlite.h"

#include "dcassetexternal.h"
#include "dcassetfilesystem.h"
#include "dcdocasset.h"
#include "dcdoclinkhelper.h"
#include "dcdocument.h"
#include "filepathparts.h"
#include "sqlitedcdocasset.h"
#include "sqlitedcdocbeleg.h"
#include "sqlitedcdockategorie.h"
#include "sqlitedcdoclabel.h"
#include "sqlitedcdocperson.h"
#include "sqlitedcdocsteuerfall.h"
#include "sqliteinfolink.h"
#include "sqlitelink.h"
#include "sqlitereader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const QString& versionPropertyKey()
{
    static const QString key = QStringLiteral("databaseVersion");
    return key;
}

// A piece that only opens or ends a transaction, comments and white space aside.
bool isTransactionPiece(const QString& piece)
{
    static const QRegularExpression comment(QStringLiteral("--[^\n]*"));
    QString statement = piece;
    statement.remove(comment);
    statement = statement.simplified().toUpper();
    return statement == QLatin1String("BEGIN") || statement == QLatin1String("BEGIN TRANSACTION")
        || statement == QLatin1String("COMMIT") || statement == QLatin1String("COMMIT TRANSACTION")
        || statement == QLatin1String("END") || statement == QLatin1String("END TRANSACTION");
}

// Stands for a write refused because SQLite has the file open only for reading.
constexpr int fileOnlyReadable = -2;

// Why a write failed and what to do, for the user, from SQLite's result code (or fileOnlyReadable);
// for a code that tells nothing (a file that could not be copied, a connection that is closed) what
// to check.
QString writeFailureText(int resultCode, const QString& fileName)
{
    switch (resultCode < 0 ? resultCode : resultCode & 0xff) {
    case fileOnlyReadable:
        return QStringLiteral("Die Belegdatenbank \"%1\" kann nicht geschrieben werden, z.B. weil sie schreibgeschützt "
                              "ist oder in einem neueren Dateiformat vorliegt. Prüfen Sie die Schreibrechte der Datei "
                              "oder stellen Sie sie aus einer Sicherung wieder her.")
            .arg(fileName);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Die Belegdatenbank \"%1\" wird gerade von einem anderen Programm verwendet. "
                              "Schließen Sie das andere Programm oder warten Sie einen Moment.")
            .arg(fileName);
    case SQLITE_FULL:
        return QStringLiteral("Auf dem Datenträger des Datenverzeichnisses ist nicht genügend Speicherplatz frei. "
                              "Schaffen Sie dort Platz.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Die Belegdatenbank \"%1\" ist beschädigt; stellen Sie sie aus einer Sicherung wieder "
                              "her.")
            .arg(fileName);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("Die Belegdatenbank \"%1\" kann nicht gelesen oder geschrieben werden, z.B. weil das "
                              "Datenverzeichnis nicht mehr verfügbar ist (externe Festplatte) oder der Datenträger "
                              "voll ist. Prüfen Sie, ob das Datenverzeichnis erreichbar ist und genügend freien "
                              "Speicherplatz bietet.")
            .arg(fileName);
    default:
        return QStringLiteral("Prüfen Sie, ob das Datenverzeichnis erreichbar ist und genügend freien Speicherplatz "
                              "bietet.");
    }
}

// Whether SQLite's result code names a reason of its own: a lock, a full disk, a file that cannot be
// read or written, a damaged file.
bool isKnownWriteFailure(int resultCode)
{
    switch (resultCode < 0 ? resultCode : resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

// Whether SQLite has the connection's file open only for reading: opened so, or of a format whose
// write version it does not know (learnt when it first reads the file).
bool isOnlyReadable(const QSqlDatabase& connection)
{
    sqlite3* handle = SQLiteReader::connectionHandle(connection);
    return handle && sqlite3_db_readonly(handle, "main") == 1;
}

bool isLockCode(int resultCode)
{
    const int primary = resultCode & 0xff;
    return resultCode >= 0 && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
}

// How long one statement waits for a file that another program holds locked.
constexpr qint64 lockWaitMilliseconds = 5000;

} // namespace

class StorageManagerSQLite::OperationScope
{
public:
    explicit OperationScope(StorageManagerSQLite& storage)
        : m_storage(storage)
    {
        ++m_storage.m_operationDepth;
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
    ~OperationScope()
    {
        if (--m_storage.m_operationDepth > 0 || !m_storage.m_waitShown)
            return;
        m_storage.m_waitShown = false;
        if (m_storage.m_waitObserver)
            m_storage.m_waitObserver(false);
    }

private:
    StorageManagerSQLite& m_storage;
};

StorageManagerSQLite::StorageManagerSQLite() = default;

StorageManagerSQLite::~StorageManagerSQLite()
{
    qDeleteAll(m_handlers);
    m_handlers.clear();
    m_labelHandler.reset();
    const QString connectionName = m_connection.connectionName();
    m_connection = QSqlDatabase();
    if (!connectionName.isEmpty())
        QSqlDatabase::removeDatabase(connectionName);
}

int StorageManagerSQLite::init(const QString& directory, const QString& fileName, const QString& createScript)
{
    return open(directory, fileName, createScript, OpenMode::File, false);
}

int StorageManagerSQLite::initInMemory(
    const QString& directory, const QString& fileName, const QString& createScript, bool inMemory)
{
    return open(directory, fileName, createScript, OpenMode::InMemoryOption, inMemory);
}

int StorageManagerSQLite::open(
    const QString& directory, const QString& fileName, const QString& createScript, OpenMode mode, bool inMemory)
{
    if (createScript.isEmpty())
        return cDatabaseVersion;
    if (m_connection.isOpen())
        return Success;
    const OperationScope scope(*this);
    const bool checkDirectory = mode == OpenMode::File || !inMemory;
    if (directory.isEmpty() && checkDirectory)
        return NoDirectory;

    m_dataDirectory = QDir::cleanPath(directory);
    if (checkDirectory && !QFileInfo::exists(m_dataDirectory))
        return DirectoryMissing;
    if (mode == OpenMode::File && !FileFunctions::isWritableDirectory(m_dataDirectory))
        return DirectoryNotWritable;

    m_databasePath = QDir::cleanPath(m_dataDirectory + QDir::separator() + fileName);
    const bool existed = QFileInfo::exists(m_databasePath);
    if (mode == OpenMode::File && existed && !QFileInfo(m_databasePath).isWritable())
        return FileNotWritable;

    const QString connectionName = m_connection.connectionName();
    if (!connectionName.isEmpty()) {
        // A failed opening before: its connection goes before a new one is made.
        m_connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
    }
    m_connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QUuid::createUuid().toString());
    m_connection.setDatabaseName(inMemory ? QStringLiteral(":memory:") : m_databasePath);
    if (!m_connection.open() || !m_connection.isValid()) {
        qDebug() << "cant open or create database (init) " << m_connection.lastError().text();
        if (existed && !inMemory)
            return OpenFailed;
        return inMemory ? CreateInMemoryFailed : CreateFailed;
    }
    if (sqlite3* handle = SQLiteReader::connectionHandle(m_connection))
        sqlite3_busy_handler(handle, &StorageManagerSQLite::waitForLock, this);

    if (existed && !inMemory) {
        // Loading stops silently at a damaged page; such a file would open with part of its documents,
        // and the next commit would write into it, or fail at a damaged index.
        const Result check = checkFile();
        if (check != Success) {
            m_connection.close();
            return check;
        }
        // Such a file would open with every receipt and then refuse every save.
        if (isOnlyReadable(m_connection)) {
            m_connection.close();
            return FileNotWritable;
        }
        const int result = upgradeDatabase();
        if (result != Success) {
            m_connection.close();
            return result;
        }
    } else if (runStep({ createScript }, cDatabaseVersion) != StepResult::Done) {
        m_connection.close();
        if (!inMemory)
            QFile::remove(m_databasePath);
        return CreateFailed;
    }

    // Without them the file is still read and written correctly, only slower.
    if (!addLinkIndexes())
        qDebug() << "cant tidy database (init) " << m_connection.lastError().text();
    // Only a file an older program wrote can hold upper-case uuids. Reading every row finds them at no
    // extra cost, so they are looked for while all documents load, or else before the first statement
    // that looks a row up by its uuid.
    m_uuidsLowerCase = !existed || inMemory;
    createHandlers();
    return Success;
}

bool StorageManagerSQLite::runInTransaction(const char* const* statements, std::size_t count)
{
    if (!m_connection.transaction())
        return false;
    for (std::size_t index = 0; index < count; ++index) {
        QSqlQuery query(m_connection);
        if (!query.exec(QLatin1String(statements[index]))) {
            m_connection.rollback();
            return false;
        }
    }
    if (!m_connection.commit()) {
        m_connection.rollback();
        return false;
    }
    return true;
}

bool StorageManagerSQLite::addLinkIndexes()
{
    // The link writers look rows up by one uuid column, and delete a link by both of its ends: with
    // only the indexes of one column SQLite may search all rows of a category or person for each of
    // its receipts. The index of both ends leads with the target, so it also serves the look-ups by
    // the target alone; the source has an index of its own.
    //
    // Earlier versions of this program also made an index of the target alone. The index of both ends
    // serves every look-up it served, so it is dropped: it only cost time at every write. No program
    // needs it: older programs read and write the file without any of these indexes, and an earlier
    // version of ours that opens the file makes it again.
    static const char* const statements[] = {
        "CREATE INDEX IF NOT EXISTS BmDoc_LinkTable_sourceUuid ON BmDoc_LinkTable (sourceUuid)",
        "CREATE INDEX IF NOT EXISTS BmDoc_LinkTable_targetUuid_sourceUuid ON BmDoc_LinkTable (targetUuid, sourceUuid)",
        "DROP INDEX IF EXISTS BmDoc_LinkTable_targetUuid",
        "CREATE INDEX IF NOT EXISTS BmDoc_InfoLinkTable_sourceUuid ON BmDoc_InfoLinkTable (sourceUuid)",
        "CREATE INDEX IF NOT EXISTS BmDoc_InfoLinkTable_targetUuid_sourceUuid ON BmDoc_InfoLinkTable (targetUuid, "
        "sourceUuid)",
        "DROP INDEX IF EXISTS BmDoc_InfoLinkTable_targetUuid",
    };
    return runInTransaction(statements, std::size(statements));
}

StorageManagerSQLite::Result StorageManagerSQLite::checkFile()
{
    const auto failure = [](const SQLiteReader& reader) {
        const int code = reader.errorCode() & 0xff;
        return code == SQLITE_BUSY || code == SQLITE_LOCKED ? FileBusy : FileDamaged;
    };
    // Every page of every table and index is read and checked for its structure and its records'
    // format; what it leaves out is the comparison of an index with its table.
    SQLiteReader check(m_connection, QStringLiteral("PRAGMA quick_check"));
    if (!check.isValid())
        return failure(check);
    QStringList problems;
    while (check.next())
        problems.append(check.value(0).toString());
    if (!check.isDone())
        return failure(check);
    if (problems != QStringList { QStringLiteral("ok") })
        return FileDamaged;
    return Success;
}

bool StorageManagerSQLite::ensureLowerCaseUuids()
{
    if (m_uuidsLowerCase || !m_connection.isOpen())
        return true;
    // The statements bind uuids in lower case and compare exactly. A row whose lower-case uuid is
    // taken already keeps its own.
    static const char* const statements[] = {
        "UPDATE OR IGNORE BmDoc_Beleg SET uuid=lower(uuid) WHERE uuid<>lower(uuid)",
        "UPDATE OR IGNORE BmDoc_Steuerfall SET uuid=lower(uuid) WHERE uuid<>lower(uuid)",
        "UPDATE OR IGNORE BmDoc_Kategorie SET uuid=lower(uuid) WHERE uuid<>lower(uuid)",
        "UPDATE OR IGNORE BmDoc_Person SET uuid=lower(uuid) WHERE uuid<>lower(uuid)",
        "UPDATE OR IGNORE BmDoc_Label SET uuid=lower(uuid) WHERE uuid<>lower(uuid)",
        "UPDATE OR IGNORE BmDoc_Asset SET uuid=lower(uuid) WHERE uuid<>lower(uuid)",
        "UPDATE BmDoc_LinkTable SET sourceUuid=lower(sourceUuid) WHERE sourceUuid<>lower(sourceUuid)",
        "UPDATE BmDoc_LinkTable SET targetUuid=lower(targetUuid) WHERE targetUuid<>lower(targetUuid)",
        "UPDATE BmDoc_InfoLinkTable SET sourceUuid=lower(sourceUuid) WHERE sourceUuid<>lower(sourceUuid)",
        "UPDATE BmDoc_InfoLinkTable SET targetUuid=lower(targetUuid) WHERE targetUuid<>lower(targetUuid)",
    };
    // Tried once per opened file. Without it the rows of such uuids are not found; a commit reports
    // them as failures.
    m_uuidsLowerCase = true;
    if (runInTransaction(statements, std::size(statements)))
        return true;
    qDebug() << "cant tidy database " << m_connection.lastError().text();
    return false;
}

void StorageManagerSQLite::createHandlers()
{
    qDeleteAll(m_handlers);
    m_handlers.clear();
    m_labelHandler = std::make_unique<SQLiteDcDocLabel>(this);
    m_handlers.insert(DcDocument::DocTypeAsset, new SQLiteDcDocAsset(this));
    m_handlers.insert(DcDocument::DocTypeBeleg, new SQLiteDcDocBeleg(this));
    m_handlers.insert(DcDocument::DocTypeSteuerfall, new SQLiteDcDocSteuerfall(this));
    m_handlers.insert(DcDocument::DocTypePerson, new SQLiteDcDocPerson(this));
    m_handlers.insert(DcDocument::DocTypeKategorie, new SQLiteDcDocKategorie(this));
}

int StorageManagerSQLite::databaseVersion()
{
    if (!m_connection.isOpen())
        return -1;
    const QVariant version = property(versionPropertyKey(), QVariant());
    if (version.isValid())
        return version.toInt();
    const QString statements[] = {
        QStringLiteral("SELECT db_version FROM versionInfo WHERE id=1;"),
        QStringLiteral("SELECT db_version FROM settings WHERE id=1;"),
    };
    for (const QString& statement : statements) {
        QSqlQuery query(m_connection);
        if (query.exec(statement) && query.next())
            return query.value(QStringLiteral("db_version")).toInt();
    }
    return 0;
}

StorageManagerSQLite::StepResult StorageManagerSQLite::runStep(const QStringList& scripts, int targetVersion)
{
    // A step stopped by another program's lock says so: the file is only in use, not damaged. The
    // wait given up counts as well: the version check after a read that found the file locked tries
    // further statements, whose code is not the lock's.
    m_lockGivenUp = false;
    const auto stop = [this]() {
        const int code = SQLiteReader::lastErrorCode(m_connection);
        m_connection.rollback();
        return isLockCode(code) || m_lockGivenUp ? StepResult::Busy : StepResult::Failed;
    };
    if (!m_connection.transaction())
        return stop();
    for (const QString& script : scripts) {
        if (!runScript(script, true))
            return stop();
    }
    if (databaseVersion() != targetVersion || !m_connection.commit())
        return stop();
    return StepResult::Done;
}

int StorageManagerSQLite::upgradeDatabase()
{
    struct Step
    {
        int from;
        int to;
        QStringList scripts;
        int target;
    };
    static const Step steps[] = {
        { 0, 320, { QStringLiteral(":/sql/updateDatabase_000_321.sql") }, 321 },
        { 321, 322,
            { QStringLiteral(":/sql/createDatabase_22000.sql"), QStringLiteral(":/sql/updateDatabase_321_22000.sql") },
            22000 },
        { 22000, 22000, { QStringLiteral(":/sql/updateDatabase_22000_22001.sql") }, 22001 },
        { 22001, 22001, { QStringLiteral(":/sql/updateDatabase_22001_22002.sql") }, 22002 },
        { 22002, 22002, { QStringLiteral(":/sql/updateDatabase_22002_22003.sql") }, 22003 },
    };

    const int version = databaseVersion();
    if (version == cDatabaseVersion)
        return Success;
    bool entered = false;
    for (const Step& step : steps) {
        if (!entered && version >= step.from && version <= step.to)
            entered = true;
        if (!entered)
            continue;
        // A step that fails is rolled back: the file keeps the version the step started from, and
        // the next opening resumes there.
        const StepResult result = runStep(step.scripts, step.target);
        if (result == StepResult::Busy)
            return FileBusy;
        if (result != StepResult::Done)
            return step.from == 0 ? 320 : step.from;
    }
    if (!entered)
        return VersionUnknown;
    const StepResult purged = runStep({ QStringLiteral(":/sql/purgeDatabase.sql") }, cDatabaseVersion);
    if (purged == StepResult::Busy)
        return FileBusy;
    if (purged != StepResult::Done)
        return PurgeFailed;
    return databaseVersion() == cDatabaseVersion ? Success : VersionWrong;
}

bool StorageManagerSQLite::runScript(const QString& resourcePath, bool ownTransaction)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    const QString text = stream.readAll();
    const QStringList pieces = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (const QString& piece : pieces) {
        if (piece.isEmpty())
            continue;
        if (ownTransaction && isTransactionPiece(piece))
            continue;
        QSqlQuery query(m_connection);
        if (!query.prepare(piece) || !query.exec())
            return false;
    }
    return true;
}

bool StorageManagerSQLite::close()
{
    const OperationScope scope(*this);
    // A file that was opened but never read is tidied all the same.
    ensureLowerCaseUuids();
    for (SQLiteDcDocument* handler : std::as_const(m_handlers))
        handler->releaseStatements();
    if (m_labelHandler)
        m_labelHandler->releaseStatements();
    if (m_connection.isOpen())
        m_connection.close();
    return true;
}

bool StorageManagerSQLite::loadAll(QList<DcDocument*>& documents)
{
    const OperationScope scope(*this);
    // Plain links and links with info are made by two helpers: a plain link and an info link between the
    // same two documents count as one record in a single list, and the second of them would be lost.
    DcDocLinkHelper plainLinks(nullptr);
    DcDocLinkHelper infoLinks(nullptr);
    bool upperCaseUuids = false;
    auto take = [&](SQLiteDcDocument* handler) {
        bool upperCase = false;
        const QList<DcDocument*> loaded = handler->selectAll(&upperCase);
        upperCaseUuids = upperCaseUuids || upperCase;
        for (DcDocument* document : loaded) {
            plainLinks.registerDocument(document->uuid(), document);
            infoLinks.registerDocument(document->uuid(), document);
            documents.append(document);
        }
    };
    for (SQLiteDcDocument* handler : std::as_const(m_handlers))
        take(handler);
    if (m_labelHandler)
        take(m_labelHandler.get());

    bool upperCase = false;
    SQLiteLink linkReader(&m_connection);
    plainLinks.addInfoLinks(linkReader.selectAll(&upperCase));
    upperCaseUuids = upperCaseUuids || upperCase;
    SQLiteInfoLink infoLinkReader(&m_connection);
    infoLinks.addInfoLinks(infoLinkReader.selectAllInfoLinks(&upperCase));
    upperCaseUuids = upperCaseUuids || upperCase;
    plainLinks.resolve(true);
    infoLinks.resolve(true);

    // Every row has been read: its uuids in memory are the same in either case, and the file needs
    // tidying only when a row holds one in upper case.
    if (!upperCaseUuids)
        m_uuidsLowerCase = true;
    ensureLowerCaseUuids();
    return true;
}

DcDocAsset* StorageManagerSQLite::createAsset(int targetDocType)
{
    if (targetDocType == DcDocument::DocTypeSteuerfall)
        return new DcDocAsset(std::make_unique<DcAssetExternal>(targetDocType));
    return new DcDocAsset(std::make_unique<DcAssetFilesystem>(targetDocType, m_dataDirectory));
}

SQLiteDcDocument* StorageManagerSQLite::handlerFor(int docType) const
{
    SQLiteDcDocument* handler = m_handlers.value(docType, nullptr);
    return handler ? handler : m_labelHandler.get();
}

bool StorageManagerSQLite::deferFileRemoval(DcDocAsset* asset)
{
    if (!m_committing)
        return false;
    m_filesToRemove.append(asset);
    return true;
}

void StorageManagerSQLite::forget(DcDocument* document)
{
    m_pendingNew.remove(document);
    m_pendingModified.remove(document);
    m_pendingDeleted.remove(document);
    m_unstored.remove(document);
}

int StorageManagerSQLite::waitForLock(void* storage, int count)
{
    auto* self = static_cast<StorageManagerSQLite*>(storage);
    if (count == 0) {
        self->m_lockWait.start();
        if (self->m_operationDepth > 0 && !self->m_waitShown && self->m_waitObserver) {
            self->m_waitShown = true;
            self->m_waitObserver(true);
        }
    }
    const qint64 left = lockWaitMilliseconds - self->m_lockWait.elapsed();
    if (left <= 0) {
        self->m_lockGivenUp = true;
        return 0;
    }
    // Short at first, so that a lock held only for a moment costs little.
    static const int delays[] = { 1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100 };
    const qint64 delay = count < int(std::size(delays)) ? delays[count] : 100;
    sqlite3_sleep(int(std::min(delay, left)));
    return 1;
}

bool StorageManagerSQLite::fileIsDamaged()
{
    const auto damaged = [](int code) { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; };
    // Unlike the quick check of opening, this one also compares every index with its table.
    SQLiteReader check(m_connection, QStringLiteral("PRAGMA integrity_check"));
    if (!check.isValid())
        return damaged(check.errorCode());
    QStringList problems;
    while (check.next())
        problems.append(check.value(0).toString());
    if (!check.isDone())
        return damaged(check.errorCode());
    return problems != QStringList { QStringLiteral("ok") };
}

bool StorageManagerSQLite::beginWrite()
{
    // QSqlDatabase::transaction() sends a plain "BEGIN", which takes no lock before the first read.
    QSqlQuery query(m_connection);
    return query.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void StorageManagerSQLite::failCommit()
{
    // The reason is read before the rollback answers over it.
    int code = SQLiteReader::lastErrorCode(m_connection);
    if (m_connection.isOpen())
        m_connection.rollback();
    if (m_fileLackedRoom && !isKnownWriteFailure(code))
        code = SQLITE_FULL;
    // A write that failed without a reason of its own, or found no row of a stored document, may
    // have met a damaged index that the check at opening does not look at.
    if (!isKnownWriteFailure(code) && m_connection.isOpen() && fileIsDamaged())
        code = SQLITE_CORRUPT;
    // A file that SQLite may only read refused the write itself: neither its folder nor the disk is
    // at fault.
    if (code >= 0 && (code & 0xff) == SQLITE_READONLY && isOnlyReadable(m_connection))
        code = fileOnlyReadable;
    m_commitErrorText = writeFailureText(code, QFileInfo(m_databasePath).fileName());
}

bool StorageManagerSQLite::commit()
{
    m_commitErrorText.clear();
    m_fileLackedRoom = false;
    if (m_pendingNew.isEmpty() && m_pendingModified.isEmpty() && m_pendingDeleted.isEmpty())
        return true;
    const OperationScope scope(*this);
    ensureLowerCaseUuids();
    if (!m_connection.isOpen() || !beginWrite()) {
        failCommit();
        return false;
    }

    // One commit is one transaction. Nothing in memory changes before the file has it: removed
    // documents lose their links, files of removed file documents go and erased documents are
    // destroyed only once the transaction is committed. A failed write rolls everything back, and
    // every change stays pending. Notices that arrive meanwhile land in the emptied sets.
    const QSet<DcDocument*> toDelete = std::exchange(m_pendingDeleted, {});
    QSet<DcDocument*> toInsert = std::exchange(m_pendingNew, {});
    QSet<DcDocument*> toUpdate = std::exchange(m_pendingModified, {});
    toInsert.subtract(toDelete);
    toUpdate.subtract(toDelete);
    toUpdate.subtract(toInsert);

    SQLiteLink plainWriter(&m_connection, SQLiteLink::CallerTransaction);
    SQLiteInfoLink infoWriter(&m_connection, SQLiteLink::CallerTransaction);
    QList<DcDocument*> inserted;
    QList<DcDocument*> removed;
    m_committing = true;
    m_filesToRemove.clear();

    auto writeRow = [&](DcDocument* document, bool isNew) {
        SQLiteDcDocument* handler = handlerFor(document->docType());
        if (!handler)
            return false;
        if (!isNew && !m_unstored.contains(document))
            return handler->update(document);
        // A document that was never written and is removed now gets no row; one taken back from
        // removal before its first commit gets its row now.
        if (document->deleteState() != DcDocument::Live) {
            if (!isNew) {
                if (auto* asset = qobject_cast<DcDocAsset*>(document))
                    deferFileRemoval(asset);
                return true;
            }
        }
        if (!handler->insert(document))
            return false;
        inserted.append(document);
        return true;
    };

    // Live documents first, so that the links of documents removed in this commit, which their
    // partners still hold in memory, are deleted after the partners wrote theirs.
    bool succeeded = true;
    for (const QSet<DcDocument*>* pending : { &toInsert, &toUpdate }) {
        for (DcDocument* document : *pending) {
            if (!succeeded || document->deleteState() != DcDocument::Live)
                continue;
            succeeded = plainWriter.writeLinks(document) && infoWriter.writeLinks(document)
                && writeRow(document, pending == &toInsert);
        }
    }
    for (const QSet<DcDocument*>* pending : { &toInsert, &toUpdate }) {
        for (DcDocument* document : *pending) {
            if (!succeeded || document->deleteState() == DcDocument::Live)
                continue;
            succeeded = infoWriter.removeLinks(document) && plainWriter.removeLinks(document)
                && writeRow(document, pending == &toInsert);
            removed.append(document);
        }
    }
    for (DcDocument* document : toDelete) {
        if (!succeeded)
            break;
        SQLiteDcDocument* handler = handlerFor(document->docType());
        succeeded = handler && plainWriter.removeLinks(document) && infoWriter.removeLinks(document);
        if (succeeded && m_unstored.contains(document)) {
            if (auto* asset = qobject_cast<DcDocAsset*>(document))
                deferFileRemoval(asset);
        } else if (succeeded) {
            succeeded = handler->remove(document);
        }
    }
    m_committing = false;
    const QList<DcDocAsset*> filesToRemove = std::exchange(m_filesToRemove, {});

    if (!succeeded || !m_connection.commit()) {
        failCommit();
        m_pendingDeleted.unite(toDelete);
        m_pendingNew.unite(toInsert);
        m_pendingModified.unite(toUpdate);
        return false;
    }

    for (DcDocument* document : std::as_const(inserted))
        m_unstored.remove(document);
    for (DcDocAsset* asset : filesToRemove)
        asset->removeFile();
    // All at once, removed and erased together: one by one, each removed receipt would search the
    // long lists of its category, person and tax case, and a partner of both would hear twice.
    QList<DcDocument*> leaving = removed;
    leaving.append(QList<DcDocument*>(toDelete.cbegin(), toDelete.cend()));
    DcDocument::unlinkEverything(leaving, true);
    for (DcDocument* document : toDelete) {
        forget(document);
        destroyDocument(document);
        // Notices raised while it was destroyed must not leave its address in a set.
        forget(document);
    }
    return true;
}

void StorageManagerSQLite::discardPending()
{
    m_pendingNew.clear();
    m_pendingModified.clear();
    m_pendingDeleted.clear();
    m_unstored.clear();
}

void StorageManagerSQLite::documentAdded(DcDocument* document)
{
    if (!document)
        return;
    m_pendingNew.insert(document);
    m_unstored.insert(document);
}

void StorageManagerSQLite::documentEdited(DcDocument* document)
{
    if (!document || m_pendingNew.contains(document))
        return;
    m_pendingModified.insert(document);
}

void StorageManagerSQLite::documentRemoved(DcDocument* document)
{
    if (!document)
        return;
    m_pendingNew.remove(document);
    if (document->deleteState() == DcDocument::Erase) {
        m_pendingDeleted.insert(document);
        m_pendingModified.remove(document);
        return;
    }
    m_pendingModified.insert(document);
}

QVariant StorageManagerSQLite::property(const QString& key, const QVariant& defaultValue)
{
    if (!m_connection.isOpen())
        return defaultValue;
    const OperationScope scope(*this);
    QSqlQuery query(m_connection);
    if (!query.prepare(QStringLiteral("SELECT propertyValue FROM Property WHERE propertyKey=:propertyKey;")))
        return defaultValue;
    query.bindValue(QStringLiteral(":propertyKey"), key);
    if (!query.exec() || !query.next())
        return defaultValue;
    return query.value(0);
}

bool StorageManagerSQLite::setProperty(const QString& key, const QVariant& value)
{
    if (!m_connection.isOpen())
        return false;
    const OperationScope scope(*this);
    QSqlQuery query(m_connection);
    if (!query.prepare(QStringLiteral("INSERT OR REPLACE INTO Property VALUES (:propertyKey,:propertyValue);")))
        return false;
    query.bindValue(QStringLiteral(":propertyKey"), key);
    query.bindValue(QStringLiteral(":propertyValue"), value);
    return query.exec();
}
