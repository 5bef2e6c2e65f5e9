/*
 * Lets a test put bytes into a file, import that file under a target node, and then compare what
 * arrived as plain Qt values. Paths and cell texts cross between Qt strings and the import's
 * std::string as CP1252, so both directions go through StringFunctions. The readers look tables
 * and values up by name beneath the same target node that was given to the import.
 */
#pragma once

#include "columnassignment.h"
#include "importexterndata.h"
#include "node.h"
#include "nodetable.h"
#include "stringfunctions.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <string>

// Small helpers shared by the import tests: fixture files in a temporary folder and reads of the
// data tree that an import wrote.
namespace ImportTest {

// Returns the CP1252 path, or an empty string when the file can't be opened or is written only in
// part. The QFile closes on return, so the content is flushed before the caller opens the path.
inline std::string writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return std::string();
    return StringFunctions::toCp1252(path);
}

// With the variable unset the prefix is empty and the path starts at "/import".
inline QString fixturePath(const QString& name)
{
    return qEnvironmentVariable("FINORA_SOURCE_DIR") + QStringLiteral("/import/tests/data/") + name;
}

inline Import::E_ImortFileResult run(ImportExternData& facade, const std::string& path, Node* target, bool simulate,
    char delimiter = ';', ColumnAssignment* assignment = nullptr, bool firstLineIsHeader = false)
{
    ImportInputParams params;
    params.m_FileName = path;
    params.m_TargetNode = target;
    params.m_Simulate = simulate;
    params.m_FirstLineIsHeader = firstLineIsHeader;
    params.m_ImportInfo = "Test";
    return facade.importFile(params, delimiter, assignment);
}

// Null both when the child is missing and when it is no NodeTable; target itself must not be null.
inline NodeTable* table(Node* target, const char* name)
{
    return dynamic_cast<NodeTable*>(target->getNode(name));
}

// -1 means no such table, which keeps it apart from an empty table's 0.
inline int rowCount(Node* target, const char* name = "DataSets")
{
    NodeTable* rows = table(target, name);
    return rows ? rows->getRowCount() : -1;
}

// The display text of a cell of a row (1-based) of the table.
inline QString cell(Node* target, int row, const char* column, const char* tableName = "DataSets")
{
    NodeTable* rows = table(target, tableName);
    // The cast wraps above 65535: row 65537 would read row 1.
    Node* node = rows ? rows->getRow(uint16_t(row)) : nullptr;
    return node ? StringFunctions::fromCp1252(node->get(column).asString(true, 2)) : QStringLiteral("<no row>");
}

// The named node must exist, as its pointer is used unchecked.
inline long long integer(Node* target, const char* name)
{
    long long value = -1;
    target->getNode(name)->getValue().get(value);
    return value;
}

inline QString text(const std::string& bytes)
{
    return StringFunctions::fromCp1252(bytes);
}

inline ColumnAssignment assignment(std::initializer_list<std::pair<int, int>> entries)
{
    ColumnAssignment result;
    for (const auto& [column, field] : entries)
        result.m_Entries.push_back({ column, field });
    return result;
}

// Every row of a record set as "a|b|c", the header row first when there is one.
inline QStringList rows(const ImportRecordSet& records)
{
    QStringList result;
    // A header a, b above a row 1, 2 gives "H:a|b", "1|2"; the prefix keeps a header from passing
    // for a data row.
    if (records.hasHeader()) {
        QStringList cells;
        for (int column = 0; column < records.getColumnCount(); ++column)
            cells << text(records.getHeader(column));
        result << QStringLiteral("H:") + cells.join(QLatin1Char('|'));
    }
    for (int row = 0; row < records.getRowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < records.getColumnCount(); ++column)
            cells << text(records.getValue(row, column));
        result << cells.join(QLatin1Char('|'));
    }
    return result;
}

} // namespace ImportTest
