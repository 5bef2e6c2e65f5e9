/*
 * Converts documents to JSON text and back through DcDocConverterJson, and checks what arrives in
 * the registry that reads the text. Two registries are built for each test: add() fills
 * m_registry, which usually does the writing, while m_otherRegistry starts empty, so whatever
 * turns up there was created from the JSON. Tests that need existing documents to be found again
 * read back into m_registry instead. Links between documents are written by document type, and the
 * same type lists decide on reading which links may be removed. The numeric document types used
 * here come from the factories entered in makeRegistry().
 */
#include "dcassetexternal.h"
#include "dcassetfilesystem.h"
#include "dcdocasset.h"
#include "dcdocbeleg.h"
#include "dcdocconverterjson.h"
#include "dcdockategorie.h"
#include "dcdoclabel.h"
#include "dcdocmanager.h"
#include "dcdocperson.h"
#include "dcdocsteuerfall.h"
#include "dcstoragemanager.h"
#include "memorystorage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using TestDocuments::makeDocument;
using TestDocuments::MemoryStorage;

// Each registry works on a raw pointer to its storage, and both storages are built on the path of
// the temporary directory. The teardown order in cleanup() follows from these dependencies.
class TestDcDocConverterJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void emptySetWritesEmptyObject();
    void envelopeOfOneReceipt();
    void linkedDocTypesChooseTheLinksWritten();
    void indentedOutput();
    void roundTripIntoAnotherRegistry();
    void linksInBothDirectionsMadeOnce();
    void readingTwiceFindsTheSameDocuments();
    void missingLinkIsRemovedOtherDocTypesSurvive();
    void failedObjectIsCountedAndNotRegistered();
    void assetWithoutTargetDocTypeCreatesNothing();
    void notJsonKeepsEarlierRead();
    void linkedDocTypesAccumulate();
    void lookupOnlyChangesNothing();
    void unknownPartnerStaysUnresolved();
    void referenceTarget();

private:
    // Registers in m_registry only. A test that wants a document in the other registry has to read
    // it from JSON.
    template<typename Document> Document* add(const QString& name);
    std::unique_ptr<DcDocManager> makeRegistry(MemoryStorage* storage) const;

    std::unique_ptr<QTemporaryDir> m_directory;
    std::unique_ptr<MemoryStorage> m_storage;
    std::unique_ptr<DcDocManager> m_registry;
    std::unique_ptr<MemoryStorage> m_otherStorage;
    std::unique_ptr<DcDocManager> m_otherRegistry;
};

void TestDcDocConverterJson::init()
{
    m_directory = std::make_unique<QTemporaryDir>();
    QVERIFY(m_directory->isValid());
    m_storage = std::make_unique<MemoryStorage>(m_directory->path());
    m_registry = makeRegistry(m_storage.get());
    m_otherStorage = std::make_unique<MemoryStorage>(m_directory->path());
    m_otherRegistry = makeRegistry(m_otherStorage.get());
}

// Destroys the registered documents first, while both registries and storages still exist, then
// the registries, then the storages they point to, and last the directory. A document that was
// never registered is not reached here, so a test that creates one must delete it itself.
void TestDcDocConverterJson::cleanup()
{
    for (DcDocManager* registry : { m_registry.get(), m_otherRegistry.get() }) {
        // A destroyed document leaves the registry's list at once, so walk a copy.
        const QList<DcDocument*> documents = registry->documents();
        for (DcDocument* document : documents)
            m_storage->destroyDocument(document);
        registry->documents().clear();
    }
    m_registry.reset();
    m_otherRegistry.reset();
    m_storage.reset();
    m_otherStorage.reset();
    m_directory.reset();
}

std::unique_ptr<DcDocManager> TestDcDocConverterJson::makeRegistry(MemoryStorage* storage) const
{
    // These numbers are the types the tests pass around: 1 category, 2 person, 3 receipt, 7 tax
    // case. Labels have no factory and come from the storage under their own number, such as 5.
    // The storage stays the property of the caller and must outlive the registry's use of it.
    auto registry = std::make_unique<DcDocManager>();
    registry->factories().insert(1, &makeDocument<DcDocKategorie>);
    registry->factories().insert(2, &makeDocument<DcDocPerson>);
    registry->factories().insert(3, &makeDocument<DcDocBeleg>);
    registry->factories().insert(7, &makeDocument<DcDocSteuerfall>);
    registry->setStorage(storage);
    return registry;
}

