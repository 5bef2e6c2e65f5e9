#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

namespace SharedMemorySegment {
enum class Presence;
}

class ModeInfos;
class TaxFileManager;
class TaxFileStorage;
struct TaxFileRenameResult;

// One tax-case file as the hub shows it. Owned by the manager that created it; the same object stays in
// use across refreshes while its storage keeps delivering its id.
class TaxFile : public QObject
{
    Q_OBJECT

public:
    TaxFile(TaxFileManager* owner, const QString& id);

    QString id() const { return m_id; }
    void setId(const QString& id) { m_id = id; }
    // The stored path: relative to the storage folder (folder storage) or absolute (recent files).
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& filePath) { m_filePath = filePath; }
    QString path(bool asStored) const;

    QString name() const { return m_name; }
    QString mode() const { return m_mode; }
    QDateTime created() const { return m_created; }
    QDateTime modified() const { return m_modified; }
    QString displayId() const { return m_displayId; }
    QString taxNumber() const { return m_taxNumber; }
    QString companyName() const { return m_companyName; }
    QString comment() const { return m_comment; }
    QDateTime elsterTransferTime() const { return m_elsterTransferTime; }
    QDateTime elsterBescheidTime() const { return m_elsterBescheidTime; }
    // False when the last reading of the quick-view values failed (the file could not be opened or is
    // damaged): the empty values then say nothing about the file.
    bool quickViewReadable() const { return m_quickViewReadable; }

    QString displayName() const;
    bool exists() const;
    // Whether the tax-return program has the file at the path open in a window now, has not, or nobody
    // can tell: the one way the hub asks. waitMs is how long the question may wait for the lock of the
    // blocks (SharedMemorySegment::lockWaitMs; noLockWait on a window's thread that looks again and
    // again): a lock that cannot be had in that time answers that nobody can tell.
    static SharedMemorySegment::Presence openElsewhere(const QString& path, int waitMs);
    SharedMemorySegment::Presence openElsewhere(int waitMs) const { return openElsewhere(path(false), waitMs); }
    // What the hub says where nobody can tell whether the file is open elsewhere: the same first
    // sentence, what is not done therefore (the consequence), and the advice to try again.
    static QString cannotTellWhetherOpenText(const QString& consequence);
    TaxFileStorage* storage() const;
    bool loadInfo();

    void setElsterTransferTime(const QString& text);
    void setElsterBescheidTime(const QString& text);

Q_SIGNALS:
    void needWrite();
    void needPurge();
    void taxFileDataChanged(const QString& taxFileId);

private:
    friend class TaxFileManager;
    friend class TaxFileStorage;
    friend TaxFileRenameResult renameTaxFileOnDisk(TaxFile*, const QString&, const ModeInfos*);

    TaxFileManager* m_manager = nullptr;
    QString m_id;
    QString m_name;
    QDateTime m_created;
    QDateTime m_modified;
    QString m_filePath;
    QString m_mode;
    QString m_displayId;
    QString m_taxNumber;
    QString m_companyName;
    QString m_comment;
    QDateTime m_elsterTransferTime;
    QDateTime m_elsterBescheidTime;
    bool m_quickViewReadable = true;
};
