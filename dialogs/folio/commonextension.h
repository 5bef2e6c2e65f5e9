#pragma once

#include "datafilesummary.h"

#include <memory>
#include <string>

class IYRNDataFileInfo;
class QString;
class QWidget;
class ScanFileThread;

// The preview side of the file dialog: owns the summary worker, turns a summary into text, and asks
// before a data file is overwritten.
class CommonExtension
{
public:
    // Creates and starts the worker; a failed start leaves the dialog without summaries.
    explicit CommonExtension(IYRNDataFileInfo* dataFileInfo);
    // Stops the worker (it is waited for, see ScanFileThread::stop) and deletes it.
    virtual ~CommonExtension();
    CommonExtension(const CommonExtension&) = delete;
    CommonExtension& operator=(const CommonExtension&) = delete;

    // Sets the preview's row labels for the kind of file shown; the dialog implements it.
    virtual void setKindLabels(int kind);

    ScanFileThread* scanFileThread() const { return m_scanFileThread.get(); }

    // The longer description of a file read through the data manager; empty otherwise. 8-bit text.
    static std::string buildSummaryText(const DataFileSummary& record);
    // Puts width blanks before the first character of every line that is not empty.
    static std::string indentLines(const std::string& text, int width);

    // Asks whether the existing file (8-bit full path) may be replaced; true for Yes.
    bool confirmOverwrite(const std::string& fullPath, const QString& caption, QWidget* owner);
    // Shows what the summary of the file tells, or that nothing more is known.
    void showFileDetails(const std::string& path, const QString& caption, QWidget* owner);

protected:
    // Stops the worker early, before the window it posts to goes away.
    void stopScanFileThread();

private:
    // readNow, with an error of the data manager taken as a failed read.
    bool readSummary(const std::string& path, DataFileSummary& record);

    std::unique_ptr<ScanFileThread> m_scanFileThread;
};
