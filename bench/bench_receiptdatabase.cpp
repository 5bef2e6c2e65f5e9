// The receipt database at size: committing new receipts with their links to categories, persons and a
// tax case, opening the file into a registry with the receipt manager's table models, removing a
// thousand receipts with an info link, and deleting a category and a person with all their links, each
// beside the `sqlite3` tool doing the same rows in the same run. The tool deletes each link row through
// the index of the receipt's side, whose entries are the receipt's few links.
//
//     bench_receiptdatabase [receipt count, default 100000]
#include "benchreport.h"

#include "dcdocbeleg.h"
#include "dcdockategorie.h"
#include "dcdocmanager.h"
#include "dcdocperson.h"
#include "dcdocsteuerfall.h"
#include "dclinktarget.h"
#include "dcviewmodelbeleg.h"
#include "dcviewmodelkategorie.h"
#include "dcviewmodelperson.h"
#include "dcviewmodelsteuerfall.h"
#include "storagemanagersqlite.h"
#include "stringfunctions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace {

using BenchReport::out;

// The comparisons with the tool go through here, so the last two arguments of
// BenchReport::report() are the same for each of them.
void report(const QString& name, double milliseconds, const QString& baselineName, double baseline)
{
    BenchReport::report(name, milliseconds, baselineName, baseline, 36, 28);
}

// Both sides keep this file name, so each database needs a folder of its own. The script is read
// from the program's Qt resources and must be built into it.
const QString databaseName = QStringLiteral("BelegManager.db4");
const QString createScript = QStringLiteral(":/sql/createDatabase.sql");

// Made to be stored as a function pointer in the registry's factories, one instance per document
// type. With initNew false the document is returned just as constructed; main calls initNew()
// itself on what createDocument() gives it.
template<typename Document> DcDocument* makeDocument(DcDocManager* /*registry*/, bool initNew)
{
    auto* document = new Document;
    if (initNew)
        document->initNew();
    return document;
}

// A registry set up as the receipt manager sets it up.
std::unique_ptr<DcDocManager> makeRegistry()
{
    auto registry = std::make_unique<DcDocManager>();
    // The keys are the type numbers under which the registry finds the function that makes a
    // document, so each must stay paired with its class: main casts what it gets for a receipt to
    // DcDocBeleg without a check.
    registry->factories().insert(1, &makeDocument<DcDocKategorie>);
    registry->factories().insert(2, &makeDocument<DcDocPerson>);
    registry->factories().insert(3, &makeDocument<DcDocBeleg>);
    registry->factories().insert(7, &makeDocument<DcDocSteuerfall>);
    registry->addViewModel(new DcViewModelKategorie(3, { 1, 8 }));
    registry->addViewModel(new DcViewModelPerson(4, { 2, 5 }));
    // main fetches the receipts with viewModel(2) and compares their number with the receipt
    // count, so this model must stay the one that call finds.
    registry->addViewModel(new DcViewModelBeleg(2, { 1, 8 }, { 2, 5 }));
    registry->addViewModel(new DcViewModelSteuerfall(5));
    return registry;
}

