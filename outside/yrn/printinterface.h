#pragma once

#include "irenderingdevice.h"
#include "layoutdescription.h"
#include "pagelayout.h"

#include <string>

class Node;
class QObject;

// The data manager's print interface: lays out print descriptions (our JSON format, see
// layoutdescription.h) over the data tree, asking a rendering device for sizes, and keeps the
// pages of all calls since the last fresh start. File names and error texts are code page 1252;
// relative file names are completed through the file-name service (directory symbols allowed).
class PrintInterface
{
public:
    // The run-time values of one layout call, filled by the caller for each description.
    struct RunTimeVars
    {
        int formNumber = 0;
        int imageMode = 0; // 1 when pictures are drawn
        int person = 0; // 0 or 1
        unsigned char boldFontInForm = 0;
        unsigned char imageModeNot2 = 0;
        std::string contextNodeName;
        unsigned char fillGridBox = 0;
        unsigned char fillGridBoxSecond = 0;
    };

    struct RenderFileInfo
    {
        const char* fileName = nullptr;
        IRenderingDevice* device = nullptr;
        RunTimeVars* vars = nullptr;
        bool append = false; // keep the pages laid out so far
        bool flag = true;
        int number = 1;
    };

    explicit PrintInterface(QObject* parent = nullptr);
    PrintInterface(const PrintInterface&) = delete;
    PrintInterface& operator=(const PrintInterface&) = delete;
    ~PrintInterface();

    // The data tree that placeholders read; not owned. False for null.
    bool setRootNode(Node* root);
    Node* rootNode() const { return m_root; }

    // Lays out the description's pages firstPage .. lastPage (1 and -1: all) and adds them to the
    // result; firstUnit starts a fresh result. offset is added to the printed page numbers.
    // False, result unchanged, when the file is missing or no valid description.
    bool displayPrintPage(const char* frbFile, IRenderingDevice* device, RunTimeVars* vars, bool firstUnit,
        int firstPage, int lastPage, int pageNumberOffset);
    // Lays out all pages of the description; info.append keeps the pages laid out so far.
    bool renderFile(const RenderFileInfo& info);

    // The pages of the calls so far; owned by the interface.
    LayoutedPages* getLayoutResult() { return &m_result; }
    // The error of the last failed call, code page 1252; empty after a call that succeeded.
    std::string getLastError() const { return m_lastError; }

    // No description produces more pages than this in one call.
    static constexpr int maximumPages = 20000;

private:
    bool layout(const char* frbFile, IRenderingDevice* device, RunTimeVars* vars, bool fresh, int firstPage,
        int lastPage, int pageNumberOffset);
    bool fail(const QString& error);

    Node* m_root = nullptr;
    LayoutedPages m_result;
    std::string m_lastError;
};
