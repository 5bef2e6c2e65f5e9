/*
 * Checks the JSON converter in both directions against one stored file. init() gives each test an
 * empty registry on a memory storage in a temporary directory. The reading test fills that
 * registry from the file and compares the receipt field by field; the writing test builds the same
 * three documents in code and compares the converter's output with the file. The uuids, times and
 * field values written here must therefore agree with the file, and a change to one of them
 * touches both tests.
 */
#include "dcdocbeleg.h"
#include "dcdocconverterjson.h"
#include "dcdockategorie.h"
#include "dcdocmanager.h"
#include "dcdocperson.h"
#include "memorystorage.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using TestDocuments::makeDocument;
using TestDocuments::MemoryStorage;

// The JSON form of a document set as other programs and earlier versions hand it over:
// "data/documents.json" was written once by this code and is committed. The reader must still read
// it, and the writer must still write exactly it, or the exchange with the other programs breaks.
//
// FINORA_WRITE_GOLDEN=1 writes the file anew: only for a deliberate change of the form.
class TestDocumentJsonFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void readsTheStoredText();
    void writesTheStoredText();

private:
    // Read from the environment at run time. If FINORA_SOURCE_DIR is not set, the path begins at
    // "/documents", the file is not found there and goldenBytes() comes back empty.
    static QString goldenPath()
    {
        return qEnvironmentVariable("FINORA_SOURCE_DIR") + QStringLiteral("/documents/tests/data/documents.json");
    }
    static QByteArray goldenBytes();
    std::unique_ptr<DcDocManager> makeRegistry(MemoryStorage* storage) const;
    // The fixed document set of the file: a receipt linked to a category and a person.
    QList<DcDocument*> addGoldenDocuments(DcDocManager* registry) const;

    // The order of the three members matters: the storage works with the path of the directory and
    // the registry holds a plain pointer to the storage, so each must outlive the one below it.
    std::unique_ptr<QTemporaryDir> m_directory;
    std::unique_ptr<MemoryStorage> m_storage;
    std::unique_ptr<DcDocManager> m_registry;
};

namespace {

const QUuid belegUuid(QStringLiteral("{6f1c8e2a-3b4d-4e5f-8a9b-0c1d2e3f4a5b}"));
const QUuid kategorieUuid(QStringLiteral("{1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d}"));
const QUuid personUuid(QStringLiteral("{9e8d7c6b-5a49-4382-9171-605f4e3d2c1b}"));
// Given in UTC, so that the written text does not depend on the time zone of the machine.
const QDateTime created(QDate(2024, 3, 1), QTime(9, 30, 15), Qt::UTC);
const QDateTime modified(QDate(2024, 3, 2), QTime(17, 5, 0), Qt::UTC);

} // namespace

void TestDocumentJsonFormat::init()
{
    m_directory = std::make_unique<QTemporaryDir>();
    QVERIFY(m_directory->isValid());
    m_storage = std::make_unique<MemoryStorage>(m_directory->path());
    m_registry = makeRegistry(m_storage.get());
}

void TestDocumentJsonFormat::cleanup()
{
    // A copy, so the loop is not disturbed if destroying a document changes the registry's own
    // list.
    const QList<DcDocument*> documents = m_registry->documents();
    for (DcDocument* document : documents)
        m_storage->destroyDocument(document);
    // Emptied before the registry goes, so that it does not meet pointers to the documents just
    // destroyed.
    m_registry->documents().clear();
    m_registry.reset();
    m_storage.reset();
    m_directory.reset();
}

std::unique_ptr<DcDocManager> TestDocumentJsonFormat::makeRegistry(MemoryStorage* storage) const
{
    auto registry = std::make_unique<DcDocManager>();
    // Keyed by the number of the document type: 1 for categories, 2 for persons, 3 for receipts.
    registry->factories().insert(1, &makeDocument<DcDocKategorie>);
    registry->factories().insert(2, &makeDocument<DcDocPerson>);
    registry->factories().insert(3, &makeDocument<DcDocBeleg>);
    registry->setStorage(storage);
    return registry;
}

