#pragma once

class DcDocument;

// A predicate over documents; the table models decide their rows and check boxes with it.
class DcDocumentFilter
{
public:
    DcDocumentFilter() = default;
    DcDocumentFilter(const DcDocumentFilter&) = delete;
    DcDocumentFilter& operator=(const DcDocumentFilter&) = delete;
    virtual ~DcDocumentFilter();

    virtual bool accepts(DcDocument* document) const = 0;
};
