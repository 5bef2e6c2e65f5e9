/*
 * Draws a tax file as a table row and turns clicks on it into signals. Column positions are read
 * from the header widgets through columnX and columnWidth for both painting and hit tests, so both
 * follow a resized header. Texts come from the model by role, apart from the send state, which
 * sendStateLine composes. Opening a file is signalled directly, while renaming and opening the
 * folder go through showContextMenu, which waits for the menu's answer before it emits.
 */
#include "taxfilelistitemdelegate.h"

#include "applicationcolorscheme.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "stylesheetmanager.h"
#include "taxfiledelegatefunctions.h"
#include "taxfilefunctions.h"
#include "taxfilesmodel.h"
#include "widgetstyling.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace {

const QString& contextMenuStyleSheet()
{
    // The @qivColor marks are not Qt style sheet syntax; showContextMenu has them processed before
    // the sheet is set.
    static const QString sheet = QStringLiteral(
        "QMenu { background: @qivColor('SecondaryButton-bkg'); border-color: @qivColor('SecondaryButton-txt'); "
        "}QMenu::item { background: @qivColor('SecondaryButton-bkg'); color: @qivColor('SecondaryButton-txt'); "
        "}QMenu::item:selected { background: @qivColor('SecondaryButton-bkg-h'); }");
    return sheet;
}

} // namespace

TaxFileListItemDelegate::TaxFileListItemDelegate(
    QObject* parent, ModeInfos* modeInfos, std::vector<QWidget*> columnWidgets, std::vector<int> columnRoles)
    : QStyledItemDelegate(parent)
    , m_columnRoles(std::move(columnRoles))
    , m_modeInfos(modeInfos)
{
    m_columnWidgets.reserve(columnWidgets.size());
    // Kept as QPointer, a widget that is destroyed later reads as null, and its column then has
    // position and width 0.
    for (QWidget* columnWidget : columnWidgets)
        m_columnWidgets.emplace_back(columnWidget);
}

int TaxFileListItemDelegate::columnX(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_columnWidgets.size()) || !m_columnWidgets[column])
        return 0;
    // The result is used as an x position in the view, so the widgets' parent has to begin at the
    // view's left edge for cells and header to line up.
    return m_columnWidgets[column]->mapToParent(QPoint(0, 0)).x();
}

int TaxFileListItemDelegate::columnWidth(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_columnWidgets.size()) || !m_columnWidgets[column])
        return 0;
    return m_columnWidgets[column]->width();
}

void TaxFileListItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect row = option.rect;
    if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(row, schemeColor("NavTree-bkg-h"));
    } else {
        painter->fillRect(row, schemeColor("NavTree-bkg"));
        painter->setPen(schemeColor("Layout-frm"));
        painter->drawLine(0, row.top(), row.width(), row.top());
    }

    painter->setPen(schemeColor("NavTree-txt"));
    QFont font = painter->font();
    font.setWeight(QFont::Normal);
    font.setPixelSize(std::max(1, MetricManager::instance()->scaleFloor(14)));

    // Only columns with both a widget and a role are drawn: 6 widgets and 5 roles give 5 columns.
    const int columns = static_cast<int>(std::min(m_columnWidgets.size(), m_columnRoles.size()));
    const int textFlags = Qt::TextWordWrap | Qt::AlignTop;
    for (int column = 0; column < columns; ++column) {
        const int role = m_columnRoles[column];
        const QRect cell(columnX(column), row.top(), columnWidth(column), row.height());
        // The font object is reused for all columns, so the underline has to be set or cleared on
        // each pass.
        font.setUnderline(role == TaxFilesModel::DisplayNameRole);
        painter->setFont(font);

        if (role == TaxFilesModel::MoreColumnRole) {
            const QPixmap more = *hubPixmapManager()->pixmap(QStringLiteral("sc_mehr"), true);
            if (!more.isNull()) {
                painter->drawPixmap(
                    cell.x() + (cell.width() - more.width()) / 2, cell.y() + (cell.height() - more.height()) / 2, more);
            }
            continue;
        }

        QString text;
        // The send state depends on two times and on whether the file could be read, so the value
        // of this one role is not enough.
        if (role == TaxFilesModel::ElsterTransferTimeRole) {
            text = sendStateLine(index);
        } else {
            // The leading :: selects the free function; the plain name would find the displayText
            // member of QStyledItemDelegate.
            text = ::displayText(index.data(role));
        }
        const QFontMetrics metrics(font);
        QRect textRect = listTextRect(cell);
        const QRect needed
            = metrics.boundingRect(QRect(textRect.x(), textRect.y(), textRect.width(), 1 << 20), textFlags, text);
        if (needed.height() > textRect.height())
            textRect = listOverflowTextRect(textRect, cell.height(), metrics.lineSpacing());
        painter->drawText(textRect, textFlags, text);
    }
    // The current row of a list that holds the focus is framed in the focus colour.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(schemeColor("Control-frm-a"));
        painter->setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen reaches one pixel beyond the rectangle at the right and
        // bottom, so it is made smaller to stay inside the row.
        painter->drawRect(row.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QSize TaxFileListItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), scaledLength(50));
}

