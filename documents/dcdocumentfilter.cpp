/*
 * Gives the abstract filter's virtual destructor its single out-of-line definition.
 */
#include "dcdocumentfilter.h"

DcDocumentFilter::~DcDocumentFilter() = default;
