#pragma once

#include "dcdocviewmodel.h"

// The table of the live receipts: the eight columns of every table, then number, receipt date,
// amount, VAT rate, net flag, comment, and the names of the linked categories and persons. Every
// column carries a tool tip that sums the receipt up.
class DcViewModelBeleg : public DcDocViewModel
{
    Q_OBJECT

public:
    DcViewModelBeleg(int modelNumber, const QList<int>& categoryTypes, const QList<int>& personTypes);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<int> m_categoryTypes;
    QList<int> m_personTypes;
};
