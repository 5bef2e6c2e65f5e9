#pragma once

#include "displayoptions.h"
#include "printrecords.h"

#include <QList>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

struct FrbUserIFAndAcknowledge;
class QPrinter;

namespace PeQt {

class PageItem;
class PageRenderer;
class PrintOutput;

// Which document each page of a print range belongs to, and where in it it stands. Consecutive
// pages with the same document index form one document; the documents are numbered 1, 2, 3 ...
class DocumentNumbering
{
public:
    // Where a page stands in its document.
    struct Place
    {
        int document = 0;
        // From 1.
        int pageInDocument = 0;
        int pagesOfDocument = 0;
        int lastPageOfDocument = 0;
    };

    // The pages from..to of a scene of pageCount pages; documentIndexes holds the document index of
    // each of them, in order.
    DocumentNumbering(int from, int to, int pageCount, const QList<int>& documentIndexes);

    Place placeOf(int page) const;
    // The document of the scene's last page; 0 when the range ends before it.
    int lastDocument() const { return m_lastDocument; }

private:
    int m_from;
    // The document of page from + i, for each page of the range.
    QList<int> m_documents;
    // The first and last position in m_documents of each document, by its number; first is -1
    // for a number that no page has.
    struct Span
    {
        int first = -1;
        int last = -1;
    };
    QList<Span> m_spans;
    int m_lastDocument = 0;
};

// One print run of the preview's pages onto a printer, a PDF file or PNG images: the page range of
// the printer, the job's odd/even selection, A3 sheets that carry two pages side by side, the
// host's progress reports and acknowledgements page by page or document by document, a job of its
// own per page or per document, and a blank page between documents printed on both sides. The
// widget prepares the printer and the scene and hands the run over. GUI thread.
class PrintRun
{
public:
    // How often the host is asked whether to print (FrbUserIFAndAcknowledge::acknowledgeMode, an
    // int). Any other value of the host's field asks nothing: the type holds every int.
    enum AcknowledgeMode : int
    {
        NeverAsk = 0,
        // Every sheet becomes a job of its own.
        AskEachPage = 1,
        // Every document becomes a job of its own.
        AskEachDocument = 2,
    };
    // The host's answers to acknowledgePage; any other value prints.
    enum Answer
    {
        PrintPage = 0,
        SkipPage = 1,
        SkipDocument = 2,
        CancelRun = 3,
        PrintAndStopAsking = 4,
    };

    // The printer takes the whole page; a PDF file or an image is the paper itself and gets no
    // margins. A3 paper takes two pages side by side on a landscape sheet.
    static void preparePrinter(QPrinter& printer);

    // pageByPage: the scene builds each page just before it is printed (a scene laid out for this
    // run alone), so that only one page's items are alive at a time. The printer was prepared.
    PrintRun(
        PageRenderer& scene, bool pageByPage, QPrinter& printer, const PrintJobOptions& options, bool useDocumentIndex);
    ~PrintRun();

    // Called where the run gives the display its options back: at its end and when it is cancelled
    // or fails.
    void setRestoreDisplay(std::function<void()> restore) { m_restoreDisplay = std::move(restore); }

    FrbPrintResultInfo exec(FrbUserIFAndAcknowledge& ui);

private:
    enum class Step
    {
        Print,
        // Print, and ask the host nothing more in this run.
        PrintAndStopAsking,
        SkipPage,
        SkipDocument,
        Cancel,
    };
    // What an acknowledge mode says about one page of the run.
    struct PageRules
    {
        enum class Question
        {
            Ask,
            // The host's last answer holds for this page too.
            KeepAnswer,
            PrintUnasked,
        };
        enum class After
        {
            Nothing,
            RestartJob,
            // Printed on both sides, the next document begins on a sheet of its own.
            SeparateDocuments,
        };
        Question question = Question::KeepAnswer;
        // The answer "skip the page" skips the rest of its document.
        bool skipPageSkipsDocument = false;
        // The page begins a job of its own (and so a new sheet).
        bool newJob = false;
        bool newSheet = false;
        After after = After::Nothing;
    };

    PageItem* pageAt(int page);
    DocumentNumbering numberDocuments(int count);
    QList<QPointer<PageItem>> hidePagesOfRange();
    bool isSelected(const DocumentNumbering::Place& place) const;
    PageRules rulesOf(AcknowledgeMode acknowledgeMode, int page, const DocumentNumbering::Place& place) const;
    Step askHost(const FrbUserIFAndAcknowledge& ui, const PageItem& page, const DocumentNumbering::Place& place,
        const PageRules& rules);
    QRect targetRect(const PageItem& page, bool odd, bool landscapePage) const;
    void render(PageItem& page, const QRect& target, bool landscapePage);
    void restoreDisplay();

    PageRenderer& m_scene;
    const bool m_pageByPage;
    QPrinter& m_printer;
    const bool m_a3;
    const PrintJobOptions m_options;
    const bool m_useDocumentIndex;
    std::function<void()> m_restoreDisplay;
    std::unique_ptr<PrintOutput> m_output;
    // The host's last answer; pages that are not asked about reuse it.
    int m_answer = PrintPage;
    // The range of the run, from 1; the document of the scene's last page, 0 when the range ends before it.
    int m_from = 1;
    int m_to = 0;
    int m_lastDocument = 0;
    int m_pagesPrinted = 0;
    // The last page printed took the left half of an A3 sheet, and the sheet goes on.
    bool m_leftHalfTaken = false;
};

} // namespace PeQt
