#pragma once

#include "importrecordset.h"

#include <string>
#include <vector>

// The record set that a module fills during a dry run. A row is as wide as the widest row added
// before it or as its own column count, whichever is larger.
class ImportRecordSetImpl : public ImportRecordSet
{
public:
    ImportRecordSetImpl();

    int getColumnCount() const override;
    int getRowCount() const override;
    std::string getValue(int row, int column) const override;
    std::string getHeader(int column) const override;
    int findColumn(const std::string& text) const override;
    bool hasHeader() const override;

    // Appends a row of empty texts and answers its index among all rows (header row included).
    int addRow(int columnCount);
    // Stores a cell; a header cell only in row 0. False for a cell outside the rows.
    bool setCell(int row, int column, const std::string& text, bool isHeader);
    bool isValidCell(int row, int column) const;

private:
    std::vector<std::vector<std::string>> m_Rows;
    int m_ColumnCount = 0;
    bool m_HasHeader = false;
    bool m_RaggedRows = false;
};
