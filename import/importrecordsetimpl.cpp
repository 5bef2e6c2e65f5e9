/*
 * Keeps the rows of a dry run in one list in which a header row takes index 0. A row has to be
 * added before setCell can fill it; setCell counts among all rows, while getValue counts from the
 * first data row. The column count only grows, so rows added early can be narrower than it.
 */
#include "importrecordsetimpl.h"

#include <algorithm>

ImportRecordSetImpl::ImportRecordSetImpl()
{
    m_Rows.reserve(20);
}

int ImportRecordSetImpl::getColumnCount() const
{
    return m_ColumnCount;
}

int ImportRecordSetImpl::getRowCount() const
{
    const int count = int(m_Rows.size());
    return m_HasHeader ? count - 1 : count;
}

std::string ImportRecordSetImpl::getValue(int row, int column) const
{
    const int index = m_HasHeader ? row + 1 : row;
    // With a header, row -1 would become index 0 and show the header as data, so the row itself is
    // tested too.
    if (row < 0 || !isValidCell(index, column))
        return std::string();
    const std::vector<std::string>& cells = m_Rows[std::size_t(index)];
    // isValidCell knows only the widest row: after rows of 2 and 5 columns, column 3 passes for
    // the first row although it has no such cell.
    if (m_RaggedRows && column >= int(cells.size()))
        return std::string();
    return cells[std::size_t(column)];
}

std::string ImportRecordSetImpl::getHeader(int column) const
{
    if (!m_HasHeader || m_Rows.empty() || column < 0 || column >= int(m_Rows.front().size()))
        return std::string();
    return m_Rows.front()[std::size_t(column)];
}

int ImportRecordSetImpl::findColumn(const std::string& text) const
{
    if (m_Rows.empty())
        return -1;
    const std::vector<std::string>& cells = m_Rows.front();
    for (std::size_t column = 0; column < cells.size(); ++column) {
        if (cells[column] == text)
            return int(column);
    }
    return -1;
}

bool ImportRecordSetImpl::hasHeader() const
{
    return m_HasHeader;
}

int ImportRecordSetImpl::addRow(int columnCount)
{
    if (columnCount < 0)
        columnCount = 0;
    if (m_ColumnCount != 0 && columnCount != m_ColumnCount)
        m_RaggedRows = true;
    // Adding 3, 5 and then 2 columns gives rows of 3, 5 and 5 cells.
    const int width = m_ColumnCount == 0 ? columnCount : std::max(m_ColumnCount, columnCount);
    m_ColumnCount = width;
    m_Rows.emplace_back(std::size_t(width));
    return int(m_Rows.size()) - 1;
}

bool ImportRecordSetImpl::setCell(int row, int column, const std::string& text, bool isHeader)
{
    if (!isValidCell(row, column))
        return false;
    if (isHeader) {
        if (row != 0)
            return false;
        // From here on row 0 is no data row: getRowCount answers one less.
        m_HasHeader = true;
    }
    std::vector<std::string>& cells = m_Rows[std::size_t(row)];
    if (column >= int(cells.size()))
        return false;
    cells[std::size_t(column)] = text;
    return true;
}

bool ImportRecordSetImpl::isValidCell(int row, int column) const
{
    return row >= 0 && row < int(m_Rows.size()) && column >= 0 && column < m_ColumnCount;
}
