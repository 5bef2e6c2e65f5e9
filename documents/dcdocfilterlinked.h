#pragma once

#include "dcdocumentfilter.h"
#include "dclinktarget.h"

// Accepts the documents linked to one link target: with an info text only those carrying exactly
// that info link, without one those linked plainly or through any link target.
class DcDocFilterLinked : public DcDocumentFilter
{
public:
    explicit DcDocFilterLinked(const DcLinkTarget& target);

    bool accepts(DcDocument* document) const override;

private:
    DcLinkTarget m_target;
};
