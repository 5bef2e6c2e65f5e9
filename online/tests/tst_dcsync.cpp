// ctest-labels: net
#include "credentials.h"
#include "dcdocasset.h"
#include "dcdocbeleg.h"
#include "dcdocconverterjson.h"
#include "dcdockategorie.h"
#include "dcdocmanager.h"
#include "dcdocperson.h"
#include "dcdocsteuerfall.h"
#include "dcsync.h"
#include "filesizelimit.h"
#include "scriptedhttpserver.h"
#include "storagemanagersqlite.h"
#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

using Reply = ScriptedHttpServer::Reply;
using Request = ScriptedHttpServer::Request;

// One instance per document type is stored as a plain function pointer in the manager's factories,
// so the signature has to match there although the manager argument is unused. New content is set
// up only if the caller asks for it; otherwise the document stays as its constructor left it.
template<typename Document> DcDocument* makeDocument(DcDocManager* /*registry*/, bool initNew)
{
    auto* document = new Document;
    if (initNew)
        document->initNew();
    return document;
}

// A registry as the receipt manager opens it, on an SQLite database in the folder.
struct Registry
{
    // The manager works on a raw pointer to the storage, so the two have to be taken apart in a
    // fixed order, which the destructor spells out.
    std::unique_ptr<DcDocManager> manager = std::make_unique<DcDocManager>();
    std::unique_ptr<StorageManagerSQLite> storage = std::make_unique<StorageManagerSQLite>();

    // The order matters: the folder must exist before SQLite can create its file there, and the
    // factories and the storage have to be in place before loadDocuments() reads the database.
    explicit Registry(const QString& directory)
    {
        QDir().mkpath(directory);
        manager->factories().insert(1, &makeDocument<DcDocKategorie>);
        manager->factories().insert(2, &makeDocument<DcDocPerson>);
        manager->factories().insert(3, &makeDocument<DcDocBeleg>);
        manager->factories().insert(7, &makeDocument<DcDocSteuerfall>);
        // A failed start does not stop the constructor. The result is kept here and
        // TestDcSync::init() compares it with 0 before a test body runs.
        opened
            = storage->init(directory, QStringLiteral("BelegManager.db4"), QStringLiteral(":/sql/createDatabase.sql"));
        manager->setStorage(storage.get());
        manager->loadDocuments();
    }
    ~Registry()
    {
        // Members would be destroyed in reverse order of declaration, the storage first, while the
        // manager might still point to it. The explicit steps detach the storage, then delete the
        // manager, then the storage.
        manager->releaseStorage();
        manager.reset();
        storage.reset();
    }
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Creates a document and registers it under the name. The result starts out as needing an
    // upload, which firstSynchronisation() checks for a receipt. Callers keep the raw pointer and
    // may use it only while the registry lives.
    DcDocument* add(int docType, const QString& name) const
    {
        DcDocument* document = manager->createDocument(docType);
        document->initNew();
        document->setName(name);
        manager->addDocument(document);
        return document;
    }
    // Counterpart of add() for file attachments. It goes through createAsset() and makes no
    // initNew() call of its own.
    DcDocAsset* addAsset(const QString& name) const
    {
        DcDocAsset* asset = manager->createAsset(3, true);
        asset->setName(name);
        manager->addDocument(asset);
        return asset;
    }

    // Starts at a value other than 0, because 0 is what init() accepts as an opened database.
    int opened = -1;
};

// The service side: the documents the server hands out and what it received, in memory.
struct SyncServer
{
    // The handler below reads these fields at the time of each request, so a test may change them
    // after construction, as long as it does so before the synchronisation asks.
    ScriptedHttpServer http;
    QByteArray changes = "{}";
    QByteArray timestamp = "2026-03-01T10:20:30Z";
    Reply postReply = Reply::json("[]");
    QList<QByteArray> posted;

    SyncServer()
    {
        // The lambda captures this, so the object must stay at its address; the fixture holds it
        // through a unique_ptr. One path serves both directions: a POST is recorded and answered
        // with postReply, another method gets the changes.
        http.setHandler(QStringLiteral("/api/Sync"), [this](const Request& request) {
            Reply reply = Reply::json(changes);
            if (request.method == "POST") {
                posted.append(request.body);
                reply = postReply;
            }
            // The header goes on the local copy of the reply, so postReply does not collect one
            // more header per request. An empty timestamp leaves the header out, which the
            // "missing" row of timestampFallsBackToNow() uses.
            if (!timestamp.isEmpty())
                reply.headers.append({ "timestampsync", timestamp });
            return reply;
        });
        http.setReply(QStringLiteral("/api/Sync/upload"), Reply::json("{}"));
    }
    // base() is the full address that DcSync is configured with, path() the part the server files
    // its requests under: path("/Sync") gives "/api/Sync".
    QString base() const { return http.url(QStringLiteral("/api")).toString(); }
    QString path(const QString& suffix) const { return QStringLiteral("/api") + suffix; }
};

