// ctest-labels: net
#include "filesizelimit.h"
#include "scriptedhttpserver.h"
#include "simplefiledownloader.h"
#include "simplesoaprequest.h"
#include "testsandbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// Joins its pieces without escaping, so a result that contains markup must come in already
// escaped. For "Check" the wrapper is CheckResponse around CheckResult, the element whose text
// call("Check") has to return.
QByteArray soapAnswer(const QByteArray& method, const QByteArray& result)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><"
        + method + "Response xmlns=\"urn:x\"><" + method + "Result>" + result + "</" + method + "Result></" + method
        + "Response></soap:Body></soap:Envelope>";
}

// The text of the first element of that name in the request body.
QString elementText(const QByteArray& xml, const QString& name)
{
    QXmlStreamReader reader(xml);
    // A malformed body ends the loop as well, since atEnd() turns true after a parse error. The
    // reader resolves entities and CDATA sections, so callers compare the value a receiver would
    // see, not the bytes on the wire.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            return reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    // Distinct from the empty text that an element without content gives.
    return QStringLiteral("<none>");
}

// Passes on the port number but no reference to the server, so a request can outlive the server it
// points at; timeoutAndTransportErrors() relies on that. Mode 0 means plain http.
void pointAt(SimpleSoapRequest& request, const ScriptedHttpServer& server, int sslMode = 0)
{
    request.setServer(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("service.asmx"),
        QStringLiteral("urn:x"), QStringLiteral("urn:x/Act"), sslMode);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, all on one object, and a slot
// ending in _data supplies the rows for the test it is named after. Tests that need a server start
// their own on the stack, so m_sandbox and the static cancel flags are what carries over from one
// test to the next.
class TestSimpleSoapRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsTheBaseUrl_data();
    void buildsTheBaseUrl();
    void envelopeLayout();
    void readsResults_data();
    void readsResults();
    void valuesAndNamesCannotBreakTheEnvelope();
    void timeoutAndTransportErrors();
    void secondCallDuringTheWaitIsRefused();
    void certificateErrorsStand();
    void downloads();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    // Last: the cancel flag stays set for the rest of the process.
    void cancelAllEndsOnlyItsOwnClass();

private:
    // One directory for the whole run: what one test leaves behind is still there for the next, so
    // the tests keep to different file names.
    TestSandbox m_sandbox;
};

void TestSimpleSoapRequest::buildsTheBaseUrl_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("sslMode");
    QTest::addColumn<QString>("url");
    // Port 0 leaves the port out of the URL, while the 8080 of the next row appears after the
    // host.
    QTest::newRow("https") << 0 << 1 << "https://h/api";
    QTest::newRow("port") << 8080 << 1 << "https://h:8080/api";
    QTest::newRow("plain") << 0 << 0 << "http://h/api";
    // Mode -1 still builds an https URL; certificateErrorsStand() shows that it does not switch
    // off the certificate check either.
    QTest::newRow("former ignore mode") << 0 << -1 << "https://h/api";
}

void TestSimpleSoapRequest::buildsTheBaseUrl()
{
    QFETCH(int, port);
    QFETCH(int, sslMode);
    QFETCH(QString, url);
    SimpleSoapRequest request;
    request.setServer(QStringLiteral("h"), port, QStringLiteral("api"), QStringLiteral("urn:x"), QString(), sslMode);
    QCOMPARE(request.baseUrl(), url);
}

void TestSimpleSoapRequest::envelopeLayout()
{
    const QByteArray head = "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                            "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">\n  <soap12:Body>\n";
    QByteArray body;
    QVERIFY(SimpleSoapRequest::envelope(QStringLiteral("GetVersion"), QStringLiteral("urn:x"), body));
    // Without a parameter the method element closes itself. The whole text is compared, so
    // indentation and line ends count too.
    QCOMPARE(body, head + "    <GetVersion xmlns=\"urn:x\" />\n  </soap12:Body>\n</soap12:Envelope>\n");
    // The variable still holds the first envelope, so the call has to replace it rather than
    // append. The namespace sits in an attribute and needs its ampersand escaped, while the value
    // travels in a CDATA section.
    QVERIFY(SimpleSoapRequest::envelope(
        QStringLiteral("Check"), QStringLiteral("urn:a&b"), QStringLiteral("id"), QStringLiteral("42"), body));
    QCOMPARE(body,
        head
            + "    <Check xmlns=\"urn:a&amp;b\">\n      <id><![CDATA[42]]></id>\n    </Check>\n  </soap12:Body>\n"
              "</soap12:Envelope>\n");
}

