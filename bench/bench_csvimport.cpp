// Reading a bank file of delimiter-separated lines: a dry run without a column assignment (the raw
// preview with the delimiter guess) and a real run into a data tree, each beside a plain read of the
// same file that only splits every line at its delimiter, in the same run. The facade and the data
// tree of each run are made before and dropped after the timing. Three files of the same
// rows: plain, every field in quotes, and with stray quotes (inch marks in unquoted and in quoted
// fields, a quoted word at the start of a purpose) on every tenth line. A fourth writes them in
// UTF-8 with the minus sign and the narrow blank of Unicode in every amount and a thin blank in
// every purpose, characters that code page 1252 does not have: its real run is also set beside
// the real run of the same rows written in code page 1252 with '-' and ' ', in the same run. Two
// more hold a running balance after the amount, and debit and credit columns with a balance; a
// third the running balance with a mandate reference of digits in a column without a title after
// it on every row: the columns of their rows are learnt and each row judged against them, in the
// real run and in a dry run with the column assignment as well.
//
//     bench_csvimport [line count, default 65535] [repetitions, default 5] [file, run [times]]
//
// With a file (plain, quoted, stray, utf8, cp1252, balance, debitcredit, reference) and a run (dry, assigned,
// real) only that run is made, untimed, once or the times given: for counting instructions under
// callgrind, and the page faults of repeated imports in one process.
#include "benchreport.h"

#include "columnassignment.h"
#include "importexterndata.h"
#include "importinputparams.h"
#include "yrnimporttarget.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using BenchReport::out;

enum class Kind
{
    Plain,
    Quoted,
    StrayQuotes,
    // UTF-8 with Unicode's minus sign and blanks; its counterpart in code page 1252 has '-' and ' '.
    Utf8,
    Utf8Counterpart,
    // Buchungstag;Empfänger;Verwendungszweck;Betrag;Saldo, the balances running newest first.
    Balance,
    // Buchungstag;Empfänger;Verwendungszweck;Soll;Haben;Saldo, each row filling one of debit and
    // credit, the balances running.
    DebitCredit,
    // Balance with an untitled mandate reference after the balance on every row.
    BalanceReference,
};

// The rows with a balance after the amount, or debit, credit and balance, or a balance and an
// untitled reference; the balances run from the newest row, the first, down.
QByteArray balanceFile(Kind kind, int lineCount)
{
    const bool debitCredit = kind == Kind::DebitCredit;
    QByteArray content = debitCredit ? "Buchungstag;Empf\xE4nger;Verwendungszweck;Soll;Haben;Saldo\r\n"
                                     : "Buchungstag;Empf\xE4nger;Verwendungszweck;Betrag;Saldo\r\n";
    const auto text = [](long long cents) {
        const long long size = cents < 0 ? -cents : cents;
        return QByteArray(cents < 0 ? "-" : "") + QByteArray::number(size / 100) + ','
            + QByteArray::number(size % 100).rightJustified(2, '0');
    };
    long long balance = 123456789;
    for (int row = 1; row < lineCount; ++row) {
        const QByteArray date = QByteArray::number(row % 28 + 1).rightJustified(2, '0') + '.'
            + QByteArray::number(row % 12 + 1).rightJustified(2, '0') + ".2024";
        const bool credit = row % 7 == 0;
        const long long amount = (row % 5000) * 100 + row % 90 + 10;
        const QByteArray purpose
            = "Rechnung " + QByteArray::number(row) + " Kundennummer " + QByteArray::number(row * 7);
        content += date + ";Muster GmbH;" + purpose + ';';
        if (debitCredit)
            content += credit ? ';' + text(amount) : text(amount) + ';';
        else
            content += text(credit ? amount : -amount);
        content += ';' + text(balance);
        if (kind == Kind::BalanceReference)
            content += ';' + QByteArray::number(1322985 + row).rightJustified(12, '0');
        content += "\r\n";
        balance -= credit ? amount : -amount;
    }
    return content;
}

