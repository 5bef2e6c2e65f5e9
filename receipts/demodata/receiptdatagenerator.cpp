/*
 * Opens or creates a receipt database, loads what it already holds and adds generated documents to
 * it. Categories, persons and tax cases come first and are reused by name; receipts are new on
 * each run and are linked with randomly picked ones of them. One seeded generator feeds the random
 * choices, so the order and number of draws decide the data: an inserted draw changes what a seed
 * yields from there on. A failed commit stops the receipt loop, and the storage is released on
 * that path too.
 */
#include "receiptdatagenerator.h"

#include "dcdocasset.h"
#include "dcdocbeleg.h"
#include "dcdockategorie.h"
#include "dcdocmanager.h"
#include "dcdocperson.h"
#include "dcdocsteuerfall.h"
#include "storagemanagersqlite.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

namespace {

// Documents are committed in batches, so that memory and transaction sizes stay small.
constexpr int BatchSize = 2000;

// Gives the registry a factory function for one document class; the manager parameter is there for
// the signature and is not used.
template<typename Document> DcDocument* makeDocument(DcDocManager* /*registry*/, bool initNew)
{
    auto* document = new Document;
    if (initNew)
        document->initNew();
    return document;
}

const char* const categoryNames[] = { "Arzt", "Apotheke", "Fahrtkosten", "Spenden", "Handwerker", "Versicherung",
    "Fachliteratur", "Arbeitsmittel", "Kinderbetreuung", "Haushaltsnahe Dienstleistungen", "Bewerbung", "Fortbildung",
    "Kontoführung", "Reisekosten", "Umzug", "Brille", "Zahnarzt", "Steuerberatung", "Telefon", "Internet" };
const char* const personNames[] = { "Anna", "Ben", "Clara", "David", "Emma", "Felix" };
const char* const receiptNames[]
    = { "Quittung", "Rechnung", "Beleg", "Kassenbon", "Spendenbescheinigung", "Fahrkarte", "Bescheinigung", "Vertrag" };

// Repeats the names with a running number once the list is used up: with size 6, index 0 gives
// "Anna", index 6 "Anna 2" and index 12 "Anna 3". The size must not exceed the length of the
// array.
QString numbered(const char* const* names, int size, int index)
{
    const QString name = QString::fromUtf8(names[index % size]);
    return index < size ? name : QStringLiteral("%1 %2").arg(name).arg(index / size + 1);
}

// Answers false in every case, so that a caller can report and leave in one return statement; a
// null errorString drops the text.
bool fail(QString* errorString, const QString& text)
{
    if (errorString)
        *errorString = text;
    return false;
}

} // namespace

