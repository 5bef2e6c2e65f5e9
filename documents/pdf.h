#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>

// Access to the PDF image-format plug-in "imageformats/libpdf" (or its debug build "libpdfd"),
// looked up in the application's library paths: its text search, called by name, and the pages of a
// PDF read through the image reader. The plug-in is loaded once and kept for the process; a failed
// load is tried again at the next call. GUI thread only.
class Pdf : public QObject
{
    Q_OBJECT

public:
    Pdf() = default;

    static bool isAvailable();
    // Whether Qt's image reader reads PDF files through our plug-in: the first image plug-in for the
    // format "pdf" in the order of the application's library paths is ours, as Qt takes the first it
    // finds (the paths put first before the first picture is read, PluginFolders::putFirst). False
    // where no plug-in reads PDF files or another one (Qt's own, which reads a PDF in the caller's
    // process) would be taken: the installation is incomplete. Any thread; nothing is loaded.
    static bool pluginFound();
    static QStringList findText(const QString& fileName, const QRegularExpression& expression);
    static QMap<QString, QRectF> findText(const QString& fileName, const QString& text);
    static QList<QPair<QString, QRect>> findTextRects(const QString& fileName);
    // The number of images the image reader sees in the file; 0 when it cannot read it.
    static int pageCount(const QString& fileName);
    // Image number page (from 0) of the file; null when there is none.
    static QPixmap page(const QString& fileName, int page);
    // Has the plug-in start the helper that draws PDF pages now, so that the first page read later
    // does not wait for its start.
    static void startPageHelper();

private:
    static QObject* loadPlugin();
    static QObject*& instance();
};
