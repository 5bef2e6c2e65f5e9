// A receipt's picture on each road that reads it: the import (a PDF made of it), the preview, the print
// (into a PDF printer at 600 dpi) and twelve previews at once, each run in a process of its own, its
// peak memory and time beside Qt's image reader decoding the same file alone (every picture of it, in
// turn). For a colour scan (A3 at 600 dpi unless told), a stored PDF of 130 A4 pages, a TIFF of 20
// colour pages (A4 at 600 dpi: half the scan), the first preview of an A4 and of an A3 scan after the
// import made a PDF of it, and the largest refused picture, a small JPEG whose header declares
// 16000 x 16000 pixels; and the scan in 16-bit grey with an alpha channel (a PNG Qt decodes at 64 bits a
// pixel, A3 at 600 dpi unless told).
// Last the scan's import while twelve threads keep making previews of it: how long the import waits
// for its share, and each road's peak beside the most its shares held. Then how long the judgement of
// a PDF's pages takes, before anything is rendered: the stored PDF, a file of many picture objects
// (named by its page, or by none) and files whose pictures' sides all stand in one object, at one and
// four times as many pictures (linear: about four times the time).
//
//     bench_receiptpicture [scan width, default 7016] [scan height, default 9921] [PDF pages, default 130]
//                          [TIFF pages, default 20] [PDF picture objects, default 300000]
#include "benchreport.h"

#include "pdfconverter.h"
#include "picturebudget.h"
#include "pictureheader.h"
#include "previewgeneratorimage.h"
#include "receiptpicture.h"
#include "receiptroads.h"
#include "scannedpicture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using BenchReport::out;

// The most memory this process has held, in MiB: the high-water mark of its own address space, which
// begins anew with the program (the resource usage's figure keeps the parent's from before the start).
long peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return BenchReport::peakMemoryMegabytes();
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    }
    return BenchReport::peakMemoryMegabytes();
}

// How many previews are made at once beside the import, and how long they keep coming at most while
// the import waits for its share.
constexpr int previewThreads = 12;
constexpr int previewsAtMostMilliseconds = 60000;

// The import of scan while previewThreads threads keep making previews of it (the window previewing a
// folder of scans): the previews go on until the import is done, or for
// previewsAtMostMilliseconds. wait tells how long the import waited for its share of the whole budget,
// -1 where it was not served while the previews came, -2 where its share is smaller.
bool importBesidePreviews(const QString& scan, const QString& scratch, double& wait)
{
    std::atomic<bool> stop = false;
    std::atomic<int> made = 0;
    QThreadPool previews;
    previews.setMaxThreadCount(previewThreads);
    for (int thread = 0; thread < previewThreads; ++thread) {
        previews.start([&, thread] {
            const QString target = scratch + QStringLiteral("/p%1.png").arg(thread);
            while (!stop.load()) {
                PreviewGeneratorImage generator(
                    QStringLiteral("{%1}").arg(thread), DcPreviewManager::PreviewLarge, QSize(600, 900), scan, target);
                generator.generate();
                ++made;
            }
        });
    }
    // The import begins once every thread has made a preview or two.
    while (made.load() < 2 * previewThreads)
        QThread::msleep(10);
    QElapsedTimer timer;
    timer.start();
    // Where its share is the whole budget (a large scan), the moment the budget is all held tells when
    // it was served: previews alone never take that much. A smaller share is not told apart.
    const QSize size = QImageReader(scan).size();
    const bool wholeBudget = ReceiptPicture::roadBytes(ReceiptPicture::Road::Import,
                                 PictureHeader::bytesNeeded(size, QImage::Format_RGB32), size, QSize())
        >= PictureBudget::totalBytes;
    std::atomic<bool> imported = false;
    std::atomic<qint64> served = -1;
    std::thread watch([&] {
        while (!imported.load()) {
            if (wholeBudget && served.load() < 0 && PictureBudget::bytesInUse() >= PictureBudget::totalBytes)
                served = timer.elapsed();
            if (wholeBudget && served.load() < 0 && timer.elapsed() >= previewsAtMostMilliseconds)
                stop = true;
            QThread::msleep(1);
        }
    });
    PdfConverter converter;
    const bool taken = !converter.makePdf({ scan }, scratch + QStringLiteral("/import.pdf")).isEmpty();
    imported = true;
    watch.join();
    stop = true;
    previews.waitForDone();
    wait = wholeBudget ? double(served.load()) : -2;
    return taken;
}

