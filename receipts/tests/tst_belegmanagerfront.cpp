// ctest-labels: widget
#include "belegmanagerfront.h"
#include "bmmaintablesortfilterproxy.h"
#include "bmmainwindow.h"
#include "bmmainwindowfooter.h"
#include "bmsettingsdialog.h"
#include "dcdocconverterjson.h"
#include "messageboxanswerer.h"
#include "receiptsfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace ReceiptsFixture;

// The front object: data directory, database opening with its retries, and the modal run.
class TestBelegManagerFront : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void defaultDataDirectory();
    void failingDatabase_data();
    void failingDatabase();
    void overrideDirectory();
    void openAndClose();
    void openApplyReturnsJson();

private:
    void storeSetting(int key, const QVariant& value)
    {
        BelegManager core;
        core.settings()->setValue(key, value);
    }

    TestSandbox m_sandbox;
};

void TestBelegManagerFront::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
}

void TestBelegManagerFront::init()
{
    storeSetting(BmSettings::DataDir, QString());
    storeSetting(BmSettings::UserDefDataDir, true);
}

void TestBelegManagerFront::defaultDataDirectory()
{
    MessageBoxAnswerer answers;
    BelegManagerFront front;
    QVERIFY(front.init(QString()));
    QCOMPARE(answers.count(), 0);
    const QString folder = ReceiptsTest::documentsFolder() + QStringLiteral("/BelegManager-Daten");
    QVERIFY(QFile::exists(folder + QStringLiteral("/BelegManager.db4")));
    QCOMPARE(QFileInfo(front.core()->settings()->value(BmSettings::DataDir).toString()).absoluteFilePath(),
        QFileInfo(folder).absoluteFilePath());
    QCOMPARE(front.core()->referenceState(), 1);
}

void TestBelegManagerFront::failingDatabase_data()
{
    QTest::addColumn<bool>("acceptDialogs");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("dialogs");
    QTest::newRow("accepted") << true << 2 << 2;
    QTest::newRow("rejected") << false << 1 << 1;
}

void TestBelegManagerFront::failingDatabase()
{
    QFETCH(bool, acceptDialogs);
    // A directory where the database file should be: every attempt fails.
    const QString folder = m_sandbox.filePath(QStringLiteral("kaputt/") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/BelegManager.db4")));
    storeSetting(BmSettings::DataDir, folder);
    MessageBoxAnswerer answers;
    int dialogs = 0;
    QTimer* pending = nullptr;
    std::function<void(BMSettingsDialog*)> answer;
    answer = [&](BMSettingsDialog* dialog) {
        ++dialogs;
        pending = nullptr;
        if (acceptDialogs) {
            pending = whenModal<BMSettingsDialog>(answer);
            dialog->accept();
        } else {
            dialog->reject();
        }
    };
    pending = whenModal<BMSettingsDialog>(answer);
    BelegManagerFront front;
    QVERIFY(!front.init(QString()));
    QVERIFY(!front.core());
    QTEST(answers.count(), "boxes");
    QTEST(dialogs, "dialogs");
    QCOMPARE(answers.last().caption, QStringLiteral("Datenbankfehler"));
    QVERIFY(answers.last().text.endsWith(QStringLiteral("<br><br>Bitte wählen Sie ein anderes Datenverzeichnis aus.")));
    // No third dialog comes.
    delete pending;
}

void TestBelegManagerFront::overrideDirectory()
{
    storeSetting(BmSettings::UserDefDataDir, false);
    MessageBoxAnswerer answers;
    {
        BelegManagerFront front;
        QVERIFY(!front.init(QString()));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.last().caption, QStringLiteral("Init Fehler"));
        QCOMPARE(answers.last().text, QStringLiteral("Kein Override Datadir angegeben"));
    }
    const QString folder = m_sandbox.filePath(QStringLiteral("override"));
    QVERIFY(QDir().mkpath(folder));
    BelegManagerFront front;
    QVERIFY(front.init(folder));
    QVERIFY(QFile::exists(folder + QStringLiteral("/BelegManager.db4")));
    QVERIFY(front.core()->settings()->value(BmSettings::DataDir).toString().isEmpty());
    storeSetting(BmSettings::UserDefDataDir, true);
}

void TestBelegManagerFront::openAndClose()
{
    QWidget parent;
    parent.resize(1000, 700);
    parent.show();
    BelegManagerFront front;
    QVERIFY(front.init(QString()));
    addReceipt(*front.core(), QStringLiteral("Beleg"));
    front.core()->docManager()->storage();
    int rows = -1;
    int state = -1;
    whenModal<BMMainWindow>([&](BMMainWindow* window) {
        QCOMPARE(window->currentPage(), 0);
        window->setCurrentPage(1);
        rows = window->proxy()->rowCount();
        state = front.core()->referenceState();
        window->close();
    });
    QCOMPARE(front.open(&parent, QString()), QString());
    QCOMPARE(rows, 1);
    QCOMPARE(state, 1);
}

void TestBelegManagerFront::openApplyReturnsJson()
{
    QWidget parent;
    parent.resize(1000, 700);
    parent.show();
    BelegManagerFront front;
    QVERIFY(front.init(QString()));
    BelegManager& core = *front.core();
    DcDocument* reference = addDocument(core, 7, QStringLiteral("Spende 2024"));
    DcDocBeleg* receipt = addReceipt(core, QStringLiteral("Quittung Rotes Kreuz"));
    core.docManager()->storage();
    DcDocConverterJson converter(core.docManager(), 0, 0);
    converter.setReferenceTarget(
        DcLinkTargetUuid(reference->uuid(), 7, QStringLiteral("Spende"), QStringLiteral("Spende")));
    converter.addDocument(reference);
    converter.setLinkedDocTypes({ 3 });
    const QString json = converter.toJson(1);

    whenModal<BMMainWindow>([&](BMMainWindow* window) {
        window->setCurrentPage(1);
        window->selectDocument(receipt);
        window->slot_belegVerknuepfen();
        window->slot_applyManageLinks();
    });
    const QString result = front.open(&parent, json);
    QVERIFY(!result.isEmpty());
    QVERIFY(result.contains(receipt->uuid().toString(QUuid::WithoutBraces)));
    QVERIFY(!QJsonDocument::fromJson(result.toUtf8()).isNull());
}

QTEST_MAIN(TestBelegManagerFront)
#include "tst_belegmanagerfront.moc"
