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
    QPointer<AuthCodeFlowLoginBrowser> self(this);
    page()->toHtml([self](const QString& html) {
        if (self && html.contains(QLatin1String("AutoCloseAuthCodeFlowLoginDlg")))
            QTimer::singleShot(0, self.data(), &AuthCodeFlowLoginBrowser::closeWindow);
    });
}