// Runs one road on the file in this process; true when it did what the road does with it.
bool runRoad(const QString& road, const QString& file, const QString& folder, double& wait)
{
    // Each road writes into an empty folder of its own, so that nothing an earlier road made counts.
    const QString scratch = folder + QLatin1Char('/') + QString(road).replace(QLatin1Char(' '), QLatin1Char('-'));
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    if (road.startsWith(QLatin1String("reader"))) {
        // Qt's reader alone, as a program would use it that knows nothing of receipts: for a scan the
        // limit is raised as far as the receipt manager's memory for a file, so that it is decoded.
        if (road == QLatin1String("reader"))
            QImageReader::setAllocationLimit(ReceiptPicture::largestMegabytes);
        QImageReader reader(file);
        bool read = true;
        const int count = std::max(1, reader.imageCount());
        for (int index = 0; index < count; ++index) {
            if (index > 0)
                reader.jumpToImage(index);
            read = !reader.read().isNull() && read;
        }
        return read;
    }
    if (road == QLatin1String("judge")) {
        // Every page judged, as the import's render road judges them; nothing rendered.
        const ReceiptPicture picture(file, ReceiptPicture::Road::Import);
        return picture.canRead() && !picture.isRefused();
    }
    if (road == QLatin1String("import beside previews"))
        return importBesidePreviews(file, scratch, wait);
    if (road == QLatin1String("import"))
        return ReceiptRoads::import(file, scratch);
    if (road == QLatin1String("preview"))
        return ReceiptRoads::preview(file, scratch);
    if (road == QLatin1String("twelve previews")) {
        for (int index = 0; index < 12; ++index) {
            auto* generator = new PreviewGeneratorImage(QStringLiteral("{%1}").arg(index),
                DcPreviewManager::PreviewLarge, QSize(600, 900), file, scratch + QStringLiteral("/p%1.png").arg(index));
            generator->setAutoDelete(true);
            QThreadPool::globalInstance()->start(generator);
        }
        QThreadPool::globalInstance()->waitForDone();
        return QFileInfo::exists(scratch + "/p11.png");
    }
    return ReceiptRoads::print(file, scratch, 600);
}

// Runs the road in a child process: its time in ms, its peak memory in MiB, whether it took the file
// how long it waited for its share (where it is measured) and the most its shares held at once, in MiB.
struct Outcome
{
    double milliseconds = -1;
    long megabytes = -1;
    bool taken = false;
    double wait = -1;
    long shareMegabytes = -1;
};

Outcome measureRoad(const QString& road, const QString& file, const QString& scratch)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--road"), road, file, scratch });
    Outcome outcome;
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return outcome;
    const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
    if (fields.size() == 5) {
        outcome.milliseconds = fields.at(0).toDouble();
        outcome.megabytes = fields.at(1).toLong();
        outcome.taken = fields.at(2) == QLatin1String("1");
        outcome.wait = fields.at(3).toDouble();
        outcome.shareMegabytes = fields.at(4).trimmed().toLong();
    }
    return outcome;
}

void reportFile(const QString& title, const QString& file, const QString& scratch, const QString& baseline,
    const QStringList& roads = { QStringLiteral("import"), QStringLiteral("preview"), QStringLiteral("print"),
        QStringLiteral("twelve previews") })
{
    out() << title << Qt::endl;
    const Outcome reader = measureRoad(baseline, file, scratch);
    for (const QString& road : roads) {
        const Outcome outcome = measureRoad(road, file, scratch);
        BenchReport::report(QStringLiteral("  %1 (%2, %3 MiB, shares %4)")
                                .arg(road, outcome.taken ? QStringLiteral("taken") : QStringLiteral("refused"))
                                .arg(outcome.megabytes)
                                .arg(outcome.shareMegabytes),
            outcome.milliseconds, QStringLiteral("%1 (%2 MiB)").arg(baseline).arg(reader.megabytes),
            reader.milliseconds, 44, 26);
    }
}

// The preview of the receipt stored from the scan (a PDF page, rendered by the PDF plug-in) beside
// the shares it took; then the scan imported while previews of it keep coming.
void reportCrowd(const QString& scan, const QString& scratch)
{
    const QString stored = scratch + QStringLiteral("/Gespeichert.pdf");
    PdfConverter converter;
    if (converter.makePdf({ scan }, stored).isEmpty()) {
        out() << "cannot store the scan" << Qt::endl;
        return;
    }
    const Outcome preview = measureRoad(QStringLiteral("preview"), stored, scratch);
    out() << "preview of the receipt stored from the scan: " << qRound(preview.milliseconds) << " ms, peak "
          << preview.megabytes << " MiB, shares " << preview.shareMegabytes << " MiB" << Qt::endl;
    out() << "the scan imported while " << previewThreads << " threads keep making previews of it (at most "
          << previewsAtMostMilliseconds / 1000 << " s)" << Qt::endl;
    const Outcome outcome = measureRoad(QStringLiteral("import beside previews"), scan, scratch);
    out() << "  " << (outcome.taken ? QStringLiteral("taken") : QStringLiteral("refused")) << " in "
          << qRound(outcome.milliseconds) << " ms, its share after "
          << (outcome.wait == -2        ? QStringLiteral("? (a share smaller than the budget)")
                     : outcome.wait < 0 ? QStringLiteral("never (the previews stopped)")
                                        : QStringLiteral("%1 ms").arg(qRound(outcome.wait)))
          << ", peak " << outcome.megabytes << " MiB, shares " << outcome.shareMegabytes << " MiB (budget "
          << PictureBudget::totalBytes / 1048576 << " MiB)" << Qt::endl;
}

