/*
 * Shows the progress and the outcome of a version check that the constructor starts. The finished
 * signal leads to notifyCheckFinished, which holds the result back until the minimum display time
 * is over, and then to changeUI, which fetches the status and switches the dialog to one of three
 * outcomes. The start button becomes available only for a new version and leads to accept, which
 * starts the update.
 */
#include "onlinecheckdlg.h"

#include "metricmanager.h"
#include "pixmapmanager.h"
#include "vlmskyhop.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>

OnlineCheckDlg::OnlineCheckDlg(QWidget* parent)
    : Dialog(parent, false, true)
{
    setWindowTitle(QStringLiteral("Versionsprüfung"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QGridLayout(contentWidget());
    layout->setContentsMargins(scaledLength(8), scaledLength(8), scaledLength(8), scaledLength(8));
    m_messageLabel = new QLabel(QStringLiteral("Version wird geprüft ..."), contentWidget());
    layout->addWidget(m_messageLabel, 0, 0);
    layout->addItem(
        new QSpacerItem(scaledLength(10), scaledLength(40), QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    auto* pictureLabel = new QLabel(contentWidget());
    if (PixmapManager* pixmaps = PixmapManager::instance(0))
        pictureLabel->setPixmap(*pixmaps->pixmap(QStringLiteral("hilfe_skyhop"), true));
    layout->addWidget(pictureLabel, 0, 2, 2, 1);

    m_progressBar = new QProgressBar(contentWidget());
    // An empty range from 0 to 0 makes Qt show a busy indicator, as the check reports no
    // percentage.
    m_progressBar->setRange(0, 0);
    const QSize barSize = MetricManager::instance()->semanticSize(QStringLiteral("OnlineCheckProgressBar"), true);
    // Without a usable size from the metrics the bar keeps its natural size; an empty size would
    // make it invisible.
    if (barSize.isValid() && !barSize.isEmpty())
        m_progressBar->setFixedSize(barSize);
    layout->addWidget(m_progressBar, 1, 0);
    layout->addItem(new QSpacerItem(0, scaledLength(10)), 2, 0);

    auto* buttons = new QHBoxLayout;
    m_startButton = new QPushButton(QStringLiteral("&Starten"), contentWidget());
    m_startButton->setFixedWidth(scaledLength(90));
    m_startButton->setDefault(true);
    // Hidden and disabled until changeUI finds a new version, so the default button cannot start
    // an update before that.
    m_startButton->setEnabled(false);
    m_startButton->hide();
    m_cancelButton = new QPushButton(QStringLiteral("&Abbrechen"), contentWidget());
    m_cancelButton->setFixedWidth(scaledLength(90));
    m_cancelButton->setAutoDefault(false);
    buttons->addWidget(m_startButton);
    buttons->addSpacing(scaledLength(4));
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons, 3, 0, 1, 3);

    connect(m_startButton, &QPushButton::clicked, this, &OnlineCheckDlg::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &OnlineCheckDlg::reject);

    VLMSkyhop* skyhop = VLMSkyhop::instance();
    // Connected before the check starts, so that a quick result is not missed.
    connect(skyhop, &VLMSkyhop::backgroundCheckFinished, this, &OnlineCheckDlg::notifyCheckFinished);
    skyhop->startVersionCheck(0);
    m_elapsed.start();
}

void OnlineCheckDlg::notifyCheckFinished()
{
    // A check that took 300 ms leaves 700 ms to wait; one of 1000 ms or more shows its result at
    // once.
    const qint64 remaining = minimumBusyMs - m_elapsed.elapsed();
    if (remaining < 1) {
        changeUI();
        return;
    }
    // With the dialog as context the call is dropped if the user closes it during the wait.
    QTimer::singleShot(int(remaining), this, &OnlineCheckDlg::changeUI);
}

void OnlineCheckDlg::changeUI()
{
    // The finished signal carries no result, so the status is fetched here.
    const int status = VLMSkyhop::instance()->waitForVersionCheck(0);
    m_progressBar->setEnabled(false);
    m_progressBar->hide();
    if (status == VLMSkyhop::statusCurrent) {
        m_messageLabel->setText(QStringLiteral("Ihre Version ist auf dem aktuellen Stand."));
        // Nothing is left to cancel, so the same button, still connected to reject, now just
        // closes the dialog.
        m_cancelButton->setText(QStringLiteral("&Schließen"));
        return;
    }
    if (status == VLMSkyhop::statusNewVersion) {
        m_messageLabel->setText(
            QStringLiteral("<b><center>Eine neue Programmversion ist verfügbar!</center></b><p><center>Für die "
                           "Aktualisierung wird das Programm beendet.</center></p>"));
        m_startButton->setEnabled(true);
        m_startButton->show();
        return;
    }
    // Whatever is neither current nor a new version counts as an error and is shown with its
    // number and text.
    m_messageLabel->setText(QStringLiteral("Fehler bei der Versionsprüfung (") + QString::number(status)
        + QStringLiteral(")<br><br>") + VLMSkyhop::statusText(status));
}

void OnlineCheckDlg::accept()
{
    // When the updater does not start, the dialog closes all the same.
    VLMSkyhop::instance()->startUpdateAndClose();
    Dialog::accept();
}
