#pragma once

#include "importcsvbase.h"

#include <string>

// The reader of Star Money exports: '|'-separated lines of exactly 21 fields, the first line a
// header line. Each booking is written as soon as its line is read.
class GleanerStarMoney : public ImportCSVBase<ImportDataSetStartMoney>
{
public:
    GleanerStarMoney();

    const char* getFileExtension() const override;
    int importFile(const ImportInputParams& params) override;
    bool storeRow(char** fields, int count, int rowsSoFar) override;

    // The text between a pair of quote characters around it; otherwise the text unchanged.
    static std::string unquote(const char* text);
};
