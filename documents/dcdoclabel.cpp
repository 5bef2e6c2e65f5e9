/*
 * Takes its docType as a value, so one class serves many types.
 */
#include "dcdoclabel.h"

DcDocLabel::DcDocLabel(int docType)
    : DcDocument(docType)
{ }

bool DcDocLabel::isLabelDocument() const
{
    return true;
}

void DcDocLabel::setDocType(int docType)
{
    replaceDocType(docType);
}
