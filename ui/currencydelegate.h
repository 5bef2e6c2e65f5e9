#pragma once

#include <QItemDelegate>

// Shows a cell's number as a euro amount in German notation ("1.234,50 €"), right-aligned. A value
// that is no number shows as "0,00 €".
class CurrencyDelegate : public QItemDelegate
{
public:
    explicit CurrencyDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static QString currencyText(const QVariant& value);

    int m_extraWidth;
};
