// The receipt manager over a generated database: opening (core, storage, models, table proxy), one
// re-filter by a search term and one sort over all rows, each beside the sqlite3 command-line tool
// selecting the same rows from the same file in the same run. Peak memory is printed at the end.
//
//     bench_receipts [receipt count, default 100000] [repetitions, default 3]
#include "benchinstallation.h"
#include "benchreport.h"

#include "belegmanager.h"
#include "bmfilter.h"
#include "bmmaintablesortfilterproxy.h"
#include "csettingsstore.h"
#include "dcdocviewmodel.h"
#include "directorysymbols.h"
#include "receiptdatagenerator.h"
#include "storagemanagersqlite.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using BenchReport::measure;
using BenchReport::out;

// Hands the same last two arguments to BenchReport for each measurement, so the lines for opening,
// re-filter and sort share one layout.
void report(const QString& name, double milliseconds, const QString& baselineName, double baseline)
{
    BenchReport::report(name, milliseconds, baselineName, baseline, 30, 34);
}

// The sqlite3 tool on the database; answers the number of output lines (-1 on failure).
int runSqlite(const QString& database, const QString& query)
{
    // The count is of line breaks, so a query without a match gives 0, while -1 stands for a tool
    // that did not start, ran longer than ten minutes or exited with an error.
    QProcess process;
    process.start(QStringLiteral("sqlite3"), { database, query });
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return -1;
    return int(process.readAllStandardOutput().count('\n'));
}

} // namespace

int main(int argc, char* argv[])
{
    // Must come before the QApplication, whose constructor picks the platform plug-in; with this
    // one no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Points the standard paths at Qt's test locations, away from the user's own settings and
    // data.
    QStandardPaths::setTestModeEnabled(true);
    const QStringList arguments = application.arguments();
    const int count = arguments.size() > 1 ? arguments.at(1).toInt() : 100000;
    const int repetitions = arguments.size() > 2 ? arguments.at(2).toInt() : 3;

    QTemporaryDir directory;
    const QString program = directory.filePath(QStringLiteral("app"));
    if (!BenchInstallation::setUp(program))
        return 1;

    ReceiptDataOptions options;
    options.dataFolder = directory.filePath(QStringLiteral("daten"));
    options.receiptCount = count;
    options.fileEvery = 1000;
    QElapsedTimer generation;
    generation.start();
    QString error;
    if (!ReceiptDataGenerator::generate(options, &error)) {
        out() << error << Qt::endl;
        return 1;
    }
    const QString database = options.dataFolder + QStringLiteral("/BelegManager.db4");
    out() << count << " receipts generated in " << generation.elapsed() << " ms, database "
          << QFileInfo(database).size() / 1024 << " KiB" << Qt::endl;

    std::unique_ptr<BelegManager> core;
    std::unique_ptr<BMFilter> filter;
    std::unique_ptr<BMMainTableSortFilterProxy> proxy;
    // The proxy goes first because it was given a raw pointer to the filter and a model obtained
    // from the core. The opening below relies on this: make_unique builds the new core before the
    // assignment drops an old one, so without the reset two would exist at once.
    auto close = [&]() {
        proxy.reset();
        filter.reset();
        core.reset();
    };
    // The objects of the last repetition stay open; the re-filter and the sort work on them.
    const double open = measure(repetitions, close, [&]() {
        core = std::make_unique<BelegManager>();
        int code = 0;
        core->openDatabase(BelegManager::createStorage(options.dataFolder, code));
        filter = std::make_unique<BMFilter>();
        proxy = std::make_unique<BMMainTableSortFilterProxy>(filter.get(), nullptr);
        proxy->setSourceModel(core->docManager()->viewModel(2));
    });
    // Ends in a semicolon so that the query for the links can be appended and both run in one
    // sqlite3 process.
    const QString receiptRows = QStringLiteral(
        "SELECT uuid, name, docType, deleteState, docDate, timestampCreated, number, amount, netto, vat, comment, "
        "belegDate FROM BmDoc_Beleg WHERE deleteState = 0;");
    int baselineRows = 0;
    const double openBaseline = measure(repetitions, nullptr, [&]() {
        baselineRows
            = runSqlite(database, receiptRows + QStringLiteral(" SELECT sourceUuid, targetUuid FROM BmDoc_LinkTable;"));
    });
    report(QStringLiteral("open (%1 rows)").arg(proxy->rowCount()), open, QStringLiteral("sqlite3 receipts + links"),
        openBaseline);
    // The links add lines of their own, so count is only a lower bound; a failed run, with -1, is
    // reported here as well.
    if (baselineRows < count)
        out() << "  sqlite3 answered " << baselineRows << " lines" << Qt::endl;

    int matches = 0;
    const double refilter = measure(
        repetitions, [&]() { filter->setSearchTerm(QString()); },
        [&]() {
            // Reading the row count belongs to the timed part, so that filtering put off until the
            // rows are asked for is included.
            filter->setSearchTerm(QStringLiteral("rechnung 12"));
            matches = proxy->rowCount();
        });
    const double refilterBaseline = measure(repetitions, nullptr, [&]() {
        // IFNULL keeps receipts without a number or comment, since joining NULL makes the whole
        // text NULL: "Rechnung 123" with neither becomes "Rechnung 123||" and matches, as LIKE
        // ignores ASCII case.
        runSqlite(database,
            QStringLiteral("SELECT uuid FROM BmDoc_Beleg WHERE deleteState = 0 AND (name || '|' || IFNULL(number, '') "
                           "|| '|' || IFNULL(comment, '')) LIKE '%rechnung 12%';"));
    });
    report(QStringLiteral("re-filter (%1 matches)").arg(matches), refilter, QStringLiteral("sqlite3 LIKE"),
        refilterBaseline);

    // The sort is to cover all rows again, not just the matches.
    filter->setSearchTerm(QString());
    // Column -1 puts the rows back in the source model's order, so a repetition does not start
    // from rows already sorted.
    const double sort = measure(
        repetitions, [&]() { proxy->sort(-1); }, [&]() { proxy->sort(2, Qt::AscendingOrder); });
    const double sortBaseline = measure(repetitions, nullptr, [&]() {
        runSqlite(database,
            QStringLiteral("SELECT uuid, name FROM BmDoc_Beleg WHERE deleteState = 0 ORDER BY name COLLATE NOCASE;"));
    });
    report(QStringLiteral("sort by name"), sort, QStringLiteral("sqlite3 ORDER BY NOCASE"), sortBaseline);
    // Done while the temporary directory still exists; the peak printed next is a high-water mark,
    // which closing does not lower.
    close();
    out() << "peak memory " << BenchReport::peakMemoryMegabytes() << " MiB" << Qt::endl;
    return 0;
}
