#pragma once

#include <QList>
#include <QSortFilterProxyModel>

class DcDocument;

// A sorting proxy over a table model that shows only the rows whose documents are linked plainly or through a link
// target to at least one of the reference documents (every row while there is none). Writing DcDocViewModel::UnlinkRole
// on a row removes the plain links between its document and the reference documents; the row stays until the filter
// runs again.
class DcViewModelProxyLinked : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit DcViewModelProxyLinked(QObject* parent);

    // Replaces the reference documents (not owned; one that is destroyed drops out) and filters
    // again.
    void setReferenceDocuments(const QList<DcDocument*>& documents);
    const QList<DcDocument*>& referenceDocuments() const { return m_referenceDocuments; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // How a row's document is linked to the reference documents; a row shows unless it is not linked.
    virtual int linkState(const DcDocument& document) const;

private:
    void forgetReferenceDocument(DcDocument* document);

    QList<DcDocument*> m_referenceDocuments;
};
