/*
 * Ties a link end to its document; uuid and docType are copied at construction and do not follow
 * later changes.
 */
#include "dclinktarget.h"

#include "dcdocument.h"

namespace {
QUuid uuidOf(const DcDocument* document)
{
    return document ? document->uuid() : QUuid();
}

int docTypeOf(const DcDocument* document)
{
    return document ? document->docType() : 0;
}
} // namespace

DcLinkTarget::DcLinkTarget(DcDocument* document, const QString& info, const QString& displayInfo)
    : DcLinkTargetUuid(uuidOf(document), docTypeOf(document), info, displayInfo)
    , m_document(document)
{ }

// Keeps the uuid and docType of target even when document is null, unlike the constructor above.
DcLinkTarget::DcLinkTarget(const DcLinkTargetUuid& target, DcDocument* document)
    : DcLinkTargetUuid(target)
    , m_document(document)
{ }

DcLinkTarget DcLinkTarget::reverseFor(DcDocument* document) const
{
    return DcLinkTarget(document, m_info, m_displayInfo);
}
