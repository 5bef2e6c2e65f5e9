/*
 * Sets up the person table by its two filters alone; rows, columns and cells come from the base
 * class.
 */
#include "dcviewmodelperson.h"

#include "dcdocfiltertype.h"
#include "dcdocument.h"

DcViewModelPerson::DcViewModelPerson(int modelNumber, const QList<int>& docTypes)
    : DcDocViewModel(modelNumber, std::make_shared<DcDocFilterType>(docTypes, DcDocument::Live),
        std::make_shared<DcDocFilterType>(DcDocument::DocTypeSteuerfall, DcDocument::Live))
{ }
