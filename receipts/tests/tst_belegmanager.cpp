// ctest-labels: widget;fault
#include "belegmanager.h"
#include "blocktesting.h"
#include "dcdocbeleg.h"
#include "dcdocconverterjson.h"
#include "dcdocviewmodel.h"
#include "receiptstestenvironment.h"
#include "storagemanagersqlite.h"
#include "systemwideinfo.h"
#include "validatedbuffer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Exercises the receipt manager's core object against real SQLite files: error codes and their
// texts, the reference handed over as JSON, commit on destruction, numbered instance blocks and
// moving to another data folder. One sandbox serves the whole program, and each test function
// works in a subfolder named after it, emptied again after every run. Tests that need documents
// get a seeded core from openCore, have referenceJson build the text an opener would pass, and
// feed it to setReferenceFromJson. The instance tests need no database; they occupy block names
// directly or through a second process.
class TestBelegManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void createStorage();
    void databaseErrorText_data();
    void databaseErrorText();
    void everyCodeHasText_data();
    void everyCodeHasText();
    void setsUpRegistryAndPreviews();
    void referenceFromJson_data();
    void referenceFromJson();
    void referenceWithoutStorage();
    void linkedDocumentsToJson();
    void clearReferenceRestoresTheCallersState();
    void destructionCommits();
    void instanceBlocks();
    void allInstanceBlocksTaken();
    void killedInstanceLeavesNoStaleBlock();
    void instanceBlocksNobodyCanTellAbout();
    void changeDataDir();
    void changeDataDirRefusals();

private:
    // A core on a fresh data folder with a tax case "Spende 2024" and receipts "A" and "B".
    std::unique_ptr<BelegManager> openCore(const QString& folderName);
    // Needs a core that holds "Spende 2024", as openCore leaves it; the document is used without a
    // null check.
    QString referenceJson(BelegManager& core, const QString& info) const;
    DcDocument* byName(BelegManager& core, const QString& name) const;

    // Shared by all test functions, so what one of them leaves outside its own m_folder is seen by
    // the next ones.
    TestSandbox m_sandbox;
    QString m_folder;
};

void TestBelegManager::initTestCase()
{
    // A failure here makes Qt Test skip every test function, so none of them runs without its
    // sandbox.
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
}

// Runs before every test function and every data row. The rows of one function get the same path,
// because only the function's name goes into it; cleanup has to empty it in between. The folder
// itself is not made here, which is why createStorage calls mkpath first.
void TestBelegManager::init()
{
    m_folder = m_sandbox.filePath(QString::fromLatin1(QTest::currentTestFunction()));
}

// The locals of a test function are gone by now, so its cores and storages no longer hold files in
// the folder. Without the removal the next row of referenceFromJson would find the database of the
// row before.
void TestBelegManager::cleanup()
{
    QDir(m_folder).removeRecursively();
}

// Opens or creates the database in a subfolder of m_folder and seeds it only once. Calling it
// again with the same name reopens the stored data, which destructionCommits relies on. Gives null
// where the storage cannot be opened, so callers check the result first.
std::unique_ptr<BelegManager> TestBelegManager::openCore(const QString& folderName)
{
    const QString folder = m_folder + QLatin1Char('/') + folderName;
    QDir().mkpath(folder);
    auto core = std::make_unique<BelegManager>();
    int code = -1;
    StorageManagerSQLite* storage = BelegManager::createStorage(folder, code);
    if (!storage)
        return nullptr;
    core->openDatabase(storage);
    DcDocManager* registry = core->docManager();
    // "Spende 2024" marks a database that is already seeded. Without this test a reopened folder
    // would get a second set of documents, and a renamed "A" would seem to be back.
    if (!byName(*core, QStringLiteral("Spende 2024"))) {
        // The numbers are document types: 7 is the tax case, 3 a receipt. The 3 returns wherever
        // linked receipts are asked for, as in setLinkedDocTypes and linkedDocuments.
        const QList<QPair<int, QString>> documents
            = { { 7, QStringLiteral("Spende 2024") }, { 3, QStringLiteral("A") }, { 3, QStringLiteral("B") } };
        for (const auto& [docType, name] : documents) {
            DcDocument* document = registry->createDocument(docType);
            document->initNew();
            document->setName(name);
            registry->addDocument(document);
        }
        // Stores the seed, so that later changes by a test can be told from the starting state.
        registry->storage();
    }
    return core;
}