QByteArray bankFile(Kind kind, int lineCount)
{
    if (kind == Kind::Balance || kind == Kind::DebitCredit || kind == Kind::BalanceReference)
        return balanceFile(kind, lineCount);
    const auto field = [kind](const QByteArray& text) { return kind == Kind::Quoted ? '"' + text + '"' : text; };
    const bool utf8 = kind == Kind::Utf8;
    const bool unicodeSigns = utf8 || kind == Kind::Utf8Counterpart;
    // U+2212 minus sign, U+202F narrow no-break space, U+2009 thin space.
    const QByteArray minus = utf8 ? "\xE2\x88\x92" : "-";
    const QByteArray narrowBlank = utf8 ? "\xE2\x80\xAF" : " ";
    const QByteArray thinBlank = utf8 ? "\xE2\x80\x89" : " ";
    QByteArray content = field("Buchungstag") + ';' + field(utf8 ? "Empf\xC3\xA4nger" : "Empf\xE4nger") + ';'
        + field("Verwendungszweck") + ';' + field("Betrag") + "\r\n";
    for (int row = 1; row < lineCount; ++row) {
        const QByteArray date = QByteArray::number(row % 28 + 1).rightJustified(2, '0') + '.'
            + QByteArray::number(row % 12 + 1).rightJustified(2, '0') + ".2024";
        QByteArray purpose = "Rechnung " + QByteArray::number(row) + (unicodeSigns ? thinBlank : " ") + "Kundennummer "
            + QByteArray::number(row * 7);
        if (kind == Kind::StrayQuotes && row % 10 == 0) {
            static const QByteArray stray[]
                = { "Monitor 27\" Zoll", "\"Schraube 5\" Stahl; verzinkt\"", "\"Miete\" Januar", "Rohr 2\" 15 mm" };
            purpose = stray[(row / 10) % 4];
        }
        QByteArray amount = '-' + QByteArray::number(row % 5000) + ',' + QByteArray::number(row % 90 + 10);
        if (unicodeSigns) {
            amount = minus + QByteArray::number(row % 5 + 1) + narrowBlank
                + QByteArray::number(row % 1000).rightJustified(3, '0') + ',' + QByteArray::number(row % 90 + 10);
        }
        content += field(date) + ';' + field("Muster GmbH") + ';' + field(purpose) + ';' + field(amount) + "\r\n";
    }
    return content;
}

// The baseline: every line read and split at the delimiter, the fields counted.
long long plainRead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::exit(1);
    long long fields = 0;
    char buffer[8200];
    for (;;) {
        const qint64 length = file.readLine(buffer, sizeof buffer);
        if (length <= 0)
            break;
        const std::string line(buffer, std::size_t(length));
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = line.find(';', start);
            ++fields;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return fields;
}

// The result of the run and the rows it booked or showed.
struct Outcome
{
    int result = 0;
    int rows = 0;
};

// A run as the host makes it; the facade and the data tree are made and dropped outside the timing.
struct Run
{
    ImportExternData facade;
    std::unique_ptr<Node> target = YRNImportTarget::create();
};

Outcome import(Run& run, const std::string& path, bool simulate, bool assignedDryRun = false)
{
    ImportInputParams params;
    params.m_FileName = path;
    params.m_TargetNode = run.target.get();
    params.m_Simulate = simulate;
    params.m_FirstLineIsHeader = true;
    params.m_ImportInfo = "Bench";
    ColumnAssignment columns;
    columns.m_Entries = { { 0, Import::eDatum }, { 1, Import::eEmpfaenger }, { 2, Import::eVerwendungszweck },
        { 3, Import::eBetrag } };
    Outcome outcome;
    outcome.result = run.facade.importFile(params, ';', simulate && !assignedDryRun ? nullptr : &columns);
    outcome.rows
        = simulate ? run.facade.getLastSimulatedImport().getRowCount() : run.facade.getLastImportedDataSetsCount();
    if (simulate && !assignedDryRun && run.facade.getBestDelimiter() != ';') {
        out() << "the guess did not propose ';'" << Qt::endl;
        std::exit(1);
    }
    return outcome;
}

// Medians of the runs and of the plain read, measured in turns: a slow spell of the shared machine
// falls on both. Each run is made before and dropped after its timing.
std::pair<double, double> measureRuns(
    int repetitions, const std::string& path, bool simulate, const QString& plainPath, bool assignedDryRun = false)
{
    std::vector<double> runTimes;
    std::vector<double> plainTimes;
    long long fields = 0;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        auto run = std::make_unique<Run>();
        runTimes.push_back(BenchReport::measure(1, nullptr, [&] { import(*run, path, simulate, assignedDryRun); }));
        run.reset();
        plainTimes.push_back(BenchReport::measure(1, nullptr, [&] { fields += plainRead(plainPath); }));
    }
    if (fields == 0)
        std::exit(1);
    return { BenchReport::median(std::move(runTimes)), BenchReport::median(std::move(plainTimes)) };
}

