#pragma once

#include <QColor>
#include <QModelIndex>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

// What the tile and the list delegate share: texts of model values, tool-tip helpers and the
// geometry of a tile, as pure functions of the item rectangle and the metric manager's scale.

// The colour scheme's colour of the name.
QColor schemeColor(const char* name);

// The text of a missing modification date.
inline const char* const EmptyDateText = "__.__.____";

// "dd.MM.yyyy" of a valid date-time value, otherwise the empty text.
QString dateText(const QVariant& value, const QString& emptyText);
// A date-time value as dateText with EmptyDateText; any other value as its string.
QString displayText(const QVariant& value);

// The comment as an HTML tool tip: escaped, CR removed, LF as "<br>"; empty for an empty comment.
QString commentToolTip(const QString& text);
// Hides a visible tool tip when the text is empty or is the tool tip's text.
void hideToolTipIfShowing(const QString& text);

// The widget in whose coordinates a view's items lie: the viewport of a view, else the widget itself.
QWidget* delegateItemSurface(const QWidget* widget);
// The mouse position mapped into the widget (global for a null widget). Tests may replace the source
// of the global position; a null function restores QCursor::pos.
QPoint delegateCursorPosition(const QWidget* widget);
// A position of the widget's items (in its viewport for a view) as a global position.
QPoint delegateGlobalPosition(const QWidget* widget, const QPoint& position);
void setDelegateCursorSource(const std::function<QPoint()>& source);

// The tile's design rectangles (x, y, width, height at scale 1).
inline constexpr QRect OpenButtonRect { 160, 192, 100, 40 };
inline constexpr QRect MoreButtonRect { 50, 192, 100, 40 };

// The design rectangle scaled with its position, then moved by the item's top-left corner.
QRect scaledDesignRect(const QRect& designRect, const QPoint& topLeft);
QSize menuEntrySize();
// The in-tile menu: one entry wide, two entries high, directly above the "Mehr" button.
QRect menuRect(const QRect& moreButtonRect);

// Every rectangle of one tile, computed once from scaled numbers.
struct TaxFileTileLayout
{
    QRect modeIcon;
    QRect name;
    QRect type;
    QRect divider;
    QRect modifiedLabel;
    QRect modifiedValue;
    QRect sendStateLabel;
    QRect sendStateValue;
    QRect commentLabel;
    QRect commentValue;
    QRect openButton;
    QRect moreButton;
    QRect menu;
    QRect menuEntryRename;
    QRect menuEntryOpenFolder;
    // The part of the tile where a double click opens the file (all but the button row).
    QRect doubleClickArea;
};
TaxFileTileLayout taxFileTileLayout(const QRect& item, const QSize& modeIconSize);

// Where the rename pencil goes in the name rectangle: right behind a name that was not elided (a gap
// of s(10)), from the name's end to the right edge when it does not fit there, over the last pixels of
// the rectangle for an elided name; vertically centred.
QRect renamePencilRect(const QRect& nameRect, int textWidth, bool elided, const QSize& pencilSize);

// The rectangle cut down to a whole number of lines.
QRect cutToWholeLines(const QRect& rect, int lineSpacing);

// A list cell's text rectangle: the cell shrunk by s(10) left and right and s(5) at top and bottom.
QRect listTextRect(const QRect& cell);
// For a text that needs more height than the text rectangle: the rectangle resized equally up and down
// to the largest whole number of lines that fits into the cell height.
QRect listOverflowTextRect(const QRect& textRect, int cellHeight, int lineSpacing);
