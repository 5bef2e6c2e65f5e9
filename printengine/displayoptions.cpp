/*
 * Holds the settings for showing and printing forms in three layers, each class adding its own to
 * those of its base. The constructors delegate to the fullest one of their class or base, so each
 * default is written in one place. Display options built from stored settings start without a
 * printer, and setPrinter switches them to printer output. Print jobs add the page choice, margins
 * and output target.
 */
#include "displayoptions.h"

namespace PeQt {

BaseOptions::BaseOptions()
    : BaseOptions(false, false)
{ }

BaseOptions::BaseOptions(bool boldFontInForm, bool renderAsBitmap)
    : m_boldFontInForm(boldFontInForm)
    , m_renderAsBitmap(renderAsBitmap)
{ }

BaseOptions::BaseOptions(const BaseOptions& other) = default;
BaseOptions& BaseOptions::operator=(const BaseOptions& other) = default;
BaseOptions::~BaseOptions() = default;

bool BaseOptions::operator==(const BaseOptions& other) const
{
    return m_boldFontInForm == other.m_boldFontInForm && m_renderAsBitmap == other.m_renderAsBitmap;
}

// By default only the highlighting under the mouse is on, and images are shown as previews.
DisplayOptions::DisplayOptions()
    : DisplayOptions(true, false, false, false, false, LayoutEngineOptions::PreviewImages, false)
{ }

// Five of the seven arguments are bool and are told apart by position alone, so two swapped ones
// still compile. The printer starts as null even when renderForPrinter is true; only setPrinter
// supplies one.
DisplayOptions::DisplayOptions(bool highlightHoverItems, bool printFormTextAlwaysInBlack, bool boldFontInForm,
    bool renderAsBitmap, bool renderForPrinter, LayoutEngineOptions::ImageMode imageMode, bool fillGridBox)
    : BaseOptions(boldFontInForm, renderAsBitmap)
    , m_highlightHoverItems(highlightHoverItems)
    , m_printFormTextAlwaysInBlack(printFormTextAlwaysInBlack)
    , m_renderForPrinter(renderForPrinter)
    , m_printer(nullptr)
    , m_imageMode(imageMode)
    , m_fillGridBox(fillGridBox)
{ }

// Stored settings never ask for printer output, hence the fixed false in fifth place.
DisplayOptions::DisplayOptions(const FrbOptionsInfo& info)
    : DisplayOptions(info.highlightHoverItems, info.printFormTextAlwaysInBlack, info.boldFontInForm,
        info.renderAsBitmap, false, LayoutEngineOptions::ImageMode(info.imageMode), info.fillGridBox)
{ }

DisplayOptions::DisplayOptions(const DisplayOptions& other) = default;
DisplayOptions& DisplayOptions::operator=(const DisplayOptions& other) = default;
DisplayOptions::~DisplayOptions() = default;

// Keeps the pointer and the flag in step. Passing null also turns off printer output that a
// constructor had switched on, as those of PrintJobOptions for a device or for single settings do.
// The printer is not owned, and copies of the options refer to the same one.
void DisplayOptions::setPrinter(QPrinter* printer)
{
    m_printer = printer;
    m_renderForPrinter = printer != nullptr;
}

bool DisplayOptions::operator==(const DisplayOptions& other) const
{
    const bool first = (m_renderForPrinter && renderAsBitmap() == other.renderAsBitmap())
        || m_highlightHoverItems == other.m_highlightHoverItems;
    // The printer is compared by identity, so two printers with equal settings still make the
    // options differ.
    return first && BoldFontInForm() == other.BoldFontInForm()
        && m_printFormTextAlwaysInBlack == other.m_printFormTextAlwaysInBlack
        && m_renderForPrinter == other.m_renderForPrinter && m_imageMode == other.m_imageMode
        && m_fillGridBox == other.m_fillGridBox && m_printer == other.m_printer;
}

// Takes over the display settings as they are, so unlike the other two constructors this one
// leaves rendering for the printer off until setPrinter is called.
PrintJobOptions::PrintJobOptions(const FrbOptionsInfo& info)
    : DisplayOptions(info)
{ }

// For RtfFile the bitmap setting is true, for every other device false. Highlighting, black form
// text, bold form font, images and grid filling are off in either case.
PrintJobOptions::PrintJobOptions(OutputDevice device, const QString& exportFileName)
    : DisplayOptions(false, false, false, device == RtfFile, true, LayoutEngineOptions::NoImages, false)
    , m_exportFileName(exportFileName)
    , m_outputDevice(device)
{ }

// Highlighting is fixed to off and printer output to on. Device and export file name are not set
// here and keep their initial values.
PrintJobOptions::PrintJobOptions(bool printFormTextAlwaysInBlack, bool boldFontInForm, bool renderAsBitmap,
    LayoutEngineOptions::ImageMode imageMode, bool fillGridBox)
    : DisplayOptions(false, printFormTextAlwaysInBlack, boldFontInForm, renderAsBitmap, true, imageMode, fillGridBox)
{ }

PrintJobOptions::PrintJobOptions(const PrintJobOptions& other) = default;
PrintJobOptions& PrintJobOptions::operator=(const PrintJobOptions& other) = default;
PrintJobOptions::~PrintJobOptions() = default;

void PrintJobOptions::setPageSelection(PageSelection selection)
{
    m_pageSelection = selection;
}

void PrintJobOptions::setPageOrder(PageOrder order)
{
    m_pageOrder = order;
}

// Stores both ends as given and does not touch the page selection, which setPageSelection sets
// separately.
void PrintJobOptions::setPageRange(int startPage, int endPage)
{
    m_startPage = startPage;
    m_endPage = endPage;
}

void PrintJobOptions::setFormMargins(const QMargins& margins)
{
    m_userMarginFormPrint = margins;
}

} // namespace PeQt
