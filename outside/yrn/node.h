#pragma once

#include "datatype.h"

#include <memory>
#include <string>
#include <vector>

class YRNSchemaContext;

// An index into the children of a node, as page layouts give it.
using NDX = int;

// One node of the data manager's in-memory tree. A node has a name, owns its children and may
// hold a value. A value node takes only values of its accepted type (and empty values when it
// allows them); texts longer than its maximum length are refused.
class Node
{
public:
    explicit Node(const std::string& name);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& name() const { return m_name; }
    Node* parent() const { return m_parent; }

    // The child of that name; null when there is none or the name is null.
    Node* getNode(const char* name) const;
    int childCount() const { return int(m_children.size()); }
    // Takes the child over and answers it.
    Node* addChild(std::unique_ptr<Node> child);
    // A value child of the name that accepts values of the type.
    Node* addValue(const std::string& name, DataType::Types acceptedType, const DataType& value = DataType());

    // Gets the node ready for use; the stand-in has nothing to prepare.
    virtual bool prepare();
    // Gets the node's children ready for use; the stand-in has nothing to prepare.
    virtual bool prepareChildren();

    // The schema context of the tree: the nearest one set on this node or its parents; null when none.
    virtual YRNSchemaContext* getSchemaContext();
    void setSchemaContext(std::unique_ptr<YRNSchemaContext> context);
    // The child at the index; null outside the children.
    virtual Node* getNodeAt(NDX index);
    virtual DataType getValue() const;
    // Stores the value when the node takes it.
    virtual bool setValue(const DataType& value);

    // The value of the child named column, empty when there is none.
    DataType get(const char* column) const;
    // Stores a value into the child named column; false when there is none or it refuses.
    bool set(const DataType& value, const char* column);

    // What the node takes (value nodes).
    void setAcceptedType(DataType::Types type) { m_acceptedType = type; }
    DataType::Types acceptedType() const { return m_acceptedType; }
    void setAcceptsEmpty(bool accepts) { m_acceptsEmpty = accepts; }
    // Texts longer than this many bytes are refused; 0 takes any length.
    void setMaximumLength(std::size_t length) { m_maximumLength = length; }

protected:
    // Takes the child over at the 0-based position (clamped to the children).
    Node* insertChild(std::unique_ptr<Node> child, int position);
    void removeChild(Node* child);
    const std::vector<std::unique_ptr<Node>>& children() const { return m_children; }

private:
    std::string m_name;
    Node* m_parent = nullptr;
    std::vector<std::unique_ptr<Node>> m_children;
    std::unique_ptr<YRNSchemaContext> m_schemaContext;
    DataType m_value;
    DataType::Types m_acceptedType = DataType::Empty;
    bool m_acceptsEmpty = true;
    std::size_t m_maximumLength = 0;
};
