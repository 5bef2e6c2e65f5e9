// ctest-labels: net
#include "filetransfermanager.h"
#include "scriptedhttpserver.h"
#include "testsandbox.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>

namespace {

// Runs a FileTransferManager against a scripted HTTP server in the same process and compares what
// it reports with what the server recorded and what lies on disk. The tests queue items with
// addTransfer, mostly call startTransfers next, and then run the event loop through signal spies
// until the queue or a single item has ended. init() builds a fresh folder, server and network
// manager for each test, and cleanup() takes them down again. The manager under test is a local
// object holding plain pointers to the network manager and to m_auth, so it is gone before
// cleanup() runs. Tests switch between form and raw uploads, and turn the size probe on, through
// the two flags of the authorisation stub.
class TestAuth : public FileTransferAuthInterface
{
public:
    void authorize(QNetworkRequest& request) override { request.setRawHeader("Authorization", "Bearer secret"); }
    bool probeDownloadSize() override { return probe; }
    bool uploadAsForm() override { return form; }

    // While this is false a download is Ready as soon as it is queued; true makes the manager ask
    // for the size with a HEAD request first, with the item in Preparing until the answer is in.
    bool probe = false;
    // True sends an upload as a multipart POST, with the query turned into form fields; false
    // sends the bare file by PUT and leaves the query in the address.
    bool form = true;
};

using Reply = ScriptedHttpServer::Reply;
using Behaviour = ScriptedHttpServer::Behaviour;

} // namespace

// QTest carries the column type Reply through its metatype, in addColumn<Reply> as well as in
// QFETCH. The macro specialises a Qt template and so has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(ScriptedHttpServer::Reply)

class TestFileTransferManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void uploadsRunOneAtATime();
    void formFieldsFromQueryAndEscapedNames();
    void putUpload();
    void downloadsStartFirstAndLandComplete();
    void failedDownloadLeavesNothing_data();
    void failedDownloadLeavesNothing();
    void failedRenameKeepsTheTarget();
    void failedUploadReported();
    void sameFileOnceAndMissingFile();
    void limitZeroAndStartNow();
    void emptyQueueDoesNotStart();
    void abortAllKeepsWaitingItems();
    void sizeProbeAndLargeSizes();

private:
    // Returns the full path, because addTransfer takes a path while the sandbox itself works with
    // names relative to its folder.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        m_sandbox->writeFile(name, content);
        return m_sandbox->filePath(name);
    }

    // The declaration order matches init(), so destruction without cleanup() would also take the
    // network manager down before the server, and the folder last.
    std::unique_ptr<TestSandbox> m_sandbox;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    TestAuth m_auth;
};

void TestFileTransferManager::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    m_server = std::make_unique<ScriptedHttpServer>();
    m_network = std::make_unique<QNetworkAccessManager>();
    // Puts both flags back to their defaults, since putUpload and sizeProbeAndLargeSizes change
    // them and the test object lives through the whole run.
    m_auth = TestAuth();
}

// Goes backwards through init(): the client side ends before the server it talks to, and the
// folder goes when neither is left.
void TestFileTransferManager::cleanup()
{
    m_network.reset();
    m_server.reset();
    m_sandbox.reset();
}

