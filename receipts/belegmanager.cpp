/*
 * Sets up the document registry with its factories, view models and preview manager, then moves a
 * receipt database in and out beneath it. Storage comes first: a reference is accepted once the
 * registry reports storage state 2, and changing the database clears the reference, swaps the
 * storage, loads the documents and reads the kept JSON again. Target, JSON and watched document
 * describe one reference and are set together in setReferenceTarget. The instance functions do not
 * depend on the database; they probe numbered shared-memory blocks for other running receipt
 * managers.
 */
#include "belegmanager.h"

#include "applicationcolorscheme.h"
#include "bmmessage.h"
#include "bmstyle.h"
#include "dcdocbeleg.h"
#include "dcdocconverterjson.h"
#include "dcdockategorie.h"
#include "dcdocperson.h"
#include "dcdocsteuerfall.h"
#include "dcdocviewmodel.h"
#include "dcpreviewmanagerfile.h"
#include "dcviewmodelbeleg.h"
#include "dcviewmodelkategorie.h"
#include "dcviewmodelperson.h"
#include "dcviewmodelsteuerfall.h"
#include "directorysymbols.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "storagemanagersqlite.h"
#include "stylesheetmanager.h"
#include "systemwideinfo.h"
#include "validatedbuffer.h"

#include <QApplication>
#include <QWidget>

namespace {

// While the storage waits for a database that another program holds (up to five seconds), the pointer
// is busy. The windows are painted first and handed to the window system with the pointer before the
// wait: a box closed just before it would otherwise stay on the screen until the wait is over. No
// event is handled meanwhile.
void showStorageWait(bool waiting)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!waiting) {
        // Qt keeps override cursors on a stack. This takes off the one pushed by the call with
        // true, so the calls have to come in pairs or the pointer stays busy.
        QApplication::restoreOverrideCursor();
        return;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible())
            window->repaint();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QGuiApplication::sync();
}

// Instantiated per document class as an entry of the registry's factory table, which fixes the
// signature although the registry argument is unused. The caller gets the bare pointer.
template<typename Document> DcDocument* makeDocument(DcDocManager* /*registry*/, bool initNew)
{
    auto* document = new Document;
    if (initNew)
        document->initNew();
    return document;
}

} // namespace

// m_settings is given the address of m_docManager. The header declares m_docManager first, so it
// is built before the settings and destroyed after them.
BelegManager::BelegManager()
    : m_settings(&m_docManager)
{
    qRegisterMetaType<DcDocument*>("DcDocument*");
    loadProcessResources();

    m_docManager.factories().insert(DcDocument::DocTypeKategorie, &makeDocument<DcDocKategorie>);
    m_docManager.factories().insert(DcDocument::DocTypePerson, &makeDocument<DcDocPerson>);
    m_docManager.factories().insert(DcDocument::DocTypeBeleg, &makeDocument<DcDocBeleg>);
    m_docManager.factories().insert(DcDocument::DocTypeSteuerfall, &makeDocument<DcDocSteuerfall>);
    m_docManager.addViewModel(new DcViewModelKategorie(CategoryModel, categoryDocTypes()));
    m_docManager.addViewModel(new DcViewModelPerson(PersonModel, personDocTypes()));
    m_docManager.addViewModel(new DcViewModelBeleg(ReceiptModel, categoryDocTypes(), personDocTypes()));
    m_docManager.addViewModel(new DcViewModelSteuerfall(TaxCaseModel));

    connect(&m_docManager, &DcDocManager::storageShuttingDown, this, &BelegManager::storageShuttingDown);

    auto previewManager = std::make_unique<DcPreviewManagerFile>();
    previewManager->setPreviewSize(DcPreviewManager::PreviewSmall, QSize(200, 300));
    previewManager->setPreviewSize(DcPreviewManager::PreviewLarge, QSize(600, 900));
    const QPixmap dummy = BMStyle::pixmap(QStringLiteral("preview_dummy"));
    previewManager->setDefaultPixmap(dummy);
    previewManager->setPendingPixmap(dummy);
    const QString cacheDir = BmSettings::cacheDir();
    if (!cacheDir.isEmpty())
        previewManager->setCacheDir(cacheDir);
    m_docManager.setPreviewManager(std::move(previewManager));
}

