/*
 * Draws each tax file as a tile and maps mouse events on the same rectangles to signals. Both
 * paint and editorEvent compute the tile's geometry with taxFileTileLayout, so what is drawn and
 * what is clicked agree. Hovering has no state of its own: a mouse move only asks for a repaint,
 * and paint reads the cursor position. The open menu and the pencil's rectangle are kept in two
 * members shared by all tiles; editorEvent sets the menu index, paint clears it and moves the
 * pencil, and a mouse release is tested against both.
 */
#include "taxfileiconsitemdelegate.h"

#include "applicationcolorscheme.h"
#include "metricmanager.h"
#include "modeinfos.h"
#include "paintfunctions.h"
#include "pixmapmanager.h"
#include "taxfiledelegatefunctions.h"
#include "taxfilefunctions.h"
#include "taxfilesmodel.h"
#include "widgetstyling.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

int f(int value)
{
    return MetricManager::instance()->scaleFloor(value);
}

QPixmap pixmap(const QString& name)
{
    return *hubPixmapManager()->pixmap(name, true);
}

QFont sizedFont(const QFont& base, int weight, int pixelSize)
{
    QFont font = base;
    font.setWeight(static_cast<QFont::Weight>(weight));
    // QFont accepts only pixel sizes above zero, so a size scaled down to 0 becomes 1.
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

const QString& renameToolTip()
{
    static const QString text = QStringLiteral("Dateiname ändern");
    return text;
}

} // namespace

TaxFileIconsItemDelegate::TaxFileIconsItemDelegate(QObject* parent, ModeInfos* modeInfos)
    : QStyledItemDelegate(parent)
    , m_modeInfos(modeInfos)
{ }

void TaxFileIconsItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QWidget* widget = option.widget;
    const QPoint mouse = delegateCursorPosition(widget);
    const QRect item = option.rect;

    const QString name = index.data(TaxFilesModel::DisplayNameRole).toString();
    const QString path = index.data(TaxFilesModel::FilePathRole).toString();
    const QString typeText = index.data(TaxFilesModel::ModeNameRole).toString();
    const QString modifiedText = dateText(index.data(TaxFilesModel::ModifiedRole), QString::fromLatin1(EmptyDateText));
    const QString comment = index.data(TaxFilesModel::CommentRole).toString();
    const QString modeKey = index.data(TaxFilesModel::ModeRole).toString();
    const ModeInfo modeInfo = m_modeInfos ? m_modeInfos->modeInfo(modeKey) : ModeInfo();
    const QPixmap modeIcon = pixmap(QStringLiteral("sc_modus_%1").arg(modeInfo.mode));

    // Painting any other tile, or this one with the mouse outside, closes an open menu.
    const bool menuOpen = m_menuIndex.isValid() && index == m_menuIndex && item.contains(mouse);
    if (!menuOpen)
        m_menuIndex = QModelIndex();

    const TaxFileTileLayout layout = taxFileTileLayout(item, modeIcon.size());
    const QColor background = schemeColor("SC_TaxFileTile-bkg");
    const QColor textColor = schemeColor("SC_TaxFileTile-txt");
    // The current tile of a list that holds the focus is framed in the focus colour.
    const QColor frame
        = (option.state & QStyle::State_HasFocus) ? schemeColor("Control-frm-a") : schemeColor("SC_TaxFileTile-frm");
    drawRoundedBox(painter, item, scaledLength(16), background, frame, 1.0);
    painter->setPen(background);
    painter->setBrush(background);
    painter->setRenderHint(QPainter::Antialiasing);

    if (!modeIcon.isNull())
        painter->drawPixmap(layout.modeIcon.topLeft(), modeIcon);

    // Name line, with the rename pencil while the mouse is over it.
    painter->setPen(textColor);
    const QFont nameFont = sizedFont(painter->font(), 600, f(20));
    painter->setFont(nameFont);
    const QFontMetrics nameMetrics(nameFont);
    const QRect& nameRect = layout.name;
    const int nameFlags = Qt::AlignVCenter | Qt::TextSingleLine;
    if (nameRect.contains(mouse)) {
        const QPixmap pencil = pixmap(QStringLiteral("sc_umbenennen"));
        // Room for the pencil is taken off before eliding: in a name area 200 wide with a pencil
        // 16 wide, the text gets 184.
        const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, nameRect.width() - pencil.width());
        painter->drawText(nameRect, nameFlags, shownName);
        m_renameIconRect
            = renamePencilRect(nameRect, nameMetrics.horizontalAdvance(shownName), shownName != name, pencil.size());
        // The pencil gets a background one pixel larger on each side, so that text beneath it does
        // not show through.
        painter->fillRect(m_renameIconRect.adjusted(-1, -1, 1, 1), background);
        painter->drawPixmap(m_renameIconRect, pencil);
        if (m_renameIconRect.contains(mouse)) {
            QToolTip::showText(
                delegateGlobalPosition(widget, QPoint(m_renameIconRect.x(), item.y() + m_renameIconRect.height())),
                renameToolTip());
        } else {
            hideToolTipIfShowing(renameToolTip());
        }
    } else {
        painter->drawText(nameRect, nameFlags, nameMetrics.elidedText(name, Qt::ElideRight, nameRect.width()));
        // The rectangle is one for the whole view, so painting some other tile must not drop it
        // while the mouse is still on the pencil; otherwise the following click would find no
        // pencil to hit.
        if (!m_renameIconRect.contains(mouse)) {
            m_renameIconRect = QRect();
            hideToolTipIfShowing(renameToolTip());
        }
    }

    const QFont typeFont = sizedFont(painter->font(), 500, f(14));
    painter->setFont(typeFont);
    painter->drawText(
        layout.type, Qt::TextSingleLine, QFontMetrics(typeFont).elidedText(typeText, Qt::ElideRight, nameRect.width()));
    painter->fillRect(layout.divider, schemeColor("SC_TaxFileTileHeaderDiv"));

    const bool overPencil = !m_renameIconRect.isNull() && m_renameIconRect.contains(mouse);
    if (nameRect.contains(mouse) && !overPencil) {
        // With each mouse move repainting the tile, a visible tool tip is left alone rather than
        // shown again.
        if (!QToolTip::isVisible())
            QToolTip::showText(
                delegateGlobalPosition(widget, QPoint(nameRect.x(), item.y() + nameRect.height())), path);
    } else {
        hideToolTipIfShowing(path);
    }

    // Details: modification date, send state and comment.
    painter->setPen(textColor);
    const QFont labelFont = sizedFont(painter->font(), 500, f(13));
    const QFont valueFont = sizedFont(painter->font(), 400, f(13));
    const int detailFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    painter->setFont(labelFont);
    painter->drawText(layout.modifiedLabel, detailFlags, QStringLiteral("Änderungsdatum"));
    painter->drawText(layout.sendStateLabel, detailFlags, QStringLiteral("Elster"));
    painter->drawText(layout.commentLabel, detailFlags, QStringLiteral("Kommentar"));
    painter->setFont(valueFont);
    painter->drawText(layout.modifiedValue, detailFlags, modifiedText);
    painter->drawText(layout.sendStateValue, detailFlags, sendStateLine(index));
    const QFontMetrics valueMetrics(valueFont);
    const QRect commentRect = cutToWholeLines(layout.commentValue, valueMetrics.lineSpacing());
    painter->drawText(commentRect, detailFlags, comment);
    // The measuring area is as wide as the comment's but 1 << 20 high, so the text wraps as it
    // does when drawn and its full height comes out. With a line spacing of 16 and room for 48, a
    // comment of five lines needs about 80 and gets a tool tip.
    const QRect needed = valueMetrics.boundingRect(
        QRect(commentRect.x(), commentRect.y(), commentRect.width(), 1 << 20), detailFlags, comment);
    // Width counts too, because wrapping happens between words and one long word can reach past
    // the edge.
    if (needed.width() > commentRect.width() || needed.height() > commentRect.height()) {
        const QString toolTip = commentToolTip(comment);
        // No comment tool tip appears while a menu is open, and none replaces one already on
        // screen. The rectangle passed along makes Qt hide the tip as soon as the mouse leaves the
        // comment.
        if (commentRect.contains(mouse) && !m_menuIndex.isValid() && !QToolTip::isVisible())
            QToolTip::showText(
                delegateGlobalPosition(widget, mouse), toolTip, delegateItemSurface(widget), commentRect);
        else
            hideToolTipIfShowing(toolTip);
    }

    painter->setFont(sizedFont(painter->font(), 600, f(16)));
    drawTileButton(painter, QStringLiteral("Öffnen"), layout.openButton, mouse, false);
    drawTileButton(painter, QStringLiteral("Mehr"), layout.moreButton, mouse, menuOpen);

    if (menuOpen) {
        painter->setFont(sizedFont(painter->font(), 400, f(14)));
        // A translucent black area sticks out 1 pixel at the left and top and 5 at the right and
        // bottom; the menu covers the rest, which leaves a shadow.
        painter->fillRect(layout.menu.adjusted(-1, -1, 5, 5), QColor(0, 0, 0, 50));
        painter->fillRect(layout.menu, schemeColor("SC_PopupMenu-bkg"));
        drawMenuEntry(
            painter, QStringLiteral("Umbenennen"), QStringLiteral("sc_umbenennen"), layout.menuEntryRename, mouse);
        drawMenuEntry(painter, QStringLiteral("Speicherort öffnen"), QStringLiteral("sc_speicherort_oeffnen"),
            layout.menuEntryOpenFolder, mouse);
        // After the entry, whose fill would cover it.
        drawMenuSeparator(painter, layout.menuEntryOpenFolder);
    }
    painter->restore();
}