// Returns the first document whose name matches exactly, in the registry's order, or null. The
// deletion state is not looked at, so a document marked as deleted is found as well if the
// registry still lists it.
DcDocument* TestBelegManager::byName(BelegManager& core, const QString& name) const
{
    for (DcDocument* document : core.docManager()->documents()) {
        if (document->name() == name)
            return document;
    }
    return nullptr;
}

// Builds the text an opener hands over: the link target, the reference document itself and the
// receipt type as the one that may be linked. The document's uuid therefore stands in the text
// twice, in the target and in the document. An empty info later gives reference state 1, any other
// text used here state 2.
QString TestBelegManager::referenceJson(BelegManager& core, const QString& info) const
{
    DcDocument* reference = byName(core, QStringLiteral("Spende 2024"));
    DcDocConverterJson converter(core.docManager(), 0, 0);
    converter.setReferenceTarget(
        DcLinkTargetUuid(reference->uuid(), reference->docType(), info, QStringLiteral("Spenden")));
    converter.addDocument(reference);
    converter.setLinkedDocTypes({ 3 });
    return converter.toJson(1);
}

void TestBelegManager::createStorage()
{
    // createStorage makes the file but not the folder; a missing folder ends in code 101, as the
    // second step shows.
    QVERIFY(QDir().mkpath(m_folder));
    // Starts at a value that is not the expected one, so the 0 below must have been set by the
    // call.
    int code = -1;
    std::unique_ptr<StorageManagerSQLite> storage(BelegManager::createStorage(m_folder, code));
    QVERIFY(storage);
    QCOMPARE(code, 0);
    QVERIFY(QFile::exists(m_folder + QStringLiteral("/BelegManager.db4")));
    // Closes the database, because the last part of this test opens the same file again.
    storage.reset();

    storage.reset(BelegManager::createStorage(m_folder + QStringLiteral("/fehlt"), code));
    QVERIFY(!storage);
    QCOMPARE(code, 101);

    // A damaged database file is reported, and the file is left as it was.
    QVERIFY(m_sandbox.writeFile(
        QDir(m_sandbox.root()).relativeFilePath(m_folder) + QStringLiteral("/kaputt/BelegManager.db4"),
        QByteArray(4096, 'x')));
    storage.reset(BelegManager::createStorage(m_folder + QStringLiteral("/kaputt"), code));
    QVERIFY(!storage);
    // Only some error is required here, not a certain code; the text below must still carry the
    // number that came back.
    QVERIFY(code != 0);
    QVERIFY(BelegManager::databaseErrorText(code).startsWith(QStringLiteral("Datenbankfehler (")));
    QFile damaged(m_folder + QStringLiteral("/kaputt/BelegManager.db4"));
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    QCOMPARE(damaged.readAll(), QByteArray(4096, 'x'));

    // A database of a newer program version is refused as unknown, and stays as it is.
    storage.reset(BelegManager::createStorage(m_folder, code));
    QVERIFY(storage);
    // The version is far above what the program writes, so the next opening takes the file for one
    // from a newer program.
    QVERIFY(storage->setProperty(QStringLiteral("databaseVersion"), 99999));
    // Released in a statement of its own: reset(createStorage(...)) evaluates its argument first,
    // so the second opening would otherwise happen while the first storage still holds the file.
    storage.reset();
    storage.reset(BelegManager::createStorage(m_folder, code));
    QVERIFY(!storage);
    QCOMPARE(code, 303);
    QCOMPARE(BelegManager::databaseErrorText(code),
        QStringLiteral("Datenbankfehler (303):<br>Unbekannte Datenbankversion."));
    QVERIFY(QFileInfo(m_folder + QStringLiteral("/BelegManager.db4")).size() > 0);
}