// Counts overlapping transfers through the items' own signals: each start raises running, each end
// lowers it, and mostRunning keeps the peak. Five queued uploads with a peak of 1 show that they
// ran one after the other under the default limit.
void TestFileTransferManager::uploadsRunOneAtATime()
{
    m_server->setReply(QStringLiteral("/up"), Reply::json("{}"));
    FileTransferManager manager(m_network.get(), &m_auth);
    QSignalSpy finished(&manager, &FileTransferManager::finished);
    QSignalSpy itemFinished(&manager, &FileTransferManager::transferItemFinished);
    int running = 0;
    int mostRunning = 0;
    for (int index = 0; index < 5; ++index) {
        // The text has 8 characters plus one digit, so each file is 9 bytes long and the five
        // together give the 45 bytes expected from the statistics.
        const QString path = writeFile(QStringLiteral("u%1.txt").arg(index), "content " + QByteArray::number(index));
        FileTransferItem* item = manager.addTransfer(
            m_server->url(QStringLiteral("/up")), path, FileTransferItem::Upload, QString::number(index), false);
        QCOMPARE(item->state(), FileTransferItem::Ready);
        QCOMPARE(item->bytesTotal(), 9);
        connect(
            item, &FileTransferItem::transferStarted, this, [&] { mostRunning = std::max(mostRunning, ++running); });
        connect(item, &FileTransferItem::transferFinished, this, [&] { --running; });
    }
    QCOMPARE(manager.statistics().uploads, 5);
    QCOMPARE(manager.statistics().uploadBytes, 45);
    QVERIFY(manager.startTransfers());
    // Holds before the event loop has run again, so startTransfers itself must have begun the
    // first upload.
    QVERIFY(manager.isBusy());
    // QSignalSpy::wait sees just the emissions made while it waits. If startTransfers emitted
    // finished before returning, this would run into its time-out.
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 1);
    // The argument of finished tells whether something failed: false after a clean run, true in
    // the failure tests further down.
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(itemFinished.count(), 5);
    QCOMPARE(mostRunning, 1);
    QVERIFY(!manager.isBusy());
    QCOMPARE(m_server->requestCount(QStringLiteral("/up")), 5);
    // The first recorded request belongs to u0.txt, the first file queued, which the body check
    // below confirms with the text "content 0".
    const ScriptedHttpServer::Request first = m_server->requestsFor(QStringLiteral("/up")).first();
    QCOMPARE(first.method, QByteArray("POST"));
    QCOMPARE(first.header("authorization"), QByteArray("Bearer secret"));
    QVERIFY(first.header("content-type").startsWith("multipart/form-data; boundary="));
    QVERIFY(first.body.contains("Content-Type: text/plain"));
    QVERIFY(
        first.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"u0.txt\"\r\n\r\ncontent 0\r\n"));
}

// With form uploads the query moves into the body. From a=1&b&c=2=3&x%22y=z the fields a and x"y
// remain; b has no equals sign and c has two, so both are left out, and the request target is the
// bare /form.
void TestFileTransferManager::formFieldsFromQueryAndEscapedNames()
{
    m_server->setReply(QStringLiteral("/form"), Reply::json("{}"));
    // A quote would end the quoted file name in the part header, and CR LF would end the header
    // line itself. They are expected as %22, %0D and %0A, which keeps the name on one line and
    // inside its quotes.
    const QString path = writeFile(QStringLiteral("we\"ird\r\nname.txt"), "x");
    FileTransferManager manager(m_network.get(), &m_auth);
    QSignalSpy finished(&manager, &FileTransferManager::finished);
    manager.addTransfer(m_server->url(QStringLiteral("/form?a=1&b&c=2=3&x%22y=z")), path, FileTransferItem::Upload,
        QStringLiteral("id"), false);
    QVERIFY(manager.startTransfers());
    QVERIFY(finished.wait(10000));
    const ScriptedHttpServer::Request request = m_server->requestsFor(QStringLiteral("/form")).first();
    QCOMPARE(request.target, QByteArray("/form"));
    // Two fields and the file make three parts.
    QCOMPARE(request.body.count("Content-Disposition"), 3);
    const qsizetype fieldA = request.body.indexOf("Content-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n");
    const qsizetype fieldQuote = request.body.indexOf("Content-Disposition: form-data; name=\"x%22y\"\r\n\r\nz\r\n");
    const qsizetype file = request.body.indexOf("filename=\"we%22ird%0D%0Aname.txt\"");
    // indexOf gives -1 for a missing part, and a boundary line comes before the first header, so a
    // part that was found lies above 0. The two comparisons after it then prove both presence and
    // order: the fields come before the file.
    QVERIFY(fieldA > 0);
    QVERIFY(fieldQuote > fieldA);
    QVERIFY(file > fieldQuote);
    QVERIFY(!request.body.contains("name=\"b\""));
    QVERIFY(!request.body.contains("name=\"c\""));
}

