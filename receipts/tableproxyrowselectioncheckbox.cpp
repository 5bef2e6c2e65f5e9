/*
 * Presents the selection of a table as a column of tick boxes. No tick is stored here: data reads
 * the state from the view's selection model, and setData, setRowSelected and selectAll write to
 * it. Other columns pass through to the source model. Without a view or its selection model, rows
 * read as unticked and changes are dropped.
 */
#include "tableproxyrowselectioncheckbox.h"

#include "dcdocviewmodel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

TableProxyRowSelectionCheckbox::TableProxyRowSelectionCheckbox(QTableView* view)
    : QSortFilterProxyModel(view)
    , m_view(view)
{
    // Rows keep their place when source data changes; the owner calls sort() to bring them into
    // order again.
    setDynamicSortFilter(false);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

TableProxyRowSelectionCheckbox::~TableProxyRowSelectionCheckbox() = default;

void TableProxyRowSelectionCheckbox::attachToView(QTableView* view)
{
    if (!view)
        return;
    view->setModel(this);
    view->setFocusPolicy(Qt::NoFocus);
    // This stops only the view's own selecting by mouse and keyboard; calls on the selection model
    // still work.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (view->horizontalHeader()->count() > 0)
        view->horizontalHeader()->setSectionResizeMode(DcDocViewModel::SelectColumn, QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStretchLastSection(true);
}

QVariant TableProxyRowSelectionCheckbox::data(const QModelIndex& index, int role) const
{
    // The document is handed out for the box column too, because readers of the selection ask the
    // index in column 0 for it.
    if (role == DcDocViewModel::DocumentRole || index.column() != DcDocViewModel::SelectColumn)
        return QSortFilterProxyModel::data(index, role);
    if (role == Qt::CheckStateRole)
        return isRowSelected(index) ? Qt::Checked : Qt::Unchecked;
    return QVariant();
}

bool TableProxyRowSelectionCheckbox::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.column() != DcDocViewModel::SelectColumn)
        return QSortFilterProxyModel::setData(index, value, role);
    if (role == Qt::CheckStateRole)
        setRowSelected(index.row(), value.toInt() == Qt::Checked);
    return true;
}

bool TableProxyRowSelectionCheckbox::isRowSelected(const QModelIndex& index) const
{
    if (!m_view || !m_view->selectionModel() || !index.isValid())
        return false;
    return m_view->selectionModel()->isRowSelected(index.row(), index.parent());
}

void TableProxyRowSelectionCheckbox::setRowSelected(int row, bool select)
{
    if (!m_view || !m_view->selectionModel())
        return;
    // Rows widens the one index to its whole row, and without a clearing flag the other ticks
    // stay.
    m_view->selectionModel()->select(index(row, 0),
        (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void TableProxyRowSelectionCheckbox::selectAll(bool select)
{
    if (!m_view || !m_view->selectionModel())
        return;
    QItemSelectionModel* selection = m_view->selectionModel();
    if (!select) {
        selection->clear();
        return;
    }
    // An empty table would make the last row -1 and the range invalid.
    if (rowCount() == 0)
        return;
    selection->select(
        QItemSelection(index(0, 0), index(rowCount() - 1, 0)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
