/*
 * Keeps a changeable type string beside the inherited list, whose entries it never touches.
 */
#include "productexcludes.h"

ProductExcludes::ProductExcludes(const QString& type)
    : m_type(type)
{ }

ProductExcludes::~ProductExcludes() = default;

QString ProductExcludes::type()
{
    return m_type;
}

void ProductExcludes::setType(const QString& type)
{
    m_type = type;
}
