// The print engine's output roads: a printout of 200 pages and one of ten times as many exported to
// PDF through the preview widget, each beside QPdfWriter drawing the same texts directly, the two
// measured in turns, and the time the preview of each takes to close (the widget with its pages
// destroyed after the export); a flowing text of twice as many paragraphs as the smaller printout
// has pages laid out and exported to PDF through the preview widget, beside QTextDocument printing
// the same text to a QPdfWriter, in turns as well; and the preview of a form page over its PDF form
// picture rendered at 150 dpi, beside `pdftoppm -r 150` rendering the same PDF page. All in the
// same run; peak memory at the end. The program folder, with the form picture and its crop
// rectangle, is a temporary folder of the run. The larger printout is measured in half as many
// repetitions (at least one).
//
//     bench_printexport [repetitions, default 5] [pages, default 200]
#include "benchreport.h"

#include "directorysymbols.h"
#include "formularcroprects.h"
#include "frbuserif.h"
#include "node.h"
#include "pageitem.h"
#include "pagerenderer.h"
#include "printenginewidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QTextDocument>
#include <memory>

namespace {

using BenchReport::out;

constexpr int linesPerPage = 40;
constexpr int wordsPerParagraph = 30;

QString lineText(int page, int line)
{
    return QStringLiteral("Seite %1, Zeile %2: Werbungskosten für Fahrten zur Arbeitsstätte 1.234,56 €")
        .arg(page)
        .arg(line);
}

// Numbered paragraphs of words from a short list, one paragraph a line; the run's number makes
// every paragraph new to the sizes that the scene keeps of the texts it has measured.
QString flowingText(int run, int flowingParagraphs)
{
    const QStringList words = QStringLiteral("Werbungskosten Aufwendungen Erwerbung Sicherung Erhaltung Einnahmen "
                                             "Fahrten Wohnung Tätigkeitsstätte Arbeitsmittel Fortbildung Beiträge "
                                             "Berufsverbände Belege Finanzamt Steuererklärung Sonderausgaben")
                                  .split(QLatin1Char(' '));
    QStringList paragraphs;
    for (int number = 1; number <= flowingParagraphs; ++number) {
        QStringList paragraph { QStringLiteral("Absatz"), QStringLiteral("%1.%2:").arg(run).arg(number) };
        for (int word = number; paragraph.size() < wordsPerParagraph; word += 7)
            paragraph.append(words.at(word % words.size()));
        paragraphs.append(paragraph.join(QLatin1Char(' ')) + QLatin1Char('.'));
    }
    return paragraphs.join(QLatin1Char('\n'));
}

bool writeJson(const QString& path, const QJsonObject& object)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
#ifdef FINORA_PLUGIN_DIR
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
#endif
    const int repetitions = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const int pageCount = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 200;
    const int flowingParagraphs = 2 * pageCount;
    QTemporaryDir directory;
    if (!directory.isValid())
        return 1;
    // The program folder: the form pictures ("frw") and their crop rectangles are looked up there.
    DirectorySymbols::setBaseDirectory(directory.path());