// Medians of the real runs of two files, measured in turns in the same way.
std::pair<double, double> measureRealRuns(int repetitions, const std::string& path, const std::string& baselinePath)
{
    std::vector<double> times[2];
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (const int which : { 0, 1 }) {
            auto run = std::make_unique<Run>();
            times[which].push_back(
                BenchReport::measure(1, nullptr, [&] { import(*run, which == 0 ? path : baselinePath, false); }));
        }
    }
    return { BenchReport::median(std::move(times[0])), BenchReport::median(std::move(times[1])) };
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int lineCount = argc > 1 ? std::atoi(argv[1]) : 65535;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    if (argc > 4) {
        // One run of one file, untimed.
        const std::pair<const char*, Kind> names[]
            = { { "plain", Kind::Plain }, { "quoted", Kind::Quoted }, { "stray", Kind::StrayQuotes },
                  { "utf8", Kind::Utf8 }, { "cp1252", Kind::Utf8Counterpart }, { "balance", Kind::Balance },
                  { "debitcredit", Kind::DebitCredit }, { "reference", Kind::BalanceReference } };
        const auto named = std::find_if(std::begin(names), std::end(names),
            [&](const auto& name) { return std::strcmp(name.first, argv[3]) == 0; });
        const QString path = folder.filePath(QStringLiteral("one.csv"));
        if (named == std::end(names) || !writeFile(path, bankFile(named->second, lineCount)))
            return 1;
        const bool real = std::strcmp(argv[4], "real") == 0;
        const bool assigned = std::strcmp(argv[4], "assigned") == 0;
        // Repeated, each with a run of its own: what the heap gives back between imports and takes
        // again shows in the page faults.
        Outcome outcome;
        for (int time = 0; time < std::max(1, argc > 5 ? std::atoi(argv[5]) : 1); ++time)
            outcome = import(*std::make_unique<Run>(), path.toStdString(), !real, assigned);
        out() << argv[3] << ", " << argv[4] << ": " << outcome.result << " with " << outcome.rows << " rows"
              << Qt::endl;
        return outcome.rows > 0 ? 0 : 1;
    }
    out() << "CSV import of " << lineCount << " lines, median of " << repetitions << " runs" << Qt::endl;
    const std::pair<Kind, const char*> kinds[] = { { Kind::Plain, "plain" }, { Kind::Quoted, "quoted" },
        { Kind::StrayQuotes, "stray quotes" }, { Kind::Utf8, "UTF-8, Unicode signs" },
        { Kind::Balance, "running balance" }, { Kind::DebitCredit, "debit, credit and balance" },
        { Kind::BalanceReference, "running balance and an untitled reference" } };
    for (const auto& [kind, name] : kinds) {
        const QString path = folder.filePath(QString::number(int(kind)) + QStringLiteral(".csv"));
        if (!writeFile(path, bankFile(kind, lineCount)))
            return 1;
        const std::string localPath = path.toStdString();
        // Both runs read every line of the file.
        const Outcome dryOutcome = import(*std::make_unique<Run>(), localPath, true);
        const Outcome realOutcome = import(*std::make_unique<Run>(), localPath, false);
        out() << name << ": the dry run answers " << dryOutcome.result << " with " << dryOutcome.rows
              << " rows, the real run " << realOutcome.result << " with " << realOutcome.rows << " bookings"
              << Qt::endl;
        if (dryOutcome.result != Import::eImportNotAssigned || realOutcome.result != Import::eImportDone)
            return 1;
        const auto [dry, dryBaseline] = measureRuns(repetitions, localPath, true, path);
        BenchReport::report(QStringLiteral("dry run with the guess, %1").arg(QLatin1String(name)), dry,
            QStringLiteral("plain read and split"), dryBaseline);
        const auto [real, realBaseline] = measureRuns(repetitions, localPath, false, path);
        BenchReport::report(QStringLiteral("real run, %1").arg(QLatin1String(name)), real,
            QStringLiteral("plain read and split"), realBaseline);
        if (kind == Kind::Balance || kind == Kind::DebitCredit || kind == Kind::BalanceReference) {
            const auto [assigned, assignedBaseline] = measureRuns(repetitions, localPath, true, path, true);
            BenchReport::report(QStringLiteral("dry run with the assignment, %1").arg(QLatin1String(name)), assigned,
                QStringLiteral("plain read and split"), assignedBaseline);
        }
        if (kind != Kind::Utf8)
            continue;
        // The same rows in code page 1252: what the conversion and the amounts read as written cost.
        const QString counterpart = folder.filePath(QStringLiteral("cp1252.csv"));
        if (!writeFile(counterpart, bankFile(Kind::Utf8Counterpart, lineCount)))
            return 1;
        const Outcome counterpartOutcome = import(*std::make_unique<Run>(), counterpart.toStdString(), false);
        if (counterpartOutcome.rows != realOutcome.rows)
            return 1;
        const auto [utf8, cp1252] = measureRealRuns(repetitions, localPath, counterpart.toStdString());
        BenchReport::report(QStringLiteral("real run, %1").arg(QLatin1String(name)), utf8,
            QStringLiteral("the same rows in cp 1252"), cp1252);
    }
    out() << "peak memory " << BenchReport::peakMemoryMegabytes() << " MiB" << Qt::endl;
    return 0;
}
