/*
 * Follows a document's file from the hand-over through the commit to removal or export, with real
 * files in a sandbox. A hand-over only notes the source path; the commit copies the file into the
 * data directory under a free name, or keeps pointing at the original for an external asset. The
 * tests check state and location numbers together with what is on the disk, since the main rule is
 * which file may be deleted and when. Each test starts with a new sandbox that holds an empty data
 * directory, so files and names left by one test cannot affect the next.
 */
#include "dcassetexternal.h"
#include "dcassetfilesystem.h"
#include "dcdocasset.h"
#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

class TestDcDocAsset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void handOverNamesAndCommitCopies();
    void secondHandOverBeforeCommitKeepsName();
    void commitMakesFreeNames_data();
    void commitMakesFreeNames();
    void fileInDataDirectoryIsCopiedNeverDeleted();
    void deleteSourceAfterCommitOrOnDestruction();
    void failedCopyLeavesFileWaiting();
    void offeringToAssetWithStoredFile();
    void taxCaseFileStaysWhereItIs();
    void removeFile();
    void jsonOfAsset();
    void jsonPathsStayInsideDataDirectory_data();
    void jsonPathsStayInsideDataDirectory();
    void replacedPathIsNeverDeletedAsSource();
    void exportCopy();

private:
    QString dataDirectory() const { return m_sandbox->filePath("Daten"); }
    QString makeFile(const QString& relativePath, const QByteArray& content = "inhalt");
    std::unique_ptr<DcDocAsset> makeAsset(int targetDocType = 3);

    std::unique_ptr<TestSandbox> m_sandbox;
};

// Qt Test runs this before each test function and each data row, so a row such as "taken twice"
// finds only the files it makes itself.
void TestDcDocAsset::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    QVERIFY(m_sandbox->makeDirectory("Daten"));
}

void TestDcDocAsset::cleanup()
{
    // Deletes the sandbox even when a check failed and left the test function early.
    m_sandbox.reset();
}

// Answers an empty path when the file could not be written, which a test can check before it
// relies on the file.
QString TestDcDocAsset::makeFile(const QString& relativePath, const QByteArray& content)
{
    if (!m_sandbox->writeFile(relativePath, content))
        return {};
    return m_sandbox->filePath(relativePath);
}

// The asset starts as a new document without a file. Target type 3 is only the default; the JSON
// test passes 1 to tell the stored type from the one an asset was built with.
std::unique_ptr<DcDocAsset> TestDcDocAsset::makeAsset(int targetDocType)
{
    auto asset = std::make_unique<DcDocAsset>(std::make_unique<DcAssetFilesystem>(targetDocType, dataDirectory()));
    asset->initNew();
    return asset;
}

void TestDcDocAsset::handOverNamesAndCommitCopies()
{
    const QString source = makeFile("Scans/rechnung.pdf", "pdf");
    auto asset = makeAsset();
    QCOMPARE(asset->docType(), 4);
    QCOMPARE(asset->targetDocType(), 3);
    QSignalSpy spy(asset.get(), &DcDocument::notifyModified);
    QVERIFY(asset->setSourceFile(source, false));
    QCOMPARE(asset->name(), QStringLiteral("rechnung.pdf"));
    QVERIFY(asset->needUpSync());
    // State 1 with location 0 means handed over but not yet copied: filePath() stays empty
    // although the source is known, and the commit moves the pair to 2 and 4.
    QCOMPARE(asset->fileSyncState(), 1);
    QCOMPARE(asset->location(), 0);
    QVERIFY(asset->filePath().isEmpty());
    QCOMPARE(spy.count(), 2);

    QVERIFY(asset->commitFile());
    QCOMPARE(asset->fileSyncState(), 2);
    QCOMPARE(asset->location(), 4);
    // Once stored, the path is kept relative to the data directory, so filePath() has to put the
    // directory in front.
    QCOMPARE(asset->internalPath(), QStringLiteral("rechnung.pdf"));
    QCOMPARE(asset->fileSuffix(), QStringLiteral("pdf"));
    QVERIFY(asset->hasStoredFile());
    // The expected path is made canonical because the asset answers a resolved path, which differs
    // from the sandbox path when a temporary directory is reached through a link.
    QCOMPARE(asset->filePath(), QDir(dataDirectory()).canonicalPath() + "/rechnung.pdf");
    QCOMPARE(m_sandbox->readFile("Daten/rechnung.pdf"), QByteArray("pdf"));
    QVERIFY(QFile::exists(source));
    // A second commit has nothing to do.
    QVERIFY(asset->commitFile());
    // One file proves that the repeated commit made no "rechnung_1.pdf".
    QCOMPARE(QDir(dataDirectory()).entryList(QDir::Files).size(), 1);
}