// Builds the body of a server answer with the program's own converter, so that the import is
// tested against the same format without JSON written by hand. The linked types have to be set
// before the conversion.
QByteArray envelopeOf(DcDocument* document)
{
    DcDocConverterJson converter(nullptr, 0, 0);
    converter.addDocument(document);
    converter.setLinkedDocTypes({ 1, 2, 4 });
    return converter.toJsonBytes(1);
}

// The token runs out an hour from now, well after a test has ended. The user name matters too:
// after a successful run it is stored as accountID and ties the data to that account.
Credentials loggedIn(const QString& user = QStringLiteral("anna"))
{
    Credentials credentials;
    credentials.setUserAndPassword(user, QStringLiteral("geheim"));
    credentials.setAccessToken(QStringLiteral("token-1"), QDateTime::currentDateTimeUtc().addSecs(3600));
    return credentials;
}

// The form with braces, {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}, is the one the tests look for in
// posted bodies, upload fields and artifact paths.
QString braced(const DcDocument* document)
{
    return document->uuid().toString(QUuid::WithBraces);
}

} // namespace

// requestErrors_data() puts a Reply into a test column, which needs a known meta type. The macro
// specialises a Qt template and therefore has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(ScriptedHttpServer::Reply)

class TestDcSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void firstSynchronisation();
    void timestampFallsBackToNow_data();
    void timestampFallsBackToNow();
    void refusedStarts();
    void accountBinding();
    void postResults_data();
    void postResults();
    void requestErrors_data();
    void requestErrors();
    void fileTransfers();
    void failedDownloadKeepsState();
    void zipDownloadKeepsServiceAddress();
    void zipDownloadOnAFullDiskKeepsTheOldFile_data();
    void zipDownloadOnAFullDiskKeepsTheOldFile();
    void bearerTokenOnlyToSecureAddresses_data();
    void bearerTokenOnlyToSecureAddresses();
    void waitForEndAndCancel();
    void unreadablePostAnswerMarksNothing();
    void failedSaveEndsTheSynchronisation_data();
    void failedSaveEndsTheSynchronisation();

private:
    // Gives a DcSync in the state Ready. It holds the manager as a raw pointer, so it must not
    // outlive the registry; as a local of the test function it is gone before cleanup() runs.
    std::unique_ptr<DcSync> makeSync()
    {
        auto sync = std::make_unique<DcSync>(m_registry->manager.get(), nullptr);
        sync->configure(m_server->base(), QString(), 1, true);
        return sync;
    }
    // False means the start was refused or ten seconds were not enough. True says only that the
    // run has ended, possibly in Failed, so callers check the state themselves. File transfers are
    // asked for separately, as the state alone does not cover them here.
    bool runToIdle(DcSync& sync, bool withFiles = false)
    {
        if (!sync.startSync(loggedIn(), withFiles))
            return false;
        return QTest::qWaitFor([&sync] { return sync.isIdle() && !sync.isTransferringFiles(); }, 10000);
    }

    std::unique_ptr<TestSandbox> m_sandbox;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<SyncServer> m_server;
};

// Qt Test runs this before each test function and again for each data row, so no row sees the
// database, the requests or the account of another. The comparison returns on a mismatch, and the
// server is then not set up.
void TestDcSync::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    m_registry = std::make_unique<Registry>(m_sandbox->filePath(QStringLiteral("data")));
    QCOMPARE(m_registry->opened, 0);
    m_server = std::make_unique<SyncServer>();
}

// Reverse order of init(): the registry has its database inside the sandbox folder and has to
// close it before the sandbox goes.
void TestDcSync::cleanup()
{
    m_server.reset();
    m_registry.reset();
    m_sandbox.reset();
}

