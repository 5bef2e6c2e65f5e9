// ctest-labels: webengine
#include "authcodeflowloginbrowser.h"
#include "authcodeflowloginbrowserpage.h"
#include "authcodeflowlogindlg.h"
#include "cconfiguration.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "finoracredentials.h"
#include "finorawebapibase.h"
#include "localauthserver.h"
#include "messageboxanswerer.h"
#include "startrecorder.h"
#include "stringcipher.h"
#include "testsandbox.h"
#include "webapisettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <memory>

#include <sys/stat.h>

namespace {

// An upper limit in milliseconds, not a delay: each wait ends as soon as its condition holds.
constexpr int loadTimeout = 20000;

// A left click at the centre of the element with the id, as a user would do it.
bool clickElement(QWebEngineView* view, const QString& id)
{
    QVariantList box;
    bool done = false;
    // The script runs in another process and its result comes back through the callback, so the
    // function has to spin the event loop until done is set.
    view->page()->runJavaScript(
        QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                       "return [r.left + r.width / 2, r.top + r.height / 2];})()")
            .arg(id),
        [&](const QVariant& value) {
            box = value.toList();
            done = true;
        });
    // If the element does not exist the script fails and box stays empty, which the size check
    // catches. The focus proxy is the inner widget that takes the input for the web view.
    if (!QTest::qWaitFor([&] { return done; }, loadTimeout) || box.size() != 2 || !view->focusProxy())
        return false;
    // The click goes to the focus proxy, as one sent to the view itself would not reach the page.
    // For a link of 300 by 100 pixels at the page's origin the point is (150, 50).
    QTest::mouseClick(
        view->focusProxy(), Qt::LeftButton, {}, QPoint(qRound(box[0].toDouble()), qRound(box[1].toDouble())));
    return true;
}

// Counts hidden dialogs too, as long as they are not deleted. Zero therefore means that the login
// windows are destroyed and not merely closed.
int openDialogs()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<AuthCodeFlowLoginDlg*>(widget) != nullptr ? 1 : 0;
    return count;
}

ScriptedHttpServer::Reply page(const QByteArray& html)
{
    return ScriptedHttpServer::Reply::html(html);
}

} // namespace

// Checks the login dialog against local HTTP servers, first as a bare window and then within a
// whole login through FinoraWebApiBase. The flow tests share one configuration and one place for
// credentials, so each of them calls configureCodeFlow() before it starts, to be independent of
// the order in which the tests run.
class TestAuthCodeFlowLoginDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void markerPageClosesTheDialog();
    void unusableAddressClosesAtOnce();
    void browserHasTheCommonViewSettings();
    void serverSeesOnlyTheLoginPage();
    void rightClickOpensNoMenu();
    void onlyWebLinksGoToTheSystemBrowser_data();
    void onlyWebLinksGoToTheSystemBrowser();
    void codeFlowEndToEnd();
    void userClosingTheDialogEndsTheLogin();
    void aLoginNotKeptIsToldInItsWindow_data();
    void aLoginNotKeptIsToldInItsWindow();

private:
    void configureCodeFlow(const LocalAuthServer& server);

    TestSandbox m_sandbox;
};

void TestAuthCodeFlowLoginDlg::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, which could not work without these
    // settings.
    QVERIFY(setUpWebApiSettings(m_sandbox));
}

// Points the login at the given server and leaves no stored credentials behind. It has to run
// before the FinoraWebApiBase object logs in, and again for each new server, as the server's
// addresses go into the configuration.
void TestAuthCodeFlowLoginDlg::configureCodeFlow(const LocalAuthServer& server)
{
    cConfiguration& configuration = cConfiguration::instance();
    const QString webApi = QStringLiteral("WebAPI");
    // The same pass phrase, "pp", enciphers the client id and the client secret below; the three
    // have to be changed together.
    QVERIFY(configuration.setString(QStringLiteral("Passphrases"), QStringLiteral("WebApi"), QStringLiteral("pp")));
    QVERIFY(configuration.setLong(webApi, QStringLiteral("ROPC"), 0));
    QVERIFY(configuration.setString(webApi, QStringLiteral("UrlAuthorize"), server.authorizeUrl().toString()));
    QVERIFY(configuration.setString(webApi, QStringLiteral("UrlToken"), server.tokenUrl().toString()));
    QVERIFY(configuration.setString(webApi, QStringLiteral("UrlRevoke"), server.revokeUrl().toString()));
    QVERIFY(configuration.setString(
        webApi, QStringLiteral("DefaultClientId"), encryptText(QStringLiteral("test-client"), "pp")));
    QVERIFY(configuration.setString(
        webApi, QStringLiteral("DefaultClientSecret"), encryptText(QStringLiteral("test-secret"), "pp")));
    // Token sets kept by an earlier test would make the login window unnecessary. The result is
    // not checked because the file need not exist.
    QFile::remove(FinoraCredentials().iniPath());
}

