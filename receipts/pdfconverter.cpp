#include "pdfconverter.h"

#include "bmsettings.h"
#include "filefunctions.h"
#include "receiptpicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrinter>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString unreadableText(const QString& fileName)
{
    return QStringLiteral("Die Datei \"%1\" ist weder ein lesbares Bild noch eine PDF-Datei.").arg(fileName);
}

// A chosen file that is gone by the time it is read.
QString missingText(const QString& fileName)
{
    return QStringLiteral("Die Datei \"%1\" wurde nicht gefunden: sie wurde nach der Auswahl verschoben, umbenannt "
                          "oder gelöscht. Wählen Sie sie an ihrem neuen Ort erneut aus.")
        .arg(fileName);
}

QString noPermissionText(const QString& fileName)
{
    return QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: Ihnen fehlt die Berechtigung, sie zu lesen.")
        .arg(fileName);
}

// Whether the system refuses to open the file (or a folder on its way) for reading for want of
// permission. Asked by opening it, as the reading will: the access check of the file's mode bits
// alone does not see what the opening sees. Never blocks, not even on a pipe.
bool lacksReadPermission(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        return false;
    }
    return errno == EACCES || errno == EPERM;
}

// Why the file cannot be taken before anything of it is read: it cannot be opened for want of
// permission, or it is gone. Empty when it can be read.
QString unreachableText(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    if (lacksReadPermission(path))
        return noPermissionText(fileName);
    if (!QFileInfo::exists(path))
        return missingText(fileName);
    return QString();
}

// Why the file cannot be read: it cannot be reached, or it is no picture and no PDF.
QString notReadText(const QString& path)
{
    const QString unreachable = unreachableText(path);
    return unreachable.isEmpty() ? unreadableText(QFileInfo(path).fileName()) : unreachable;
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
    for (const QString& file : files) {
        const QString unreachable = unreachableText(file);
        if (!unreachable.isEmpty())
            return fail(unreachable);
    }
    if (files.size() == 1 && QFileInfo(files.first()).suffix() == QLatin1String("pdf")) {
        // A damaged or password-protected PDF could be neither shown nor printed later.
        if (!isReadablePdf(files.first())) {
            const QString unreachable = unreachableText(files.first());
            if (!unreachable.isEmpty())
                return fail(unreachable);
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
        if (!QFile::copy(files.first(), output)) {
            const QString unreachable = unreachableText(files.first());
            if (!unreachable.isEmpty())
                return fail(unreachable);
            return fail(
                QStringLiteral("Die Datei \"%1\" konnte nicht in den temporären Ordner kopiert werden.").arg(first));
        }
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
    // What a pixmap on the screen measures, as the pages are sized; read here, where the screen is.
    const QPixmap probe(1, 1);
    const PageMetrics metrics { QPrinter(QPrinter::ScreenResolution).resolution(), probe.logicalDpiX(),
        probe.logicalDpiY() };
    // A scan takes seconds to decode, convert and write. On the window's thread the work runs
    // beside it, and the window is served meanwhile.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return renderPages(files, target, metrics);
    bool rendered = false;
    runBesideWindow([&] { rendered = renderPages(files, target, metrics); });
    return rendered;
}

void PdfConverter::runBesideWindow(const std::function<void()>& work)
{
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true);
        // Wakes the window's thread; it comes after every progress the work reported.
        QMetaObject::invokeMethod(
            this, [] {}, Qt::QueuedConnection);
    }));
    worker->setObjectName(QStringLiteral("PdfConverter"));
    worker->start();
    // Events as between the steps before (no deferred deletions): the caller's objects stay; an
    // application that quits meanwhile still gets the whole file.
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker->wait();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (failure)
        std::rethrow_exception(failure);
}

bool PdfConverter::renderPages(const QStringList& files, const QString& target, const PageMetrics& metrics)
{
    // The pages are made in memory at the resolution of a printer in screen-resolution mode, and the
    // file is written only when they are complete, each of its bytes checked: a full disk leaves no
    // cut file.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(metrics.resolution);
    int total = int(files.size());
    reportProgress(total, 0);
    int counter = 0;
    QPainter painter;
    bool painting = false;
    QString unreadable;
    ReceiptPicture::allowLargePictures();
    for (const QString& file : files) {
        QImageReader reader(file);
        if (!reader.canRead()) {
            if (painting)
                painter.end();
            m_failureText = notReadText(file);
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
            // A picture beyond what can be held is told as such, before anything of it is decoded.
            if (ReceiptPicture::isTooLarge(reader)) {
                if (painting)
                    painter.end();
                m_failureText = ReceiptPicture::tooLargeText(QFileInfo(file).fileName(), reader)
                    + QStringLiteral(" Scannen Sie den Beleg mit einer geringeren Auflösung (zum Beispiel 300 dpi) "
                                     "und importieren Sie ihn erneut.");
                return false;
            }
            QImage image = reader.read();
            if (image.isNull()) {
                unreadable = QFileInfo(file).fileName();
                continue;
            }
            // The page measures the picture as a pixmap on the screen would.
            const QSizeF millimetres(
                qRound(image.width() * 25.4 / metrics.dpiX), qRound(image.height() * 25.4 / metrics.dpiY));
            const QPageSize pageSize(millimetres, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
            writer.setPageSize(pageSize);
            if (!painting) {
                writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
                if (!painter.begin(&writer))
                    return false;
                painting = true;
            } else if (!writer.newPage()) {
                painter.end();
                return false;
            }
            QCoreApplication::processEvents();
            const QRect page = writer.pageLayout().fullRectPixels(writer.resolution());
            QRect placed(QPoint(0, 0), image.size());
            placed.moveCenter(page.center());
            painter.drawImage(placed.topLeft(), image);
        }
    }
    if (!painting) {
        m_failureText = unreadableText(unreadable);
        return false;
    }
    if (!painter.end())
        return false;
    if (FileFunctions::writeFile(target, pdf))
        return true;
    m_failureText = QStringLiteral(
        "Die PDF-Datei kann im temporären Ordner nicht geschrieben werden, z.B. weil der Datenträger voll ist.");
    return false;
}

void PdfConverter::reportProgress(int sumPages, int currentPage)
{
    // From the work beside the window: told on the window's thread, in order.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, sumPages, currentPage] { Q_EMIT progressMakePdf(sumPages, currentPage); },
            Qt::QueuedConnection);
        return;
    }
    Q_EMIT progressMakePdf(sumPages, currentPage);
    QCoreApplication::processEvents();
}