void TestFileTransferManager::putUpload()
{
    // Has to be set before the transfer is started, as it decides the method, the body and what
    // becomes of the query.
    m_auth.form = false;
    m_server->setReply(QStringLiteral("/put"), Reply::json("{}"));
    const QString path = writeFile(QStringLiteral("beleg.pdf"), "%PDF-1.4\nbody");
    FileTransferManager manager(m_network.get(), &m_auth);
    QSignalSpy finished(&manager, &FileTransferManager::finished);
    manager.addTransfer(
        m_server->url(QStringLiteral("/put?artifactId=7")), path, FileTransferItem::Upload, QStringLiteral("7"), false);
    QVERIFY(manager.startTransfers());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), false);
    const ScriptedHttpServer::Request request = m_server->requestsFor(QStringLiteral("/put")).first();
    QCOMPARE(request.method, QByteArray("PUT"));
    QCOMPARE(request.target, QByteArray("/put?artifactId=7"));
    QCOMPARE(request.header("content-type"), QByteArray("application/pdf; version=1.0"));
    // The length is that of the file alone: 8 characters of the first line, the line break and 4
    // of "body" make 13. Form parts around it would give a larger number.
    QCOMPARE(request.header("content-length"), QByteArray("13"));
    QCOMPARE(request.body, QByteArray("%PDF-1.4\nbody"));
}

// The upload is queued first and the download second, yet the download has to start first. The
// test also follows the file from its .part name to the final one.
void TestFileTransferManager::downloadsStartFirstAndLandComplete()
{
    m_server->setReply(QStringLiteral("/up"), Reply::json("{}"));
    m_server->setReply(QStringLiteral("/down"), Reply::streamed(300000));
    const QString upload = writeFile(QStringLiteral("up.txt"), "x");
    const QString target = m_sandbox->filePath(QStringLiteral("down.bin"));
    FileTransferManager manager(m_network.get(), &m_auth);
    QSignalSpy finished(&manager, &FileTransferManager::finished);
    QSignalSpy counts(&manager, &FileTransferManager::progressCount);
    QStringList startOrder;
    FileTransferItem* up = manager.addTransfer(
        m_server->url(QStringLiteral("/up")), upload, FileTransferItem::Upload, QStringLiteral("u"), false);
    FileTransferItem* download = manager.addTransfer(
        m_server->url(QStringLiteral("/down")), target, FileTransferItem::Download, QStringLiteral("d"), false);
    for (FileTransferItem* item : { up, download })
        connect(item, &FileTransferItem::transferStarted, this, [&startOrder, item] { startOrder.append(item->id()); });
    // Nobody asked the server for the size, as probe is false, so the item and the statistics
    // count 99999 bytes although the reply will bring 300000. The figure must therefore not be
    // taken as a limit for the content.
    QCOMPARE(download->bytesTotal(), 99999);
    QCOMPARE(manager.statistics().downloadBytes, 99999);
    // addTransfer already creates the .part file, before the queue starts. The target name stays
    // free until the content is complete.
    QVERIFY(QFile::exists(target + QStringLiteral(".part")));
    QVERIFY(!QFile::exists(target));
    QVERIFY(manager.startTransfers());
    // progressCount has been emitted by the time startTransfers returns, so the spy can be read
    // without waiting. Both counts are 1, one for the upload and one for the download.
    QCOMPARE(counts.first(), (QList<QVariant> { 1, 1 }));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(startOrder, (QStringList { QStringLiteral("d"), QStringLiteral("u") }));
    const QByteArray content = m_sandbox->readFile(QStringLiteral("down.bin"));
    QCOMPARE(content.size(), 300000);
    // The last byte is compared with the one the server generates for that position, so content of
    // the right size but with shifted data would be noticed.
    QCOMPARE(content.at(299999), ScriptedHttpServer::streamedByte(299999));
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
}

void TestFileTransferManager::failedDownloadLeavesNothing_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::newRow("404") << Reply::html("weg", 404);
    QTest::newRow("500") << Reply::html("kaputt", 500);
    QTest::newRow("dropped before answer") << Reply::with(Behaviour::Drop);
    // Here a part of the body may already be in the .part file when the connection ends, unlike
    // the rows that fail before any content arrives.
    QTest::newRow("cut mid-body") << Reply::streamed(400000, Behaviour::Cut);
}