// One run in both directions: a local receipt goes up while a category comes down. Afterwards
// neither needs sending, and the time stamp and the account are remembered.
void TestDcSync::firstSynchronisation()
{
    DcDocument* local = m_registry->add(3, QStringLiteral("Rechnung"));
    QVERIFY(m_registry->manager->storage());
    QVERIFY(local->needUpSync());
    // Lives on the stack and is never registered with the manager. It lends its uuid and name to
    // the envelope, so finding that uuid in the registry later proves the import.
    DcDocKategorie remote;
    remote.initNew();
    remote.setName(QStringLiteral("Vom Server"));
    m_server->changes = envelopeOf(&remote);

    auto sync = makeSync();
    QCOMPARE(sync->state(), int(DcSync::Ready));
    QSignalSpy states(sync.get(), &DcSync::stateChanged);
    QSignalSpy begin(sync.get(), &DcSync::beginSyncTransaction);
    QSignalSpy end(sync.get(), &DcSync::endSyncTransaction);
    QVERIFY(runToIdle(*sync));
    QCOMPARE(sync->state(), int(DcSync::Completed));
    QCOMPARE(sync->stateText(), QStringLiteral("Synchronisierung abgeschlossen"));

    // Both directions use the same path. The first request is the question for changes, the last
    // one the upload of local documents, so this also fixes the order: fetch first, then send.
    const Request get = m_server->http.requestsFor(m_server->path(QStringLiteral("/Sync"))).first();
    QCOMPARE(get.method, QByteArray("GET"));
    // The whole target is compared, including the order of the types. With no earlier run stored,
    // the question starts at the fixed date in 2000.
    QCOMPARE(
        get.target, QByteArray("/api/Sync?doctype=3&doctype=4&doctype=1&doctype=2&timestampsync=2000-01-01T12:00:00Z"));
    QCOMPARE(get.header("accept"), QByteArray("application/json; version=1.0"));
    QCOMPARE(get.header("authorization"), QByteArray("Bearer token-1"));

    DcDocument* imported = m_registry->manager->documentByUuid(remote.uuid());
    QVERIFY(imported);
    QCOMPARE(imported->name(), QStringLiteral("Vom Server"));
    // An imported document must not count as a local change, or the next run would send it
    // straight back.
    QVERIFY(!imported->needUpSync());

    QCOMPARE(m_server->posted.size(), 1);
    QVERIFY(m_server->posted.first().contains(braced(local).toUtf8()));
    const Request post = m_server->http.requestsFor(m_server->path(QStringLiteral("/Sync"))).last();
    QCOMPARE(post.header("content-type"), QByteArray("application/json; version=1.0"));
    QVERIFY(!local->needUpSync());

    // The stored time is the one from the server's header, not the clock of this machine.
    QCOMPARE(m_registry->manager->property(QStringLiteral("lastSyncTimestamp"), QVariant()).toDateTime(),
        QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30), Qt::UTC));
    QCOMPARE(m_registry->manager->property(QStringLiteral("accountID"), QVariant()).toString(), QStringLiteral("anna"));
    QCOMPARE(
        m_registry->manager->property(QStringLiteral("accountHint"), QVariant()).toString(), QStringLiteral("anna"));
    QCOMPARE(begin.count(), 1);
    QCOMPARE(end.count(), 1);
    QList<int> seen;
    for (const QList<QVariant>& arguments : std::as_const(states))
        seen.append(arguments.first().toInt());
    // The plain numbers pin down which states are reported and in which order. Renumbering the
    // states in DcSync breaks this line even if the behaviour stays the same.
    QCOMPARE(seen, (QList<int> { 9, 10, 11, 12, 7 }));

    // The next run asks for changes since the stored time and has nothing to send.
    m_server->http.clearRequests();
    // The two lists are separate, and both have to be empty so that the checks below see the
    // second run only. The server still hands out the same category, so this also shows that
    // importing it again leaves nothing to send.
    m_server->posted.clear();
    QVERIFY(runToIdle(*sync));
    QVERIFY(m_server->http.requests().first().target.endsWith("timestampsync=2026-03-01T10:20:30Z"));
    QCOMPARE(m_server->posted.size(), 0);
}

// An empty value makes SyncServer leave the header out; "gestern" is sent but cannot be read as a
// date.
void TestDcSync::timestampFallsBackToNow_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("unreadable") << QByteArray("gestern");
}

void TestDcSync::timestampFallsBackToNow()
{
    QFETCH(QByteArray, header);
    m_server->timestamp = header;
    auto sync = makeSync();
    // A second of slack on either side allows for a stored time without fractions. A run at
    // 10:20:30.7 may store 10:20:30, which is earlier than its start but later than 10:20:29.7.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QVERIFY(runToIdle(*sync));
    const QDateTime stored
        = m_registry->manager->property(QStringLiteral("lastSyncTimestamp"), QVariant()).toDateTime().toUTC();
    QVERIFY2(stored >= before && stored <= QDateTime::currentDateTimeUtc().addSecs(1), qPrintable(stored.toString()));
}

