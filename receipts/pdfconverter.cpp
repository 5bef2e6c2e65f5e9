#include "pdfconverter.h"

#include "bmsettings.h"
#include "filefunctions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPixmap>
#include <QPrinter>

namespace {

QString unreadableText(const QString& fileName)
{
    return QStringLiteral("Die Datei \"%1\" ist weder ein lesbares Bild noch eine PDF-Datei.").arg(fileName);
}

} // namespace

PdfConverter::PdfConverter(QObject* parent)
    : QObject(parent)
{ }

PdfConverter::~PdfConverter() = default;

QString PdfConverter::pdfFileName(const QStringList& files)
{
    if (files.isEmpty())
        return QString();
    const QString directory = BmSettings::privateTempDir();
    if (directory.isEmpty())
        return QString();
    const QString base = QFileInfo(files.first()).completeBaseName();
    const QString name = files.size() == 1 ? base + QStringLiteral(".pdf")
                                           : base + QStringLiteral(" (%1 Seiten).pdf").arg(files.size());
    return FileFunctions::uniqueFilePath(directory + QLatin1Char('/') + name);
}

bool PdfConverter::isReadablePdf(const QString& path)
{
    QPdfDocument document;
    return document.load(path) == QPdfDocument::Error::None && document.pageCount() > 0;
}

QString PdfConverter::fail(const QString& reason)
{
    m_failureText = QStringLiteral("Es ist ein Fehler beim Erzeugen des Beleg Dokuments aufgetreten.\n") + reason;
    return QString();
}

QString PdfConverter::makePdf(const QStringList& files, const QString& target)
{
    m_failureText.clear();
    if (files.isEmpty())
        return fail(QStringLiteral("Es wurde keine Datei gewählt."));
    const QString output = target.isEmpty() ? pdfFileName(files) : target;
    const QString noOutput = QStringLiteral("Im temporären Ordner kann keine Datei angelegt werden.");
    if (output.isEmpty())
        return fail(noOutput);
    const QString first = QFileInfo(files.first()).fileName();
    if (files.size() == 1 && QFileInfo(files.first()).suffix() == QLatin1String("pdf")) {
        // A damaged or password-protected PDF could be neither shown nor printed later.
        if (!isReadablePdf(files.first())) {
            QImageReader picture(files.first());
            if (picture.canRead() && picture.format() != "pdf")
                return fail(QStringLiteral("Die Datei \"%1\" ist keine PDF-Datei, obwohl ihr Name auf \".pdf\" "
                                           "endet: sie enthält ein Bild. Geben Sie ihr die Endung des Bildformats "
                                           "(zum Beispiel \".jpg\" oder \".png\") und importieren Sie sie erneut.")
                                .arg(first));
            return fail(QStringLiteral("Die Datei \"%1\" ist keine lesbare PDF-Datei: sie ist beschädigt, mit einem "
                                       "Kennwort geschützt oder gar keine PDF-Datei.")
                            .arg(first));
        }
        if (!QFile::copy(files.first(), output))
            return fail(
                QStringLiteral("Die Datei \"%1\" konnte nicht in den temporären Ordner kopiert werden.").arg(first));
        return output;
    }
    // The output must not be somebody else's file that the clean-up below would remove.
    if (QFileInfo::exists(output))
        return fail(noOutput);
    if (renderImages(files, output) && QFileInfo(output).isReadable())
        return output;
    QFile::remove(output);
    return fail(m_failureText.isEmpty() ? noOutput : m_failureText);
}

bool PdfConverter::renderImages(const QStringList& files, const QString& target)
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(target);
    int total = int(files.size());
    reportProgress(total, 0);
    int counter = 0;
    QPainter painter;
    bool painting = false;
    QString unreadable;
    for (const QString& file : files) {
        QImageReader reader(file);
        if (!reader.canRead()) {
            if (painting)
                painter.end();
            m_failureText = unreadableText(QFileInfo(file).fileName());
            return false;
        }
        const int images = qMax(1, reader.imageCount());
        if (images > 1) {
            total += images - 1;
            reportProgress(total, counter);
        }
        for (int index = 0; index < images; ++index) {
            if (images > 1)
                reader.jumpToImage(index);
            reportProgress(total, ++counter);
            const QImage image = reader.read();
            if (image.isNull()) {
                unreadable = QFileInfo(file).fileName();
                continue;
            }
            const QPixmap pixmap = QPixmap::fromImage(image);
            if (pixmap.isNull())
                continue;
            const QPageSize pageSize(
                QSizeF(pixmap.widthMM(), pixmap.heightMM()), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
            printer.setPageSize(pageSize);
            if (!painting) {
                printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
                if (!painter.begin(&printer))
                    return false;
                painting = true;
            } else if (!printer.newPage()) {
                painter.end();
                return false;
            }
            QCoreApplication::processEvents();
            const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
            QRect placed(QPoint(0, 0), pixmap.size());
            placed.moveCenter(page.center());
            painter.drawPixmap(placed.topLeft(), pixmap);
        }
    }
    if (!painting) {
        m_failureText = unreadableText(unreadable);
        return false;
    }
    return painter.end();
}

void PdfConverter::reportProgress(int sumPages, int currentPage)
{
    Q_EMIT progressMakePdf(sumPages, currentPage);
    QCoreApplication::processEvents();
}
