/*
 * Checks the demo data by reading it back with the hub's own classes: the lists as ini files, the
 * mode information, and both the folder storage and the recent-files storage through a
 * TaxFileManager. Each test writes into a TestSandbox of its own and sets just the options it
 * needs, so the defaults of DemoDataOptions take part in the expected numbers. The read-back test
 * also changes the directory symbols of the whole process, which a restorer object puts back. The
 * other tests compare two runs with equal options and provoke failures.
 */
#include "demodatagenerator.h"
#include "inifile.h"
#include "modeinfos.h"
#include "taxfile.h"
#include "taxfilemanager.h"
#include "taxfilestoragerecentfiles.h"
#include "taxfilestoragesimplefolder.h"
#include "testsandbox.h"
#include "yrnfileenvironment.h"
#include "yrnfilename.h"

#include <QTest>

namespace {

// The process's directory symbols as they were before a test set its own, back however the test ends.
class SymbolsRestorer
{
public:
    // Copies the whole environment, so symbols added later vanish again as well as changed ones.
    SymbolsRestorer()
        : m_saved(YRNFileName::getGlobalFileEnvironment())
    { }
    // A failing QVERIFY or QCOMPARE returns from the test function at once, so only a destructor
    // restores the symbols on every such path.
    ~SymbolsRestorer() { YRNFileName::getGlobalFileEnvironment() = m_saved; }
    SymbolsRestorer(const SymbolsRestorer&) = delete;
    SymbolsRestorer& operator=(const SymbolsRestorer&) = delete;

private:
    const YRNFileEnvironment m_saved;
};

} // namespace

class TestDemoDataGenerator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesDataTheHubReads();
    void isRepeatable();
    void reportsWriteFailure();
};

void TestDemoDataGenerator::writesDataTheHubReads()
{
    TestSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const SymbolsRestorer symbols;
    // The demo's folder has a directory symbol, as the demo installation gives it one.
    YRNFileEnvironment& environment = YRNFileName::getGlobalFileEnvironment();
    environment.setSymbol("DEMOHOME", sandbox.root().toStdString());
    // Both symbols fit the data folder, and DEMODATA is defined through DEMOHOME. The entries must
    // use DEMODATA, whose folder is the longer one, so "<DEMOHOME>/data/" at the start of an entry
    // would fail below.
    environment.setSymbol("DEMODATA", "<DEMOHOME>/data");
    DemoDataOptions options;
    options.dataFolder = sandbox.filePath(QStringLiteral("data"));
    options.settingsFolder = sandbox.filePath(QStringLiteral("settings"));
    options.modeInfosPath = sandbox.filePath(QStringLiteral("program/ModeInfos_2025.ini"));
    options.fileCount = 30;
    options.recentFilesPerMode = 4;
    QString error;
    QVERIFY2(DemoDataGenerator::generate(options, &error), qPrintable(error));

    // The lists hold the paths as the tax-return program stores them: the longest symbol's folder
    // replaced by the symbol, files in subfolders included.
    int inSubfolderEntries = 0;
    for (const QString& mode : { QStringLiteral("est"), QStringLiteral("vorweg"), QStringLiteral("gew") }) {
        IniFile list(options.settingsFolder + QLatin1Char('/') + mode + QStringLiteral(".user.ini"));
        QCOMPARE(list.getInt(QStringLiteral("MRUFiles"), QStringLiteral("Count"), 0), 4);
        for (int key = 0; key < 4; ++key) {
            const QString entry = list.getString(QStringLiteral("MRUFiles"), QString::number(key));
            QVERIFY2(entry.startsWith(QStringLiteral("<DEMODATA>/")), qPrintable(entry));
            inSubfolderEntries += entry.startsWith(QStringLiteral("<DEMODATA>/Archiv/")) ? 1 : 0;
        }
    }
    // Without an entry from a subfolder among the 12 read, the check of the prefix would say
    // nothing about files in "Archiv".
    QVERIFY(inSubfolderEntries > 0);

    ModeInfos modeInfos(options.modeInfosPath, false);
    QCOMPARE(modeInfos.modes().size(), 3);
    QCOMPARE(modeInfos.modeForSuffix(QStringLiteral("vor")), QStringLiteral("vorweg"));

    TaxFileStorageSimpleFolder folder(&modeInfos, true);
    folder.open(options.dataFolder, false);
    TaxFileManager folderManager(QStringLiteral("2025"), &folder);
    folderManager.refresh();
    // All 30 files have to turn up, those in subfolders included, although the storage is opened
    // on the data folder alone.
    QCOMPARE(folderManager.taxFiles().size(), 30);
    int sent = 0;
    int inSubfolders = 0;
    for (TaxFile* file : folderManager.taxFiles()) {
        QVERIFY(!file->mode().isEmpty());
        QVERIFY(!file->displayId().isEmpty());
        QVERIFY(!file->taxNumber().isEmpty());
        sent += file->elsterTransferTime().isValid() ? 1 : 0;
        inSubfolders += file->filePath().contains(QLatin1Char('/')) ? 1 : 0;
    }
    // Neither none nor all: the demo has to show both transferred and untransferred cases, and
    // likewise files inside and outside subfolders.
    QVERIFY(sent > 0 && sent < 30);
    QVERIFY(inSubfolders > 0 && inSubfolders < 30);

    // The generator was given the settings folder as a path, but the recent-files storage is not.
    // The symbol has to point there before the storage is opened.
    YRNFileName::getGlobalFileEnvironment().setSymbol("SETTINGSDIR", options.settingsFolder.toStdString());
    TaxFileStorageRecentFiles recent(&modeInfos);
    recent.open(options.dataFolder, false);
    TaxFileManager recentManager(QStringLiteral("2025"), &recent);
    recentManager.refresh();
    // Three modes with four entries each.
    QCOMPARE(recentManager.taxFiles().size(), 12);
    // Newest first within each list.
    QVERIFY(recentManager.taxFiles().at(0)->modified() > recentManager.taxFiles().at(1)->modified());
    for (const TaxFile* file : recentManager.taxFiles())
        QVERIFY2(file->path(false).startsWith(options.dataFolder + QLatin1Char('/')), qPrintable(file->path(false)));
}

