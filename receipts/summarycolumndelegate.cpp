/*
 * Paints a whole receipt into one cell, in two lines. For the row of the given index, paint
 * fetches the values from their own columns of the model, divides the cell into an upper and a
 * lower band and each band into a left part and a right column, and draws the texts there. Texts
 * in the left part pass through elidedText first; amount and date are drawn uncut. The sizes are
 * scaled once, at construction, and every row asks for the same size.
 */
#include "summarycolumndelegate.h"

#include "dcviewmodelbeleg.h"
#include "metricmanager.h"
#include "stringfunctions.h"

#include <QApplication>
#include <QDate>
#include <QPainter>
#include <QTextBoundaryFinder>

namespace {
using Beleg = DcViewModelBeleg;
} // namespace

SummaryColumnDelegate::SummaryColumnDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_sizeHint(MetricManager::instance()->scale(QSize(340, 60)))
    , m_rightColumnWidth(MetricManager::instance()->scale(90))
    , m_gap(MetricManager::instance()->scale(10))
{ }

QSize SummaryColumnDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const
{
    return m_sizeHint;
}

QString SummaryColumnDelegate::amountText(const QVariant& amount)
{
    return QStringLiteral("%1 €").arg(StringFunctions::germanLocale().toString(amount.toDouble(), 'f', 2));
}

QString SummaryColumnDelegate::elidedText(const QFont& font, const QString& text, const QRect& rect)
{
    const QFontMetrics metrics(font);
    const int width = rect.width();
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // Cut only between whole characters (a letter with its accents, a surrogate pair), and keep the
    // longest start that fits together with the dots, as measured: an estimate from an average
    // character width cuts too little from a text of wide letters, and the rest runs into what
    // stands beside it.
    const QString dots = QStringLiteral("...");
    // Possible cut positions strictly inside the text. Its full length is left out, since the
    // whole text has just been found too wide.
    QList<qsizetype> ends;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype end = characters.toNextBoundary(); end > 0 && end < text.size(); end = characters.toNextBoundary())
        ends.append(end);
    // The widths grow with the length of the start: the longest start that fits is found by halving.
    qsizetype low = 0;
    // low counts the starts known to fit, high those that still may. With five positions of which
    // three fit, middle is 3 (fits, low 3), then 4 (too wide, high 3), and the cut is ends.at(2).
    // Rounding middle up keeps it at 1 or more, so the index never drops below 0 and the loop ends
    // when low and high are neighbours.
    qsizetype high = ends.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(ends.at(middle - 1)) + dots) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return low > 0 ? text.left(ends.at(low - 1)) + dots : dots;
}

void SummaryColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    painter->save();
    // The texts below are drawn without a palette role of their own, so the pen chosen here
    // decides their colour.
    if (option.state.testFlag(QStyle::State_Selected)) {
        painter->fillRect(option.rect, option.palette.highlight());
        painter->setPen(option.palette.color(QPalette::HighlightedText));
    } else {
        painter->setPen(option.palette.color(QPalette::Text));
    }

    const QAbstractItemModel* model = index.model();
    const int row = index.row();
    const QModelIndex parent = index.parent();
    const auto value = [&](int column) { return model->index(row, column, parent).data(Qt::DisplayRole); };
    const QString name = value(Beleg::NameColumn).toString();
    const QDate date = value(Beleg::BelegDateColumn).toDate();
    const QString dateText = date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    const QString amount = amountText(value(Beleg::AmountColumn));
    const QString categories = value(Beleg::CategoryColumn).toString();
    const QString persons = value(Beleg::PersonColumn).toString();

    // For a cell of 340 by 60 at the origin with a right column of 90, content is 330 by 50, the
    // left part is 250 wide, and the bands are 30 and 20 high. The lower band takes the remainder,
    // so rounding loses no pixel.
    const int width = option.rect.width();
    const QRect content = option.rect.adjusted(5, 5, -5, -5);
    const int leftWidth = width - m_rightColumnWidth;
    const int upperHeight = content.height() * 60 / 100;
    const QRect upper(content.left(), content.top(), content.width(), upperHeight);
    const QRect lower(content.left(), content.top() + upperHeight, content.width(), content.height() - upperHeight);
    const int align = Qt::AlignVCenter;

    const QRect nameRect(upper.left(), upper.top(), leftWidth, upper.height());
    // QRect::right() is the last pixel inside, hence the + 1. In the example the name covers 5 to
    // 254 and the amount 255 to 334.
    const QRect amountRect(nameRect.right() + 1, upper.top(), upper.right() - nameRect.right(), upper.height());
    style->drawItemText(
        painter, nameRect, Qt::AlignLeft | align, option.palette, true, elidedText(painter->font(), name, nameRect));
    style->drawItemText(painter, amountRect, Qt::AlignRight | align, option.palette, true, amount);

    QFont small = option.font;
    // A font set in pixels reports a point size of -1 and keeps its size. Otherwise the result is
    // cut to whole points: 10 becomes 9, and 9 becomes 8.
    if (small.pointSizeF() > 0)
        small.setPointSize(int(small.pointSizeF() * 0.9));
    painter->setFont(small);
    // With a left part of 250 and a gap of 10, categories cover 5 to 129 and persons 140 to 254,
    // so the date starts at 255, right below the amount.
    const QRect categoryRect(lower.left(), lower.top(), leftWidth / 2, lower.height());
    // The persons begin a gap after the categories, so that the two never read as one text.
    const QRect personRect(
        categoryRect.right() + 1 + m_gap, lower.top(), qMax(0, leftWidth - leftWidth / 2 - m_gap), lower.height());
    const QRect dateRect(personRect.right() + 1, lower.top(), lower.right() - personRect.right(), lower.height());
    style->drawItemText(painter, categoryRect, Qt::AlignLeft | align, option.palette, true,
        elidedText(small, categories, categoryRect));
    style->drawItemText(
        painter, personRect, Qt::AlignLeft | align, option.palette, true, elidedText(small, persons, personRect));
    style->drawItemText(painter, dateRect, Qt::AlignRight | align, option.palette, true, dateText);
    painter->restore();
}