// Three reasons to refuse a start: no configuration yet, a service marked as unavailable, and a
// run already under way.
void TestDcSync::refusedStarts()
{
    DcSync unconfigured(m_registry->manager.get(), nullptr);
    QSignalSpy states(&unconfigured, &DcSync::stateChanged);
    QVERIFY(!unconfigured.startSync(loggedIn(), false));
    QCOMPARE(
        unconfigured.stateText(), QStringLiteral("Die Synchronisationsschnittstelle ist noch nicht initialisiert"));
    unconfigured.configure(QString(), QString(), 1, false);
    QCOMPARE(unconfigured.state(), int(DcSync::Unavailable));
    QCOMPARE(unconfigured.stateText(), QStringLiteral("Die Synchronisation ist zur Zeit nicht verfügbar"));
    // This one signal covers the refused start and the configure() call together. The refusal that
    // follows adds none, although startSync() returns false again.
    QCOMPARE(states.count(), 1);
    QVERIFY(!unconfigured.startSync(loggedIn(), false));
    QCOMPARE(states.count(), 1);

    // While busy a second start is refused.
    m_server->http.setReply(QStringLiteral("/api/Sync"), Reply::with(ScriptedHttpServer::Behaviour::Silent));
    // The server does not answer, so the first run is still open when the second start is tried.
    // The test also ends in that state, which means sync is destroyed while busy.
    auto sync = makeSync();
    QVERIFY(sync->startSync(loggedIn(), false));
    QVERIFY(sync->isBusy());
    QSignalSpy busyStates(sync.get(), &DcSync::stateChanged);
    QVERIFY(!sync->startSync(loggedIn(), false));
    QCOMPARE(busyStates.count(), 0);
}

// Data once synchronised belongs to one account. Another user is refused before a request goes
// out, and the refusal must not lock out the owner, who can start on the same object right after.
void TestDcSync::accountBinding()
{
    QVERIFY(m_registry->manager->setProperty(QStringLiteral("accountID"), QStringLiteral("bob")));
    auto sync = makeSync();
    QSignalSpy states(sync.get(), &DcSync::stateChanged);
    QVERIFY(!sync->startSync(loggedIn(QStringLiteral("anna")), false));
    QCOMPARE(sync->state(), int(DcSync::OtherAccount));
    QVERIFY(sync->stateText().startsWith(QStringLiteral("Die Daten wurden schon mit einem anderen Finora Konto")));
    QCOMPARE(m_server->http.requests().size(), 0);
    // The account that owns the data may synchronise.
    QVERIFY(sync->startSync(loggedIn(QStringLiteral("bob")), false));
    QTRY_COMPARE(sync->state(), int(DcSync::Completed));
    QCOMPARE(m_registry->manager->property(QStringLiteral("accountID"), QVariant()).toString(), QStringLiteral("bob"));
}

void TestDcSync::postResults_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<bool>("firstSynced");
    QTest::addColumn<bool>("secondSynced");
    QTest::addColumn<int>("endState");
    // The status is that of the whole answer, errorCode that of a single document inside it. With
    // 200 and 404 the named document is settled as well; with 200 and 409 it stays pending. Under
    // a failing status the entries do not count, so even a 404 entry marks nothing.
    QTest::newRow("404 counts as synchronised") << 200 << 404 << true << true << int(DcSync::Completed);
    QTest::newRow("409 keeps that document") << 200 << 409 << false << true << int(DcSync::Completed);
    QTest::newRow("server error marks nothing") << 500 << 404 << false << false << int(DcSync::Failed);
    QTest::newRow("client error marks nothing") << 409 << 404 << false << false << int(DcSync::Failed);
}

void TestDcSync::postResults()
{
    QFETCH(int, status);
    QFETCH(int, errorCode);
    QFETCH(bool, firstSynced);
    QFETCH(bool, secondSynced);
    QFETCH(int, endState);
    DcDocument* first = m_registry->add(1, QStringLiteral("Kategorie"));
    DcDocument* second = m_registry->add(2, QStringLiteral("Person"));
    QVERIFY(m_registry->manager->storage());
    // The body has a single entry, such as [{"errorCode": 409, "errorDocumentId": "{...}"}],
    // naming the first document. The second is not mentioned, and under status 200 that means it
    // was accepted.
    m_server->postReply
        = Reply::json(QJsonDocument(QJsonArray { QJsonObject { { QStringLiteral("errorCode"), errorCode },
                                        { QStringLiteral("errorDocumentId"), braced(first) } } })
                          .toJson(),
            status);
    auto sync = makeSync();
    QVERIFY(sync->startSync(loggedIn(), false));
    QTRY_VERIFY(sync->isIdle());
    QCOMPARE(sync->state(), endState);
    QCOMPARE(!first->needUpSync(), firstSynced);
    QCOMPARE(!second->needUpSync(), secondSynced);
}

