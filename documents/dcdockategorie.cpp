/*
 * Fixes the docType to DocTypeKategorie; everything else comes from DcDocument.
 */
#include "dcdockategorie.h"

DcDocKategorie::DcDocKategorie()
    : DcDocument(DocTypeKategorie)
{ }