// Downloads to one name that already exists and to one that does not. After a failure the first
// must keep its old content, the second must not appear, and neither may leave a .part file
// behind.
void TestFileTransferManager::failedDownloadLeavesNothing()
{
    QFETCH(Reply, reply);
    m_server->setReply(QStringLiteral("/file"), reply);
    const QString target = writeFile(QStringLiteral("existing.pdf"), "old content");
    const QString fresh = m_sandbox->filePath(QStringLiteral("fresh.pdf"));
    FileTransferManager manager(m_network.get(), &m_auth);
    QSignalSpy finished(&manager, &FileTransferManager::finished);
    QSignalSpy errors(&manager, &FileTransferManager::transferItemError);
    // Both downloads may now run side by side, so the order in which they fail is open; the ids
    // are sorted before they are compared.
    manager.setMaxParallelDownloads(2);
    manager.addTransfer(
        m_server->url(QStringLiteral("/file")), target, FileTransferItem::Download, QStringLiteral("e1"), false);
    manager.addTransfer(
        m_server->url(QStringLiteral("/file?2")), fresh, FileTransferItem::Download, QStringLiteral("e2"), false);
    QVERIFY(manager.startTransfers());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(errors.count(), 2);
    QCOMPARE(errors.first().at(1).value<FileTransferItem::ErrorState>(), FileTransferItem::NetworkFailure);
    QStringList ids = manager.errors();
    ids.sort();
    QCOMPARE(ids, (QStringList { QStringLiteral("e1"), QStringLiteral("e2") }));
    QCOMPARE(m_sandbox->readFile(QStringLiteral("existing.pdf")), QByteArray("old content"));
    QVERIFY(!QFile::exists(fresh));
    QVERIFY(!QFile::exists(fresh + QStringLiteral(".part")));
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
}

void TestFileTransferManager::failedRenameKeepsTheTarget()
{
    m_server->setReply(QStringLiteral("/file"), Reply::streamed(1000));
    const QString target = writeFile(QStringLiteral("existing.pdf"), "old content");
    FileTransferManager manager(m_network.get(), &m_auth);
    QSignalSpy finished(&manager, &FileTransferManager::finished);
    QSignalSpy errors(&manager, &FileTransferManager::transferItemError);
    manager.addTransfer(
        m_server->url(QStringLiteral("/file")), target, FileTransferItem::Download, QStringLiteral("e1"), false);
    // The download goes on into the open file, but its name is gone, so the final rename fails.
    QVERIFY(QFile::remove(target + QStringLiteral(".part")));
    QVERIFY(manager.startTransfers());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(errors.count(), 1);
    // The network part succeeded, so the error has to name the local file and not the connection.
    // The old target survives because the rename is the first step that would touch it.
    QCOMPARE(errors.first().at(1).value<FileTransferItem::ErrorState>(), FileTransferItem::LocalFileError);
    QCOMPARE(m_sandbox->readFile(QStringLiteral("existing.pdf")), QByteArray("old content"));
}

void TestFileTransferManager::failedUploadReported()
{
    m_server->setReply(QStringLiteral("/up"), Reply::html("nein", 403));
    const QString path = writeFile(QStringLiteral("a.txt"), "a");
    FileTransferManager manager(m_network.get(), &m_auth);
    QSignalSpy finished(&manager, &FileTransferManager::finished);
    QSignalSpy errors(&manager, &FileTransferManager::transferItemError);
    // Reads the error from the item while the signal is delivered. Qt maps HTTP 403 to
    // ContentAccessDenied. A failing QCOMPARE leaves just the lambda, but still marks the test as
    // failed.
    connect(&manager, &FileTransferManager::transferItemError, this,
        [](FileTransferItem* item) { QCOMPARE(item->networkError(), int(QNetworkReply::ContentAccessDenied)); });
    manager.addTransfer(
        m_server->url(QStringLiteral("/up")), path, FileTransferItem::Upload, QStringLiteral("a"), false);
    QVERIFY(manager.startTransfers());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(manager.errors(), QStringList { QStringLiteral("a") });
}

