#include "authcodeflowloginbrowser.h"

#include "authcodeflowloginbrowserpage.h"

#include <QDialog>
#include <QMenu>
#include <QNetworkProxyFactory>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

AuthCodeFlowLoginBrowser::AuthCodeFlowLoginBrowser(QWidget* parent, QDialog* dialog)
    : QWebEngineView(parent)
    , m_dialog(dialog)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    setObjectName(QStringLiteral("AuthCodeFlowLoginBrowser"));
    auto* page = new AuthCodeFlowLoginBrowserPage(this);
    QWebEngineSettings* pageSettings = page->settings();
    pageSettings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    pageSettings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    pageSettings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    pageSettings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // The server's login page must not find an earlier login.
    page->profile()->cookieStore()->deleteSessionCookies();
    setPage(page);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &AuthCodeFlowLoginBrowser::showCustomContextMenu);
    connect(this, &QWebEngineView::loadFinished, this, &AuthCodeFlowLoginBrowser::onLoadFinished);
    connect(page, &QWebEnginePage::windowCloseRequested, this, &AuthCodeFlowLoginBrowser::closeWindow);
    setMinimumSize(600, 400);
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

QWebEngineView* AuthCodeFlowLoginBrowser::createWindow(QWebEnginePage::WebWindowType)
{
    return this;
}

void AuthCodeFlowLoginBrowser::onLoadFinished(bool)
{
    QPointer<AuthCodeFlowLoginBrowser> self(this);
    page()->toHtml([self](const QString& html) {
        if (self && html.contains(QLatin1String("AutoCloseAuthCodeFlowLoginDlg")))
            QTimer::singleShot(0, self.data(), &AuthCodeFlowLoginBrowser::closeWindow);
    });
}

void AuthCodeFlowLoginBrowser::showCustomContextMenu(const QPoint& pos)
{
    QMenu menu;
    menu.exec(mapToGlobal(pos));
}
