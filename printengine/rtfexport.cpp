/*
 * Turns laid-out pages into an RTF document. callDisplayPrintPage lays files out into
 * m_printInterface; when updateLoadFileProgress reports the end of loading, makeRtf walks the
 * result page by page. For each text or line item, setCursor first places it and processItem then
 * writes its content, both into m_content.paragraph, while addLineTab gathers the tab stops that
 * flushParagraph puts in front. LoadingBegins has to come before a run, since it clears what an
 * earlier one left. The mode in m_options decides whether items are placed by frames or by tab
 * stops, and how lines are drawn.
 */
#include "rtfexport.h"

#include "printableitemqt.h"
#include "stringfunctions.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The export's defaults, built once per process. No settings file is read.
struct Settings
{
    Settings() { readIniFile(); }
    void readIniFile()
    {
        fontScale = 1.0;
        rightAlignIndent = 50;
        qDebug() << "void __cdecl Settings::readIniFile(void)"
                 << "Should not be called";
    }
    static const Settings& instance()
    {
        static const Settings settings;
        return settings;
    }
    double fontScale = 1.0;
    // In layout units of 10 micrometres, so 50 is half a millimetre.
    int rightAlignIndent = 50;
};

// The width, in layout units, that one drawn character takes up at a given item font size.
struct CharLineWidth
{
    int size;
    double width;
};

// Has to stay in ascending order of size: the lookup in processItem keeps the last row that is not
// larger than the item's size.
constexpr CharLineWidth charLineWidths[] = {
    { 70, 10.799136069114471 },
    { 75, 11.77856301531213 },
    { 80, 11.77856301531213 },
    { 85, 12.755102040816325 },
    { 90, 13.736263736263737 },
    { 95, 14.716703458425313 },
    { 100, 14.716703458425313 },
    { 105, 15.698587127158556 },
    { 110, 16.680567139282736 },
    { 120, 18.63932898415657 },
    { 140, 21.598272138228943 },
};

std::string number(long long value)
{
    return std::to_string(value);
}

} // namespace

// Shared by all exporters: each constructor overwrites it with its device's factor, or with 1 when
// there is no device.
double RtfExport::s_unitFactor = 1.0;

// The base class receives the address of m_content before that member is constructed, so its
// constructor may keep the pointer but must not use the object.
RtfExport::RtfExport(IRenderingDevice* device)
    : RTFGenerator(&m_content)
{
    const Settings& settings = Settings::instance();
    m_options.mode = RtfExportOptions::StrikeLines;
    m_options.fontScale = settings.fontScale;
    m_options.rightAlignIndent = settings.rightAlignIndent;
    m_renderingDevice = device;
    s_unitFactor = device ? device->getFactor2Match10umResolution() : 1.0;
}

RtfExport::~RtfExport() = default;

void RtfExport::setOptions(const RtfExportOptions& options)
{
    m_options = options;
}

void RtfExport::setRenderingDevice(IRenderingDevice* device)
{
    m_renderingDevice = device;
}

bool RtfExport::getRtfText(std::string& out) const
{
    if (&out != &text)
        out = text;
    return true;
}

// Includes the terminating zero, so it is the buffer size with which the char version of
// getRtfText succeeds.
size_t RtfExport::getRtfTextLen() const
{
    return text.size() + 1;
}

// Cuts the text to fit and still terminates it, but then returns false. A text of 10 bytes needs a
// size of 11; with 8, the buffer gets 7 bytes and the zero.
bool RtfExport::getRtfText(char* buffer, size_t size) const
{
    if (!buffer || size == 0)
        return false;
    const size_t length = std::min(size - 1, text.size());
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length == text.size();
}

// Divides by 100 to get millimetres, then by the millimetres in a twip (1/1440 inch), and cuts off
// the fraction. With factor 1, an A4 width of 21000 gives 11905.
int RtfExport::PeUnitsToTwips(int x)
{
    return int(x / 100.0 / 0.017638888888888888 * s_unitFactor);
}

// The integer division drops steps below 5 first, so 100 and 104 both give 20. With a font scale
// of 1 that becomes 20 * 0.7729 + 0.5 = 15.958, cut to 15.
int RtfExport::scaleFont(int size)
{
    return int((size / 5) * m_options.fontScale * 0.7729 + 0.5);
}

void RtfExport::updateLoadFileProgress(LoadingFileProgress state, int)
{
    if (state == LoadingBegins) {
        m_rtfDone = false;
        reset();
    } else if (state == AllDone || state == DoneWithFailures) {
        m_rtfDone = makeRtf();
    }
}

