#pragma once

#include "importintoyrnhelper.h"

class ImportInputParams;
class ImportRecordSet;

// The operations of an import module.
class ImportExternInterface : public ImportIntoYRNHelper
{
public:
    virtual const char* getFileExtension() const = 0;
    // One run; answers an Import::E_ImortFileResult.
    virtual int importFile(const ImportInputParams& params) = 0;
    virtual const ImportRecordSet& getRecordSet() const = 0;
    // Data rows of the last run (header rows not counted).
    virtual int getImportedDataSetsCount() const = 0;
    // The "ImportID" of the last run.
    virtual int getImportSessionID() const = 0;
};
