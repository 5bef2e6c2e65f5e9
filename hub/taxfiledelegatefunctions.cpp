/*
 * Turns model values into display text and computes the rectangles of a tile's parts and of list
 * texts. Tile geometry is built from lengths scaled one by one and added to the item's origin,
 * with the button and menu rectangles derived from the design constants. Cursor and global
 * positions both go through delegateItemSurface, so they share the coordinates of the item
 * rectangles. The only state kept between calls is the replaceable cursor source.
 */
#include "taxfiledelegatefunctions.h"

#include "applicationcolorscheme.h"
#include "metricmanager.h"
#include "taxfilefunctions.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QDateTime>
#include <QToolTip>
#include <QWidget>

namespace {

// Being a function-local static, the source is constructed on first use and does not depend on the
// order of static initialisation.
std::function<QPoint()>& cursorSource()
{
    static std::function<QPoint()> source;
    return source;
}

} // namespace

QColor schemeColor(const char* name)
{
    return ApplicationColorScheme::instance()->color(QString::fromLatin1(name));
}

QString dateText(const QVariant& value, const QString& emptyText)
{
    return formatTaxFileDate(value.toDateTime(), emptyText);
}

QString displayText(const QVariant& value)
{
    // The type decides, not the validity: an invalid date-time gets the placeholder, while an
    // empty QVariant yields an empty string.
    if (value.metaType().id() == QMetaType::QDateTime)
        return dateText(value, QString::fromLatin1(EmptyDateText));
    return value.toString();
}

QString commentToolTip(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // The comment comes from the tax-case file: it is shown as text, never as markup.
    QString html = text.toHtmlEscaped();
    html.remove(QLatin1Char('\r'));
    // Must follow the escaping, which would otherwise turn the inserted tag into visible text.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<html>%1</html>").arg(html);
}

void hideToolTipIfShowing(const QString& text)
{
    if (QToolTip::isVisible() && (text.isEmpty() || text == QToolTip::text()))
        QToolTip::hideText();
}

QWidget* delegateItemSurface(const QWidget* widget)
{
    // Item rectangles of a view are in its viewport's coordinates.
    if (const auto* scrollArea = qobject_cast<const QAbstractScrollArea*>(widget))
        return scrollArea->viewport();
    return const_cast<QWidget*>(widget);
}

QPoint delegateCursorPosition(const QWidget* widget)
{
    const std::function<QPoint()>& source = cursorSource();
    const QPoint global = source ? source() : QCursor::pos();
    const QWidget* surface = delegateItemSurface(widget);
    return surface ? surface->mapFromGlobal(global) : global;
}

QPoint delegateGlobalPosition(const QWidget* widget, const QPoint& position)
{
    const QWidget* surface = delegateItemSurface(widget);
    return surface ? surface->mapToGlobal(position) : position;
}

void setDelegateCursorSource(const std::function<QPoint()>& source)
{
    cursorSource() = source;
}

QRect scaledDesignRect(const QRect& designRect, const QPoint& topLeft)
{
    return MetricManager::instance()->scale(designRect, true).translated(topLeft);
}

QSize menuEntrySize()
{
    return QSize(scaledLength(180), scaledLength(40));
}

QRect menuRect(const QRect& moreButtonRect)
{
    const QSize entry = menuEntrySize();
    // At scale 1 a button at y 192 gives a menu 180 wide and 80 high that starts at y 112.
    return QRect(
        QPoint(moreButtonRect.x(), moreButtonRect.y() - 2 * entry.height()), QSize(entry.width(), 2 * entry.height()));
}

