// ctest-labels: widget
#include "bmdesktop.h"
#include "bmmainwindow.h"
#include "bmsettings.h"
#include "detailpagepreview.h"
#include "messageboxanswerer.h"
#include "receiptsfixture.h"

#include <QImageReader>
#include <QSqlDatabase>
#include <QTest>

using namespace ReceiptsFixture;

// The receipt manager's import where the program cannot find its own PDF plug-in, as in a broken
// installation: no image plug-in for PDF files at all, or only another one (as the system's own, which
// would read a PDF in the receipt manager's process and take whatever it is given). A PDF is told as an
// incomplete installation on both import roads, never as a damaged or protected file, and nothing is
// stored.
class TestImportWithoutPdfPlugin : public QObject
{
    Q_OBJECT

public:
    TestImportWithoutPdfPlugin()
    {
        // Qt looks up the plug-ins of a kind once, at their first use, in the library paths of then,
        // and keeps what it found: no picture is read before this (the platform's plug-in is loaded
        // already), and the database's driver, a plug-in too, is looked up now in the paths as they
        // are. The build's plug-in folder, which every test is given, is left out from here on.
        QSqlDatabase::drivers();
        const QString built = QDir(QStringLiteral(FINORA_PLUGIN_DIR)).canonicalPath();
        m_machinePaths = QCoreApplication::libraryPaths();
        m_machinePaths.removeAll(built);
        QCoreApplication::setLibraryPaths({});
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pdfIsToldAsAnIncompleteInstallation_data();
    void pdfIsToldAsAnIncompleteInstallation();

private:
    QString path(const QString& name) const { return m_sandbox.filePath(QStringLiteral("input/") + name); }

    TestSandbox m_sandbox;
    QStringList m_machinePaths;
    QString m_folder;
    std::unique_ptr<BelegManager> m_core;
    QStringList m_chosenFiles;
};

void TestImportWithoutPdfPlugin::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
    BMDesktop::Handlers handlers;
    handlers.openFiles
        = [this](QWidget*, const QString&, const QString&, const QString&, bool) { return m_chosenFiles; };
    BMDesktop::setHandlers(handlers);
}

void TestImportWithoutPdfPlugin::init()
{
    m_folder = m_sandbox.filePath(QStringLiteral("data/") + QString::fromLatin1(QTest::currentDataTag()));
    m_core = openCore(m_folder);
    QVERIFY(m_core);
    for (const QString& file : QDir(BmSettings::privateTempDir()).entryList(QDir::Files))
        QFile::remove(BmSettings::privateTempDir() + QLatin1Char('/') + file);
}

void TestImportWithoutPdfPlugin::cleanup()
{
    m_core.reset();
    m_chosenFiles.clear();
}

void TestImportWithoutPdfPlugin::pdfIsToldAsAnIncompleteInstallation_data()
{
    QTest::addColumn<QStringList>("libraryPaths");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("severalReceipts");
    QByteArray valid;
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("gueltig.pdf"));
        QFile written(file);
        if (writePdf(file, 2) && written.open(QIODevice::ReadOnly))
            valid = written.readAll();
    }
    // No plug-in first: Qt keeps every plug-in it once found for the rest of the process.
    const QList<QPair<const char*, QStringList>> plugins {
        { "no plug-in", {} },
        { "another plug-in", { QStringLiteral(FINORA_OTHER_PLUGIN_DIR) } },
        // Besides the other plug-in, which Qt keeps once found: Qt's own where the machine has it.
        { "the machine's plug-ins", m_machinePaths },
    };
    for (const auto& [plugin, paths] : plugins) {
        for (const bool several : { false, true }) {
            const char* road = several ? "Mehrere Belege" : "Datei auswählen";
            QTest::addRow("%s, valid pdf, %s", plugin, road)
                << paths << QStringLiteral("gueltig.pdf") << valid << several;
            QTest::addRow("%s, encrypted pdf, %s", plugin, road)
                << paths << QStringLiteral("geheim.pdf") << encryptedPdf() << several;
            // A suffix in capitals takes the picture road.
            QTest::addRow("%s, valid PDF in capitals, %s", plugin, road)
                << paths << QStringLiteral("GUELTIG.PDF") << valid << several;
        }
    }
}

void TestImportWithoutPdfPlugin::pdfIsToldAsAnIncompleteInstallation()
{
    QFETCH(QStringList, libraryPaths);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, severalReceipts);
    QVERIFY(!bytes.isEmpty());
    QCoreApplication::setLibraryPaths(libraryPaths);
    if (libraryPaths.contains(QStringLiteral(FINORA_OTHER_PLUGIN_DIR)))
        QVERIFY2(QImageReader::supportedImageFormats().contains("pdf"), "the other plug-in is not found");
    QVERIFY(writeBytes(path(name), bytes));

    MessageBoxAnswerer answers;
    QWidget parent;
    parent.resize(1000, 700);
    auto* window = new BMMainWindow(m_core.get(), &parent);
    DcDocBeleg* receipt = nullptr;
    if (severalReceipts) {
        m_chosenFiles = { path(name) };
        window->slot_belegNeuMehrereAction();
    } else {
        receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
        QVERIFY(m_core->docManager()->storage());
        DetailPagePreview page(m_core.get());
        page.setDocuments({ receipt });
        page.importFile(path(name));
    }

    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Fehler beim Erzeugen des Beleg Dokuments"));
    const QString text = answers.last().text;
    QVERIFY2(text.contains(QStringLiteral("\"%1\"").arg(name)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("die Installation des BelegManagers ist unvollständig")), qPrintable(text));
    QVERIFY2(
        !text.contains(QStringLiteral("beschädigt")) && !text.contains(QStringLiteral("Kennwort")), qPrintable(text));
    if (receipt)
        QVERIFY(receipt->linkedDocuments(4).isEmpty());
    QVERIFY(!byName(*m_core, QFileInfo(name).completeBaseName()));
    QCOMPARE(QDir(BmSettings::privateTempDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    const QString database = m_folder + QStringLiteral("/BelegManager.db4");
    QCOMPARE(sqlValue(database, QStringLiteral("SELECT COUNT(*) FROM BmDoc_Asset")).toInt(), 0);
    QCOMPARE(sqlValue(database, QStringLiteral("SELECT COUNT(*) FROM BmDoc_Beleg")).toInt(), receipt ? 1 : 0);
    QVERIFY(QFile::exists(path(name)));
}

QTEST_MAIN(TestImportWithoutPdfPlugin)
#include "tst_importwithoutpdfplugin.moc"
