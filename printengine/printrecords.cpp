/*
 * Builds and changes the records that host and engine exchange: print results, document parts,
 * documents, print targets and settings. Names given as C strings are copied into the record; null
 * becomes an empty string or leaves the old name, depending on the method. The printer and the
 * document list are kept as bare pointers, so they must outlive the use of the record. The
 * settings records drop most constructor arguments and keep the initial values from the header.
 */
#include "printrecords.h"

// FrbPrintOk is 0, so the code is set explicitly: a result that is never filled in must not read
// as success.
FrbPrintResultInfo::FrbPrintResultInfo()
    : m_returnCode(FrbPrintNotDone)
    , m_printedPagesCount(0)
{ }

FrbPrintResultInfo::FrbPrintResultInfo(const FrbPrintResultInfo& other) = default;
FrbPrintResultInfo& FrbPrintResultInfo::operator=(const FrbPrintResultInfo& other) = default;
FrbPrintResultInfo::~FrbPrintResultInfo() = default;

const int PrintEngineDocPartQt::INVALID_PAGE_NUM = -1;
const int PrintEngineDocPartQt::__LAST_PAGE = -1;

PrintEngineDocPartQt::PrintEngineDocPartQt(
    const char* frbFileName, const PeQt::RenderUnitContext& context, E_Sex sex, const char* displayName)
    : m_context(context)
{
    init();
    m_frbFileName = frbFileName ? frbFileName : "";
    m_sex = frbFileName ? sex : SexPerson0;
    m_displayName = displayName ? displayName : "";
}

void PrintEngineDocPartQt::init()
{
    m_startPage = 1;
    m_endPage = __LAST_PAGE;
    m_adjustment = QPoint(0, 0);
    m_docPageNum = INVALID_PAGE_NUM;
    m_formPageNum = INVALID_PAGE_NUM;
}

// Null empties the name and leaves the sex as it is; only the constructor ties the two together.
void PrintEngineDocPartQt::setFileName(const char* fileName)
{
    m_frbFileName = fileName ? fileName : "";
}

void PrintEngineDocPartQt::setDisplayName(const char* displayName)
{
    if (displayName)
        m_displayName = displayName;
}

void PrintEngineDocPartQt::setcontext(const PeQt::RenderUnitContext& context)
{
    m_context = context;
}

void PrintEngineDocPartQt::setSex(E_Sex sex)
{
    m_sex = sex;
}

void PrintEngineDocPartQt::setPrintRange(long start, long end)
{
    // The start goes first because the end is checked against it. On a new part (1, -1), a call
    // with (5, 3) takes 5 and refuses 3, so the end stays -1; (0, 4) keeps 1 and takes 4.
    if (start > 0)
        m_startPage = start;
    if (end >= m_startPage || end == -1)
        m_endPage = end;
}

void PrintEngineDocPartQt::setDocPageNum(int number)
{
    m_docPageNum = number;
}

void PrintEngineDocPartQt::setFormPageNum(int number)
{
    m_formPageNum = number;
}

void PrintEngineDocPartQt::setAdjustment(QPoint adjustment)
{
    m_adjustment = adjustment;
}

PrintEngineDocumentQt::PrintEngineDocumentQt(const char* displayName)
    : m_displayName(displayName ? displayName : "")
{ }

PrintEngineDocumentQt::PrintEngineDocumentQt(const PrintEngineDocumentQt& other) = default;
PrintEngineDocumentQt& PrintEngineDocumentQt::operator=(const PrintEngineDocumentQt& other) = default;
PrintEngineDocumentQt::~PrintEngineDocumentQt() = default;

void PrintEngineDocumentQt::setDocDisplayName(const char* displayName)
{
    if (displayName)
        m_displayName = displayName;
}

namespace PeQt {

PrintEngineDependendParam::~PrintEngineDependendParam() = default;

PeQtParam::PeQtParam(QPrinter* printer)
    : m_printer(printer)
{ }

// The part is copied. Parts compare by address, so neither this copy nor the one doc() returns
// equals the part passed in.
PrintEngineRtfParam::PrintEngineRtfParam(const std::string& fileName, const PrintEngineDocPartQt& part)
    : m_fileName(fileName)
    , m_part(part)
{ }

FrbPrintSettingsBase::FrbPrintSettingsBase(E_FrbPrintPageSelection, E_FrbPrintPageOrder, bool) { }

FrbPrintSettingsBase::FrbPrintSettingsBase(const FrbPrintSettingsBase& other) = default;
FrbPrintSettingsBase& FrbPrintSettingsBase::operator=(const FrbPrintSettingsBase& other) = default;

// Copies every field, then moves the name over and clears it in the source, since a moved-from
// string has no specified value. The source keeps its other settings.
FrbPrintSettingsBase::FrbPrintSettingsBase(FrbPrintSettingsBase&& other) noexcept
    : FrbPrintSettingsBase(static_cast<const FrbPrintSettingsBase&>(other))
{
    exportFileName = std::move(other.exportFileName);
    other.exportFileName.clear();
}

FrbPrintSettingsBase& FrbPrintSettingsBase::operator=(FrbPrintSettingsBase&& other) noexcept
{
    // Without this test a self-assignment would clear the name.
    if (this != &other) {
        *this = static_cast<const FrbPrintSettingsBase&>(other);
        exportFileName = std::move(other.exportFileName);
        other.exportFileName.clear();
    }
    return *this;
}

FrbPrintSettingsBase::~FrbPrintSettingsBase() = default;

// The type is stored even when the name is null, so PdfFile without a name still counts as PDF
// enabled.
void FrbPrintSettingsBase::setExportToFile(OutputFormat type, const char* fileName)
{
    fileExportType = type;
    exportFileName = fileName ? fileName : "";
}

} // namespace PeQt

// Nothing passed here is stored: both device pointers stay null until the host sets the fields.
FrbPrintDeviceInfoQt::FrbPrintDeviceInfoQt(void*, void*, E_FrbPrintPageSelection, E_FrbPrintPageOrder, bool) { }

FrbPrintDeviceInfoQtPtr::FrbPrintDeviceInfoQtPtr(
    const void*, const void*, E_FrbPrintPageSelection, E_FrbPrintPageOrder, bool)
{ }

FrbPrintDocInfo2Qt::FrbPrintDocInfo2Qt(long first, long last)
    : firstPage(first)
    , lastPage(last)
{ }

// Only the page range is kept, unchecked, unlike in setPrintRange.
FrbPrintDocInfo2Qt::FrbPrintDocInfo2Qt(
    const void*, const void*, E_FrbPrintPageSelection, E_FrbPrintPageOrder, long first, long last, bool)
    : firstPage(first)
    , lastPage(last)
{ }

FrbPrintJobInfo2Qt::FrbPrintJobInfo2Qt(const std::list<PrintEngineDocumentQt>* list)
    : documents(list)
{ }

FrbPrintJobInfo2Qt::FrbPrintJobInfo2Qt(const void*, const void*, E_FrbPrintPageSelection, E_FrbPrintPageOrder,
    const std::list<PrintEngineDocumentQt>* list, bool)
    : documents(list)
{ }

FrbContext::FrbContext()
    : m_formNum(1)
{ }

FrbContext::FrbContext(int formNum, const std::string& contextNodeName)
    : m_formNum(formNum)
    , m_contextNodeName(contextNodeName)
{ }

FrbContext::FrbContext(const FrbContext& other) = default;
FrbContext& FrbContext::operator=(const FrbContext& other) = default;
