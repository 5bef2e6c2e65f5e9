#pragma once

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
    // For the user, one text for each picture (or file) of this job that was refused: too large to be
    // held, or of a size its header does not tell truly. Its page stays empty.
    QStringList refusedPictures() const { return m_refused; }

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
    QStringList m_refused;
};
