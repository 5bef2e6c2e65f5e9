#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Turns one PDF file or one or more image files into a single PDF file: a PDF (suffix "pdf") is
// copied, images are rendered one page per image (every frame of a multi-image file), each page the
// size of its image. Progress is reported per page. Called on the window's thread, the pictures are
// decoded, converted and written on a thread of their own while the window is served; the call
// returns when the file is complete.
class QPainter;
class QPdfWriter;

class PdfConverter : public QObject
{
    Q_OBJECT

public:
    explicit PdfConverter(QObject* parent = nullptr);
    ~PdfConverter() override;

    // The path of the PDF written (the target, or the default name when the target is empty);
    // empty on failure, in which case nothing is left at the output path that this call wrote.
    QString makePdf(const QStringList& files, const QString& target);
    // "<complete base name of the first file>.pdf", or "… (<n> Seiten).pdf" for n files, made unique
    // in the receipt manager's private temporary folder; empty without files or without that folder
    // (refusal then says why, where the folder was refused as not the user's alone).
    static QString pdfFileName(const QStringList& files, QString* refusal = nullptr);
    bool renderImages(const QStringList& files, const QString& target);
    // Whether the file is a PDF that can be read without a password, asked of the PDF plug-in.
    static bool isReadablePdf(const QString& path);
    // After a failed makePdf: the warning for the user, saying which file could not be taken and why.
    QString failureText() const { return m_failureText; }
    // After a makePdf that wrote the PDF: the warning for the user where pages of a file could not be
    // read and the PDF holds the others only (which were not taken, what to do); empty where every
    // page was taken.
    QString notTakenText() const { return m_notTakenText; }

Q_SIGNALS:
    void progressMakePdf(int sumPages, int currentPage);

public Q_SLOTS:
    // Emits progressMakePdf and serves pending events; from the work's own thread, the signal is
    // emitted on the converter's thread instead, in the order reported.
    void reportProgress(int sumPages, int currentPage);

private:
    // Whether the PDF plug-in's helper loads the file as a PDF; where it does not, reason is why as the
    // plug-in tells it (PdfPluginContract's keys: beyond the bounds, its helper ended or missing, the
    // computer too busy), empty where it tells none: the file is no PDF that can be read.
    static bool pdfLoads(const QString& path, QString& reason);

    // The screen's measures, which the pages take: the writer's resolution, and a pixmap's dots per
    // inch across and down.
    struct PageMetrics
    {
        int resolution;
        int dpiX;
        int dpiY;
    };

    QString fail(const QString& reason);
    bool renderPages(const QStringList& files, const QString& target, const PageMetrics& metrics);
    // Puts image on a new page of its own size (the first page begins the painting); false when the
    // writer cannot make the page.
    static bool addPage(QPdfWriter& writer, QPainter& painter, const QImage& image, const PageMetrics& metrics);
    // Ends the painting of a conversion that failed; always false.
    static bool abandon(QPainter& painter);
    // Says that the PDF file cannot be written; always false.
    bool failWriting();
    // Runs the work on a thread of its own and serves the window's events until it has ended.
    void runBesideWindow(const std::function<void()>& work);

    QString m_failureText;
    QString m_notTakenText;
};
