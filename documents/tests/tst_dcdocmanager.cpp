/*
 * Checks how DcDocManager connects documents, view models and a storage, using an in-memory
 * storage that records the calls it receives. A registered document goes to the model for its type
 * and to the storage, and its later change notices reach both. Deleting only marks a document and
 * keeps it registered, while releasing the storage destroys all documents and empties the models.
 * init() sets up factories and models before the storage is attached, and cleanup() releases the
 * storage while it still exists.
 */
#include "dcassetexternal.h"
#include "dcassetfilesystem.h"
#include "dcdocasset.h"
#include "dcdocbeleg.h"
#include "dcdockategorie.h"
#include "dcdoclabel.h"
#include "dcdocmanager.h"
#include "dcdocperson.h"
#include "dcdocsteuerfall.h"
#include "dcstoragemanager.h"
#include "dcviewmodelbeleg.h"
#include "dcviewmodelkategorie.h"
#include "dcviewmodelperson.h"
#include "dcviewmodelsteuerfall.h"
#include "memorystorage.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using TestDocuments::makeDocument;
using TestDocuments::MemoryStorage;

class TestDcDocManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void createsThroughFactoriesAndStorage();
    void modelsByNumber();
    void addedDocumentsReachModelsAndStorage();
    void deleteTakesTheFileDocumentsAlong();
    void deletingAFileDocumentTouchesOnlyIt();
    void deletedDocumentStaysRegistered();
    void firstRegisteredUuidWins();
    void newStorageReleasesTheOldOne();
    void destroyedDocumentLeavesRegistryAndModels();
    void withoutStorage();
    void loadsOnce();
    void emptyDatabaseLoadsAgain();
    void noticesReachTheStorage();
    void releaseCommitsClosesAndDestroys();
    void propertiesAndCopy();

private:
    DcDocument* add(int docType, const QString& name);

    std::unique_ptr<QTemporaryDir> m_directory;
    std::unique_ptr<MemoryStorage> m_storage;
    std::unique_ptr<DcDocManager> m_registry;
    // Watches the receipt model for the whole test and reports breaches of the item model rules as
    // test failures, so each change to that model is checked along the way.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestDcDocManager::init()
{
    m_directory = std::make_unique<QTemporaryDir>();
    QVERIFY(m_directory->isValid());
    m_storage = std::make_unique<MemoryStorage>(m_directory->path());
    m_registry = std::make_unique<DcDocManager>();
    // As the receipt manager sets it up.
    m_registry->factories().insert(1, &makeDocument<DcDocKategorie>);
    m_registry->factories().insert(2, &makeDocument<DcDocPerson>);
    m_registry->factories().insert(3, &makeDocument<DcDocBeleg>);
    m_registry->factories().insert(7, &makeDocument<DcDocSteuerfall>);
    // The first argument is the number for viewModel(), which is not the document type. Categories
    // (type 1) appear in model 3, persons (2) in model 4, receipts (3) in model 2 and tax cases
    // (7) in model 5.
    m_registry->addViewModel(new DcViewModelKategorie(3, { 1, 8 }));
    m_registry->addViewModel(new DcViewModelPerson(4, { 2, 5 }));
    m_registry->addViewModel(new DcViewModelBeleg(2, { 1, 8 }, { 2, 5 }));
    m_registry->addViewModel(new DcViewModelSteuerfall(5));
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_registry->viewModel(2), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // setStorage() returns the storage attached before, which is none on this first call.
    QCOMPARE(m_registry->setStorage(m_storage.get()), nullptr);
}

void TestDcDocManager::cleanup()
{
    // The tester refers to a model reached through the registry, so it goes first. The registry
    // may be missing if init() stopped at its directory check, hence the test before the release.
    // The release must come before m_storage is reset, because it commits and closes that storage.
    m_tester.reset();
    if (m_registry)
        m_registry->releaseStorage();
    m_registry.reset();
    m_storage.reset();
    m_directory.reset();
}

DcDocument* TestDcDocManager::add(int docType, const QString& name)
{
    // The type must have a factory. Such a document comes without uuid or timestamps, which is why
    // initNew() follows before it is registered.
    DcDocument* document = m_registry->createDocument(docType);
    document->initNew();
    document->setName(name);
    m_registry->addDocument(document);
    return document;
}

