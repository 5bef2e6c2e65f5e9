#pragma once

#include <QList>
#include <QUuid>

class DcDocument;
class QAbstractItemView;

// Reading and setting the selection of a list or table of documents. The document of a row comes
// from DcDocViewModel::DocumentRole of the document models and the proxies over them.
// For a table view the documents of the selected rows, for another view of every selected index, in
// the order of the selection model. Entries without a document are skipped.
QList<QUuid> selectedRowUuids(const QAbstractItemView* view);
QList<DcDocument*> selectedRowDocuments(const QAbstractItemView* view);
// Selects the whole rows whose document is listed and clears every other selection; with scrollTo
// the view shows the first of them.
void selectRowsOfDocuments(const QList<DcDocument*>& documents, QAbstractItemView* view, bool scrollTo);
void selectRowsOfUuids(const QList<QUuid>& uuids, QAbstractItemView* view, bool scrollTo);
