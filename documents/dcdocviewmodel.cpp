/*
 * Keeps a flat table of documents in step with the registry's notices and answers the views from
 * the documents themselves. Notices that change the rows end in appendRow(), removeRowAt() or
 * clearRows(), which update m_rows and m_rowEntries together; a destroyed document leaves through
 * forgetDocument() instead. setLinkTarget() picks the filter behind the check box of column 1 and
 * decides whether that box can be written, which data(), flags() and setData() then follow.
 * Documents given to documentAdded() and documentModified() must be alive, since the type filter
 * may read them.
 */
#include "dcdocviewmodel.h"

#include "dcdocfilterlinked.h"
#include "dcdocument.h"
#include "dcdocumentfilter.h"

#include <algorithm>

namespace {

// The position is the column number, so entry 2 is the heading of NameColumn. The list needs
// BaseColumnCount entries, because headerData() reads up to index 7.
const QStringList& baseHeaders()
{
    static const QStringList headers { QString(), QString(), QStringLiteral("Bezeichnung"), QStringLiteral("Typ"),
        QStringLiteral("Datum"), QStringLiteral("Erstellt"), QStringLiteral("Geändert"), QStringLiteral("Ungelesen") };
    return headers;
}
} // namespace

// m_checkFilter copies the member, as the parameter has already been moved from; this relies on
// m_defaultCheckFilter being declared before it.
DcDocViewModel::DcDocViewModel(
    int modelNumber, std::shared_ptr<DcDocumentFilter> typeFilter, std::shared_ptr<DcDocumentFilter> defaultCheckFilter)
    : m_modelNumber(modelNumber)
    , m_typeFilter(std::move(typeFilter))
    , m_defaultCheckFilter(std::move(defaultCheckFilter))
    , m_checkFilter(m_defaultCheckFilter)
{
    setLinkTarget(DcLinkTarget());
}

DcDocViewModel::~DcDocViewModel() = default;

void DcDocViewModel::setLinkTarget(const DcLinkTarget& target)
{
    // Without this, the destruction of a former reference document would clear the new target.
    disconnect(m_referenceConnection);
    m_referenceTarget = target;
    DcDocument* reference = m_referenceTarget.document();
    // A target without a document falls back to the default filter and leaves the box read-only,
    // even if it carries an info text.
    if (!reference) {
        m_referenceHasInfo = false;
        m_checkFilter = m_defaultCheckFilter;
        return;
    }
    m_referenceHasInfo = m_referenceTarget.hasInfo();
    m_checkFilter = std::make_shared<DcDocFilterLinked>(m_referenceTarget);
    // A reference document that goes away must not be linked to afterwards.
    m_referenceConnection = connect(reference, &QObject::destroyed, this, &DcDocViewModel::forgetReferenceDocument);
}

void DcDocViewModel::forgetReferenceDocument()
{
    m_referenceConnection = {};
    setLinkTarget(DcLinkTarget());
}

// Expects an index of this model: only validity and the upper row bound are tested, so a proxy's
// index must be mapped first.
DcDocument* DcDocViewModel::documentAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return nullptr;
    return m_rows.at(index.row());
}

DcDocument* DcDocViewModel::rowDocument(const QModelIndex& index) const
{
    // checkIndex() also turns away indexes of other models and rows or columns out of range, so
    // these end as null.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return nullptr;
    return m_rows.at(index.row());
}

// Without a type filter no document gets in, and a repeated notice for a listed document is
// ignored.
void DcDocViewModel::documentAdded(DcDocument* document)
{
    // Every row has its connection: the membership test needs no search of the rows.
    if (!document || !m_typeFilter || !m_typeFilter->accepts(document) || m_rowEntries.contains(document))
        return;
    appendRow(document);
}

// A change can move the document across the type filter, so the notice may add, refresh or drop
// its row, or do nothing when it is neither accepted nor listed.
void DcDocViewModel::documentModified(DcDocument* document)
{
    if (!document)
        return;
    const int row = rowOf(document);
    const bool accepted = m_typeFilter && m_typeFilter->accepts(document);
    if (accepted && row < 0) {
        appendRow(document);
        return;
    }
    if (accepted) {
        // The empty role list means that all roles may have changed. columnCount() is virtual, so
        // columns added by derived models are refreshed too.
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), {});
        return;
    }
    if (row >= 0)
        removeRowAt(row);
}

void DcDocViewModel::documentRemoved(DcDocument* document)
{
    const int row = rowOf(document);
    if (row >= 0)
        removeRowAt(row);
}

