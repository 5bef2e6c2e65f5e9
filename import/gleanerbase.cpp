/*
 * Lends out the module's own record set without copying it.
 */
#include "gleanerbase.h"

const ImportRecordSet& GleanerBase::getRecordSet() const
{
    return m_RecordSet;
}
