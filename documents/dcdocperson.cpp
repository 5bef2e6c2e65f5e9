/*
 * Hands docType 2 to DcDocument, which supplies all other behaviour.
 */
#include "dcdocperson.h"

DcDocPerson::DcDocPerson()
    : DcDocument(DocTypePerson)
{ }
