/*
 * Creates the widgets of a progress display without parents and hands them out as plain pointers.
 * They belong to nobody until the caller puts them into a layout that is installed on a widget,
 * which then takes them over.
 */
#include "progresscontent.h"

#include "hoverbutton.h"
#include "pixmapmanager.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

ProgressContent ProgressContent::make(const QString& message, const QString& logoName, bool cancelButton)
{
    ProgressContent content;
    content.logo = new QLabel;
    content.logo->setObjectName(QStringLiteral("logo"));
    // Without manager 0 the logo label stays empty but still exists, so callers need no null
    // check.
    if (PixmapManager* pixmaps = PixmapManager::instance(0))
        content.logo->setPixmap(*pixmaps->pixmap(logoName, true));
    content.message = new QLabel(message);
    content.message->setObjectName(QStringLiteral("m_message"));
    content.progressBar = new QProgressBar;
    content.progressBar->setObjectName(QStringLiteral("m_progressBar"));
    content.progressBar->setTextVisible(false);
    if (cancelButton) {
        content.cancel = new HoverButton(QStringLiteral("&Abbrechen"));
        content.cancel->setAutoDefault(false);
        content.cancel->setFocusPolicy(Qt::ClickFocus);
    }
    return content;
}

void ProgressContent::setProgress(QProgressBar* progressBar, int value)
{
    progressBar->setValue(value);
    // Slots run in here, a click on the cancel button among them, so a caller's state can have
    // changed on return.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
