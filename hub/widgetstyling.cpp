/*
 * Gives widgets their look at run time: icons from pixmaps, image buttons from style sheets, and
 * fonts and lengths from the metric manager; it also wires clicks and opens links. The icon
 * functions share the one pixmap manager that hubPixmapManager() returns. applyScaledFont() and
 * scaleWidgetGeometry() read the widget's present values and write the scaled ones back, so they
 * are meant to run once per widget: a second call scales again.
 */
#include "widgetstyling.h"

#include "applicationcolorscheme.h"
#include "cconfiguration.h"
#include "clickemitter.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "stylesheetmanager.h"
#include "stylevlm.h"
#include "webaddress.h"

#include <QDesktopServices>
#include <QLayout>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace {

void addStatePixmap(QIcon& icon, const QString& name, QIcon::Mode mode)
{
    // A null pixmap is not added, which leaves QIcon to derive that state from the pixmaps it does
    // have.
    const QPixmap* pixmap = hubPixmapManager()->pixmap(name, true);
    if (!pixmap->isNull())
        icon.addPixmap(*pixmap, mode, QIcon::Off);
}

const QString& imageButtonTemplate()
{
    // The order of the rules matters, since the last matching one wins: a checked button under the
    // mouse shows its hover picture, and a pressed one its pressed picture.
    static const QString text = QStringLiteral(
        "QPushButton{ border-image: @qivPixmapAndSize('%1');}QPushButton::checked{ border-image: "
        "@qivPixmapAndSize('%4');}QPushButton::hover{ border-image: @qivPixmapAndSize('%2');}QPushButton::pressed{ "
        "border-image: @qivPixmapAndSize('%3');}");
    return text;
}

QSize clampedToWidgetLimit(const QSize& size)
{
    // Qt accepts no widget size above QWIDGETSIZE_MAX. An unlimited maximum of 16777215 scaled by
    // 1.5 would exceed it and is cut back to 16777215.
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

void setFontAndRelayout(QWidget* widget, const QFont& font)
{
    if (!widget)
        return;
    widget->setFont(font);
    // Each level drops its layout's cached sizes before it announces its new geometry, from the
    // widget upwards; the loop ends below the window.
    for (QWidget* level = widget; level && !level->isWindow(); level = level->parentWidget()) {
        if (QLayout* layout = level->layout())
            layout->invalidate();
        level->updateGeometry();
    }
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

    // With an empty name the button keeps the plain icon set above.
    if (!pixmapName.isEmpty()) {
        QSize iconSize;
        button->setIcon(stateIcon(pixmapName, &iconSize), true);
        button->setIconSize(iconSize);
    }
    // Sets minimum and maximum alike, replacing the minimum taken from the size hint; at a scale
    // of 1.5 the tile is 285 x 285.
    button->setFixedSize(metrics->scale(QSize(190, 190)));
}

void styleImageButton(QPushButton* button, const QString& baseName, bool checkable, bool autoExclusive)
{
    if (!button)
        return;
    // All four names are filled in by one arg() call, so a percent sign within a name is not taken
    // for a placeholder.
    const QString text = imageButtonTemplate().arg(baseName, baseName + QStringLiteral("_hover"),
        baseName + QStringLiteral("_pressed"), baseName + QStringLiteral("-a"));
    // Qt itself does not know @qivPixmapAndSize, so the text must pass through the stylesheet
    // manager first.
    button->setStyleSheet(StylesheetManager::instance()->processStylesheet(text));
    button->setCheckable(checkable);
    button->setAutoExclusive(autoExclusive);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // An icon left from a form would be drawn on top of the border image.
    button->setIcon(QIcon());
}

QFont standardFont(int pixelSize, int weight)
{
    // The family stays as read at the first call for the life of the process.
    static const QString family = cConfiguration::instance().getString(
        QStringLiteral("Fonts"), QStringLiteral("Family"), QStringLiteral("Fira Sans"));
    QFont font(family);
    font.setWeight(QFont::Weight(weight));
    // Rounds down: 15 at a scale of 1.25 gives 18. The result must be at least 1, as Qt rejects
    // smaller pixel sizes.
    font.setPixelSize(MetricManager::instance()->scaleFloor(pixelSize));
    return font;
}

bool connectClicked(
    QObject* receiver, const char* slot, QWidget* widget, const QList<QObject*>& objects, QObject* parent)
{
    auto* emitter = new ClickEmitter(widget, 1);
    // The parent owns the emitter, so the clicks stop arriving once it is destroyed.
    emitter->setParent(parent);
    for (QObject* object : objects)
        emitter->installOn(object);
    // The slot is matched by its text at run time and must come from SLOT(); a mismatch yields
    // false.
    return bool(QObject::connect(emitter, SIGNAL(clicked()), receiver, slot));
}

void openAllowedLink(const QString& link)
{
    // The same parsed URL is checked and opened, so both steps see one reading of the text.
    const QUrl url(link, QUrl::TolerantMode);
    if (WebAddress::mayOpenLink(url))
        QDesktopServices::openUrl(url);
}