bool TaxFileListItemDelegate::editorEvent(
    QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!event)
        return false;
    const QRect row = option.rect;
    const QRect nameCell(row.x(), row.y(), columnWidth(0), row.height());
    // With fewer than five columns this cell has width 0 and contains no point.
    const QRect commentCell(columnX(4), row.y(), columnWidth(4), row.height());
    const int lastColumn = static_cast<int>(m_columnWidgets.size()) - 1;
    const auto* mouseEvent = dynamic_cast<const QMouseEvent*>(event);
    const QPoint mouse = mouseEvent ? mouseEvent->position().toPoint() : delegateCursorPosition(option.widget);
    const QPoint globalMouse = mouseEvent ? mouseEvent->globalPosition().toPoint() : QCursor::pos();

    switch (event->type()) {
    case QEvent::MouseMove:
        // Over other columns the last branch takes away a tool tip left from the name or comment
        // cell.
        if (nameCell.contains(mouse))
            QToolTip::showText(globalMouse, index.data(TaxFilesModel::FilePathRole).toString());
        else if (commentCell.contains(mouse))
            QToolTip::showText(globalMouse, commentToolTip(index.data(TaxFilesModel::CommentRole).toString()));
        else if (row.contains(mouse))
            QToolTip::hideText();
        break;
    case QEvent::MouseButtonDblClick:
        emit openTaxFile(index.data(TaxFilesModel::TaxFileIdRole).toString());
        break;
    case QEvent::ContextMenu:
        showContextMenu(option, index);
        break;
    case QEvent::MouseButtonRelease: {
        if (!mouseEvent)
            break;
        if (mouseEvent->button() == Qt::RightButton) {
            showContextMenu(option, index);
            break;
        }
        if (mouseEvent->button() != Qt::LeftButton)
            break;
        if (nameCell.contains(mouse)) {
            emit openTaxFile(index.data(TaxFilesModel::TaxFileIdRole).toString());
            break;
        }
        // Without columns lastColumn is -1 and the following test rejects the click. Otherwise the
        // range is half open: at x 500 and width 60 it covers 500 to 559.
        const int lastLeft = columnX(lastColumn);
        if (lastColumn >= 0 && mouse.x() >= lastLeft && mouse.x() < lastLeft + columnWidth(lastColumn))
            showContextMenu(option, index);
        break;
    }
    default:
        break;
    }
    return false;
}

void TaxFileListItemDelegate::showContextMenu(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Read before the menu runs: the model may be refreshed while it is open.
    const QString taxFileId = index.data(TaxFilesModel::TaxFileIdRole).toString();
    const QString path = index.data(TaxFilesModel::FilePathRole).toString();

    QMenu menu(const_cast<QWidget*>(option.widget));
    menu.setStyleSheet(StylesheetManager::instance()->processStylesheet(contextMenuStyleSheet()));
    PixmapManager* pixmaps = hubPixmapManager();
    QAction* rename
        = menu.addAction(pixmaps->icon(QStringLiteral("sc_umbenennen"), true), QStringLiteral("Umbenennen"));
    menu.addSeparator();
    QAction* openFolder = menu.addAction(
        pixmaps->icon(QStringLiteral("sc_speicherort_oeffnen"), true), QStringLiteral("Speicherort öffnen"));

    // Blocks until the menu is closed. The two actions belong to the menu, which lives to the end
    // of this method, so comparing the pointers afterwards is valid.
    QAction* chosen = execContextMenu(&menu, QCursor::pos());
    if (!chosen)
        return;
    if (chosen == rename)
        emit renameTaxFile(taxFileId);
    else if (chosen == openFolder)
        emit openTaxFileFolder(path);
}

QAction* TaxFileListItemDelegate::execContextMenu(QMenu* menu, const QPoint& globalPosition)
{
    return menu->exec(globalPosition);
}

bool TaxFileListItemDelegate::helpEvent(
    QHelpEvent*, QAbstractItemView*, const QStyleOptionViewItem&, const QModelIndex&)
{
    // Handled here, so that the base class does not show a tool tip from the model; the row's own
    // are shown on mouse moves.
    return true;
}
