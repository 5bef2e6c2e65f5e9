#pragma once

#include "datafilesummary.h"

#include <memory>

// Receives the summaries that the worker finished, on the dialog's thread.
class IFileInfoReady
{
public:
    virtual ~IFileInfoReady() = default;
    virtual void onFileInfoReady(std::unique_ptr<DataFileSummary> record) = 0;
};
