#include "authcodeflowloginbrowserpage.h"

#include "crossplatformapi.h"
#include "stringfunctions.h"
#include "webaddress.h"

AuthCodeFlowLoginBrowserPage::AuthCodeFlowLoginBrowserPage(QObject* parent)
    : QWebEnginePage(parent)
{ }

bool AuthCodeFlowLoginBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (type != NavigationTypeLinkClicked)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    if (WebAddress::isWebAddress(url)) {
        // The encoded form is plain ASCII, so nothing is lost on the way through the 8-bit text.
        const std::string address = StringFunctions::toCp1252(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)));
        CrossPlatformApi::openDocument(address.c_str());
    }
    return true;
}
