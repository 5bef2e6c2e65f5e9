#pragma once

#include <QWebEnginePage>

// The page of the embedded browser. It keeps every link and new-window request in its own view,
// hands links to PDF documents to the system's opener as well, and lets no frame's "_blank" target
// open a window of its own.
class QIVWebBrowserPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit QIVWebBrowserPage(QObject* parent);

    // Whether a navigation to the address is also handed to the system's opener: it contains ".pdf"
    // and is a web address, or a local file while the page itself shows a local file.
    static bool isHandedToSystem(const QUrl& url, const QUrl& pageUrl);

signals:
    // A link was handed to the system's opener (whether the opener could use it or not).
    void handledLinkClicked();

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private Q_SLOTS:
    void onLoadFinished(bool ok);
    void updatePageSource();
};