void TestDcDocAsset::secondHandOverBeforeCommitKeepsName()
{
    const QString first = makeFile("Scans/erste.pdf", "1");
    const QString second = makeFile("Scans/zweite.png", "2");
    auto asset = makeAsset();
    QVERIFY(asset->setSourceFile(first, false));
    QVERIFY(asset->setSourceFile(second, false));
    // The first hand-over sets the name and the second replaces only the path, so the document is
    // still called "erste.pdf" while "zweite.png" is what gets copied.
    QCOMPARE(asset->name(), QStringLiteral("erste.pdf"));
    QCOMPARE(asset->internalPath(), second);
    QVERIFY(asset->commitFile());
    QCOMPARE(asset->internalPath(), QStringLiteral("zweite.png"));
    QCOMPARE(m_sandbox->readFile("Daten/zweite.png"), QByteArray("2"));
}

void TestDcDocAsset::commitMakesFreeNames_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("handedOver");
    QTest::addColumn<QString>("stored");
    QTest::newRow("free") << QStringList() << "beleg.pdf"
                          << "beleg.pdf";
    QTest::newRow("taken") << QStringList({ "beleg.pdf" }) << "beleg.pdf"
                           << "beleg_1.pdf";
    QTest::newRow("taken twice") << QStringList({ "beleg.pdf", "beleg_1.pdf" }) << "beleg.pdf"
                                 << "beleg_2.pdf";
    // A number already at the end is counted on instead of getting a second one: "beleg_3.pdf"
    // becomes "beleg_4.pdf", not "beleg_3_1.pdf".
    QTest::newRow("numbered copy") << QStringList({ "beleg_3.pdf" }) << "beleg_3.pdf"
                                   << "beleg_4.pdf";
}

void TestDcDocAsset::commitMakesFreeNames()
{
    QFETCH(QStringList, present);
    QFETCH(QString, handedOver);
    QFETCH(QString, stored);
    for (const QString& name : present)
        QVERIFY(!makeFile("Daten/" + name, "alt").isEmpty());
    const QString source = makeFile("Scans/" + handedOver, "neu");
    auto asset = makeAsset();
    QVERIFY(asset->setSourceFile(source, false));
    QVERIFY(asset->commitFile());
    QCOMPARE(asset->internalPath(), stored);
    QCOMPARE(m_sandbox->readFile("Daten/" + stored), QByteArray("neu"));
    // The files that were there first must keep their content; a copy that overwrote one would
    // show "neu" here.
    for (const QString& name : present)
        QCOMPARE(m_sandbox->readFile("Daten/" + name), QByteArray("alt"));
}

void TestDcDocAsset::fileInDataDirectoryIsCopiedNeverDeleted()
{
    const QString inside = makeFile("Daten/liegt.pdf", "x");
    auto asset = makeAsset();
    // Deletion of the source is asked for, yet a file already inside the data directory may belong
    // to another document. It is therefore copied to "liegt_1.pdf" and outlives both the commit
    // and the asset.
    QVERIFY(asset->setSourceFile(inside, true));
    QVERIFY(asset->commitFile());
    QCOMPARE(asset->internalPath(), QStringLiteral("liegt_1.pdf"));
    QVERIFY(QFile::exists(inside));
    asset.reset();
    QVERIFY(QFile::exists(inside));
}

void TestDcDocAsset::deleteSourceAfterCommitOrOnDestruction()
{
    const QString committed = makeFile("Scans/a.pdf");
    auto asset = makeAsset();
    QVERIFY(asset->setSourceFile(committed, true));
    QVERIFY(asset->commitFile());
    // The source goes only after the copy exists, so a readable file remains at each moment.
    QVERIFY(!QFile::exists(committed));
    QVERIFY(QFile::exists(asset->filePath()));
    const QString stored = asset->filePath();
    // Destroying a committed asset must not touch the stored file: the wish to delete was used up
    // by the commit.
    asset.reset();
    QVERIFY(QFile::exists(stored));

    const QString dropped = makeFile("Scans/b.pdf");
    auto waiting = makeAsset();
    QVERIFY(waiting->setSourceFile(dropped, true));
    // An asset dropped before any commit still honours the wish to delete its source; the third
    // case shows that without that wish the source stays.
    waiting.reset();
    QVERIFY(!QFile::exists(dropped));

    const QString kept = makeFile("Scans/c.pdf");
    auto keeping = makeAsset();
    QVERIFY(keeping->setSourceFile(kept, false));
    keeping.reset();
    QVERIFY(QFile::exists(kept));
}

