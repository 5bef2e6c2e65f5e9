/*
 * Builds the empty tree that bank-data imports fill. The column lists come from two functions of
 * their own, and create joins them with the counters, the flag and the schema context into one
 * node that the caller owns.
 */
#include "yrnimporttarget.h"

#include "yrnschemacontext.h"

namespace YRNImportTarget {

std::vector<NodeTable::Column> dataSetsColumns()
{
    return {
        { "Empfaenger", DataType::String, maximumTextLength, true },
        { "Kategorie", DataType::String, maximumTextLength, true },
        { "Unterkategorie", DataType::String, maximumTextLength, true },
        { "Verwendungszweck", DataType::String, maximumPurposeLength, true },
        { "Buchungstext", DataType::String, maximumTextLength, true },
        { "Datum", DataType::Date, 0, true },
        { "Betrag", DataType::Currency, 0, true },
        { "ImportID", DataType::Integer, 0, false },
        { "UniqueID", DataType::Integer, 0, false },
    };
}

// ImportInfo and ImportFileName pass 0 as length, where the text columns of dataSetsColumns pass a
// maximum. The column ImportID occurs in both tables.
std::vector<NodeTable::Column> importSessionsColumns()
{
    return {
        { "ImportDatum", DataType::Date, 0, true },
        { "ImportInfo", DataType::String, 0, true },
        { "ImportID", DataType::Integer, 0, false },
        { "ImportTyp", DataType::Integer, 0, false },
        { "ImportFileName", DataType::String, 0, true },
    };
}

std::unique_ptr<Node> create(const std::string& name)
{
    auto target = std::make_unique<Node>(name);
    target->addChild(std::make_unique<NodeTable>("DataSets", dataSetsColumns()));
    target->addChild(std::make_unique<NodeTable>("Importsessions", importSessionsColumns()));
    target->addValue("NextImportID", DataType::Integer, DataType(1));
    target->addValue("NextUniqueID", DataType::Integer, DataType(1));
    // The one value added without a start value.
    target->addValue("LetztesImportDatum", DataType::Date);
    target->addValue("NeueDatenVorhanden", DataType::Bool, DataType(false));
    // A new context carries the default century window of 30, so a two-digit 30 is read as 2030
    // while 31 is no longer a 20xx year.
    target->setSchemaContext(std::make_unique<YRNSchemaContext>());
    return target;
}

} // namespace YRNImportTarget
