#pragma once

#include <QDialog>
#include <QUrl>

class AuthCodeFlowLoginBrowser;
class QCloseEvent;

// The window in which the user logs in on the authorisation server's own page. Not modal; it
// deletes itself when closed, and closes itself when the loopback listener's answer page arrives
// (the web-API base's login, once the browser came back, keeps it open until the login has ended and
// then closes it, so that what the user must know of the login's end is told in this window).
class AuthCodeFlowLoginDlg : public QDialog
{
    Q_OBJECT

public:
    explicit AuthCodeFlowLoginDlg(QWidget* parent = nullptr);

    // Loads the address and shows the dialog; an empty or invalid address closes it at once.
    bool openUrl(const QUrl& url);
    AuthCodeFlowLoginBrowser* browser() const { return m_browser; }
    // The window's title, also the caption of what the login tells the user at its end.
    static QString title();

Q_SIGNALS:
    // byUser: the window system (the user) closed the window, not the program.
    void loginDlgClosed(bool byUser);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AuthCodeFlowLoginBrowser* m_browser = nullptr;
};