void TestBelegManager::databaseErrorText_data()
{
    // These rows pin the complete wording, so a changed message has to be changed here too. Codes
    // that need only some text are covered by everyCodeHasText.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("101") << 101 << QStringLiteral("Datenbankfehler (101):<br>Das Datenverzeichnis existiert nicht.");
    QTest::newRow("201") << 201
                         << QStringLiteral("Datenbankfehler (201):<br>Die Datenbank kann nicht geschrieben werden.");
    QTest::newRow("303") << 303 << QStringLiteral("Datenbankfehler (303):<br>Unbekannte Datenbankversion.");
    QTest::newRow("304") << 304
                         << QStringLiteral("Datenbankfehler (304):<br>Die Datenbank konnte nicht aktualisiert werden.");
    // A locked file is not damaged: the user tries again.
    QTest::newRow("file in use") << int(StorageManagerSQLite::FileBusy)
                                 << QStringLiteral(
                                        "Datenbankfehler (204):<br>Die Datei \"BelegManager.db4\" wird gerade "
                                        "von einem anderen Programm verwendet. Die Datei wurde nicht "
                                        "verändert; schließen Sie das andere Programm oder warten Sie "
                                        "einen Moment und versuchen Sie es dann erneut.");
    // A stopped upgrade keeps the steps that were done; the next opening goes on from there.
    const QString stopped = QStringLiteral(
        "Datenbankfehler (%1):<br>Die Datenbank einer älteren Programmversion konnte nicht vollständig auf den "
        "aktuellen Stand gebracht werden; sie ist vermutlich beschädigt. Die Datei bleibt auf dem Stand des letzten "
        "erfolgreichen Aktualisierungsschritts; beim nächsten Öffnen wird die Aktualisierung dort fortgesetzt. "
        "Schlägt sie erneut fehl, stellen Sie die Datei aus einer Sicherung wieder her.");
    // All four codes share one text and differ only in the number put in for %1; 321, for example,
    // gives "Datenbankfehler (321):<br>" and then the same sentences as 22000.
    for (int code : { 321, 22000, 22001, 22002 })
        QTest::newRow(qPrintable(QStringLiteral("upgrade stopped at %1").arg(code))) << code << stopped.arg(code);
}

void TestBelegManager::databaseErrorText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(BelegManager::databaseErrorText(code), text);
}

void TestBelegManager::everyCodeHasText_data()
{
    QTest::addColumn<int>("code");
    // Whether the code stands for a file that is no receipt database or is damaged.
    QTest::addColumn<bool>("damagedFile");
    // A new error code belongs in this list, or in the rows below if it stands for a damaged file;
    // otherwise nothing checks that it has a text.
    for (int code : { 100, 101, 102, 200, 201, 202, 204, 300, 301, 302, 303, 304, 321, 22000, 22001, 22002, 22003 })
        QTest::newRow(qPrintable(QString::number(code))) << code << false;
    QTest::newRow("unreadable table") << int(StorageManagerSQLite::FileDamaged) << true;
    QTest::newRow("no receipt database") << 320 << true;
}

void TestBelegManager::everyCodeHasText()
{
    QFETCH(int, code);
    QFETCH(bool, damagedFile);
    const QString prefix = QStringLiteral("Datenbankfehler (%1):<br>").arg(code);
    const QString text = BelegManager::databaseErrorText(code);
    QVERIFY(text.startsWith(prefix));
    // The prefix alone must not pass. For 303 the prefix is 26 characters long, so the text needs
    // more than 46; "Unbekannte Datenbankversion." adds 28 and is enough.
    QVERIFY2(text.size() > prefix.size() + 20, qPrintable(text));
    // Both kinds of damage must tell the user that the file is no receipt database or is damaged,
    // and that it was left alone. For the other codes it is not checked that these words are
    // absent.
    if (damagedFile) {
        QVERIFY(text.contains(QStringLiteral("keine Belegdatenbank oder sie ist beschädigt")));
        QVERIFY(text.contains(QStringLiteral("Die Datei wurde nicht verändert")));
    }
}

// Looks at a core on which no database was opened: view models, document types and previews have
// to be there from construction on.
void TestBelegManager::setsUpRegistryAndPreviews()
{
    BelegManager core;
    DcDocManager* registry = core.docManager();
    QCOMPARE(registry->viewModels().size(), 4);
    // The position in the list is not the model's number: the order is 3, 4, 2, 5. Code that goes
    // by position breaks if this order changes.
    QCOMPARE(registry->viewModels().at(0)->modelNumber(), 3);
    QCOMPARE(registry->viewModels().at(1)->modelNumber(), 4);
    QCOMPARE(registry->viewModels().at(2)->modelNumber(), 2);
    QCOMPARE(registry->viewModels().at(3)->modelNumber(), 5);
    QCOMPARE(registry->factories().keys(), QList<int>({ 1, 2, 3, 7 }));
    DcPreviewManager* previews = registry->previewManager();
    QVERIFY(previews);
    QCOMPARE(previews->previewSize(DcPreviewManager::PreviewSmall), QSize(200, 300));
    QCOMPARE(previews->previewSize(DcPreviewManager::PreviewLarge), QSize(600, 900));
    // The shipped picture, not an empty pixmap.
    QVERIFY(!previews->defaultPixmap().isNull());
    // State 0 belongs to a core without a database. Once one is open the state is 1 without a
    // usable info text and 2 with one, as the rows of referenceFromJson show.
    QCOMPARE(core.referenceState(), 0);
    QCOMPARE(core.windowTitle(), QStringLiteral("BelegManager"));
}

