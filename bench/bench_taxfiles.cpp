// Refresh of a folder of stand-in tax-case files (cold: every file read; warm: nothing changed; one file
// changed on disk until the list shows its new values) and search plus sort over the rows, each beside a
// baseline measured in the same run.
//
//     bench_taxfiles [file count, default 10000] [repetitions, default 5]
#include "benchreport.h"

#include "demodatagenerator.h"
#include "modeinfos.h"
#include "standintaxcasefile.h"
#include "taxfile.h"
#include "taxfilemanager.h"
#include "taxfilesfiltermodel.h"
#include "taxfilesmodel.h"
#include "taxfilestoragesimplefolder.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using BenchReport::measure;
using BenchReport::out;
using BenchReport::report;

// The baseline of a refresh: a plain recursive walk of the same tree with one stat per file.
int walkWithStat(const QString& folder, const QStringList& patterns)
{
    int files = 0;
    // The newest time decides the sign of the result, so reading the time stamps is not work
    // without effect. A tree whose files have no time above zero gives a negative count, which
    // fails the comparison with fileCount in main().
    qint64 newest = 0;
    QDirIterator iterator(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (iterator.hasNext()) {
        iterator.next();
        newest = std::max(newest, iterator.fileInfo().lastModified().toMSecsSinceEpoch());
        ++files;
    }
    return newest > 0 ? files : -files;
}

// The baseline of a cold refresh: the walk plus reading every file.
qint64 walkAndRead(const QString& folder, const QStringList& patterns)
{
    qint64 bytes = 0;
    QDirIterator iterator(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (iterator.hasNext()) {
        // A file that cannot be opened adds nothing to the sum and does not stop the walk.
        QFile file(iterator.next());
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll().size();
    }
    return bytes;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int fileCount = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 10000;
    const int repetitions = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 5;

    QTemporaryDir directory;
    if (!directory.isValid())
        return 1;
    DemoDataOptions options;
    options.dataFolder = directory.filePath(QStringLiteral("data"));
    options.fileCount = fileCount;
    QString error;
    if (!DemoDataGenerator::generate(options, &error)) {
        out() << error << Qt::endl;
        return 1;
    }
    // A suffix abc becomes the pattern *.abc; both baseline walks filter the tree with this list.
    QStringList patterns;
    for (const QString& suffix : DemoDataGenerator::modeSuffixes())
        patterns.append(QStringLiteral("*.") + suffix);
    // modeInfos and storage are declared before the manager and the models that receive their
    // addresses, so they are destroyed after them.
    ModeInfos modeInfos(DemoDataGenerator::modeInfosText(), true);
    TaxFileStorageSimpleFolder storage(&modeInfos, true);
    storage.open(options.dataFolder, false);

    out() << "tax-case files: " << fileCount << ", median of " << repetitions << " runs, page cache warm" << Qt::endl;

    int walked = 0;
    const double walk = measure(repetitions, nullptr, [&] { walked = walkWithStat(options.dataFolder, patterns); });
    qint64 bytes = 0;
    const double walkRead = measure(repetitions, nullptr, [&] { bytes = walkAndRead(options.dataFolder, patterns); });

    // Every cold repetition gets a new manager in the untimed preparation, where the previous one
    // is destroyed as well. The manager of the last repetition stays and serves all later
    // measurements.
    std::unique_ptr<TaxFileManager> manager;
    const double cold = measure(
        repetitions, [&] { manager = std::make_unique<TaxFileManager>(QStringLiteral("2025"), &storage); },
        [&] { manager->refresh(); });
    // Works on the manager that the last cold repetition has just refreshed, with no file changed
    // in between.
    const double warm = measure(repetitions, nullptr, [&] { manager->refresh(); });
    // A ratio means something only if both sides handled the same files, so differing counts end
    // the run before any figure is printed.
    if (walked != fileCount || manager->taxFiles().size() != fileCount || bytes <= 0) {
        out() << "unexpected file count: walk " << walked << ", manager " << manager->taxFiles().size() << Qt::endl;
        return 1;
    }
    report(QStringLiteral("refresh cold (all read)"), cold, QStringLiteral("walk + stat + read"), walkRead);
    report(QStringLiteral("refresh cold (all read)"), cold, QStringLiteral("walk + stat"), walk);
    report(QStringLiteral("refresh warm (nothing changed)"), warm, QStringLiteral("walk + stat"), walk);

    // Search and sort over the rows, against the same work done on a plain list of the texts.
    TaxFilesModel model(manager.get(), &modeInfos);
    // The model below the proxy was given the plain pointer of the manager, so the manager must
    // not be replaced from here on.
    TaxFilesFilterModel proxy;
    proxy.setSourceModel(&model);

    // One file changed on disk until the sorted list shows its new comment.
    const QString changedPath = manager->taxFiles().at(fileCount / 2)->path(false);
    // Path and id of the middle entry (index 5000 of 10,000, index 0 of a single file) are fixed
    // before the first change, because the later check must recognise the file wherever the
    // refresh puts it.
    const QString changedId = manager->taxFiles().at(fileCount / 2)->id();
    // With the newest file first, the changed one is expected in row 0, and a single row has to be
    // read.
    proxy.setSortType(TaxFilesFilterModel::ModifiedDateDesc);
    // Counts up over the repetitions, so each one writes a different comment, "Geändert 1",
    // "Geändert 2" and so on, and an old value cannot pass as the new one.
    int change = 0;
    QString expectedComment;
    QString shownComment;
    const double changed = measure(
        repetitions,
        [&] {
            StandinTaxCaseFile file;
            // The file is loaded before it is written back, so the rewrite starts from its present
            // content.
            file.readFile(changedPath);
            expectedComment = QStringLiteral("Geändert %1").arg(++change);
            file.setQuickViewItem(QStringLiteral("Kommentar"), expectedComment);
            file.writeFile(changedPath);
            // Each change a second later than the one before, whatever the file system's time resolution.
            QFile written(changedPath);
            // setFileTime() needs an open file. ReadWrite leaves the content in place, where
            // WriteOnly alone would empty it. The third change is stamped three seconds ahead of
            // the clock.
            if (written.open(QIODevice::ReadWrite))
                written.setFileTime(QDateTime::currentDateTime().addSecs(change), QFileDevice::FileModificationTime);
        },
        [&] {
            manager->refresh();
            // The newest file comes first in the list.
            const QModelIndex first = proxy.index(0, 0);
            // If another file stands first, the text stays empty and cannot equal the expected
            // comment.
            shownComment = first.data(TaxFilesModel::TaxFileIdRole).toString() == changedId
                ? first.data(TaxFilesModel::CommentRole).toString()
                : QString();
        });
    // Both texts are overwritten in every repetition, so this compares those of the last one.
    if (shownComment != expectedComment) {
        out() << "the changed file is not shown first with its new comment" << Qt::endl;
        return 1;
    }
    report(QStringLiteral("one file changed until listed"), changed, QStringLiteral("walk + stat"), walk);
    proxy.setSortType(TaxFilesFilterModel::DefaultOrder);
    // The names come from the model and not from the proxy, so neither its filter nor its sorting
    // affects the list of the baselines.
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row, 0).data(TaxFilesModel::DisplayNameRole).toString());

    int shown = 0;
    const double search = measure(
        repetitions, [&] { proxy.setSortType(TaxFilesFilterModel::DefaultOrder); },
        [&] {
            proxy.setSearchText(QStringLiteral("versendet mül"));
            // Asking for the row count inside the timing makes the filter result part of what is
            // measured.
            shown = proxy.rowCount();
        });
    int plainShown = 0;
    const double plainSearch = measure(repetitions, nullptr, [&] {
        QStringList found;
        // as_const keeps the loop from detaching the shared list and copying it.
        for (const QString& name : std::as_const(names)) {
            // One of the two words is enough, in any case: "Müller" is found through "mül".
            if (name.contains(QStringLiteral("versendet"), Qt::CaseInsensitive)
                || name.contains(QStringLiteral("mül"), Qt::CaseInsensitive))
                found.append(name);
        }
        // The test for > 0 sorts in descending order; names that compare equal keep their order.
        std::stable_sort(found.begin(), found.end(),
            [](const QString& left, const QString& right) { return QString::localeAwareCompare(left, right) > 0; });
        plainShown = int(found.size());
    });
    report(QStringLiteral("search + sort (%1 of %2 shown)").arg(shown).arg(fileCount), search,
        QStringLiteral("filter + sort of a QStringList"), plainSearch);

    // Takes the search text away before the sorts; each report line names the number of rows the
    // proxy then shows.
    proxy.setSearchText(QString());
    const int sortTypes[] = { TaxFilesFilterModel::NameAsc, TaxFilesFilterModel::ModifiedDateDesc,
        TaxFilesFilterModel::SendStateDesc, TaxFilesFilterModel::FileTypeAsc };
    // Measured once and set beside all four sort types. Every repetition sorts a fresh copy, since
    // a list already in order would be a different task.
    const double plainSort = measure(repetitions, nullptr, [&] {
        QStringList sorted = names;
        std::stable_sort(sorted.begin(), sorted.end(), [](const QString& left, const QString& right) {
            return QString::compare(left, right, Qt::CaseInsensitive) < 0;
        });
    });
    for (const int type : sortTypes) {
        // Going back to the default order before each repetition, outside the timing, makes every
        // timed call a real change of the sort type.
        const double sort = measure(
            repetitions, [&] { proxy.setSortType(TaxFilesFilterModel::DefaultOrder); },
            [&] { proxy.setSortType(type); });
        report(QStringLiteral("sort type %1 (%2 rows)").arg(type).arg(proxy.rowCount()), sort,
            QStringLiteral("stable sort of a QStringList"), plainSort);
    }
    // The count is stored but not printed; the macro quiets the compiler's warning about that.
    Q_UNUSED(plainShown)
    return 0;
}