BelegManager::~BelegManager()
{
    // The storage goes while the registry and this object's signal relay still work. The instance
    // block is given up afterwards, so a held block announces this receipt manager until the
    // database is closed.
    closeStorage();
    m_instanceBlock.reset();
    if (m_watchedDocument)
        disconnect(m_watchedDocument, nullptr, this, nullptr);
}

void BelegManager::closeStorage()
{
    // The reference document dies with the storage.
    if (m_watchedDocument) {
        // Cut before the storage is released, otherwise the destroyed handler and the modified
        // signal could run while the documents are being torn down.
        disconnect(m_watchedDocument, nullptr, this, nullptr);
        m_watchedDocument = nullptr;
    }
    m_referenceTarget = DcLinkTarget();
    if (!m_docManager.storageManager())
        return;
    delete m_docManager.releaseStorage();
    // The last save is the storage's own; what it could not write goes with it.
    if (!m_docManager.commitErrorText().isEmpty())
        BMMessage::show(nullptr, QStringLiteral("Änderungen nicht gespeichert"),
            BMMessage::saveFailedText(&m_docManager,
                QStringLiteral("Die Änderungen seit dem letzten erfolgreichen Speichern sind verloren.")),
            BMMessage::Warning);
}

void BelegManager::loadProcessResources()
{
    // The managers filled here are process-wide, while a BelegManager is built for one opening.
    // Without the flag a second opening would load everything again and append the stylesheet mode
    // once more.
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    ApplicationColorScheme::instance()->loadAdditionalDefinitions(QStringLiteral("BMColorDefs.ini"));
    MetricManager::instance()->loadSizeMapping(
        DirectorySymbols::applicationPath(QStringLiteral("SizeMappingBM.xml")), false);
    if (PixmapManager* pixmaps = PixmapManager::createInstance(1))
        pixmaps->loadImageMapping(DirectorySymbols::applicationPath(QStringLiteral("media/ImagesBM/ImagesBM.xml")));
    StylesheetManager::instance()->appendMode(1);
    BMStyle::ensureResources();
}

StorageManagerSQLite* BelegManager::createStorage(const QString& directory, int& code)
{
    auto storage = std::make_unique<StorageManagerSQLite>();
    // Has to be set before init, which opens the database and may already have to wait for it.
    storage->setWaitObserver(&showStorageWait);
    code = storage->init(directory, BmSettings::databaseFileName(), QStringLiteral(":/sql/createDatabase.sql"));
    // On failure the unique_ptr destroys the storage on return; on success release passes it to
    // the caller.
    if (code != 0)
        return nullptr;
    return storage.release();
}

int BelegManager::openDatabase(StorageManagerSQLite* storage)
{
    int code = 0;
    if (!storage)
        storage = createStorage(m_settings.dataDir(), code);
    // Nothing has been touched yet, so a failed opening leaves the attached storage, its documents
    // and the reference as they were.
    if (!storage)
        return code;
    // Copied because clearReference empties m_referenceJson.
    const QString keptJson = m_referenceJson;
    // The target points into the old storage's documents, so it is dropped before the swap. With
    // false the JSON is not read into the database that is about to go.
    clearReference(false);
    delete m_docManager.setStorage(storage);
    m_docManager.loadDocuments();
    // Comes after loadDocuments because reading is refused below storage state 2. The result is
    // ignored: a reference that no longer resolves does not make the opening fail.
    setReferenceFromJson(keptJson);
    return code;
}