bool RtfExport::callDisplayPrintPage(const char* fileName, bool isFirst)
{
    PrintInterface::RenderFileInfo info;
    info.fileName = fileName;
    info.device = m_renderingDevice;
    info.vars = &m_runTimeVars;
    // The first file starts a new layout and later ones are added to it, so makeRtf finds the
    // pages of all files in one result.
    info.append = !isFirst;
    info.flag = true;
    info.number = 1;
    return m_printInterface.renderFile(info);
}

bool RtfExport::makeRtf()
{
    LayoutedPages* pages = m_printInterface.getLayoutResult();
    for (int index = 0; index < pages->getPageCount(); ++index) {
        // Forgets the font, colour and size last written, so the first item of each page writes
        // its own again.
        m_content.resetFormat();
        // A missing page ends the export before finishDocument, and m_rtfDone becomes false.
        if (!makeRtfPage(pages->getPage(index), index))
            return false;
    }
    finishDocument();
    return true;
}

bool RtfExport::makeRtfPage(const PageLayout* page, int pageIndex)
{
    if (!page)
        return false;
    // Has to come before the item loop: it sets pageBox.minLeft, from which tab stops are
    // measured, and it walks the same firstItem/nextItem sequence, whose position the page itself
    // keeps.
    setRtfPageLayout(page, pageIndex);
    ItemRectInfo previous;
    for (PrintableItem* item = page->firstItem(); item; item = page->nextItem()) {
        const PI_Rect rect = item->getItemRect();
        if (item->getItemType() == PrintableItem::Text) {
            const auto* fontItem = dynamic_cast<const PrintableFontItem*>(item);
            if (!fontItem)
                continue;
            // The low four bits of the alignment hold the horizontal one, the only part that
            // matters here.
            setCursor(rect, previous, fontItem->getAlignment() & 0x0F, fontItem->getDecimalOffset(), item);
            processItem(fontItem, true);
        } else if (item->getItemType() == PrintableItem::Line) {
            const auto* line = dynamic_cast<const PrintItemLine*>(item);
            if (!line)
                continue;
            setCursor(rect, previous, PI::AlignLeft, 0, item);
            processItem(line);
        } else {
            // Skipped items do not become previous, so the next item is placed relative to the
            // last one written.
            continue;
        }
        previous.rect = rect;
        previous.item = item;
    }
    // In Frames mode each item opens with its own "\par", so none is added at the end.
    m_content.flushParagraph(m_options.mode == RtfExportOptions::Frames);
    return true;
}

void RtfExport::setRtfPageLayout(const PageLayout* page, int pageIndex)
{
    // Without a device, A4 in layout units is assumed.
    const PI_Point size = m_renderingDevice
        ? m_renderingDevice->getPageSize(page->getPageFormat())
        : (page->getPageFormat() == PI::Landscape ? PI_Point { 29700, 21000 } : PI_Point { 21000, 29700 });
    RTFContent::PageBox& box = m_content.pageBox;
    // Starting at the page centre gives the minimum and maximum searches a valid first value; a
    // page without items keeps the centre as its extent.
    box = RTFContent::PageBox { size.x / 2, size.y / 2, size.x / 2, size.y / 2 };
    for (PrintableItem* item = page->firstItem(); item; item = page->nextItem()) {
        const PI_Rect rect = item->getItemRect();
        box.minLeft = std::min(box.minLeft, rect.x1);
        box.minTop = std::min(box.minTop, rect.y1);
        box.maxRight = std::max(box.maxRight, rect.x2);
        box.maxBottom = std::max(box.maxBottom, rect.y2);
    }
    // 5 and 20 mm, divided by the unit factor because PeUnitsToTwips multiplies by it again.
    const int d5 = int(500 / s_unitFactor);
    const int d20 = int(2000 / s_unitFactor);
    RTFContent::Section section;
    section.paperw = PeUnitsToTwips(size.x);
    section.paperh = PeUnitsToTwips(size.y);
    section.margl = std::max(0, PeUnitsToTwips(box.minLeft));
    section.margt = std::max(0, PeUnitsToTwips(box.minTop));
    // The right margin is kept 5 mm smaller than the free space. With a width of 21000 and items
    // up to 19000, 1500 units remain, or 850 twips. The bottom margin is reduced likewise and also
    // limited to 20 mm; negative results become 0.
    section.margr = std::max(0, PeUnitsToTwips(size.x - d5 - box.maxRight));
    section.margb = std::max(0, PeUnitsToTwips(std::min(d20, size.y - d5 - box.maxBottom)));

    const RTFContent::Section& last = m_content.lastSection;
    const bool marginsKnown = last.margl != -1 && last.margt != -1 && last.margr != -1 && last.margb != -1;
    // False while no set-up has been written (paperw is -1), so the first page gets its sizes
    // without a section break in front.
    const bool changed = last.paperw != -1
        && (last.paperw != section.paperw || last.paperh != section.paperh
            || (marginsKnown
                && (last.margl != section.margl || last.margt != section.margt || last.margr != section.margr
                    || last.margb != section.margb)));
    std::string& body = m_content.body;
    if (changed)
        body += "\\sect\\sectd";
    if (pageIndex == 0 || changed) {
        if (section.paperw > section.paperh)
            body += "\\landscape\n";
        body += "\\paperw" + number(section.paperw) + "\\paperh" + number(section.paperh) + "\n";
        body += "\\margl" + number(section.margl) + "\\margr" + number(section.margr) + "\\margt"
            + number(section.margt) + "\\margb" + number(section.margb) + "\n";
    } else {
        // The last frame of the page before was flushed without "\par", so its paragraph is closed
        // here before the page break.
        if (m_options.mode == RtfExportOptions::Frames)
            body += "\\par";
        body += "\\pard\\page\n";
    }
    m_content.lastSection = section;
}

