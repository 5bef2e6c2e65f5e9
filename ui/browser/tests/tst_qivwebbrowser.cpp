// ctest-labels: webengine
#include "qivwebbrowser.h"
#include "qivwebbrowserpage.h"
#include "scriptedhttpserver.h"
#include "startrecorder.h"
#include "testsandbox.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// Milliseconds. It is an upper limit: the waits end as soon as their condition holds, so a high
// value costs time only when a test fails.
constexpr int loadTimeout = 20000;

// True means that the load ended in time, not that it succeeded; a test that cares must look at
// the signal's argument. The spy is created before the load starts, so the signal cannot be
// missed.
bool waitForLoad(QWebEngineView* view, const QUrl& url)
{
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    view->load(url);
    return finished.wait(loadTimeout);
}

// The engine runs scripts asynchronously and delivers the result through a callback. Waiting here
// keeps the event loop running until it comes, which lets the tests use the result like a plain
// return value.
QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    // The text stands in for a missing result, so that a comparison fails with a readable value
    // instead of an empty one.
    if (!QTest::qWaitFor([&] { return done; }, loadTimeout))
        return QStringLiteral("<no answer>");
    return result;
}

// Reads the document as it stands now, including changes by scripts or setHtml, and not the bytes
// the server sent.
QString pageHtml(QWebEnginePage* page)
{
    return evaluate(page, QStringLiteral("document.documentElement.outerHTML")).toString();
}

// A left click at the centre of the element with the id, as a user would do it.
bool clickElement(QWebEngineView* view, const QString& id)
{
    // The script returns the centre relative to the visible area of the page. A box with left 8,
    // top 10, width 40 and height 20 gives 28 and 20. An id that is not in the page makes the
    // script fail, so no pair comes back and the click is reported as not done.
    const QVariantList box = evaluate(view->page(),
        QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                       "return [r.left + r.width / 2, r.top + r.height / 2];})()")
            .arg(id))
                                 .toList();
    if (box.size() != 2)
        return false;
    // Mouse input is handled by the engine's inner widget, which the view names as its focus
    // proxy. A click sent to the view itself would not reach the page.
    QWidget* target = view->focusProxy();
    if (!target)
        return false;
    const QPoint point(qRound(box[0].toDouble()), qRound(box[1].toDouble()));
    QTest::mouseClick(target, Qt::LeftButton, {}, point);
    return true;
}

// Serves a page at a path, as a web server would: with its type and not to be cached.
void setPage(ScriptedHttpServer* server, const QString& path, const QByteArray& content,
    const QByteArray& contentType = "text/html")
{
    ScriptedHttpServer::Reply reply;
    reply.body = content;
    reply.contentType = contentType + "; charset=utf-8";
    reply.headers = { { "Cache-Control", "no-store" } };
    server->setReply(path, reply);
}

// The number of requests for a path with its query, as on the request line.
int requestsTo(const ScriptedHttpServer* server, const QByteArray& target)
{
    // Compares the whole target, so "/show?file=Beleg.pdf&x=1" does not match a request for
    // "/show".
    int count = 0;
    for (const ScriptedHttpServer::Request& request : server->requests())
        count += request.target == target ? 1 : 0;
    return count;
}

} // namespace

// Qt Test runs the slots in the order of their declaration. init and cleanup surround each test,
// and each data row of a test, so every row starts with a new server and an empty request record.
class TestQivWebBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void constructionSettings();
    void everyRequestCarriesTheProductAgent();
    void destroyingOneBrowserLeavesOthersAgent();
    void pdfAddressesGoToTheSystem_data();
    void pdfAddressesGoToTheSystem();
    void onlyWebAddressesAndLocalPagesHandOver_data();
    void onlyWebAddressesAndLocalPagesHandOver();
    void blankTargetsOpenInTheSameView();
    void titleShowsTheProgress();
    void failedLoadShowsTheErrorPage();
    void failedLoadAfterHandOverLeavesTheView();
    void loginPostsTheForm();
    void loginWithoutPasswordLoadsTheTarget();
    void credentialsGoOnlyToSafeAddresses_data();
    void credentialsGoOnlyToSafeAddresses();
    void busyCursorIsTakenBackOnce();
    void invalidAddressDoesNothing();
    void rightClickOpensNoMenu();

