#pragma once

#include <QString>

#include <map>
#include <string>

// The data-file values of a tax-case file ("Person", "Kommentar"), read from a stand-in tax-case file
// (see StandinTaxCaseFile).
class YRNDataFileInfo
{
public:
    YRNDataFileInfo() = default;

    // Reads the file named by the 8-bit path (code page 1252); false when it is missing or unreadable.
    bool readFile(const std::string& path);
    // The same by the real path, for names that code page 1252 cannot hold.
    bool readFile(const QString& path);
    // The value of the key as 8-bit text (code page 1252); empty when the file has none.
    std::string getStringValue(const std::string& key) const;

private:
    std::map<std::string, std::string> m_values;
};