// Adds one tab stop to the current paragraph, measured from the left edge of the page's items,
// which is also the left margin. A centred item from 2000 to 6000 with minLeft 1000 has its middle
// at 4000, so 3000 units give "\tqc\tx1700". At distance 0 no stop is needed: the result is false
// and the caller must leave out its "\tab", or it would jump to a later stop.
bool RtfExport::addLineTab(const PI_Rect& rect, int align, int decimalOffset)
{
    std::string stops;
    int position = rect.x1;
    if (align == PI::AlignRight) {
        stops = "\\tqr";
        position = rect.x2;
    } else if (align == PI::AlignCenter) {
        stops = "\\tqc";
        position = rect.x1 + std::abs(rect.x2 - rect.x1) / 2;
    } else if (align == PI::AlignDecimal) {
        stops = "\\tqdec";
        position = rect.x2 - decimalOffset;
    }
    const int twips = PeUnitsToTwips(position - m_content.pageBox.minLeft);
    if (twips == 0)
        return false;
    stops += "\\tx" + number(twips);
    m_content.addTabStops(stops);
    return true;
}

// Places the next item. Frames mode gives it a paragraph with an absolute position on the page.
// The other modes work from the item before: the same top and bottom keep it in the paragraph, one
// that starts at or below the previous bottom begins a new paragraph, and the horizontal position
// comes from a tab stop.
void RtfExport::setCursor(
    const PI_Rect& rect, const ItemRectInfo& previous, int align, int decimalOffset, const PrintableItem*)
{
    std::string& paragraph = m_content.paragraph;
    if (m_options.mode == RtfExportOptions::Frames) {
        m_content.flushParagraph(true);
        paragraph += "\\par\\pvpg\\phpg\\posx" + number(PeUnitsToTwips(rect.x1)) + "\\posy"
            + number(PeUnitsToTwips(rect.y1)) + "\\absw" + number(PeUnitsToTwips(std::abs(rect.x2 - rect.x1)))
            + "\\absh" + number(PeUnitsToTwips(std::abs(rect.y2 - rect.y1)));
        switch (align) {
        case PI::AlignLeft:
            paragraph += "\\ql";
            break;
        case PI::AlignCenter:
            paragraph += "\\qc";
            break;
        case PI::AlignRight:
            paragraph += "\\qr";
            break;
        case PI::AlignDecimal: {
            paragraph += "\\ql\\tqdec";
            // Measured from the frame's own left edge, unlike the stops of addLineTab.
            const int twips = PeUnitsToTwips(rect.x2 - rect.x1 - decimalOffset);
            if (twips != 0)
                paragraph += "\\tx" + number(twips) + "\\tab";
            break;
        }
        default:
            break;
        }
        return;
    }

    PI_Rect current = rect;
    if (!previous.isEmpty() && previous.item) {
        const bool previousIsLine = previous.item->getItemType() == PrintableItem::Line;
        if (current.y1 == previous.rect.y1 && current.y2 == previous.rect.y2) {
            const int gap = current.x1 - previous.rect.x2;
            // Up to 10 units (0.1 mm) apart counts as touching.
            if (gap >= 0 && gap <= 10) {
                if (previousIsLine) {
                    addLineTab(rect, align, decimalOffset);
                    return;
                }
                const auto* previousText = dynamic_cast<const PrintableFontItem*>(previous.item);
                // A right stop at the end of one text and a left stop at the start of the next
                // would nearly coincide. With the default indent of 50, the second moves 28 twips
                // further on.
                if (previousText && align == PI::AlignLeft && (previousText->getAlignment() & 0x0F) == PI::AlignRight)
                    current.x1 += m_options.rightAlignIndent;
            } else if (previous.rect.x2 > current.x1 && previousIsLine) {
                return;
            }
        } else if (previous.rect.y2 <= current.y1) {
            m_content.flushParagraph(false);
            // The vertical gap becomes space before the paragraph: a bottom at 5000 and a top at
            // 5300 give "\sb170".
            paragraph += "\\sb" + number(PeUnitsToTwips(current.y1 - previous.rect.y2));
        }
    }
    // Underlining is switched off before the tab, or it would be drawn across the gap.
    if (addLineTab(current, align, decimalOffset))
        paragraph += "\\b0\\i0\\ulnone\\tab ";
}