private:
    ScriptedHttpServer* m_server = nullptr;
};

void TestQivWebBrowser::init()
{
    m_server = new ScriptedHttpServer;
    QVERIFY(m_server->isListening());
    // Links in the tests may lead to paths without a page of their own; they still get an answer,
    // so the navigation ends instead of hanging.
    m_server->setDefaultReply(ScriptedHttpServer::Reply::html("<html><body>not found</body></html>", 404));
    setPage(m_server, "/", "<html><head><title>Start</title></head><body><p>Start</p></body></html>");
}

void TestQivWebBrowser::cleanup()
{
    // This also runs after a failed check has left a test early, so nothing here may rely on the
    // test having reached its end.
    delete m_server;
    m_server = nullptr;
    // Override cursors form a stack. Emptying it keeps a cursor left by a failed test from
    // changing the outcome of the next one.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void TestQivWebBrowser::constructionSettings()
{
    QivWebBrowser browser;
    QCOMPARE(browser.objectName(), QStringLiteral("QivWebBrowserWebEngineView"));
    QCOMPARE(browser.minimumSize(), QSize(600, 400));
    QCOMPARE(browser.contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(qobject_cast<QIVWebBrowserPage*>(browser.page()));
    // The profile is the shared one, which is why the agent has to be installed on the page and
    // not here.
    QCOMPARE(browser.page()->profile(), QWebEngineProfile::defaultProfile());
    const QWebEngineSettings* settings = browser.page()->settings();
    QVERIFY(settings->testAttribute(QWebEngineSettings::JavascriptEnabled));
    QVERIFY(settings->testAttribute(QWebEngineSettings::PluginsEnabled));
    QVERIFY(settings->testAttribute(QWebEngineSettings::AutoLoadImages));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
    QVERIFY(settings->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard));
    // takePage does not set this attribute. The check pins the engine's default: scripts may have
    // clipboard access, but not paste.
    QVERIFY(!settings->testAttribute(QWebEngineSettings::JavascriptCanPaste));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::ErrorPageEnabled));
}

// Checks the document and an image it refers to, because the interceptor has to act on
// subresources as well as on the main request.
void TestQivWebBrowser::everyRequestCarriesTheProductAgent()
{
    setPage(m_server, "/withimage", "<html><body><img src=\"/image.png\"></body></html>");
    setPage(m_server, "/image.png", "not really an image", "image/png");
    QivWebBrowser browser;
    QVERIFY(waitForLoad(&browser, m_server->url("/withimage")));
    // The image's bytes need not be valid: only the request and its headers matter.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor("/image.png").size(), 1, loadTimeout);
    QCOMPARE(m_server->requestsFor("/withimage").value(0).headers.value("user-agent"),
        QivWebBrowser::userAgent().toLatin1());
    QCOMPARE(m_server->requestsFor("/image.png").value(0).headers.value("user-agent"),
        QivWebBrowser::userAgent().toLatin1());
}

void TestQivWebBrowser::destroyingOneBrowserLeavesOthersAgent()
{
    const QByteArray agent = QivWebBrowser::userAgent().toLatin1();
    // All three views exist before the first is deleted. An agent kept on the shared profile would
    // show up here, either as lost in the second browser or as present in the plain view.
    auto* first = new QivWebBrowser;
    QivWebBrowser second;
    QWebEngineView plainView;
    delete first;

    setPage(m_server, "/second", "<html><body>second</body></html>");
    setPage(m_server, "/plain", "<html><body>plain</body></html>");
    QVERIFY(waitForLoad(&second, m_server->url("/second")));
    QVERIFY(waitForLoad(&plainView, m_server->url("/plain")));
    QCOMPARE(m_server->requestsFor("/second").value(0).headers.value("user-agent"), agent);
    // Other views of the process keep the engine's own agent.
    const QByteArray plainAgent = m_server->requestsFor("/plain").value(0).headers.value("user-agent");
    QVERIFY(!plainAgent.isEmpty());
    QVERIFY(plainAgent != agent);
}

