#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>

class ModeInfos;
class TaxFile;
class TaxFileManager;

// The TaxFile objects of one manager as a flat, read-only table. Between the manager's beginRefresh and
// endRefresh the model is in reset and holds no TaxFile pointer, so a refresh may delete files safely.
class TaxFilesModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role
    {
        TaxFileIdRole = Qt::UserRole,
        DisplayNameRole,
        CreatedRole,
        ModifiedRole,
        FilePathRole,
        ModeRole,
        ModeNameRole,
        TaxNumberRole,
        CompanyNameRole,
        CommentRole,
        ElsterTransferTimeRole,
        ElsterBescheidTimeRole,
        // No data: marks the "more" column of the list view. The number before it is answered by no
        // role: whether a file is open elsewhere is asked when it is acted on (TaxFile::openElsewhere).
        MoreColumnRole = ElsterBescheidTimeRole + 2,
        // True when the file's quick-view values could not be read: the send state is then unknown.
        QuickViewUnreadableRole,
    };
    Q_ENUM(Role)

    enum Column
    {
        NameColumn = 0,
        ModeColumn,
        TaxNumberColumn,
        ModifiedColumn,
        TransferColumn,
        BescheidColumn,
        ColumnCount,
    };

    TaxFilesModel(TaxFileManager* manager, ModeInfos* modeInfos, QObject* parent = nullptr);

    // False when the manager is the current one; otherwise the model is reset to the new manager's files.
    bool setTaxFileManager(TaxFileManager* manager);
    TaxFileManager* taxFileManager() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private Q_SLOTS:
    void onBeginRefreshData();
    void onEndRefreshData();
    void onTaxFileDataChanged(const QString& taxFileId);
    void onManagerDestroyed();

private:
    QString modeName(const TaxFile* taxFile) const;

    QPointer<TaxFileManager> m_manager;
    ModeInfos* m_modeInfos = nullptr;
    QList<TaxFile*> m_taxFiles;
    bool m_resetting = false;
};
