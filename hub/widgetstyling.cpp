#include "widgetstyling.h"

#include "applicationcolorscheme.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "stylevlm.h"

#include <QWidget>

#include <algorithm>

namespace {

void addStatePixmap(QIcon& icon, const QString& name, QIcon::Mode mode)
{
    const QPixmap* pixmap = hubPixmapManager()->pixmap(name, true);
    if (!pixmap->isNull())
        icon.addPixmap(*pixmap, mode, QIcon::Off);
}

QSize clampedToWidgetLimit(const QSize& size)
{
    return QSize(std::min(size.width(), QWIDGETSIZE_MAX), std::min(size.height(), QWIDGETSIZE_MAX));
}

} // namespace

PixmapManager* hubPixmapManager()
{
    return PixmapManager::createInstance(0);
}

QIcon stateIcon(const QString& pixmapName, QSize* outSize)
{
    QIcon icon;
    addStatePixmap(icon, pixmapName, QIcon::Normal);
    addStatePixmap(icon, pixmapName + QStringLiteral("-a"), QIcon::Selected);
    addStatePixmap(icon, pixmapName + QStringLiteral("-h"), QIcon::Active);
    addStatePixmap(icon, pixmapName + QStringLiteral("-d"), QIcon::Disabled);
    if (outSize)
        *outSize = hubPixmapManager()->pixmap(pixmapName, true)->size();
    return icon;
}

void applyScaledFont(QWidget* widget)
{
    if (!widget)
        return;
    QFont font = widget->font();
    // A font given in points has pixel size -1; its scaled size is below 1 and left alone.
    const int pixelSize = MetricManager::instance()->scaleFloor(font.pixelSize());
    if (pixelSize >= 1)
        font.setPixelSize(pixelSize);
    widget->setFont(font);
}

void scaleWidgetGeometry(QWidget* widget)
{
    if (!widget)
        return;
    MetricManager* metrics = MetricManager::instance();
    widget->setMaximumSize(clampedToWidgetLimit(metrics->scale(widget->maximumSize())));
    widget->setMinimumSize(clampedToWidgetLimit(metrics->scale(widget->minimumSize())));
    widget->setContentsMargins(metrics->scale(widget->contentsMargins()));
}

void styleAddOnButton(HoverButton* button, const QString& pixmapName, const QString& colorSetPrefix)
{
    if (!button)
        return;
    MetricManager* metrics = MetricManager::instance();
    button->setAutoFillBackground(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSpacing(metrics->scale(8));

    const QPixmap pixmap = *hubPixmapManager()->pixmap(pixmapName, true);
    button->setIcon(QIcon(pixmap), true);
    button->setIconSize(pixmap.size());
    button->setContentAlignment(Qt::AlignCenter);
    button->setOrientation(2);
    button->setMinimumSize(button->minimumSizeHint());

    if (!colorSetPrefix.isEmpty())
        ApplicationColorScheme::instance()->applyColorSet(button, colorSetPrefix);
    button->setFont(StyleVLM::font(2));

    if (!pixmapName.isEmpty()) {
        QSize iconSize;
        button->setIcon(stateIcon(pixmapName, &iconSize), true);
        button->setIconSize(iconSize);
    }
    button->setFixedSize(metrics->scale(QSize(190, 190)));
}
