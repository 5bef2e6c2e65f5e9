#pragma once

#include "dcdocviewmodel.h"

// The table of categories (docTypes 1 and 8 in the receipt manager): the live documents of the given docTypes, eight
// columns. Column 1 checks the documents linked to the reference target, or none while there is no reference document.
class DcViewModelKategorie : public DcDocViewModel
{
    Q_OBJECT

public:
    DcViewModelKategorie(int modelNumber, const QList<int>& docTypes);
};
