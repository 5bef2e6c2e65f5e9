#pragma once

#include "receiptpicture.h"

#include <QObject>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QStringList>

class QPrinter;

// One print job on a printer: the images of files, one image per page, each turned and scaled to
// fill the sheet sensibly. The job begins with the construction and ends with the destruction.
class ImagePrinter : public QObject
{
    Q_OBJECT

public:
    explicit ImagePrinter(QPrinter* printer);
    ~ImagePrinter() override;

    // Starts a new page unless firstFile, then prints the file's images; with usePrintRange the
    // printer's page range picks the pages.
    bool printFile(const QString& path, bool firstFile, bool usePrintRange);
    // False only when path is no existing file.
    bool printImages(const QString& path);
    // Each picture (page) or file of this job that was refused: too large to be held, of a size its
    // header does not tell truly, a PDF's page or file the PDF engine could not draw, or a page that
    // gave no picture. Its sheet stays empty. A refusal's page is the file's page it concerns (from 1),
    // 0 where none of the file's pages was printed; its text names the page where the file has more
    // than one. A file that cannot be read from a page on (ReceiptPicture::unreadablePage) is told
    // from that page, which has no sheet (blankSheet false).
    QList<ReceiptPicture::Refusal> refusals() const { return m_refused; }
    // Their texts, for the user.
    QStringList refusedPictures() const;

    // The rectangle of size centred on area.
    static QRect centeredRect(QSize size, QRect area);
    // Where image goes on a page of pageRect; image is turned and scaled as it is to be drawn.
    static QRect placeImage(QImage& image, const QRect& pageRect);

signals:
    void progress(int maxPages, int currentPage);

private:
    QPrinter* m_printer = nullptr;
    QPainter m_painter;
    bool m_usePrintRange = false;
    QList<ReceiptPicture::Refusal> m_refused;
};