void TestSimpleSoapRequest::readsResults_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("result");
    // Parsing the answer takes off one level of escaping, and the text beneath is the result as it
    // stands, bare ampersand included.
    QTest::newRow("escaped XML") << soapAnswer("Check", "&lt;ok a=\"1\"&gt;T&amp;S&lt;/ok&gt;")
                                 << "<ok a=\"1\">T&S</ok>";
    QTest::newRow("plain text") << soapAnswer("Check", "Version 1.2") << "Version 1.2";
    // QCOMPARE treats a null and an empty QString as equal, so here and in the failure checks
    // below a missing result looks the same as an empty one.
    QTest::newRow("no result element") << QByteArray("<Envelope><Other/></Envelope>") << QString();
}

void TestSimpleSoapRequest::readsResults()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, result);
    ScriptedHttpServer server;
    server.setReply(QStringLiteral("/service.asmx"), ScriptedHttpServer::Reply::html(answer));
    SimpleSoapRequest request;
    pointAt(request, server);
    QCOMPARE(request.call(QStringLiteral("Check"), QStringLiteral("id"), QStringLiteral("42")), result);
    // The answer is kept whole even when it holds no result element. The match also proves that a
    // request reached the server, which the next statement needs, since first() requires a
    // non-empty list.
    QCOMPARE(request.responseText(), QString::fromUtf8(answer));
    const ScriptedHttpServer::Request sent = server.requests().first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.header("content-type"), QByteArray("text/xml; charset=utf-8"));
    QCOMPARE(sent.header("soapaction"), QByteArray("urn:x/Act"));
}

void TestSimpleSoapRequest::valuesAndNamesCannotBreakTheEnvelope()
{
    ScriptedHttpServer server;
    server.setReply(QStringLiteral("/service.asmx"), ScriptedHttpServer::Reply::html(soapAnswer("Check", "ok")));
    SimpleSoapRequest request;
    pointAt(request, server);
    // The "]]>" would close a CDATA section early and turn the rest into markup, the lone
    // ampersand would make that malformed, and the "ü" comes back only if the encoding of the body
    // is right.
    const QString value = QStringLiteral("a]]><x/>&ü");
    QCOMPARE(request.call(QStringLiteral("Check"), QStringLiteral("id"), value), QStringLiteral("ok"));
    QCOMPARE(elementText(server.requests().first().body, QStringLiteral("id")), value);
    // A name that is no XML name sends nothing.
    QCOMPARE(request.call(QStringLiteral("Check><x"), QStringLiteral("id"), value), QString());
    QCOMPARE(request.call(QStringLiteral("Check"), QStringLiteral("a b"), value), QString());
    QCOMPARE(request.call(QString()), QString());
    // Still the single request of the first call: the three refused ones ended before anything was
    // sent.
    QCOMPARE(server.requests().size(), 1);
}

void TestSimpleSoapRequest::timeoutAndTransportErrors()
{
    ScriptedHttpServer server;
    server.setReply(
        QStringLiteral("/service.asmx"), ScriptedHttpServer::Reply::with(ScriptedHttpServer::Behaviour::Silent));
    SimpleSoapRequest request;
    pointAt(request, server);
    // The unit is seconds: 2 must lead to at least 1900 ms below, where the missing 100 ms are
    // tolerance for a timer that fires slightly early.
    request.setTimeout(2);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(request.call(QStringLiteral("Check")), QString());
    // Ended by its own time-out, not by the default of a minute: the upper bound leaves a busy machine
    // its delays.
    QVERIFY(timer.elapsed() >= 1900);
    QVERIFY(timer.elapsed() < 30000);

    // Two failing calls leave both texts.
    SimpleSoapRequest failing;
    {
        // This server is destroyed at the end of the block, before either call, so the request
        // points at a port that was real but has no listener left.
        ScriptedHttpServer gone;
        pointAt(failing, gone);
    }
    QCOMPARE(failing.call(QStringLiteral("Check")), QString());
    QCOMPARE(failing.call(QStringLiteral("Check")), QString());
    // Failures add to the text instead of replacing it, so two failed calls on one object give two
    // entries.
    QCOMPARE(failing.responseText().count(QStringLiteral("Transport fehlgeschlagen: ")), 2);
    QVERIFY(failing.responseText().endsWith(QLatin1String("<br><br>")));

    // A status other than 200 without a transport error leaves the status line.
    server.setReply(QStringLiteral("/service.asmx"), ScriptedHttpServer::Reply::html("<x/>", 202));
    QCOMPARE(request.call(QStringLiteral("Check")), QString());
    // The text is the status line alone; the body of the answer does not appear in it.
    QCOMPARE(request.responseText(), QStringLiteral("202 OK"));
}

