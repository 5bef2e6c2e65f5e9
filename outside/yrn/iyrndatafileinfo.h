#pragma once

#include <string>

// The data manager's file-information object as the file dialog uses it: it loads the summary values
// of one data file and answers them by key. Texts are 8-bit, code page 1252. The host owns the object.
class IYRNDataFileInfo
{
public:
    virtual ~IYRNDataFileInfo() = default;

    // Loads the summary values of the file; false when the file is no data file the manager reads.
    virtual bool readFile(const char* path) = 0;
    // The value of a key; "INVALID" when the loaded file has no such key.
    virtual std::string getStringValue(const std::string& key) = 0;
    // The integer value of a key; may raise an error when the key is missing or holds no number.
    virtual int getIntValue(const std::string& key) = 0;
    virtual unsigned short getValueCount() = 0;
    // The key at an index below getValueCount(); an empty text otherwise.
    virtual std::string getKeyAt(unsigned short index) = 0;
};
