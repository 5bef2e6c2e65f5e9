#pragma once

#include "nodetable.h"

#include <memory>
#include <string>

// Builds the part of a data tree that bank-data imports write into: the table "DataSets" (one row
// per booking), the table "Importsessions" (one row per run), the counters "NextImportID" and
// "NextUniqueID" (both 1), the date "LetztesImportDatum", the flag "NeueDatenVorhanden" and a
// schema context. Booking texts take up to maximumTextLength bytes (bank purposes run to several
// hundred), the purpose text up to maximumPurposeLength; dates take any date, amounts may stay empty.
namespace YRNImportTarget {

constexpr std::size_t maximumTextLength = 2000;
constexpr std::size_t maximumPurposeLength = 2000;

std::vector<NodeTable::Column> dataSetsColumns();
std::vector<NodeTable::Column> importSessionsColumns();
std::unique_ptr<Node> create(const std::string& name = "Import");

} // namespace YRNImportTarget