// Returns the item's text as code page 1252 bytes and decides how it is broken: style bit 0x10
// cuts it to the part the device says fits, bit 0x08 keeps it whole, Frames mode keeps its line
// feeds as paragraph ends, and otherwise the device fills ranges with the lines. Empty ranges tell
// processItem to write the text without placing lines separately.
std::string RtfExport::getItemText(const PrintableFontItem* item, std::vector<PI_TextRange>& ranges)
{
    ranges.clear();
    m_paragraphBreaksInText = false;
    const QString text = PeQt::PrintableItemBuilder::itemText(item->getItemText());
    // One byte per character, so the positions the device returns serve as byte offsets.
    std::string bytes = StringFunctions::toCp1252Bytes(text).toStdString();
    const unsigned char flags = item->getItemStyle().flags;
    auto* fontItem = const_cast<PrintableFontItem*>(item);
    if (flags & 0x10) {
        if (!m_renderingDevice)
            return bytes;
        int split = 0;
        int next = 0;
        IRenderingDevice::SplitBehaviour behaviour { true, true, false };
        m_renderingDevice->splitText(bytes.c_str(), fontItem, PI::BreakAnyLine, split, next, &behaviour);
        return bytes.substr(0, size_t(std::clamp(split, 0, int(bytes.size()))));
    }
    if (flags & 0x08)
        return bytes;
    if (m_options.mode == RtfExportOptions::Frames) {
        // Leaves a single line feed for each CR LF pair, which processItem turns into one "\par".
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
        m_paragraphBreaksInText = true;
        return bytes;
    }
    if (m_renderingDevice)
        m_renderingDevice->computeTextLineBreaks(bytes.c_str(), fontItem, ranges);
    return bytes;
}

bool RtfExport::processItem(const PrintableFontItem* item, bool withText)
{
    const PI_ItemStyle style = item->getItemStyle();
    RtfTextFormat format;
    format.fontName = item->getFontName();
    format.fontSize = scaleFont(item->getFontSize());
    format.bold = style.weight >= 5;
    format.italic = (style.flags & 0x01) != 0;
    format.underline = (style.flags & 0x02) != 0;
    format.color = item->getItemColor();
    // Written before the text, and also when withText is false, which makes that call set the
    // format only.
    setFormat(format);
    if (!withText)
        return true;

    std::vector<PI_TextRange> ranges;
    const std::string itemText = getItemText(item, ranges);
    if (ranges.empty()) {
        if (!m_paragraphBreaksInText) {
            appendText(itemText);
            return true;
        }
        size_t start = 0;
        while (true) {
            const size_t lineEnd = itemText.find('\n', start);
            // Text after the last line feed, even if empty, is still written: "a\nb" becomes a,
            // "\par ", b.
            appendText(itemText.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start));
            if (lineEnd == std::string::npos)
                break;
            m_content.paragraph += "\\par ";
            start = lineEnd + 1;
        }
        return true;
    }
    const PI_Rect rect = item->getItemRect();
    for (size_t index = 0; index < ranges.size(); ++index) {
        const PI_TextRange& range = ranges[index];
        const int64_t size = int64_t(itemText.size());
        const int64_t begin = std::clamp<int64_t>(range.start, 0, size);
        const int64_t end = std::clamp<int64_t>(range.end, 0, size);
        // Limits from the device are clamped to the text, and a reversed range gives an empty
        // piece instead of making substr throw.
        const std::string piece = end < begin ? std::string() : itemText.substr(size_t(begin), size_t(end - begin));
        PI_Rect current = rect;
        current.y1 += range.top;
        ItemRectInfo previous;
        previous.rect = rect;
        // The made-up previous item ends exactly where this line begins, so setCursor starts a new
        // paragraph with "\sb0".
        previous.rect.y2 = current.y1;
        previous.item = item;
        // The first line is already placed, as makeRtfPage calls setCursor before processItem.
        if (index >= 1)
            setCursor(current, previous, item->getAlignment() & 0x0F, item->getHorizontalPadding(), nullptr);
        appendText(piece);
    }
    return true;
}

