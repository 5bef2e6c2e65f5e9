/*
 * Runs the generator into temporary folders and checks the result by opening the database again
 * with a registry and storage of its own. The shared step is readBack(), which turns a data folder
 * into sorted name lists per document type and, on request, the paths of the stored files. On top
 * of it the tests check the counts, the repeatability for one seed and the extension of an
 * existing database. The last test checks the error for a folder that cannot be created.
 */
#include "dcdocasset.h"
#include "dcdocbeleg.h"
#include "dcdockategorie.h"
#include "dcdocmanager.h"
#include "dcdocperson.h"
#include "dcdocsteuerfall.h"
#include "receiptdatagenerator.h"
#include "storagemanagersqlite.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The generated database read back through the storage.
class TestReceiptDataGenerator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesReadableDatabase();
    void sameSeedSameData();
    void eachNameOnce();
    void unwritableFolderIsReported();

private:
    // docType to the names of the stored live documents of that type.
    static QMap<int, QStringList> readBack(const QString& folder, QStringList* files = nullptr);
};

namespace {
// The registry in readBack() needs factories of its own, since those of the generator are local to
// its source file.
template<typename Document> DcDocument* makeDocument(DcDocManager*, bool initNew)
{
    auto* document = new Document;
    if (initNew)
        document->initNew();
    return document;
}
} // namespace

// A fresh registry and storage see just what reached the database, not objects left in memory by
// the generating run. A database that cannot be opened gives an empty map.
QMap<int, QStringList> TestReceiptDataGenerator::readBack(const QString& folder, QStringList* files)
{
    DcDocManager registry;
    // These numbers are also the keys by which the tests look up the result: 1 for categories, 2
    // for persons, 3 for receipts and 7 for tax cases.
    registry.factories().insert(1, &makeDocument<DcDocKategorie>);
    registry.factories().insert(2, &makeDocument<DcDocPerson>);
    registry.factories().insert(3, &makeDocument<DcDocBeleg>);
    registry.factories().insert(7, &makeDocument<DcDocSteuerfall>);
    StorageManagerSQLite storage;
    if (storage.init(folder, QStringLiteral("BelegManager.db4"), QStringLiteral(":/sql/createDatabase.sql")) != 0)
        return {};
    registry.setStorage(&storage);
    registry.loadDocuments();
    QMap<int, QStringList> result;
    for (DcDocument* document : registry.documents()) {
        result[document->docType()].append(document->name());
        if (files && document->docType() == DcDocument::DocTypeAsset)
            files->append(static_cast<DcDocAsset*>(document)->filePath());
    }
    // The storage is declared after the registry and so is destroyed before it; the release runs
    // while both still exist.
    registry.releaseStorage();
    // Sorting makes two results comparable whatever order the documents were loaded in.
    for (QStringList& names : result)
        names.sort();
    return result;
}

void TestReceiptDataGenerator::writesReadableDatabase()
{
    QTemporaryDir directory;
    ReceiptDataOptions options;
    // This subfolder does not exist yet, so generate() has to create it.
    options.dataFolder = directory.filePath(QStringLiteral("daten"));
    options.receiptCount = 30;
    options.fileEvery = 10;
    QString error;
    QVERIFY2(ReceiptDataGenerator::generate(options, &error), qPrintable(error));
    QStringList files;
    const QMap<int, QStringList> documents = readBack(options.dataFolder, &files);
    QCOMPARE(documents.value(3).size(), 30);
    // A new database brings its standard categories; the generated ones come on top.
    QVERIFY(documents.value(1).size() >= 20);
    QVERIFY(documents.value(1).contains(QStringLiteral("Internet")));
    QCOMPARE(documents.value(2).size(), 4);
    QCOMPARE(documents.value(7).size(), 3);
    // With 30 receipts and a picture for every tenth, the indexes 0, 10 and 20 get one.
    QCOMPARE(files.size(), 3);
    // The temporary folder the pictures were drawn in is gone by now, so an existing file below
    // the data folder shows that the storage took it over.
    for (const QString& file : std::as_const(files))
        QVERIFY2(QFile::exists(file) && file.startsWith(options.dataFolder), qPrintable(file));
}

// Both runs use the default seed but separate folders, so the second cannot extend the first. The
// comparison covers names; a receipt's name holds a randomly drawn word, with the draws for its
// other fields in between, so a diverging sequence shows up there.
void TestReceiptDataGenerator::sameSeedSameData()
{
    QTemporaryDir directory;
    ReceiptDataOptions options;
    options.receiptCount = 12;
    options.fileEvery = 0;
    options.dataFolder = directory.filePath(QStringLiteral("eins"));
    QVERIFY(ReceiptDataGenerator::generate(options));
    options.dataFolder = directory.filePath(QStringLiteral("zwei"));
    QVERIFY(ReceiptDataGenerator::generate(options));
    QCOMPARE(
        readBack(directory.filePath(QStringLiteral("eins"))), readBack(directory.filePath(QStringLiteral("zwei"))));
}

void TestReceiptDataGenerator::eachNameOnce()
{
    QTemporaryDir directory;
    ReceiptDataOptions options;
    options.dataFolder = directory.filePath(QStringLiteral("daten"));
    options.receiptCount = 10;
    options.fileEvery = 0;
    // Made, then extended by a second run.
    for (int run = 0; run < 2; ++run) {
        QVERIFY(ReceiptDataGenerator::generate(options));
        const QMap<int, QStringList> documents = readBack(options.dataFolder);
        // Receipts are added by each run, 10 and then 20, while persons and tax cases below stay
        // at 4 and 3 because they are found by name.
        QCOMPARE(documents.value(3).size(), 10 * (run + 1));
        for (int docType : { 1, 2, 7 }) {
            const QStringList names = documents.value(docType);
            QVERIFY(!names.isEmpty());
            // A set drops repeated names, so equal sizes mean that no name occurs twice.
            QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        }
        // The standard categories of a new database are among them, once.
        for (const char* name : { "Fachliteratur", "Bewerbung", "Versicherung", "Internet" })
            QCOMPARE(documents.value(1).count(QString::fromUtf8(name)), 1);
        QCOMPARE(documents.value(2).size(), 4);
        QCOMPARE(documents.value(7).size(), 3);
    }
}

void TestReceiptDataGenerator::unwritableFolderIsReported()
{
    QTemporaryDir directory;
    QFile blocker(directory.filePath(QStringLiteral("datei")));
    // Opening for writing creates a plain file where the path below needs a folder. mkpath() then
    // fails whatever rights the user running the test has.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ReceiptDataOptions options;
    options.dataFolder = directory.filePath(QStringLiteral("datei/daten"));
    QString error;
    QVERIFY(!ReceiptDataGenerator::generate(options, &error));
    QVERIFY(error.startsWith(QStringLiteral("Das Datenverzeichnis")));
}

// Runs the private slots above as tests. The class is declared in a source file, so its moc output
// has to be included here.
QTEST_MAIN(TestReceiptDataGenerator)
#include "tst_receiptdatagenerator.moc"
