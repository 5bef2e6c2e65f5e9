// Layout of a flowing print description (3,400 paragraphs, some 200 pages, by default) through the
// layout engine (pages and items built), beside measuring the same page texts with QTextDocument
// alone in the same run.
//
//     bench_pagelayout [paragraph count, default 3400]
#include "layoutengine.h"
#include "node.h"
#include "renderingdeviceqt.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

// Writes a print description with a repeated heading and one long flowing text to a temporary
// folder, then has the layout engine lay it out twice, timing only the second pass. The baseline
// comes after it because its input is the page texts which that pass produced. The exit code is 1
// when the description cannot be written and 2 when too few pages came out: with 3400 paragraphs,
// fewer than 3400 / 17 = 200.
int main(int argc, char** argv)
{
    // Has to be set before the application object exists, as Qt picks its platform plug-in in that
    // constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // An argument that is no number converts to 0 and is raised to 1 paragraph.
    const int paragraphCount = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3400;
    QTemporaryDir directory;
    const QString sentence
        = QStringLiteral("Die Werbungskosten umfassen alle Aufwendungen zur Erwerbung, Sicherung und "
                         "Erhaltung der Einnahmen, etwa Fahrten und Arbeitsmittel. ");
    QStringList paragraphs;
    for (int index = 0; index < paragraphCount; ++index)
        paragraphs.append(QString::number(index + 1) + QStringLiteral(". ") + sentence.repeated(3));
    // Left, top, right and bottom: the text is 19000 - 2000 = 17000 wide, the width the baseline
    // must use too.
    const QJsonArray box { 2000, 3000, 19000, 27000 };
    const QJsonObject description { { "pages",
        QJsonArray { QJsonObject { { "items",
            QJsonArray {
                QJsonObject { { "type", "text" }, { "rect", QJsonArray { 2000, 1500, 19000, 1900 } },
                    { "text", "Erläuterungen, Seite {page}" }, { "repeat", true } },
                QJsonObject { { "type", "text" }, { "rect", box }, { "text", paragraphs.join(QLatin1Char('\n')) },
                    { "flow", true } },
            } } } } } };
    const QString path = directory.filePath(QStringLiteral("lang.frb"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QJsonDocument(description).toJson());
    // The engine gets only the path, so buffered bytes must reach the file before the layout.
    file.close();

    PeQt::RenderingDeviceQt device;
    PeQt::LayoutEngine engine;
    Node root("Daten");
    engine.setRootNode(&root);
    const PeQt::LayoutEngineOptions options(PeQt::LayoutEngineOptions::PreviewImages, false, false, false);
    const QList<PeQt::RenderUnit> units { PeQt::RenderUnit(PeQt::RenderUnitContext(), path, QStringLiteral("Lang")) };
    engine.doLayout(units, options, device); // warms the font cache

    QElapsedTimer timer;
    timer.start();
    const int pages = engine.doLayout(units, options, device);
    const qint64 layoutNs = timer.nsecsElapsed();

    // Baseline: each page's text once through QTextDocument at the box width.
    QStringList pageTexts;
    const PeQt::LayoutedPagesQt& result = engine.getLayoutedPages();
    for (int index = 0; index < result.getPageCount(); ++index) {
        const auto& items = result.getPage(index).getItemList();
        // Index 1 is taken as the page's part of the flowing text, after the heading; a page with
        // fewer than two items adds nothing to the baseline.
        if (items.size() > 1)
            pageTexts.append(dynamic_cast<const PeQt::PrintableTextItemQt*>(items.at(1))->getItemText());
    }
    // Fetched before the timer restarts, so that looking up the font does not count as measuring.
    const QFont font = FontCache::font(FontProperties(QStringLiteral("Arial"), 100, 400, false, false));
    timer.restart();
    double height = 0;
    for (const QString& text : pageTexts) {
        QTextDocument document;
        // The default margin would take room from the text width and change the line breaks.
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        document.setPlainText(text);
        document.setTextWidth(17000);
        // Asking for the size makes the document finish its layout, which is the work being timed.
        height += document.documentLayout()->documentSize().height();
    }
    const qint64 baselineNs = timer.nsecsElapsed();

    std::printf("pages laid out: %d (items %d per page)\n", pages,
        result.getPageCount() > 0 ? result.getPage(0).getItemCount() : 0);
    // The page count is raised to at least 1 for the division, so an empty layout still prints a
    // figure.
    std::printf("layout engine:        %8.1f ms (%.2f ms per page)\n", layoutNs / 1e6, layoutNs / 1e6 / qMax(1, pages));
    std::printf("QTextDocument alone:  %8.1f ms (height sum %.0f)\n", baselineNs / 1e6, height);
    std::printf("ratio layout / measurement alone: %.2f\n", double(layoutNs) / double(qMax<qint64>(1, baselineNs)));
    // A page holds at most 17 of these paragraphs: fewer pages mean that text went missing.
    return pages >= std::max(1, paragraphCount / 17) ? 0 : 2;
}
