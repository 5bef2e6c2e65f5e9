#include "authcodeflowloginbrowser.h"

#include "authcodeflowloginbrowserpage.h"

#include <QDialog>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

AuthCodeFlowLoginBrowser::AuthCodeFlowLoginBrowser(QWidget* parent, QDialog* dialog)
    : QivWebBrowser(parent, new AuthCodeFlowLoginBrowserPage)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("AuthCodeFlowLoginBrowser"));
    // The server's login page must not find an earlier login.
    page()->profile()->cookieStore()->deleteSessionCookies();
    connect(this, &QWebEngineView::loadFinished, this, &AuthCodeFlowLoginBrowser::onLoadFinished);
    connect(page(), &QWebEnginePage::windowCloseRequested, this, &AuthCodeFlowLoginBrowser::closeWindow);
}

bool AuthCodeFlowLoginBrowser::loadUrl(const QUrl& url)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    load(url);
    return true;
}

void AuthCodeFlowLoginBrowser::closeWindow()
{
    if (m_dialog)
        m_dialog->close();
}

void AuthCodeFlowLoginBrowser::onLoadFinished(bool)
{
    // The page answers pending callbacks while it is destroyed, which happens while this view is
    // already being torn down to a plain QWidget: look the view up by its run-time type, never cast.
    QPointer<QObject> guard(this);
    page()->toHtml([guard](const QString& html) {
        auto* browser = qobject_cast<AuthCodeFlowLoginBrowser*>(guard.data());
        if (browser && browser->m_closesOnMarker && html.contains(QLatin1String("AutoCloseAuthCodeFlowLoginDlg")))
            QTimer::singleShot(0, browser, &AuthCodeFlowLoginBrowser::closeWindow);
    });
}