void TestDcDocManager::createsThroughFactoriesAndStorage()
{
    QCOMPARE(m_storage->docTypes(), (QList<int> { 1, 2, 3, 7 }));
    // Documents that are created but not registered belong to the caller, so the test holds them
    // in unique pointers.
    std::unique_ptr<DcDocument> category(m_registry->createDocument(1));
    QVERIFY(qobject_cast<DcDocKategorie*>(category.get()));
    QVERIFY(category->uuid().isNull());
    QVERIFY(!category->timestampCreated().isValid());
    // Type 5 has no factory, so the storage supplies a label. It comes ready with uuid and
    // timestamps, unlike the category from the factory above.
    std::unique_ptr<DcDocument> label(m_registry->createDocument(5));
    QVERIFY(qobject_cast<DcDocLabel*>(label.get()));
    QCOMPARE(label->docType(), 5);
    QVERIFY(!label->uuid().isNull());
    QVERIFY(label->timestampCreated().isValid());
    QVERIFY(label->timestampModified().isValid());
    std::unique_ptr<DcDocAsset> asset(m_registry->createAsset(3, true));
    QVERIFY(asset);
    QVERIFY(!asset->uuid().isNull());
    // The second argument decides whether the asset is initialised; with false it has no uuid yet.
    std::unique_ptr<DcDocAsset> plain(m_registry->createAsset(7, false));
    QVERIFY(plain->uuid().isNull());
    // Nothing of this is registered.
    QVERIFY(m_registry->documents().isEmpty());
    QVERIFY(m_storage->added.isEmpty());
}

void TestDcDocManager::modelsByNumber()
{
    QVERIFY(qobject_cast<DcViewModelBeleg*>(m_registry->viewModel(2)));
    QVERIFY(qobject_cast<DcViewModelKategorie*>(m_registry->viewModel(3)));
    QCOMPARE(m_registry->viewModel(1), nullptr);
    QCOMPARE(m_registry->viewModels().size(), 4);
}

void TestDcDocManager::addedDocumentsReachModelsAndStorage()
{
    DcDocument* beleg = add(3, QStringLiteral("Quittung"));
    DcDocument* category = add(1, QStringLiteral("Büro"));
    DcDocument* person = add(2, QStringLiteral("Max"));
    QCOMPARE(m_registry->documents(), (QList<DcDocument*> { beleg, category, person }));
    QCOMPARE(m_storage->added, (QList<DcDocument*> { beleg, category, person }));
    QCOMPARE(m_registry->viewModel(2)->documents(), QList<DcDocument*> { beleg });
    QCOMPARE(m_registry->viewModel(3)->documents(), QList<DcDocument*> { category });
    QCOMPARE(m_registry->viewModel(4)->documents(), QList<DcDocument*> { person });
    QVERIFY(m_registry->viewModel(5)->documents().isEmpty());

    // A second registration of the same document changes nothing.
    QVERIFY(m_registry->addDocument(beleg));
    QCOMPARE(m_registry->documents().size(), 3);
    QCOMPARE(m_storage->added.size(), 3);
    QCOMPARE(m_registry->viewModel(2)->rowCount(), 1);

    // Change notices reach the models.
    QAbstractItemModel* receipts = m_registry->viewModel(2);
    QSignalSpy changed(receipts, &QAbstractItemModel::dataChanged);
    beleg->setName(QStringLiteral("Rechnung"));
    // One rename must give exactly one change signal. Column 2 of the receipt model shows the
    // name.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(receipts->data(receipts->index(0, 2)).toString(), QStringLiteral("Rechnung"));
}