// Draws with the painter's font plus an underline; the saved state keeps the underline and the
// text colour from reaching the next button.
void TaxFileIconsItemDelegate::drawTileButton(
    QPainter* painter, const QString& text, const QRect& button, const QPoint& mouse, bool forcedHover) const
{
    const bool hovered = forcedHover || button.contains(mouse);
    const QColor background = schemeColor(hovered ? "SecondaryButton-bkg-h" : "SecondaryButton-bkg");
    const QColor textColor = schemeColor(hovered ? "SecondaryButton-txt-h" : "SecondaryButton-txt");
    const QPixmap chevron
        = pixmap(hovered ? QStringLiteral("secondary-chevron-right-h") : QStringLiteral("secondary-chevron-right"));

    drawRoundedBox(painter, button, scaledLength(8), background, Qt::transparent, 1.0);
    painter->save();
    QFont font = painter->font();
    font.setUnderline(true);
    painter->setFont(font);
    painter->setPen(textColor);
    painter->drawText(button.adjusted(scaledLength(16), 0, 0, 0), Qt::AlignVCenter, text);
    if (!chevron.isNull()) {
        // Eight scaled units stay free at the right: for a button at x 100, 120 wide, with a
        // chevron 16 wide and a scale of 1, the chevron starts at 100 + 120 - 8 - 16 = 196.
        painter->drawPixmap(button.x() + button.width() - scaledLength(8) - chevron.width(),
            button.y() + (button.height() - chevron.height()) / 2, chevron);
    }
    painter->restore();
}

void TaxFileIconsItemDelegate::drawMenuEntry(
    QPainter* painter, const QString& text, const QString& pixmapName, const QRect& rect, const QPoint& mouse) const
{
    const bool hovered = rect.contains(mouse);
    const QPixmap icon = pixmap(hovered ? pixmapName + QStringLiteral("-h") : pixmapName);
    painter->save();
    painter->fillRect(rect, schemeColor(hovered ? "SecondaryButton-bkg-h" : "SecondaryButton-bkg"));
    if (!icon.isNull())
        painter->drawPixmap(rect.x() + scaledLength(16), rect.y() + (rect.height() - icon.height()) / 2, icon);
    painter->setPen(schemeColor(hovered ? "SecondaryButton-txt-h" : "SecondaryButton-txt"));
    painter->drawText(
        rect.adjusted(scaledLength(16) + icon.width() + scaledLength(8), 0, 0, 0), Qt::AlignVCenter, text);
    painter->restore();
}

