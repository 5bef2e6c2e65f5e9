#pragma once

#include "dcdocument.h"

// A category document (docType 1); it has no fields beyond those of every document.
class DcDocKategorie : public DcDocument
{
    Q_OBJECT

public:
    DcDocKategorie();
};
