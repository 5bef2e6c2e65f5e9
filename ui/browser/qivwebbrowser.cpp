#include "qivwebbrowser.h"

#include "qapplicationaccess.h"
#include "qivwebbrowserpage.h"
#include "webaddress.h"

#include <QNetworkProxyFactory>
#include <QWebEngineHttpRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

// Puts the product's User-Agent on every request of the page it is installed on. It holds no state, so
// the engine may call it from any thread.
class QIVWebEngineUrlRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    explicit QIVWebEngineUrlRequestInterceptor(QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent)
    { }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        info.setHttpHeader(QByteArrayLiteral("User-Agent"), QivWebBrowser::userAgent().toLatin1());
    }
};

} // namespace

QivWebBrowser::QivWebBrowser(QWidget* parent)
    : QWebEngineView(parent)
{
    setObjectName(QStringLiteral("QivWebBrowserWebEngineView"));
    setUrl(QUrl(QStringLiteral("about:blank")));
    m_page = new QIVWebBrowserPage(this);
    takePage(m_page);
    // On the page rather than on the shared default profile: other views of the process keep their own
    // agent, and one browser going away leaves the others as they are.
    m_interceptor = new QIVWebEngineUrlRequestInterceptor(this);
    m_page->setUrlRequestInterceptor(m_interceptor);

    connect(this, &QWebEngineView::titleChanged, this, &QivWebBrowser::adjustTitle);
    connect(this, &QWebEngineView::loadProgress, this, &QivWebBrowser::setProgress);
    connect(this, &QWebEngineView::loadFinished, this, &QivWebBrowser::onLoadFinished);
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    connect(m_page, &QIVWebBrowserPage::handledLinkClicked, this, &QivWebBrowser::onHandledLinkClicked);
}

QivWebBrowser::QivWebBrowser(QWidget* parent, QWebEnginePage* page)
    : QWebEngineView(parent)
{
    takePage(page);
}

QivWebBrowser::~QivWebBrowser()
{
    if (m_page)
        m_page->setUrlRequestInterceptor(nullptr);
    restoreBusyCursor();
}

void QivWebBrowser::takePage(QWebEnginePage* page)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QWebEngineSettings* pageSettings = page->settings();
    pageSettings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    pageSettings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    pageSettings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    // The engine's error page stays off: this browser shows its German one, the login view none.
    pageSettings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    page->setParent(this);
    setPage(page);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &QivWebBrowser::showCustomContextMenu);
    setMinimumSize(600, 400);
}

QString QivWebBrowser::userAgent()
{
    return QStringLiteral("Velmora (Halvern Brisko Finora GmbH)");
}

QString QivWebBrowser::loadErrorHtml()
{
    return QStringLiteral("<html><body><center><br><br><br><br><h2>Die Seite konnte nicht geladen werden.</h2>"
                          "<h3>Bitte überprüfen Sie Ihre Internet-Verbindung und versuchen Sie es dann erneut."
                          "</h3></center></body></html>");
}

QByteArray QivWebBrowser::loginFormBody(const QUrl& target, const QString& userName, const QString& password)
{
    // The portal takes the target in its encoded form. Only the two characters that would end the field
    // or turn into a blank are escaped once more, so that a target with several query items arrives whole.
    QByteArray originalUrl = target.toEncoded(QUrl::FullyEncoded);
    originalUrl.replace('&', QByteArrayLiteral("%26"));
    originalUrl.replace('+', QByteArrayLiteral("%2B"));

    QByteArray body;
    body += "cams_security_domain=qiv&";
    body += "cams_login_config=http&";
    body += "cams_original_url=";
    body += originalUrl;
    body += "&";
    body += "cams_cb_username=";
    body += QUrl::toPercentEncoding(userName);
    body += "&cams_cb_password=";
    body += QUrl::toPercentEncoding(password);
    return body;
}

bool QivWebBrowser::mayPostCredentialsTo(const QUrl& loginFormUrl)
{
    return WebAddress::isSecureEndpoint(loginFormUrl);
}

void QivWebBrowser::showUrl(const QUrl& url)
{
    if (url.isEmpty() || !url.isValid())
        return;
    load(url);
    show();
    raise();
}

void QivWebBrowser::showUrlWithLogin(
    const QUrl& target, const QUrl& loginFormUrl, const QString& userName, const QString& password)
{
    if (userName.isEmpty() || password.isEmpty() || !mayPostCredentialsTo(loginFormUrl)) {
        load(target);
    } else {
        QWebEngineHttpRequest request(loginFormUrl, QWebEngineHttpRequest::Post);
        request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
        request.setPostData(loginFormBody(target, userName, password));
        load(request);
    }
    setFocus(Qt::OtherFocusReason);
    setBusyCursor();
    show();
    raise();
}

QWebEngineView* QivWebBrowser::createWindow(QWebEnginePage::WebWindowType)
{
    return this;
}

void QivWebBrowser::onLoadFinished(bool ok)
{
    if (!ok && !m_linkHandled)
        setHtml(loadErrorHtml(), QUrl());
    m_progress = 100;
    adjustTitle();
    restoreBusyCursor();
}

void QivWebBrowser::showCustomContextMenu(const QPoint&)
{
    // The browser offers no context-menu commands. Taking the request here keeps the engine's own menu
    // away; an empty menu would only flash a blank box, so none is shown.
}

void QivWebBrowser::adjustTitle()
{
    QWidget* holder = parentWidget();
    if (!holder)
        return;
    if (m_progress >= 1 && m_progress <= 99) {
        // One arg call: markers such as "%1" in the page's title stay as they are.
        holder->setWindowTitle(QStringLiteral("%1 (%2%)").arg(title(), QString::number(m_progress)));
        return;
    }
    holder->setWindowTitle(title());
    restoreBusyCursor();
}

void QivWebBrowser::setProgress(int progress)
{
    m_progress = progress;
    adjustTitle();
}

void QivWebBrowser::onHandledLinkClicked()
{
    m_linkHandled = true;
}

void QivWebBrowser::setBusyCursor()
{
    if (m_busyCursorSet)
        return;
    QApplicationAccess::instance()->setOverrideCursor(QCursor(Qt::BusyCursor));
    m_busyCursorSet = true;
}

void QivWebBrowser::restoreBusyCursor()
{
    // Only the cursor this browser set is taken back, so a busy cursor of someone else stays.
    if (!m_busyCursorSet)
        return;
    m_busyCursorSet = false;
    QApplicationAccess::instance()->restoreOverrideCursor();
}
