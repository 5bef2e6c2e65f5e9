#pragma once

#include "gleanerglobal.h"

#include <string>

// The rows of a dry run as texts, optionally with a header row; what the caller shows as a
// preview. Cells outside the rows answer empty texts.
class GLEANER_EXPORT ImportRecordSet
{
public:
    virtual ~ImportRecordSet();

    virtual int getColumnCount() const = 0;
    // The number of rows without the header row.
    virtual int getRowCount() const = 0;
    // The text of a data row; row 0 is the first row after the header row.
    virtual std::string getValue(int row, int column) const = 0;
    virtual std::string getHeader(int column) const = 0;
    // The first column of the first row whose text equals the given one; -1 when none.
    virtual int findColumn(const std::string& text) const = 0;
    virtual bool hasHeader() const = 0;
};