// The match is a case-sensitive search for ".pdf" anywhere in the address. That is why a query
// value and the folder "archive.pdfs" count, while "BESCHEID.PDF" does not.
void TestQivWebBrowser::pdfAddressesGoToTheSystem_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("handedOver");
    QTest::newRow("end of the path") << "/docs/Bescheid.pdf" << true;
    QTest::newRow("query value") << "/show?file=Beleg.pdf&x=1" << true;
    QTest::newRow("folder name") << "/archive.pdfs/index.html" << true;
    QTest::newRow("upper case only") << "/docs/BESCHEID.PDF" << false;
    QTest::newRow("no pdf") << "/docs/page.html" << false;
}

void TestQivWebBrowser::pdfAddressesGoToTheSystem()
{
    QFETCH(QString, path);
    QFETCH(bool, handedOver);
    StartRecorder recorder(false);
    QivWebBrowser browser;
    // page() returns the base type, which does not declare this signal. The string form looks it
    // up at run time in the page's real class.
    QSignalSpy handled(browser.page(), SIGNAL(handledLinkClicked()));
    setPage(m_server, "/links", "<html><body><a id=\"link\" href=\"" + path.toUtf8() + "\">Link</a></body></html>");
    browser.resize(800, 600);
    browser.show();
    // The click needs a window that is really on screen, so the test waits for it before loading
    // and clicking.
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QVERIFY(waitForLoad(&browser, m_server->url("/links")));

    // A new spy, created after the first load has ended, so that the wait below is for the load
    // the click starts.
    QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
    QVERIFY(clickElement(&browser, QStringLiteral("link")));
    QVERIFY(finished.wait(loadTimeout));

    // The view follows the link in every case.
    const QByteArray requestPath = path.toUtf8();
    // The page accepts the navigation even after handing the address over, so the server sees one
    // request in both cases. The path is compared with its query, as in the row "query value".
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(m_server, requestPath), 1, loadTimeout);
    QCOMPARE(handled.size(), handedOver ? 1 : 0);
    QCOMPARE(recorder.count(), handedOver ? 1 : 0);
    if (handedOver) {
        QCOMPARE(recorder.last().kind, CrossPlatformApi::StartRequest::OpenDocument);
        // The opener gets the address in its encoded form. The paths in the rows are plain ASCII
        // without blanks, so it equals toString() here.
        QCOMPARE(recorder.last().target, m_server->url(path).toString());
    }
}

// Every address here contains ".pdf", so the result depends on the scheme and, for local files, on
// the page that is showing. The two local rows differ in that: a web page may not hand over a
// local file, a local page may.
void TestQivWebBrowser::onlyWebAddressesAndLocalPagesHandOver_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QUrl>("pageUrl");
    QTest::addColumn<bool>("handedOver");
    const QUrl webPage(QStringLiteral("https://portal.example/start"));
    const QUrl localPage = QUrl::fromLocalFile(QStringLiteral("/tmp/help/index.html"));
    QTest::newRow("https") << QUrl(QStringLiteral("https://portal.example/a.pdf")) << webPage << true;
    QTest::newRow("local file from a web page")
        << QUrl::fromLocalFile(QStringLiteral("/home/user/Bescheid.pdf")) << webPage << false;
    QTest::newRow("local file from a local page")
        << QUrl::fromLocalFile(QStringLiteral("/tmp/help/Anleitung.pdf")) << localPage << true;
    QTest::newRow("other scheme") << QUrl(QStringLiteral("ftp://host/a.pdf")) << webPage << false;
    QTest::newRow("data") << QUrl(QStringLiteral("data:text/html,a.pdf")) << webPage << false;
}

void TestQivWebBrowser::onlyWebAddressesAndLocalPagesHandOver()
{
    QFETCH(QUrl, url);
    QFETCH(QUrl, pageUrl);
    QFETCH(bool, handedOver);
    // The decision is a static function of the two addresses, so the rows need neither a browser
    // nor a server.
    QCOMPARE(QIVWebBrowserPage::isHandedToSystem(url, pageUrl), handedOver);
}

