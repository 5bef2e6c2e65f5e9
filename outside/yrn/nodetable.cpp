/*
 * Keeps table rows as ordinary child nodes, turning 1-based row numbers into the 0-based child
 * positions of Node. The columns serve as a template that is read when a row is created, so
 * changing them leaves existing rows as they are.
 */
#include "nodetable.h"

NodeTable::NodeTable(const std::string& name, const std::vector<Column>& columns)
    : Node(name)
    , m_columns(columns)
{ }

uint16_t NodeTable::getRowCount()
{
    return uint16_t(childCount());
}

Node* NodeTable::getRow(uint16_t index)
{
    if (index < 1)
        return nullptr;
    return getNodeAt(NDX(index) - 1);
}

uint16_t NodeTable::create(uint16_t index)
{
    const int count = childCount();
    // With three rows, index 4 appends and index 5 is refused.
    if (index < 1 || index > count + 1 || count >= m_maximumRowCount)
        return 0;
    auto row = std::make_unique<Node>(std::to_string(index));
    for (const Column& column : m_columns) {
        Node* cell = row->addValue(column.name, column.type);
        cell->setMaximumLength(column.maximumLength);
        cell->setAcceptsEmpty(column.acceptsEmpty);
    }
    insertChild(std::move(row), index - 1);
    return index;
}

bool NodeTable::destroy(Node* row, bool /*flag*/)
{
    // The parent check keeps a row of another table from being reported as removed.
    if (!row || row->parent() != this)
        return false;
    removeChild(row);
    return true;
}