// Being accepted and reaching state 2 are separate matters: a target without info and an empty
// text are both accepted but stay at 1. Each refused text ends at 1 too, since the database is
// open all the same.
void TestBelegManager::referenceFromJson_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("state");
    QTest::newRow("target with info") << QStringLiteral("info") << true << 2;
    QTest::newRow("target without info") << QStringLiteral("noinfo") << true << 1;
    QTest::newRow("empty text") << QStringLiteral("empty") << true << 1;
    QTest::newRow("unknown target") << QStringLiteral("unknown") << false << 1;
    QTest::newRow("not json") << QStringLiteral("garbage") << false << 1;
    QTest::newRow("wrong shape") << QStringLiteral("array") << false << 1;
    QTest::newRow("no target") << QStringLiteral("notarget") << false << 1;
}

void TestBelegManager::referenceFromJson()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QFETCH(int, state);
    auto core = openCore(QStringLiteral("db"));
    QVERIFY(core);
    // Stays empty for the kind "empty", which none of the branches below handles.
    QString json;
    if (kind == QLatin1String("info")) {
        json = referenceJson(*core, QStringLiteral("Spende"));
    } else if (kind == QLatin1String("noinfo")) {
        json = referenceJson(*core, QString());
    } else if (kind == QLatin1String("unknown")) {
        json = referenceJson(*core, QStringLiteral("Spende"));
        // Replaces every occurrence, so target and document both get the new uuid. The braces are
        // left out because the text writes uuids without them; with braces nothing would match and
        // the target would stay known.
        json.replace(byName(*core, QStringLiteral("Spende 2024"))->uuid().toString(QUuid::WithoutBraces),
            QUuid::createUuid().toString(QUuid::WithoutBraces));
        // The text carries the document under its new uuid; drop it so that nobody holds the target.
        QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
        // QJsonObject has value semantics: changing manager does not change root, so it has to be
        // inserted again before the text is written.
        QJsonObject manager = root.value(QStringLiteral("docmanager")).toObject();
        manager.insert(QStringLiteral("documents"), QJsonArray());
        root.insert(QStringLiteral("docmanager"), manager);
        json = QString::fromUtf8(QJsonDocument(root).toJson());
    } else if (kind == QLatin1String("garbage")) {
        json = QStringLiteral("{ kein JSON");
    } else if (kind == QLatin1String("array")) {
        // Valid JSON, unlike the kind before, but an array where an object is expected.
        json = QStringLiteral("[1, 2, 3]");
    } else if (kind == QLatin1String("notarget")) {
        json = QStringLiteral(R"({"docmanager": {"version": 1, "linkeddoctypes": [3], "documents": []}})");
    }
    const int documentsBefore = core->docManager()->documents().size();
    // Made after openCore, so that signals sent while the database was opened do not count.
    QSignalSpy changed(core.get(), &BelegManager::referenceLinkTargetChanged);
    QCOMPARE(core->setReferenceFromJson(json), accepted);
    QCOMPARE(core->referenceState(), state);
    // Exactly one signal for each call, also for refused and empty texts, so listeners can refresh
    // on it alone.
    QCOMPARE(changed.count(), 1);
    // The document in the opener's text is already in the database under the same uuid; it must be
    // recognised and not added a second time. Refused texts must not leave documents behind
    // either.
    QCOMPARE(core->docManager()->documents().size(), documentsBefore);
    // Only a reference with an info text lets the link column be switched.
    DcDocViewModel* receipts = core->docManager()->viewModel(2);
    QVERIFY(receipts->rowCount() > 0);
    const bool editable = receipts->flags(receipts->index(0, 1)).testFlag(Qt::ItemIsEnabled);
    QCOMPARE(editable, state == 2);
    // The text is kept only if it was accepted and not empty. For "info" the right side is !(true
    // && true), so it must not be empty; for "empty" it is !(true && false) and for "garbage"
    // !(false && true), so it must be.
    QCOMPARE(core->referenceJson().isEmpty(), !(accepted && !json.isEmpty()));
}

