/*
 * Implements the item types of a page and the debug information they carry. Each constructor hands
 * its type number to the base, which callers can use to tell items apart. Debug information is
 * copied deeply, so no two holders share one object.
 */
#include "printableitem.h"

DebugInfo::DebugInfo(const std::string& fileName, uint16_t lineNo, const std::vector<StackEntry>& stack)
    : m_fileName(fileName)
    , m_lineNo(lineNo)
    , m_stack(stack)
{ }

PrintDebugImplementation::PrintDebugImplementation(const PrintDebugImplementation& other)
{
    // The new holder is still empty here, so this copies whatever the other has.
    createDebugInterfaceIfNotExists(other);
}

PrintDebugImplementation& PrintDebugImplementation::operator=(const PrintDebugImplementation& other)
{
    // Unlike createDebugInterfaceIfNotExists, assignment replaces existing information, and clears
    // it when the other has none.
    if (this != &other)
        m_debugInfo = other.m_debugInfo ? std::make_unique<DebugInfo>(*other.m_debugInfo) : nullptr;
    return *this;
}

PrintDebugImplementation::~PrintDebugImplementation() = default;

void PrintDebugImplementation::createDebugInterfaceIfNotExists(const PrintDebugImplementation& other)
{
    if (!m_debugInfo && other.m_debugInfo)
        m_debugInfo = std::make_unique<DebugInfo>(*other.m_debugInfo);
}

void PrintDebugImplementation::setDebugInfo(const DebugInfo& info)
{
    // The copy is made before the old object is released, so info may refer to the one held now.
    m_debugInfo = std::make_unique<DebugInfo>(info);
}

PrintableItem::PrintableItem(int type)
    : m_type(type)
{ }

PrintableItem::~PrintableItem() = default;

PrintableFontItem::PrintableFontItem(int type)
    : PrintableItem(type)
{ }

PrintItemLine::PrintItemLine()
    : PrintableItem(Line)
{ }

PrintItemPicture::PrintItemPicture()
    : PrintableItem(Picture)
{ }

PrintItemMouseSensi::PrintItemMouseSensi()
    : PrintableItem(MouseSensi)
{ }

PrintItemEditable::PrintItemEditable()
    : PrintableItem(Editable)
{ }

const char* PrintItemEditable::getColumnName(ColumnID column)
{
    switch (column) {
    case KeyColumn:
        return "Schluessel";
    case ValueColumn:
        return "Wert";
    }
    // Any other value still yields a readable string, not null.
    return "";
}
