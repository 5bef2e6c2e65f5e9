#pragma once

#include "dcdocviewmodel.h"

// The table of the live receipts: the eight columns of every table, then number, receipt date,
// amount, VAT rate, net flag, comment, and the names of the linked categories and persons. Every
// column carries a tool tip that sums the receipt up.
class DcViewModelBeleg : public DcDocViewModel
{
    Q_OBJECT

public:
    // The receipt's own columns, after the base columns.
    static constexpr int NumberColumn = BaseColumnCount;
    static constexpr int BelegDateColumn = 9;
    static constexpr int AmountColumn = 10;
    static constexpr int VatColumn = 11;
    static constexpr int NetColumn = 12;
    static constexpr int CommentColumn = 13;
    // The names of the linked categories, joined by ", ".
    static constexpr int CategoryColumn = 14;
    // The names of the linked persons, joined by ", ".
    static constexpr int PersonColumn = 15;
    static constexpr int ColumnCount = 16;

    DcViewModelBeleg(int modelNumber, const QList<int>& categoryTypes, const QList<int>& personTypes);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<int> m_categoryTypes;
    QList<int> m_personTypes;
};
