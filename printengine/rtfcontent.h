#pragma once

#include "pagewrightglobal.h"

#include <climits>
#include <string>

// The parts of an RTF document in work: body, paragraph with its tab stops, and the format last
// written (-1: none, so the next setting is written).
class PAGEWRIGHT_EXPORT RTFContentBase
{
public:
    RTFContentBase();
    virtual ~RTFContentBase();
    // Body and paragraph emptied, counters 0, format reset.
    virtual void reset();
    virtual void resetFormat();

    // Begins the stops with "\pard" when there are none yet.
    void addTabStops(const std::string& stops);
    // Writes the paragraph (with its tab stops) into the body, "\par" unless noPar, then a line
    // feed; an empty paragraph writes nothing. Paragraph and stops are emptied in every case.
    void flushParagraph(bool noPar);

    std::string body;
    std::string paragraph;
    std::string tabStops;
    int currentFont = -1;
    int currentColor = -1;
    int currentFontSize = -1;
    unsigned int fontCount = 0;
    unsigned int colorCount = 0;
};

// Adds what the RTF export keeps per page: the extent of the page's items (layout units) and
// the last page set-up written (twips; -1 = none).
class PAGEWRIGHT_EXPORT RTFContent : public RTFContentBase
{
public:
    struct PageBox
    {
        int minLeft = INT_MAX;
        int minTop = INT_MAX;
        int maxRight = INT_MAX;
        int maxBottom = INT_MAX;
    };
    struct Section
    {
        int margl = -1;
        int margt = -1;
        int margr = -1;
        int margb = -1;
        int paperw = -1;
        int paperh = -1;
    };

    void reset() override;

    PageBox pageBox;
    Section lastSection;
};