void TestDcDocAsset::failedCopyLeavesFileWaiting()
{
    // The data directory is gone: nothing can be copied.
    const QString source = makeFile("Scans/a.pdf");
    auto asset = std::make_unique<DcDocAsset>(std::make_unique<DcAssetFilesystem>(3, m_sandbox->filePath("fehlt")));
    QVERIFY(asset->setSourceFile(source, true));
    QVERIFY(!asset->commitFile());
    // A failed commit changes nothing: state, location and source path are as after the hand-over,
    // so the commit can be tried again. The source survives although its deletion was asked for,
    // as it is the only copy.
    QCOMPARE(asset->fileSyncState(), 1);
    QCOMPARE(asset->location(), 0);
    QCOMPARE(asset->internalPath(), source);
    QVERIFY(QFile::exists(source));

    // A source that cannot be read.
    auto unreadable = makeAsset();
    QVERIFY(unreadable->setSourceFile(m_sandbox->filePath("Scans/gibtsnicht.pdf"), false));
    QVERIFY(!unreadable->commitFile());
    QCOMPARE(unreadable->fileSyncState(), 1);
    // The failed copy must not leave an empty or partial file behind under the chosen name.
    QVERIFY(QDir(dataDirectory()).isEmpty());
}

void TestDcDocAsset::offeringToAssetWithStoredFile()
{
    auto asset = makeAsset();
    QVERIFY(asset->setSourceFile(makeFile("Scans/a.pdf"), false));
    QVERIFY(asset->commitFile());
    const QString offered = makeFile("Scans/b.pdf");
    // An asset holds one stored file, so a further offer is refused and the state becomes 9. The
    // offered file is deleted all the same because the caller asked for it, while "a.pdf" stays in
    // place.
    QVERIFY(!asset->setSourceFile(offered, true));
    QCOMPARE(asset->fileSyncState(), 9);
    QVERIFY(!QFile::exists(offered));
    QCOMPARE(asset->internalPath(), QStringLiteral("a.pdf"));

    // Its own stored file offered again is kept.
    QVERIFY(!asset->setSourceFile(asset->filePath(), true));
    // Obeying the delete wish here would destroy the document's own file, so the offered path has
    // to be compared with the stored one first.
    QVERIFY(QFile::exists(asset->filePath()));
}

void TestDcDocAsset::taxCaseFileStaysWhereItIs()
{
    const QString taxFile = makeFile("Steuer/fall.vlm");
    DcDocAsset asset(std::make_unique<DcAssetExternal>(7));
    asset.initNew();
    QVERIFY(asset.setSourceFile(taxFile, true));
    QVERIFY(asset.commitFile());
    // The commit succeeds without copying: state 9 and location 5 mark a file that is used where
    // it lies. hasStoredFile() is false although filePath() gives a path, so the two must not be
    // taken for the same question.
    QCOMPARE(asset.fileSyncState(), 9);
    QCOMPARE(asset.location(), 5);
    QVERIFY(!asset.hasStoredFile());
    QCOMPARE(asset.filePath(), taxFile);
    QVERIFY(QDir(dataDirectory()).isEmpty());
    // Removal only drops the reference. The tax file itself stays, even though the hand-over asked
    // for deletion.
    QVERIFY(asset.removeFile());
    QCOMPARE(asset.location(), 0);
    QVERIFY(asset.filePath().isEmpty());
    QVERIFY(QFile::exists(taxFile));
}