void TaxFileIconsItemDelegate::drawMenuSeparator(QPainter* painter, const QRect& rect) const
{
    painter->save();
    painter->setPen(schemeColor("SecondaryButton-frm"));
    painter->drawLine(rect.topLeft(), QPoint(rect.x() + rect.width(), rect.y()));
    painter->restore();
}

QSize TaxFileIconsItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return MetricManager::instance()->scale(QSize(312, 250));
}

void TaxFileIconsItemDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    if (!editor)
        return;
    // The editor is laid over the tile's upper left part and keeps its own height. At a scale of 1
    // a tile 312 wide leaves it 312 - 150 = 162.
    editor->move(option.rect.x() + scaledLength(15), option.rect.y() + scaledLength(12));
    editor->setFixedWidth(option.rect.width() - scaledLength(150));
}

// Hit tests use the tile's layout, and the result is false in every case, so the view still
// carries out its own handling of the event, such as selection.
bool TaxFileIconsItemDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!event)
        return false;
    const auto* mouseEvent = dynamic_cast<const QMouseEvent*>(event);
    const QPoint mouse = mouseEvent ? mouseEvent->position().toPoint() : delegateCursorPosition(option.widget);
    // The mode icon's rectangle is not read here, so no pixmap is loaded for its size.
    const TaxFileTileLayout layout = taxFileTileLayout(option.rect, QSize());

    switch (event->type()) {
    case QEvent::MouseMove:
        // Pencil, hover colours and menu follow the mouse only through paint, so the tile has to
        // be repainted on each move. The option hands out a const widget, hence the cast.
        if (const auto* view = qobject_cast<const QListView*>(option.widget))
            const_cast<QListView*>(view)->update(index);
        break;
    case QEvent::MouseButtonDblClick:
        // A double click with a menu open, in whichever tile, opens nothing.
        if (!m_menuIndex.isValid() && layout.doubleClickArea.contains(mouse))
            emit openTaxFile(index.data(TaxFilesModel::TaxFileIdRole).toString());
        break;
    case QEvent::MouseButtonRelease: {
        if (!mouseEvent || mouseEvent->button() != Qt::LeftButton)
            break;
        // Read before any signal goes out: a receiver may refresh the model.
        const QString taxFileId = index.data(TaxFilesModel::TaxFileIdRole).toString();
        const QString path = index.data(TaxFilesModel::FilePathRole).toString();
        if (layout.openButton.contains(mouse)) {
            emit openTaxFile(taxFileId);
            break;
        }
        // The menu entries have a place in every tile's layout but are drawn in one tile only;
        // without this test a click on the details of another tile could choose an entry.
        const bool menuOfThisTile = m_menuIndex.isValid() && index == m_menuIndex;
        const bool renameChosen = (menuOfThisTile && layout.menuEntryRename.contains(mouse))
            || (!m_renameIconRect.isNull() && m_renameIconRect.contains(mouse));
        const bool openFolderChosen = menuOfThisTile && layout.menuEntryOpenFolder.contains(mouse);
        if (renameChosen)
            emit renameTaxFile(taxFileId);
        if (openFolderChosen)
            emit openTaxFileFolder(path);
        if (layout.moreButton.contains(mouse)) {
            // Opening the menu is just a matter of remembering the tile and having it repainted;
            // paint draws the menu and drops the index once the mouse has left the tile.
            m_menuIndex = index;
            if (model)
                emit model->dataChanged(index, index);
        }
        break;
    }
    default:
        break;
    }
    return false;
}

bool TaxFileIconsItemDelegate::helpEvent(
    QHelpEvent*, QAbstractItemView*, const QStyleOptionViewItem&, const QModelIndex&)
{
    // Reporting the event as handled keeps the base class from showing the model's tool tip over
    // those that paint shows.
    return true;
}
