#include "dialog.h"

#include "pixmapbutton.h"
#include "pixmapmanager.h"
#include "titlewidget.h"
#include "windowblockedshadow.h"

#include <QCoreApplication>

Dialog::Dialog(QWidget* parent, bool resizable, bool closeButton)
    : CustomFrameDialog(parent, resizable)
{
    // Without blending the margin shows the window colour under the shadow instead of black.
    if (windowSystemBlends())
        setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(true);
    titleWidget()->setAutoFillBackground(true);
    contentWidget()->setAutoFillBackground(true);

    if (closeButton) {
        QPixmap pixmap;
        if (PixmapManager* pixmaps = PixmapManager::instance(0))
            pixmap = *pixmaps->pixmap(QStringLiteral("overlay-schliessen"), true);
        auto* button = new PixmapButton(pixmap, Qt::red, nullptr);
        button->setObjectName(QStringLiteral("DialogCloseButton"));
        connect(button, &QAbstractButton::clicked, this, &QDialog::reject);
        titleWidget()->setRightWidget(button);
    }

    new WindowBlockedShadow(this);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Dialog::onAboutToQuit);
}

void Dialog::onAboutToQuit()
{
    reject();
}

void Dialog::showEvent(QShowEvent* event)
{
    // The close cross is drawn in the colour of the title text, which the style or the subclass has
    // chosen by now: the picture alone is dark and would vanish on a dark title bar.
    auto* closeButton = dynamic_cast<PixmapButton*>(titleWidget()->rightWidget());
    if (closeButton && closeButton->objectName() == QLatin1String("DialogCloseButton")) {
        const QPixmap picture = closeButton->icon().pixmap(closeButton->iconSize(), closeButton->devicePixelRatio());
        closeButton->setIcon(QIcon(PixmapManager::colorized(picture, titleWidget()->palette().color(QPalette::Text))));
    }
    QDialog::showEvent(event);
}