void TestDcDocManager::deleteTakesTheFileDocumentsAlong()
{
    DcDocument* beleg = add(3, QStringLiteral("Quittung"));
    DcDocAsset* first = m_registry->createAsset(3, true);
    DcDocAsset* second = m_registry->createAsset(3, true);
    m_registry->addDocument(first);
    m_registry->addDocument(second);
    beleg->link(first, true, true);
    // One file is attached with link(), the other as a link target with a text. Deletion has to
    // follow both kinds.
    beleg->linkTo(DcLinkTarget(second, QStringLiteral("Seite 2"), QString()), true);

    QList<DcDocument*> order;
    // The context object for the connections. It is declared after order and so destroyed before
    // it, which cuts the lambdas off before the list they refer to is gone. Cleanup changes these
    // documents later.
    QObject watcher;
    for (DcDocument* document : QList<DcDocument*> { beleg, first, second })
        connect(document, &DcDocument::notifyModified, &watcher, [&order](DcDocument* changed) {
            // A document may notify more than once while it is being deleted. Only the first
            // notice in deleted state is recorded, so the list gives the order of deletion: both
            // files, then the receipt.
            if (changed->deleteState() == DcDocument::Deleted && !order.contains(changed))
                order.append(changed);
        });
    // The receipt model's delete request is the way in.
    QAbstractItemModel* receipts = m_registry->viewModel(2);
    QVERIFY(receipts->setData(receipts->index(0, 3), QVariant(), Qt::UserRole + 2));
    QCOMPARE(order, (QList<DcDocument*> { first, second, beleg }));
    QCOMPARE(receipts->rowCount(), 0);
    // The row is gone from the model, but the three documents stay in the registry in deleted
    // state.
    QCOMPARE(m_registry->documents().size(), 3);
}

void TestDcDocManager::deletingAFileDocumentTouchesOnlyIt()
{
    DcDocument* beleg = add(3, QStringLiteral("Quittung"));
    DcDocAsset* asset = m_registry->createAsset(3, true);
    DcDocAsset* other = m_registry->createAsset(3, true);
    m_registry->addDocument(asset);
    m_registry->addDocument(other);
    beleg->link(asset, true, true);
    asset->link(other, true, true);
    // Deletion spreads from a receipt to its files, but not from a file to its partners. Both the
    // receipt and the second file linked to this one must stay live.
    QVERIFY(m_registry->deleteDocument(asset));
    QCOMPARE(asset->deleteState(), int(DcDocument::Deleted));
    QCOMPARE(other->deleteState(), int(DcDocument::Live));
    QCOMPARE(beleg->deleteState(), int(DcDocument::Live));
    QCOMPARE(m_registry->viewModel(2)->rowCount(), 1);
}

void TestDcDocManager::deletedDocumentStaysRegistered()
{
    DcDocument* beleg = add(3, QStringLiteral("Quittung"));
    QVERIFY(m_registry->deleteDocument(beleg));
    // Deleting again succeeds and changes nothing, and so does a null pointer further down. The
    // uuid still finds a deleted document, so callers have to look at its state.
    QVERIFY(m_registry->deleteDocument(beleg));
    QCOMPARE(beleg->deleteState(), int(DcDocument::Deleted));
    QCOMPARE(m_registry->documentByUuid(beleg->uuid()), beleg);
    QCOMPARE(m_registry->viewModel(2)->rowCount(), 0);
    QVERIFY(m_registry->deleteDocument(nullptr));
}

void TestDcDocManager::firstRegisteredUuidWins()
{
    DcDocument* first = add(1, QStringLiteral("A"));
    DcDocument* second = add(1, QStringLiteral("B"));
    // Gives both documents the same uuid after registration. The lookup returns the one registered
    // first; an unknown uuid gives null.
    second->setUuid(first->uuid());
    QCOMPARE(m_registry->documentByUuid(first->uuid()), first);
    QCOMPARE(m_registry->documentByUuid(QUuid::createUuid()), nullptr);
}

