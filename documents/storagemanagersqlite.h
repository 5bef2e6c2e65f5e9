#pragma once

#include "dcstoragemanager.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

class SQLiteDcDocument;
class SQLiteLink;

// The storage of the receipt manager: one SQLite file in the data directory. A new file is made by the
// create script; an older file is upgraded step by step to the schema this program writes, each step in
// one transaction, so a failed step leaves the file as the last good step left it. A file that is newer
// or of no known version is never written. Every opened file gets the indexes of its link tables and has
// uuids that older programs stored in upper case written in lower case, so the statements find them.
// Document changes collect in three pending sets and reach the file only on commit, which is one
// transaction: all of it is written or, when any write fails, nothing and every change stays pending,
// and commitErrorText() tells the user why. A write that changes no row although the row is stored
// (the update or delete of a stored document, the delete of a link, plain or with info) counts as a
// failed one. Every statement is prepared and bound. A file that another program holds locked is
// waited for up to five seconds per statement; a commit's transaction begins as a write, so that it
// also waits for another program's write to end. A file that SQLite opens only for reading (a newer
// format's write version) is not opened.
class StorageManagerSQLite : public DcStorageManager
{
public:
    // Result codes of opening.
    enum Result
    {
        Success = 0,
        NoDirectory = 100,
        DirectoryMissing = 101,
        DirectoryNotWritable = 102,
        OpenFailed = 200,
        // The file exists but cannot be written: its permissions, or a format whose write version
        // SQLite does not know (it opens such a file only for reading).
        FileNotWritable = 201,
        // The file is no SQLite database, or a page of one of its tables or indexes is damaged.
        FileDamaged = 203,
        // Another program holds the file locked; nothing was read or written.
        FileBusy = 204,
        CreateFailed = 300,
        CreateInMemoryFailed = 301,
        PurgeFailed = 302,
        VersionUnknown = 303,
        VersionWrong = 304,
    };

    // The schema version this program writes; also the result of opening without a create script.
    static constexpr int cDatabaseVersion = 22003;

    StorageManagerSQLite();
    ~StorageManagerSQLite() override;

    // Opens or creates directory/fileName; 0 on success, else a result code or the version at which an
    // upgrade step stopped (320, 321, 22000, 22001, 22002). An existing file is checked whole, tables
    // and indexes, before anything is written to it: a damaged one is left as it is, and one that
    // another program holds locked is told apart from a damaged one, also when the lock stops an
    // upgrade step.
    int init(const QString& directory, const QString& fileName, const QString& createScript);
    // As init; with inMemory the database lives in memory and is always made by the create script.
    int initInMemory(const QString& directory, const QString& fileName, const QString& createScript, bool inMemory);

    QSqlDatabase& database() { return m_connection; }
    QString dataDirectory() const { return m_dataDirectory; }
    QString databasePath() const { return m_databasePath; }

    bool close() override;
    bool loadAll(QList<DcDocument*>& documents) override;
    DcDocAsset* createAsset(int targetDocType) override;
    bool commit() override;
    void documentAdded(DcDocument* document) override;
    void documentRemoved(DcDocument* document) override;
    void documentEdited(DcDocument* document) override;
    QVariant property(const QString& key, const QVariant& defaultValue) override;
    bool setProperty(const QString& key, const QVariant& value) override;
    void discardPending() override;
    QString commitErrorText() const override { return m_commitErrorText; }

    // Told true when an operation of the storage (opening, loading, a commit, a property) starts to
    // wait for a file another program holds locked, and false once that operation has ended; at most
    // one true per operation.
    using WaitObserver = std::function<void(bool waiting)>;
    void setWaitObserver(WaitObserver observer) { m_waitObserver = std::move(observer); }
    const WaitObserver& waitObserver() const { return m_waitObserver; }

    // The stored schema version: -1 without an open connection, 0 for a file without version record.
    int databaseVersion();
    // Brings an existing file up to cDatabaseVersion; 0 or a result code.
    int upgradeDatabase();
    // Runs the pieces of the script (split at ";") one after another; false at the first failing piece.
    // With ownTransaction the script's transaction pieces are left out and the caller's transaction
    // holds the whole script.
    bool runScript(const QString& resourcePath, bool ownTransaction = false);

    SQLiteDcDocument* handlerFor(int docType) const;
    // Writes the uuids that an older program stored in upper case in lower case, unless the file is
    // known to hold none; tried once per opened file, in one transaction that changes nothing when it
    // fails. False only when that try failed.
    bool ensureLowerCaseUuids();
    // While a commit runs, a file document's file is removed only once the commit has reached the
    // file: true, and the removal is noted. Outside a commit false, and the caller removes the file.
    bool deferFileRemoval(DcDocAsset* asset);
    // A file document's file found no room on the disk in the running commit: a failed commit that
    // SQLite gives no reason for names the full disk.
    void noteFileLackedRoom() { m_fileLackedRoom = true; }

private:
    enum class OpenMode
    {
        File,
        InMemoryOption,
    };
    int open(
        const QString& directory, const QString& fileName, const QString& createScript, OpenMode mode, bool inMemory);
    enum class StepResult
    {
        Done,
        Failed,
        // Another program held the file locked; nothing was changed.
        Busy,
    };
    // Runs the scripts in one transaction and checks the version reached; rolls back on failure.
    StepResult runStep(const QStringList& scripts, int targetVersion);
    void createHandlers();
    // The statements in one transaction; nothing changed on failure.
    bool runInTransaction(const char* const* statements, std::size_t count);
    // Indexes of the link tables; one transaction, nothing changed on failure.
    bool addLinkIndexes();
    // Success when every page of the open file, tables and indexes, is sound; else FileDamaged, or
    // FileBusy when another program holds the file locked.
    Result checkFile();
    // Begins the commit's transaction as a write: SQLite waits for another program's write lock only
    // while a transaction holds no read lock yet, and a transaction that begins with a read would
    // fail at its first write at once.
    bool beginWrite();
    // Keeps the reason of a failed commit for the user, from the connection's latest result code,
    // and rolls the commit back. A failure that is no lock, no full disk and no unreachable file is
    // looked into by a full check of the file, which tells a damaged file.
    void failCommit();
    // Whether the full check of the open file finds a damaged page, a damaged record or an index
    // that does not match its table.
    bool fileIsDamaged();
    // SQLite's wait for a locked file, which tells the observer.
    static int waitForLock(void* storage, int count);
    // Every public operation runs in one: the observer's wait ends with the outermost.
    class OperationScope;
    friend class OperationScope;
    void forget(DcDocument* document);

    QSet<DcDocument*> m_pendingNew;
    QSet<DcDocument*> m_pendingModified;
    QSet<DcDocument*> m_pendingDeleted;
    // Documents told as added that have no row yet: an update or delete of them writes no row.
    QSet<DcDocument*> m_unstored;
    bool m_committing = false;
    bool m_fileLackedRoom = false;
    // Known to hold no upper-case uuids, or the tidy-up was tried.
    bool m_uuidsLowerCase = false;
    QList<DcDocAsset*> m_filesToRemove;
    QString m_commitErrorText;
    QMap<int, SQLiteDcDocument*> m_handlers;
    std::unique_ptr<SQLiteDcDocument> m_labelHandler;
    QString m_dataDirectory;
    QString m_databasePath;
    QSqlDatabase m_connection;
    WaitObserver m_waitObserver;
    int m_operationDepth = 0;
    bool m_waitShown = false;
    QElapsedTimer m_lockWait;
    // A statement of the current upgrade step gave up waiting for another program's lock.
    bool m_lockGivenUp = false;
};
