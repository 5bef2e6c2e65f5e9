#pragma once

#include "datatype.h"

#include <map>
#include <string>

class QIODevice;

// The summary values that a tax-case file keeps for quick display (display id, company, tax number,
// comment, e-filing times), read from a stand-in tax-case file (see StandinTaxCaseFile).
class QuickViewInfo
{
public:
    QuickViewInfo() = default;

    // Replaces the items by those of the file the device reads; false (no items) for any other content.
    bool read(QIODevice* device);
    // The item of the key (8-bit, code page 1252); invalid when the file has none.
    DataType getItem(const std::string& key) const;

private:
    std::map<std::string, std::string> m_items;
};
