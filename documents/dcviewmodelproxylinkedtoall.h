#pragma once

#include "dcviewmodelproxylinked.h"

// A sorting proxy over a table model that shows only the rows whose documents are linked to every one of the reference
// documents (every row while there is none). Writing DcDocViewModel::UnlinkRole on a row removes the plain links
// between its document and the reference documents; the row stays until the filter runs again.
class DcViewModelProxyLinkedToAll : public DcViewModelProxyLinked
{
    Q_OBJECT

public:
    explicit DcViewModelProxyLinkedToAll(QObject* parent);

protected:
    int linkState(const DcDocument& document) const override;
};