bool RtfExport::processItem(const PrintItemLine* item)
{
    setColor(item->getItemColor());
    const PI_Rect rect = item->getItemRect();
    std::string& paragraph = m_content.paragraph;
    switch (m_options.mode) {
    case RtfExportOptions::CharLines: {
        const int size = item->getFontSize();
        setFont("Arial");
        setFontSize(scaleFont(size));
        const CharLineWidth* row = &charLineWidths[0];
        // Takes the nearest row at or below the item's size; smaller sizes use the first row, and
        // sizes above 140 use the last.
        for (const CharLineWidth& candidate : charLineWidths) {
            if (candidate.size <= size)
                row = &candidate;
        }
        double width = row->width;
        char character = '\x96';
        if (item->getLinesCount() > 1) {
            width *= 1.047;
            character = '=';
        }
        // The font takes the row's size, not the item's, so that the character width matches the
        // table.
        setFontSize(scaleFont(row->size));
        // Rounded to whole characters. At size 92 the row for 90 applies, and a length of 2000 /
        // 13.736 = 145.6 gives 146 dashes.
        const int count = int(std::abs(rect.x2 - rect.x1) / width + 0.5);
        paragraph += "\\b0\\i0\\ulnone " + std::string(size_t(std::max(0, count)), character);
        break;
    }
    case RtfExportOptions::StrikeLines:
        // The line is a struck-through tab from the current position to a right stop at the item's
        // right edge. The braces keep the strike and the switched-off styles from reaching later
        // text. If the stop would lie at 0, nothing is drawn.
        paragraph += "{\\b0\\i0\\ulnone";
        if (addLineTab(rect, PI::AlignRight, 0)) {
            if (item->getLinesCount() < 2)
                paragraph += "\\strike\\tab\\strike0\\b0\\i0\\ulnone";
            else
                paragraph += "\\striked1\\tab\\b0\\i0\\ulnone";
        }
        paragraph += "}";
        break;
    default: {
        const int lines = item->getLinesCount();
        const int thickness = item->getLineThickness();
        const int insets = item->getTopPadding() + item->getBottomPadding();
        // The gap between lines, with the outer ones at the padded edges: for height 100, two
        // lines of thickness 10 and no padding it is 80, so they start at 0 and 90. A single line
        // needs no gap, which also avoids dividing by zero.
        const int spacing = lines > 1 ? (std::abs(rect.y2 - rect.y1) - lines * thickness - insets) / (lines - 1) : 0;
        for (int index = 0; index < lines; ++index) {
            const int y = rect.y1 + item->getTopPadding() + index * (spacing + thickness);
            paragraph += getWord97LineShape(rect.x1, y, std::abs(rect.x2 - rect.x1), item->getItemColor());
        }
        break;
    }
    }
    return true;
}

// Builds a drawing object of shape type 20, a straight line, kept horizontal by an equal top and
// bottom. Its position counts from the page edges, so unlike a tab stop it does not subtract
// minLeft.
std::string RtfExport::getWord97LineShape(int x, int y, int length, unsigned int color)
{
    return "{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpwr3\\shpfblwtxt0" + std::string("\\shpleft")
        + number(PeUnitsToTwips(x)) + "\\shptop" + number(PeUnitsToTwips(y)) + "\\shpright"
        + number(PeUnitsToTwips(x + length)) + "\\shpbottom" + number(PeUnitsToTwips(y))
        + "{\\sp{\\sn shapeType}{\\sv 20}}" + "{\\sp{\\sn lineColor}{\\sv " + number(color) + "}}"
        + "{\\sp{\\sn lineWidth}{\\sv " + number(PeUnitsToTwips(length)) + "}}"
        + "{\\sp{\\sn linestyle}{\\sv dplinesolid}}" + "}}";
}
