#include "printrun.h"

#include "frbuserif.h"
#include "pageitem.h"
#include "pagerenderer.h"
#include "printerhelpers.h"
#include "printoutput.h"

#include <QPointer>
#include <QPrinter>
#include <QScopeGuard>

#include <algorithm>

namespace PeQt {

namespace {

// A portrait page printed on a landscape sheet (or the other way round) is turned and scaled from
// the short side of A4 to its long side: 297 / 210.
constexpr double a4LongSideToShortSide = 1.4142857142857144;
static_assert(a4LongSideToShortSide == 297.0 / 210.0);
// An A3 sheet carries two pages side by side, each on one half of its width.
constexpr double halfSheet = 0.5;
// Layout units (10 micrometres) in a millimetre.
constexpr double layoutUnitsPerMillimetre = 100;
// The name of the progress report that closes a run.
constexpr char finalReportName[] = "title";
// The answer of reportProgress that cancels the run.
constexpr int cancelProgress = 1;

FrbPrintResultInfo result(E_FrbPrintResult code, int pagesCount)
{
    FrbPrintResultInfo info;
    info.setPrintedPagesCount(pagesCount);
    info.setReturnCode(code);
    return info;
}

// A3 paper carries two pages side by side; a run never changes the printer's paper.
bool isA3(const QPrinter& printer)
{
    return printer.pageLayout().pageSize().id() == QPageSize::A3;
}

} // namespace

DocumentNumbering::DocumentNumbering(int from, int to, int pageCount, const QList<int>& documentIndexes)
    : m_from(from)
{
    // A change of the index begins the next document, so every document is one run of pages.
    // Document 0 exists only when the range begins with pages of index -1.
    int previous = -1;
    int counter = 0;
    m_documents.reserve(documentIndexes.size());
    for (const int index : documentIndexes) {
        if (index != previous)
            ++counter;
        previous = index;
        const int position = int(m_documents.size());
        m_documents.append(counter);
        if (m_spans.size() <= counter)
            m_spans.resize(counter + 1);
        Span& span = m_spans[counter];
        if (span.first < 0)
            span.first = position;
        span.last = position;
    }
    m_lastDocument = to == pageCount && pageCount > 0 && !m_documents.isEmpty() ? m_documents.last() : 0;
}

DocumentNumbering::Place DocumentNumbering::placeOf(int page) const
{
    Place place;
    place.document = m_documents.value(page - m_from);
    place.lastPageOfDocument = page;
    const Span span = m_spans.value(place.document);
    if (span.first < 0)
        return place;
    place.pagesOfDocument = span.last - span.first + 1;
    place.pageInDocument = std::clamp(page - (m_from + span.first) + 1, 0, place.pagesOfDocument);
    place.lastPageOfDocument = std::max(page, m_from + span.last);
    return place;
}

void PrintRun::preparePrinter(QPrinter& printer)
{
    printer.setFullPage(true);
    // The margins that fitting a page to a real printer subtracts are those of its device; a PDF
    // file keeps the positions of the layout.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setPageOrientation(isA3(printer) ? QPageLayout::Landscape : QPageLayout::Portrait);
}

PrintRun::PrintRun(
    PageRenderer& scene, bool pageByPage, QPrinter& printer, const PrintJobOptions& options, bool useDocumentIndex)
    : m_scene(scene)
    , m_pageByPage(pageByPage)
    , m_printer(printer)
    , m_a3(isA3(printer))
    , m_options(options)
    , m_useDocumentIndex(useDocumentIndex)
{ }

PrintRun::~PrintRun() = default;

void PrintRun::restoreDisplay()
{
    if (m_restoreDisplay)
        m_restoreDisplay();
}

PageItem* PrintRun::pageAt(int page)
{
    if (!m_pageByPage)
        return m_scene.getPage(page);
    m_scene.showPages(page, page);
    return m_scene.getPage(1);
}

DocumentNumbering PrintRun::numberDocuments(int count)
{
    QList<int> indexes;
    for (int p = m_from; p <= m_to; ++p) {
        const PageItem* page = m_scene.getPage(p);
        indexes.append(m_useDocumentIndex && page ? page->property("documentIndex").toInt() : 1);
    }
    return DocumentNumbering(m_from, m_to, count, indexes);
}

// While one page of the range is rendered, the others are hidden: they are hidden once here and
// only the page being rendered is shown, so that each rendering walks that page's items only.
// Returns the pages hidden here, to be shown again when the run ends.
QList<QPointer<PageItem>> PrintRun::hidePagesOfRange()
{
    QList<QPointer<PageItem>> hidden;
    for (int p = m_from; p <= m_to; ++p) {
        PageItem* item = m_scene.getPage(p);
        if (item && item->isVisible()) {
            item->hide();
            hidden.append(item);
        }
    }
    return hidden;
}

// The job's odd/even selection; on A3 it looks at sheets: the pages of the sheets 1, 3, 5 ... count as odd.
bool PrintRun::isSelected(const DocumentNumbering::Place& place) const
{
    const int pageInDocument = place.pageInDocument;
    const bool odd = m_a3 ? (pageInDocument % 4 == 1 || pageInDocument % 4 == 2) : pageInDocument % 2 == 1;
    const int selection = m_options.pageSelection();
    return !((selection == PrintJobOptions::EvenPages && odd) || (selection == PrintJobOptions::OddPages && !odd));
}

// Each acknowledge mode's rules for a page of the run: whether the host is asked about it,
// whether it begins a new sheet, and what follows it.
PrintRun::PageRules PrintRun::rulesOf(
    AcknowledgeMode acknowledgeMode, int page, const DocumentNumbering::Place& place) const
{
    const bool odd = place.pageInDocument % 2 == 1;
    // An A3 sheet carries a page of odd number on its left half and the next page on its right half.
    const bool beginsSheet = !m_a3 || odd;
    const bool endsSheet = !m_a3 || !odd;
    const bool lastPageOfDocument = place.pageInDocument == place.pagesOfDocument;
    const bool lastDocument = place.document == m_lastDocument;
    PageRules rules;
    switch (acknowledgeMode) {
    case AskEachDocument:
        // Every document is a job of its own, begun on a sheet of its own. The host is asked on
        // its first page; the answer holds for the whole document.
        rules.question = place.pageInDocument == 1 ? PageRules::Question::Ask : PageRules::Question::KeepAnswer;
        rules.skipPageSkipsDocument = true;
        rules.newSheet = place.pageInDocument != 1 && beginsSheet;
        if (lastPageOfDocument && !lastDocument)
            rules.after = PageRules::After::RestartJob;
        break;
    case AskEachPage:
        // Every sheet is a job of its own. On A3 the page on the left half of a sheet is printed
        // without asking; the host is asked about the page on the right half.
        rules.question = m_a3 && odd ? PageRules::Question::PrintUnasked : PageRules::Question::Ask;
        // A left half goes onto a sheet of its own when the left half of the current sheet is
        // taken: its right half was skipped, or the page before ended a document of odd length.
        rules.newJob = m_a3 && odd && m_leftHalfTaken;
        if (page != m_to && endsSheet)
            rules.after = PageRules::After::RestartJob;
        break;
    case NeverAsk:
    default:
        // Never asked, also for a mode the host's field holds that is none of the known ones.
        // One job: every sheet after the first printed one is a new sheet; printed on both sides,
        // a document that ends on the front of a sheet leaves the back of that sheet blank.
        rules.newSheet = page > m_from && m_pagesPrinted > 0 && beginsSheet;
        if (lastPageOfDocument && odd && !lastDocument && !m_a3)
            rules.after = PageRules::After::SeparateDocuments;
        break;
    }
    return rules;
}

// Tells the host of the page and, as the rules say, asks it whether to print.
PrintRun::Step PrintRun::askHost(const FrbUserIFAndAcknowledge& ui, const PageItem& page,
    const DocumentNumbering::Place& place, const PageRules& rules)
{
    if (!ui.userIF)
        return Step::Print;
    const QByteArray name = page.property("displayName").toString().toLatin1();
    if (ui.userIF->reportProgress(
            name.constData(), place.pageInDocument, place.pagesOfDocument, place.document, m_lastDocument)
        == cancelProgress)
        return Step::Cancel;
    if (rules.question == PageRules::Question::Ask)
        m_answer = ui.userIF->acknowledgePage(name.constData(), place.pageInDocument, place.pagesOfDocument);
    else if (rules.question == PageRules::Question::PrintUnasked)
        m_answer = PrintPage;
    if (m_answer == SkipPage && rules.skipPageSkipsDocument)
        m_answer = SkipDocument;
    switch (m_answer) {
    case SkipPage:
        return Step::SkipPage;
    case SkipDocument:
        return Step::SkipDocument;
    case CancelRun:
        return Step::Cancel;
    case PrintAndStopAsking:
        return Step::PrintAndStopAsking;
    default:
        return Step::Print;
    }
}

// The printer's full page in device pixels, on A3 the half of the sheet that the page takes. When
// the options place images and the page's items reach beyond the printer's printable area, the page
// is fitted into that area.
QRect PrintRun::targetRect(const PageItem& page, bool odd, bool landscapePage) const
{
    const QPageLayout layout = m_printer.pageLayout();
    QRect target = layout.fullRectPixels(m_printer.resolution());
    target.moveTo(0, 0);
    if (m_a3) {
        const int half = int(target.width() * halfSheet);
        target = QRect(odd ? 0 : half, 0, half, int(target.height()));
    }
    if (m_options.imageMode() == LayoutEngineOptions::NoImages)
        return target;
    QRectF paintRect = layout.paintRect(QPageLayout::Millimeter);
    if (landscapePage)
        paintRect.setSize(paintRect.size().transposed());
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    paintRect.adjust(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    paintRect = QRectF(paintRect.x() * layoutUnitsPerMillimetre, paintRect.y() * layoutUnitsPerMillimetre,
        paintRect.width() * layoutUnitsPerMillimetre, paintRect.height() * layoutUnitsPerMillimetre);
    const QRect items = m_scene.getPrintableItemsRect(&page).translated(paintRect.topLeft()).toRect();
    if (!paintRect.contains(QRectF(items))) {
        const QMargins pixels = layout.marginsPixels(m_printer.resolution());
        const QPoint corner = target.topLeft();
        target = target.marginsRemoved(pixels);
        target.moveTo(m_a3 ? corner : QPoint(0, 0));
    }
    return target;
}

// Draws the page into the target; a page whose orientation the sheet does not have is turned.
void PrintRun::render(PageItem& page, const QRect& target, bool landscapePage)
{
    QPainter& painter = m_output->painter();
    const QRectF source = page.mapRectToScene(page.boundingRect());
    const bool printerLandscape = m_printer.pageLayout().orientation() == QPageLayout::Landscape;
    if (m_a3 || printerLandscape == landscapePage) {
        m_scene.renderPage(&painter, target, source, &page);
        return;
    }
    painter.save();
    painter.translate(target.bottomLeft());
    painter.scale(a4LongSideToShortSide, a4LongSideToShortSide);
    painter.rotate(-90);
    m_scene.renderPage(&painter, target, source, &page);
    painter.restore();
}

FrbPrintResultInfo PrintRun::exec(FrbUserIFAndAcknowledge& ui)
{
    m_output = PrintOutput::forPrinter(m_printer);

    const int count = m_pageByPage ? m_scene.pageCount() : m_scene.pageItemCount();
    m_from = std::max(m_printer.fromPage(), 1);
    m_to = m_printer.toPage() != 0 && m_printer.toPage() < count ? m_printer.toPage() : count;
    const DocumentNumbering documents = numberDocuments(count);
    m_lastDocument = documents.lastDocument();

    // All pages hidden for the run are shown again when it ends, however it ends.
    const QList<QPointer<PageItem>> hiddenPages = hidePagesOfRange();
    const auto showPagesAtEnd = qScopeGuard([&hiddenPages] {
        for (const QPointer<PageItem>& item : hiddenPages) {
            if (item)
                item->show();
        }
    });

    // The host cancelled: the job is aborted and nothing of the run is kept.
    auto cancelRun = [&] {
        abortPrinter(&m_printer);
        m_output->discard();
        restoreDisplay();
        return result(FrbPrintNotDone, m_pagesPrinted);
    };
    auto failRun = [&] {
        m_output->discard();
        restoreDisplay();
        return result(FrbPrintNotDone, m_pagesPrinted);
    };

    for (int p = m_from; p <= m_to; ++p) {
        PageItem* const page = pageAt(p);
        if (!page)
            continue;
        const bool landscapePage = page->pageLayout() == Qt::Horizontal;
        if (!m_a3)
            m_printer.setPageOrientation(landscapePage ? QPageLayout::Landscape : QPageLayout::Portrait);

        const DocumentNumbering::Place place = documents.placeOf(p);
        if (!isSelected(place))
            continue;

        PageRules rules = rulesOf(AcknowledgeMode(ui.acknowledgeMode), p, place);
        const Step step = askHost(ui, *page, place, rules);
        if (step == Step::Cancel)
            return cancelRun();
        if (step == Step::SkipPage)
            continue;
        if (step == Step::SkipDocument) {
            p = place.lastPageOfDocument;
            continue;
        }
        if (step == Step::PrintAndStopAsking) {
            // The host wants no more questions: from this page on the run is one that never asks.
            ui.acknowledgeMode = NeverAsk;
            rules = rulesOf(NeverAsk, p, place);
        }

        if (rules.newJob)
            m_output->restartJob();
        // The output begins with the first page that is printed: a run that prints nothing leaves a
        // file at the output path as it was.
        if (!m_output->beginPage(rules.newSheet))
            return failRun();
        const bool odd = place.pageInDocument % 2 == 1;
        const QRect target = targetRect(*page, odd, landscapePage);
        const bool wasHidden = hiddenPages.contains(page);
        page->show();
        render(*page, target, landscapePage);
        if (wasHidden)
            page->hide();
        if (!m_output->endPage(place.pageInDocument))
            return failRun();
        ++m_pagesPrinted;
        m_leftHalfTaken = m_a3 && odd && rules.after == PageRules::After::Nothing;

        if (rules.after == PageRules::After::RestartJob)
            m_output->restartJob();
        else if (rules.after == PageRules::After::SeparateDocuments)
            m_output->separateDocuments();
    }

    restoreDisplay();
    if (ui.userIF && ui.userIF->reportProgress(finalReportName, 1, 1, 1, 1) == cancelProgress)
        return cancelRun();
    if (!m_output->finish())
        return result(FrbPrintNotDone, m_pagesPrinted);
    return result(count != 0 ? FrbPrintOk : FrbPrintNoPages, count);
}

} // namespace PeQt
