/*
 * Compares a document's link state with the target: an info text demands an exact match, otherwise
 * every state but NotLinked passes.
 */
#include "dcdocfilterlinked.h"

#include "dcdocument.h"

DcDocFilterLinked::DcDocFilterLinked(const DcLinkTarget& target)
    : m_target(target)
{ }

bool DcDocFilterLinked::accepts(DcDocument* document) const
{
    if (!document)
        return false;
    const int state = document->linkStateOfTarget(m_target);
    if (m_target.hasInfo())
        return state == DcDocument::EqualLinkTarget;
    return state != DcDocument::NotLinked;
}
