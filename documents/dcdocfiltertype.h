#pragma once

#include "dcdocumentfilter.h"

#include <QList>

// Accepts the documents of the given docTypes that have the given delete state.
class DcDocFilterType : public DcDocumentFilter
{
public:
    DcDocFilterType(int docType, int deleteState);
    DcDocFilterType(const QList<int>& docTypes, int deleteState);

    bool accepts(DcDocument* document) const override;

private:
    int m_deleteState = 0;
    QList<int> m_docTypes;
};
