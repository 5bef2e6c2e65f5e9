/*
 * Stacks the parts made by ProgressContent in a frameless dialog: the logo at the top, message and
 * bar around the middle, the cancel button at the bottom right. Size and position come from the
 * parent at each show, not from the constructor. During the work the caller uses setProgress,
 * which delivers events, so a click on cancel reaches reject and sets the flag that the caller can
 * read.
 */
#include "progressoverlay.h"

#include "applicationcolorscheme.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "progresscontent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

QSpacerItem* expandingSpacer()
{
    return new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

// The layout gets its spare height from the two stretches of 2 and the factors of 1 for message
// and bar row, which keeps the text and the bar near the middle of a tall parent.
ProgressOverlay::ProgressOverlay(
    QWidget* parent, const QString& title, const QString& message, const QString& logoName, bool cancelButton)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    ApplicationColorScheme* colors = ApplicationColorScheme::instance();
    ApplicationColorScheme::setBackgroundColor(this, colors->color(QStringLiteral("Default-bkg")));
    ApplicationColorScheme::setForegroundColor(this, colors->color(QStringLiteral("Default-txt")));

    const MetricManager* metrics = MetricManager::instance();
    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setObjectName(QStringLiteral("m_mainLayout"));
    mainLayout->setSpacing(metrics->scale(30));
    const int margin = metrics->scale(16);
    mainLayout->setContentsMargins(margin, margin, margin, margin);
    mainLayout->addSpacing(metrics->scale(20));

    const ProgressContent content = ProgressContent::make(message, logoName, cancelButton);
    mainLayout->addWidget(content.logo, 0, Qt::AlignCenter);
    mainLayout->addStretch(2);

    m_message = content.message;
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    mainLayout->addWidget(m_message, 1);

    auto* progressRow = new QHBoxLayout;
    // Equal spacers on both sides centre the bar once showEvent has limited its width.
    progressRow->addItem(expandingSpacer());
    m_progressBar = content.progressBar;
    m_progressBar->setFixedHeight(metrics->scale(8));
    progressRow->addWidget(m_progressBar);
    progressRow->addItem(expandingSpacer());
    mainLayout->addLayout(progressRow, 1);
    mainLayout->addStretch(2);

    if (!content.cancel)
        return;
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addItem(expandingSpacer());
    content.cancel->setType(1);
    colors->applyColorSet(content.cancel, QStringLiteral("SecondaryButton"));
    connect(content.cancel, &QAbstractButton::clicked, this, &ProgressOverlay::reject);
    buttonRow->addWidget(content.cancel);
    mainLayout->addLayout(buttonRow, 0);
}

void ProgressOverlay::setRange(int minimum, int maximum)
{
    m_progressBar->setRange(minimum, maximum);
}

void ProgressOverlay::setProgress(int val)
{
    ProgressContent::setProgress(m_progressBar, val);
}

void ProgressOverlay::setMessage(const QString& msg)
{
    m_message->setText(msg);
}

// Leaves the dialog open because the base method is not called; the flag is set before the signal
// so that slots can rely on it.
void ProgressOverlay::reject()
{
    m_cancelled = true;
    emit cancelRequested();
}

void ProgressOverlay::showEvent(QShowEvent* event)
{
    m_cancelled = false;
    if (QWidget* parent = parentWidget()) {
        move(parent->geometry().topLeft());
        // Equal minimum and maximum sizes fix the overlay to the parent's size. The bar gets at
        // most half of that width: 400 pixels for a parent 800 wide. Without a parent the layout's
        // own size stays.
        setMinimumSize(parent->size());
        setMaximumSize(parent->size());
        m_progressBar->setMaximumWidth(parent->width() / 2);
    }
    QDialog::showEvent(event);
}
