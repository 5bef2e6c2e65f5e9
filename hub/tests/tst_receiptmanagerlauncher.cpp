// ctest-labels: widget
#include "bmdetailview.h"
#include "bmmainwindow.h"
#include "dcdocconverterjson.h"
#include "detailpage.h"
#include "modaldialog.h"
#include "receiptdocuments.h"
#include "receiptmanagerlauncher.h"
#include "receiptstestenvironment.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

using namespace ReceiptsFixture;

// The hub's opening of the receipt manager: one run from the reference JSON to the result JSON, and
// a process that is asked to end while the receipt manager shows.
class TestReceiptManagerLauncher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundTrip();
    void sessionEndStoresTypedEdits();
    // Last: after QCoreApplication::exit no further event loop of this process runs.
    void processEndKeepsTypedEdits();

private:
    QString databaseFile() const
    {
        return ReceiptsTest::documentsFolder() + QStringLiteral("/BelegManager-Daten/BelegManager.db4");
    }

    TestSandbox m_sandbox;
    QString m_referenceJson;
};

void TestReceiptManagerLauncher::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
    // A database with a tax case and a receipt, as an earlier opening left it.
    auto core = openCore(ReceiptsTest::documentsFolder() + QStringLiteral("/BelegManager-Daten"));
    QVERIFY(core);
    core->settings()->setValue(
        BmSettings::DataDir, ReceiptsTest::documentsFolder() + QStringLiteral("/BelegManager-Daten"));
    DcDocument* reference = addDocument(*core, 7, QStringLiteral("Einkommensteuer 2024"));
    addReceipt(*core, QStringLiteral("Spendenquittung"), 50.0);
    QVERIFY(core->docManager()->storage());
    DcDocConverterJson converter(core->docManager(), 0, 0);
    converter.setReferenceTarget(
        DcLinkTargetUuid(reference->uuid(), 7, QStringLiteral("Spende"), QStringLiteral("Spende")));
    converter.addDocument(reference);
    converter.setLinkedDocTypes({ 3 });
    m_referenceJson = converter.toJson(1);
}

void TestReceiptManagerLauncher::roundTrip()
{
    QWidget hub;
    hub.resize(1000, 700);
    hub.show();
    QVERIFY(!ReceiptManagerLauncher::isOpen());
    bool openMeanwhile = false;
    whenModal<BMMainWindow>([&openMeanwhile](BMMainWindow* window) {
        openMeanwhile = ReceiptManagerLauncher::isOpen();
        window->setCurrentPage(1);
        window->selectRow(0);
        window->slot_belegVerknuepfen();
        window->slot_applyManageLinks();
    });
    const QString result = ReceiptManagerLauncher::run(&hub, m_referenceJson);
    QVERIFY(openMeanwhile);
    QVERIFY(!ReceiptManagerLauncher::isOpen());
    QVERIFY(result.contains(QStringLiteral("Spendenquittung")));
    QVERIFY(result.contains(QStringLiteral("Spende")));
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT COUNT(*) FROM BmDoc_InfoLinkTable")).toInt() > 0, true);

    // Without a reference the hub gets nothing back.
    whenModal<BMMainWindow>([](BMMainWindow* window) { window->slot_applyManageLinks(); });
    QCOMPARE(ReceiptManagerLauncher::run(&hub), QString());
}

void TestReceiptManagerLauncher::processEndKeepsTypedEdits()
{
    QWidget hub;
    hub.resize(1000, 700);
    hub.show();
    whenModal<BMMainWindow>([](BMMainWindow* window) {
        window->setCurrentPage(1);
        window->selectRow(0);
        window->showDetailView(true);
        auto* amount = window->detailView()->page(3)->findChild<QLineEdit*>(QStringLiteral("lineEdit_betrag"));
        amount->setFocus();
        amount->setText(QStringLiteral("77,70"));
        // Typed, not yet confirmed, when the process is asked to end.
        QCoreApplication::exit(0);
    });
    QCOMPARE(ReceiptManagerLauncher::run(&hub), QString());
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT amount FROM BmDoc_Beleg WHERE name = 'Spendenquittung'"))
                 .toDouble(),
        77.7);
}

void TestReceiptManagerLauncher::sessionEndStoresTypedEdits()
{
#ifdef QT_NO_SESSIONMANAGER
    QSKIP("This Qt has no session management");
#else
    QWidget hub;
    hub.resize(1000, 700);
    hub.show();
    const QMetaObject& meta = QGuiApplication::staticMetaObject;
    const int signalIndex = meta.indexOfSignal("commitDataRequest(QSessionManager&)") - meta.methodOffset();
    QVERIFY(signalIndex >= 0);
    double storedMeanwhile = 0.0;
    bool stillShown = false;
    whenModal<BMMainWindow>([&](BMMainWindow* window) {
        window->setCurrentPage(1);
        window->selectRow(0);
        window->showDetailView(true);
        auto* amount = window->detailView()->page(3)->findChild<QLineEdit*>(QStringLiteral("lineEdit_betrag"));
        amount->setFocus();
        amount->setText(QStringLiteral("88,80"));
        // The desktop session asks the program to store its data; it may end the process afterwards
        // without a quit. The session manager object itself is of no use to the receipt manager.
        void* arguments[] = { nullptr, nullptr };
        QMetaObject::activate(qGuiApp, &QGuiApplication::staticMetaObject, signalIndex, arguments);
        storedMeanwhile
            = sqlValue(databaseFile(), QStringLiteral("SELECT amount FROM BmDoc_Beleg WHERE name = 'Spendenquittung'"))
                  .toDouble();
        stillShown = window->isVisible() && window->isDetailViewVisible();
        window->close();
    });
    ReceiptManagerLauncher::run(&hub);
    QCOMPARE(storedMeanwhile, 88.8);
    QVERIFY(stillShown);
#endif
}

QTEST_MAIN(TestReceiptManagerLauncher)
#include "tst_receiptmanagerlauncher.moc"
