#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTableView>

class QTableView;

// A proxy whose column 0 is a check box per row that mirrors the row's selection in the view's
// selection model: ticking selects the whole row, unticking deselects it. The view's own click
// selection is off; rows are selected only through these boxes. The proxy belongs to its view.
class TableProxyRowSelectionCheckbox : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TableProxyRowSelectionCheckbox(QTableView* view);
    ~TableProxyRowSelectionCheckbox() override;

    // Sets the proxy as the view's model and makes the view select by these boxes only. The source
    // model is set first.
    void attachToView(QTableView* view);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    bool isRowSelected(const QModelIndex& index) const;
    void setRowSelected(int row, bool select);
    QTableView* view() const { return m_view; }

public Q_SLOTS:
    // True selects every row that passes the filter, false clears the selection.
    void selectAll(bool select);

private:
    QPointer<QTableView> m_view;
};
