/*
 * Lays the parts made by ProgressContent out in a dialog: logo and message side by side, the bar
 * below, the cancel button at the bottom right. The caller sets a range, then calls step or
 * setProgress from its loop; both deliver events, and that is how a cancel request gets through
 * during the work. The caller reads the request from wasCancelled or the signal.
 */
#include "progressdlg.h"

#include "hoverbutton.h"
#include "metricmanager.h"
#include "progresscontent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ProgressDlg::ProgressDlg(
    QWidget* parent, const QString& title, const QString& message, const QString& logoName, bool cancelButton)
    : Dialog(parent, false, false)
{
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    const MetricManager* metrics = MetricManager::instance();
    auto* mainLayout = new QVBoxLayout(contentWidget());
    mainLayout->setObjectName(QStringLiteral("m_mainLayout"));
    // The content keeps to the layout's size hint, so a longer message from setMessage widens it.
    mainLayout->setSizeConstraint(QLayout::SetFixedSize);
    mainLayout->setSpacing(metrics->scale(30));
    const int margin = metrics->scale(9);
    mainLayout->setContentsMargins(margin, margin, margin, margin);

    const ProgressContent content = ProgressContent::make(message, logoName, cancelButton);
    auto* messageRow = new QHBoxLayout;
    messageRow->addWidget(content.logo, 0);
    m_message = content.message;
    messageRow->addWidget(m_message, 0);
    mainLayout->addLayout(messageRow);

    m_progressBar = content.progressBar;
    mainLayout->addWidget(m_progressBar);

    if (!content.cancel)
        return;
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    connect(content.cancel, &QAbstractButton::clicked, this, &ProgressDlg::reject);
    buttonRow->addWidget(content.cancel);
    mainLayout->addLayout(buttonRow);
}

void ProgressDlg::setRange(int minimum, int maximum)
{
    m_progressBar->setRange(minimum, maximum);
}

// With a range of 0 to 100, 99 goes to 100 and the next step goes to 50, so work with an unknown
// number of steps keeps the bar moving.
void ProgressDlg::step()
{
    const int value = m_progressBar->value();
    if (value < m_progressBar->maximum()) {
        setProgress(value + 1);
        return;
    }
    setProgress(m_progressBar->minimum() + (m_progressBar->maximum() - m_progressBar->minimum()) / 2);
}

void ProgressDlg::setProgress(int val)
{
    ProgressContent::setProgress(m_progressBar, val);
}

void ProgressDlg::setMessage(const QString& msg)
{
    m_message->setText(msg);
}

// The base method is not called, since it would hide the dialog. The flag is set before the
// signal, so slots already see wasCancelled as true.
void ProgressDlg::reject()
{
    m_cancelled = true;
    emit cancelRequested();
}

void ProgressDlg::showEvent(QShowEvent* event)
{
    m_cancelled = false;
    Dialog::showEvent(event);
}
