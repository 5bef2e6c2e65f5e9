#include "pdfconverter.h"

#include "bmsettings.h"
#include "filefunctions.h"
#include "pdf.h"
#include "pdfplugincontract.h"
#include "receiptpicture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrinter>
#include <QSaveFile>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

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
    return unreachable.isEmpty() ? ReceiptPicture::unreadableText(QFileInfo(path).fileName()) : unreachable;
}

} // namespace

PdfConverter::PdfConverter(QObject* parent)
    : QObject(parent)
{ }

PdfConverter::~PdfConverter() = default;

QString PdfConverter::pdfFileName(const QStringList& files, QString* refusal)
{
    if (files.isEmpty())
        return QString();
    const QString directory = BmSettings::privateTempDir(refusal);
    if (directory.isEmpty())
        return QString();
    const QString base = QFileInfo(files.first()).completeBaseName();
    const QString name = files.size() == 1 ? base + QStringLiteral(".pdf")
                                           : base + QStringLiteral(" (%1 Seiten).pdf").arg(files.size());
    return FileFunctions::uniqueFilePath(directory + QLatin1Char('/') + name);
}

bool PdfConverter::isReadablePdf(const QString& path)
{
    QString reason;
    return pdfLoads(path, reason);
}

bool PdfConverter::pdfLoads(const QString& path, QString& reason)
{
    reason.clear();
    // Through the PDF plug-in, whose helper loads the file within its bounds: the engine runs in no
    // process of the receipt manager. Where the image reader would take no plug-in or another one for
    // a PDF, the installation is incomplete, and nothing of the file is taken unread.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && PdfPluginContract::looksLikePdf(file.peek(8)) && !Pdf::pluginFound()) {
        reason = PdfPluginContract::missingKey;
        return false;
    }
    file.close();
    QImageReader reader(path, "pdf");
    if (reader.canRead() && reader.imageCount() > 0)
        return true;
    // The plug-in tells a file it could not load on the device as its first page's refusal.
    if (reader.device())
        reason = PdfPluginContract::refusalOf(reader.device()->property(PdfPluginContract::refusalProperty).toString())
                     .reason;
    return false;
}

QString PdfConverter::fail(const QString& reason)
{
    m_failureText = QStringLiteral("Es ist ein Fehler beim Erzeugen des Beleg Dokuments aufgetreten.\n") + reason;
    return QString();
}

QString PdfConverter::makePdf(const QStringList& files, const QString& target)
{
    m_failureText.clear();
    m_notTakenText.clear();
    if (files.isEmpty())
        return fail(QStringLiteral("Es wurde keine Datei gewählt."));
    QString refusal;
    const QString output = target.isEmpty() ? pdfFileName(files, &refusal) : target;
    const QString noOutput = QStringLiteral("Im temporären Ordner kann keine Datei angelegt werden.");
    if (output.isEmpty())
        return fail(refusal.isEmpty() ? noOutput : noOutput + QLatin1Char(' ') + refusal);
    const QString first = QFileInfo(files.first()).fileName();
    for (const QString& file : files) {
        const QString unreachable = unreachableText(file);
        if (!unreachable.isEmpty())
            return fail(unreachable);
    }
    if (files.size() == 1 && QFileInfo(files.first()).suffix() == QLatin1String("pdf")) {
        // A damaged or password-protected PDF could be neither shown nor printed later.
        QString reason;
        if (!pdfLoads(files.first(), reason)) {
            const QString unreachable = unreachableText(files.first());
            if (!unreachable.isEmpty())
                return fail(unreachable);
            // What the PDF plug-in told: the file's pages could not be loaded, none of them taken.
            if (!reason.isEmpty())
                return fail(ReceiptPicture::pdfFileRefusalText(reason, first));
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
    // The pages go into the file as they are made, through a save file: a scan of many pages is never
    // held whole in memory, and a full disk or a refused picture leaves no cut file behind.
    m_notTakenText.clear();
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        return failWriting();
    QPdfWriter writer(&output);
    writer.setResolution(metrics.resolution);
    QPainter painter;
    int total = int(files.size());
    int counter = 0;
    reportProgress(total, 0);
    QString unreadable;
    QStringList notTaken;
    for (const QString& file : files) {
        ReceiptPicture picture(file, ReceiptPicture::Road::Import);
        if (!picture.canRead()) {
            m_failureText = notReadText(file);
            return abandon(painter);
        }
        const int images = picture.pictureCount();
        if (images > 1) {
            total += images - 1;
            reportProgress(total, counter);
        }
        // The pages that gave no picture: the others are taken, and the user is told which were not.
        QList<int> unread;
        for (int index = 0; index < images; ++index) {
            reportProgress(total, ++counter);
            const QImage image = picture.read(index);
            // A file refused for what it holds is told as such, before anything of it is decoded.
            if (picture.isRefused()) {
                m_failureText = picture.refusalText();
                return abandon(painter);
            }
            if (image.isNull()) {
                unreadable = QFileInfo(file).fileName();
                unread.append(index + 1);
            } else if (!addPage(writer, painter, image, metrics)) {
                return abandon(painter);
            }
        }
        if (!unread.isEmpty() || picture.unreadablePage() > 0)
            notTaken.append(ReceiptPicture::pagesNotTakenText(
                QFileInfo(file).fileName(), unread, picture.unreadablePage(), images - int(unread.size())));
    }
    if (!painter.isActive()) {
        m_failureText = ReceiptPicture::unreadableText(unreadable);
        return false;
    }
    if (painter.end() && FileFunctions::commitSaveFile(output, {})) {
        m_notTakenText = notTaken.join(QLatin1Char('\n'));
        return true;
    }
    return failWriting();
}

bool PdfConverter::addPage(QPdfWriter& writer, QPainter& painter, const QImage& image, const PageMetrics& metrics)
{
    // The page measures the picture as a pixmap on the screen would, in whole millimetres, and the
    // picture is drawn on it pixel for pixel. No pixmap: this runs outside the window's thread.
    const QSizeF millimetres(qRound(image.width() * 25.4 / metrics.dpiX), qRound(image.height() * 25.4 / metrics.dpiY));
    const QPageSize pageSize(millimetres, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    writer.setPageSize(pageSize);
    if (!painter.isActive()) {
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        if (!painter.begin(&writer))
            return false;
    } else if (!writer.newPage()) {
        return false;
    }
    const QRect page = writer.pageLayout().fullRectPixels(writer.resolution());
    QRect placed(QPoint(0, 0), image.size());
    placed.moveCenter(page.center());
    painter.drawImage(placed.topLeft(), image);
    return true;
}

bool PdfConverter::abandon(QPainter& painter)
{
    if (painter.isActive())
        painter.end();
    return false;
}

bool PdfConverter::failWriting()
{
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
