// Expands a style sheet of many rules (2,000 by default) that uses every macro kind, cold (after the cache was
// dropped) and cached, and prints the times beside one plain QString::replace pass over the same
// text that swaps the same macros for fixed texts.
//
//     bench_stylesheetexpansion [rule count, default 2000] [rounds, default 20]
#include "directorysymbols.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "stylesheetmanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Succeeds only when the file opens and write() takes every byte. Opening creates a missing file
// but no missing folder, so a subfolder has to exist before the call.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Each pass adds two rule blocks, one for QWidget and one for QLabel, so 2,000 passes give 4,000
// blocks.
QString makeSheet(int ruleCount)
{
    QString sheet;
    for (int rule = 0; rule < ruleCount; ++rule) {
        // arg() replaces both places of %1 with the same number, so the two blocks of a pass share
        // their item name.
        sheet += QStringLiteral("QWidget#item%1 {\n"
                                "    border: 1px solid @qivColor('Contour');\n"
                                "    background: @qivColor('Layout-bkg');\n"
                                "    image: @qivPixmap('arrow');\n"
                                "    margin: 2px 4px 0px 6px;\n"
                                "    font-size: 12pt;\n"
                                "    min-width: @qivMetricPx('Icon_S','w');\n"
                                "    icon-size: @qivMetricPx('Icon_S','wh');\n"
                                "}\n"
                                "QLabel#item%1 { image: @qivPixmapAndSize('arrow'); padding:3px; }\n")
                     .arg(rule);
        // Passes 0, 500, 1000 and 1500 add an import with the default count; pass 0 makes sure
        // that even a sheet of one rule holds one.
        if (rule % 500 == 0)
            sheet += QStringLiteral("@import('common.css');\n");
    }
    return sheet;
}

// The median of the rounds, in milliseconds.
double measure(int rounds, const std::function<void()>& work)
{
    // Needs at least one round, or the index below would be out of range; main() raises the
    // argument to 1. Of 20 sorted times it returns index 10, the upper of the two middle ones.
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The platform is read when the application object is built, so it must be set before that; a
    // choice already in the environment stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must also come before the application object. Floor turns a screen factor of 1.5 into 1.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // toInt() gives 0 for text that is no number, which max() then raises to 1.
    const int ruleCount = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 2000;
    const int rounds = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 20;

    QTemporaryDir directory;
    if (!directory.isValid())
        return 1;
    const QString base = directory.path();
    DirectorySymbols::setBaseDirectory(base);
    // Contour leads through Grey to 208,208,208, which is the #d0d0d0 that the baseline below
    // inserts directly.
    bool ready = writeFile(base + "/ColorDefs.ini",
        "[ApplicationColors]\nContour=Grey\nLayout-bkg=#f0f0f0\n[ColorDefs]\nGrey=208,208,208\n");
    // From here on each step runs only while ready is still true, so the first failure skips the
    // remaining files.
    ready = ready
        && writeFile(base + "/SizeMapping.xml",
            "<SemanticSizes><Size name=\"Icon_S\" width=\"16\" height=\"16\"/>"
            "</SemanticSizes>");
    ready = ready
        && writeFile(base + "/images.xml",
            "<ImageMapping><Image name=\"arrow\" width=\"24\" height=\"24\"/>"
            "</ImageMapping>");
    QImage image(24, 24, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels until it is filled.
    image.fill(Qt::black);
    ready = ready && image.save(base + "/arrow.png", "PNG");
    ready = ready && QDir(base).mkpath("css")
        && writeFile(base + "/css/common.css", "QToolTip { border: 1px solid @qivColor('Contour'); }\n");
    if (!ready) {
        std::fprintf(stderr, "could not write the fixture files\n");
        return 1;
    }

    MetricManager* metrics = MetricManager::instance();
    metrics->loadSizeMapping(base + "/SizeMapping.xml", true);
    // The fixed texts of the baseline belong to this zoom: 16 px become 24 px, 24 px become 36 px,
    // and a 1 px border is written as 2 px.
    metrics->setZoom(150, true);
    PixmapManager::createInstance(0)->loadImageMapping(base + "/images.xml");
    StylesheetManager* sheets = StylesheetManager::instance();
    sheets->appendMode(0);
    sheets->setStylesheetPath(base + "/css");

    const QString sheet = makeSheet(ruleCount);
    sheets->registerStylesheet("bench", sheet, true);
    const qsizetype expandedLength = sheets->stylesheet("bench").size();

    // Dropping the cache lies inside the timed work, so the cold figure includes it. The last
    // round ends with an expansion, which leaves the sheet ready for the cached measurement that
    // follows.
    const double cold = measure(rounds, [&] {
        sheets->clearRenderCache();
        sheets->stylesheet("bench");
    });
    const double cached = measure(rounds, [&] { sheets->stylesheet("bench"); });
    const double direct = measure(rounds, [&] { sheets->processStylesheet(sheet); });
    const double plainReplace = measure(rounds, [&] {
        // The copy shares its data until the first replacement detaches it, so sheet stays
        // unchanged for the next round.
        QString text = sheet;
        text.replace(
            QStringLiteral("@import('common.css');"), QStringLiteral("QToolTip { border: 1px solid #d0d0d0; }"));
        text.replace(QStringLiteral("@qivColor('Contour')"), QStringLiteral("#d0d0d0"));
        text.replace(QStringLiteral("@qivColor('Layout-bkg')"), QStringLiteral("#f0f0f0"));
        text.replace(QStringLiteral("@qivPixmapAndSize('arrow')"),
            QStringLiteral("url(/x/arrow.png); width: 36px; height: 36px"));
        text.replace(QStringLiteral("@qivPixmap('arrow')"), QStringLiteral("url(/x/arrow.png)"));
        text.replace(QStringLiteral("@qivMetricPx('Icon_S','wh')"), QStringLiteral("24px 24px"));
        text.replace(QStringLiteral("@qivMetricPx('Icon_S','w')"), QStringLiteral("24px"));
        // Comes last so that it also reaches the border brought in by the replaced import. The
        // leading space keeps it from matching the end of a longer number such as 11px.
        text.replace(QStringLiteral(" 1px"), QStringLiteral(" 2px"));
    });

    std::printf("style sheet: %d rules, %lld characters in, %lld characters out, median of %d rounds\n", ruleCount,
        static_cast<long long>(sheet.size()), static_cast<long long>(expandedLength), rounds);
    std::printf("%-42s %9.3f ms\n", "plain QString::replace pass (baseline)", plainReplace);
    std::printf("%-42s %9.3f ms  (%.1f x baseline)\n", "stylesheet(), cold (cache dropped)", cold, cold / plainReplace);
    std::printf(
        "%-42s %9.3f ms  (%.1f x baseline)\n", "processStylesheet(), uncached text", direct, direct / plainReplace);
    // Four decimals, because a ratio such as 0.04 would show as 0.0 with one.
    std::printf("%-42s %9.3f ms  (%.4f x baseline)\n", "stylesheet(), cached", cached, cached / plainReplace);
    return 0;
}
