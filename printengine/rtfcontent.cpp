/*
 * Collects RTF text paragraph by paragraph, with tab stops kept apart so that they can be written
 * before the text that uses them.
 */
#include "rtfcontent.h"

RTFContentBase::RTFContentBase() = default;
RTFContentBase::~RTFContentBase() = default;

void RTFContentBase::reset()
{
    body.clear();
    paragraph.clear();
    tabStops.clear();
    fontCount = 0;
    colorCount = 0;
    resetFormat();
}

void RTFContentBase::resetFormat()
{
    currentFont = -1;
    currentColor = -1;
    currentFontSize = -1;
}

void RTFContentBase::addTabStops(const std::string& stops)
{
    // "\pard" drops the stops inherited from the paragraph before, so only the new ones apply.
    if (tabStops.empty())
        tabStops = "\\pard";
    tabStops += stops;
}

void RTFContentBase::flushParagraph(bool noPar)
{
    if (!paragraph.empty()) {
        if (!tabStops.empty())
            body += tabStops + " ";
        body += paragraph;
        if (!noPar)
            body += "\\par";
        body += "\n";
    }
    paragraph.clear();
    tabStops.clear();
}

void RTFContent::reset()
{
    RTFContentBase::reset();
    // Back to -1, so no section break precedes the next document's first page.
    lastSection = Section();
}
