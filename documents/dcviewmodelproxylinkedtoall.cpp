/*
 * Replaces only the link test, so filtering, unlinking and the reference list work as inherited.
 */
#include "dcviewmodelproxylinkedtoall.h"

#include "dcdocument.h"

DcViewModelProxyLinkedToAll::DcViewModelProxyLinkedToAll(QObject* parent)
    : DcViewModelProxyLinked(parent)
{ }

int DcViewModelProxyLinkedToAll::linkState(const DcDocument& document) const
{
    return document.allLinked(referenceDocuments());
}