void TestAuthCodeFlowLoginDlg::markerPageClosesTheDialog()
{
    ScriptedHttpServer server;
    // The class name of the empty span is the marker that the dialog looks for; the visible text
    // plays no part.
    server.setReply(QStringLiteral("/done"),
        page("<html><body>Fertig<span class='AutoCloseAuthCodeFlowLoginDlg'></span></body></html>"));
    // The dialog deletes itself when it closes, so no one else may own it. The QPointer becomes
    // null at that moment, which is how the test sees the end.
    QPointer<AuthCodeFlowLoginDlg> dialog = new AuthCodeFlowLoginDlg;
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Bei Finora anmelden"));
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QSignalSpy closed(dialog.data(), &AuthCodeFlowLoginDlg::loginDlgClosed);
    QVERIFY(dialog->openUrl(server.url(QStringLiteral("/done"))));
    QVERIFY(dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), loadTimeout);
    QCOMPARE(closed.size(), 1);
    // The argument says whether the user closed the window; here the page did. The spy keeps the
    // recorded signal even though its sender is already gone.
    QCOMPARE(closed.first().first().toBool(), false);
}

void TestAuthCodeFlowLoginDlg::unusableAddressClosesAtOnce()
{
    QPointer<AuthCodeFlowLoginDlg> dialog = new AuthCodeFlowLoginDlg;
    QSignalSpy closed(dialog.data(), &AuthCodeFlowLoginDlg::loginDlgClosed);
    // A refused address is reported twice: openUrl() answers false at once, and the dialog still
    // closes itself and emits its signal. Callers that only wait for the signal are therefore not
    // left hanging.
    QVERIFY(!dialog->openUrl(QUrl()));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toBool(), false);
}

void TestAuthCodeFlowLoginDlg::browserHasTheCommonViewSettings()
{
    // Owned by the test because nothing closes the dialog here. Closing it would make it delete
    // itself, and the unique_ptr would then delete it a second time.
    const std::unique_ptr<AuthCodeFlowLoginDlg> dialog(new AuthCodeFlowLoginDlg);
    AuthCodeFlowLoginBrowser* browser = dialog->browser();
    QCOMPARE(browser->objectName(), QStringLiteral("AuthCodeFlowLoginBrowser"));
    QCOMPARE(browser->minimumSize(), QSize(600, 400));
    QCOMPARE(browser->contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(qobject_cast<AuthCodeFlowLoginBrowserPage*>(browser->page()));
    // As a child of the browser, the page is destroyed together with it.
    QCOMPARE(browser->page()->parent(), browser);
    const QWebEngineSettings* settings = browser->page()->settings();
    QVERIFY(settings->testAttribute(QWebEngineSettings::JavascriptEnabled));
    QVERIFY(settings->testAttribute(QWebEngineSettings::PluginsEnabled));
    QVERIFY(settings->testAttribute(QWebEngineSettings::AutoLoadImages));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
    QVERIFY(settings->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::ErrorPageEnabled));
}

