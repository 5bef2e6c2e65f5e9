#pragma once

#include <QWebEnginePage>

// The page of the login browser. A link the user clicks is also opened in the system's browser,
// but only a web address (http or https): the outside page must not make the system open files or
// start other handlers.
class AuthCodeFlowLoginBrowserPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit AuthCodeFlowLoginBrowserPage(QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};
