#pragma once

#include <QStyledItemDelegate>

// Paints only a cell's check box, centred in the cell, without text, background or focus frame.
// A left click on the centred box toggles the check state through the model, under the base
// delegate's rules (the item must be checkable and enabled).
class CenterCheckboxDelegate : public QStyledItemDelegate
{
public:
    explicit CenterCheckboxDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

private:
    // Where the style puts the check box of the cell, and where this delegate paints it.
    QRect baseIndicatorRect(const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget* widget) const;
    QRect centredIndicatorRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