void TestAuthCodeFlowLoginDlg::serverSeesOnlyTheLoginPage()
{
    // The authorisation server gets the engine's own agent, the dialog keeps its title, and a page that
    // cannot be loaded is not replaced by a page of the program's own.
    ScriptedHttpServer server;
    server.setReply(QStringLiteral("/login"),
        page("<html><head><title>Anmeldung</title></head><body><img src='/logo.png'>Anmelden</body></html>"));
    // The body need not be an image, because only the request for it matters: it shows which agent
    // the engine sends for what a page embeds.
    server.setReply(QStringLiteral("/logo.png"), page("not really an image"));
    const std::unique_ptr<AuthCodeFlowLoginDlg> dialog(new AuthCodeFlowLoginDlg);
    AuthCodeFlowLoginBrowser* browser = dialog->browser();
    QSignalSpy loaded(browser, &QWebEngineView::loadFinished);
    QVERIFY(dialog->openUrl(server.url(QStringLiteral("/login"))));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), loadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("Anmeldung"), loadTimeout);
    // The image is requested on its own, so it needs its own wait before the headers of both
    // requests are compared below.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor(QStringLiteral("/logo.png")).size(), 1, loadTimeout);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Bei Finora anmelden"));
    const QByteArray productAgent = QivWebBrowser::userAgent().toLatin1();
    for (const QString& path : { QStringLiteral("/login"), QStringLiteral("/logo.png") }) {
        const QByteArray agent = server.requestsFor(path).value(0).header("User-Agent");
        QVERIFY2(!agent.isEmpty() && agent != productAgent, qPrintable(path));
    }

    QUrl closed;
    {
        // The server lives only inside this block. What remains is a well-formed address at which
        // nobody answers, so the load has to fail.
        ScriptedHttpServer gone;
        closed = gone.url(QStringLiteral("/nothing"));
    }
    // Without this the wait below would be satisfied at once by the load of the login page.
    loaded.clear();
    QVERIFY(dialog->openUrl(closed));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), loadTimeout);
    QCOMPARE(loaded.first().first().toBool(), false);
    QString html;
    bool done = false;
    // The page's text also arrives through a callback, hence the flag and the wait.
    browser->page()->toHtml([&](const QString& text) {
        html = text;
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, loadTimeout);
    QVERIFY2(!html.contains(QStringLiteral("Die Seite konnte nicht geladen werden.")), qPrintable(html));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Bei Finora anmelden"));
}

void TestAuthCodeFlowLoginDlg::rightClickOpensNoMenu()
{
    const std::unique_ptr<AuthCodeFlowLoginDlg> dialog(new AuthCodeFlowLoginDlg);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // A menu would run its own event loop: the check runs inside it and closes what it finds.
    bool checked = false;
    bool menuShown = false;
    // The timer has to be set before the signal is emitted: if a menu blocked inside the emit, a
    // timer set after it would come too late to close the menu.
    QTimer::singleShot(0, this, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
        checked = true;
    });
    emit dialog->browser()->customContextMenuRequested(QPoint(20, 20));
    // With no menu the emit returns, and the timer fires during this wait. The flag checked keeps
    // the test from passing before the look for a popup took place.
    QTRY_VERIFY(checked);
    QVERIFY(!menuShown);
}

void TestAuthCodeFlowLoginDlg::onlyWebLinksGoToTheSystemBrowser_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.test/help" << true;
    // A path without a host, because the server's port is known only at run time. The test
    // recognises it by its leading slash and completes the expected address itself.
    QTest::newRow("http on this server") << "/hilfe" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("custom handler") << "x-custom:foo" << false;
}

void TestAuthCodeFlowLoginDlg::onlyWebLinksGoToTheSystemBrowser()
{
    QFETCH(QString, href);
    QFETCH(bool, opened);
    StartRecorder recorder;
    ScriptedHttpServer server;
    // With no body margin and a block of fixed size, the link covers a known area at the top left
    // of the page, large enough for the click to hit.
    server.setReply(QStringLiteral("/login"),
        page("<html><body style='margin:0'><a id='link' href='" + href.toUtf8()
            + "' style='display:block;width:300px;height:100px'>Hilfe</a></body></html>"));
    server.setReply(QStringLiteral("/hilfe"), page("<html><body>Hilfe</body></html>"));
    QPointer<AuthCodeFlowLoginDlg> dialog = new AuthCodeFlowLoginDlg;
    QSignalSpy loaded(dialog->browser(), &QWebEngineView::loadFinished);
    QVERIFY(dialog->openUrl(server.url(QStringLiteral("/login"))));
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), loadTimeout);
    QVERIFY(clickElement(dialog->browser(), QStringLiteral("link")));
    if (opened) {
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, loadTimeout);
        QCOMPARE(recorder.last().kind, CrossPlatformApi::StartRequest::OpenDocument);
        if (href.startsWith(QLatin1Char('/')))
            QCOMPARE(recorder.last().target, server.url(href).toString());
        else
            QCOMPARE(recorder.last().target, href);
    } else {
        // That nothing happens cannot be waited for as a condition, so the click gets half a
        // second to cause a start before the count is checked.
        QTest::qWait(500);
        QCOMPARE(recorder.count(), 0);
    }
    // The followed link leaves the dialog open, so the test removes it. If it were already gone,
    // the QPointer would give null, and deleting null does nothing.
    delete dialog.data();
}

