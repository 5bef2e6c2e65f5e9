/*
 * Supplies the receipt table's cells, headers and tool tips on top of the general document table.
 * data() leaves the base columns to the base class and reads the others straight from the receipt
 * at each call, so nothing is cached here. Category and person cells are put together from the
 * receipt's links, narrowed to the two type lists given to the constructor.
 */
#include "dcviewmodelbeleg.h"

#include "dcdocbeleg.h"
#include "dcdocfiltertype.h"
#include "stringfunctions.h"

namespace {
constexpr qsizetype CommentLength = 35;

const QStringList& extraHeaders()
{
    // The order must follow the column constants: headerData subtracts BaseColumnCount, so column
    // 8 shows the first entry and column 15 the last.
    static const QStringList headers { QStringLiteral("Nummer"), QStringLiteral("Belegdatum"), QStringLiteral("Betrag"),
        QStringLiteral("MwSt"), QStringLiteral("Netto"), QStringLiteral("Kommentar"), QStringLiteral("Kategorie"),
        QStringLiteral("Person") };
    return headers;
}

// A deleted category or person is no longer shown on its receipts.
QString liveDocumentNames(const QList<DcDocument*>& documents)
{
    // Null entries are skipped too, and without a live document the result is an empty string.
    QStringList names;
    for (const DcDocument* document : documents) {
        if (document && document->deleteState() == DcDocument::Live)
            names.append(document->name());
    }
    return names.join(QStringLiteral(", "));
}

// The numbers are turned into text first because the one-pass arg() takes only strings. The VAT
// rate drops trailing zeros, so 19.0 reads 19 and 7.5 stays 7.5. The lone "%" after the rate is
// not followed by a digit and is therefore kept as text.
QString toolTip(const DcDocBeleg& beleg)
{
    const QLocale& german = StringFunctions::germanLocale();
    QString comment = beleg.comment();
    // The limit does not count the dots: 35 characters stay whole, while 36 become 35 and three
    // dots.
    if (comment.size() > CommentLength)
        comment = comment.left(CommentLength) + QStringLiteral("...");
    // All placeholders are filled in one pass, so a "%" in a name or comment stays as it is.
    return QStringLiteral(
        "Titel:\t\t%1\nDatum:\t\t%2\nSteuersatz:\t%3 %\nBrutto:\t\t%4 EUR\nNetto:\t\t%5 EUR\nNotiz:\n%6")
        .arg(beleg.name(), beleg.belegDate().toString(QStringLiteral("dd.MM.yyyy")),
            QString::number(beleg.vat(), 'g', 6), german.toString(beleg.grossAmount(), 'f', 2),
            german.toString(beleg.netAmount(), 'f', 2), comment);
}
} // namespace

// The first filter selects the live receipts; the second one, passed on to the base class, selects
// live documents of type DocTypeSteuerfall.
DcViewModelBeleg::DcViewModelBeleg(int modelNumber, const QList<int>& categoryTypes, const QList<int>& personTypes)
    : DcDocViewModel(modelNumber, std::make_shared<DcDocFilterType>(DcDocument::DocTypeBeleg, DcDocument::Live),
        std::make_shared<DcDocFilterType>(DcDocument::DocTypeSteuerfall, DcDocument::Live))
    , m_categoryTypes(categoryTypes)
    , m_personTypes(personTypes)
{ }

int DcViewModelBeleg::columnCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent has no columns.
    if (parent.isValid())
        return 0;
    return ColumnCount;
}

QVariant DcViewModelBeleg::data(const QModelIndex& index, int role) const
{
    const int column = index.column();
    // The base columns answer alike for every kind except the receipt's tool tip; they skip the cast,
    // which a sort asks for many times per row.
    if (column < BaseColumnCount && role != Qt::ToolTipRole)
        return DcDocViewModel::data(index, role);
    auto* beleg = qobject_cast<DcDocBeleg*>(rowDocument(index));
    if (!beleg)
        return DcDocViewModel::data(index, role);
    if (role == Qt::ToolTipRole)
        return toolTip(*beleg);
    // The net flag answers as a check state here and as a plain bool for the display role below.
    if (role == Qt::CheckStateRole && column == NetColumn)
        return int(beleg->netto() ? Qt::Checked : Qt::Unchecked);
    if (role != Qt::DisplayRole)
        return {};
    // Dates and numbers are returned as values, not as formatted text, so a proxy that sorts by
    // the display role compares them by size.
    switch (column) {
    case NumberColumn:
        return beleg->number();
    case BelegDateColumn:
        return beleg->belegDate();
    case AmountColumn:
        return beleg->amount();
    case VatColumn:
        return beleg->vat();
    case NetColumn:
        return beleg->netto();
    case CommentColumn:
        return beleg->comment();
    case CategoryColumn:
        return liveDocumentNames(beleg->linkedDocumentsOfTypes(m_categoryTypes));
    case PersonColumn:
        return liveDocumentNames(beleg->linkedDocumentsOfTypes(m_personTypes));
    default:
        return {};
    }
}

QVariant DcViewModelBeleg::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= BaseColumnCount && section < ColumnCount)
        return extraHeaders().at(section - BaseColumnCount);
    return DcDocViewModel::headerData(section, orientation, role);
}
