#pragma once

#include "pagewrightglobal.h"
#include "printinterface.h"
#include "printrecords.h"

#include <string>

class Node;

// Lays out a whole document, part after part, through its own print interface and tells a
// derived class how the loading goes. The derived class supplies the rendering device. GUI thread.
// The class stays inside the library; the two members a host calls on the RTF export derived from
// it are exported.
class DocumentProcessor
{
public:
    enum LoadingFileProgress
    {
        LoadingBegins = 0,
        PartLaidOut = 1,
        PartFailed = 2,
        AllDone = 3,
        DoneWithFailures = 4
    };

    struct Progress
    {
        int percentage = 0;
        std::string displayName;
    };
    using ProgressCallback = void (*)(void* userData, const Progress& progress);

    DocumentProcessor();
    DocumentProcessor(const DocumentProcessor&) = delete;
    DocumentProcessor& operator=(const DocumentProcessor&) = delete;
    virtual ~DocumentProcessor();

    PAGEWRIGHT_EXPORT bool setRootNode(Node* root);
    // Lays out all parts; answers the page count of the layout result after the last part.
    PAGEWRIGHT_EXPORT int loadDocument(const PrintEngineDocumentQt& document);
    void setProgressCallback(ProgressCallback callback, void* userData);
    int pageCount() const { return m_pageCount; }
    const std::string& currentFile() const { return m_currentFile; }

protected:
    virtual IRenderingDevice* createRenderingDevice();
    virtual void notifyProgress(const Progress& progress);
    virtual void updateLoadFileProgress(LoadingFileProgress state, int percent);
    virtual void showErrorMessage(const char* text);
    virtual bool callDisplayPrintPage(const char* frbFile, bool firstPart);

    void setCurrentFile(const std::string& frbFile);
    void reportLoadError(const std::string& frbFile);

    PrintInterface m_printInterface;
    PrintInterface::RunTimeVars m_runTimeVars;
    IRenderingDevice* m_renderingDevice;
    PrintEngineDocumentQt m_document;
    int m_pageCount = 0;
    std::string m_textCache;
    std::string m_currentFile;
    ProgressCallback m_progressCallback = nullptr;
    void* m_progressUserData = nullptr;
};