// Turns a text into an SQL literal, quotes included, so callers put the result into a statement as
// it is. A null string becomes the keyword NULL, an empty one that is not null becomes ''. Quotes
// inside are doubled: O'Neil gives 'O''Neil'.
QString sqlText(const QString& text)
{
    if (text.isNull())
        return QStringLiteral("NULL");
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Goes through sqlText(), so a null text for the time is written as NULL and not as an empty
// string.
QString sqlTime(const QDateTime& time)
{
    return sqlText(StringFunctions::toIsoUtcString(time));
}

// The statements the tool runs for one new receipt and its link rows.
void writeReceiptRows(QTextStream& script, DcDocBeleg* beleg)
{
    // The INSERT names no columns, so the values must match the table in number and order; a
    // column added to the create script must be added here too, or the tool's insert fails. The
    // receipt must have its links already, since the link rows below are taken from it.
    script << "INSERT INTO BmDoc_Beleg VALUES (NULL," << sqlText(beleg->uuid().toString()) << ','
           << sqlText(beleg->name()) << ",3,0," << sqlTime(beleg->timestampModified()) << ','
           << sqlTime(beleg->timestampCreated()) << ",NULL,1,1,0,NULL," << sqlText(beleg->number()) << ','
           << beleg->amount() << ',' << (beleg->netto() ? 1 : 0) << ',' << beleg->vat() << ','
           << sqlText(beleg->comment()) << ',' << sqlText(beleg->belegDate().toString(Qt::ISODate)) << ");\n";
    // One row per plain link, with the receipt as the source and the partner as the target.
    for (const DcDocument* partner : beleg->linkedDocs()) {
        script << "INSERT INTO BmDoc_LinkTable VALUES (NULL," << sqlText(beleg->uuid().toString()) << ','
               << sqlText(partner->uuid().toString()) << ");\n";
    }
    for (const DcLinkTarget& target : beleg->allLinkTargets()) {
        script << "INSERT INTO BmDoc_InfoLinkTable VALUES (NULL," << sqlText(beleg->uuid().toString()) << ','
               << sqlText(target.uuid().toString()) << ',' << sqlText(target.info()) << ','
               << sqlText(target.displayInfo()) << ");\n";
    }
}

// Runs the tool on the database with the statements as input; milliseconds, or -1 on failure.
double runTool(const QString& tool, const QString& database, const QString& inputFile)
{
    QProcess process;
    // Both redirections must be set before start(). The output is thrown away because the select
    // script prints whole tables, which QProcess would otherwise gather in memory.
    process.setStandardInputFile(inputFile);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    // Started before the process, so the tool's time includes launching it, reading the script and
    // closing the database.
    timer.start();
    process.start(tool, { database });
    // Waits without a limit, as a large script may run for minutes. The exit status is asked
    // before the exit code because the code means nothing after a crash.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// The statements that delete the link rows between a receipt and a partner, each through the index of
// the receipt's side.
void writeLinkDeletes(QTextStream& script, const QString& receipt, const QString& partner)
{
    // A link may be stored in either direction, hence one DELETE for each. INDEXED BY makes SQLite
    // fail rather than pick another index; through the partner's side it could have to pass over a
    // third of 100000 links for one of three persons. Both arguments are finished literals from
    // sqlText().
    script << "DELETE FROM BmDoc_LinkTable INDEXED BY BmDoc_LinkTable_sourceUuid WHERE sourceUuid=" << receipt
           << " AND targetUuid=" << partner << ";\n";
    script << "DELETE FROM BmDoc_LinkTable INDEXED BY BmDoc_LinkTable_targetUuid_sourceUuid WHERE targetUuid="
           << receipt << " AND sourceUuid=" << partner << ";\n";
}

// Like writeLinkDeletes(), but the info text must match as well, so another info link between the
// same two documents would stay.
void writeInfoLinkDeletes(QTextStream& script, const QString& receipt, const QString& partner, const QString& info)
{
    script << "DELETE FROM BmDoc_InfoLinkTable INDEXED BY BmDoc_InfoLinkTable_sourceUuid WHERE sourceUuid=" << receipt
           << " AND targetUuid=" << partner << " AND info=" << info << ";\n";
    script << "DELETE FROM BmDoc_InfoLinkTable INDEXED BY BmDoc_InfoLinkTable_targetUuid_sourceUuid WHERE targetUuid="
           << receipt << " AND sourceUuid=" << partner << " AND info=" << info << ";\n";
}

bool copyFile(const QString& source, const QString& target)
{
    // QFile::copy() refuses to overwrite, so an existing target has to go first.
    QFile::remove(target);
    return QFile::copy(source, target);
}

} // namespace

// The stages build on each other: each change is made to our file through the registry and to the
// tool's file by a script, in the same order, so that the link rows can be compared at the end. A
// stage that fails ends the run with 1.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // A text that is no number gives 0 and is raised to 1, as are zero and negative counts.
    const int receiptCount = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 100000;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty()) {
        out() << "the sqlite3 tool is missing" << Qt::endl;
        return 1;
    }

    // Holds both databases and the scripts, and removes them when main returns, on the early
    // returns too.
    QTemporaryDir directory;
    if (!directory.isValid())
        return 1;
    const QString ours = directory.filePath(QStringLiteral("ours"));
    const QString theirs = directory.filePath(QStringLiteral("tool"));
    QDir().mkpath(ours);
    QDir().mkpath(theirs);
    const QString ourDatabase = ours + QLatin1Char('/') + databaseName;
    const QString toolDatabase = theirs + QLatin1Char('/') + databaseName;

    // A new file with its standard categories, a few persons and a tax case, stored once.
    {
        StorageManagerSQLite storage;
        // init() gives 0 on success. The folder was made above.
        if (storage.init(ours, databaseName, createScript) != 0) {
            out() << "the database cannot be made" << Qt::endl;
            return 1;
        }
        auto registry = makeRegistry();
        registry->setStorage(&storage);
        registry->loadDocuments();
        for (const QString& name : { QStringLiteral("Anna"), QStringLiteral("Bernd"), QStringLiteral("Clara") }) {
            DcDocument* person = registry->createDocument(DcDocument::DocTypePerson);
            person->initNew();
            person->setName(name);
            registry->addDocument(person);
        }
        DcDocument* taxCase = registry->createDocument(DcDocument::DocTypeSteuerfall);
        taxCase->initNew();
        taxCase->setName(QStringLiteral("Steuererklärung 2025"));
        registry->addDocument(taxCase);
        // Despite its name, storage() is the call that commits the registry's changes; it gives
        // false when that fails.
        if (!registry->storage()) {
            out() << "the first commit failed" << Qt::endl;
            return 1;
        }
        // The registry lets go of the storage, and both are gone at the end of the block, before
        // the file is copied for the tool.
        registry->setStorage(nullptr);
    }
    // The tool starts from a copy and not from a database of its own, so both files hold the same
    // uuids and the scripts written from our documents find their rows.
    if (!copyFile(ourDatabase, toolDatabase))
        return 1;

    // Declared before the registry, which holds a plain pointer to it: on an early return the
    // registry is then destroyed first.
    auto storage = std::make_unique<StorageManagerSQLite>();
    storage->init(ours, databaseName, createScript);
    auto registry = makeRegistry();
    registry->setStorage(storage.get());
    registry->loadDocuments();
    QList<DcDocument*> categories;
    QList<DcDocument*> persons;
    DcDocument* taxCase = nullptr;
    for (DcDocument* document : registry->documents()) {
        if (document->docType() == DcDocument::DocTypeKategorie)
            categories.append(document);
        else if (document->docType() == DcDocument::DocTypePerson)
            persons.append(document);
        else if (document->docType() == DcDocument::DocTypeSteuerfall)
            taxCase = document;
    }
    // The loop below takes a remainder by the size of both lists, so neither may be empty.
    if (categories.isEmpty() || persons.isEmpty() || !taxCase) {
        out() << "the stored documents did not come back" << Qt::endl;
        return 1;
    }

    // New receipts, each linked to a category and a person, every fourth with an info link to the tax case.
    const QString scriptPath = directory.filePath(QStringLiteral("insert.sql"));
    QFile scriptFile(scriptPath);
    if (!scriptFile.open(QIODevice::WriteOnly))
        return 1;
    QTextStream script(&scriptFile);
    // One transaction for the whole script; without it SQLite would commit each statement on its
    // own, and the tool's time would be mostly that of the commits.
    script << "BEGIN TRANSACTION;\n";
    const QDate firstDay(2025, 1, 1);
    for (int number = 0; number < receiptCount; ++number) {
        auto* beleg = static_cast<DcDocBeleg*>(registry->createDocument(DcDocument::DocTypeBeleg));
        beleg->initNew();
        beleg->setName(QStringLiteral("Beleg %1").arg(number));
        // Padded with zeros to six digits: 42 becomes R-000042.
        beleg->setNumber(QStringLiteral("R-%1").arg(number, 6, 10, QLatin1Char('0')));
        // The amounts run from 10 to 1009 and start again with every thousandth receipt.
        beleg->setAmount(10.0 + number % 1000);
        beleg->setVat(19.0);
        beleg->setComment(QStringLiteral("Handwerkerrechnung Küche"));
        // The dates go once through 2025 and repeat: receipt 364 falls on 31 December, receipt 365
        // on 1 January again.
        beleg->setBelegDate(firstDay.addDays(number % 365));
        // The partners take turns, so each gets nearly the same number of receipts. With three
        // persons, receipt 4 goes to the second, as 4 % 3 is 1.
        beleg->link(categories.at(number % categories.size()), true, true);
        beleg->link(persons.at(number % persons.size()), true, true);
        // For 100000 receipts this makes 25000 info links.
        if (number % 4 == 0)
            beleg->addLinkTarget(DcLinkTarget(taxCase, QStringLiteral("Anlage N"), QStringLiteral("Zeile 5")), true);
        registry->addDocument(beleg);
        // Comes after the links are set, since the statements are read from the finished receipt.
        writeReceiptRows(script, beleg);
    }
    // The partners changed too: they are written with the receipts, as after linking in the program.
    for (DcDocument* partner : categories + persons + QList<DcDocument*> { taxCase }) {
        // Notified before its timestamp is read, so the tool writes the time the registry holds
        // after the notice.
        registry->notifyDocInstanceModified(partner);
        script << "UPDATE BmDoc_"
               << (partner->docType() == DcDocument::DocTypeKategorie       ? "Kategorie"
                          : partner->docType() == DcDocument::DocTypePerson ? "Person"
                                                                            : "Steuerfall")
               << " SET docDate=" << sqlTime(partner->timestampModified())
               << " WHERE uuid=" << sqlText(partner->uuid().toString()) << ";\n";
    }
    script << "COMMIT;\n";
    // The stream has a buffer of its own; what is left in it must reach the file before it is
    // closed, as the tool opens it by its path.
    script.flush();
    scriptFile.close();

    // The category and the person deleted at the end, found again after the file is opened anew.
    const QUuid deletedCategory = categories.first()->uuid();
    const QUuid deletedPerson = persons.first()->uuid();

    out() << "receipts: " << receiptCount << ", each with 2 plain links, every fourth with an info link" << Qt::endl;

    QElapsedTimer timer;
    timer.start();
    // The time covers the commit alone; making and linking the receipts lies before the timer.
    const bool committed = registry->storage();
    const double commit = double(timer.nsecsElapsed()) / 1e6;
    const double toolCommit = runTool(tool, toolDatabase, scriptPath);
    if (!committed || toolCommit < 0) {
        out() << "the commit failed" << Qt::endl;
        return 1;
    }
    report(QStringLiteral("commit of new receipts"), commit, QStringLiteral("sqlite3 (one transaction)"), toolCommit);

    timer.restart();
    registry->setStorage(nullptr);
    const double release = double(timer.nsecsElapsed()) / 1e6;
    // The registry goes before the storage it was given a pointer to.
    registry.reset();
    storage.reset();

    // Opening: the file into a registry with its table models, against the tool reading every table.
    const QString selectPath = directory.filePath(QStringLiteral("select.sql"));
    QFile selectFile(selectPath);
    if (!selectFile.open(QIODevice::WriteOnly))
        return 1;
    selectFile.write("SELECT * FROM BmDoc_Beleg;\nSELECT * FROM BmDoc_Steuerfall;\nSELECT * FROM BmDoc_Kategorie;\n"
                     "SELECT * FROM BmDoc_Person;\nSELECT * FROM BmDoc_Label;\nSELECT * FROM BmDoc_LinkTable;\n"
                     "SELECT * FROM BmDoc_InfoLinkTable;\nSELECT * FROM BmDoc_Asset;\n");
    selectFile.close();

    timer.restart();
    storage = std::make_unique<StorageManagerSQLite>();
    // The result is checked after the timing, together with the number of receipts.
    const int opened = storage->init(ours, databaseName, createScript);
    registry = makeRegistry();
    registry->setStorage(storage.get());
    registry->loadDocuments();
    const double open = double(timer.nsecsElapsed()) / 1e6;
    // Runs on our file and not on the tool's copy, so both sides read the same database; the
    // script only selects.
    const double toolOpen = runTool(tool, ourDatabase, selectPath);
    // Counted through the table model, so the check also shows that the model was filled. The file
    // held no receipts before the commit, so the number must be exactly the receipt count.
    const qsizetype rows = registry->viewModel(2)->documents().size();
    if (opened != 0 || rows != receiptCount || toolOpen < 0) {
        out() << "opening failed: " << opened << ", " << rows << " receipts" << Qt::endl;
        return 1;
    }
    report(QStringLiteral("opening into the registry"), open, QStringLiteral("sqlite3 selecting all"), toolOpen);
    out() << "release of the registry after the commit: " << QString::number(release, 'f', 1) << " ms" << Qt::endl;

    // Removal: a thousand receipts with an info link are deleted (kept as rows marked deleted) and
    // lose their links in one commit, against the tool deleting the same rows.
    const QString removePath = directory.filePath(QStringLiteral("remove.sql"));
    QFile removeFile(removePath);
    if (!removeFile.open(QIODevice::WriteOnly))
        return 1;
    QTextStream removeScript(&removeFile);
    removeScript << "BEGIN TRANSACTION;\n";
    const QList<DcDocument*> loadedReceipts = registry->viewModel(2)->documents();
    QList<DcDocument*> removedReceipts;
    for (DcDocument* receipt : loadedReceipts) {
        // A full thousand needs at least 3997 receipts, as every fourth has an info link; 400
        // receipts give 100. The report names the number really removed.
        if (removedReceipts.size() == 1000)
            break;
        // Receipts without an info link are passed over, so each removal touches both link tables.
        if (receipt->allLinkTargets().isEmpty())
            continue;
        removedReceipts.append(receipt);
        const QString uuid = sqlText(receipt->uuid().toString());
        removeScript << "UPDATE BmDoc_Beleg SET deleteState=1 WHERE uuid=" << uuid << ";\n";
        for (const DcDocument* partner : receipt->linkedDocs())
            writeLinkDeletes(removeScript, uuid, sqlText(partner->uuid().toString()));
        for (const DcLinkTarget& target : receipt->allLinkTargets())
            writeInfoLinkDeletes(removeScript, uuid, sqlText(target.uuid().toString()), sqlText(target.info()));
    }
    removeScript << "COMMIT;\n";
    removeScript.flush();
    removeFile.close();
    // Deleted after the script is complete, because the script is written from the links the
    // receipts still hold. The calls lie outside the timer, which covers the commit.
    for (DcDocument* receipt : std::as_const(removedReceipts))
        registry->deleteDocument(receipt);
    timer.restart();
    const bool removed = registry->storage();
    const double removal = double(timer.nsecsElapsed()) / 1e6;
    const double toolRemoval = runTool(tool, toolDatabase, removePath);
    if (!removed || toolRemoval < 0) {
        out() << "the removal failed" << Qt::endl;
        return 1;
    }
    report(QStringLiteral("removal of ") + QString::number(removedReceipts.size()) + QStringLiteral(" receipts"),
        removal, QStringLiteral("sqlite3 (one transaction)"), toolRemoval);

    // Deletion of the first category and the first person: each loses the links to all its receipts.
    for (const QUuid& deletedUuid : { deletedCategory, deletedPerson }) {
        // Looked up by uuid, since this registry has made its own objects from the file.
        DcDocument* deleted = registry->documentByUuid(deletedUuid);
        if (!deleted) {
            out() << "the document to delete did not come back" << Qt::endl;
            return 1;
        }
        const bool category = deleted->docType() == DcDocument::DocTypeKategorie;
        const QString deletePath = directory.filePath(QStringLiteral("delete.sql"));
        QFile deleteFile(deletePath);
        // Both rounds use the same path, so the file is emptied; otherwise the category's
        // statements could run again with the person's.
        if (!deleteFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        QTextStream deleteScript(&deleteFile);
        const QString uuid = sqlText(deleted->uuid().toString());
        deleteScript << "BEGIN TRANSACTION;\n"
                     << "UPDATE BmDoc_" << (category ? "Kategorie" : "Person")
                     << " SET deleteState=1 WHERE uuid=" << uuid << ";\n";
        // Taken before deleteDocument(), for the script and for the number in the report.
        const QList<DcDocument*> receipts = deleted->linkedDocs();
        // Plain links are enough here: the info links made above all lead to the tax case.
        for (const DcDocument* receipt : receipts)
            writeLinkDeletes(deleteScript, sqlText(receipt->uuid().toString()), uuid);
        deleteScript << "COMMIT;\n";
        deleteScript.flush();
        deleteFile.close();
        registry->deleteDocument(deleted);
        timer.restart();
        const bool deletedOk = registry->storage();
        const double deletion = double(timer.nsecsElapsed()) / 1e6;
        const double toolDeletion = runTool(tool, toolDatabase, deletePath);
        if (!deletedOk || toolDeletion < 0) {
            out() << "the deletion failed" << Qt::endl;
            return 1;
        }
        report(QStringLiteral("deletion of a ") + (category ? QStringLiteral("category") : QStringLiteral("person"))
                + QStringLiteral(" of ") + QString::number(receipts.size()),
            deletion, QStringLiteral("sqlite3 (one transaction)"), toolDeletion);
    }

    // Both ways end with the same link rows.
    const QString countPath = directory.filePath(QStringLiteral("count.sql"));
    QFile countFile(countPath);
    if (!countFile.open(QIODevice::WriteOnly))
        return 1;
    countFile.write("SELECT count(*) FROM BmDoc_LinkTable;\nSELECT count(*) FROM BmDoc_InfoLinkTable;\n");
    countFile.close();
    // Does not use runTool(), which discards the output. Gives the two counts as text, one per
    // line, such as 200000 and 25000 for 100000 receipts before the removals.
    const auto linkRows = [&](const QString& database) {
        QProcess process;
        process.setStandardInputFile(countPath);
        process.start(tool, { database });
        process.waitForFinished(-1);
        return process.readAllStandardOutput();
    };
    // The registry lets go of our file before the tool reads it.
    registry->setStorage(nullptr);
    const QByteArray ourRows = linkRows(ourDatabase);
    // An empty answer means that the tool gave no counts; without this check, two failed runs
    // would pass as equal.
    if (ourRows.isEmpty() || ourRows != linkRows(toolDatabase)) {
        out() << "the link rows differ from the tool's" << Qt::endl;
        return 1;
    }
    return 0;
}
