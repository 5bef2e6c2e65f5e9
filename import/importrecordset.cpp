/*
 * Defines the virtual destructor, through which a derived record set can be deleted.
 */
#include "importrecordset.h"

ImportRecordSet::~ImportRecordSet() = default;