template<typename Document> Document* TestDcDocConverterJson::add(const QString& name)
{
    auto* document = new Document;
    // initNew() has to run before the document is registered and written, because the tests find
    // documents again by their uuid.
    document->initNew();
    document->setName(name);
    m_registry->addDocument(document);
    return document;
}

void TestDcDocConverterJson::emptySetWritesEmptyObject()
{
    // With neither documents nor a reference target, even the "docmanager" envelope is left out,
    // so the result is a bare pair of braces. The storage reports the same type numbers that have
    // factories.
    DcDocConverterJson converter(m_registry.get(), 0, 0);
    QCOMPARE(converter.toJsonBytes(1), QByteArray("{}"));
    QCOMPARE(m_storage->docTypes(), QList<int>({ 1, 2, 3, 7 }));
}

void TestDcDocConverterJson::envelopeOfOneReceipt()
{
    auto* beleg = add<DcDocBeleg>("Beleg");
    auto* kategorie = add<DcDocKategorie>("Kategorie");
    auto* person = add<DcDocPerson>("Person");
    beleg->link(kategorie, true, false);
    beleg->link(person, true, false);

    DcDocConverterJson converter(m_registry.get(), 0, 0);
    // Type 4 occurs in no link of this receipt, yet it must appear in "linkeddoctypes": the list
    // is written as it was set and not reduced to the types actually found.
    converter.setLinkedDocTypes({ 1, 2, 4 });
    converter.addDocument(beleg);
    const QJsonObject root = QJsonDocument::fromJson(converter.toJsonBytes(1)).object();
    // QJsonObject returns its keys sorted, so the expected lists are alphabetical and say nothing
    // about the order in which the converter inserts them.
    QCOMPARE(root.keys(), QStringList({ "docmanager" }));
    const QJsonObject manager = root.value("docmanager").toObject();
    QCOMPARE(manager.keys(), QStringList({ "documents", "linkeddoctypes", "version" }));
    QCOMPARE(manager.value("version").toInt(), 1);
    QCOMPARE(manager.value("linkeddoctypes").toArray(), QJsonArray({ 1, 2, 4 }));
    const QJsonObject document = manager.value("documents").toArray().at(0).toObject();
    QCOMPARE(document.keys(), QStringList({ "doc", "docbeleg", "links" }));
    QCOMPARE(document.value("links").toArray().size(), 2);
    // The mark for pending synchronisation must not travel with the document.
    QVERIFY(!document.value("doc").toObject().contains("needupsync"));
    QVERIFY(!converter.toJson(1).contains(QLatin1Char('\n')));
}

void TestDcDocConverterJson::linkedDocTypesChooseTheLinksWritten()
{
    auto* beleg = add<DcDocBeleg>("Beleg");
    auto* kategorie = add<DcDocKategorie>("Kategorie");
    auto* label = m_storage->createLabel(5);
    label->setName("Bank");
    m_registry->addDocument(label);
    beleg->link(kategorie, true, false);
    beleg->addLinkTarget(DcLinkTarget(label, "Bank", QString()), false);
    DcDocConverterJson converter(m_registry.get(), 0, 0);
    // The receipt is linked to a category (type 1) and carries a link target to a label (type 5).
    // Only type 3 is allowed, so neither may be written. A key that is absent also reads as an
    // empty array, so the checks accept both forms.
    converter.setLinkedDocTypes({ 3 });
    converter.addDocuments({ beleg });
    const QJsonObject document
        = converter.toJsonObject(1).value("docmanager").toObject().value("documents").toArray().at(0).toObject();
    QVERIFY(document.value("links").toArray().isEmpty());
    QVERIFY(document.value("infolinks").toArray().isEmpty());
}

void TestDcDocConverterJson::indentedOutput()
{
    DcDocConverterJson converter(m_registry.get(), 0, 0);
    converter.addDocument(add<DcDocPerson>("Person"));
    // Set after the document was added, which shows that the layout is decided when the text is
    // produced. Without this call the text has no line breaks, as envelopeOfOneReceipt() checks.
    converter.setIndented();
    QVERIFY(converter.toJson(1).contains(QLatin1Char('\n')));
}