// Covers the two ways by which a "_blank" link stays in the view: the script that rewrites the
// anchors after a load, and createWindow, which takes the request of an anchor the script did not
// see.
void TestQivWebBrowser::blankTargetsOpenInTheSameView()
{
    setPage(m_server, "/blank",
        "<html><body><a id=\"early\" target=\"_blank\" href=\"/first\">Early</a>"
        "<div id=\"place\"></div></body></html>");
    setPage(m_server, "/first", "<html><head><title>First</title></head><body>first</body></html>");
    setPage(m_server, "/second", "<html><head><title>Second</title></head><body>second</body></html>");
    QivWebBrowser browser;
    browser.resize(800, 600);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QVERIFY(waitForLoad(&browser, m_server->url("/blank")));

    // The rewriting script is itself started by loadFinished and runs asynchronously, so the new
    // target may appear a little after waitForLoad returns.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(browser.page(), "document.getElementById('early').target").toString(),
        QStringLiteral("_self"), loadTimeout);

    QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
    QVERIFY(clickElement(&browser, QStringLiteral("early")));
    QVERIFY(finished.wait(loadTimeout));
    QCOMPARE(browser.url(), m_server->url("/first"));

    // A link that a script adds after the load keeps its target, and still opens here.
    QVERIFY(waitForLoad(&browser, m_server->url("/blank")));
    // The closing "true" gives the script a simple result instead of the added element.
    evaluate(browser.page(),
        "var a=document.createElement('a');a.id='late';a.target='_blank';a.href='/second';a.textContent='Late';"
        "document.getElementById('place').appendChild(a);true");
    // The rewrite runs once per finished load and does not watch for later anchors. This check
    // makes sure that the click below really takes the createWindow way.
    QCOMPARE(evaluate(browser.page(), "document.getElementById('late').target").toString(), QStringLiteral("_blank"));
    QVERIFY(clickElement(&browser, QStringLiteral("late")));
    QTRY_COMPARE_WITH_TIMEOUT(browser.url(), m_server->url("/second"), loadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(browser.title(), QStringLiteral("Second"), loadTimeout);
    // No second top-level window came up.
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY(widget == &browser || !widget->isVisible() || !qobject_cast<QWebEngineView*>(widget));
}

void TestQivWebBrowser::titleShowsTheProgress()
{
    setPage(m_server, "/titled", "<html><head><title>Steuerportal</title></head><body>x</body></html>");
    QWidget holder;
    // The progress goes into the window title of the parent widget, so the browser needs a holder
    // here; without a parent adjustTitle does nothing. The holder also deletes the browser.
    auto* browser = new QivWebBrowser(&holder);
    QVERIFY(waitForLoad(browser, m_server->url("/titled")));
    QTRY_COMPARE_WITH_TIMEOUT(holder.windowTitle(), QStringLiteral("Steuerportal"), loadTimeout);

    // setProgress is a private slot, so it is called by name. Both objects live in this thread,
    // which makes it a direct call, and the title can be compared at once.
    QVERIFY(QMetaObject::invokeMethod(browser, "setProgress", Q_ARG(int, 45)));
    QCOMPARE(holder.windowTitle(), QStringLiteral("Steuerportal (45%)"));
    // The percentage is shown from 1 to 99. The values 0 and 100 lie just outside that range and
    // give the plain title, while 1 is the first that shows it.
    QVERIFY(QMetaObject::invokeMethod(browser, "setProgress", Q_ARG(int, 0)));
    QCOMPARE(holder.windowTitle(), QStringLiteral("Steuerportal"));
    QVERIFY(QMetaObject::invokeMethod(browser, "setProgress", Q_ARG(int, 1)));
    QCOMPARE(holder.windowTitle(), QStringLiteral("Steuerportal (1%)"));
    QVERIFY(QMetaObject::invokeMethod(browser, "setProgress", Q_ARG(int, 100)));
    QCOMPARE(holder.windowTitle(), QStringLiteral("Steuerportal"));

    // A page title is the page's own text: markers in it are not filled with the progress.
    setPage(m_server, "/marked", "<html><head><title>Rabatt %1 %2</title></head><body>x</body></html>");
    QVERIFY(waitForLoad(browser, m_server->url("/marked")));
    QTRY_COMPARE_WITH_TIMEOUT(holder.windowTitle(), QStringLiteral("Rabatt %1 %2"), loadTimeout);
    // Two chained arg calls would fail here: the first gives "Rabatt %1 %2 (%2%)", and the second
    // would then put 45 in place of the title's own "%1".
    QVERIFY(QMetaObject::invokeMethod(browser, "setProgress", Q_ARG(int, 45)));
    QCOMPARE(holder.windowTitle(), QStringLiteral("Rabatt %1 %2 (45%)"));
}

