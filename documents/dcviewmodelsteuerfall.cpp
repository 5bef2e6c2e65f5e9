/*
 * Hands the base class two filters that decide its content: live Steuerfall documents first, live
 * Beleg documents second.
 */
#include "dcviewmodelsteuerfall.h"

#include "dcdocfiltertype.h"
#include "dcdocument.h"

DcViewModelSteuerfall::DcViewModelSteuerfall(int modelNumber)
    : DcDocViewModel(modelNumber, std::make_shared<DcDocFilterType>(DcDocument::DocTypeSteuerfall, DcDocument::Live),
        std::make_shared<DcDocFilterType>(DcDocument::DocTypeBeleg, DcDocument::Live))
{ }