TaxFileTileLayout taxFileTileLayout(const QRect& item, const QSize& modeIconSize)
{
    const int x = item.x();
    const int y = item.y();
    const int w = item.width();
    // A default QSize is -1 by -1; clamping keeps a missing icon from shifting the name to the
    // left.
    const int pw = std::max(0, modeIconSize.width());
    const int ph = std::max(0, modeIconSize.height());

    TaxFileTileLayout layout;
    layout.modeIcon = QRect(x + scaledLength(15), y + scaledLength(15), pw, ph);
    // The left edge moves with the icon but the width does not depend on it: at scale 1 a 32 wide
    // icon puts the name at x + 57, ending 23 before the tile's right edge.
    layout.name = QRect(x + pw + scaledLength(2) + scaledLength(15) + scaledLength(8), y,
        w - scaledLength(70) - scaledLength(2) - scaledLength(8), scaledLength(52));
    layout.type = QRect(layout.name.x(), y + scaledLength(40), w - scaledLength(70), scaledLength(20));
    layout.divider = QRect(layout.type.x(), layout.type.y() + layout.type.height(),
        layout.type.width() - scaledLength(15), scaledLength(3));

    // At scale 1 the value rows start at 76, 96 and 116 below the tile's top; the comment takes
    // three rows and ends at 176, above the buttons at 192.
    const int valueX = x + scaledLength(120);
    const int valueWidth = w - scaledLength(120) - scaledLength(4);
    const int row1 = y + scaledLength(76);
    const int row2 = row1 + scaledLength(20);
    const int row3 = row1 + 2 * scaledLength(20);
    layout.modifiedLabel
        = QRect(x + scaledLength(10), row1, w - scaledLength(4) + scaledLength(10), 2 * scaledLength(20));
    layout.modifiedValue = QRect(valueX, row1, valueWidth, scaledLength(20));
    layout.sendStateLabel = QRect(x + scaledLength(10), row2, scaledLength(120), scaledLength(20));
    layout.sendStateValue = QRect(valueX, row2, valueWidth, scaledLength(20));
    layout.commentLabel = QRect(x + scaledLength(10), row3, scaledLength(120), scaledLength(20));
    layout.commentValue = QRect(valueX, row3, valueWidth, 3 * scaledLength(20));

    layout.openButton = scaledDesignRect(OpenButtonRect, item.topLeft());
    layout.moreButton = scaledDesignRect(MoreButtonRect, item.topLeft());
    layout.menu = menuRect(layout.moreButton);
    layout.menuEntryRename = QRect(layout.menu.topLeft(), menuEntrySize());
    layout.menuEntryOpenFolder = layout.menuEntryRename.translated(0, menuEntrySize().height());
    layout.doubleClickArea = item.adjusted(0, 0, 0, -scaledLength(68));
    return layout;
}

QRect renamePencilRect(const QRect& nameRect, int textWidth, bool elided, const QSize& pencilSize)
{
    const int pencilWidth = pencilSize.width();
    // Halving rounds down and the height below takes up the odd pixel: a 52 high name with a 17
    // high pencil gives inset 17 and height 18.
    const int inset = (nameRect.height() - pencilSize.height()) / 2;
    const int top = nameRect.y() + inset;
    const int height = nameRect.height() - 2 * inset;
    // One past the last pixel, unlike QRect::right(), so that widths come from plain subtraction.
    const int rightEnd = nameRect.x() + nameRect.width();
    if (elided)
        return QRect(rightEnd - pencilWidth, top, pencilWidth, height);
    if (pencilWidth + textWidth < nameRect.width())
        return QRect(nameRect.x() + textWidth + scaledLength(10), top, pencilWidth, height);
    // In a name rectangle 200 wide, a 190 wide text and a 16 wide pencil leave a strip of 10. A
    // text wider than the rectangle must be passed as elided, or the width turns negative.
    const int left = nameRect.x() + textWidth;
    return QRect(left, top, rightEnd - left, height);
}

QRect cutToWholeLines(const QRect& rect, int lineSpacing)
{
    if (lineSpacing <= 0)
        return rect;
    QRect result = rect;
    // Integer division drops the partial line: height 50 at spacing 16 becomes 48, and less than
    // one line becomes 0.
    result.setHeight(rect.height() / lineSpacing * lineSpacing);
    return result;
}

QRect listTextRect(const QRect& cell)
{
    return cell.adjusted(scaledLength(10), scaledLength(5), -scaledLength(10), -scaledLength(5));
}

QRect listOverflowTextRect(const QRect& textRect, int cellHeight, int lineSpacing)
{
    if (lineSpacing <= 0)
        return textRect;
    // A cell 60 high at spacing 14 holds 4 lines, so 56; a text rectangle of 50 then grows by 6
    // and its top moves up by 3.
    const int height = cellHeight / lineSpacing * lineSpacing;
    const int growth = height - textRect.height();
    QRect result = textRect;
    result.setTop(textRect.top() - growth / 2);
    // Has to come after setTop, which keeps the bottom edge and so changes the height itself.
    result.setHeight(height);
    return result;
}