// Covers two rules of addTransfer: a local file already queued gives back its existing item, and a
// file that cannot be opened fails at once, through the signal and not through the queue.
void TestFileTransferManager::sameFileOnceAndMissingFile()
{
    m_server->setReply(QStringLiteral("/up"), Reply::json("{}"));
    const QString path = writeFile(QStringLiteral("a.txt"), "a");
    FileTransferManager manager(m_network.get(), &m_auth);
    QSignalSpy finished(&manager, &FileTransferManager::finished);
    QSignalSpy errors(&manager, &FileTransferManager::transferItemError);
    FileTransferItem* first = manager.addTransfer(
        m_server->url(QStringLiteral("/up")), path, FileTransferItem::Upload, QStringLiteral("1"), false);
    FileTransferItem* second = manager.addTransfer(
        m_server->url(QStringLiteral("/other")), path, FileTransferItem::Upload, QStringLiteral("2"), false);
    // The path decides, not the address or the id: the second call names /other and "2" but
    // returns the item with id "1", and the number of uploads stays at 1.
    QCOMPARE(second, first);
    QCOMPARE(second->id(), QStringLiteral("1"));
    QCOMPARE(manager.statistics().uploads, 1);

    // A missing file fails inside addTransfer; an idle queue forgets it at the next start.
    manager.addTransfer(m_server->url(QStringLiteral("/up")), m_sandbox->filePath(QStringLiteral("missing.txt")),
        FileTransferItem::Upload, QStringLiteral("missing"), false);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(1).value<FileTransferItem::ErrorState>(), FileTransferItem::LocalFileError);
    QCOMPARE(manager.errors(), QStringList { QStringLiteral("missing") });
    QCOMPARE(manager.statistics().uploads, 1);
    QVERIFY(manager.startTransfers());
    // While the queue runs, a failure counts.
    manager.addTransfer(m_server->url(QStringLiteral("/up")), m_sandbox->filePath(QStringLiteral("missing2.txt")),
        FileTransferItem::Upload, QStringLiteral("missing2"), false);
    QVERIFY(finished.wait(10000));
    // The upload of a.txt itself succeeds; the true comes from missing2, which failed after the
    // start.
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(manager.errors(), QStringList { QStringLiteral("missing2") });

    // A download target that cannot be created.
    manager.addTransfer(m_server->url(QStringLiteral("/d")), m_sandbox->filePath(QStringLiteral("no/such/dir/f")),
        FileTransferItem::Download, QStringLiteral("d"), false);
    // The three are missing, missing2 and this download, whose folder does not exist, so no .part
    // file can be created there. The signal comes during addTransfer, so no wait is needed.
    QCOMPARE(errors.count(), 3);
    QCOMPARE(errors.last().at(1).value<FileTransferItem::ErrorState>(), FileTransferItem::LocalFileError);
}

// Limit 0 blocks the waiting upload a for good, while startNow lets the upload b pass. The queue
// runs at all only because of the download s.
void TestFileTransferManager::limitZeroAndStartNow()
{
    m_server->setReply(QStringLiteral("/up"), Reply::json("{}"));
    Reply slow = Reply::json("{}");
    slow.delayMs = 200;
    m_server->setReply(QStringLiteral("/slow"), slow);
    FileTransferManager manager(m_network.get(), &m_auth);
    QSignalSpy finished(&manager, &FileTransferManager::finished);
    QSignalSpy itemFinished(&manager, &FileTransferManager::transferItemFinished);
    manager.setMaxParallelUploads(0);
    manager.addTransfer(m_server->url(QStringLiteral("/up")), writeFile(QStringLiteral("a.txt"), "a"),
        FileTransferItem::Upload, QStringLiteral("a"), false);
    // With nothing that may start, the call answers false and leaves the queue stopped, although
    // an upload is waiting.
    QVERIFY(!manager.startTransfers());
    QVERIFY(!manager.isRunning());
    // A download keeps the queue running; an upload added with startNow then runs despite the limit.
    manager.addTransfer(m_server->url(QStringLiteral("/slow")), m_sandbox->filePath(QStringLiteral("s.bin")),
        FileTransferItem::Download, QStringLiteral("s"), false);
    QVERIFY(manager.startTransfers());
    FileTransferItem* now = manager.addTransfer(m_server->url(QStringLiteral("/up")),
        writeFile(QStringLiteral("b.txt"), "b"), FileTransferItem::Upload, QStringLiteral("b"), true);
    QCOMPARE(now->state(), FileTransferItem::Transferring);
    // The two are the download s and the upload b; a remains in the queue and is the one upload in
    // the statistics below.
    QTRY_COMPARE(itemFinished.count(), 2);
    // The waiting upload stays, so the queue keeps asking for the next transfers.
    QCOMPARE(manager.statistics().uploads, 1);
    QCOMPARE(finished.count(), 0);
    // The blocked upload would keep the queue from ever finishing, so the test ends the running
    // state by hand.
    manager.resetRunning();
}