void TestBelegManager::referenceWithoutStorage()
{
    BelegManager core;
    // Without a database even the empty text is refused, though referenceFromJson has it accepted
    // once one is open.
    QVERIFY(!core.setReferenceFromJson(QStringLiteral("{}")));
    QVERIFY(!core.setReferenceFromJson(QString()));
    QCOMPARE(core.referenceState(), 0);
    // Nothing is watched: the result is empty, not a crash.
    QCOMPARE(core.linkedDocumentsToJson(), QString());
}

void TestBelegManager::linkedDocumentsToJson()
{
    auto core = openCore(QStringLiteral("db"));
    QVERIFY(core);
    // An open database alone gives no result; there has to be a reference first.
    QCOMPARE(core->linkedDocumentsToJson(), QString());
    QVERIFY(core->setReferenceFromJson(referenceJson(*core, QStringLiteral("Spende"))));
    QSignalSpy modified(core.get(), &BelegManager::referenceLinkTargetModified);
    DcDocViewModel* receipts = core->docManager()->viewModel(2);
    // Ticks the link box in column 1 for "A" and "B". setData must accept it, which needs
    // reference state 2; with a target without info the column cannot be switched.
    for (int row = 0; row < receipts->rowCount(); ++row)
        QVERIFY(receipts->setData(receipts->index(row, 1), true, Qt::CheckStateRole));
    QVERIFY(modified.count() > 0);

    const QString result = core->linkedDocumentsToJson();
    // The result has to be a single line of JSON.
    QVERIFY(!result.contains(QLatin1Char('\n')));
    const QJsonObject root = QJsonDocument::fromJson(result.toUtf8()).object();
    const QJsonObject manager = root.value(QStringLiteral("docmanager")).toObject();
    QCOMPARE(manager.value(QStringLiteral("linkeddoctypes")).toArray(), QJsonArray({ 3 }));
    const QJsonArray documents = manager.value(QStringLiteral("documents")).toArray();
    // The reference and its two linked receipts.
    QCOMPARE(documents.size(), 3);
    // Reads one value out of the "doc" object of an entry. A missing key gives an undefined value
    // and so an empty string, which fails the comparison and does not crash.
    auto field = [&documents](int index, const char* key) {
        return documents.at(index).toObject().value(QStringLiteral("doc")).toObject().value(QLatin1String(key));
    };
    QCOMPARE(QUuid::fromString(field(0, "uuid").toString()), byName(*core, QStringLiteral("Spende 2024"))->uuid());
    QStringList names;
    // Starts at 1 because entry 0 is the reference. The names are sorted afterwards, so the test
    // does not depend on the order of the receipts.
    for (int index = 1; index < documents.size(); ++index)
        names.append(field(index, "name").toString());
    names.sort();
    QCOMPARE(names, QStringList({ QStringLiteral("A"), QStringLiteral("B") }));
}

void TestBelegManager::clearReferenceRestoresTheCallersState()
{
    auto core = openCore(QStringLiteral("db"));
    QVERIFY(core);
    QVERIFY(core->setReferenceFromJson(referenceJson(*core, QStringLiteral("Spende"))));
    DcDocument* reference = byName(*core, QStringLiteral("Spende 2024"));
    DcDocViewModel* receipts = core->docManager()->viewModel(2);
    // Row 0 may be "A" or "B"; only the number of links is checked afterwards.
    QVERIFY(receipts->setData(receipts->index(0, 1), true, Qt::CheckStateRole));
    reference->setName(QStringLiteral("Umbenannt"));
    QCOMPARE(reference->linkedDocuments(3).size(), 1);

    // Has to undo both changes made since the reference was set, the link and the new name. The
    // document is checked through the pointer fetched before, so it must be reset in place and not
    // be replaced by another object.
    core->clearReference(true);
    QCOMPARE(reference->name(), QStringLiteral("Spende 2024"));
    QCOMPARE(reference->linkedDocuments(3).size(), 0);
    QCOMPARE(core->referenceState(), 1);
    QVERIFY(core->referenceJson().isEmpty());
}