void TestDcDocAsset::removeFile()
{
    auto asset = makeAsset();
    QVERIFY(asset->setSourceFile(makeFile("Scans/a.pdf"), false));
    QVERIFY(asset->commitFile());
    const QString stored = asset->filePath();
    QVERIFY(asset->removeFile());
    QVERIFY(!QFile::exists(stored));
    QCOMPARE(asset->location(), 0);
    QVERIFY(asset->internalPath().isEmpty());
    // Removal clears path and location but leaves the sync state at 2, so the state alone does not
    // tell whether a file is present.
    QCOMPARE(asset->fileSyncState(), 2);
    // A missing file is no error.
    auto read = makeAsset();
    read->setInternalPath(QStringLiteral("weg.pdf"));
    // Location 4 follows from setting the path alone; the disk is not asked, and "weg.pdf" does
    // not exist.
    QCOMPARE(read->location(), 4);
    QVERIFY(read->removeFile());

    const QString waiting = makeFile("Scans/b.pdf");
    auto pending = makeAsset();
    QVERIFY(pending->setSourceFile(waiting, true));
    // Nothing is stored yet, so removal acts on the waiting source, and does so because the
    // hand-over allowed its deletion.
    QVERIFY(pending->removeFile());
    QVERIFY(!QFile::exists(waiting));
}

void TestDcDocAsset::jsonOfAsset()
{
    auto asset = makeAsset(1);
    QVERIFY(asset->setSourceFile(makeFile("Scans/a.pdf"), false));
    QVERIFY(asset->commitFile());
    asset->setOcrState(3);
    const QJsonObject json = asset->toJsonObject(1);
    const QJsonObject docAsset = json.value("docasset").toObject();
    // QJsonObject gives its keys in sorted order, which makes the comparison with a fixed list
    // dependable.
    QCOMPARE(docAsset.keys(), QStringList({ "internalpath", "ocrstate", "targetdoctype" }));
    QCOMPARE(docAsset.value("internalpath").toString(), QStringLiteral("a.pdf"));
    QCOMPARE(docAsset.value("ocrstate").toInt(), 3);
    QCOMPARE(DcDocAsset::targetDocTypeFromJson(json), 1);
    QCOMPARE(DcDocAsset::targetDocTypeFromJson(QJsonObject()), 0);

    // Built for type 3 but reading JSON of type 1, so the check below shows that the JSON decides
    // the target type.
    auto read = std::make_unique<DcDocAsset>(std::make_unique<DcAssetFilesystem>(3, dataDirectory()));
    QVERIFY(read->fromJson(json));
    QCOMPARE(read->uuid(), asset->uuid());
    QCOMPARE(read->targetDocType(), 1);
    QCOMPARE(read->ocrState(), 3);
    QCOMPARE(read->internalPath(), QStringLiteral("a.pdf"));
    // The path was read, but state 5 with location 0 says that no file is taken as present here,
    // although "a.pdf" lies in the data directory.
    QCOMPARE(read->fileSyncState(), 5);
    QCOMPARE(read->location(), 0);

    QJsonObject withoutTarget = json;
    // Has an OCR state but no target type. Reading must refuse before it takes anything over:
    // ocrState() stays 0 and does not become 1.
    withoutTarget.insert("docasset", QJsonObject { { "ocrstate", 1 } });
    auto refused = std::make_unique<DcDocAsset>(std::make_unique<DcAssetFilesystem>(3, dataDirectory()));
    QVERIFY(!refused->fromJson(withoutTarget));
    QCOMPARE(refused->fileSyncState(), 0);
    QCOMPARE(refused->ocrState(), 0);
    QJsonObject withoutAsset = json;
    withoutAsset.remove("docasset");
    // The same asset is used for all three refusals, so the last state check also shows that none
    // of them left a trace.
    QVERIFY(!refused->fromJson(withoutAsset));
    QJsonObject withoutDoc = json;
    withoutDoc.remove("doc");
    QVERIFY(!refused->fromJson(withoutDoc));
    QCOMPARE(refused->fileSyncState(), 0);
}

void TestDcDocAsset::jsonPathsStayInsideDataDirectory_data()
{
    QTest::addColumn<QString>("internalPath");
    QTest::newRow("parent") << "../geheim.txt";
    QTest::newRow("absolute") << "/etc/passwd";
    // A backslash separates folders on Windows only, but the path is turned down on every platform
    // because data may move between them.
    QTest::newRow("backslash") << "..\\geheim.txt";
    QTest::newRow("dots") << "..";
}

