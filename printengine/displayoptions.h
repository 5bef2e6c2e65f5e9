#pragma once

#include "layoutengineoptions.h"

#include <QMargins>
#include <QString>

#include <cstddef>
#include <cstdint>

class QPrinter;

// The print-option record of the data manager's print interface. The engine reads only the
// fields below, at these byte offsets; the bytes between belong to the data manager.
struct FrbOptionsInfo
{
    int32_t imageMode = 2;
    unsigned char reserved4 = 0;
    bool printFormTextAlwaysInBlack = false;
    bool boldFontInForm = false;
    bool highlightHoverItems = true;
    bool renderAsBitmap = false;
    bool fillGridBox = false;
};
static_assert(offsetof(FrbOptionsInfo, printFormTextAlwaysInBlack) == 5);
static_assert(offsetof(FrbOptionsInfo, boldFontInForm) == 6);
static_assert(offsetof(FrbOptionsInfo, highlightHoverItems) == 7);
static_assert(offsetof(FrbOptionsInfo, renderAsBitmap) == 8);
static_assert(offsetof(FrbOptionsInfo, fillGridBox) == 9);

namespace PeQt {

// Two rendering flags shared by all option records.
class PAGEWRIGHT_EXPORT BaseOptions
{
public:
    BaseOptions();
    BaseOptions(bool boldFontInForm, bool renderAsBitmap);
    BaseOptions(const BaseOptions& other);
    BaseOptions& operator=(const BaseOptions& other);
    virtual ~BaseOptions();

    bool BoldFontInForm() const { return m_boldFontInForm; }
    bool renderAsBitmap() const { return m_renderAsBitmap; }

    bool operator==(const BaseOptions& other) const;

private:
    bool m_boldFontInForm;
    bool m_renderAsBitmap;
};

// How pages are shown, or rendered for a printer. The printer belongs to the host.
class PAGEWRIGHT_EXPORT DisplayOptions : public BaseOptions
{
public:
    DisplayOptions();
    DisplayOptions(bool highlightHoverItems, bool printFormTextAlwaysInBlack, bool boldFontInForm, bool renderAsBitmap,
        bool renderForPrinter, LayoutEngineOptions::ImageMode imageMode, bool fillGridBox);
    explicit DisplayOptions(const FrbOptionsInfo& info);
    DisplayOptions(const DisplayOptions& other);
    DisplayOptions& operator=(const DisplayOptions& other);
    ~DisplayOptions() override;

    bool highlightHoverItems() const { return m_highlightHoverItems; }
    bool PrintFormTextAlwaysInBlack() const { return m_printFormTextAlwaysInBlack; }
    bool renderForPrinter() const { return m_renderForPrinter; }
    QPrinter* printer() const { return m_printer; }
    LayoutEngineOptions::ImageMode imageMode() const { return m_imageMode; }
    bool fillGridBox() const { return m_fillGridBox; }
    // What a layout made with these options is given: every layout, and every comparison with the
    // options a layout was made with, takes them from here.
    LayoutEngineOptions layoutEngineOptions() const
    {
        return LayoutEngineOptions(m_imageMode, BoldFontInForm(), m_renderForPrinter, m_fillGridBox);
    }

    // A printer switches to printer rendering, null back to the preview.
    void setPrinter(QPrinter* printer);

    // Options that differ only in renderAsBitmap are equal; options that differ only in the
    // highlight flag are equal when the left one renders for a printer.
    bool operator==(const DisplayOptions& other) const;

private:
    bool m_highlightHoverItems;
    bool m_printFormTextAlwaysInBlack;
    bool m_renderForPrinter;
    QPrinter* m_printer;
    LayoutEngineOptions::ImageMode m_imageMode;
    bool m_fillGridBox;
};

// What one print or export job needs besides the display options.
class PAGEWRIGHT_EXPORT PrintJobOptions : public DisplayOptions
{
public:
    // 2: export to an RTF file; every other value: the printer of the job's engine parameter.
    enum OutputDevice : int
    {
        Printer = 0,
        PrinterFile = 1,
        RtfFile = 2
    };
    enum PageSelection : int
    {
        EvenPages = 0,
        OddPages = 1,
        AllPages = 2
    };
    enum PageOrder : int
    {
        DefaultOrder = 0
    };

    explicit PrintJobOptions(const FrbOptionsInfo& info);
    PrintJobOptions(OutputDevice device, const QString& exportFileName);
    PrintJobOptions(bool printFormTextAlwaysInBlack, bool boldFontInForm, bool renderAsBitmap,
        LayoutEngineOptions::ImageMode imageMode, bool fillGridBox);
    PrintJobOptions(const PrintJobOptions& other);
    PrintJobOptions& operator=(const PrintJobOptions& other);
    ~PrintJobOptions() override;

    OutputDevice outputDevice() const { return m_outputDevice; }
    PageSelection pageSelection() const { return m_pageSelection; }
    PageOrder pageOrder() const { return m_pageOrder; }
    int startPage() const { return m_startPage; }
    int endPage() const { return m_endPage; }
    QString exportFileName() const { return m_exportFileName; }
    QMargins userMarginFormPrint() const { return m_userMarginFormPrint; }

    void setPageSelection(PageSelection selection);
    void setPageOrder(PageOrder order);
    // Both stored as given.
    void setPageRange(int startPage, int endPage);
    void setFormMargins(const QMargins& margins);

private:
    PageSelection m_pageSelection = AllPages;
    PageOrder m_pageOrder = DefaultOrder;
    QMargins m_userMarginFormPrint;
    int m_startPage = 1;
    int m_endPage = -1;
    QString m_exportFileName;
    OutputDevice m_outputDevice = Printer;
};

} // namespace PeQt
