#pragma once

#include <QFont>
#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>

class HoverButton;
class PixmapManager;
class QObject;
class QPushButton;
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

// Sets the widget's font and makes the layouts of its parents drop the sizes they hold from the old
// font. Qt passes a new size up only through parents that are shown, one event-loop pass per level; a
// font set before the window (or a hidden part of it) is shown would otherwise be laid out first with
// the old sizes, a header row cut at the bottom.
void setFontAndRelayout(QWidget* widget, const QFont& font);

// Scales the widget's maximum size, minimum size and contents margins; the unlimited maximum stays
// unlimited.
void scaleWidgetGeometry(QWidget* widget);

// Styles one of the main window's large add-on tiles: icon above text, centred, the colour set of the
// prefix (none for an empty one), the style's font 2 and a fixed size of 190 x 190 scaled.
void styleAddOnButton(HoverButton* button, const QString& pixmapName, const QString& colorSetPrefix);

// Makes the button an image button whose pictures come from its style sheet alone: "<name>",
// "<name>_hover", "<name>_pressed" and, checked, "<name>-a".
void styleImageButton(QPushButton* button, const QString& baseName, bool checkable, bool autoExclusive);

// A font of the family [Fonts] `Family` (read once per process) with the weight and the pixel size
// scaled down to whole pixels.
QFont standardFont(int pixelSize, int weight);

// Clicks on the widget and on the further objects call the receiver's slot.
bool connectClicked(
    QObject* receiver, const char* slot, QWidget* widget, const QList<QObject*>& objects, QObject* parent);

// Opens a link that a label's text offers, such as a text from the downloaded descriptions, in the
// browser or the mail program; links to anything else than web pages and mail addresses are ignored.
void openAllowedLink(const QString& link);
