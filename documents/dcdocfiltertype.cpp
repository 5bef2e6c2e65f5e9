/*
 * Passes a document when its delete state equals the wanted one and its docType is in the list, so
 * an empty list accepts nothing.
 */
#include "dcdocfiltertype.h"

#include "dcdocument.h"

DcDocFilterType::DcDocFilterType(int docType, int deleteState)
    : m_deleteState(deleteState)
    , m_docTypes { docType }
{ }

DcDocFilterType::DcDocFilterType(const QList<int>& docTypes, int deleteState)
    : m_deleteState(deleteState)
    , m_docTypes(docTypes)
{ }

bool DcDocFilterType::accepts(DcDocument* document) const
{
    if (!document || document->deleteState() != m_deleteState)
        return false;
    return m_docTypes.contains(document->docType());
}
