#pragma once

#include "rtfcontent.h"

#include <map>
#include <string>

// A character format: font, size in half-points, style flags and colour (0x00BBGGRR).
struct PAGEWRIGHT_EXPORT RtfTextFormat
{
    std::string fontName;
    int fontSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    unsigned int color = 0;
};

// Builds an RTF document (code page 1252) into a content record: font and colour tables in the
// order of first use, character formats written only when they change, escaped text, and the
// document frame.
class PAGEWRIGHT_EXPORT RTFGenerator
{
public:
    explicit RTFGenerator(RTFContent* content);
    virtual ~RTFGenerator();

    unsigned int fontIndex(const std::string& name);
    unsigned int colorIndex(unsigned int color);
    void setFont(const std::string& name);
    void setFontSize(int halfPoints);
    void setColor(unsigned int color);
    void setFormat(const RtfTextFormat& format);
    void appendText(const std::string& text);
    // The whole document into text: header, font table, colour table, body.
    bool finishDocument();
    void reset();

    static std::string escape(const std::string& text);

protected:
    RTFContent* content;
    std::map<std::string, unsigned int> fontTable;
    std::map<unsigned int, unsigned int> colorTable;
    std::string text;
};