void TestSimpleSoapRequest::secondCallDuringTheWaitIsRefused()
{
    ScriptedHttpServer server;
    ScriptedHttpServer::Reply slow = ScriptedHttpServer::Reply::html(soapAnswer("Check", "first"));
    // The outer call keeps the event loop running while it waits. With the answer held back for
    // 500 ms, the timer set to 100 ms fires inside that wait, and the references its lambda
    // captures are still valid.
    slow.delayMs = 500;
    server.setReply(QStringLiteral("/service.asmx"), slow);
    SimpleSoapRequest request;
    pointAt(request, server);
    // A marker: with an empty start value, a timer that did not fire would look just like a
    // refused call.
    QString inner = QStringLiteral("<not called>");
    QTimer::singleShot(100, &request, [&] { inner = request.call(QStringLiteral("Check")); });
    QCOMPARE(request.call(QStringLiteral("Check")), QStringLiteral("first"));
    QCOMPARE(inner, QString());
    // The refused call sent nothing, and the comparison above shows that it did not disturb the
    // answer to the outer one.
    QCOMPARE(server.requests().size(), 1);
}

void TestSimpleSoapRequest::certificateErrorsStand()
{
    ScriptedHttpServer tls(ScriptedHttpServer::selfSignedTls());
    tls.setReply(QStringLiteral("/service.asmx"), ScriptedHttpServer::Reply::html(soapAnswer("Check", "ok")));
    tls.setReply(QStringLiteral("/file.bin"), ScriptedHttpServer::Reply::html("content"));
    SimpleSoapRequest request;
    pointAt(request, tls, -1);
    QCOMPARE(request.call(QStringLiteral("Check")), QString());
    QVERIFY(request.responseText().contains(QLatin1String("Transport fehlgeschlagen: ")));
    // The TLS handshake fails before any HTTP is sent, so the server has no request to record.
    QVERIFY(tls.requests().isEmpty());

    SimpleFileDownloader downloader;
    downloader.download(tls.url(QStringLiteral("/file.bin")), m_sandbox.filePath(QStringLiteral("tls.bin")));
    // False covers a failed download as well as a wait that ran out, so the state check that
    // follows is needed to tell the two apart.
    QVERIFY(!downloader.waitForFinished(10));
    QCOMPARE(downloader.state(), int(SimpleFileDownloader::Failed));
    QVERIFY(!QFile::exists(m_sandbox.filePath(QStringLiteral("tls.bin"))));
}

void TestSimpleSoapRequest::downloads()
{
    ScriptedHttpServer server;
    ScriptedHttpServer::Reply file;
    file.body = QByteArray(5000, 'n');
    server.setReply(QStringLiteral("/new.bin"), file);
    ScriptedHttpServer::Reply empty;
    empty.status = 204;
    server.setReply(QStringLiteral("/empty.bin"), empty);
    // Copied from the good reply, so it has the same body and differs only in how the connection
    // ends.
    ScriptedHttpServer::Reply cut = file;
    cut.behaviour = ScriptedHttpServer::Behaviour::Cut;
    server.setReply(QStringLiteral("/cut.bin"), cut);
    const QString target = m_sandbox.filePath(QStringLiteral("downloaded.bin"));
    // The old content makes a replaced file visible: each failure must leave these three bytes as
    // they are.
    QVERIFY(m_sandbox.writeFile(QStringLiteral("downloaded.bin"), "old"));

    SimpleFileDownloader downloader;
    QSignalSpy finished(&downloader, &SimpleFileDownloader::finished);
    QCOMPARE(downloader.state(), int(SimpleFileDownloader::NotStarted));
    // Neither an empty answer nor a cut one replaces the file.
    for (const QString& path :
        { QStringLiteral("/empty.bin"), QStringLiteral("/cut.bin"), QStringLiteral("/missing") }) {
        // One downloader serves all four downloads, so each start has to bring the state back from
        // Failed to Running. download() itself returns before the outcome is known.
        downloader.download(server.url(path), target);
        QCOMPARE(downloader.state(), int(SimpleFileDownloader::Running));
        // The loop is not data-driven, so the path is given as the message to show which round
        // failed.
        QVERIFY2(!downloader.waitForFinished(10), qPrintable(path));
        QCOMPARE(downloader.state(), int(SimpleFileDownloader::Failed));
        QCOMPARE(m_sandbox.readFile(QStringLiteral("downloaded.bin")), QByteArray("old"));
    }
    downloader.download(server.url(QStringLiteral("/new.bin")), target);
    QVERIFY(downloader.waitForFinished(10));
    QCOMPARE(downloader.state(), int(SimpleFileDownloader::Succeeded));
    QCOMPARE(m_sandbox.readFile(QStringLiteral("downloaded.bin")), file.body);
    // Three failures and one success: the signal comes once for each download, whatever its
    // outcome.
    QCOMPARE(finished.size(), 4);
}

