/*
 * Carries a selection between a view and lists of documents or uuids, so that it can be read, kept
 * and set again on rows that may since stand elsewhere. Both readers go through selectedIndexes
 * and resolve each index with documentOf; both setters hand selectRows a test that it applies row
 * by row. Only top-level rows of the view's current model are searched, and a view without a
 * selection model reads as empty.
 */
#include "rowselection.h"

#include "dcdocument.h"
#include "dcdocviewmodel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QSet>
#include <QTableView>

#include <functional>

namespace {

DcDocument* documentOf(const QModelIndex& index)
{
    return index.data(DcDocViewModel::DocumentRole).value<DcDocument*>();
}

QModelIndexList selectedIndexes(const QAbstractItemView* view)
{
    const QItemSelectionModel* selection = view ? view->selectionModel() : nullptr;
    if (!selection)
        return {};
    // One index per row here: selectedIndexes would return every selected cell and so list a
    // document once per column. A row counts only when it is selected across its columns.
    if (qobject_cast<const QTableView*>(view))
        return selection->selectedRows(0);
    return selection->selectedIndexes();
}

void selectRows(QAbstractItemView* view, bool scrollTo, const std::function<bool(const DcDocument*)>& wanted)
{
    QItemSelectionModel* selectionModel = view ? view->selectionModel() : nullptr;
    QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!selectionModel || !model)
        return;
    QItemSelection selection;
    const int lastColumn = model->columnCount() - 1;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex first = model->index(row, 0);
        const DcDocument* document = documentOf(first);
        if (document && wanted(document))
            selection.select(first, model->index(row, qMax(0, lastColumn)));
    }
    // Clearing comes before the test for an empty result, so that a list matching no row leaves
    // nothing selected.
    selectionModel->clear();
    if (selection.isEmpty())
        return;
    selectionModel->select(selection, QItemSelectionModel::Select);
    if (scrollTo)
        view->scrollTo(selection.first().topLeft(), QAbstractItemView::EnsureVisible);
}

} // namespace

QList<QUuid> selectedRowUuids(const QAbstractItemView* view)
{
    QList<QUuid> uuids;
    for (const QModelIndex& index : selectedIndexes(view)) {
        if (const DcDocument* document = documentOf(index))
            uuids.append(document->uuid());
    }
    return uuids;
}

QList<DcDocument*> selectedRowDocuments(const QAbstractItemView* view)
{
    QList<DcDocument*> documents;
    for (const QModelIndex& index : selectedIndexes(view)) {
        if (DcDocument* document = documentOf(index))
            documents.append(document);
    }
    return documents;
}

void selectRowsOfDocuments(const QList<DcDocument*>& documents, QAbstractItemView* view, bool scrollTo)
{
    QSet<const DcDocument*> wanted;
    for (const DcDocument* document : documents)
        wanted.insert(document);
    // Documents are matched by address; the uuid variant also finds a row whose document object
    // has been created anew.
    selectRows(view, scrollTo, [&wanted](const DcDocument* document) { return wanted.contains(document); });
}

void selectRowsOfUuids(const QList<QUuid>& uuids, QAbstractItemView* view, bool scrollTo)
{
    const QSet<QUuid> wanted(uuids.cbegin(), uuids.cend());
    selectRows(view, scrollTo, [&wanted](const DcDocument* document) { return wanted.contains(document->uuid()); });
}