bool ReceiptDataGenerator::generate(const ReceiptDataOptions& options, QString* errorString)
{
    if (options.dataFolder.isEmpty() || !QDir().mkpath(options.dataFolder))
        return fail(errorString,
            QStringLiteral("Das Datenverzeichnis \"%1\" kann nicht angelegt werden.").arg(options.dataFolder));
    // Declared before the registry, which gets a plain pointer to it: locals are destroyed in
    // reverse order, so the storage outlives the registry.
    auto storage = std::make_unique<StorageManagerSQLite>();
    const int code = storage->init(
        options.dataFolder, QStringLiteral("BelegManager.db4"), QStringLiteral(":/sql/createDatabase.sql"));
    if (code != 0)
        return fail(errorString, QStringLiteral("Die Datenbank kann nicht geöffnet werden (Fehler %1).").arg(code));

    DcDocManager registry;
    // The factories are in place before loadDocuments() runs and before add() asks
    // createDocument() for one of these types. Assets come from createAsset() and have no entry
    // here.
    registry.factories().insert(DcDocument::DocTypeKategorie, &makeDocument<DcDocKategorie>);
    registry.factories().insert(DcDocument::DocTypePerson, &makeDocument<DcDocPerson>);
    registry.factories().insert(DcDocument::DocTypeBeleg, &makeDocument<DcDocBeleg>);
    registry.factories().insert(DcDocument::DocTypeSteuerfall, &makeDocument<DcDocSteuerfall>);
    registry.setStorage(storage.get());
    registry.loadDocuments();

    QRandomGenerator random(options.seed);
    auto add = [&registry](int docType, const QString& name) {
        DcDocument* document = registry.createDocument(docType);
        document->initNew();
        document->setName(name);
        registry.addDocument(document);
        return document;
    };
    // A new database brings the standard categories, and a database that is extended holds those of
    // the run before: a name that is there already is used, not made a second time.
    QHash<QPair<int, QString>, DcDocument*> existing;
    for (DcDocument* document : registry.documents()) {
        // A document that is not live is passed over, so its name is made anew. Of two live ones
        // with the same type and name, the later one stays in the hash.
        if (document && document->deleteState() == DcDocument::Live)
            existing.insert({ document->docType(), document->name() }, document);
    }
    auto take = [&](int docType, const QString& name) {
        // operator[] puts a null entry in for an unknown key, and the reference writes the new
        // document straight into it. It stays valid because add() does not touch the hash.
        DcDocument*& document = existing[{ docType, name }];
        if (!document)
            document = add(docType, name);
        return document;
    };
    QList<DcDocument*> categories;
    QList<DcDocument*> persons;
    QList<DcDocument*> taxCases;
    for (int index = 0; index < options.categoryCount; ++index)
        categories.append(take(DcDocument::DocTypeKategorie, numbered(categoryNames, 20, index)));
    for (int index = 0; index < options.personCount; ++index)
        persons.append(take(DcDocument::DocTypePerson, numbered(personNames, 6, index)));
    for (int index = 0; index < options.taxCaseCount; ++index)
        taxCases.append(take(DcDocument::DocTypeSteuerfall, QStringLiteral("Steuererklärung %1").arg(2022 + index)));
    // The documents that receipts link to are committed first; when that fails, the loop below
    // does not start.
    bool committed = registry.storage();

    // The picture files are written into a private temporary folder and moved into the data folder by
    // the storage.
    QTemporaryDir pictures;
    const QDate firstDay(2024, 1, 1);
    for (int index = 0; index < options.receiptCount && committed; ++index) {
        // Receipts go through add() and not take(), so a second run adds further ones, with names
        // and numbers counted from 1 again. The cast holds because the factory for this type makes
        // a DcDocBeleg.
        auto* receipt = static_cast<DcDocBeleg*>(add(DcDocument::DocTypeBeleg,
            QStringLiteral("%1 %2").arg(QString::fromUtf8(receiptNames[random.bounded(8)])).arg(index + 1)));
        receipt->setNumber(QStringLiteral("R-%1").arg(index + 1, 6, 10, QLatin1Char('0')));
        // About one receipt in ten stays without a date. 2024 has 366 days, so the offsets 0 to
        // 365 reach from 1 January to 31 December.
        if (random.bounded(10) != 0)
            receipt->setBelegDate(firstDay.addDays(random.bounded(366)));
        // Whole cents are drawn and divided: 12345 becomes 123.45, and the range is 0.00 to
        // 999.99.
        receipt->setAmount(random.bounded(100000) / 100.0);
        receipt->setVat(random.bounded(3) == 0 ? 7.0 : 19.0);
        if (random.bounded(4) == 0)
            receipt->setComment(QStringLiteral("Bemerkung zu Beleg %1").arg(index + 1));
        if (!categories.isEmpty()) {
            receipt->link(categories.at(random.bounded(int(categories.size()))), true, true);
            if (random.bounded(3) == 0)
                receipt->link(categories.at(random.bounded(int(categories.size()))), true, true);
        }
        if (!persons.isEmpty() && random.bounded(2) == 0)
            receipt->link(persons.at(random.bounded(int(persons.size()))), true, true);
        // taxCaseEvery is tested before the modulo, which would otherwise divide by zero. With 5,
        // the receipts at index 0, 5, 10 and so on get a tax case.
        if (!taxCases.isEmpty() && options.taxCaseEvery > 0 && index % options.taxCaseEvery == 0)
            receipt->link(taxCases.at(random.bounded(int(taxCases.size()))), true, true);
        if (options.fileEvery > 0 && index % options.fileEvery == 0 && pictures.isValid()) {
            QImage image(32, 48, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(random.bounded(360), 60, 230));
            const QString path = pictures.filePath(QStringLiteral("scan_%1.png").arg(index + 1));
            // A picture that cannot be saved or taken over leaves its receipt without a file; the
            // run goes on and does not count as failed.
            if (image.save(path)) {
                DcDocAsset* asset = registry.createAsset(DcDocument::DocTypeBeleg, true);
                if (asset && asset->setSourceFile(path, true)) {
                    registry.addDocument(asset);
                    receipt->link(asset, true, true);
                } else {
                    // This asset was not added to the registry, so it is deleted here; when
                    // createAsset() gave null, the delete does nothing.
                    delete asset;
                }
            }
        }
        // The first full batch is committed after index 1999. A failure ends the loop through its
        // condition.
        if ((index + 1) % BatchSize == 0)
            committed = registry.storage();
    }
    // Commits what came after the last full batch. It is skipped after a failure, so that a later
    // success cannot hide it.
    if (committed)
        committed = registry.storage();
    registry.releaseStorage();
    if (!committed)
        return fail(errorString, QStringLiteral("Die Belege konnten nicht in die Datenbank geschrieben werden."));
    return true;
}
