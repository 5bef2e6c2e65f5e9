#pragma once

#include <QImage>
#include <QPainter>
#include <QString>

#include <memory>
#include <vector>

class PendingFile;
class QPdfWriter;
class QPrinter;
class RunFolder;

namespace PeQt {

class CheckedFile;

// The name of the print engine's run folders beside its files (RunFolder, outputfile.h): a later run
// over the same output removes what a killed one left.
inline QString runFolderOwner()
{
    return QStringLiteral("pagewright");
}

// Where the pages of a print run go: onto the printer (paper), into a PDF file or into one PNG
// image per page. The run paints each page with painter() between beginPage and endPage and tells the
// output where its jobs and documents end; the output decides what that means for its device.
// Files are written in a folder of the run's own beside the output (RunFolder, PendingFile) and
// moved over the names the host gave only when the run ends well: a run that fails or is cancelled
// leaves every file already at such a name as it was and no new one, and so does a killed run
// unless it dies while its files are moved. A killed run leaves its folder behind; the next run
// over the same output removes it. A symbolic link at an output name stays: the file it names gets
// the output, written through a folder of the run's own beside that file (FileFunctions::fileToReplace
// decides which links are followed).
class PrintOutput
{
public:
    // A printer whose output is a PDF file whose name does not end in "pdf" (case-sensitive: "Bericht.PDF"
    // too) writes PNG images.
    static std::unique_ptr<PrintOutput> forPrinter(QPrinter& printer);

    virtual ~PrintOutput();

    QPainter& painter() { return m_painter; }

    // Makes the device ready for the next page, on a new sheet of paper when asked (an image is a
    // sheet of its own); false when it cannot be painted on.
    virtual bool beginPage(bool newSheet) = 0;
    // The page is painted: false when it could not be kept.
    virtual bool endPage(int pageInDocument) = 0;
    // The host wants a job of its own per page or per document.
    virtual void restartJob() = 0;
    // Printed on both sides, the next document begins on a sheet of its own.
    virtual void separateDocuments() = 0;
    // A normal end: finishes the job, drops it when nothing was painted since it began, and moves
    // the files into place. False when the output could not be completed: every file that was at
    // an output name is then as it was, and no new file is left.
    virtual bool finish() = 0;
    // A cancelled or failed run: nothing of it is kept, every file it would have replaced stays.
    virtual void discard() = 0;

protected:
    explicit PrintOutput(QPrinter& printer);

    QPrinter& m_printer;
    // The printer's output file name as the host gave it.
    const QString m_outputName;
    QPainter m_painter;
};

// The printer itself: paper. A real printer closes its spooled job and opens the next on a restart.
class PrinterOutput : public PrintOutput
{
public:
    explicit PrinterOutput(QPrinter& printer);
    ~PrinterOutput() override;

    bool beginPage(bool newSheet) override;
    bool endPage(int pageInDocument) override;
    void restartJob() override;
    void separateDocuments() override;
    bool finish() override;
    void discard() override;

private:
    // Pages painted since the current job began.
    int m_pagesSinceRestart = 0;
};

// A PDF file, painted by a PDF writer of the output's own onto a file in the run's folder, with
// the printer's page layout, resolution, title and creator; the printer itself is left as it is.
// The file is checked, flushed and synced when the run ends well, then moved onto the output name.
// A PDF file cannot be restarted without losing what it holds, so it goes on on a new page.
class PdfFileOutput : public PrintOutput
{
public:
    explicit PdfFileOutput(QPrinter& printer);
    ~PdfFileOutput() override;

    bool beginPage(bool newSheet) override;
    bool endPage(int pageInDocument) override;
    void restartJob() override;
    void separateDocuments() override;
    bool finish() override;
    void discard() override;

private:
    void takePrinterLayout();
    bool newPage();

    std::unique_ptr<RunFolder> m_staging;
    std::unique_ptr<PendingFile> m_pdfFile;
    std::unique_ptr<CheckedFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    bool m_pendingNewPage = false;
    // A new page could not be begun: the file cannot be complete.
    bool m_failed = false;
};

// One PNG image per page, of that page's size and orientation, named after the printer's output
// file name (see pageFileName). Each page's image is written into the run's folder when the page
// is complete; all of them are moved onto their names when the run ends well, or none.
class PngOutput : public PrintOutput
{
public:
    explicit PngOutput(QPrinter& printer);
    ~PngOutput() override;

    bool beginPage(bool newSheet) override;
    bool endPage(int pageInDocument) override;
    void restartJob() override { }
    void separateDocuments() override { }
    bool finish() override;
    void discard() override;

    // The file of one page: every ".png" of the file name (not of its folders) becomes "_<n>.png";
    // a file name without it gets "_<n>" before its suffix, or "_<n>.png" when it has none.
    static QString pageFileName(const QString& outputName, int pageInDocument);

private:
    RunFolder* stagingFolderFor(const QString& file);

    QImage m_image;
    // One for each folder that pages go to (links at the pages' names may name files elsewhere).
    std::vector<std::unique_ptr<RunFolder>> m_staging;
    int m_pagesWritten = 0;
    // In the order the pages were first written; a later page of the same name replaces the earlier.
    std::vector<std::unique_ptr<PendingFile>> m_pages;
};

} // namespace PeQt
