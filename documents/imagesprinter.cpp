/*
 * Prints several files through one ImagePrinter and passes its page progress on with the file's
 * name added.
 */
#include "imagesprinter.h"

#include "imageprinter.h"
#include "pictureheader.h"

#include <QPrinter>

ImagesPrinter::ImagesPrinter(QPrinter* printer)
    : m_printer(printer)
{ }

int ImagesPrinter::pageCount(const QString& path)
{
    // Only how many: a PDF is loaded by the plug-in's helper within its bound, nothing of its pages read.
    return PictureHeader(path, PictureHeader::Scope::Count).count();
}

bool ImagesPrinter::printFiles(const QStringList& files)
{
    // Shared by all files, because its construction begins painting on the printer and its
    // destruction ends it.
    ImagePrinter printer(m_printer);
    connect(&printer, &ImagePrinter::progress, this, &ImagesPrinter::slot_progress);
    bool anyPrinted = false;
    bool allPrinted = true;
    for (const QString& file : files) {
        if (anyPrinted && m_printer)
            m_printer->newPage();
        // Set before printing, since slot_progress reads it while printImages runs.
        m_currentFile = file;
        const bool printed = printer.printImages(file);
        anyPrinted = anyPrinted || printed;
        allPrinted = allPrinted && printed;
    }
    // One missing file makes this false, yet the files after it are still printed.
    return allPrinted;
}

void ImagesPrinter::slot_progress(int maxPages, int currentPage)
{
    emit progress(m_currentFile, maxPages, currentPage);
}
