#pragma once

#include <QStyledItemDelegate>

// Column 1 of the main table: the receipt's link with the reference link target as a switch symbol.
// A left click anywhere in an enabled cell toggles the link.
class LinkColumnDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit LinkColumnDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The pixmap for an initialised option: the switch while the cell is enabled, else the static
    // symbol; "on" when checked.
    static QString pixmapName(const QStyleOptionViewItem& option);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
};
