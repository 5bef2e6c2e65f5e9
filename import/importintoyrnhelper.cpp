/*
 * Defines the virtual destructor and hands the error text out as a copy.
 */
#include "importintoyrnhelper.h"

ImportIntoYRNHelper::~ImportIntoYRNHelper() = default;

std::string ImportIntoYRNHelper::getErrorMessage() const
{
    return m_ErrorText;
}