void TestAuthCodeFlowLoginDlg::codeFlowEndToEnd()
{
    LocalAuthServer server;
    configureCodeFlow(server);
    FinoraWebApiBase api;
    QSignalSpy success(&api, &FinoraWebApiBase::loginSuccess);
    // Blocks until the login has ended, running the dialog meanwhile, so the checks after it need
    // no wait.
    QVERIFY(api.ensureLoggedIn(true));
    QCOMPARE(server.refusals(), QStringList());
    QCOMPARE(success.size(), 1);
    QCOMPARE(api.credentials().state(), 9);
    QVERIFY(!api.needsLogin());
    // The listener's page closed the dialog.
    QTRY_VERIFY_WITH_TIMEOUT(openDialogs() == 0, loadTimeout);
    // A new FinoraCredentials object reads the set back from where it is stored. This shows that
    // the login was written down and is not just held in memory by api.
    Credentials stored;
    QVERIFY(FinoraCredentials().load(stored));
    QCOMPARE(stored.refreshToken(), server.lastRefreshToken());
}

void TestAuthCodeFlowLoginDlg::userClosingTheDialogEndsTheLogin()
{
    LocalAuthServer server;
    configureCodeFlow(server);
    // The server's login page waits for the user.
    server.http().setReply(QStringLiteral("/as/authorization.oauth2"), page("<html><body>Anmelden</body></html>"));
    FinoraWebApiBase api;
    QSignalSpy fail(&api, &FinoraWebApiBase::loginFail);
    QSignalSpy errors(&api, &FinoraWebApiBase::requestError);
    QList<bool> closedByUser;
    // The login call below does not return until the login has ended, so the closing must be
    // arranged beforehand. The timer fires in the event loop that the login runs.
    QTimer::singleShot(0, this, [&closedByUser] {
        // Once the page is there, the user closes the window: the close request comes from the
        // window system, as the window's close button sends it.
        QTimer* poll = new QTimer;
        // The dialog does not exist yet at this point, so the top-level widgets are searched every
        // 50 ms until it appears.
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &closedByUser] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<AuthCodeFlowLoginDlg*>(widget);
                // The native window handle exists only once the window has been created, and the
                // close request is sent to that handle.
                if (dialog != nullptr && dialog->isVisible() && dialog->windowHandle() != nullptr) {
                    // Connected before the request is sent, or the signal would already have
                    // passed.
                    QObject::connect(dialog, &AuthCodeFlowLoginDlg::loginDlgClosed,
                        [&closedByUser](bool byUser) { closedByUser.append(byUser); });
                    QCloseEvent request;
                    QCoreApplication::sendEvent(dialog->windowHandle(), &request);
                    // The timer is in the middle of its own signal here, so it may not be deleted
                    // directly; it goes once control is back in the event loop.
                    poll->deleteLater();
                    return;
                }
            }
        });
        poll->start(50);
    });
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!api.ensureLoggedIn(true));
    // Shows that closing the window ended the login, and not the running out of some long wait.
    QVERIFY(timer.elapsed() < loadTimeout);
    QCOMPARE(closedByUser, QList<bool> { true });
    // A login broken off by the user is reported through requestError alone, whose second argument
    // is the message.
    QCOMPARE(fail.size(), 0);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("Fehler bei der Anmeldung am Kundenkonto"));
}

void TestAuthCodeFlowLoginDlg::aLoginNotKeptIsToldInItsWindow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("whatToDo");
    QTest::addColumn<int>("tokenDelayMs");
    // %1 stands for the credentials' folder, which depends on the sandbox and is filled in by the
    // test itself.
    const QString othersMayOpen = QStringLiteral("Den Ordner \"%1\" dürfen auch andere Benutzerkonten öffnen.");
    QTest::newRow("a folder others may open")
        << QStringLiteral("0755") << othersMayOpen << QStringLiteral("Löschen Sie den Ordner") << 0;
    QTest::newRow("a file where the folder must be")
        << QStringLiteral("file") << QStringLiteral("An der Stelle des Ordners \"%1\" steht")
        << QStringLiteral("Entfernen Sie sie") << 0;
    // The browser shows the listener's page, with its marker, long before the tokens come.
    QTest::newRow("a token server slower than the browser")
        << QStringLiteral("0755") << othersMayOpen << QStringLiteral("Löschen Sie den Ordner") << 1500;
}

