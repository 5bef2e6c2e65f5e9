// ctest-labels: net
#include "filesizelimit.h"
#include "httpsession.h"
#include "internetsettings.h"
#include "scriptedhttpserver.h"
#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a body of repeating lowercase letters whose content depends on its size alone, so a test
// can rebuild the expected bytes later instead of keeping a copy. The letter is the index modulo
// 26: index 25 gives 'z' and index 26 starts again with 'a', so a size of 28 ends in "zab".
QByteArray patternBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int index = 0; index < size; ++index)
        bytes[index] = char('a' + index % 26);
    return bytes;
}

// Gives an empty array both for a file that cannot be opened and for one that is empty. Tests that
// need to know a file is absent therefore ask QFile::exists instead.
QByteArray fileContent(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Fills in the body alone and leaves the other fields of the reply at their defaults. Callers
// change the returned copy when they need a missing length or a stall.
ScriptedHttpServer::Reply bytesReply(int size)
{
    ScriptedHttpServer::Reply reply;
    reply.body = patternBytes(size);
    return reply;
}

} // namespace

// Runs an HttpSession against a local scripted server and checks three things: the signals, the
// final state and the files left in the sandbox. Spies are attached before start(), because a
// session may emit during that call. The QTRY macros then run the event loop until the expected
// signal has arrived. Server and sandbox are rebuilt for each test function and data row, so
// replies and files never carry over.
class TestHttpSession : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSandbox> m_sandbox;
    std::unique_ptr<ScriptedHttpServer> m_server;

    // Only composes a path and creates nothing. The name may contain a further directory, which
    // the test with the blocked parent uses.
    QString target(const QString& name) const { return m_sandbox->filePath(QStringLiteral("downloads/") + name); }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. If a check in here fails,
    // the test function itself is skipped.
    void init()
    {
        m_sandbox = std::make_unique<TestSandbox>();
        QVERIFY(m_sandbox->makeDirectory(QStringLiteral("downloads")));
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->isListening());
        // These replies are shared by the tests. No reply is registered for /missing.bin, and the
        // failure tests rely on that to get a "not found" error.
        m_server->setReply(QStringLiteral("/one.bin"), bytesReply(1000));
        m_server->setReply(QStringLiteral("/two.bin"), bytesReply(3000));
        // The body is sent without an announced length, so the session cannot know its 700 bytes
        // in advance.
        ScriptedHttpServer::Reply withoutLength = bytesReply(700);
        withoutLength.withLength = false;
        m_server->setReply(QStringLiteral("/nolength.bin"), withoutLength);
        m_server->setReply(QStringLiteral("/ten.bin"), bytesReply(10000));
    }

    void cleanup()
    {
        // The server goes first, the reverse of the order of creation. One test has already
        // destroyed it by then, and resetting an empty pointer does nothing.
        m_server.reset();
        m_sandbox.reset();
    }

    void emptySessionEndsAtOnceAndStartsOnlyOnce()
    {
        HttpSession session;
        QSignalSpy ended(&session, &HttpSession::sessionEnd);
        session.start();
        // The count is checked without running the event loop, so an empty session has to emit
        // sessionEnd inside start() itself.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(session.state(), int(HttpSession::Finished));
        // A finished session ignores another start(). Only reset() brings it back to Idle, after
        // which start() works again and the count rises to 2.
        session.start();
        QCOMPARE(ended.count(), 1);
        session.reset(true);
        QCOMPARE(session.state(), int(HttpSession::Idle));
        session.start();
        QCOMPARE(ended.count(), 2);
    }

    void refusesAddressesThatAreNotWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x");
        // The scheme is accepted here but the host is empty, whereas the next row has no scheme at
        // all.
        QTest::newRow("no host") << QStringLiteral("http:///x");
        QTest::newRow("relative") << QStringLiteral("x.bin");
    }

    void refusesAddressesThatAreNotWebAddresses()
    {
        QFETCH(QString, address);
        HttpSession session;
        QVERIFY(!session.addDownload(QUrl(address), target(QStringLiteral("x"))));
        // The address is good this time and the target path is empty, which must be refused as
        // well. The file count below shows that neither refused call leaves an entry behind.
        QVERIFY(!session.addDownload(m_server->url(QStringLiteral("/one.bin")), QString()));
        QCOMPARE(session.fileCount(), 0);
    }

    void downloadsAllFilesWithHeadThenGet()
    {
        HttpSession session;
        QVERIFY(session.addDownload(m_server->url(QStringLiteral("/one.bin")), target(QStringLiteral("one.bin"))));
        QVERIFY(session.addDownload(m_server->url(QStringLiteral("/two.bin")), target(QStringLiteral("two.bin"))));
        QVERIFY(session.addDownload(
            m_server->url(QStringLiteral("/nolength.bin")), target(QStringLiteral("nolength.bin"))));
        QSignalSpy prepared(&session, &HttpSession::prepareSession);
        QSignalSpy begun(&session, &HttpSession::beginSession);
        QSignalSpy files(&session, &HttpSession::beginFile);
        QSignalSpy fileEnds(&session, &HttpSession::fileEnd);
        QSignalSpy ended(&session, &HttpSession::sessionEnd);
        QSignalSpy failed(&session, &HttpSession::sessionError);
        session.start();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(prepared.count(), 1);
        QCOMPARE(session.state(), int(HttpSession::Finished));
        // The server without a length counts 0 in the announced total.
        QCOMPARE(begun.count(), 1);
        // The announced total is 1000 + 3000 + 0 = 4000, while the bytes really read further down
        // are 1000 + 3000 + 700 = 4700. Code that shows progress must therefore expect to read
        // more than was announced.
        QCOMPARE(begun.first().at(0).toUInt(), 4000u);
        QCOMPARE(begun.first().at(1).toUInt(), 3u);
        QCOMPARE(files.count(), 3);
        QCOMPARE(fileEnds.count(), 3);
        QCOMPARE(session.downloads().at(2)->contentLength(), 0);
        QCOMPARE(session.totalBytesRead(), 4700);
        for (const DownloadInfo* info : session.downloads())
            QCOMPARE(info->state(), int(DownloadInfo::Done));
        QCOMPARE(fileContent(target(QStringLiteral("one.bin"))), patternBytes(1000));
        QCOMPARE(fileContent(target(QStringLiteral("two.bin"))), patternBytes(3000));
        QCOMPARE(fileContent(target(QStringLiteral("nolength.bin"))), patternBytes(700));
        // Only the first request is checked, because it is enough to show that the lengths are
        // asked for before any body is fetched.
        QCOMPARE(m_server->requests().first().method, QByteArray("HEAD"));
    }

    void usesTheProxyOfTheOnlineSettings()
    {
        InternetSettings settings(m_sandbox->filePath(QStringLiteral("InternetSettings.ini")));
        settings.m_useProxy = true;
        settings.m_proxyServer = QStringLiteral("127.0.0.1");
        // The test server plays the proxy, so the port has to be the one it is listening on.
        settings.m_proxyPort = m_server->url(QStringLiteral("/")).port();
        settings.m_alternativeDownload = false;
        HttpSession session;
        // The return value follows the setting for the alternative download: false here, and true
        // once it is switched on at the end of the test.
        QVERIFY(!session.applyInternetSettings(settings));
        // The address's host does not exist; only the proxy (our server) can answer.
        session.addDownload(
            QUrl(QStringLiteral("http://updates.example.invalid/one.bin")), target(QStringLiteral("one.bin")));
        QSignalSpy ended(&session, &HttpSession::sessionEnd);
        session.start();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QCOMPARE(fileContent(target(QStringLiteral("one.bin"))), patternBytes(1000));
        // A client sends a proxy the whole address as the request target. Without the proxy it
        // would be just "/one.bin".
        QCOMPARE(m_server->requests().last().target, QByteArray("http://updates.example.invalid/one.bin"));

        settings.m_useProxy = false;
        settings.m_alternativeDownload = true;
        QVERIFY(session.applyInternetSettings(settings));
        QVERIFY(session.alternativeDownload());
    }

    void oneFailingRequestAbortsTheSessionOnce()
    {
        QVERIFY(m_sandbox->writeFile(QStringLiteral("downloads/one.bin"), "old content"));
        HttpSession session;
        session.addDownload(m_server->url(QStringLiteral("/one.bin")), target(QStringLiteral("one.bin")));
        session.addDownload(m_server->url(QStringLiteral("/missing.bin")), target(QStringLiteral("missing.bin")));
        session.addDownload(m_server->url(QStringLiteral("/two.bin")), target(QStringLiteral("two.bin")));
        QSignalSpy ended(&session, &HttpSession::sessionEnd);
        QSignalSpy failed(&session, &HttpSession::sessionError);
        session.start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        // The wait above ends with the first error. This pause gives the other requests time to
        // finish, so that a second sessionError from one of them would be counted.
        QTest::qWait(100);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(ended.count(), 0);
        // A failed request ends in Aborted here, whereas a target that cannot be written and a
        // failure in the alternative download end in Failed.
        QCOMPARE(session.state(), int(HttpSession::Aborted));
        QVERIFY(!session.downloads().at(1)->errorText().isEmpty());
        QCOMPARE(session.downloads().at(1)->errorCode(), int(QNetworkReply::ContentNotFoundError));
        // Nothing half-written: the old file stays, the failed one never appears.
        QCOMPARE(fileContent(target(QStringLiteral("one.bin"))), QByteArray("old content"));
        QVERIFY(!QFile::exists(target(QStringLiteral("missing.bin"))));
    }

    void unreachableServerFailsTheSession()
    {
        HttpSession session;
        session.setTransferTimeout(5000);
        // The address must be taken before the server is destroyed, since the pointer is empty
        // afterwards.
        QUrl url = m_server->url(QStringLiteral("/one.bin"));
        m_server.reset();
        session.addDownload(url, target(QStringLiteral("one.bin")));
        QSignalSpy failed(&session, &HttpSession::sessionError);
        session.start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QVERIFY(!QFile::exists(target(QStringLiteral("one.bin"))));
    }

    void fileLargerThanTheLimitFails()
    {
        HttpSession session;
        // The body has 10000 bytes, twice the limit. The text compared below is matched exactly,
        // so rewording that message breaks this test.
        session.setMaximumFileSize(5000);
        session.addDownload(m_server->url(QStringLiteral("/ten.bin")), target(QStringLiteral("ten.bin")));
        QSignalSpy failed(&session, &HttpSession::sessionError);
        QSignalSpy ended(&session, &HttpSession::sessionEnd);
        session.start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(session.currentErrorText(), QStringLiteral("Die Datei ist zu groß."));
        QVERIFY(!QFile::exists(target(QStringLiteral("ten.bin"))));
    }

    void connectionCutMidFileKeepsTheOldFile()
    {
        // The connection ends before the 400000 bytes are complete. The old content can only
        // survive if the session does not write over the target while data is still arriving.
        m_server->setReply(QStringLiteral("/cut.bin"),
            ScriptedHttpServer::Reply::streamed(400000, ScriptedHttpServer::Behaviour::Cut));
        QVERIFY(m_sandbox->writeFile(QStringLiteral("downloads/cut.bin"), "old content"));
        HttpSession session;
        session.addDownload(m_server->url(QStringLiteral("/cut.bin")), target(QStringLiteral("cut.bin")));
        QSignalSpy failed(&session, &HttpSession::sessionError);
        QSignalSpy ended(&session, &HttpSession::sessionEnd);
        session.start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(fileContent(target(QStringLiteral("cut.bin"))), QByteArray("old content"));
    }

    void unwritableTargetFailsTheSession()
    {
        // The parent of the target is a file.
        QVERIFY(m_sandbox->writeFile(QStringLiteral("downloads/blocker"), "x"));
        HttpSession session;
        session.addDownload(m_server->url(QStringLiteral("/one.bin")), target(QStringLiteral("blocker/one.bin")));
        QSignalSpy failed(&session, &HttpSession::sessionError);
        session.start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
        QCOMPARE(session.state(), int(HttpSession::Failed));
    }

    void alternativeDownloadReadsInChunks()
    {
        HttpSession session;
        session.setAlternativeDownload(true);
        session.addDownload(m_server->url(QStringLiteral("/ten.bin")), target(QStringLiteral("ten.bin")));
        session.addDownload(m_server->url(QStringLiteral("/one.bin")), target(QStringLiteral("one.bin")));
        QSignalSpy begun(&session, &HttpSession::beginSession);
        QSignalSpy progress(&session, &HttpSession::downloadProgress);
        QSignalSpy fileEnds(&session, &HttpSession::fileEnd);
        QSignalSpy ended(&session, &HttpSession::sessionEnd);
        session.start();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QCOMPARE(session.state(), int(HttpSession::Finished));
        // The alternative download announces a total of 0, unlike the default transport, which
        // adds up the lengths beforehand.
        QCOMPARE(begun.first().at(0).toUInt(), 0u);
        QCOMPARE(fileEnds.count(), 2);
        // Progress counts the bytes of the current file, at most 4096 more per step.
        int previous = 0;
        QList<int> firstFile;
        // The values grow within one file and fall back when the next begins, which ends the loop.
        // With full chunks they would be 4096, 8192, 10000 and then 1000, where it stops. The
        // larger file has to come first: 1000 followed by 4096 would look like a single file.
        for (const QList<QVariant>& arguments : std::as_const(progress)) {
            const int value = arguments.at(1).toInt();
            if (value <= previous)
                break;
            QVERIFY(value - previous <= HttpSession::chunkSize);
            firstFile.append(value);
            previous = value;
        }
        QCOMPARE(firstFile.last(), 10000);
        QCOMPARE(progress.last().at(1).toInt(), 1000);
        QCOMPARE(fileContent(target(QStringLiteral("ten.bin"))), patternBytes(10000));
        QCOMPARE(fileContent(target(QStringLiteral("one.bin"))), patternBytes(1000));
    }

    void abortWhileReading_data()
    {
        QTest::addColumn<bool>("alternative");
        QTest::newRow("qt transport") << false;
        QTest::newRow("alternative") << true;
    }

    // The stalled reply delivers its 2000 bytes but the file does not end, so abort() meets a
    // session that is still reading. Both transports must behave alike.
    void abortWhileReading()
    {
        QFETCH(bool, alternative);
        ScriptedHttpServer::Reply stalled = bytesReply(2000);
        stalled.behaviour = ScriptedHttpServer::Behaviour::Stall;
        m_server->setReply(QStringLiteral("/slow.bin"), stalled);
        HttpSession session;
        session.setAlternativeDownload(alternative);
        session.addDownload(m_server->url(QStringLiteral("/slow.bin")), target(QStringLiteral("slow.bin")));
        QSignalSpy progress(&session, &HttpSession::downloadProgress);
        QSignalSpy fileEnds(&session, &HttpSession::fileEnd);
        QSignalSpy ended(&session, &HttpSession::sessionEnd);
        QSignalSpy failed(&session, &HttpSession::sessionError);
        session.start();
        QTRY_VERIFY_WITH_TIMEOUT(session.totalBytesRead() >= 2000, 20000);
        session.abort();
        // The state is compared before the event loop runs again, so abort() has to change it
        // directly.
        QCOMPARE(session.state(), int(HttpSession::Aborted));
        QTest::qWait(100);
        // An abort is reported through sessionError, once, and never through sessionEnd. A second
        // abort() further down adds no signal.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(fileEnds.count(), 0);
        QCOMPARE(ended.count(), 0);
        QVERIFY(!QFile::exists(target(QStringLiteral("slow.bin"))));
        session.abort();
        QCOMPARE(failed.count(), 1);
    }

    void alternativeDownloadFailureEndsWithError()
    {
        HttpSession session;
        session.setAlternativeDownload(true);
        session.addDownload(m_server->url(QStringLiteral("/missing.bin")), target(QStringLiteral("missing.bin")));
        session.addDownload(m_server->url(QStringLiteral("/one.bin")), target(QStringLiteral("one.bin")));
        QSignalSpy fileEnds(&session, &HttpSession::fileEnd);
        QSignalSpy failed(&session, &HttpSession::sessionError);
        QSignalSpy ended(&session, &HttpSession::sessionEnd);
        session.start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QCOMPARE(session.state(), int(HttpSession::Failed));
        // The failed file still gets its fileEnd, but the session stops there: the second file is
        // neither reported nor created.
        QCOMPARE(fileEnds.count(), 1);
        QCOMPARE(ended.count(), 0);
        QVERIFY(!QFile::exists(target(QStringLiteral("missing.bin"))));
        QVERIFY(!QFile::exists(target(QStringLiteral("one.bin"))));
    }

    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("alternative");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("room");
        // A few bytes wait in the file's buffer until its last flush; of a large body only a part fits.
        QTest::newRow("qt transport, a few bytes") << false << 1000 << 16;
        QTest::newRow("qt transport, a large body") << false << 200000 << 102400;
        QTest::newRow("alternative, a few bytes") << true << 1000 << 16;
        QTest::newRow("alternative, a large body") << true << 200000 << 102400;
    }

    void fullDiskKeepsTheOldFile()
    {
        QFETCH(bool, alternative);
        QFETCH(int, size);
        QFETCH(int, room);
        m_server->setReply(QStringLiteral("/full.bin"), bytesReply(size));
        QVERIFY(m_sandbox->writeFile(QStringLiteral("downloads/full.bin"), "old"));
        HttpSession session;
        session.setAlternativeDownload(alternative);
        QVERIFY(session.addDownload(m_server->url(QStringLiteral("/full.bin")), target(QStringLiteral("full.bin"))));
        QSignalSpy ended(&session, &HttpSession::sessionEnd);
        QSignalSpy failed(&session, &HttpSession::sessionError);
        {
            // The limit lasts as long as this object, so the inner block ends it before the second
            // download. Checking isActive() makes sure that a failure really comes from the lack
            // of room.
            FileSizeLimit fullDisk(room);
            QVERIFY(fullDisk.isActive());
            session.start();
            // Waiting for either signal lets an unexpected success end the wait at once, and the
            // comparisons below then report it.
            QTRY_VERIFY_WITH_TIMEOUT(failed.count() + ended.count() > 0, 20000);
        }
        QCOMPARE(failed.count(), 1);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(fileContent(target(QStringLiteral("full.bin"))), QByteArray("old"));
        // Hidden files are listed too, so a leftover temporary file would show up beside the old
        // one.
        QCOMPARE(QDir(m_sandbox->filePath(QStringLiteral("downloads"))).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("full.bin") });

        // With room again the same download replaces the file.
        session.reset(true);
        // The download is added again after the reset, and the spies keep their counts: sessionEnd
        // goes from 0 to 1 here.
        QVERIFY(session.addDownload(m_server->url(QStringLiteral("/full.bin")), target(QStringLiteral("full.bin"))));
        session.start();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QCOMPARE(fileContent(target(QStringLiteral("full.bin"))), patternBytes(size));
    }
};

// Supplies a main() with an application object but no GUI, so the tests have an event loop and
// need no display. The moc file is included after it because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestHttpSession)
#include "tst_httpsession.moc"