// Covers the document forms that need different ways of creation: a receipt and a category from
// factories, a label and a file document from the storage. The receipt is registered first, so the
// text names its partners before their own objects have been read; the reader still has to connect
// them.
void TestDcDocConverterJson::roundTripIntoAnotherRegistry()
{
    auto* beleg = add<DcDocBeleg>("Beleg");
    beleg->setAmount(42.5);
    auto* kategorie = add<DcDocKategorie>("Kategorie");
    auto* label = m_storage->createLabel(5);
    label->setName("Bank");
    m_registry->addDocument(label);
    auto* file = m_registry->createAsset(3, true);
    file->setName("scan.pdf");
    file->setInternalPath("scan.pdf");
    m_registry->addDocument(file);
    beleg->link(kategorie, true, false);
    beleg->link(file, true, false);
    beleg->addLinkTarget(DcLinkTarget(label, "Bank", "Hausbank"), false);

    DcDocConverterJson writer(m_registry.get(), 0, 0);
    writer.setLinkedDocTypes({ 1, 3, 4, 5 });
    writer.addDocuments(m_registry->documents());
    const QString text = writer.toJson(1);

    DcDocConverterJson reader(m_otherRegistry.get(), 0, 0);
    // The reader sets no linked types itself. It takes them from the "linkeddoctypes" list inside
    // the text.
    const QJsonParseError result = reader.fromJson(text);
    QCOMPARE(result.error, QJsonParseError::NoError);
    QCOMPARE(reader.documents().size(), 4);
    QCOMPARE(m_otherRegistry->documents().size(), 4);
    // Each document created while reading must also be handed to the storage of the reading
    // registry, otherwise it would exist in memory only.
    QCOMPARE(m_otherStorage->added.size(), 4);
    auto* readBeleg = qobject_cast<DcDocBeleg*>(m_otherRegistry->documentByUuid(beleg->uuid()));
    QVERIFY(readBeleg);
    QCOMPARE(readBeleg->amount(), 42.5);
    QCOMPARE(DcDocument::documentNames(readBeleg->linkedDocs()), QStringList({ "Kategorie", "scan.pdf" }));
    auto* readFile = qobject_cast<DcDocAsset*>(m_otherRegistry->documentByUuid(file->uuid()));
    QVERIFY(readFile);
    // The target type 3 given to createAsset() has to survive. Without it an asset cannot be
    // created from JSON, as assetWithoutTargetDocTypeCreatesNothing() shows.
    QCOMPARE(readFile->targetDocType(), 3);
    QCOMPARE(readFile->fileSyncState(), 5);
    DcDocument* readLabel = m_otherRegistry->documentByUuid(label->uuid());
    QVERIFY(readLabel && readLabel->isLabelDocument());
    QCOMPARE(readLabel->docType(), 5);
    // The link target was set on the receipt alone. The label must show it from its own side as
    // well, pointing back to the receipt and keeping the display text "Hausbank".
    QCOMPARE(readLabel->allLinkTargets().size(), 1);
    QCOMPARE(readLabel->allLinkTargets().at(0).document(), readBeleg);
    QCOMPARE(readLabel->allLinkTargets().at(0).displayInfo(), QStringLiteral("Hausbank"));
}

void TestDcDocConverterJson::linksInBothDirectionsMadeOnce()
{
    auto* beleg = add<DcDocBeleg>("Beleg");
    auto* person = add<DcDocPerson>("Person");
    beleg->link(person, true, false);
    // With types 2 and 3 allowed, both documents write the same link, once from each side. Reading
    // must produce one link whichever document comes first. The second pass reads into the same
    // registry, so it also meets documents and links that already exist, and the total stays at
    // two documents.
    for (const QList<DcDocument*>& order : { QList<DcDocument*> { beleg, person }, { person, beleg } }) {
        DcDocConverterJson writer(m_registry.get(), 0, 0);
        writer.setLinkedDocTypes({ 2, 3 });
        writer.addDocuments(order);
        const QString text = writer.toJson(1);
        DcDocConverterJson reader(m_otherRegistry.get(), 0, 0);
        QCOMPARE(reader.fromJson(text).error, QJsonParseError::NoError);
        DcDocument* readBeleg = m_otherRegistry->documentByUuid(beleg->uuid());
        DcDocument* readPerson = m_otherRegistry->documentByUuid(person->uuid());
        QCOMPARE(readBeleg->linkedDocs(), QList<DcDocument*>({ readPerson }));
        QCOMPARE(readPerson->linkedDocs(), QList<DcDocument*>({ readBeleg }));
    }
    QCOMPARE(m_otherRegistry->documents().size(), 2);
}