// A login whose token set cannot be kept, as the private-folder rule refuses the credentials' folder,
// still logs in; the user reads why once, in the login window, which stays open until then. The folder
// is refused for its mode or kind, whoever runs the test, and nothing is written into it.
void TestAuthCodeFlowLoginDlg::aLoginNotKeptIsToldInItsWindow()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    QFETCH(QString, whatToDo);
    QFETCH(int, tokenDelayMs);
    LocalAuthServer server;
    server.setTokenDelay(tokenDelayMs);
    configureCodeFlow(server);
    const QString folder = QFileInfo(FinoraCredentials().iniPath()).path();
    // chmod() takes the path as bytes in the file system's encoding and not as a QString.
    const QByteArray encodedFolder = QFile::encodeName(folder);
    // Runs on every way out, including the early return of a failed check, so that a later row or
    // test does not inherit the refused folder. A file left in the folder's place is removed as
    // well.
    const auto restore = qScopeGuard([&] {
        ::chmod(encodedFolder.constData(), 0700);
        if (QFileInfo(folder).isFile())
            QFile::remove(folder);
    });
    if (kind == QLatin1String("file")) {
        // Also answers true when there is no folder, so the file can be put in its place either
        // way.
        QVERIFY(QDir(folder).removeRecursively());
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kein Ordner") > 0);
    } else {
        // The row's text is read in base 8: "0755" gives 493, which is rwxr-xr-x. A missing folder
        // would make chmod() fail and the test stop here.
        QCOMPARE(::chmod(encodedFolder.constData(), mode_t(kind.toUInt(nullptr, 8))), 0);
    }

    // Has to exist before the login starts, because the message box comes up during that call and
    // would otherwise wait for a user.
    const MessageBoxAnswerer answerer;
    FinoraWebApiBase api;
    QSignalSpy success(&api, &FinoraWebApiBase::loginSuccess);
    QVERIFY(api.ensureLoggedIn(true));
    QCOMPARE(server.refusals(), QStringList());
    QCOMPARE(success.size(), 1);
    QCOMPARE(api.credentials().state(), 9);
    QVERIFY(!api.needsLogin());

    // Exactly one box: the user is told once, and by the time the login call returns.
    QCOMPARE(answerer.count(), 1);
    const MessageBoxAnswerer::Box box = answerer.last();
    QCOMPARE(box.ownerClass, QStringLiteral("AuthCodeFlowLoginDlg"));
    QVERIFY(box.ownerShown);
    QCOMPARE(box.caption, QStringLiteral("Bei Finora anmelden"));
    QCOMPARE(box.icon, CrossPlatformApi::styleIconWarning);
    QVERIFY2(
        box.text.startsWith(QStringLiteral("Sie sind angemeldet. Die Anmeldung kann aber nicht gespeichert werden")),
        qPrintable(box.text));
    QVERIFY2(box.text.contains(told.arg(folder)), qPrintable(box.text));
    QVERIFY2(box.text.contains(whatToDo), qPrintable(box.text));
    // The message may name the folder but must not give away the tokens or the client secret.
    for (const QString& secret : { server.lastAccessToken(), server.lastRefreshToken(), QStringLiteral("test-secret") })
        QVERIFY(!box.text.contains(secret));
    // The window closes once told.
    QTRY_VERIFY_WITH_TIMEOUT(openDialogs() == 0, loadTimeout);
    // The refused place must be as the test left it: the file still has its 11 bytes, or the
    // folder holds nothing. Hidden entries count too, so a leftover temporary file with a leading
    // dot would be found. An older credentials file cannot disturb this, as configureCodeFlow()
    // has deleted it.
    if (kind == QLatin1String("file"))
        QCOMPARE(QFile(folder).size(), qint64(strlen("kein Ordner")));
    else
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

int main(int argc, char** argv)
{
    // Declared first and therefore destroyed last, after the test object and the application.
    TestSandbox sandbox;
    // Qt takes this attribute into account only if it is set before the application object exists,
    // and the web engine needs the shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    TestAuthCodeFlowLoginDlg test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_authcodeflowlogindlg.moc"