void TestBelegManager::destructionCommits()
{
    {
        auto core = openCore(QStringLiteral("db"));
        QVERIFY(core);
        // Renamed without calling storage(), so only the core's destruction can bring the new name
        // into the file.
        byName(*core, QStringLiteral("A"))->setName(QStringLiteral("A neu"));
        QSignalSpy shuttingDown(core.get(), &BelegManager::storageShuttingDown);
        // Destroyed explicitly while the spy still lives; at the end of the block the spy,
        // declared later, would go first and miss the signal.
        core.reset();
        QCOMPARE(shuttingDown.count(), 1);
    }
    // "Spende 2024" is found in the reopened database, so openCore seeds nothing and an "A" could
    // only come from a lost rename.
    auto reopened = openCore(QStringLiteral("db"));
    QVERIFY(reopened);
    QVERIFY(byName(*reopened, QStringLiteral("A neu")));
    QVERIFY(!byName(*reopened, QStringLiteral("A")));
}

void TestBelegManager::instanceBlocks()
{
    {
        // Lives in its own block so that number 0 is free again when the test occupies it below.
        BelegManager alone;
        alone.publishInstance();
        QCOMPARE(alone.instanceNumber(), 0);
        // The own block does not count.
        QVERIFY(!alone.otherInstanceRunning());
        QCOMPARE(alone.windowTitle(), QStringLiteral("BelegManager"));
    }
    // Stand for two running receipt managers. They hold the numbers 0 and 1, so the next core must
    // take 2, the lowest free one.
    SystemWideInfo first(BelegManager::instanceName(0));
    SystemWideInfo second(BelegManager::instanceName(1));
    QVERIFY(first.publish(ValidatedBuffer(QStringLiteral("Fenster 1"))));
    QVERIFY(second.publish(ValidatedBuffer(QStringLiteral("Fenster 2"))));
    {
        BelegManager third;
        // Others are noticed before the core has published a block of its own.
        QVERIFY(third.otherInstanceRunning());
        third.publishInstance();
        QCOMPARE(third.instanceNumber(), 2);
        QVERIFY(third.otherInstanceRunning());
        QCOMPARE(third.windowTitle(), QStringLiteral("BelegManager - anderer Belegmanager bereits geöffnet"));
    }
    // The destroyed core freed its name.
    SystemWideInfo freed(BelegManager::instanceName(2));
    QCOMPARE(freed.presence(), SharedMemorySegment::Presence::Missing);
}

void TestBelegManager::allInstanceBlocksTaken()
{
    std::vector<std::unique_ptr<SystemWideInfo>> blocks;
    // Occupies all ten numbers, 0 to 9. The core then stays without a number (-1) but must still
    // report that others are running.
    for (int number = 0; number < 10; ++number) {
        blocks.push_back(std::make_unique<SystemWideInfo>(BelegManager::instanceName(number)));
        QVERIFY(blocks.back()->publish(ValidatedBuffer(QStringLiteral("x"))));
    }
    BelegManager core;
    core.publishInstance();
    QCOMPARE(core.instanceNumber(), -1);
    QVERIFY(core.otherInstanceRunning());
}

void TestBelegManager::killedInstanceLeavesNoStaleBlock()
{
    const QString peer = QStringLiteral(FINORA_TESTPEER);
    QProcess process;
    process.start(peer, { QStringLiteral("publish"), BelegManager::instanceName(0), QStringLiteral("BelegManager") });
    QVERIFY(process.waitForStarted());
    // The peer writes its line once the block is published; going on earlier would race with it.
    QVERIFY(process.waitForReadyRead(30000));
    QCOMPARE(process.readLine().trimmed(), QByteArray("published"));
    {
        BelegManager second;
        QVERIFY(second.otherInstanceRunning());
        second.publishInstance();
        QCOMPARE(second.instanceNumber(), 1);
    }
    // A killed process cannot clean up after itself, so its block must stop counting without its
    // help. Waiting for the end matters, because the block is rightly taken as long as the peer
    // lives.
    process.kill();
    QVERIFY(process.waitForFinished(30000));
    BelegManager next;
    QVERIFY(!next.otherInstanceRunning());
    next.publishInstance();
    QCOMPARE(next.instanceNumber(), 0);
}

