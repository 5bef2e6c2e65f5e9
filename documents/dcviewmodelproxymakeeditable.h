#pragma once

#include <QList>
#include <QSortFilterProxyModel>

// A sorting proxy over a table model that makes chosen columns editable (not for label documents)
// and refuses empty texts and values another row already holds, telling the view why.
class DcViewModelProxyMakeEditable : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit DcViewModelProxyMakeEditable(QObject* parent);

    void setEditableColumns(const QList<int>& columns) { m_editableColumns = columns; }
    void setCheckDuplicates(bool check) { m_checkDuplicates = check; }
    void setCheckEmpty(bool check) { m_checkEmpty = check; }

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void duplicateValue(const QModelIndex& index, const QVariant& value, int role);
    void emptyValue(const QModelIndex& index, const QVariant& value, int role);

private:
    QList<int> m_editableColumns;
    bool m_checkDuplicates = true;
    bool m_checkEmpty = true;
};
