#pragma once

#include "gleanerglobal.h"

#include <string>

class Node;

// The root of every import module: the run's target node, the error text (8-bit, code page
// 1252) and the module's format (Import::E_SupportedImportFormats).
class ImportIntoYRNHelper
{
public:
    virtual ~ImportIntoYRNHelper();

    virtual std::string getErrorMessage() const;

    int format() const { return m_Format; }
    void setFormat(int format) { m_Format = format; }

protected:
    Node* m_Target = nullptr;
    std::string m_ErrorText;
    int m_Format = 99;
};
