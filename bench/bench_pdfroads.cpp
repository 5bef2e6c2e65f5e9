// The roads that read a stored PDF, each run in a fresh process, as a user meets them: the first preview
// of an A4 and of an A3 scan at 600 dpi after the import made a PDF of it, the preview and the print at
// 300 dpi of a bank statement of 130 pages, the import of a ".PDF" of 20 pages scanned at 300 dpi
// (each page drawn and stored anew), and the print at 300 dpi of 30 pages of heavy content (each 200
// small pictures and 500,000 "q Q" pairs) and of 2 pages naming 10,050 small pictures each. Each road's
// time is the median of its runs, taken inside the process (the plug-in's load included) together with
// the most memory any helper process of it held, and the median of the processor time the road's
// process and its helpers took, counted here when they have ended (this program takes in the helpers a
// road's process leaves behind, so that what they took counts too). As in the receipt
// manager, which has the page helper started when it opens, the process starts one, and the road begins a
// second later, as the user's first click would; with --cold no helper is started ahead and each road
// waits for its helper's start.
//
// With --beside, the same roads of another build of this program (an older commit, say) run in turns
// with this build's, one run of each after the other, on the same files: a slow spell of a shared
// machine then falls on both.
//
//     bench_pdfroads [--cold] [--beside <other build's bench_pdfroads>] [runs, default 5]
//                    [scan width, default 7016] [scan height, default 9921] [statement pages, default 130]
//                    [scanned pages, default 20] [pages of heavy content, default 30]
//                    [pictures of each crowded page, default 10050]
#include "benchreport.h"
#include "childprocesses.h"
#include "lyingpdf.h"

#include "pdf.h"
#include "pdfconverter.h"
#include "receiptroads.h"
#include "scannedpicture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using BenchReport::out;

// A bank's statement: pages of bookings in small print, a line above each.
bool writeStatement(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    QFont font = painter.font();
    font.setPointSize(9);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !writer.newPage())
            return false;
        painter.setPen(Qt::black);
        painter.drawText(QPoint(150, 200),
            QStringLiteral("Kontoauszug Nr. %1 vom 31.12.2025, Seite %2 von %3")
                .arg(page / 4 + 1)
                .arg(page + 1)
                .arg(pages));
        for (int line = 0; line < 55; ++line) {
            const int y = 400 + line * 55;
            painter.setPen(QPen(Qt::lightGray, 2));
            painter.drawLine(150, y - 40, writer.width() - 150, y - 40);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(150, y),
                QStringLiteral("%1.%2.2025  Lastschrift Stadtwerke Musterstadt, Abschlag Strom  -%3,%4 EUR")
                    .arg(line % 28 + 1, 2, 10, QLatin1Char('0'))
                    .arg(page % 12 + 1, 2, 10, QLatin1Char('0'))
                    .arg(40 + line * 3)
                    .arg(line * 7 % 100, 2, 10, QLatin1Char('0')));
        }
    }
    return painter.end();
}

// A ".PDF" as a scanner stores a stack of paper: each page one picture of the page, of size.
bool writeScannedPages(const QString& path, int pages, QSize size)
{
    const QString picture = QFileInfo(path).dir().filePath(QStringLiteral("Seite.jpg"));
    if (!ScannedPicture::writeJpeg(picture, size))
        return false;
    const QImage scan(picture);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    if (scan.isNull() || !painter.isActive())
        return false;
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !writer.newPage())
            return false;
        painter.drawImage(QRect(0, 0, writer.width(), writer.height()), scan);
    }
    return painter.end() && QFile::remove(picture);
}

// Runs one road on the file in this process; true when it did what the road does with it.
bool runRoad(const QString& road, const QString& file, const QString& scratch)
{
    if (road == QLatin1String("preview"))
        return ReceiptRoads::preview(file, scratch);
    if (road == QLatin1String("import"))
        return ReceiptRoads::import(file, scratch);
    return ReceiptRoads::print(file, scratch, 300);
}

struct Run
{
    double milliseconds = -1;
    long helperMegabytes = 0;
    double processorMilliseconds = -1;
};

// The processor time of this program's children that ended and were waited for, with theirs.
double endedChildrenMilliseconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1000
        + (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1000;
}

