#pragma once

// The host's callbacks for a print run, as the data manager hands them to the print engine.
class FrbUserIF
{
public:
    virtual ~FrbUserIF() = default;
    // Progress of the run; 1 cancels it.
    virtual int reportProgress(const char* name, int page, int pages, int document, int documents) = 0;
    // Asks whether to print a page: 1 skip the page, 2 skip the document, 3 cancel, 4 print and
    // stop asking; anything else prints.
    virtual int acknowledgePage(const char* name, int page, int pages) = 0;
};

// The callbacks of a run and how often to ask: 0 never, 1 page by page, 2 document by document.
struct FrbUserIFAndAcknowledge
{
    FrbUserIF* userIF = nullptr;
    int acknowledgeMode = 0;
};
