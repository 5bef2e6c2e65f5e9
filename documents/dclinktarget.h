#pragma once

#include "dclinktargetuuid.h"

class DcDocument;

// A link end together with the partner document it names (not owned). The empty link target (null
// uuid, no document) stands for "no reference".
class DcLinkTarget : public DcLinkTargetUuid
{
public:
    DcLinkTarget() = default;
    DcLinkTarget(DcDocument* document, const QString& info, const QString& displayInfo);
    DcLinkTarget(const DcLinkTargetUuid& target, DcDocument* document);

    DcDocument* document() const { return m_document; }

    // The entry that the partner keeps for the same link: it names the given document, with the same
    // info and display text.
    DcLinkTarget reverseFor(DcDocument* document) const;

private:
    DcDocument* m_document = nullptr;
};