// Checks the directory, then unsaved changes, then opens the new database and records its
// directory. A failure in any of these steps returns before openDatabase, so the attached storage
// is not replaced.
bool BelegManager::changeDataDir(const QString& directory, QString& errorText)
{
    const int status = m_settings.dataDirStatus(directory);
    if (status != BmSettings::DataDirUsable) {
        errorText = BmSettings::dataDirStatusText(status);
        return false;
    }
    // What is pending belongs to the open database; it is not given up for the new one, which is not
    // even opened then.
    if (m_docManager.storageManager() && !m_docManager.storage()) {
        // A storage manager is attached but storage() gives null, with the reason in
        // commitErrorText. Where no manager is attached the test is passed over, so a first
        // database can be opened.
        errorText = m_docManager.commitErrorText()
            + QStringLiteral(" Es wird weiter das bisherige Datenverzeichnis verwendet; Ihre Änderungen bleiben "
                             "erhalten.");
        return false;
    }
    int code = 0;
    std::unique_ptr<StorageManagerSQLite> storage(createStorage(directory, code));
    if (!storage) {
        errorText = databaseErrorText(code);
        return false;
    }
    // The new database counts only once its directory is recorded; otherwise it is closed again and
    // the open one stays. While the opener chooses the directory nothing can be recorded.
    if (!BmSettings::toBool(m_settings.value(BmSettings::UserDefDataDir, true))
        || m_settings.setDataDir(directory) != BmSettings::DataDirUsable) {
        // Closed explicitly before the unique_ptr destroys it. When UserDefDataDir is false, the
        // || above stops before setDataDir is called.
        storage->close();
        errorText = QStringLiteral("Das Datenverzeichnis konnte nicht gespeichert werden. Es wird weiter das "
                                   "bisherige Datenverzeichnis verwendet.");
        return false;
    }
    openDatabase(storage.release());
    return true;
}

// Code 101 gives the heading "Datenbankfehler (101):" and the sentence on the missing directory. A
// code without a case gets the heading alone.
QString BelegManager::databaseErrorText(int code)
{
    QString text = QStringLiteral("Datenbankfehler (%1):<br>").arg(code);
    switch (code) {
    case StorageManagerSQLite::NoDirectory:
        return text + QStringLiteral("Es ist kein Datenverzeichnis angegeben.");
    case 101:
        return text + QStringLiteral("Das Datenverzeichnis existiert nicht.");
    case 102:
        return text + QStringLiteral("Die Datenbank kann im angegebenen Verzeichnis nicht angelegt werden.");
    case 200:
        return text + QStringLiteral("Die Datenbank kann nicht geöffnet werden.");
    case 201:
        return text + QStringLiteral("Die Datenbank kann nicht geschrieben werden.");
    case 202:
        return text + QStringLiteral("Fehler bei einer Datenbankabfrage.");
    case 300:
        return text + QStringLiteral("Die Datenbank konnte nicht angelegt werden.");
    case StorageManagerSQLite::CreateInMemoryFailed:
        return text + QStringLiteral("Die Datenbank konnte nicht im Arbeitsspeicher angelegt werden.");
    case 302:
        return text + QStringLiteral("Die Datenbank konnte nicht bereinigt werden.");
    case 303:
        return text + QStringLiteral("Unbekannte Datenbankversion.");
    case 304:
        return text + QStringLiteral("Die Datenbank konnte nicht aktualisiert werden.");
    case StorageManagerSQLite::FileDamaged:
        // The call to arg binds tighter than the plus, so it fills the placeholder of the long
        // literal and not one in text.
        return text
            + QStringLiteral("Die Datei \"%1\" ist keine Belegdatenbank oder sie ist beschädigt: nicht alle Belege "
                             "können gelesen werden. Die Datei wurde nicht verändert; stellen Sie sie aus einer "
                             "Sicherung wieder her.")
                  .arg(BmSettings::databaseFileName());
    case StorageManagerSQLite::FileBusy:
        return text
            + QStringLiteral("Die Datei \"%1\" wird gerade von einem anderen Programm verwendet. Die Datei wurde "
                             "nicht verändert; schließen Sie das andere Programm oder warten Sie einen Moment und "
                             "versuchen Sie es dann erneut.")
                  .arg(BmSettings::databaseFileName());
    case 320:
        return text
            + QStringLiteral("Die Datei \"%1\" ist keine Belegdatenbank oder sie ist beschädigt, daher kann sie nicht "
                             "geöffnet werden. Die Datei wurde nicht verändert; stellen Sie sie aus einer Sicherung "
                             "wieder her.")
                  .arg(BmSettings::databaseFileName());
    case 321:
    case 22000:
    case 22001:
    case 22002:
        return text
            + QStringLiteral("Die Datenbank einer älteren Programmversion konnte nicht vollständig auf den aktuellen "
                             "Stand gebracht werden; sie ist vermutlich beschädigt. Die Datei bleibt auf dem Stand "
                             "des letzten erfolgreichen Aktualisierungsschritts; beim nächsten Öffnen wird die "
                             "Aktualisierung dort fortgesetzt. Schlägt sie erneut fehl, stellen Sie die Datei aus "
                             "einer Sicherung wieder her.");
    // The version constant doubles as a result code. Case labels must differ, so giving it a value
    // used above, such as 300 or 320, would stop the switch from compiling.
    case StorageManagerSQLite::cDatabaseVersion:
        return text
            + QStringLiteral("Die Vorlage für eine neue Datenbank fehlt. Bitte installieren Sie das Programm neu.");
    default:
        return text;
    }
}