void DcDocViewModel::clearRows()
{
    beginResetModel();
    // A document that outlives the reset may be added again and would then hold two connections.
    for (const RowEntry& entry : std::as_const(m_rowEntries))
        disconnect(entry.connection);
    m_rowEntries.clear();
    m_rows.clear();
    endResetModel();
}

void DcDocViewModel::appendRow(DcDocument* document)
{
    // The new row number is the old size: with 3 rows present the document becomes row 3, which is
    // also stored as its last seen place.
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(document);
    // Only the pointer value is used once the document is being destroyed.
    m_rowEntries.insert(document,
        { connect(document, &QObject::destroyed, this, [this, document]() { forgetDocument(document); }), row });
    endInsertRows();
}

void DcDocViewModel::removeRowAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    DcDocument* document = m_rows.takeAt(row);
    // The document may live on, so its destroyed signal is cut; with the entry gone,
    // documentAdded() can accept it again.
    disconnect(m_rowEntries.take(document).connection);
    endRemoveRows();
}

int DcDocViewModel::rowOf(DcDocument* document)
{
    const auto found = m_rowEntries.find(document);
    if (found == m_rowEntries.end())
        return -1;
    // Example: C was last seen at row 2 of A, B, C. After A is removed the search starts at min(2,
    // 1) = 1, finds C there and stores 1 for the next call.
    for (qsizetype row = std::min(found->lastRow, m_rows.size() - 1); row >= 0; --row) {
        if (m_rows.at(row) == document) {
            found->lastRow = row;
            return int(row);
        }
    }
    return -1;
}

// Runs from QObject's destructor, when the DcDocument part is already gone, so the pointer serves
// only as a key. The connection needs no disconnect, as it ends with its sender.
void DcDocViewModel::forgetDocument(DcDocument* document)
{
    const int row = rowOf(document);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    m_rowEntries.remove(document);
    endRemoveRows();
}

int DcDocViewModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_rows.size());
}

int DcDocViewModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return BaseColumnCount;
}

QVariant DcDocViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0)
        return {};
    if (role == DocumentRole)
        return QVariant::fromValue(documentAt(index));
    DcDocument* document = rowDocument(index);
    if (!document)
        return {};
    switch (role) {
    case DeleteRole:
        return !document->isLabelDocument();
    case RowValidRole:
    case UnlinkRole:
        return true;
    case Qt::CheckStateRole:
        // Without a check filter every box is unchecked.
        if (index.column() == LinkColumn)
            return int(m_checkFilter && m_checkFilter->accepts(document) ? Qt::Checked : Qt::Unchecked);
        if (index.column() == UntouchedNewColumn)
            return int(document->isUntouchedNew() ? Qt::Checked : Qt::Unchecked);
        return {};
    case Qt::DisplayRole:
    case Qt::EditRole:
        break;
    // Other roles stop here, so the column switch below serves only display and edit.
    default:
        return {};
    }
    switch (index.column()) {
    case NameColumn:
        return document->isUntouchedNew() ? document->name() + QLatin1Char('*') : document->name();
    case TypeColumn:
        return document->docType();
    case DateColumn:
        return document->documentDate();
    case CreatedColumn:
        return document->timestampCreated();
    case ModifiedColumn:
        return document->timestampModified();
    case UntouchedNewColumn:
        return document->isUntouchedNew();
    default:
        return {};
    }
}

bool DcDocViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    DcDocument* document = rowDocument(index);
    if (!document)
        return false;
    if (role == DeleteRole) {
        // Only passes the request on; the row stays until the model is told to drop it.
        Q_EMIT deleteDocRequested(document);
        return true;
    }
    if (index.column() == LinkColumn) {
        if (!m_referenceHasInfo)
            return true;
        // A check state converts as expected: Qt::Checked is 2 and gives true, Qt::Unchecked is 0
        // and gives false.
        if (value.toBool())
            document->linkTo(m_referenceTarget, false);
        else
            document->unlinkFrom(m_referenceTarget, false);
        return true;
    }
    if (index.column() == NameColumn) {
        document->setName(value.toString());
        return true;
    }
    return false;
}

QVariant DcDocViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections from 8 upwards go to the base class unless a derived model names them.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < BaseColumnCount)
        return baseHeaders().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DcDocViewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    switch (index.column()) {
    case SelectColumn:
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    case LinkColumn:
        // Without ItemIsEnabled the views still draw the box but do not let the user toggle it.
        if (m_referenceHasInfo)
            return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    case UntouchedNewColumn:
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    default:
        return QAbstractTableModel::flags(index);
    }
}
