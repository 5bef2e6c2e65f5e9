/*
 * Presents the manager's TaxFile pointers as rows of a flat table and answers views and proxies
 * from them on demand. The manager owns the objects; this class keeps only a copy of the pointer
 * list, emptied at beginRefresh and fetched again at endRefresh. Switching managers and losing one
 * run through the same two slots, and m_resetting keeps their beginResetModel and endResetModel
 * calls paired.
 */
#include "taxfilesmodel.h"

#include "modeinfos.h"
#include "taxfile.h"
#include "taxfilemanager.h"

TaxFilesModel::TaxFilesModel(TaxFileManager* manager, ModeInfos* modeInfos, QObject* parent)
    : QAbstractItemModel(parent)
    , m_modeInfos(modeInfos)
{
    // A null manager equals the initial m_manager, so the call returns at once and the model
    // starts empty without a reset.
    setTaxFileManager(manager);
}

bool TaxFilesModel::setTaxFileManager(TaxFileManager* manager)
{
    if (manager == m_manager)
        return false;
    // Without this, a later refresh of the former manager would still empty and refill this model.
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);

    // Opens the reset before the manager changes, so no view reads rows of the old one meanwhile.
    // If the old manager was in the middle of a refresh, the reset is already open and simply
    // carries on.
    onBeginRefreshData();
    m_manager = manager;
    if (m_manager) {
        connect(m_manager, &TaxFileManager::beginRefresh, this, &TaxFilesModel::onBeginRefreshData);
        connect(m_manager, &TaxFileManager::endRefresh, this, &TaxFilesModel::onEndRefreshData);
        connect(m_manager, &TaxFileManager::taxFileDataChanged, this, &TaxFilesModel::onTaxFileDataChanged);
        connect(m_manager, &QObject::destroyed, this, &TaxFilesModel::onManagerDestroyed);
        // A manager in the middle of a refresh hands over its list at its endRefresh.
        if (m_manager->isRefreshing())
            return true;
    }
    // Closes the reset with the new manager's current files, or with an empty list when the
    // manager is null.
    onEndRefreshData();
    return true;
}

TaxFileManager* TaxFilesModel::taxFileManager() const
{
    return m_manager;
}

QModelIndex TaxFilesModel::index(int row, int column, const QModelIndex& parent) const
{
    // A valid parent has no rows or columns, so the range check also refuses children of a row.
    if (column < 0 || column >= columnCount(parent) || row < 0 || row >= rowCount(parent))
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex TaxFilesModel::parent(const QModelIndex& child) const
{
    Q_UNUSED(child)
    return QModelIndex();
}

int TaxFilesModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_taxFiles.size());
}

int TaxFilesModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return ColumnCount;
}

QVariant TaxFilesModel::data(const QModelIndex& index, int role) const
{
    // An index kept from before a refresh may point past the present list; during a reset the list
    // is empty and every index is refused.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_taxFiles.size())
        return QVariant();
    const TaxFile* taxFile = m_taxFiles.at(index.row());

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Only the display and edit roles depend on the column. The roles below answer alike in
        // every column, which lets the filter model read them all through column 0.
        switch (index.column()) {
        case NameColumn:
            return taxFile->displayName();
        case ModeColumn:
            return modeName(taxFile);
        case TaxNumberColumn:
            return taxFile->taxNumber();
        case ModifiedColumn:
            return taxFile->modified();
        case TransferColumn:
            return taxFile->elsterTransferTime();
        case BescheidColumn:
            return taxFile->elsterBescheidTime();
        default:
            return QVariant();
        }
    case TaxFileIdRole:
        return taxFile->id();
    case DisplayNameRole:
        return taxFile->displayName();
    case CreatedRole:
        return taxFile->created();
    case ModifiedRole:
        return taxFile->modified();
    case FilePathRole:
        return taxFile->path(false);
    case ModeRole:
        return taxFile->mode();
    case ModeNameRole:
        return modeName(taxFile);
    case TaxNumberRole:
        return taxFile->taxNumber();
    case CompanyNameRole:
        return taxFile->companyName();
    case CommentRole:
        return taxFile->comment();
    case ElsterTransferTimeRole:
        return taxFile->elsterTransferTime();
    case ElsterBescheidTimeRole:
        return taxFile->elsterBescheidTime();
    case QuickViewUnreadableRole:
        return !taxFile->quickViewReadable();
    default:
        return QVariant();
    }
}

bool TaxFilesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Q_UNUSED(index)
    Q_UNUSED(value)
    Q_UNUSED(role)
    return false;
}

QVariant TaxFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractItemModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return QStringLiteral("Name");
    case ModeColumn:
        return QStringLiteral("Art");
    case TaxNumberColumn:
        return QStringLiteral("Steuernummer");
    case ModifiedColumn:
        return QStringLiteral("Zuletzt ge\u00e4ndert");
    case TransferColumn:
        return QStringLiteral("Letzter Versand");
    case BescheidColumn:
        return QStringLiteral("Bescheid abgeholt");
    default:
        return QAbstractItemModel::headerData(section, orientation, role);
    }
}

void TaxFilesModel::onBeginRefreshData()
{
    // May find the reset already open, for example when the manager is switched or destroyed
    // during its refresh. A second beginResetModel would have no matching endResetModel.
    if (!m_resetting) {
        beginResetModel();
        m_resetting = true;
    }
    // Dropped inside the reset, before the manager can delete files that it no longer finds.
    m_taxFiles.clear();
}

void TaxFilesModel::onEndRefreshData()
{
    // An end without a begin opens its own reset, because the list may only be exchanged between
    // the two calls.
    if (!m_resetting) {
        beginResetModel();
        m_resetting = true;
    }
    // Taken anew each time, since a refresh may have added or removed objects.
    m_taxFiles = m_manager ? m_manager->taxFiles() : QList<TaxFile*>();
    endResetModel();
    m_resetting = false;
}

void TaxFilesModel::onTaxFileDataChanged(const QString& taxFileId)
{
    for (int row = 0; row < m_taxFiles.size(); ++row) {
        if (m_taxFiles.at(row)->id() == taxFileId) {
            // Covers the whole row, and the empty role list means that any role may have changed.
            // While a reset is open the list is empty, so the loop ends without a signal.
            Q_EMIT dataChanged(index(row, NameColumn), index(row, BescheidColumn), {});
            return;
        }
    }
}

void TaxFilesModel::onManagerDestroyed()
{
    // The manager's files went with it.
    onBeginRefreshData();
    // QObject clears QPointers before it emits destroyed, so m_manager is null here and the list
    // stays empty instead of being asked from a dying object.
    onEndRefreshData();
}

QString TaxFilesModel::modeName(const TaxFile* taxFile) const
{
    // Without mode infos the name is empty, and sorting by file type then finds all rows equal.
    if (!m_modeInfos)
        return QString();
    return m_modeInfos->modeInfo(taxFile->mode()).name;
}
