#pragma once

#include "renderunit.h"

#include <QPoint>

#include <list>
#include <string>

class QPrinter;

// Records exchanged with the host at the library boundary. All strings are 8-bit (code page 1252).

enum E_FrbPrintResult : int
{
    FrbPrintOk = 0, // printed or exported, at least one page
    FrbPrintNoPages = 1, // done, but there was no page
    FrbPrintNotDone = 3
};

enum E_Sex : int
{
    SexPerson0 = 0,
    SexPerson1 = 1,
    SexNone = 255
};

enum E_FrbPrintPageSelection : int
{
    FrbEvenPages = 0,
    FrbOddPages = 1,
    FrbAllPages = 2
};

enum E_FrbPrintPageOrder : int
{
    FrbDefaultOrder = 0
};

// The outcome of a print or export call.
class PAGEWRIGHT_EXPORT FrbPrintResultInfo
{
public:
    FrbPrintResultInfo();
    FrbPrintResultInfo(const FrbPrintResultInfo& other);
    FrbPrintResultInfo& operator=(const FrbPrintResultInfo& other);
    ~FrbPrintResultInfo();

    E_FrbPrintResult getReturnCode() const { return m_returnCode; }
    operator E_FrbPrintResult() const { return m_returnCode; }
    std::string getErrorMsg() const { return m_errorMessage; }
    int getPrintedPagesCount() const { return m_printedPagesCount; }

    void setReturnCode(E_FrbPrintResult code) { m_returnCode = code; }
    void setPrintedPagesCount(int count) { m_printedPagesCount = count; }

private:
    E_FrbPrintResult m_returnCode;
    std::string m_errorMessage;
    int m_printedPagesCount;
};

// One print description of a document with the values that lay it out.
class PAGEWRIGHT_EXPORT PrintEngineDocPartQt
{
public:
    static const int INVALID_PAGE_NUM;
    static const int __LAST_PAGE;

    // The sex is taken only together with a file name; without one it is 0.
    PrintEngineDocPartQt(const char* frbFileName = nullptr,
        const PeQt::RenderUnitContext& context = PeQt::RenderUnitContext(), E_Sex sex = SexNone,
        const char* displayName = nullptr);

    void setFileName(const char* fileName);
    // Null leaves the name unchanged.
    void setDisplayName(const char* displayName);
    void setcontext(const PeQt::RenderUnitContext& context);
    void setSex(E_Sex sex);
    // A start above 0 is taken; then an end at or after the start in force, or -1, is taken.
    void setPrintRange(long start, long end);
    void setDocPageNum(int number);
    void setFormPageNum(int number);
    void setAdjustment(QPoint adjustment);

    const char* getFrbFileName() const { return m_frbFileName.c_str(); }
    const char* getDisplayName() const { return m_displayName.c_str(); }
    PeQt::RenderUnitContext getFrbContext() const { return m_context; }
    E_Sex getSex() const { return m_sex; }
    long getStartPage() const { return m_startPage; }
    long getEndPage() const { return m_endPage; }
    QPoint getAdjustmentPage() const { return m_adjustment; }
    int getDocPageNum() const { return m_docPageNum; }
    int getFormPageNum() const { return m_formPageNum; }

    // Identity: a part equals only itself; parts are ordered by address.
    bool operator==(const PrintEngineDocPartQt& other) const { return this == &other; }
    bool operator<(const PrintEngineDocPartQt& other) const { return this < &other; }

protected:
    void init();

private:
    std::string m_frbFileName;
    PeQt::RenderUnitContext m_context;
    E_Sex m_sex = SexPerson0;
    long m_startPage = 1;
    long m_endPage = -1;
    QPoint m_adjustment;
    std::string m_displayName;
    int m_docPageNum = -1;
    int m_formPageNum = -1;
};

// A document of the RTF road: a display name and its parts in order.
class PAGEWRIGHT_EXPORT PrintEngineDocumentQt : public std::list<PrintEngineDocPartQt>
{
public:
    explicit PrintEngineDocumentQt(const char* displayName = "");
    PrintEngineDocumentQt(const PrintEngineDocumentQt& other);
    PrintEngineDocumentQt& operator=(const PrintEngineDocumentQt& other);
    virtual ~PrintEngineDocumentQt();

    const char* getDocDisplayName() const { return m_displayName.c_str(); }
    void setDocDisplayName(const char* displayName);
    bool isA3Print() const { return m_a3Print; }
    void setA3Print(bool a3Print) { m_a3Print = a3Print; }

private:
    std::string m_displayName;
    bool m_a3Print = false;
};

