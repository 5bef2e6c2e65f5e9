#pragma once

#include "dcdocviewmodel.h"

// The table of persons (docTypes 2 and 5 in the receipt manager): the live documents of the given docTypes, eight
// columns. Column 1 checks the documents linked to the reference target, or none while there is no reference document.
class DcViewModelPerson : public DcDocViewModel
{
    Q_OBJECT

public:
    DcViewModelPerson(int modelNumber, const QList<int>& docTypes);
};
