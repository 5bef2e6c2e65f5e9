/*
 * Intercepts two kinds of event in notify, before any receiver sees them. A mouse release in
 * What's-This mode ends the mode, and a What's-This request opens a WhatsThisInfoViewer over the
 * first main window found. Everything else goes on to QApplication unchanged.
 */
#include "finoracenterapplication.h"

#include "pixmapmanager.h"
#include "whatsthisinfoviewer.h"

#include <QMainWindow>
#include <QWhatsThis>

namespace {

QMainWindow* firstMainWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* mainWindow = qobject_cast<QMainWindow*>(window))
            return mainWindow;
    }
    return nullptr;
}

// An empty pixmap stands for a missing manager or picture, so the bubble can still be built.
QPixmap closePixmap()
{
    if (PixmapManager* pixmaps = PixmapManager::instance(0)) {
        if (const QPixmap* pixmap = pixmaps->pixmap(QStringLiteral("sc_tooltip_schliessen"), true))
            return *pixmap;
    }
    return QPixmap();
}

} // namespace

FinoraCenterApplication::FinoraCenterApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{ }

FinoraCenterApplication::~FinoraCenterApplication() = default;

bool FinoraCenterApplication::event(QEvent* event)
{
    return QApplication::event(event);
}

bool FinoraCenterApplication::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && QWhatsThis::inWhatsThisMode()) {
        QWhatsThis::leaveWhatsThisMode();
        event->accept();
        return true;
    }
    if (event->type() != QEvent::WhatsThis)
        return QApplication::notify(receiver, event);

    // The text may belong to an enclosing widget, so the search climbs the parents to the nearest
    // one that has any. Without a text or a main window no bubble appears, but the event still
    // counts as handled.
    QWidget* target = receiver && receiver->isWidgetType() ? static_cast<QWidget*>(receiver) : nullptr;
    while (target && target->whatsThis().isEmpty())
        target = target->parentWidget();
    QMainWindow* mainWindow = firstMainWindow();
    if (target && mainWindow) {
        event->accept();
        auto* viewer = new WhatsThisInfoViewer(target->whatsThis(), 0, target, mainWindow, closePixmap());
        viewer->show();
    }
    return true;
}
