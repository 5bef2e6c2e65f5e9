/*
 * Hosts the login browser, which shows a waiting text until openUrl loads an address. Every
 * accepted close passes through closeEvent and then deletes the dialog, so a pointer to it must
 * not be used afterwards.
 */
#include "authcodeflowlogindlg.h"

#include "authcodeflowloginbrowser.h"
#include "metricmanager.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

AuthCodeFlowLoginDlg::AuthCodeFlowLoginDlg(QWidget* parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowSystemMenuHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new AuthCodeFlowLoginBrowser(this, this);
    layout->addWidget(m_browser);
    resize(MetricManager::instance()->scale(400), MetricManager::instance()->scale(800));
    setWindowTitle(title());
    m_browser->setHtml(
        QStringLiteral("<body><div style='text-align: center;'>Verbindung zu Finora wird hergestellt</div></body>"),
        QUrl());
}

QString AuthCodeFlowLoginDlg::title()
{
    return QStringLiteral("Bei Finora anmelden");
}

bool AuthCodeFlowLoginDlg::openUrl(const QUrl& url)
{
    if (m_browser->loadUrl(url)) {
        show();
        raise();
        return true;
    }
    // Closing waits for the event loop, so the dialog still exists when the caller receives false.
    QTimer::singleShot(0, this, &QWidget::close);
    return false;
}

void AuthCodeFlowLoginDlg::closeEvent(QCloseEvent* event)
{
    // Emitted before the base class handles the event, while the dialog is still intact.
    Q_EMIT loginDlgClosed(event->spontaneous());
    QDialog::closeEvent(event);
}
