#pragma once

#include "dclinktarget.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <memory>

class DcDocument;
class DcDocumentFilter;

// A table of the registered documents that pass one filter. The model loads nothing: the registry
// tells it of every document registered, changed or dropped, and rows are appended in the order in
// which documents arrive (the proxies sort). Column 1 shows, as a check box, whether a row's
// document is linked to the reference link target; writing it links or unlinks the document when
// the target is an info link.
//
// A row's document is given under DocumentRole. The rows are not owned; a document that is
// destroyed while it is a row leaves the model at once.
class DcDocViewModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The columns every document model shows; derived models append their own after them.
    // No text; a check box that the views turn into the row's selection.
    static constexpr int SelectColumn = 0;
    // Check box: the document is linked to the reference link target.
    static constexpr int LinkColumn = 1;
    // The name, with "*" for an untouched new document.
    static constexpr int NameColumn = 2;
    static constexpr int TypeColumn = 3;
    static constexpr int DateColumn = 4;
    static constexpr int CreatedColumn = 5;
    static constexpr int ModifiedColumn = 6;
    static constexpr int UntouchedNewColumn = 7;
    static constexpr int BaseColumnCount = 8;

    enum Role
    {
        DocumentRole = Qt::UserRole + 1,
        DeleteRole = Qt::UserRole + 2,
        RowValidRole = Qt::UserRole + 3,
        UnlinkRole = Qt::UserRole + 4,
    };

    DcDocViewModel(int modelNumber, std::shared_ptr<DcDocumentFilter> typeFilter,
        std::shared_ptr<DcDocumentFilter> defaultCheckFilter);
    ~DcDocViewModel() override;

    // Takes a copy of the target. While it names a document, column 1 checks the documents linked to
    // it; only an info link makes the box writable. Emits nothing; the caller refreshes its views.
    void setLinkTarget(const DcLinkTarget& target);
    const DcLinkTarget& linkTarget() const { return m_referenceTarget; }

    int modelNumber() const { return m_modelNumber; }
    const QList<DcDocument*>& documents() const { return m_rows; }
    DcDocument* documentAt(const QModelIndex& index) const;

    // Notices from the registry.
    void documentAdded(DcDocument* document);
    void documentModified(DcDocument* document);
    void documentRemoved(DcDocument* document);
    void clearRows();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    void deleteDocRequested(DcDocument* document);
    void linkDocRequested(DcDocument* document);
    void unlinkDocRequested(DcDocument* document);

protected:
    // The document of the index's row, null for an invalid index or a row beyond the list.
    DcDocument* rowDocument(const QModelIndex& index) const;

private:
    void appendRow(DcDocument* document);
    void removeRowAt(int row);
    // The document's row, -1 when it has none.
    int rowOf(DcDocument* document);
    void forgetDocument(DcDocument* document);
    void forgetReferenceDocument();

    int m_modelNumber = 0;
    std::shared_ptr<DcDocumentFilter> m_typeFilter;
    std::shared_ptr<DcDocumentFilter> m_defaultCheckFilter;
    std::shared_ptr<DcDocumentFilter> m_checkFilter;
    DcLinkTarget m_referenceTarget;
    bool m_referenceHasInfo = false;
    QList<DcDocument*> m_rows;
    QMetaObject::Connection m_referenceConnection;
    // Per row: the connection that drops it when its document is destroyed, and the place where the
    // row was last seen. Rows are only appended and removed, so a row never lies below that place: it
    // is found by going up from there instead of searching all rows, which for every receipt that
    // loses its category would search all receipts.
    struct RowEntry
    {
        QMetaObject::Connection connection;
        qsizetype lastRow = 0;
    };
    QHash<DcDocument*, RowEntry> m_rowEntries;
};
