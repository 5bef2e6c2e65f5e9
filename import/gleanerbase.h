#pragma once

#include "importexterninterface.h"
#include "importrecordsetimpl.h"

// An import module with the record set of its dry run.
class GleanerBase : public ImportExternInterface
{
public:
    const ImportRecordSet& getRecordSet() const override;

protected:
    ImportRecordSetImpl m_RecordSet;
};
