#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

class HoverButton;
class PixmapManager;
class QWidget;

// Styling routines that the hub's windows share for widgets built by code or by forms. They keep no
// state; lengths go through the metric manager and pixmaps come from the hub's pixmap manager.

// The hub's pixmap manager (number 0), created when it does not exist yet.
PixmapManager* hubPixmapManager();

// An icon of the name for Normal, name + "-a" for Selected, "-h" for Active and "-d" for Disabled (all
// state Off); missing variants are left out. outSize (when given) receives the size of the base pixmap.
QIcon stateIcon(const QString& pixmapName, QSize* outSize);

// Gives the widget's font the floor-scaled pixel size; a font set in points keeps its size.
void applyScaledFont(QWidget* widget);

// Scales the widget's maximum size, minimum size and contents margins; the unlimited maximum stays
// unlimited.
void scaleWidgetGeometry(QWidget* widget);

// Styles one of the main window's large add-on tiles: icon above text, centred, the colour set of the
// prefix (none for an empty one), the style's font 2 and a fixed size of 190 x 190 scaled.
void styleAddOnButton(HoverButton* button, const QString& pixmapName, const QString& colorSetPrefix);
