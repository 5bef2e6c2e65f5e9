#pragma once

#include <QSize>
#include <QStyledItemDelegate>

// Column 2 of the main table in the compact layout: name and amount above; categories, persons and
// the receipt date below in a smaller font. Name, categories and persons are shortened to their room.
class SummaryColumnDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SummaryColumnDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The text shortened from the end, with "...", when it is wider than the rectangle: the longest
    // start of whole characters that fits with the dots. Only the dots when nothing else fits.
    static QString elidedText(const QFont& font, const QString& text, const QRect& rect);
    // "1.234,50 €"; "0,00 €" for a missing amount.
    static QString amountText(const QVariant& amount);

private:
    QSize m_sizeHint;
    int m_rightColumnWidth = 0;
    // The room between the categories and the persons.
    int m_gap = 0;
};
