#pragma once

#include "dcdocument.h"

// A label record: institutions (5), properties (6), standard categories (8) and any docType that has
// no class of its own. Only the fields of every document.
class DcDocLabel : public DcDocument
{
    Q_OBJECT

public:
    explicit DcDocLabel(int docType);

    bool isLabelDocument() const override;
    // Replaces the docType without a signal and without marking the document modified.
    void setDocType(int docType);
};