// Waits for the helpers a road's process left behind (they end when their input closes), at most 10 s.
void collectLeftHelpers()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        const pid_t ended = waitpid(-1, nullptr, WNOHANG);
        if (ended < 0 && errno == ECHILD)
            return;
        if (ended <= 0)
            QThread::msleep(5);
    }
}

// One run of the road by program in a process of its own, in an empty scratch folder; with ahead, the
// process has the page helper started ahead first.
Run runOnce(const QString& program, const QString& road, const QString& file, const QString& folder, bool ahead)
{
    const QString scratch = folder + QStringLiteral("/run");
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments { QStringLiteral("--road"), road, file, scratch };
    if (ahead)
        arguments.append(QStringLiteral("--ahead"));
    const double processorBefore = endedChildrenMilliseconds();
    child.start(program, arguments);
    Run run;
    const bool finished = child.waitForFinished(600000);
    collectLeftHelpers();
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return run;
    run.processorMilliseconds = endedChildrenMilliseconds() - processorBefore;
    const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (fields.size() == 2) {
        run.milliseconds = fields.at(0).toDouble();
        run.helperMegabytes = fields.at(1).toLong();
    }
    return run;
}

struct Figures
{
    double milliseconds = -1;
    long helperMegabytes = 0;
    double processorMilliseconds = -1;
};

Figures figuresOf(const std::vector<Run>& runs)
{
    Figures figures;
    std::vector<double> times;
    std::vector<double> processor;
    for (const Run& run : runs) {
        if (run.milliseconds < 0 || run.processorMilliseconds < 0)
            return figures;
        times.push_back(run.milliseconds);
        processor.push_back(run.processorMilliseconds);
        figures.helperMegabytes = std::max(figures.helperMegabytes, run.helperMegabytes);
    }
    figures.milliseconds = BenchReport::median(std::move(times));
    figures.processorMilliseconds = BenchReport::median(std::move(processor));
    return figures;
}