void TestDcSync::requestErrors_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("text");
    // A success status without content is still an error here, since a run needs an answer it can
    // read.
    QTest::newRow("204") << Reply::json("", 204)
                         << QStringLiteral("Fehler bei der Synchronisierung<br>Unbekannter Serverfehler.<br><br>");
    // The number in brackets is Qt's QNetworkReply::NetworkError and not an HTTP status: 2 is
    // RemoteHostClosedError, and the 401 in the last row is InternalServerError, caused by a reply
    // with status 500.
    QTest::newRow("dropped") << Reply::with(ScriptedHttpServer::Behaviour::Drop)
                             << QStringLiteral(
                                    "Fehler bei der Synchronisierung<br>Fehler beim Laden der Änderungen vom "
                                    "Server.<br><br>Verbindung zum Server wurde geschlossen (2)");
    // Valid JSON of the wrong shape: an array of numbers where an envelope is expected. It has to
    // end as unreadable and must not pass as an empty set of changes.
    QTest::newRow("not a document set") << Reply::json("[1, 2]")
                                        << QStringLiteral("Fehler bei der Synchronisierung<br>Die Antwort des Servers "
                                                          "konnte nicht gelesen werden.<br><br>");
    QTest::newRow("500") << Reply::json("{\"message\": \"kaputt\"}", 500)
                         << QStringLiteral("Fehler bei der Synchronisierung<br>Fehler beim Laden der Änderungen vom "
                                           "Server.<br><br>Interner Server Fehler (401)");
}

void TestDcSync::requestErrors()
{
    QFETCH(Reply, reply);
    QFETCH(QString, text);
    // Replaces the handler of SyncServer for this path, so the run already fails on its first
    // question, before local documents would be sent.
    m_server->http.setReply(QStringLiteral("/api/Sync"), reply);
    DcDocument* local = m_registry->add(3, QStringLiteral("Beleg"));
    auto sync = makeSync();
    QSignalSpy states(sync.get(), &DcSync::stateChanged);
    QVERIFY(sync->startSync(loggedIn(), false));
    QTRY_COMPARE(sync->state(), int(DcSync::Failed));
    QCOMPARE(states.last().at(1).toString(), text);
    // A failed run leaves both sides of the bookkeeping alone: the receipt stays pending and no
    // time stamp is stored, so the next run repeats the same question.
    QVERIFY(local->needUpSync());
    QVERIFY(!m_registry->manager->property(QStringLiteral("lastSyncTimestamp"), QVariant()).toDateTime().isValid());
}

// One asset waits for upload and one for download, and a single run with files handles both.
void TestDcSync::fileTransfers()
{
    const QString source = m_sandbox->filePath(QStringLiteral("scan.pdf"));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("scan.pdf"), "%PDF-1.4 hochladen"));
    DcDocAsset* upload = m_registry->addAsset(QStringLiteral("scan.pdf"));
    QVERIFY(upload->setSourceFile(source, false));
    // The name carries parent folders, quotes and an umlaut on purpose. It must not decide where
    // the download is written, which the checks at the end confirm.
    DcDocAsset* download = m_registry->addAsset(QStringLiteral("../../Beleg \"März\".pdf"));
    download->setFileSyncState(DcAssetProxy::NotLocal);
    QVERIFY(m_registry->manager->storage());
    QCOMPARE(upload->fileSyncState(), int(DcAssetProxy::WaitsForUpload));
    // QUrl::path() returns the decoded form, so the braces around the uuid appear as such and the
    // same string works for setting the reply and for finding the request.
    const QString artifactPath
        = QUrl(m_server->base() + QStringLiteral("/documents/artifacts/") + braced(download)).path();
    m_server->http.setReply(artifactPath, Reply::streamed(100000));

    auto sync = makeSync();
    QSignalSpy end(sync.get(), &DcSync::endArtifactTransfer);
    QVERIFY(sync->startSync(loggedIn(), true));
    QVERIFY(end.wait(10000));
    // The first argument tells whether a transfer went wrong: false here, true in
    // failedDownloadKeepsState().
    QCOMPARE(end.first().first().toBool(), false);
    QCOMPARE(sync->state(), int(DcSync::Completed));

    const Request sent = m_server->http.requestsFor(QStringLiteral("/api/Sync/upload")).first();
    QCOMPARE(sent.header("authorization"), QByteArray("Bearer token-1"));
    // The empty line ends the headers of a multipart field, so this checks that the uuid is the
    // value of artifactId and does not merely occur somewhere in the body.
    QVERIFY(sent.body.contains("name=\"artifactId\"\r\n\r\n" + braced(upload).toUtf8()));
    QVERIFY(sent.body.contains("%PDF-1.4 hochladen"));
    QCOMPARE(upload->fileSyncState(), int(DcAssetProxy::InPlace));

    const Request fetched = m_server->http.requestsFor(artifactPath).first();
    QCOMPARE(fetched.query.queryItemValue(QStringLiteral("contentType")), QStringLiteral("application/pdf"));
    QCOMPARE(download->fileSyncState(), int(DcAssetProxy::InPlace));
    const QFileInfo stored(download->filePath());
    // absolutePath() does not resolve symbolic links while canonicalPath() does, so the stored
    // path has to be in resolved form already, even if the temporary folder is reached through a
    // link.
    QCOMPARE(stored.absolutePath(), QDir(m_sandbox->filePath(QStringLiteral("data"))).canonicalPath());
    QCOMPARE(stored.size(), 100000);
    // Nothing was written outside the private download folder, and the folder kept nothing.
    QVERIFY(!QFile::exists(m_sandbox->filePath(QStringLiteral("Beleg \"März\".pdf"))));
    // The trailing star in the pattern also catches partial files that carry a further suffix
    // after .pdf.
    QVERIFY(QDir(m_sandbox->tempPath()).entryList(QStringList() << QStringLiteral("*.pdf*"), QDir::Files).isEmpty());
}

