#pragma once

#include "qivwebbrowser.h"

#include <QPointer>
#include <QUrl>

class QDialog;

// The embedded browser of the login dialog: the program's web view with the login page, which closes
// the dialog when a loaded page carries the marker "AutoCloseAuthCodeFlowLoginDlg" (unless told not to).
// The authorisation server gets the engine's own agent and no page of the view's own; the dialog keeps
// its title.
class AuthCodeFlowLoginBrowser : public QivWebBrowser
{
    Q_OBJECT

public:
    AuthCodeFlowLoginBrowser(QWidget* parent, QDialog* dialog);

    // False for an empty or invalid address; otherwise the view loads it.
    bool loadUrl(const QUrl& url);
    // Whether a page with the marker closes the dialog (it does unless turned off). The login turns it
    // off once the browser came back, and closes the dialog itself when the login has ended.
    void setClosesOnMarker(bool closes) { m_closesOnMarker = closes; }

public Q_SLOTS:
    void closeWindow();

private Q_SLOTS:
    void onLoadFinished(bool ok);

private:
    QPointer<QDialog> m_dialog;
    bool m_closesOnMarker = true;
};
