/*
 * Lays out a document's parts in order through one print interface and reports how far the loading
 * has got. loadDocument() fills the run-time variables and the current file for a part, then calls
 * the layout hook, which reads those variables, so they must be set first. The virtual hooks let a
 * derived class replace the reporting and the layout call while the loop stays the same.
 */
#include "documentprocessor.h"

#include "stringfunctions.h"
#include "yrnfilename.h"

DocumentProcessor::DocumentProcessor()
    : m_printInterface(nullptr)
    , m_renderingDevice(nullptr)
{
    // During construction this call reaches the class's own version, not an override, so the
    // pointer is null until a derived class assigns it.
    m_renderingDevice = createRenderingDevice();
}

DocumentProcessor::~DocumentProcessor() = default;

bool DocumentProcessor::setRootNode(Node* root)
{
    return m_printInterface.setRootNode(root);
}

void DocumentProcessor::setProgressCallback(ProgressCallback callback, void* userData)
{
    m_progressCallback = callback;
    m_progressUserData = userData;
}

IRenderingDevice* DocumentProcessor::createRenderingDevice()
{
    return nullptr;
}

void DocumentProcessor::notifyProgress(const Progress& progress)
{
    if (m_progressCallback)
        m_progressCallback(m_progressUserData, progress);
}

void DocumentProcessor::updateLoadFileProgress(LoadingFileProgress, int) { }

void DocumentProcessor::showErrorMessage(const char*) { }

bool DocumentProcessor::callDisplayPrintPage(const char* frbFile, bool firstPart)
{
    return m_printInterface.displayPrintPage(frbFile, m_renderingDevice, &m_runTimeVars, firstPart, 1, -1, 0);
}

void DocumentProcessor::setCurrentFile(const std::string& frbFile)
{
    m_currentFile = YRNFileName(frbFile).getFullPath();
}

void DocumentProcessor::reportLoadError(const std::string& frbFile)
{
    const std::string text = "Fehler beim Anzeigen des Files: " + frbFile + "\r\n" + m_printInterface.getLastError();
    showErrorMessage(text.c_str());
}

int DocumentProcessor::loadDocument(const PrintEngineDocumentQt& document)
{
    m_textCache.clear();
    updateLoadFileProgress(LoadingBegins, 0);
    m_document = document;
    // Kept as a fraction so that rounding does not add up: three parts are announced at 0, 33 and
    // 66 before the final 100. An empty document gets 0 instead of a division by zero and skips
    // the loop.
    const double step = document.empty() ? 0.0 : 100.0 / double(document.size());
    double percentage = 0;
    int pageCount = 0;
    Progress progress;
    notifyProgress(progress);
    int failures = 0;
    bool first = true;
    for (const PrintEngineDocPartQt& part : m_document) {
        const std::string frbFile = part.getFrbFileName();
        progress.displayName = part.getDisplayName();
        const PeQt::RenderUnitContext context = part.getFrbContext();
        m_runTimeVars.contextNodeName = StringFunctions::toCp1252(context.getContextNodeName());
        m_runTimeVars.formNumber = context.getFormNum();
        m_runTimeVars.person = part.getSex() == SexPerson1 ? 1 : 0;
        m_runTimeVars.fillGridBox = 0;
        setCurrentFile(frbFile);
        notifyProgress(progress);
        const bool ok = callDisplayPrintPage(frbFile.c_str(), first);
        first = false;
        if (ok) {
            updateLoadFileProgress(PartLaidOut, int(percentage));
        } else {
            updateLoadFileProgress(PartFailed, int(percentage));
            // A failed part is counted and reported, but the remaining parts are still laid out.
            ++failures;
            reportLoadError(frbFile);
        }
        // Replaced, not summed: the count is read from the layout result after each part, failed
        // ones included.
        pageCount = m_printInterface.getLayoutResult()->getPageCount();
        percentage += step;
        progress.percentage = int(percentage);
    }
    m_pageCount = pageCount;
    updateLoadFileProgress(failures > 0 ? DoneWithFailures : AllDone, 100);
    progress.percentage = 100;
    notifyProgress(progress);
    return pageCount;
}