// No reply is set for the artifact's path. The documents synchronise, but the missing file turns
// the end state into Failed, and the asset stays NotLocal so that a later run can try again.
void TestDcSync::failedDownloadKeepsState()
{
    DcDocAsset* download = m_registry->addAsset(QStringLiteral("fehlt.pdf"));
    download->setFileSyncState(DcAssetProxy::NotLocal);
    QVERIFY(m_registry->manager->storage());
    auto sync = makeSync();
    QSignalSpy end(sync.get(), &DcSync::endArtifactTransfer);
    QVERIFY(sync->startSync(loggedIn(), true));
    QVERIFY(end.wait(10000));
    QCOMPARE(end.first().first().toBool(), true);
    QCOMPARE(sync->state(), int(DcSync::Failed));
    QCOMPARE(download->fileSyncState(), int(DcAssetProxy::NotLocal));
    QVERIFY(download->filePath().isEmpty() || !QFile::exists(download->filePath()));
}

// A zip download may lie on another host. It must not carry the token there, and it must not move
// the address that later synchronisations use.
void TestDcSync::zipDownloadKeepsServiceAddress()
{
    ScriptedHttpServer other;
    other.setReply(QStringLiteral("/export.zip"), Reply::streamed(5000));
    other.setReply(QStringLiteral("/cut.zip"), Reply::streamed(5000, ScriptedHttpServer::Behaviour::Cut));
    auto sync = makeSync();
    QSignalSpy completed(sync.get(), &DcSync::zipDownloadCompleted);
    QSignalSpy failed(sync.get(), &DcSync::zipDownloadError);
    const QString target = m_sandbox->filePath(QStringLiteral("export.zip"));
    sync->startZipDownload(other.url(QStringLiteral("/export.zip")).toString(), target);
    QVERIFY(completed.wait(10000));
    QCOMPARE(completed.first().first().toString(), target);
    QCOMPARE(QFileInfo(target).size(), 5000);
    QVERIFY(other.requests().first().header("authorization").isEmpty());
    QCOMPARE(sync->baseUrl(), QUrl(m_server->base()));

    // A cut download leaves the earlier file as it was.
    sync->startZipDownload(other.url(QStringLiteral("/cut.zip")).toString(), target);
    // The target already holds the complete 5000 bytes of the first download, so an unchanged size
    // shows that the broken one did not write over it.
    QVERIFY(failed.wait(10000));
    QCOMPARE(sync->state(), int(DcSync::Failed));
    QCOMPARE(QFileInfo(target).size(), 5000);

    // The synchronisation still talks to the service only. (The network layer may ask for a cut
    // file twice when the connection broke off before any byte arrived.)
    QVERIFY(runToIdle(*sync));
    QStringList otherPaths;
    for (const ScriptedHttpServer::Request& request : other.requests())
        otherPaths.append(request.path);
    otherPaths.removeDuplicates();
    QCOMPARE(otherPaths, (QStringList { QStringLiteral("/export.zip"), QStringLiteral("/cut.zip") }));
    QCOMPARE(m_server->http.requests().first().header("authorization"), QByteArray("Bearer token-1"));
}

void TestDcSync::zipDownloadOnAFullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("room");
    // A few bytes wait in the file's buffer until its last flush; of a large body only a part fits.
    QTest::newRow("a few bytes") << 5000 << 16;
    QTest::newRow("a large body") << 200000 << 102400;
}

void TestDcSync::zipDownloadOnAFullDiskKeepsTheOldFile()
{
    QFETCH(int, size);
    QFETCH(int, room);
    ScriptedHttpServer other;
    other.setReply(QStringLiteral("/export.zip"), Reply::streamed(size));
    QVERIFY(m_sandbox->makeDirectory(QStringLiteral("export")));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("export/export.zip"), "old"));
    const QString target = m_sandbox->filePath(QStringLiteral("export/export.zip"));
    auto sync = makeSync();
    QSignalSpy completed(sync.get(), &DcSync::zipDownloadCompleted);
    QSignalSpy failed(sync.get(), &DcSync::zipDownloadError);
    {
        // The limit is bound to this block. It has to be lifted before the second download, which
        // writes the same body to the same target and is expected to succeed.
        FileSizeLimit fullDisk(room);
        QVERIFY(fullDisk.isActive());
        sync->startZipDownload(other.url(QStringLiteral("/export.zip")).toString(), target);
        // Waits for either signal, so that a wrongly reported success shows up in the counts below
        // and not as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(completed.count() + failed.count() > 0, 10000);
    }
    QCOMPARE(failed.count(), 1);
    QCOMPARE(completed.count(), 0);
    QCOMPARE(sync->state(), int(DcSync::Failed));
    QCOMPARE(m_sandbox->readFile(QStringLiteral("export/export.zip")), QByteArray("old"));
    // Hidden files are listed too, so a leftover partial file with a leading dot would be noticed.
    QCOMPARE(QDir(m_sandbox->filePath(QStringLiteral("export"))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("export.zip") });

    // With room again the same download replaces the file.
    sync->startZipDownload(other.url(QStringLiteral("/export.zip")).toString(), target);
    QVERIFY(completed.wait(10000));
    QCOMPARE(QFileInfo(target).size(), size);
}

