// PDF page preview: one page read through the PDF image-format plug-in at 150 dots per inch, and the
// large preview made of it, each beside `pdftoppm -r 150` rendering the same page in the same run.
//
//     bench_pdfpreview [repetitions, default 9]
#include "benchreport.h"

#include "previewgeneratorimage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using BenchReport::out;

// Draws one invoice page into a temporary PDF and times three ways of rendering it: an image
// reader, the preview generator and the pdftoppm process. All three work on the same file with the
// same number of repetitions, and the two Qt roads are printed against the one pdftoppm median.
// The tool must be found and the PDF written before anything is measured, and a single failed run
// ends the program with 1 and no figures.
void report(const QString& name, double milliseconds, const QString& baselineName, double baseline)
{
    BenchReport::report(name, milliseconds, baselineName, baseline, 36, 24);
}

// Median of the repetitions, in milliseconds; -1 when a run failed.
double measure(int repetitions, const std::function<bool()>& work)
{
    std::vector<double> times;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        QElapsedTimer timer;
        timer.start();
        // One failure discards the times already taken, so a median never rests on fewer runs than
        // asked for.
        if (!work())
            return -1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 9 runs this is index 4, the middle one; with 4 runs it is index 2, the upper of the two
    // middle times. There must be at least one repetition, which main ensures.
    return times.at(times.size() / 2);
}

// An A4 invoice-like page: a letterhead in colour, lines of text, a table and a logo with a gradient.
bool writeInvoice(const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Set before the painter starts; the coordinates below count in 1/300 inch.
    writer.setResolution(300);
    QPainter painter(&writer);
    // The painter does not start when the writer cannot open its file.
    if (!painter.isActive())
        return false;
    const int width = writer.width();
    painter.fillRect(QRect(0, 0, width, 300), QColor(30, 80, 140));
    QLinearGradient gradient(0, 0, 400, 400);
    gradient.setColorAt(0, QColor(250, 180, 40));
    gradient.setColorAt(1, QColor(200, 40, 40));
    QPainterPath logo;
    logo.addEllipse(QRectF(width - 500, 40, 400, 220));
    painter.fillPath(logo, gradient);
    QFont font = painter.font();
    font.setPointSize(11);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The last baseline lies at 450 + 59 * 45 = 3105, above the table's first rule at 3300.
    for (int line = 0; line < 60; ++line) {
        painter.drawText(QPoint(150, 450 + line * 45),
            QStringLiteral("Pos. %1  Handwerkerleistung Küche, Montage und Material  %2,%3 EUR")
                .arg(line + 1)
                .arg(100 + line * 7)
                .arg(line % 100, 2, 10, QLatin1Char('0')));
    }
    painter.setPen(QPen(Qt::gray, 3));
    for (int row = 0; row <= 10; ++row)
        painter.drawLine(150, 3300 + row * 40, width - 150, 3300 + row * 40);
    // Ending the painter completes the PDF, so its result decides whether the file can be used.
    return painter.end();
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
#ifdef FINORA_PLUGIN_DIR
    // Must come before the first image is read, so that the reader can find the PDF plug-in in
    // this folder.
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
#endif
    const QStringList arguments = QCoreApplication::arguments();
    const int repetitions = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 9;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // Without the tool there is no baseline, so the program stops before it spends time on the
    // other roads.
    if (tool.isEmpty()) {
        out() << "pdftoppm is missing" << Qt::endl;
        return 1;
    }
    QTemporaryDir directory;
    const QString pdf = directory.filePath(QStringLiteral("rechnung.pdf"));
    if (!directory.isValid() || !writeInvoice(pdf)) {
        out() << "the PDF cannot be written" << Qt::endl;
        return 1;
    }

    QSize pageSize;
    const double page = measure(repetitions, [&] {
        // A new reader for each repetition makes opening the file part of every time. The size is
        // kept outside the lambda for the heading printed at the end.
        QImageReader reader(pdf);
        reader.jumpToImage(0);
        const QImage image = reader.read();
        pageSize = image.size();
        return !image.isNull();
    });
    const QString preview = directory.filePath(QStringLiteral("preview.png"));
    const double large = measure(repetitions, [&] {
        // The generator gets the path of the PDF, not the image read above.
        PreviewGeneratorImage generator(
            QStringLiteral("{uuid}"), DcPreviewManager::PreviewLarge, QSize(600, 900), pdf, preview);
        return generator.generate() && QFile::exists(preview);
    });
    const QString target = directory.filePath(QStringLiteral("tool"));
    const double toolPage = measure(repetitions, [&] {
        // The call waits for the process to end, so its start and exit count in the baseline. The
        // options limit it to page 1, and a failed start or a crash returns a negative code, which
        // counts as a failed run like any other than 0.
        return QProcess::execute(tool,
                   { QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"), QStringLiteral("1"),
                       QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, target })
            == 0;
    });
    if (page < 0 || large < 0 || toolPage < 0) {
        out() << "a run failed (is the PDF plug-in built?)" << Qt::endl;
        return 1;
    }
    out() << "one A4 page at 150 dpi (" << pageSize.width() << " x " << pageSize.height() << "), median of "
          << repetitions << " runs" << Qt::endl;
    report(QStringLiteral("page image through the plug-in"), page, QStringLiteral("pdftoppm -r 150"), toolPage);
    report(QStringLiteral("large preview (600 x 900, PNG)"), large, QStringLiteral("pdftoppm -r 150"), toolPage);
    return 0;
}