void TestDcDocAsset::jsonPathsStayInsideDataDirectory()
{
    QFETCH(QString, internalPath);
    // Lies one level above the data directory, exactly where "../geheim.txt" leads, so a path that
    // slipped through would hit a real file.
    const QString secret = makeFile("geheim.txt", "geheim");
    auto asset = makeAsset();
    // The "doc" part comes from a valid asset, which leaves the path as the only thing that can be
    // objected to.
    const QJsonObject json { { "doc", asset->toJsonObject(1).value("doc") },
        { "docasset", QJsonObject { { "targetdoctype", 3 }, { "internalpath", internalPath } } } };
    // Reading succeeds and drops only the path, so one bad path does not cost the rest of the
    // document.
    QVERIFY(asset->fromJson(json));
    QVERIFY(asset->internalPath().isEmpty());

    // A stored row that names such a path names no file either.
    asset->setInternalPath(internalPath);
    QVERIFY(asset->filePath().isEmpty());
    // Counts as success, as with a missing file, and the last check shows that nothing outside was
    // deleted.
    QVERIFY(asset->removeFile());
    QVERIFY(asset->exportCopy(m_sandbox->filePath("Export")).isEmpty());
    QCOMPARE(m_sandbox->readFile("geheim.txt"), QByteArray("geheim"));
}

void TestDcDocAsset::replacedPathIsNeverDeletedAsSource()
{
    const QString handedOver = makeFile("Scans/a.pdf");
    const QString other = makeFile("anderes.pdf");
    DcDocAsset asset(std::make_unique<DcAssetExternal>(7));
    QVERIFY(asset.setSourceFile(handedOver, true));
    // The wish to delete belongs to the file handed over, not to whatever path the asset holds
    // later. If it carried over, removal would delete "anderes.pdf", which nobody offered.
    asset.setInternalPath(other);
    QVERIFY(asset.removeFile());
    QVERIFY(QFile::exists(other));

    {
        // The inner scope runs the destructor, the second place where a waiting source is deleted.
        // Neither the new path nor the replaced one may go.
        DcDocAsset replaced(std::make_unique<DcAssetExternal>(7));
        QVERIFY(replaced.setSourceFile(handedOver, true));
        replaced.setInternalPath(other);
    }
    QVERIFY(QFile::exists(other));
    QVERIFY(QFile::exists(handedOver));
}

void TestDcDocAsset::exportCopy()
{
    auto asset = makeAsset();
    QVERIFY(asset->setSourceFile(makeFile("Scans/x.pdf", "daten"), false));
    QVERIFY(asset->commitFile());
    // A slash would be read as a folder, so the export writes "A_B" and adds the suffix of the
    // stored file.
    asset->setName(QStringLiteral("A/B"));
    QVERIFY(m_sandbox->makeDirectory("Export"));
    const QString first = asset->exportCopy(m_sandbox->filePath("Export"));
    QCOMPARE(first, m_sandbox->filePath("Export/A_B.pdf"));
    QCOMPARE(m_sandbox->readFile("Export/A_B.pdf"), QByteArray("daten"));
    const QString second = asset->exportCopy(m_sandbox->filePath("Export"));
    QVERIFY(!second.isEmpty());
    // The first export is still there, so the second needs another name in the same folder. The
    // test leaves open which one.
    QVERIFY(second != first);
    QCOMPARE(QFileInfo(second).absolutePath(), m_sandbox->filePath("Export"));
    QVERIFY(QFile::exists(asset->filePath()));

    // A name that already ends with the suffix gets it once.
    for (const char* name : { "rechnung.pdf", "SCAN.PDF" }) {
        // The suffix is compared without regard to case: "SCAN.PDF" stays as it is and does not
        // become "SCAN.PDF.pdf".
        asset->setName(QString::fromLatin1(name));
        QCOMPARE(asset->exportCopy(m_sandbox->filePath("Export")), m_sandbox->filePath("Export/") + name);
    }

    auto empty = makeAsset();
    // An empty path is the sign of failure, both for an asset without a file and for a target
    // folder that does not exist; the export does not create the folder.
    QVERIFY(empty->exportCopy(m_sandbox->filePath("Export")).isEmpty());
    QVERIFY(asset->exportCopy(m_sandbox->filePath("fehlt/tief")).isEmpty());
}

// Runs with a core application only, so the tests need no display.
QTEST_GUILESS_MAIN(TestDcDocAsset)
#include "tst_dcdocasset.moc"
