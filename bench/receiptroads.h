// The roads a receipt's file takes in the receipt manager, run as it runs them, for the benchmarks that
// time them: each writes what it makes into the scratch folder given.
#pragma once

#include "imageprinter.h"
#include "pdfconverter.h"
#include "previewgeneratorimage.h"

#include <QFileInfo>
#include <QPrinter>
#include <QString>

namespace ReceiptRoads {

// The large preview; true when it was made.
inline bool preview(const QString& file, const QString& scratch)
{
    const QString target = scratch + QStringLiteral("/preview.png");
    PreviewGeneratorImage generator(
        QStringLiteral("{1}"), DcPreviewManager::PreviewLarge, QSize(600, 900), file, target);
    generator.generate();
    return QFileInfo::exists(target);
}

// The import into a PDF; true when it was taken.
inline bool import(const QString& file, const QString& scratch)
{
    PdfConverter converter;
    return !converter.makePdf({ file }, scratch + QStringLiteral("/import.pdf")).isEmpty();
}

// The print into a PDF printer at the resolution given; true when every picture was printed.
inline bool print(const QString& file, const QString& scratch, int dotsPerInch)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(dotsPerInch);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(scratch + QStringLiteral("/print.pdf"));
    ImagePrinter job(&printer);
    return job.printFile(file, true, false) && job.refusedPictures().isEmpty();
}

} // namespace ReceiptRoads