void TestQivWebBrowser::failedLoadShowsTheErrorPage()
{
    // A port that nobody listens on any more.
    QUrl closed;
    {
        // The server lives only in this block. Its address is read while it still listens; when
        // the block ends the port is closed, and a load of the address is refused.
        ScriptedHttpServer gone;
        closed = gone.url("/nothing");
    }
    QivWebBrowser browser;
    QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
    browser.showUrl(closed);
    QVERIFY(finished.wait(loadTimeout));
    // The first signal belongs to the refused load. Showing the error page is a load of its own
    // and may add another signal, so the last one would not do.
    QCOMPARE(finished.first().first().toBool(), false);
    // setHtml works asynchronously, so the text is polled for instead of being read once.
    QTRY_VERIFY_WITH_TIMEOUT(pageHtml(browser.page()).contains("Die Seite konnte nicht geladen werden."), loadTimeout);
    // This sentence has an umlaut, so it also shows that the text reaches the page in the right
    // encoding.
    QVERIFY(pageHtml(browser.page())
                .contains(QStringLiteral("Bitte überprüfen Sie Ihre Internet-Verbindung und versuchen Sie es dann "
                                         "erneut.")));
}

void TestQivWebBrowser::failedLoadAfterHandOverLeavesTheView()
{
    StartRecorder recorder;
    QUrl closed;
    {
        ScriptedHttpServer gone;
        closed = gone.url("/nothing");
    }
    // The name contains ".pdf" but the content is HTML. Loading it counts as a hand-over, which
    // sets m_linkHandled, and still leaves a readable page in the view.
    setPage(m_server, "/page.pdf.html", "<html><body><p id=\"mark\">still here</p></body></html>");
    QivWebBrowser browser;
    QVERIFY(waitForLoad(&browser, m_server->url("/page.pdf.html")));
    QCOMPARE(recorder.count(), 1);

    QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
    browser.load(closed);
    QVERIFY(finished.wait(loadTimeout));
    QCOMPARE(finished.first().first().toBool(), false);
    // The check below expects something not to happen. An error page would arrive with a delay, so
    // it gets time to show up before the document is read.
    QTest::qWait(200);
    QVERIFY(!pageHtml(browser.page()).contains("Die Seite konnte nicht geladen werden."));
}

void TestQivWebBrowser::loginPostsTheForm()
{
    setPage(m_server, "/login", "<html><head><title>Angemeldet</title></head><body>ok</body></html>");
    QivWebBrowser browser;
    // The target has a blank, an "&" and an already encoded "ä". In the body the blank becomes
    // "%20" and the "&" becomes "%26", while "%C3%A4" stays as it is and is not encoded a second
    // time.
    const QUrl target(QStringLiteral("https://portal.example/Mein Konto/start?a=1&b=%C3%A4"));
    QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
    // The form's address has to pass mayPostCredentialsTo; otherwise the target would be loaded
    // and "/login" would see no request. User name and password are fully percent-encoded, so
    // "M&M" becomes "M%26M" and "+" becomes "%2B".
    browser.showUrlWithLogin(target, m_server->url("/login"), QStringLiteral("Erika M&M"), QStringLiteral("p w+ö"));
    // Checked before any waiting, since the view is shown right away and not when the load ends.
    QVERIFY(browser.isVisible());
    QVERIFY(finished.wait(loadTimeout));
    QCOMPARE(m_server->requestsFor("/login").size(), 1);
    const ScriptedHttpServer::Request request = m_server->requestsFor("/login").first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.body,
        QByteArray("cams_security_domain=qiv&cams_login_config=http&"
                   "cams_original_url=https://portal.example/Mein%20Konto/start?a=1%26b=%C3%A4&"
                   "cams_cb_username=Erika%20M%26M&cams_cb_password=p%20w%2B%C3%B6"));
}