// The documents are created with plain new and handed to the registry; cleanup() destroys them
// through its list, so the caller must not delete what is returned.
QList<DcDocument*> TestDocumentJsonFormat::addGoldenDocuments(DcDocManager* registry) const
{
    auto* beleg = new DcDocBeleg;
    beleg->initNew();
    // Set after initNew(), so that the fixed uuid is the one that remains.
    beleg->setUuid(belegUuid);
    beleg->setName(QStringLiteral("Rechnung Büromöbel"));
    beleg->setNumber(QStringLiteral("R-2024/017"));
    beleg->setBelegDate(QDate(2024, 2, 28));
    beleg->setAmount(1234.56);
    beleg->setVat(19);
    // The quotation marks, the line break and the characters beyond ASCII make the text pass
    // through JSON escaping and UTF-8.
    beleg->setComment(QStringLiteral("Schreibtisch, \"höhenverstellbar\"\nLieferung €"));
    auto* kategorie = new DcDocKategorie;
    kategorie->initNew();
    kategorie->setUuid(kategorieUuid);
    kategorie->setName(QStringLiteral("Arbeitsmittel"));
    auto* person = new DcDocPerson;
    person->initNew();
    person->setUuid(personUuid);
    person->setName(QStringLiteral("Jürgen Weiß"));
    const QList<DcDocument*> documents { beleg, kategorie, person };
    for (DcDocument* document : documents)
        registry->addDocument(document);
    beleg->link(kategorie, true, true);
    beleg->link(person, true, true);
    // A second loop, after all fields and links are set: whatever those steps did to the times or
    // the sync flag is overwritten with fixed values.
    for (DcDocument* document : documents) {
        document->setTimestampCreated(created);
        document->setTimestampModified(modified);
        document->setNeedUpSync(false);
    }
    return documents;
}

// Gives an empty array if the file cannot be opened; readsTheStoredText() checks for that first
// and names the path.
QByteArray TestDocumentJsonFormat::goldenBytes()
{
    QFile file(goldenPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestDocumentJsonFormat::readsTheStoredText()
{
    const QByteArray stored = goldenBytes();
    QVERIFY2(!stored.isEmpty(), qPrintable(goldenPath()));
    DcDocConverterJson reader(m_registry.get(), 0, 0);
    QCOMPARE(reader.fromJson(QString::fromUtf8(stored)).error, QJsonParseError::NoError);
    QCOMPARE(reader.errorCount(), 0);
    QCOMPARE(m_registry->documents().size(), 3);
    auto* beleg = qobject_cast<DcDocBeleg*>(m_registry->documentByUuid(belegUuid));
    QVERIFY(beleg);
    QCOMPARE(beleg->name(), QStringLiteral("Rechnung Büromöbel"));
    QCOMPARE(beleg->number(), QStringLiteral("R-2024/017"));
    QCOMPARE(beleg->belegDate(), QDate(2024, 2, 28));
    QCOMPARE(beleg->amount(), 1234.56);
    QCOMPARE(beleg->vat(), 19.0);
    QCOMPARE(beleg->comment(), QStringLiteral("Schreibtisch, \"höhenverstellbar\"\nLieferung €"));
    QCOMPARE(beleg->timestampCreated(), created);
    // The order counts too: category before person, as addGoldenDocuments() links them.
    QCOMPARE(DcDocument::documentNames(beleg->linkedDocs()), QStringList({ "Arbeitsmittel", "Jürgen Weiß" }));
    QVERIFY(m_registry->documentByUuid(personUuid));
}

void TestDocumentJsonFormat::writesTheStoredText()
{
    const QList<DcDocument*> documents = addGoldenDocuments(m_registry.get());
    DcDocConverterJson writer(m_registry.get(), 0, 0);
    writer.setLinkedDocTypes({ 1, 2 });
    writer.addDocuments(documents);
    writer.setIndented();
    const QByteArray written = writer.toJsonBytes(1);
    // Writing comes before the comparison, so a run with this variable compares the file with the
    // text it has just received. The inner block closes the file, so goldenBytes() finds
    // everything written.
    if (qEnvironmentVariableIsSet("FINORA_WRITE_GOLDEN")) {
        QFile file(goldenPath());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(written) == written.size());
    }
    // Compares the parsed objects: indentation and the order of keys make no difference, the order
    // within arrays does.
    QCOMPARE(QJsonDocument::fromJson(written).object(), QJsonDocument::fromJson(goldenBytes()).object());
}

QTEST_GUILESS_MAIN(TestDocumentJsonFormat)
#include "tst_documentjsonformat.moc"
