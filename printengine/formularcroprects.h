#pragma once

#include "pagewrightglobal.h"

#include <QPixmap>
#include <QPrinter>
#include <QRect>
#include <QString>

// Crop rectangles of form pictures (PDF files in the "frw" folder): which part of the picture's A4
// page holds the form, in 10 micrometre units. Stored per picture name in "FormularCropRects.ini"
// in the picture folder, with fixed fallbacks for the standard grids; can be computed from the
// picture. GUI thread.
class PAGEWRIGHT_EXPORT FormularCropRects
{
public:
    explicit FormularCropRects(const QString& path = QString());
    FormularCropRects(const FormularCropRects& other) = default;
    FormularCropRects(FormularCropRects&& other) = default;
    FormularCropRects& operator=(const FormularCropRects& other) = default;
    FormularCropRects& operator=(FormularCropRects&& other) = default;

    // The name in upper case followed by "Rect".
    QString makeKey(const QString& name) const;
    // The override, else the stored, else the fallback rectangle; a null rectangle when none.
    QRect readCropRect(const QString& name);
    void writeCropRect(const QString& name, const QRect& rect);
    bool isWritable();
    QString getFileName() const { return path; }
    QString iniFileName() const { return iniPath; }
    // The content box of the PDF's first page in layout units; null when it cannot be read.
    QRect computeCropRect(const QString& pdfFile);

private:
    QString path;
    QString iniPath;
};

// Renders the first page of a PDF (or any picture Qt reads) on white: 596 x 842 pixels (842 x 596
// for landscape) times the scale, or the size of a non-null size rectangle. False, pixmap
// untouched, when the file holds no picture.
PAGEWRIGHT_EXPORT bool qiv_pdf2Pixmap(
    const QString& file, QPixmap& out, double scale, int landscape, const QRect& size);
// The box of what is not background in the pixmap. An edge in row or column 0 counts as not found.
void pixmapContentRect(const QPixmap& pixmap, QRect& out);
QRect scaleRect(const QRect& rect, double factor);

// The PDF export of the original platform; every member does nothing.
class PAGEWRIGHT_EXPORT QIV_WIN_PDFExport : public QPrinter
{
public:
    QIV_WIN_PDFExport();
    void open() { }
    void close() { }
    void save(const QString&) { }
    bool newPage() override;
    int getError() const { return m_error; }
    static bool setPdfDocumentInfoKeywords(const QString& keywords, const QString& value);

private:
    int m_error = 0;
};