QList<int> BelegManager::categoryDocTypes()
{
    return { DcDocument::DocTypeKategorie, DcDocument::DocTypeStandardKategorie };
}

QList<int> BelegManager::personDocTypes()
{
    return { DcDocument::DocTypePerson, DcDocument::DocTypeInstitution };
}

QString BelegManager::instanceName(int number)
{
    return QStringLiteral("BelegManagerInstance") + QString::number(number);
}

// Probes the blocks in ascending order. With Missing wanted, blocks 0 and 1 present and 2 missing,
// the result is 2. With Present wanted and block 0 being the own one, the search starts at 1.
int BelegManager::firstInstance(SharedMemorySegment::Presence wanted, const QString& ownKey)
{
    for (int number = 0; number < 10; ++number) {
        const QString name = instanceName(number);
        if (!ownKey.isEmpty() && SystemWideInfo::makeKey(name) == ownKey)
            continue;
        const SharedMemorySegment::Presence presence = SystemWideInfo(name).presence();
        if (presence == wanted)
            return number;
        if (presence == SharedMemorySegment::Presence::Unknown)
            return -1;
    }
    return -1;
}

int BelegManager::findFreeInstance() const
{
    // A number whose block nobody can tell about is not taken as free.
    return firstInstance(SharedMemorySegment::Presence::Missing, QString());
}

void BelegManager::publishInstance()
{
    // If no number can be had, the instance number and block stay as they were and nothing is
    // published.
    const int number = findFreeInstance();
    if (number < 0)
        return;
    m_instanceNumber = number;
    m_instanceBlock = std::make_unique<SystemWideInfo>(instanceName(number));
    QString title;
    if (QWidget* window = QApplication::activeWindow())
        title = window->windowTitle();
    // Another receipt manager that took the same number first keeps it; this one then holds none.
    m_instanceBlock->publish(ValidatedBuffer(title));
}

bool BelegManager::otherInstanceRunning() const
{
    // Where nobody can tell, no other receipt manager is claimed.
    const QString ownKey = m_instanceBlock ? m_instanceBlock->key() : QString();
    // The own block is left out, otherwise this receipt manager would find itself. Number 0 is a
    // valid find, hence the comparison with >= 0.
    return firstInstance(SharedMemorySegment::Presence::Present, ownKey) >= 0;
}