void TestDemoDataGenerator::isRepeatable()
{
    TestSandbox sandbox;
    QVERIFY(sandbox.isValid());
    DemoDataOptions options;
    // With the default of every fourth file going to a subfolder, 9 files leave 2 in "Archiv" and
    // 7 in the data folder. The listing below does not descend into subfolders, hence the 7. Both
    // runs use the default seed.
    options.fileCount = 9;
    options.dataFolder = sandbox.filePath(QStringLiteral("one"));
    QVERIFY(DemoDataGenerator::generate(options));
    options.dataFolder = sandbox.filePath(QStringLiteral("two"));
    QVERIFY(DemoDataGenerator::generate(options));
    const QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    const QStringList names = QDir(sandbox.filePath(QStringLiteral("one"))).entryList(filters, QDir::Name);
    QCOMPARE(names.size(), 7);
    // Equal name lists come first, so that the loop can read each name from both folders.
    QCOMPARE(QDir(sandbox.filePath(QStringLiteral("two"))).entryList(filters, QDir::Name), names);
    for (const QString& name : names)
        QCOMPARE(sandbox.readFile(QStringLiteral("two/") + name), sandbox.readFile(QStringLiteral("one/") + name));
}

void TestDemoDataGenerator::reportsWriteFailure()
{
    TestSandbox sandbox;
    QVERIFY(sandbox.isValid());
    // A plain file stands where a folder would be needed, so "blocker/data" cannot be created, and
    // the message has to name that path.
    QVERIFY(sandbox.writeFile(QStringLiteral("blocker"), "x"));
    DemoDataOptions options;
    options.dataFolder = sandbox.filePath(QStringLiteral("blocker/data"));
    QString error;
    QVERIFY(!DemoDataGenerator::generate(options, &error));
    QVERIFY(error.contains(QStringLiteral("blocker")));
    // Default options have an empty data folder, which has to be refused too.
    QVERIFY(!DemoDataGenerator::generate(DemoDataOptions(), &error));
}

QTEST_GUILESS_MAIN(TestDemoDataGenerator)
#include "tst_demodatagenerator.moc"