void TestDcDocManager::newStorageReleasesTheOldOne()
{
    DcDocument* beleg = add(3, QStringLiteral("Quittung"));
    DcDocument* category = add(1, QStringLiteral("Büro"));
    // The documents are linked so that each one is destroyed while a partner refers to it. Each
    // must still be destroyed exactly once.
    beleg->link(category, true, true);
    QSignalSpy destroyedBeleg(beleg, &QObject::destroyed);
    QSignalSpy destroyedCategory(category, &QObject::destroyed);
    QSignalSpy shuttingDown(m_registry.get(), &DcDocManager::storageShuttingDown);

    // A local object, so it has to be detached before the function returns. The release further
    // down does that; otherwise cleanup() would work on a storage that no longer exists.
    MemoryStorage next(m_directory->path());
    QCOMPARE(m_registry->setStorage(&next), m_storage.get());
    QCOMPARE(shuttingDown.size(), 1);
    QCOMPARE(destroyedBeleg.size(), 1);
    QCOMPARE(destroyedCategory.size(), 1);
    QVERIFY(m_registry->documents().isEmpty());
    for (DcDocViewModel* model : m_registry->viewModels())
        QCOMPARE(model->rowCount(), 0);
    QCOMPARE(m_registry->storageManager(), &next);
    QCOMPARE(next.docTypes(), (QList<int> { 1, 2, 3, 7 }));

    QCOMPARE(m_registry->releaseStorage(), &next);
    QCOMPARE(shuttingDown.size(), 2);
    // With no storage attached, a release returns null and emits no second shutdown signal.
    QCOMPARE(m_registry->releaseStorage(), nullptr);
    QCOMPARE(shuttingDown.size(), 2);
}

void TestDcDocManager::destroyedDocumentLeavesRegistryAndModels()
{
    DcDocument* first = add(3, QStringLiteral("A"));
    DcDocument* second = add(3, QStringLiteral("B"));
    // Goes past the registry on purpose. The registry and the models must drop the pointer by
    // themselves, or the uuid lookup below would run over a destroyed object.
    m_storage->destroyDocument(first);
    QCOMPARE(m_registry->documents(), QList<DcDocument*> { second });
    QCOMPARE(m_registry->viewModel(2)->documents(), QList<DcDocument*> { second });
    QCOMPARE(m_registry->documentByUuid(second->uuid()), second);
}

void TestDcDocManager::withoutStorage()
{
    DcDocManager registry;
    QCOMPARE(registry.storageState(), 0);
    QCOMPARE(registry.releaseStorage(), nullptr);
    QCOMPARE(registry.createDocument(5), nullptr);
    QCOMPARE(registry.createAsset(3, true), nullptr);
    // Without a storage the result is 0, not the default passed in. The default is used only when
    // a storage is attached and lacks the key, as propertiesAndCopy() shows with "missing".
    QCOMPARE(registry.property(QStringLiteral("databaseVersion"), 22003), QVariant(0));
    QVERIFY(!registry.setProperty(QStringLiteral("databaseVersion"), 1));
    QVERIFY(!registry.storage());
    QVERIFY(!registry.loadDocuments());
    QCOMPARE(m_registry->storageState(), 2);
}

void TestDcDocManager::loadsOnce()
{
    auto* beleg = new DcDocBeleg;
    beleg->initNew();
    auto* category = new DcDocKategorie;
    category->initNew();
    m_storage->toLoad = { category, beleg };
    QVERIFY(m_registry->loadDocuments());
    QCOMPARE(m_registry->documents(), (QList<DcDocument*> { category, beleg }));
    QCOMPARE(m_registry->viewModel(2)->documents(), QList<DcDocument*> { beleg });
    QCOMPARE(m_registry->viewModel(3)->documents(), QList<DcDocument*> { category });
    // Loaded documents already come from the storage, so they must not be handed to it again as
    // new ones.
    QVERIFY(m_storage->added.isEmpty());
    // Loaded documents are wired like added ones.
    beleg->setName(QStringLiteral("Quittung"));
    QCOMPARE(m_storage->log, QStringList { QStringLiteral("edited Quittung") });

    auto* late = new DcDocPerson;
    m_storage->toLoad = { late };
    // Loading is refused once documents are present. The registry does not take over this person,
    // so the test deletes it.
    QVERIFY(!m_registry->loadDocuments());
    QCOMPARE(m_registry->documents().size(), 2);
    delete late;
}

void TestDcDocManager::emptyDatabaseLoadsAgain()
{
    // A load that finds nothing succeeds and does not use up the one load that loadsOnce()
    // describes; the next call can still bring documents in.
    QVERIFY(m_registry->loadDocuments());
    auto* person = new DcDocPerson;
    m_storage->toLoad = { person };
    QVERIFY(m_registry->loadDocuments());
    QCOMPARE(m_registry->documents(), QList<DcDocument*> { person });
    QCOMPARE(m_registry->viewModel(4)->documents(), QList<DcDocument*> { person });
}