void TestDcDocConverterJson::readingTwiceFindsTheSameDocuments()
{
    auto* beleg = add<DcDocBeleg>("Beleg");
    auto* kategorie = add<DcDocKategorie>("Kategorie");
    beleg->addLinkTarget(DcLinkTarget(kategorie, "Info", QString()), false);
    DcDocConverterJson writer(m_registry.get(), 0, 0);
    writer.setLinkedDocTypes({ 1, 3 });
    writer.addDocuments({ beleg, kategorie });
    const QString text = writer.toJson(1);

    DcDocConverterJson reader(m_otherRegistry.get(), 0, 0);
    QCOMPARE(reader.fromJson(text).error, QJsonParseError::NoError);
    // A copy of the pointers from the first read. Comparing it after the second read shows that
    // the existing objects were found again by uuid and that the result list was replaced rather
    // than extended. The link targets must not double either.
    const QList<DcDocument*> first = reader.documents();
    QCOMPARE(reader.fromJson(text).error, QJsonParseError::NoError);
    QCOMPARE(reader.documents(), first);
    QCOMPARE(m_otherRegistry->documents().size(), 2);
    QCOMPARE(first.at(0)->allLinkTargets().size(), 1);
    QCOMPARE(first.at(1)->allLinkTargets().size(), 1);
}

void TestDcDocConverterJson::missingLinkIsRemovedOtherDocTypesSurvive()
{
    auto* beleg = add<DcDocBeleg>("Beleg");
    auto* person = add<DcDocPerson>("Person");
    auto* kategorie = add<DcDocKategorie>("Kategorie");
    auto* steuerfall = add<DcDocSteuerfall>("Fall");
    DcDocConverterJson writer(m_registry.get(), 0, 0);
    writer.setLinkedDocTypes({ 1, 2 });
    writer.addDocument(beleg);
    // Taken before the links are made, so the text describes a receipt without partners, while
    // types 1 and 2 are listed as covered.
    const QString withoutLinks = writer.toJson(1);

    beleg->link(person, true, false);
    beleg->link(steuerfall, true, false);
    beleg->addLinkTarget(DcLinkTarget(kategorie, "Info", QString()), false);
    DcDocConverterJson reader(m_registry.get(), 0, 0);
    // Reading into the same registry treats the text as the full state for types 1 and 2. The
    // person (2) and the category (1) are therefore unlinked on both sides. The tax case is type
    // 7, which the list does not cover, so its absence from the text means nothing and its link
    // stays.
    reader.setLinkedDocTypes({ 1, 2 });
    QCOMPARE(reader.fromJson(withoutLinks).error, QJsonParseError::NoError);
    QCOMPARE(beleg->linkedDocs(), QList<DcDocument*>({ steuerfall }));
    QVERIFY(person->linkedDocs().isEmpty());
    QVERIFY(beleg->allLinkTargets().isEmpty());
    QVERIFY(kategorie->allLinkTargets().isEmpty());
    QCOMPARE(steuerfall->linkedDocs(), QList<DcDocument*>({ beleg }));
}

void TestDcDocConverterJson::failedObjectIsCountedAndNotRegistered()
{
    auto* person = add<DcDocPerson>("Person");
    DcDocConverterJson writer(m_registry.get(), 0, 0);
    writer.addDocument(person);
    QJsonObject root = writer.toJsonObject(1);
    // value() and toObject() return copies. After the array has been changed, it must be inserted
    // into the manager object again, and that into the root, or the reader would get the original
    // text.
    QJsonObject manager = root.value("docmanager").toObject();
    QJsonArray documents = manager.value("documents").toArray();
    // The broken objects surround the valid one: index 0 has no "doc" part, index 1 is the person,
    // index 2 has neither a delete state nor a "docbeleg" part. Success at index 1 shows that an
    // error does not end the loop.
    documents.prepend(QJsonObject { { "docbeleg", QJsonObject() } });
    QJsonObject noDeleteState { { "doc",
        QJsonObject { { "uuid", QUuid::createUuid().toString() }, { "name", "x" }, { "doctype", 3 } } } };
    documents.append(noDeleteState);
    manager.insert("documents", documents);
    root.insert("docmanager", manager);

    DcDocConverterJson reader(m_otherRegistry.get(), 0, 0);
    const QJsonParseError result = reader.fromJson(QString::fromUtf8(QJsonDocument(root).toJson()));
    // The text itself is valid JSON. IllegalValue is used here to report that objects were
    // refused, so a caller can get this error and still find documents in the result.
    QCOMPARE(result.error, QJsonParseError::IllegalValue);
    QCOMPARE(reader.errorCount(), 2);
    QCOMPARE(reader.documents().size(), 1);
    QCOMPARE(reader.documents().at(0)->uuid(), person->uuid());
    // The three lists must agree: a refused object may leave no trace in the registry or in the
    // storage.
    QCOMPARE(m_otherRegistry->documents(), reader.documents());
    QCOMPARE(m_otherStorage->added, reader.documents());
}

