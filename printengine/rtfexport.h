#pragma once

#include "documentprocessor.h"
#include "rtfgenerator.h"

#include <climits>
#include <string>
#include <vector>

class PageLayout;
class PrintableFontItem;
class PrintableItem;
class PrintItemLine;

struct PAGEWRIGHT_EXPORT RtfExportOptions
{
    // 0: lines as runs of dash characters, 1: struck-through tabs, 2: text frames and shapes.
    enum Mode
    {
        CharLines = 0,
        StrikeLines = 1,
        Frames = 2
    };
    int mode = StrikeLines;
    double fontScale = 1.0;
    int rightAlignIndent = 50;
};

// Writes the layout result of a document as one RTF document (code page 1252) in memory: texts
// become tabbed paragraphs (or positioned frames), lines struck-through tabs, dash runs or
// shapes; other items are skipped. Drive it like the document processor: set the root node,
// loadDocument, then read the text.
class PAGEWRIGHT_EXPORT RtfExport : public DocumentProcessor, public RTFGenerator
{
public:
    explicit RtfExport(IRenderingDevice* device);
    ~RtfExport() override;

    void setOptions(const RtfExportOptions& options);
    const RtfExportOptions& getOptions() const { return m_options; }
    void setRenderingDevice(IRenderingDevice* device);
    bool isRtfDone() const { return m_rtfDone; }

    bool getRtfText(std::string& out) const;
    // Length of the document plus one for the terminating NUL.
    size_t getRtfTextLen() const;
    // Copies at most size - 1 bytes and the terminating NUL; false when the document was cut.
    bool getRtfText(char* buffer, size_t size) const;

    static int PeUnitsToTwips(int x);

    struct ItemRectInfo
    {
        PI_Rect rect { INT_MAX, INT_MAX, INT_MAX, INT_MAX };
        const PrintableItem* item = nullptr;
        bool isEmpty() const
        {
            return rect.x1 == INT_MAX && rect.y1 == INT_MAX && rect.x2 == INT_MAX && rect.y2 == INT_MAX && !item;
        }
    };

protected:
    void updateLoadFileProgress(LoadingFileProgress state, int percent) override;
    bool callDisplayPrintPage(const char* fileName, bool isFirst) override;

    bool makeRtf();
    bool makeRtfPage(const PageLayout* page, int pageIndex);
    void setRtfPageLayout(const PageLayout* page, int pageIndex);
    void setCursor(
        const PI_Rect& rect, const ItemRectInfo& previous, int align, int decimalOffset, const PrintableItem* item);
    bool addLineTab(const PI_Rect& rect, int align, int decimalOffset);
    bool processItem(const PrintableFontItem* item, bool withText);
    bool processItem(const PrintItemLine* item);
    std::string getItemText(const PrintableFontItem* item, std::vector<PI_TextRange>& ranges);
    std::string getWord97LineShape(int x, int y, int length, unsigned int color);
    int scaleFont(int size);

private:
    RtfExportOptions m_options;
    bool m_rtfDone = false;
    bool m_paragraphBreaksInText = false;
    RTFContent m_content;
    static double s_unitFactor;
};
