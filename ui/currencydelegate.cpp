/*
 * Shows a cell's number as a right-aligned amount with two decimals and a currency sign. paint
 * formats the display value through currencyText each time, while sizeHint adds a fixed width to
 * what the base class measures for the unformatted value.
 */
#include "currencydelegate.h"

#include "stringfunctions.h"

#include <cmath>

namespace {

// Room beside the plain item's width for the currency sign and a margin.
constexpr int currencyExtraWidth = 30;

} // namespace

CurrencyDelegate::CurrencyDelegate(QObject* parent)
    : QItemDelegate(parent)
    , m_extraWidth(currencyExtraWidth)
{ }

QString CurrencyDelegate::currencyText(const QVariant& value)
{
    // A value that is missing or no number converts to 0 and shows as 0,00.
    double amount = value.toDouble();
    // An amount that rounds to zero cents shows as 0,00, never as -0,00.
    if (std::round(amount * 100.0) == 0.0)
        amount = 0.0;
    const QString number = StringFunctions::germanLocale().toString(amount, 'f', 2);
    return StringFunctions::fromCp1252("%1 \x80").arg(number, 0, QLatin1Char(' '));
}

void CurrencyDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant value = index.model() ? index.model()->data(index, Qt::DisplayRole) : QVariant();
    QStyleOptionViewItem alignedOption(option);
    alignedOption.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    // The base class's paint is not called, so an icon or check box the item may have is not
    // drawn.
    drawDisplay(painter, alignedOption, alignedOption.rect, currencyText(value));
    drawFocus(painter, alignedOption, alignedOption.rect);
}

QSize CurrencyDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QItemDelegate::sizeHint(option, index);
    size.rwidth() += m_extraWidth;
    return size;
}
