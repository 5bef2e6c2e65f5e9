#include "progressoverlay.h"

#include "applicationcolorscheme.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "pixmapmanager.h"

#include <QCoreApplication>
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

    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("logo"));
    if (PixmapManager* pixmaps = PixmapManager::instance(0))
        logo->setPixmap(*pixmaps->pixmap(logoName, true));
    mainLayout->addWidget(logo, 0, Qt::AlignCenter);
    mainLayout->addStretch(2);

    m_message = new QLabel(message);
    m_message->setObjectName(QStringLiteral("m_message"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    mainLayout->addWidget(m_message, 1);

    auto* progressRow = new QHBoxLayout;
    progressRow->addItem(expandingSpacer());
    m_progressBar = new QProgressBar;
    m_progressBar->setObjectName(QStringLiteral("m_progressBar"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(metrics->scale(8));
    progressRow->addWidget(m_progressBar);
    progressRow->addItem(expandingSpacer());
    mainLayout->addLayout(progressRow, 1);
    mainLayout->addStretch(2);

    if (!cancelButton)
        return;
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addItem(expandingSpacer());
    auto* cancel = new HoverButton(QStringLiteral("&Abbrechen"));
    cancel->setType(1);
    cancel->setFocusPolicy(Qt::ClickFocus);
    colors->applyColorSet(cancel, QStringLiteral("SecondaryButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QAbstractButton::clicked, this, &ProgressOverlay::reject);
    buttonRow->addWidget(cancel);
    mainLayout->addLayout(buttonRow, 0);
}

void ProgressOverlay::setRange(int minimum, int maximum)
{
    m_progressBar->setRange(minimum, maximum);
}

void ProgressOverlay::setProgress(int val)
{
    m_progressBar->setValue(val);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ProgressOverlay::setMessage(const QString& msg)
{
    m_message->setText(msg);
}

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
        setMinimumSize(parent->size());
        setMaximumSize(parent->size());
        m_progressBar->setMaximumWidth(parent->width() / 2);
    }
    QDialog::showEvent(event);
}