namespace PeQt {

// Where a print job goes; the print calls choose their road by the dynamic type.
class PAGEWRIGHT_EXPORT PrintEngineDependendParam
{
public:
    PrintEngineDependendParam() = default;
    virtual ~PrintEngineDependendParam();
};

class PAGEWRIGHT_EXPORT PeQtParam : public PrintEngineDependendParam
{
public:
    explicit PeQtParam(QPrinter* printer);
    QPrinter* printer() const { return m_printer; }

private:
    QPrinter* m_printer;
};

class PAGEWRIGHT_EXPORT PrintEngineRtfParam : public PrintEngineDependendParam
{
public:
    PrintEngineRtfParam(const std::string& fileName, const PrintEngineDocPartQt& part);
    std::string filename() const { return m_fileName; }
    PrintEngineDocPartQt doc() const { return m_part; }

private:
    std::string m_fileName;
    PrintEngineDocPartQt m_part;
};

// Print settings of the print-description interface; the engine defines them for the host and
// reads none of them. The constructor arguments are not stored.
struct PAGEWRIGHT_EXPORT FrbPrintSettingsBase
{
    enum OutputFormat : int
    {
        NoFileExport = 0,
        PdfFile = 1,
        RtfFile = 2
    };

    FrbPrintSettingsBase(E_FrbPrintPageSelection selection = FrbAllPages, E_FrbPrintPageOrder order = FrbDefaultOrder,
        bool flag = false);
    FrbPrintSettingsBase(const FrbPrintSettingsBase& other);
    FrbPrintSettingsBase& operator=(const FrbPrintSettingsBase& other);
    FrbPrintSettingsBase(FrbPrintSettingsBase&& other) noexcept;
    FrbPrintSettingsBase& operator=(FrbPrintSettingsBase&& other) noexcept;
    ~FrbPrintSettingsBase();

    std::string getExportFileName() const { return exportFileName; }
    OutputFormat getFileExportType() const { return fileExportType; }
    // For the host: the engine never reads it. Whether a print run writes a PDF file or PNG images is
    // decided by the printer's output format and file name alone.
    bool isPrintToPDFEnabled() const { return fileExportType == PdfFile; }
    bool isPrintToRTFEnabled() const { return fileExportType == RtfFile; }
    void setExportToFile(OutputFormat type, const char* fileName);

    // Three flags of the host's own; the engine neither reads nor sets them.
    bool flag1 = false;
    bool flag2 = false;
    bool flag3 = false;
    E_FrbPrintPageSelection pageSelection = FrbAllPages;
    E_FrbPrintPageOrder pageOrder = FrbDefaultOrder;
    uint32_t furtherSettings[4] = { 0, 0, 0, 0 };
    std::string exportFileName;
    OutputFormat fileExportType = NoFileExport;
};

} // namespace PeQt

struct PAGEWRIGHT_EXPORT FrbPrintDeviceInfoQt : PeQt::FrbPrintSettingsBase
{
    FrbPrintDeviceInfoQt(void* device = nullptr, void* secondDevice = nullptr,
        E_FrbPrintPageSelection selection = FrbAllPages, E_FrbPrintPageOrder order = FrbDefaultOrder,
        bool flag = false);

    void* device = nullptr;
    void* secondDevice = nullptr;
};

struct PAGEWRIGHT_EXPORT FrbPrintDeviceInfoQtPtr : PeQt::FrbPrintSettingsBase
{
    FrbPrintDeviceInfoQtPtr(const void* device = nullptr, const void* secondDevice = nullptr,
        E_FrbPrintPageSelection selection = FrbAllPages, E_FrbPrintPageOrder order = FrbDefaultOrder,
        bool flag = false);

    const void* device = nullptr;
    const void* secondDevice = nullptr;
};

struct PAGEWRIGHT_EXPORT FrbPrintDocInfo2Qt : FrbPrintDeviceInfoQtPtr
{
    FrbPrintDocInfo2Qt(long firstPage, long lastPage);
    FrbPrintDocInfo2Qt(const void* device = nullptr, const void* secondDevice = nullptr,
        E_FrbPrintPageSelection selection = FrbAllPages, E_FrbPrintPageOrder order = FrbDefaultOrder,
        long firstPage = 1, long lastPage = -1, bool flag = false);

    long firstPage = 1;
    long lastPage = -1;
};

struct PAGEWRIGHT_EXPORT FrbPrintJobInfo2Qt : FrbPrintDeviceInfoQtPtr
{
    explicit FrbPrintJobInfo2Qt(const std::list<PrintEngineDocumentQt>* documents);
    FrbPrintJobInfo2Qt(const void* device = nullptr, const void* secondDevice = nullptr,
        E_FrbPrintPageSelection selection = FrbAllPages, E_FrbPrintPageOrder order = FrbDefaultOrder,
        const std::list<PrintEngineDocumentQt>* documents = nullptr, bool flag = false);

    const std::list<PrintEngineDocumentQt>* documents = nullptr;
};

class PAGEWRIGHT_EXPORT FrbContext
{
public:
    FrbContext();
    FrbContext(int formNum, const std::string& contextNodeName);
    FrbContext(const FrbContext& other);
    FrbContext& operator=(const FrbContext& other);

    int getFormNum() const { return m_formNum; }
    const std::string& getContextNodeName() const { return m_contextNodeName; }

private:
    int m_formNum;
    std::string m_contextNodeName;
};