void TestDcSync::bearerTokenOnlyToSecureAddresses_data()
{
    QTest::addColumn<bool>("throughProxy");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("authorization");
    // The local address is plain http as well and still gets the token. What makes the difference
    // in the next row is the foreign host name.
    QTest::newRow("this machine") << false << "token-1" << QByteArray("Bearer token-1");
    QTest::newRow("plain http to another host") << true << "token-1" << QByteArray();
    QTest::newRow("no token") << false << "" << QByteArray();
}

void TestDcSync::bearerTokenOnlyToSecureAddresses()
{
    QFETCH(bool, throughProxy);
    QFETCH(QString, token);
    QFETCH(QByteArray, authorization);
    QVERIFY(m_sandbox->writeFile(QStringLiteral("scan.pdf"), "%PDF-1.4 hochladen"));
    DcDocAsset* upload = m_registry->addAsset(QStringLiteral("scan.pdf"));
    QVERIFY(upload->setSourceFile(m_sandbox->filePath(QStringLiteral("scan.pdf")), false));
    QVERIFY(m_registry->manager->storage());

    auto sync = std::make_unique<DcSync>(m_registry->manager.get(), nullptr);
    if (throughProxy) {
        // The local server stands in for a host elsewhere, reached through it as a proxy.
        sync->configure(QStringLiteral("http://sync.example/api"), QString(), 1, true);
        sync->setProxy(
            QStringLiteral("127.0.0.1"), m_server->http.url(QStringLiteral("/")).port(), QString(), QString());
    } else {
        sync->configure(m_server->base(), QString(), 1, true);
    }
    Credentials credentials = loggedIn();
    // Replaces the token that loggedIn() has set with the one of the row.
    credentials.setAccessToken(token, QDateTime::currentDateTimeUtc().addSecs(3600));
    QVERIFY(sync->startSync(credentials, true));
    QVERIFY(QTest::qWaitFor([&sync] { return sync->isIdle() && !sync->isTransferringFiles(); }, 10000));

    const QList<Request> requests = m_server->http.requests();
    // Guards the loop below, which would also pass on an empty list. It further shows that the run
    // gets as far as the file upload even where no token is sent.
    QVERIFY(!m_server->http.requestsFor(QStringLiteral("/api/Sync/upload")).isEmpty());
    // The changes, the local changes and the file upload alike.
    for (const Request& request : requests)
        QCOMPARE(request.header("authorization"), authorization);
}

void TestDcSync::waitForEndAndCancel()
{
    // This reply takes the place of the SyncServer handler, so it has to bring its own time stamp.
    // The delay keeps the run open long enough for waitForEnd() to have something to wait for.
    Reply slow = Reply::json("{}");
    slow.delayMs = 300;
    slow.headers.append({ QByteArray("timestampsync"), QByteArray("2026-01-01T00:00:00Z") });
    m_server->http.setReply(QStringLiteral("/api/Sync"), slow);
    auto sync = makeSync();
    QVERIFY(sync->startSync(loggedIn(), false));
    QVERIFY(sync->waitForEnd());
    QCOMPARE(sync->state(), int(DcSync::Completed));

    // A cancelled zip download reports no error and leaves no file.
    m_server->http.setReply(QStringLiteral("/slow.zip"), Reply::with(ScriptedHttpServer::Behaviour::Silent));
    QSignalSpy failed(sync.get(), &DcSync::zipDownloadError);
    const QString target = m_sandbox->filePath(QStringLiteral("slow.zip"));
    sync->startZipDownload(m_server->http.url(QStringLiteral("/slow.zip")).toString(), target);
    // The request must have reached the server before the cancel; otherwise the test would stop a
    // download that had not yet begun.
    QTRY_COMPARE(m_server->http.requestCount(QStringLiteral("/slow.zip")), 1);
    sync->cancelZipDownload();
    QCOMPARE(sync->state(), int(DcSync::CancelledByUser));
    // wait() returns false if the signal stays away for the whole 200 milliseconds, which is the
    // wanted result here.
    QVERIFY(!failed.wait(200));
    QVERIFY(!QFile::exists(target));
}