void TestDcDocConverterJson::assetWithoutTargetDocTypeCreatesNothing()
{
    auto* file = m_registry->createAsset(3, true);
    m_registry->addDocument(file);
    QJsonObject object = file->toJsonObject(1);
    // Replaces the whole "docasset" part, which leaves only the path and drops the target type.
    // The surrounding envelope has no version and no type list, and the refusal must leave both
    // registry and storage empty.
    object.insert("docasset", QJsonObject { { "internalpath", "a.pdf" } });
    const QJsonObject root { { "docmanager", QJsonObject { { "documents", QJsonArray { object } } } } };
    DcDocConverterJson reader(m_otherRegistry.get(), 0, 0);
    QCOMPARE(reader.fromJson(QString::fromUtf8(QJsonDocument(root).toJson())).error, QJsonParseError::IllegalValue);
    QVERIFY(m_otherRegistry->documents().isEmpty());
    QVERIFY(m_otherStorage->added.isEmpty());
}

void TestDcDocConverterJson::notJsonKeepsEarlierRead()
{
    auto* person = add<DcDocPerson>("Person");
    DcDocConverterJson writer(m_registry.get(), 0, 0);
    writer.addDocument(person);
    writer.setReferenceTarget(DcLinkTarget(person, QString(), QString()));
    const QString text = writer.toJson(1);

    DcDocConverterJson reader(m_registry.get(), 0, 0);
    QCOMPARE(reader.fromJson(text).error, QJsonParseError::NoError);
    // Text that cannot be parsed is turned down before the reader's state is touched, so documents
    // and reference target of the earlier read remain.
    const QJsonParseError broken = reader.fromJson(QStringLiteral("{\"docmanager\": ["));
    QVERIFY(broken.error != QJsonParseError::NoError);
    QCOMPARE(reader.documents(), QList<DcDocument*>({ person }));
    QCOMPARE(reader.referenceTarget().document(), person);

    // An array is valid JSON, so there is no error. It still counts as a read, one without
    // content, and clears the documents and the reference target.
    QCOMPARE(reader.fromJson(QStringLiteral("[1, 2]")).error, QJsonParseError::NoError);
    QVERIFY(reader.documents().isEmpty());
    QVERIFY(reader.referenceTarget().isNull());
}

void TestDcDocConverterJson::linkedDocTypesAccumulate()
{
    DcDocConverterJson reader(m_registry.get(), 0, 0);
    // Types from each text are appended to those set by hand: 7, then 1 and 2, then 3. A reader
    // reused for several texts therefore covers a growing set of types, which widens what
    // missingLinkIsRemovedOtherDocTypesSurvive() shows being removed.
    reader.setLinkedDocTypes({ 7 });
    reader.fromJson(QStringLiteral(R"({"docmanager":{"linkeddoctypes":[1,2],"version":1}})"));
    reader.fromJson(QStringLiteral(R"({"docmanager":{"linkeddoctypes":[3],"version":1}})"));
    QCOMPARE(reader.linkedDocTypes(), QList<int>({ 7, 1, 2, 3 }));
}

