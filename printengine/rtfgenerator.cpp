/*
 * Font and colour lookups hand out table indexes, the setters turn them into control words in the
 * current paragraph, and finishDocument joins header, tables and body into one string. The
 * counters and current values live in the shared content record, while the tables that map names
 * and colours to indexes live in the generator. finishDocument writes the body but not the
 * paragraph, so a paragraph has to be moved into the body before that call.
 */
#include "rtfgenerator.h"

#include <vector>

RTFGenerator::RTFGenerator(RTFContent* content)
    : content(content)
{ }

RTFGenerator::~RTFGenerator() = default;

unsigned int RTFGenerator::fontIndex(const std::string& name)
{
    const auto found = fontTable.find(name);
    if (found != fontTable.end())
        return found->second;
    // The counter sits in the content record and the map in this object, so both have to restart
    // together; a counter that ran on after the map was cleared would leave gaps in the numbering.
    const unsigned int index = content->fontCount++;
    fontTable.emplace(name, index);
    return index;
}

unsigned int RTFGenerator::colorIndex(unsigned int color)
{
    const auto found = colorTable.find(color);
    if (found != colorTable.end())
        return found->second;
    const unsigned int index = content->colorCount++;
    colorTable.emplace(color, index);
    return index;
}

void RTFGenerator::setFont(const std::string& name)
{
    const int index = int(fontIndex(name));
    if (index != content->currentFont) {
        content->currentFont = index;
        content->paragraph += "\\f" + std::to_string(index);
    }
}

void RTFGenerator::setFontSize(int halfPoints)
{
    if (halfPoints != content->currentFontSize) {
        content->currentFontSize = halfPoints;
        content->paragraph += "\\fs" + std::to_string(halfPoints);
    }
}

void RTFGenerator::setColor(unsigned int color)
{
    const int index = int(colorIndex(color));
    if (index != content->currentColor) {
        content->currentColor = index;
        content->paragraph += "\\cf" + std::to_string(index);
    }
}

void RTFGenerator::setFormat(const RtfTextFormat& format)
{
    setFont(format.fontName);
    setFontSize(format.fontSize);
    setColor(format.color);
    // The style flags are written on every call, even unchanged ones. The space after the
    // underline word ends it, so that text appended next is not read as part of the control word.
    content->paragraph += format.bold ? "\\b" : "\\b0";
    content->paragraph += format.italic ? "\\i" : "\\i0";
    content->paragraph += format.underline ? "\\ul " : "\\ulnone ";
}

std::string RTFGenerator::escape(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size());
    for (const char character : text) {
        // Where char is signed, a byte such as 0xFC would be negative, fail the test for values
        // above 127 and give a wrong digit index.
        const auto byte = static_cast<unsigned char>(character);
        if (character == '\\' || character == '{' || character == '}') {
            result += '\\';
            result += character;
        } else if (byte > 127) {
            // The byte becomes two hex digits: 0xFC is written as \'fc.
            result += "\\'";
            result += digits[byte >> 4];
            result += digits[byte & 0x0F];
        } else {
            result += character;
        }
    }
    return result;
}

void RTFGenerator::appendText(const std::string& text)
{
    content->paragraph += escape(text);
}

bool RTFGenerator::finishDocument()
{
    text = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031\n{\\fonttbl\n";
    for (const auto& [name, index] : fontTable)
        text += "{\\f" + std::to_string(index) + "\\fswiss\\fcharset0 " + escape(name) + ";}\n";
    text += "}\n{\\colortbl \n";
    // The map iterates by colour value, but an RTF colour table is addressed by position, so the
    // colours are first sorted by index. Fonts need no such step, as each entry carries its
    // number.
    std::vector<unsigned int> colors(colorTable.size());
    for (const auto& [color, index] : colorTable) {
        if (index < colors.size())
            colors[index] = color;
    }
    // Red is the lowest byte: 0x0000FF gives \red255\green0\blue0.
    for (const unsigned int color : colors)
        text += "\\red" + std::to_string(color & 0xFF) + "\\green" + std::to_string((color >> 8) & 0xFF) + "\\blue"
            + std::to_string((color >> 16) & 0xFF) + ";";
    text += "}\n";
    text += content->body;
    text += "}";
    return true;
}

void RTFGenerator::reset()
{
    text.clear();
    fontTable.clear();
    colorTable.clear();
    content->reset();
}
