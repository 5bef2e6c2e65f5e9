#pragma once

#include "node.h"

#include <cstdint>

// A table of the data manager: a node whose children are its rows, numbered from 1. Every row is
// made with one value child per column of the table, each accepting the column's type.
class NodeTable : public Node
{
public:
    struct Column
    {
        std::string name;
        DataType::Types type = DataType::String;
        // For texts: longer ones are refused; 0 takes any length.
        std::size_t maximumLength = 0;
        bool acceptsEmpty = true;
    };

    explicit NodeTable(const std::string& name, const std::vector<Column>& columns = {});

    const std::vector<Column>& columns() const { return m_columns; }
    void setColumns(const std::vector<Column>& columns) { m_columns = columns; }
    // No row is added beyond this count (at most 65535).
    void setMaximumRowCount(uint16_t count) { m_maximumRowCount = count; }

    virtual uint16_t getRowCount();
    // The row of the 1-based index; null outside the rows.
    virtual Node* getRow(uint16_t index);
    // Adds a row at the 1-based index (1 to row count + 1) and answers the index; 0 when no row
    // can be added there.
    uint16_t create(uint16_t index);
    // Removes the row; false when it is no row of this table. The flag is accepted for the
    // callers that pass it.
    bool destroy(Node* row, bool flag);

private:
    std::vector<Column> m_columns;
    uint16_t m_maximumRowCount = UINT16_MAX;
};
