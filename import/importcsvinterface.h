#pragma once

#include "importfilebase.h"

class ColumnAssignment;

// An import module that reads delimiter-separated lines and takes a column assignment.
class ImportCSVInterface : public ImportFileBase
{
public:
    // Stores the assignment of file columns to booking fields (the answer is not used).
    virtual int setColumnAssignment(const ColumnAssignment& assignment);
};