void TestDcDocManager::noticesReachTheStorage()
{
    DcDocument* beleg = add(3, QStringLiteral("Quittung"));
    DcDocAsset* asset = m_registry->createAsset(3, true);
    asset->setName(QStringLiteral("scan.pdf"));
    m_registry->addDocument(asset);
    beleg->link(asset, true, true);
    // Removes the entries of the preparation, so that the log holds the deletion alone. The file
    // comes before the receipt, and for each of them the edit is reported before the removal.
    m_storage->log.clear();
    m_registry->deleteDocument(beleg);
    QCOMPARE(m_storage->log,
        (QStringList { QStringLiteral("edited scan.pdf"), QStringLiteral("removed scan.pdf"),
            QStringLiteral("edited Quittung"), QStringLiteral("removed Quittung") }));
}

void TestDcDocManager::releaseCommitsClosesAndDestroys()
{
    DcDocument* beleg = add(3, QStringLiteral("Quittung"));
    DcDocument* category = add(1, QStringLiteral("Büro"));
    beleg->link(category, true, true);
    m_storage->log.clear();
    QStringList order;
    // The connection lasts beyond this function although order is a local list. The release in
    // this test detaches the storage, so the one in cleanup() emits no signal and does not reach
    // the lambda.
    connect(m_registry.get(), &DcDocManager::storageShuttingDown, this,
        [&order, this]() { order.append(QStringLiteral("shutting down, log ") + m_storage->log.join(',')); });
    connect(beleg, &QObject::destroyed, this, [&order]() { order.append(QStringLiteral("destroyed")); });
    QCOMPARE(m_registry->releaseStorage(), m_storage.get());
    // The log is still empty when the signal arrives, so listeners are told before the commit and
    // while the documents still exist.
    QCOMPARE(order, (QStringList { QStringLiteral("shutting down, log "), QStringLiteral("destroyed") }));
    // The partner's link change while the documents are destroyed reaches the storage no more.
    QCOMPARE(m_storage->log, (QStringList { QStringLiteral("commit"), QStringLiteral("close") }));
    QVERIFY(m_registry->documents().isEmpty());
    QCOMPARE(m_registry->viewModel(2)->rowCount(), 0);
    QCOMPARE(m_registry->viewModel(3)->rowCount(), 0);
    QCOMPARE(m_registry->storageState(), 0);
}

void TestDcDocManager::propertiesAndCopy()
{
    QVERIFY(m_registry->setProperty(QStringLiteral("accountID"), QStringLiteral("abc")));
    QCOMPARE(m_registry->property(QStringLiteral("accountID"), QString()).toString(), QStringLiteral("abc"));
    QCOMPARE(m_registry->property(QStringLiteral("missing"), 5).toInt(), 5);
    QVERIFY(m_registry->storage());
    // storage() reports the result of a commit, not just whether a storage is attached. After a
    // failure the error text must be filled.
    m_storage->commitResult = false;
    QVERIFY(!m_registry->storage());
    QVERIFY(!m_registry->commitErrorText().isEmpty());
    // The release at the end commits successfully and destroys the documents.
    m_storage->commitResult = true;

    DcDocument* beleg = add(3, QStringLiteral("Quittung"));
    DcDocument* category = add(1, QStringLiteral("Büro"));
    QVERIFY(!m_registry->copyToStorage(nullptr));
    MemoryStorage copy(m_directory->path());
    // Hands the registered documents to the other storage in their order and commits once there. A
    // null storage or a failed commit gives false.
    QVERIFY(m_registry->copyToStorage(&copy));
    QCOMPARE(copy.added, (QList<DcDocument*> { beleg, category }));
    QCOMPARE(copy.log, QStringList { QStringLiteral("commit") });
    copy.commitResult = false;
    QVERIFY(!m_registry->copyToStorage(&copy));
}

// The view models are tested through their item model interface alone, so no GUI application is
// needed.
QTEST_GUILESS_MAIN(TestDcDocManager)
#include "tst_dcdocmanager.moc"
