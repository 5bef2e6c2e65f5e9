// Cold start of the program FinoraCenter until its main window shows 1,000 demo tax cases, beside a
// minimal QMainWindow program of the same Qt started the same way (a new process under the same
// platform plug-in, ended once its window is shown). Both are run alternately; medians are printed
// with their ratio.
//
//     bench_startup [tax-case count, default 1000] [repetitions, default 5]
//
// With 0 repetitions each program only starts once, as the first run that fills the page cache: a
// check that both start and end, with the times of that one run.
//
// A run ends as soon as the hub's window shows tax cases. The hub lists its data folder while it places
// its window on the screen or, where the window does not fit the screen (the offscreen platform's
// 800x600), 50 ms after the window became active. The step that it defers by 500 ms after building the
// window (it applies the stored choice between the data folder and the recent files and lists again)
// comes after that and is not part of the figure; a figure above 500 ms may hold it, and the report then
// says so.
#include "benchreport.h"

#include "demodatagenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

using BenchReport::median;
using BenchReport::out;

// Milliseconds from the start of the process to its end; negative when it failed.
double runOnce(const QString& program, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        out() << program << ": " << process.readAllStandardError() << Qt::endl;
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int fileCount = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 1000;
    const int repetitions = arguments.size() > 2 ? std::max(0, arguments.at(2).toInt()) : 5;

    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    // A private world for the hub: its data home holds the demo folders its configuration names.
    const QString home = root.filePath(QStringLiteral("home"));
    const QString dataHome = root.filePath(QStringLiteral("home/.local/share"));
    const QString runtime = root.filePath(QStringLiteral("run"));
    QDir().mkpath(dataHome);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString program = root.filePath(QStringLiteral("programm/"));
    QDir().mkpath(program + QStringLiteral("plugins/imageformats"));
    const QDir installation(QStringLiteral(FINORA_INSTALLATION_DIR));
    for (const QString& file : installation.entryList(QDir::Files)) {
        if (!copyFile(installation.filePath(file), program + file))
            return 1;
    }
    if (!copyFile(QStringLiteral(FINORA_CENTER_PROGRAM), program + QStringLiteral("FinoraCenter"))
        || !QFile::setPermissions(
            program + QStringLiteral("FinoraCenter"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        return 1;
    }

    DemoDataOptions options;
    options.dataFolder = dataHome + QStringLiteral("/finora-center-demo/Steuerfaelle");
    options.settingsFolder = dataHome + QStringLiteral("/finora-center-demo/Einstellungen");
    options.fileCount = fileCount;
    QString error;
    if (!DemoDataGenerator::generate(options, &error)) {
        out() << error << Qt::endl;
        return 1;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("home/.config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("home/.cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("FINORA_CENTER_QUIT_WHEN_LISTED"), QStringLiteral("1"));

    std::vector<double> hub;
    std::vector<double> minimal;
    // One run of each first, not counted: it fills the page cache.
    const double firstHub = runOnce(program + QStringLiteral("FinoraCenter"), environment);
    const double firstMinimal = runOnce(QStringLiteral(FINORA_MINIMAL_WINDOW), environment);
    if (firstHub < 0 || firstMinimal < 0)
        return 1;
    if (repetitions == 0) {
        out() << "one start each, page cache cold: FinoraCenter " << QString::number(firstHub, 'f', 1)
              << " ms, minimal QMainWindow " << QString::number(firstMinimal, 'f', 1) << " ms" << Qt::endl;
        return 0;
    }
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        const double hubTime = runOnce(program + QStringLiteral("FinoraCenter"), environment);
        const double minimalTime = runOnce(QStringLiteral(FINORA_MINIMAL_WINDOW), environment);
        if (hubTime < 0 || minimalTime < 0)
            return 1;
        hub.push_back(hubTime);
        minimal.push_back(minimalTime);
    }
    const double hubMedian = median(hub);
    const double minimalMedian = median(minimal);
    out() << "platform " << environment.value(QStringLiteral("QT_QPA_PLATFORM")) << ", " << fileCount
          << " tax-case files, median of " << repetitions << " runs" << Qt::endl;
    out() << "FinoraCenter start to listed window   " << QString::number(hubMedian, 'f', 1) << " ms" << Qt::endl;
    out() << "minimal QMainWindow start to shown    " << QString::number(minimalMedian, 'f', 1) << " ms" << Qt::endl;
    out() << "ratio " << QString::number(hubMedian / minimalMedian, 'f', 2) << Qt::endl;
    if (hubMedian > 500)
        out() << "(above 500 ms: the hub's deferred storage step may have run before the run ended)" << Qt::endl;
    return 0;
}
