/*
 * Builds and searches a tree in which each node owns its children through unique pointers and
 * points back to its parent with a plain one. Lookups go down by name or index, while the schema
 * context is found by climbing the parent links. Writes through set end in setValue, which decides
 * whether the target takes the value.
 */
#include "node.h"

#include "yrnschemacontext.h"

#include <algorithm>
#include <cstring>

Node::Node(const std::string& name)
    : m_name(name)
{ }

Node::~Node() = default;

Node* Node::getNode(const char* name) const
{
    if (!name)
        return nullptr;
    // With duplicate names the child that comes first wins.
    for (const auto& child : m_children) {
        if (child->m_name == name)
            return child.get();
    }
    return nullptr;
}

Node* Node::addChild(std::unique_ptr<Node> child)
{
    if (!child)
        return nullptr;
    // The back link must be set before the move, which leaves child null.
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

Node* Node::addValue(const std::string& name, DataType::Types acceptedType, const DataType& value)
{
    auto child = std::make_unique<Node>(name);
    child->m_acceptedType = acceptedType;
    // The starting value is stored directly, so the type, emptiness and length checks of setValue
    // do not apply to it.
    child->m_value = value;
    return addChild(std::move(child));
}

bool Node::prepare()
{
    return true;
}

bool Node::prepareChildren()
{
    return true;
}

YRNSchemaContext* Node::getSchemaContext()
{
    // The walk starts at this node, so a context set here hides one set further up.
    for (Node* node = this; node; node = node->m_parent) {
        if (node->m_schemaContext)
            return node->m_schemaContext.get();
    }
    return nullptr;
}

void Node::setSchemaContext(std::unique_ptr<YRNSchemaContext> context)
{
    m_schemaContext = std::move(context);
}

Node* Node::getNodeAt(NDX index)
{
    if (index < 0 || index >= int(m_children.size()))
        return nullptr;
    return m_children[std::size_t(index)].get();
}

DataType Node::getValue() const
{
    return m_value;
}

bool Node::setValue(const DataType& value)
{
    // Empty is the default accepted type, so a node refuses every value, even an empty one, until
    // it is given a type.
    if (m_acceptedType == DataType::Empty)
        return false;
    if (!value.valid()) {
        if (!m_acceptsEmpty)
            return false;
        m_value = value;
        return true;
    }
    if (value.getType() != m_acceptedType)
        return false;
    // The length counts bytes, and a text of exactly the maximum still fits.
    if (value.getType() == DataType::String && m_maximumLength != 0 && value.getString().size() > m_maximumLength)
        return false;
    m_value = value;
    return true;
}

DataType Node::get(const char* column) const
{
    const Node* child = getNode(column);
    return child ? child->getValue() : DataType();
}

bool Node::set(const DataType& value, const char* column)
{
    Node* child = getNode(column);
    return child && child->setValue(value);
}

Node* Node::insertChild(std::unique_ptr<Node> child, int position)
{
    if (!child)
        return nullptr;
    child->m_parent = this;
    // With three children, position 9 becomes 3 and appends, and -1 becomes 0 and puts the child
    // in front.
    const int clamped = std::clamp(position, 0, int(m_children.size()));
    const auto inserted = m_children.insert(m_children.begin() + clamped, std::move(child));
    return inserted->get();
}

void Node::removeChild(Node* child)
{
    const auto found = std::find_if(m_children.begin(), m_children.end(),
        [child](const std::unique_ptr<Node>& entry) { return entry.get() == child; });
    // Erasing destroys the child with its whole subtree, so pointers into it dangle afterwards.
    if (found != m_children.end())
        m_children.erase(found);
}