// A PDF of one page and pictures picture objects of 2 x 2 pixels, each named by the page's resources
// (named) or only the first; with sharedSide their sides stand in one object that each names.
bool writePdfOfPictures(const QString& path, int pictures, bool named, bool sharedSide)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QList<qint64> offsets;
    qint64 written = 0;
    const auto put = [&](const QByteArray& bytes) {
        written += bytes.size();
        return file.write(bytes) == bytes.size();
    };
    const auto object = [&](int number, const QByteArray& body) {
        offsets.append(written);
        return put(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
    };
    QByteArray names("/Im0 6 0 R");
    for (int index = 1; named && index < pictures; ++index)
        names += " /Im" + QByteArray::number(index) + ' ' + QByteArray::number(6 + index) + " 0 R";
    const QByteArray content("q 595 0 0 842 0 0 cm /Im0 Do Q");
    const QByteArray side = sharedSide ? "5 0 R" : "2";
    bool ok = put("%PDF-1.4\n") && object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        && object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        && object(3,
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << " + names
                + " >> >> /Contents 4 0 R >>")
        && object(4, "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream")
        && object(5, "2");
    for (int index = 0; ok && index < pictures; ++index)
        ok = object(6 + index,
            "<< /Type /XObject /Subtype /Image /Width " + side + " /Height " + side
                + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 4 >>\nstream\n\x80\x80\x80\x80\nendstream");
    const qint64 table = written;
    QByteArray xref = "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : std::as_const(offsets))
        xref += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    return ok && put(xref)
        && put("trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
            + QByteArray::number(table) + "\n%%EOF\n");
}

// How long the judgement of each PDF takes, and its peak, each in a process of its own.
void reportJudgements(const QString& stored, int pdfPages, int pictures, const QString& scratch)
{
    out() << "judgement of a PDF's pages (every page, as the import's render road judges them), nothing rendered"
          << Qt::endl;
    const auto judge = [&scratch](const QString& title, const QString& file) {
        const Outcome outcome = measureRoad(QStringLiteral("judge"), file, scratch);
        out() << "  " << title << ": " << qRound(outcome.milliseconds) << " ms, peak " << outcome.megabytes << " MiB, "
              << (outcome.taken ? "taken" : "refused") << Qt::endl;
    };
    judge(QStringLiteral("stored PDF of %1 A4 pages").arg(pdfPages), stored);
    const QString many = scratch + QStringLiteral("/Bilder.pdf");
    for (const bool named : { false, true }) {
        if (!writePdfOfPictures(many, pictures, named, false))
            return;
        judge(
            QStringLiteral("%1 picture objects, %2").arg(pictures).arg(named ? "each named by the page" : "one named"),
            many);
    }
    for (const int copies : { pictures / 12, pictures / 3 }) {
        if (!writePdfOfPictures(many, copies, true, true))
            return;
        judge(QStringLiteral("%1 pictures whose sides stand in one object").arg(copies), many);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The program finds its PDF plug-in beside itself; here the build's stand-in is found first.
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
    const QStringList arguments = application.arguments();
    if (arguments.size() == 5 && arguments.at(1) == QLatin1String("--road")) {
        QElapsedTimer timer;
        timer.start();
        // The shares held, looked at every millisecond: what the budget believes the road takes.
        std::atomic<bool> done = false;
        std::atomic<qint64> shares = 0;
        std::thread watch([&] {
            while (!done.load()) {
                shares = std::max(shares.load(), PictureBudget::bytesInUse());
                QThread::msleep(1);
            }
        });
        double wait = -1;
        const bool taken = runRoad(arguments.at(2), arguments.at(3), arguments.at(4), wait);
        const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
        done = true;
        watch.join();
        out() << milliseconds << ' ' << peakMegabytes() << ' ' << (taken ? 1 : 0) << ' ' << wait << ' '
              << shares.load() / 1048576 << Qt::flush;
        return 0;
    }
    const int width = arguments.size() > 1 ? arguments.at(1).toInt() : ScannedPicture::a3At600Dpi().width();
    const int height = arguments.size() > 2 ? arguments.at(2).toInt() : ScannedPicture::a3At600Dpi().height();
    const int pdfPages = arguments.size() > 3 ? arguments.at(3).toInt() : 130;
    const int contractPages = arguments.size() > 4 ? arguments.at(4).toInt() : 20;
    const int pictureObjects = arguments.size() > 5 ? arguments.at(5).toInt() : 300000;
    // A4 is half of A3, turned.
    const QSize a4(height / 2, width);
    QTemporaryDir scratch;
    const QString scan = scratch.filePath(QStringLiteral("Scan.jpg"));
    const QString scanA4 = scratch.filePath(QStringLiteral("Scan A4.jpg"));
    const QString refused = scratch.filePath(QStringLiteral("Bombe.jpg"));
    const QString stored = scratch.filePath(QStringLiteral("Vertrag.pdf"));
    const QString contract = scratch.filePath(QStringLiteral("Vertrag.tif"));
    const QString deep = scratch.filePath(QStringLiteral("Scan 16 Bit.png"));
    if (!scratch.isValid() || width <= 0 || height <= 0 || pdfPages <= 0
        || !ScannedPicture::writeJpeg(scan, QSize(width, height)) || !ScannedPicture::writeJpeg(scanA4, a4)
        || !ScannedPicture::writeJpegClaiming(refused, QSize(16000, 16000))
        || !ScannedPicture::writePdf(stored, pdfPages) || contractPages <= 0
        || !ScannedPicture::writeTiffScan(contract, a4, contractPages)
        || !ScannedPicture::writeDeepGreyPngWithAlpha(deep, QSize(width, height))) {
        out() << "cannot write the pictures" << Qt::endl;
        return 1;
    }
    // The scans as the import stores them.
    PdfConverter converter;
    const QString importedA3 = converter.makePdf({ scan }, scratch.filePath(QStringLiteral("Scan A3 importiert.pdf")));
    const QString importedA4
        = converter.makePdf({ scanA4 }, scratch.filePath(QStringLiteral("Scan A4 importiert.pdf")));
    if (importedA3.isEmpty() || importedA4.isEmpty()) {
        out() << "cannot import the scans: " << converter.failureText() << Qt::endl;
        return 1;
    }
    out() << "time and peak memory of each road in a process of its own, beside Qt's reader decoding each picture "
             "of the file alone (for the scans with its limit raised to "
          << ReceiptPicture::largestMegabytes << " MiB, for the refused picture under Qt's own limit)" << Qt::endl;
    reportFile(QStringLiteral("colour scan of %1 x %2 pixels (JPEG)").arg(width).arg(height), scan, scratch.path(),
        QStringLiteral("reader"));
    reportFile(QStringLiteral("scan of %1 x %2 pixels in 16-bit grey with alpha (PNG)").arg(width).arg(height), deep,
        scratch.path(), QStringLiteral("reader"),
        { QStringLiteral("import"), QStringLiteral("preview"), QStringLiteral("print") });
    reportFile(QStringLiteral("stored PDF of %1 A4 pages").arg(pdfPages), stored, scratch.path(),
        QStringLiteral("reader"), { QStringLiteral("import"), QStringLiteral("preview"), QStringLiteral("print") });
    reportFile(
        QStringLiteral("TIFF of %1 colour pages of %2 x %3 pixels").arg(contractPages).arg(a4.width()).arg(a4.height()),
        contract, scratch.path(), QStringLiteral("reader"),
        { QStringLiteral("import"), QStringLiteral("preview"), QStringLiteral("print") });
    reportFile(QStringLiteral("first preview of an imported scan of %1 x %2 pixels").arg(a4.width()).arg(a4.height()),
        importedA4, scratch.path(), QStringLiteral("reader"), { QStringLiteral("preview") });
    reportFile(QStringLiteral("first preview of an imported scan of %1 x %2 pixels").arg(width).arg(height), importedA3,
        scratch.path(), QStringLiteral("reader"), { QStringLiteral("preview") });
    reportFile(QStringLiteral("JPEG of %1 bytes declaring 16000 x 16000 pixels").arg(QFileInfo(refused).size()),
        refused, scratch.path(), QStringLiteral("reader, Qt's limit"));
    reportCrowd(scan, scratch.path());
    reportJudgements(stored, pdfPages, std::max(12, pictureObjects), scratch.path());
    return 0;
}
