#pragma once

#include "bmsettings.h"
#include "dcdocmanager.h"
#include "dclinktarget.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class DcDocument;
class StorageManagerSQLite;
class SystemWideInfo;
namespace SharedMemorySegment {
enum class Presence;
}

// The core of one opening of the receipt manager. It embeds the document registry and the settings,
// opens and changes the receipt database, holds the reference target with which the opener asks the
// user to link receipts, and announces the running receipt manager to other processes through one of
// the shared-memory blocks "BelegManagerInstance0" ... "BelegManagerInstance9".
//
// Every widget of the receipt manager reaches the documents through docManager(). GUI thread only.
// Destruction commits what is pending, closes and destroys the storage and frees the instance block.
class BelegManager : public QObject
{
    Q_OBJECT

public:
    BelegManager();
    ~BelegManager() override;

    DcDocManager* docManager() { return &m_docManager; }
    BmSettings* settings() { return &m_settings; }

    // Attaches a storage (the core takes it; null opens one on the data directory), loads the
    // documents and applies the kept reference again. 0 or the storage's result code.
    int openDatabase(StorageManagerSQLite* storage);
    // A storage opened on the database file of the directory, owned by the caller; null with the code.
    static StorageManagerSQLite* createStorage(const QString& directory, int& code);
    // Switches to another data directory. On failure the open database stays and errorText says why.
    bool changeDataDir(const QString& directory, QString& errorText);
    static QString databaseErrorText(int code);

    // Takes the first free instance number and publishes its block with the active window's title.
    void publishInstance();
    // Whether another receipt manager holds an instance block.
    bool otherInstanceRunning() const;
    int instanceNumber() const { return m_instanceNumber; }
    static QString instanceName(int number);
    // "BelegManager", with a note when another receipt manager is open.
    QString windowTitle() const;

    // 0 without storage, 2 with storage and a reference carrying an info text, else 1.
    int referenceState() const;
    // The window links receipts with the reference (state 2): the table's link column and the bars'
    // link commands are at work.
    bool isLinking() const { return referenceState() == 2; }
    // 0 for a null uuid, 1 for a target without info text, 2 with one.
    int referenceTargetState() const;
    // The numbers of the document models the core registers, for DcDocManager::viewModel().
    static constexpr int ReceiptModel = 2;
    static constexpr int CategoryModel = 3;
    static constexpr int PersonModel = 4;
    static constexpr int TaxCaseModel = 5;

    static QList<int> categoryDocTypes();
    static QList<int> personDocTypes();
    DcLinkTarget referenceTarget() const { return m_referenceTarget; }
    QString referenceJson() const { return m_referenceJson; }

    // Reads the opener's reference JSON (documents it carries are created or updated). True when the
    // text is empty or its target resolves; otherwise the receipt manager is left without reference.
    bool setReferenceFromJson(const QString& json);
    void setReferenceTarget(const DcLinkTarget& target, const QString& json);
    // Drops the reference; with readAgain the kept JSON is read once more first, which puts the
    // documents it carries back into the state the opener sent.
    void clearReference(bool readAgain);
    // The reference document followed by its linked receipts, compact; "" when no reference document
    // is watched.
    QString linkedDocumentsToJson() const;

Q_SIGNALS:
    void referenceLinkTargetChanged();
    void referenceLinkTargetModified();
    void storageShuttingDown();

private:
    static void loadProcessResources();
    int findFreeInstance() const;
    // The first instance number, from 0 on and leaving out the block of the given key, whose block is
    // as asked (present or missing); -1 where none is, and as soon as nobody can tell about a block:
    // the lock that could not be had is the same for every number, and each would wait for it again.
    static int firstInstance(SharedMemorySegment::Presence wanted, const QString& ownKey);
    void closeStorage();

    DcDocManager m_docManager;
    BmSettings m_settings;
    DcLinkTarget m_referenceTarget;
    DcDocument* m_watchedDocument = nullptr;
    QString m_referenceJson;
    std::unique_ptr<SystemWideInfo> m_instanceBlock;
    int m_instanceNumber = -1;
};
