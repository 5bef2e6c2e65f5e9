#pragma once

#include "iyrndatafileinfo.h"

#include <string>
#include <utility>
#include <vector>

// The file-information object of the data-manager stand-in: the values of section [DataFileInfo] of a
// stand-in tax-case file (see StandinTaxCaseFile), keys in their sorted order.
class StandinDataFileInfo : public IYRNDataFileInfo
{
public:
    StandinDataFileInfo() = default;

    // The path is 8-bit, code page 1252. A file that is no stand-in tax-case file leaves no values.
    bool readFile(const char* path) override;
    std::string getStringValue(const std::string& key) override;
    // Raises std::out_of_range for a missing key and std::invalid_argument for a value that is no number.
    int getIntValue(const std::string& key) override;
    unsigned short getValueCount() override;
    std::string getKeyAt(unsigned short index) override;

private:
    std::vector<std::pair<std::string, std::string>> m_values;
};
