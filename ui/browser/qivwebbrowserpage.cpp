#include "qivwebbrowserpage.h"

#include "crossplatformapi.h"
#include "stringfunctions.h"
#include "webaddress.h"

#include <QWebEngineScript>

namespace {

// Turns the targets of the anchors present now from "_blank" into "_self".
const QString& linkScript()
{
    static const QString script = QStringLiteral(
        "function changeBlankInSelf(){var elements = document.getElementsByTagName('a');[].forEach.call(elements, "
        "function(elem){if(elem.target == '_blank'){elem.target = '_self';}});};changeBlankInSelf();");
    return script;
}

} // namespace

QIVWebBrowserPage::QIVWebBrowserPage(QObject* parent)
    : QWebEnginePage(parent)
{
    // The settings come from the view that shows the page.
    connect(this, &QWebEnginePage::loadFinished, this, &QIVWebBrowserPage::onLoadFinished);
}

bool QIVWebBrowserPage::isHandedToSystem(const QUrl& url, const QUrl& pageUrl)
{
    if (!url.toString().contains(QLatin1String(".pdf")))
        return false;
    if (WebAddress::isWebAddress(url))
        return true;
    // Remote content must not make the system open the user's own files.
    return url.isLocalFile() && pageUrl.isLocalFile();
}

QWebEnginePage* QIVWebBrowserPage::createWindow(WebWindowType)
{
    return this;
}

bool QIVWebBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!isHandedToSystem(url, this->url()))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // The encoded form is plain ASCII, so no character is lost on the way through the 8-bit text.
    const std::string address = StringFunctions::toCp1252(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)));
    CrossPlatformApi::openDocument(address.c_str());
    emit handledLinkClicked();
    return true;
}

void QIVWebBrowserPage::onLoadFinished(bool ok)
{
    if (ok)
        updatePageSource();
}

void QIVWebBrowserPage::updatePageSource()
{
    runJavaScript(linkScript(), QWebEngineScript::MainWorld);
}