QString BelegManager::windowTitle() const
{
    QString title = QStringLiteral("BelegManager");
    if (otherInstanceRunning())
        title += QStringLiteral(" - anderer Belegmanager bereits geöffnet");
    return title;
}

// Storage outranks the reference: below or above storage state 2 the answer is 0 even with a
// target set. A target without info text gives 1, the same as no target, so isLinking is false for
// it.
int BelegManager::referenceState() const
{
    if (m_docManager.storageState() != 2)
        return 0;
    return referenceTargetState() == 2 ? 2 : 1;
}

int BelegManager::referenceTargetState() const
{
    if (m_referenceTarget.isNull())
        return 0;
    return m_referenceTarget.hasInfo() ? 2 : 1;
}

bool BelegManager::setReferenceFromJson(const QString& json)
{
    // Leaves before the JSON is read, so neither the documents nor the present reference change.
    if (referenceState() == 0)
        return false;
    if (!json.isEmpty()) {
        DcDocConverterJson converter(&m_docManager, 0, 0);
        const QJsonParseError result = converter.fromJson(json);
        const DcLinkTarget target = converter.referenceTarget();
        // A parse without error is not enough: the JSON may name no target, or one without a
        // document. Documents that fromJson has read are not taken back here when the target
        // fails.
        if (result.error == QJsonParseError::NoError && !target.isNull() && target.document()) {
            setReferenceTarget(target, json);
            return true;
        }
    }
    setReferenceTarget(DcLinkTarget(), QString());
    // Empty and unusable text both clear the reference; the result tells them apart, true for
    // empty and false for unusable.
    return json.isEmpty();
}

void BelegManager::setReferenceTarget(const DcLinkTarget& target, const QString& json)
{
    // The old connections go first. If the same document were set twice, its notifyModified would
    // otherwise be relayed twice.
    if (m_watchedDocument)
        disconnect(m_watchedDocument, nullptr, this, nullptr);
    m_referenceJson = json;
    m_referenceTarget = target;
    if (DcDocViewModel* receipts = m_docManager.viewModel(ReceiptModel))
        receipts->setLinkTarget(target);
    m_watchedDocument = target.document();
    if (m_watchedDocument) {
        connect(m_watchedDocument, &DcDocument::notifyModified, this, &BelegManager::referenceLinkTargetModified);
        // Keeps the raw pointer from dangling when the document is destroyed while it is still the
        // reference. Because this is the context object, the disconnect calls above also remove
        // the lambda. The JSON stays, and no change signal is emitted.
        connect(m_watchedDocument, &QObject::destroyed, this, [this]() {
            m_watchedDocument = nullptr;
            m_referenceTarget = DcLinkTarget();
        });
    }
    // Emitted last, so that slots asking the core find the new target and JSON.
    Q_EMIT referenceLinkTargetChanged();
}

void BelegManager::clearReference(bool readAgain)
{
    // The JSON has to be read before setReferenceTarget empties it. The parse result does not
    // matter, as the reference is dropped either way.
    if (readAgain && !m_referenceJson.isEmpty()) {
        DcDocConverterJson converter(&m_docManager, 0, 0);
        converter.fromJson(m_referenceJson);
    }
    setReferenceTarget(DcLinkTarget(), QString());
}

QString BelegManager::linkedDocumentsToJson() const
{
    if (!m_watchedDocument)
        return QString();
    // The converter takes a non-const registry although this method is const; here it is used to
    // write JSON, not to read it.
    DcDocConverterJson converter(const_cast<DcDocManager*>(&m_docManager), 0, 0);
    converter.addDocument(m_watchedDocument);
    converter.addDocuments(m_watchedDocument->linkedDocuments(DcDocument::DocTypeBeleg));
    converter.setLinkedDocTypes({ DcDocument::DocTypeBeleg });
    return converter.toJson(1);
}