    Node root("Daten");
    // A printout of the given pages of 40 text lines each, shown in a preview, exported to PDF in
    // turns with QPdfWriter writing the same texts; then the preview is closed.
    auto exportPrintout = [&](int pages, int turns) {
        QJsonArray pageArray;
        for (int page = 1; page <= pages; ++page) {
            QJsonArray items;
            for (int line = 0; line < linesPerPage; ++line) {
                const int top = 2000 + line * 600;
                items.append(QJsonObject { { "type", "text" }, { "rect", QJsonArray { 2000, top, 19000, top + 500 } },
                    { "text", lineText(page, line + 1) }, { "size", 100 } });
            }
            pageArray.append(QJsonObject { { "items", items } });
        }
        const QString printout = directory.filePath(QStringLiteral("ausdruck%1.frb").arg(pages));
        if (!writeJson(printout, QJsonObject { { "pages", pageArray } }))
            return false;

        auto widget = std::make_unique<PeQt::PrintEngineWidget>();
        widget->setRootNode(&root);
        if (widget->displayDocument(
                { PeQt::RenderUnit(PeQt::RenderUnitContext(), printout, QStringLiteral("Ausdruck")) })
            != pages) {
            out() << "layout failed" << Qt::endl;
            return false;
        }
        const QString enginePdf = directory.filePath(QStringLiteral("engine.pdf"));
        auto printThroughEngine = [&] {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(enginePdf);
            printer.setPageSize(QPageSize(QPageSize::A4));
            PeQt::PeQtParam param(&printer);
            FrbUserIFAndAcknowledge ui;
            widget->printActiveDocument(&param, PeQt::PrintJobOptions(FrbOptionsInfo()), ui);
        };

        const QString directPdf = directory.filePath(QStringLiteral("direkt.pdf"));
        auto writeDirectly = [&] {
            QPdfWriter writer(directPdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF());
            writer.setResolution(1200);
            QPainter painter(&writer);
            QFont font(QStringLiteral("Arial"));
            font.setPointSizeF(10);
            painter.setFont(font);
            const double unit = 1200.0 / 2540.0;
            for (int page = 1; page <= pages; ++page) {
                if (page > 1)
                    writer.newPage();
                for (int line = 0; line < linesPerPage; ++line) {
                    const QRectF box(2000 * unit, (2000 + line * 600) * unit, 17000 * unit, 500 * unit);
                    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, lineText(page, line + 1));
                }
            }
        };
        const auto [engine, direct] = BenchReport::measureInTurns(turns, printThroughEngine, writeDirectly);
        out() << "PDF export, " << pages << " pages of " << linesPerPage << " lines (median of " << turns << ")"
              << Qt::endl;
        BenchReport::report(
            QStringLiteral("print engine to PDF"), engine, QStringLiteral("QPdfWriter, same texts"), direct);
        // Closing the preview after the export: the widget goes with its scene and every page item.
        QElapsedTimer closing;
        closing.start();
        widget.reset();
        out() << "closing the preview of " << pages << " pages "
              << QString::number(closing.nsecsElapsed() / 1e6, 'f', 1) << " ms" << Qt::endl;
        return true;
    };
    if (!exportPrintout(pageCount, repetitions) || !exportPrintout(10 * pageCount, std::max(1, repetitions / 2)))
        return 1;

    // A flowing text over as many pages as it needs, under a heading that repeats on every page; a
    // text of its own for each repetition, as the scene keeps the sizes of the texts it measured.
    QStringList texts;
    QStringList flowingDescriptions;
    for (int run = 1; run <= repetitions; ++run) {
        texts.append(flowingText(run, flowingParagraphs));
        const QJsonObject flowing { { "pages",
            QJsonArray { QJsonObject { { "items",
                QJsonArray { QJsonObject { { "type", "text" }, { "rect", QJsonArray { 2000, 1500, 19000, 1900 } },
                                 { "text", "Erläuterungen, Seite {page}" }, { "size", 120 }, { "weight", 7 },
                                 { "repeat", true } },
                    QJsonObject { { "type", "text" }, { "rect", QJsonArray { 2000, 2500, 19000, 16000 } },
                        { "text", texts.last() }, { "size", 100 }, { "flow", true },
                        { "breakAt", "line" } } } } } } } };
        flowingDescriptions.append(directory.filePath(QStringLiteral("erlaeuterungen%1.frb").arg(run)));
        if (!writeJson(flowingDescriptions.last(), flowing))
            return 1;
    }
    qsizetype engineRun = 0;
    qsizetype documentRun = 0;
    int flowingPages = 0;
    auto printFlowingThroughEngine = [&] {
        PeQt::PrintEngineWidget flowingWidget;
        flowingWidget.setRootNode(&root);
        flowingPages = flowingWidget.displayDocument({ PeQt::RenderUnit(PeQt::RenderUnitContext(),
            flowingDescriptions.at(engineRun++ % repetitions), QStringLiteral("Erläuterungen")) });
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(directory.filePath(QStringLiteral("erlaeuterungen.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        PeQt::PeQtParam param(&printer);
        FrbUserIFAndAcknowledge ui;
        flowingWidget.printActiveDocument(&param, PeQt::PrintJobOptions(FrbOptionsInfo()), ui);
    };
    auto printDocument = [&] {
        QPdfWriter writer(directory.filePath(QStringLiteral("dokument.pdf")));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QTextDocument document;
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(10);
        document.setDefaultFont(font);
        document.setPlainText(texts.at(documentRun++ % repetitions));
        document.print(&writer);
    };
    const auto [flowingEngine, flowingDocument]
        = BenchReport::measureInTurns(repetitions, printFlowingThroughEngine, printDocument);
    QFile documentPdf(directory.filePath(QStringLiteral("dokument.pdf")));
    const qsizetype documentPages
        = documentPdf.open(QIODevice::ReadOnly) ? documentPdf.readAll().count(QByteArrayLiteral("/Type /Page\n")) : 0;
    out() << "Flowing text to PDF, " << flowingParagraphs << " paragraphs of " << wordsPerParagraph << " words ("
          << flowingPages << " pages; QTextDocument " << documentPages << " pages; median of " << repetitions << ")"
          << Qt::endl;
    BenchReport::report(QStringLiteral("print engine, layout and PDF"), flowingEngine,
        QStringLiteral("QTextDocument::print"), flowingDocument);

    // A form page over its PDF form picture, whose crop rectangle (the form without its white
    // margin) is stored as the program's forms have it; without one the engine would say so on
    // every page.
    const QString pictureFolder = DirectorySymbols::applicationPath(QStringLiteral("frw"));
    QDir().mkpath(pictureFolder);
    FormularCropRects(pictureFolder).writeCropRect(QStringLiteral("bench_formular"), QRect(1000, 500, 19000, 28000));
    const QString formPdf = pictureFolder + QStringLiteral("/bench_formular.pdf");
    {
        QPdfWriter writer(formPdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF());
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.setPen(QPen(Qt::black, 0.5));
        for (int row = 0; row < 60; ++row) {
            painter.drawLine(40, 60 + row * 12, 555, 60 + row * 12);
            painter.drawText(QPointF(45, 70 + row * 12),
                QStringLiteral("Zeile %1 Einkünfte aus nichtselbständiger Arbeit").arg(row + 1));
        }
        painter.fillRect(QRect(400, 20, 150, 30), QColor(0, 120, 60));
    }
    QJsonArray formItems { QJsonObject { { "type", "picture" }, { "rect", QJsonArray { 0, 0, 21000, 29700 } },
        { "file", "bench_formular.pdf" }, { "formPicture", true } } };
    for (int row = 0; row < 30; ++row) {
        const int top = 2200 + row * 846;
        formItems.append(QJsonObject { { "type", "text" }, { "rect", QJsonArray { 12000, top, 19000, top + 400 } },
            { "text", QStringLiteral("%1,00").arg(row * 111) }, { "align", "right" } });
    }
    const QString form = directory.filePath(QStringLiteral("formular.frb"));
    if (!writeJson(
            form, QJsonObject { { "form", true }, { "pages", QJsonArray { QJsonObject { { "items", formItems } } } } }))
        return 1;
    QImage image(QSize(1240, 1754), QImage::Format_ARGB32);
    int shown = 0;
    const double preview = BenchReport::measure(repetitions, nullptr, [&] {
        PeQt::PrintEngineWidget formWidget;
        formWidget.setRootNode(&root);
        shown = formWidget.displayDocument(
            { PeQt::RenderUnit(PeQt::RenderUnitContext(), form, QStringLiteral("Formular")) });
        image.fill(Qt::white);
        QPainter painter(&image);
        const auto* page = formWidget.getPageRenderer()->getPage(1);
        if (page)
            formWidget.getPageRenderer()->render(&painter, QRectF(image.rect()), page->sceneBoundingRect());
    });
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    double baseline = -1;
    if (!pdftoppm.isEmpty()) {
        baseline = BenchReport::measure(repetitions, nullptr, [&] {
            QProcess::execute(pdftoppm,
                { "-r", "150", "-f", "1", "-l", "1", "-png", formPdf, directory.filePath(QStringLiteral("seite")) });
        });
    }
    out() << "Form page preview at 150 dpi (" << shown << " page, median of " << repetitions << ")" << Qt::endl;
    BenchReport::report(
        QStringLiteral("preview with form picture"), preview, QStringLiteral("pdftoppm -r 150"), baseline);
    out() << "peak memory " << BenchReport::peakMemoryMegabytes() << " MiB" << Qt::endl;
    return 0;
}