// While the lock of the blocks cannot be had, nobody can tell which numbers are taken: none is taken
// as free, and no other receipt manager is claimed.
void TestBelegManager::instanceBlocksNobodyCanTellAbout()
{
    // Published before the lock is taken, so that a block really exists which the core cannot see
    // while the lock is held.
    SystemWideInfo other(BelegManager::instanceName(1));
    QVERIFY(other.publish(ValidatedBuffer(QStringLiteral("Fenster 1"))));
    // Held through a pointer so that it can be let go in the middle of the test.
    auto held = std::make_unique<BlockTesting::HeldLockOfTheBlocks>();
    QVERIFY(held->isHeld());
    BelegManager core;
    core.publishInstance();
    QCOMPARE(core.instanceNumber(), -1);
    QVERIFY(!core.otherInstanceRunning());

    // The same core recovers once the lock is free: it sees the other block at number 1 and gets
    // the free number 0.
    held.reset();
    QVERIFY(core.otherInstanceRunning());
    core.publishInstance();
    QCOMPARE(core.instanceNumber(), 0);
}

void TestBelegManager::changeDataDir()
{
    auto core = openCore(QStringLiteral("alt"));
    QVERIFY(core);
    // Needed for the move: with this setting off the folder belongs to the opener and
    // changeDataDir refuses, as changeDataDirRefusals checks.
    core->settings()->setValue(BmSettings::UserDefDataDir, true);
    QVERIFY(core->setReferenceFromJson(referenceJson(*core, QStringLiteral("Spende"))));
    const QString target = m_folder + QStringLiteral("/neu");
    QVERIFY(QDir().mkpath(target));
    QString error;
    QVERIFY(core->changeDataDir(target, error));
    QVERIFY(error.isEmpty());
    QCOMPARE(core->settings()->dataDir(), target);
    QVERIFY(QFile::exists(target + QStringLiteral("/BelegManager.db4")));
    // The new folder starts with a new database; the receipts of the old one are not carried over.
    QVERIFY(!byName(*core, QStringLiteral("A")));
    // The reference document came along in the opener's text and is the reference in the new database.
    QCOMPARE(core->referenceState(), 2);
    QVERIFY(byName(*core, QStringLiteral("Spende 2024")));
}

// Each refusal must give a reason and leave the core on its old database, which the end of the
// test proves by storing a change there.
void TestBelegManager::changeDataDirRefusals()
{
    auto core = openCore(QStringLiteral("alt"));
    QVERIFY(core);
    core->settings()->setValue(BmSettings::UserDefDataDir, true);
    const QString before = core->settings()->dataDir();
    QString error;

    QVERIFY(!core->changeDataDir(ReceiptsTest::documentsFolder(), error));
    QCOMPARE(error, BmSettings::dataDirStatusText(3));
    QVERIFY(!core->changeDataDir(m_folder + QStringLiteral("/fehlt"), error));
    QCOMPARE(error, BmSettings::dataDirStatusText(2));

    const QString damaged = m_folder + QStringLiteral("/kaputt");
    QVERIFY(QDir().mkpath(damaged));
    QFile file(damaged + QStringLiteral("/BelegManager.db4"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    // Closed before the call, so the bytes are really in the file when the core opens it.
    file.close();
    QVERIFY(!core->changeDataDir(damaged, error));
    QVERIFY(error.startsWith(QStringLiteral("Datenbankfehler (")));

    // The opener chooses the folder: a new database cannot be recorded and is given up again.
    const QString other = m_folder + QStringLiteral("/andere");
    QVERIFY(QDir().mkpath(other));
    core->settings()->setValue(BmSettings::UserDefDataDir, false);
    QVERIFY(!core->changeDataDir(other, error));
    QVERIFY(!error.isEmpty());
    // Switched back before the final checks, so that the data folder is read under the same
    // setting as at the start.
    core->settings()->setValue(BmSettings::UserDefDataDir, true);

    // The old database is still the open one.
    QCOMPARE(core->settings()->dataDir(), before);
    QVERIFY(byName(*core, QStringLiteral("A")));
    QCOMPARE(core->docManager()->storageState(), 2);
    // A change that can be stored shows that the old database is still writable, not merely shown
    // from memory.
    byName(*core, QStringLiteral("A"))->setName(QStringLiteral("A2"));
    QVERIFY(core->docManager()->storage());
}

QTEST_MAIN(TestBelegManager)
#include "tst_belegmanager.moc"