void TestDcDocConverterJson::lookupOnlyChangesNothing()
{
    auto* person = add<DcDocPerson>("Person");
    auto* beleg = add<DcDocBeleg>("Beleg");
    DcDocConverterJson writer(m_registry.get(), 0, 0);
    writer.setLinkedDocTypes({ 2, 3 });
    writer.addDocuments({ person, beleg });
    const QString text = writer.toJson(1);
    // Changed after the text was taken, so the text holds the old name and no link. A normal read
    // would undo both changes.
    beleg->link(person, true, false);
    person->setName("Neu");

    // The 1 as third argument makes the reader look documents up without applying anything to
    // them. It still returns them in the order of the text, person before receipt.
    DcDocConverterJson reader(m_registry.get(), 0, 1);
    QCOMPARE(reader.fromJson(text).error, QJsonParseError::NoError);
    QCOMPARE(reader.documents(), QList<DcDocument*>({ person, beleg }));
    QCOMPARE(person->name(), QStringLiteral("Neu"));
    QCOMPARE(beleg->linkedDocs(), QList<DcDocument*>({ person }));

    // Lives on the stack and is not registered, so its uuid is unknown to m_registry. In lookup
    // mode that is an error, and no document is created for it.
    DcDocKategorie stranger;
    stranger.initNew();
    DcDocConverterJson other(m_registry.get(), 0, 0);
    other.addDocument(&stranger);
    QCOMPARE(reader.fromJson(other.toJson(1)).error, QJsonParseError::IllegalValue);
    QVERIFY(reader.documents().isEmpty());
    QCOMPARE(m_registry->documents().size(), 2);
}

void TestDcDocConverterJson::unknownPartnerStaysUnresolved()
{
    auto* beleg = add<DcDocBeleg>("Beleg");
    // Not registered, so cleanup() does not know it and the test deletes it. The links have to be
    // removed before that, or the receipt would keep a partner that no longer exists.
    auto* person = new DcDocPerson;
    person->initNew();
    beleg->link(person, true, false);
    DcDocConverterJson writer(m_registry.get(), 0, 0);
    writer.setLinkedDocTypes({ 2 });
    writer.addDocument(beleg);
    const QString text = writer.toJson(1);
    beleg->unlinkEverything(true);
    delete person;

    DcDocConverterJson reader(m_otherRegistry.get(), 0, 0);
    QCOMPARE(reader.fromJson(text).error, QJsonParseError::NoError);
    QCOMPARE(reader.documents().size(), 1);
    QVERIFY(reader.documents().at(0)->linkedDocs().isEmpty());
    // A partner that cannot be found is not an error. The receipt is read without the link, and
    // the uuid is kept so that the caller can see what could not be connected.
    QCOMPARE(reader.unresolvedUuids().size(), 1);
    QCOMPARE(m_otherRegistry->documents().size(), 1);
}

void TestDcDocConverterJson::referenceTarget()
{
    auto* steuerfall = add<DcDocSteuerfall>("Fall");
    DcDocConverterJson writer(m_registry.get(), 0, 0);
    // The target is given by uuid and type, without a document pointer. As no document was added,
    // the root contains the reference alone and no "docmanager" part.
    writer.setReferenceTarget(DcLinkTargetUuid(steuerfall->uuid(), 7, "Bezug", QString()));
    const QJsonObject root = writer.toJsonObject(1);
    QCOMPARE(root.keys(), QStringList({ "referencetarget" }));
    QCOMPARE(root.value("referencetarget").toObject().value("info").toString(), QStringLiteral("Bezug"));

    DcDocConverterJson reader(m_registry.get(), 0, 0);
    QCOMPARE(reader.fromJson(writer.toJson(1)).error, QJsonParseError::NoError);
    QCOMPARE(reader.referenceTargetUuid().uuid(), steuerfall->uuid());
    QCOMPARE(reader.referenceTarget().document(), steuerfall);
    QCOMPARE(reader.referenceTarget().info(), QStringLiteral("Bezug"));

    DcDocConverterJson stranger(m_otherRegistry.get(), 0, 0);
    // readRoot() takes the object directly and skips the parsing of text. The second registry does
    // not know the tax case, so the resolved target is null, while the uuid form is still
    // available.
    stranger.readRoot(root);
    QVERIFY(stranger.referenceTarget().isNull());
    QVERIFY(stranger.referenceTarget().document() == nullptr);
    QCOMPARE(stranger.referenceTargetUuid().uuid(), steuerfall->uuid());
}

// The tests run on a QCoreApplication without a GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDcDocConverterJson)
#include "tst_dcdocconverterjson.moc"