// A refused start emits no finished signal, so a caller has to look at the result before waiting
// for one.
void TestFileTransferManager::emptyQueueDoesNotStart()
{
    FileTransferManager manager(m_network.get(), &m_auth);
    QSignalSpy finished(&manager, &FileTransferManager::finished);
    QVERIFY(!manager.startTransfers());
    QVERIFY(!manager.isRunning());
    QCOMPARE(finished.count(), 0);
}

void TestFileTransferManager::abortAllKeepsWaitingItems()
{
    m_server->setReply(QStringLiteral("/silent"), Reply::with(Behaviour::Silent));
    FileTransferManager manager(m_network.get(), &m_auth);
    QSignalSpy finished(&manager, &FileTransferManager::finished);
    QSignalSpy errors(&manager, &FileTransferManager::transferItemError);
    const QString first = m_sandbox->filePath(QStringLiteral("one.bin"));
    manager.addTransfer(
        m_server->url(QStringLiteral("/silent")), first, FileTransferItem::Download, QStringLiteral("1"), false);
    manager.addTransfer(m_server->url(QStringLiteral("/silent?2")), m_sandbox->filePath(QStringLiteral("two.bin")),
        FileTransferItem::Download, QStringLiteral("2"), false);
    QVERIFY(manager.startTransfers());
    // Waits until the request has really reached the server, so that abortAll meets a transfer in
    // flight. It stays at one request, as the default limit runs a single download at a time.
    QTRY_COMPARE(m_server->requests().size(), 1);
    manager.abortAll();
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(1).value<FileTransferItem::ErrorState>(), FileTransferItem::Aborted);
    QVERIFY(!manager.isBusy());
    // The aborted item is gone from the count and the second download still waits. finished must
    // stay silent below, as aborting is not the end of the queue.
    QCOMPARE(manager.statistics().downloads, 1);
    QVERIFY(!QFile::exists(first + QStringLiteral(".part")));
    QVERIFY(!finished.wait(300));
}

void TestFileTransferManager::sizeProbeAndLargeSizes()
{
    m_auth.probe = true;
    // 5368709120 bytes do not fit into 32 bits, where the highest unsigned value is 4294967295, so
    // a narrowed size anywhere on the way would show up here.
    const qint64 fiveGiB = 5LL * 1024 * 1024 * 1024;
    m_server->setReply(QStringLiteral("/big"), Reply::streamed(fiveGiB));
    FileTransferManager manager(m_network.get(), &m_auth);
    FileTransferItem* item = manager.addTransfer(m_server->url(QStringLiteral("/big")),
        m_sandbox->filePath(QStringLiteral("big.bin")), FileTransferItem::Download, QStringLiteral("big"), false);
    // The HEAD request is still open at this point. The queue is never started, so the test learns
    // the size without moving the 5 GiB.
    QCOMPARE(item->state(), FileTransferItem::Preparing);
    QTRY_COMPARE(item->state(), FileTransferItem::Ready);
    QCOMPARE(m_server->requests().first().method, QByteArray("HEAD"));
    QCOMPARE(m_server->requests().first().header("authorization"), QByteArray("Bearer secret"));
    QCOMPARE(item->bytesTotal(), fiveGiB);
    QCOMPARE(manager.statistics().downloadBytes, fiveGiB);
}

QTEST_MAIN(TestFileTransferManager)
#include "tst_filetransfermanager.moc"