QString described(const Figures& figures)
{
    if (figures.milliseconds < 0)
        return QStringLiteral("failed");
    return QStringLiteral("%1 ms, processor %2 ms (helper %3 MiB)")
        .arg(figures.milliseconds, 0, 'f', 1)
        .arg(figures.processorMilliseconds, 0, 'f', 0)
        .arg(figures.helperMegabytes);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The program finds its PDF plug-in beside itself; here the build's own is found first.
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
    QStringList arguments = application.arguments();
    if ((arguments.size() == 5 || arguments.size() == 6) && arguments.at(1) == QLatin1String("--road")) {
        if (arguments.size() == 6 && arguments.at(5) == QLatin1String("--ahead")) {
            Pdf::startPageHelper();
            QThread::msleep(1000);
        }
        QElapsedTimer timer;
        timer.start();
        const bool done = runRoad(arguments.at(2), arguments.at(3), arguments.at(4));
        const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
        // The children of this process are the page helpers (none where the engine runs in here).
        if (!done)
            return 1;
        out() << milliseconds << ' ' << ChildProcesses::largestBytes() / 1048576 << Qt::endl;
        return 0;
    }
    // The helpers a road's process leaves behind become this program's children, which it waits for.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const bool ahead = !arguments.removeOne(QStringLiteral("--cold"));
    QString beside;
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("--beside")) {
        beside = QFileInfo(arguments.at(2)).absoluteFilePath();
        arguments.remove(1, 2);
        if (!QFileInfo(beside).isExecutable()) {
            out() << "no program to run beside: " << beside << Qt::endl;
            return 1;
        }
    }
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 5;
    const int width = arguments.size() > 2 ? arguments.at(2).toInt() : ScannedPicture::a3At600Dpi().width();
    const int height = arguments.size() > 3 ? arguments.at(3).toInt() : ScannedPicture::a3At600Dpi().height();
    const int statementPages = arguments.size() > 4 ? arguments.at(4).toInt() : 130;
    const int scannedPages = arguments.size() > 5 ? arguments.at(5).toInt() : 20;
    const int heavyPages = arguments.size() > 6 ? arguments.at(6).toInt() : 30;
    const int crowdedPictures = arguments.size() > 7 ? arguments.at(7).toInt() : 10'050;
    // A4 is half of A3, turned.
    const QSize a4(height / 2, width);
    QTemporaryDir scratch;
    const QString scanA3 = scratch.filePath(QStringLiteral("Scan A3.jpg"));
    const QString scanA4 = scratch.filePath(QStringLiteral("Scan A4.jpg"));
    const QString statement = scratch.filePath(QStringLiteral("Kontoauszug.pdf"));
    const QString scanned = scratch.filePath(QStringLiteral("Belege.PDF"));
    const QString heavy = scratch.filePath(QStringLiteral("Schwere Seiten.pdf"));
    const QString crowded = scratch.filePath(QStringLiteral("Viele Bilder.pdf"));
    const auto written = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (!scratch.isValid() || width <= 0 || height <= 0 || statementPages <= 0 || scannedPages <= 0 || heavyPages <= 0
        || crowdedPictures <= 0 || !ScannedPicture::writeJpeg(scanA3, QSize(width, height))
        || !ScannedPicture::writeJpeg(scanA4, a4) || !writeStatement(statement, statementPages)
        || !writeScannedPages(scanned, scannedPages, a4 / 2)
        || !written(heavy, LyingPdf::picturePages(heavyPages, 200, 500'000))
        || !written(crowded, LyingPdf::picturePages(2, crowdedPictures, 0))) {
        out() << "cannot write the files" << Qt::endl;
        return 1;
    }
    // The scans as the import stores them.
    PdfConverter converter;
    const QString importedA4
        = converter.makePdf({ scanA4 }, scratch.filePath(QStringLiteral("Scan A4 importiert.pdf")));
    const QString importedA3
        = converter.makePdf({ scanA3 }, scratch.filePath(QStringLiteral("Scan A3 importiert.pdf")));
    if (importedA4.isEmpty() || importedA3.isEmpty()) {
        out() << "cannot import the scans: " << converter.failureText() << Qt::endl;
        return 1;
    }

    struct Case
    {
        QString title;
        QString road;
        QString file;
    };
    const std::vector<Case> cases {
        { QStringLiteral("first preview, A4 scan %1 x %2 imported").arg(a4.width()).arg(a4.height()),
            QStringLiteral("preview"), importedA4 },
        { QStringLiteral("first preview, A3 scan %1 x %2 imported").arg(width).arg(height), QStringLiteral("preview"),
            importedA3 },
        { QStringLiteral("preview, statement of %1 pages").arg(statementPages), QStringLiteral("preview"), statement },
        { QStringLiteral("print at 300 dpi, statement of %1 pages").arg(statementPages), QStringLiteral("print"),
            statement },
        { QStringLiteral("import, .PDF of %1 scanned pages").arg(scannedPages), QStringLiteral("import"), scanned },
        { QStringLiteral("print at 300 dpi, %1 pages of heavy content").arg(heavyPages), QStringLiteral("print"),
            heavy },
        { QStringLiteral("print at 300 dpi, 2 pages of %1 pictures").arg(crowdedPictures), QStringLiteral("print"),
            crowded },
    };
    const QString self = QCoreApplication::applicationFilePath();
    out() << "median of " << runs << " runs, each in a process of its own"
          << (ahead ? ", the page helper started a second ahead" : ", no page helper started ahead")
          << (beside.isEmpty() ? QString() : QStringLiteral(", in turns with ") + beside) << Qt::endl;
    bool failed = false;
    for (const Case& road : cases) {
        std::vector<Run> own;
        std::vector<Run> other;
        for (int run = 0; run < runs; ++run) {
            own.push_back(runOnce(self, road.road, road.file, scratch.path(), ahead));
            if (!beside.isEmpty())
                other.push_back(runOnce(beside, road.road, road.file, scratch.path(), false));
        }
        const Figures ownFigures = figuresOf(own);
        failed = failed || ownFigures.milliseconds < 0;
        out() << qSetFieldWidth(48) << Qt::left << road.title << qSetFieldWidth(0) << described(ownFigures);
        if (!beside.isEmpty()) {
            const Figures otherFigures = figuresOf(other);
            out() << "   beside: " << described(otherFigures);
            if (ownFigures.milliseconds > 0 && otherFigures.milliseconds > 0)
                out() << "   ratio " << QString::number(ownFigures.milliseconds / otherFigures.milliseconds, 'f', 2)
                      << ", processor "
                      << QString::number(
                             ownFigures.processorMilliseconds / std::max(1.0, otherFigures.processorMilliseconds), 'f',
                             2);
        }
        out() << Qt::endl;
    }
    return failed ? 1 : 0;
}