void TestQivWebBrowser::loginWithoutPasswordLoadsTheTarget()
{
    setPage(m_server, "/target", "<html><body>target</body></html>");
    setPage(m_server, "/login", "<html><body>login</body></html>");
    QivWebBrowser browser;
    QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
    // The form address is the one that loginPostsTheForm posts to, so the empty password alone is
    // the reason for the plain GET of the target.
    browser.showUrlWithLogin(m_server->url("/target"), m_server->url("/login"), QStringLiteral("erika"), QString());
    QVERIFY(finished.wait(loadTimeout));
    QCOMPARE(m_server->requestsFor("/login").size(), 0);
    QCOMPARE(m_server->requestsFor("/target").size(), 1);
    QCOMPARE(m_server->requestsFor("/target").first().method, QByteArray("GET"));
}

void TestQivWebBrowser::credentialsGoOnlyToSafeAddresses_data()
{
    QTest::addColumn<QUrl>("loginFormUrl");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << QUrl(QStringLiteral("https://portal.example/login")) << true;
    QTest::newRow("plain http") << QUrl(QStringLiteral("http://portal.example/login")) << false;
    QTest::newRow("loopback") << QUrl(QStringLiteral("http://127.0.0.1:8080/login")) << true;
    QTest::newRow("localhost") << QUrl(QStringLiteral("http://localhost/login")) << true;
    QTest::newRow("other scheme") << QUrl(QStringLiteral("ftp://portal.example/login")) << false;
    QTest::newRow("empty") << QUrl() << false;
}

void TestQivWebBrowser::credentialsGoOnlyToSafeAddresses()
{
    QFETCH(QUrl, loginFormUrl);
    QFETCH(bool, allowed);
    QCOMPARE(QivWebBrowser::mayPostCredentialsTo(loginFormUrl), allowed);
}

void TestQivWebBrowser::busyCursorIsTakenBackOnce()
{
    setPage(m_server, "/target", "<html><body>target</body></html>");
    // Puts a foreign cursor on the stack first. The browser's busy cursor goes on top of it, and
    // taking back one too many would remove this one.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // With a holder, adjustTitle gets as far as its own call of restoreBusyCursor. Several calls
    // then follow one load, and only the first may pop the stack.
    QWidget holder;
    auto* browser = new QivWebBrowser(&holder);
    QSignalSpy finished(browser, &QWebEngineView::loadFinished);
    browser->showUrlWithLogin(m_server->url("/target"), QUrl(), QString(), QString());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QVERIFY(finished.wait(loadTimeout));
    // Leaves time for title or progress signals that come after the end of the load and would try
    // to take the cursor back again.
    QTest::qWait(100);
    // The cursor that was there before the load is still there.
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

void TestQivWebBrowser::invalidAddressDoesNothing()
{
    QivWebBrowser browser;
    QSignalSpy started(&browser, &QWebEngineView::loadStarted);
    // One address is empty and the other is malformed, its bracket never being closed. showUrl
    // returns before load and show for both, so the view stays hidden as well.
    browser.showUrl(QUrl());
    browser.showUrl(QUrl(QStringLiteral("http://[broken")));
    QVERIFY(!browser.isVisible());
    QTest::qWait(100);
    QCOMPARE(started.size(), 0);
}

void TestQivWebBrowser::rightClickOpensNoMenu()
{
    QivWebBrowser browser;
    browser.resize(800, 600);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QVERIFY(waitForLoad(&browser, m_server->url("/")));
    // Emits the signal that the custom context-menu policy would send, which reaches the browser's
    // handler without depending on where the engine takes a mouse click.
    emit browser.customContextMenuRequested(QPoint(20, 20));
    QVERIFY(!QApplication::activePopupWidget());
    // The search covers all descendants, so a menu that was created but not shown would be found
    // too.
    QCOMPARE(browser.findChildren<QMenu*>().size(), 0);
}

int main(int argc, char** argv)
{
    // Declared before the application, so it is set up first and destroyed last.
    TestSandbox sandbox;
    // Qt WebEngine needs shared OpenGL contexts, and the attribute takes effect only when set
    // before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    TestQivWebBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qivwebbrowser.moc"
