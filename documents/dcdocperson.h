#pragma once

#include "dcdocument.h"

// A person document (docType 2); it has no fields beyond those of every document.
class DcDocPerson : public DcDocument
{
    Q_OBJECT

public:
    DcDocPerson();
};