void TestSimpleSoapRequest::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("room");
    // A few bytes wait in the file's buffer until its last flush; a large body is written at once,
    // and only part of it fits.
    QTest::newRow("a few bytes, no room") << 100 << 0;
    QTest::newRow("a large body, room for half") << 200000 << 102400;
}

void TestSimpleSoapRequest::fullDiskKeepsTheOldFile()
{
    QFETCH(int, size);
    QFETCH(int, room);
    ScriptedHttpServer server;
    ScriptedHttpServer::Reply file;
    file.body = QByteArray(size, 'n');
    server.setReply(QStringLiteral("/new.bin"), file);
    // Both rows share the sandbox, so the second finds this directory already there and
    // makeDirectory() must report success for it.
    QVERIFY(m_sandbox.makeDirectory(QStringLiteral("full")));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("full/downloaded.bin"), "old"));
    const QString target = m_sandbox.filePath(QStringLiteral("full/downloaded.bin"));

    SimpleFileDownloader downloader;
    // Starts as true so that the check after the block passes only on a false from
    // waitForFinished().
    bool succeeded = true;
    {
        // The limit is at least 16 bytes, so the row with room 0 runs with 16, still too few for
        // its 100 bytes; the other row gets 102400 for 200000. The block bounds the limit, which
        // must be gone before the second download.
        FileSizeLimit fullDisk(qMax(room, 16));
        // Without a limit in force the download would simply succeed, and the checks below would
        // blame the downloader.
        QVERIFY(fullDisk.isActive());
        downloader.download(server.url(QStringLiteral("/new.bin")), target);
        succeeded = downloader.waitForFinished(10);
    }
    QVERIFY(!succeeded);
    QCOMPARE(downloader.state(), int(SimpleFileDownloader::Failed));
    QCOMPARE(m_sandbox.readFile(QStringLiteral("full/downloaded.bin")), QByteArray("old"));
    // Hidden files are listed too, so a partial or temporary file left beside the target would
    // show up here.
    QCOMPARE(QDir(m_sandbox.filePath(QStringLiteral("full"))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("downloaded.bin") });

    // With room again the same download replaces the file.
    downloader.download(server.url(QStringLiteral("/new.bin")), target);
    QVERIFY(downloader.waitForFinished(10));
    QCOMPARE(m_sandbox.readFile(QStringLiteral("full/downloaded.bin")), file.body);
    QVERIFY(QFile::remove(target));
}

void TestSimpleSoapRequest::cancelAllEndsOnlyItsOwnClass()
{
    ScriptedHttpServer server;
    server.setReply(
        QStringLiteral("/service.asmx"), ScriptedHttpServer::Reply::with(ScriptedHttpServer::Behaviour::Silent));
    ScriptedHttpServer::Reply slow = ScriptedHttpServer::Reply::html("late");
    slow.delayMs = 300;
    server.setReply(QStringLiteral("/slow.bin"), slow);
    // Called before the request exists: the flag belongs to the class and also stops calls made
    // later.
    SimpleSoapRequest::cancelAll();
    SimpleSoapRequest request;
    pointAt(request, server);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(request.call(QStringLiteral("Check")), QString());
    // At once, not after the time-out of a minute (a busy machine's delays left aside).
    QVERIFY(timer.elapsed() < 5000);

    SimpleFileDownloader downloader;
    downloader.download(server.url(QStringLiteral("/slow.bin")), m_sandbox.filePath(QStringLiteral("slow.bin")));
    // Succeeds although the SOAP class is cancelled, so the two classes do not share a flag.
    QVERIFY(downloader.waitForFinished(10));
    QCOMPARE(m_sandbox.readFile(QStringLiteral("slow.bin")), QByteArray("late"));
    SimpleFileDownloader::cancelAll();
    downloader.download(server.url(QStringLiteral("/slow.bin")), m_sandbox.filePath(QStringLiteral("slow.bin")));
    // Restarted after download(), so that only the wait is measured. The same URL succeeded just
    // before, so a failure now comes from the cancel.
    timer.restart();
    QVERIFY(!downloader.waitForFinished(10));
    // At once, not after the 10 s it would wait.
    QVERIFY(timer.elapsed() < 5000);
}

QTEST_GUILESS_MAIN(TestSimpleSoapRequest)
#include "tst_simplesoaprequest.moc"
