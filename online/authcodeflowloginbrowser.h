#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebEngineView>

class QDialog;

// The embedded browser of the login dialog: no context menu, new windows open in the same view,
// and the dialog is closed when a loaded page carries the marker "AutoCloseAuthCodeFlowLoginDlg".
class AuthCodeFlowLoginBrowser : public QWebEngineView
{
    Q_OBJECT

public:
    AuthCodeFlowLoginBrowser(QWidget* parent, QDialog* dialog);

    // False for an empty or invalid address; otherwise the view loads it.
    bool loadUrl(const QUrl& url);

public Q_SLOTS:
    void closeWindow();

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;

private Q_SLOTS:
    void onLoadFinished(bool ok);
    void showCustomContextMenu(const QPoint& pos);

private:
    QPointer<QDialog> m_dialog;
};
