#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class DcDocManager;

// The receipt manager's settings, addressed by a numeric key id, and the rules of its data directory.
// Most settings live in the configuration section "BelegManager"; the database version lives in the
// property table of the open database. Values travel as text: callers convert them (to bool with the
// rule that "", "0" and "false" are false).
//
// The data directory is the stored one unless the opener gave a writable override, which lives only
// as long as this object.
class BmSettings : public QObject
{
    Q_OBJECT

public:
    enum Key : int
    {
        DataDir = 0,
        FilterCompactLayout = 2,
        CompactLayoutWidth = 3,
        ColumnNameWidth = 4,
        DatabaseVersion = 5,
        Helpfile = 6,
        UserDefDataDir = 7,
        UserDefFilter = 8,
        CompactFilterWidth = 9,
        ExpandedFilterWidth = 10,
    };

    // Status of a data directory.
    enum DataDirStatus : int
    {
        DataDirUsable = 0,
        DataDirNotChosen = 1,
        DataDirMissing = 2,
        DataDirIsDocumentsFolder = 3,
    };

    // The document manager is not owned; the database key is stored through it.
    explicit BmSettings(DcDocManager* docManager);
    ~BmSettings() override;

    // The value as text; an invalid value for an unknown id and for the database key without an open
    // database.
    QVariant value(int keyId, const QVariant& defaultValue = QVariant()) const;
    // Stores the value as text; an unknown id stores nothing.
    void setValue(int keyId, const QVariant& value);

    // The override when there is one, else the stored data directory.
    QString dataDir() const;
    // Status of the path; an empty path checks dataDir().
    int dataDirStatus(const QString& path) const;
    static QString dataDirStatusText(int status);
    // Stores a new data directory (only while the user chooses it) and answers its status.
    int setDataDir(const QString& path);
    // An empty path clears the override; otherwise a writable directory becomes the override. False,
    // override unchanged, for a directory that cannot be written.
    bool setOverrideDataDir(const QString& path);
    QString overrideDataDir() const { return m_overrideDataDir; }

    // "<MYDOCUMENTS>/BelegManager-Daten", expanded and absolute.
    static QString defaultDataDir();
    static QString databaseFileName();
    // The preview cache folder "BelegManagerCache" inside the user's private temporary folder.
    static QString cacheDir();
    // A folder of this user only (mode 0700) for temporary files of the receipt manager; created when
    // missing. Empty when no such folder can be had; where it or a folder above it was refused as not
    // the user's alone (PrivateFolder), refusal then says which and what to do.
    static QString privateTempDir(QString* refusal = nullptr);
    // Whether a file can be created in the directory. A test file that existed before keeps its
    // content; one made for the test is removed again.
    static bool isWritableDir(const QString& directory);

    // The bool rule of the settings texts.
    static bool toBool(const QVariant& value);

private:
    static QString absolutePath(const QString& path);

    DcDocManager* m_docManager = nullptr;
    QString m_dataDir;
    QString m_overrideDataDir;
};