void TestDcSync::unreadablePostAnswerMarksNothing()
{
    DcDocument* local = m_registry->add(1, QStringLiteral("Kategorie"));
    // Without a readable list of results nobody can tell which documents the server took. Each one
    // therefore stays pending and is sent again.
    m_server->postReply = Reply::json("<html>ok</html>");
    auto sync = makeSync();
    QSignalSpy states(sync.get(), &DcSync::stateChanged);
    QVERIFY(sync->startSync(loggedIn(), false));
    QTRY_COMPARE(sync->state(), int(DcSync::Failed));
    QVERIFY(states.last().at(1).toString().contains(QStringLiteral("konnte nicht gelesen werden")));
    QVERIFY(local->needUpSync());
}

void TestDcSync::failedSaveEndsTheSynchronisation_data()
{
    QTest::addColumn<QString>("refusedWrite");
    QTest::addColumn<int>("requestsSent");
    // The category comes from the server, the receipt is sent to it, the file is uploaded.
    QTest::newRow("changes from the server") << QStringLiteral("INSERT ON main.BmDoc_Kategorie") << 1;
    QTest::newRow("changes sent") << QStringLiteral("UPDATE ON main.BmDoc_Beleg") << 2;
    // The condition limits the refusal to a change of the transfer state, so other updates of the
    // asset row earlier in the run still pass. IS NOT compares NULL like a value, where <> would
    // give no match.
    QTest::newRow("file uploaded") << QStringLiteral(
        "UPDATE ON main.BmDoc_Asset WHEN NEW.fileSyncState IS NOT OLD.fileSyncState")
                                   << 3;
}

void TestDcSync::failedSaveEndsTheSynchronisation()
{
    QFETCH(QString, refusedWrite);
    QFETCH(int, requestsSent);
    const QString source = m_sandbox->filePath(QStringLiteral("scan.pdf"));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("scan.pdf"), "%PDF-1.4 hochladen"));
    DcDocAsset* upload = m_registry->addAsset(QStringLiteral("scan.pdf"));
    QVERIFY(upload->setSourceFile(source, false));
    m_registry->add(3, QStringLiteral("Rechnung"));
    // An UPDATE trigger fires only for rows that exist, so the receipt and the asset have to be in
    // the database before the trigger is created.
    QVERIFY(m_registry->manager->storage());
    DcDocKategorie remote;
    remote.initNew();
    remote.setName(QStringLiteral("Vom Server"));
    m_server->changes = envelopeOf(&remote);

    // The database refuses one kind of write, as a file that cannot take it would.
    QSqlQuery database(m_registry->storage->database());
    QVERIFY(
        database.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                          .arg(refusedWrite)));
    auto sync = makeSync();
    QSignalSpy states(sync.get(), &DcSync::stateChanged);
    // True although the run fails: the helper reports that it ended, and the next line checks how.
    QVERIFY(runToIdle(*sync, true));
    QCOMPARE(sync->state(), int(DcSync::Failed));
    const QString text = states.last().at(1).toString();
    QVERIFY2(text.contains(QStringLiteral("Die Änderungen an den Belegen konnten nicht gespeichert werden."))
            && text.contains(QStringLiteral("Die Synchronisierung wurde abgebrochen")),
        qPrintable(text));
    QCOMPARE(m_server->http.requests().size(), requestsSent);
    // The server's time stamp counts only once its changes are stored: the next run asks for them again.
    if (requestsSent == 1)
        QVERIFY(!m_registry->manager->property(QStringLiteral("lastSyncTimestamp"), QVariant()).isValid());

    // What could not be written is still pending; the next save writes it.
    QVERIFY(database.exec(QStringLiteral("DROP TRIGGER refuse")));
    QVERIFY(m_registry->manager->storage());
    m_server->http.clearRequests();
    QVERIFY(runToIdle(*sync, true));
    QCOMPARE(sync->state(), int(DcSync::Completed));
    if (requestsSent == 1) {
        QVERIFY(m_server->http.requests().first().target.endsWith("timestampsync=2000-01-01T12:00:00Z"));
        // Reads the table itself, because the manager could still hold the category in memory from
        // the failed run without it ever having been written.
        QVERIFY(database.exec(
            QStringLiteral("SELECT name FROM BmDoc_Kategorie WHERE uuid = '%1'").arg(braced(&remote).toLower())));
        QVERIFY(database.next());
        QCOMPARE(database.value(0).toString(), QStringLiteral("Vom Server"));
    }
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class definition, for the slots and the meta object to be linked.
QTEST_MAIN(TestDcSync)
#include "tst_dcsync.moc"
