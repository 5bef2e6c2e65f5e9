#pragma once

#include <QWebEngineView>

class QUrl;
class QIVWebBrowserPage;
class QWebEngineUrlRequestInterceptor;

// The web view for windows of the program. Every view uses the system's proxy settings, gives its page
// the same settings, offers no context menu, keeps new-window requests inside itself and is at least
// 600 x 400 pixels. This browser also sends the product's own User-Agent, opens pages directly or after
// posting a web portal's login form, hands PDF links to the system's opener, keeps every link inside
// itself, shows a German page when a page cannot be loaded and shows the load progress in the title of
// the widget that holds it. A view with a page of its own kind (the login dialog's) builds on the
// protected constructor and gets only the common part.
class QivWebBrowser : public QWebEngineView
{
    Q_OBJECT

public:
    explicit QivWebBrowser(QWidget* parent = nullptr);
    ~QivWebBrowser() override;

    // Nothing happens for an empty or invalid address.
    void showUrl(const QUrl& url);
    // Posts the portal's login form when both user name and password are given and the form goes to an
    // encrypted (or a local) address; otherwise the target is loaded directly.
    void showUrlWithLogin(
        const QUrl& target, const QUrl& loginFormUrl, const QString& userName, const QString& password);

    // The User-Agent text sent with every request of the browser.
    static QString userAgent();
    // The page shown when a page cannot be loaded.
    static QString loadErrorHtml();
    // The body of the portal's login form.
    static QByteArray loginFormBody(const QUrl& target, const QString& userName, const QString& password);
    // Whether credentials may be posted to the address: only over an encrypted connection, or to this machine.
    static bool mayPostCredentialsTo(const QUrl& loginFormUrl);

protected:
    // The common part only: the view takes the page over (it becomes the page's parent) and decides
    // what the page does; it gets neither the product's agent, nor the title, nor the error page.
    QivWebBrowser(QWidget* parent, QWebEnginePage* page);

    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;

private Q_SLOTS:
    void onLoadFinished(bool ok);
    void showCustomContextMenu(const QPoint& pos);
    void adjustTitle();
    void setProgress(int progress);
    void onHandledLinkClicked();

private:
    void takePage(QWebEnginePage* page);
    void setBusyCursor();
    void restoreBusyCursor();

    int m_progress = 100;
    bool m_linkHandled = false;
    bool m_busyCursorSet = false;
    QIVWebBrowserPage* m_page = nullptr;
    QWebEngineUrlRequestInterceptor* m_interceptor = nullptr;
};
