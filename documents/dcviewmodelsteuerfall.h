#pragma once

#include "dcdocviewmodel.h"

// The table of the live tax cases, eight columns.
class DcViewModelSteuerfall : public DcDocViewModel
{
    Q_OBJECT

public:
    explicit DcViewModelSteuerfall(int modelNumber);
};
