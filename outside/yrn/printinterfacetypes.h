#pragma once

#include <cstdint>

// Plain values of the data manager's print interface. Positions and sizes are ints in units of
// 10 micrometres (an A4 page is 21000 x 29700).
namespace PI {

enum PageOrientation
{
    Portrait = 0,
    Landscape = 1
};

// Horizontal alignment, the low four bits of a text item's alignment byte.
enum E_AlignStyle
{
    AlignLeft = 1,
    AlignCenter = 2,
    AlignRight = 3,
    AlignDecimal = 8
};

// How a text that does not fit its box may be broken: after any line (every value but
// BreakAtParagraph) or only where a paragraph ends.
enum E_BoxBreakBehav
{
    BreakAnyLine = 1,
    BreakAtParagraph = 2
};

} // namespace PI

// A size (x = width, y = height) or a position.
struct PI_Point
{
    int x = 0;
    int y = 0;
};

struct PI_Rect
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// One line of a text: its top below the text's top, and the byte range [start, end) of the text.
struct PI_TextRange
{
    int32_t top = 0;
    int64_t start = 0;
    int64_t end = 0;
};

// Style of an item: the flags byte (text: bit 0 italic, bit 1 underline, bit 3 single line,
// bit 4 clipped; picture: not 0 for a form picture) and the weight code of a text (1 and 3 light,
// 7 bold, 8 and 9 black, anything else normal).
struct PI_ItemStyle
{
    unsigned char flags = 0;
    int weight = 4;
};
