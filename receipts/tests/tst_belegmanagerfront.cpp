// ctest-labels: widget
#include "belegmanagerfront.h"
#include "bmmaintablesortfilterproxy.h"
#include "bmmainwindow.h"
#include "bmmainwindowfooter.h"
#include "bmmessage.h"
#include "bmsettingsdialog.h"
#include "crossplatformapilinux.h"
#include "dcdocconverterjson.h"
#include "messageboxanswerer.h"
#include "receiptsfixture.h"
#include "sqlitefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <QUuid>

#include <string_view>

using namespace ReceiptsFixture;

namespace {

// The platform of this test: a folder named "gesperrt" may not be read, as for a user without rights
// on it (the tests may run as root, who may read every folder).
class LockingPlatform : public CrossPlatformApiLinux
{
public:
    // Compares only the end of the path: a folder ".../gesperrt" is refused, while
    // ".../gesperrt/x" goes to the real check. The path must not be null, since string_view
    // measures its length.
    bool isPathAccessible(const char* path) override
    {
        if (std::string_view(path).ends_with("gesperrt"))
            return false;
        return CrossPlatformApiLinux::isPathAccessible(path);
    }
};

// A plain function, because main passes its address to setPlatformFactory. Every call makes a new
// object.
CrossPlatformApiInterface* lockingPlatform()
{
    return new LockingPlatform;
}

// The opening words shared by the tests of missing folders. The trailing line breaks belong to it;
// the request to choose another folder follows directly.
QString missingFolderText()
{
    return QStringLiteral(
        "Das Datenverzeichnis existiert nicht oder ist nicht verfügbar (z.B. externe Festplatte).<br><br>");
}

} // namespace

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
    void unreachableDataDirectory_data();
    void unreachableDataDirectory();
    void missingChosenFolderIsNotMade_data();
    void missingChosenFolderIsNotMade();
    void emptyChosenFolderAsksFirst_data();
    void emptyChosenFolderAsksFirst();
    void defaultFolderWithoutDatabaseIsNotAsked();
    void damagedDatabase();
    void databaseInUse();
    void overrideDirectory();
    void openAndClose();
    void openApplyReturnsJson();

private:
    // Writes through a short-lived core that is gone before the front object is made. The front
    // has its own core, so the value has to travel through the stored settings.
    void storeSetting(int key, const QVariant& value)
    {
        BelegManager core;
        core.settings()->setValue(key, value);
    }

    // Runs init, accepting or rejecting every settings dialog; counts the dialogs.
    bool initAnsweringDialogs(BelegManagerFront& front, bool accept, int& dialogs)
    {
        dialogs = 0;
        // The watcher that still waits, if there is one. It refers to locals of this function, so
        // one left over must be deleted before the return; otherwise a later dialog would call
        // into a frame that is gone.
        QTimer* pending = nullptr;
        // A named std::function and not a plain lambda, because the answer has to pass itself on
        // to the next watcher.
        std::function<void(BMSettingsDialog*)> answer;
        answer = [&](BMSettingsDialog* dialog) {
            ++dialogs;
            // This watcher has fired and is finished; forgetting it keeps the delete below from
            // touching it again.
            pending = nullptr;
            if (accept) {
                // Set up before accept(), so that it is waiting when the front tries again and
                // opens the next dialog. After a rejection none is set up, since no further dialog
                // is expected.
                pending = whenModal<BMSettingsDialog>(answer);
                dialog->accept();
            } else {
                dialog->reject();
            }
        };
        pending = whenModal<BMSettingsDialog>(answer);
        // Blocks while dialogs are open; the answers above run inside this call.
        const bool opened = front.init(QString());
        // No further dialog comes.
        delete pending;
        return opened;
    }

    // For tests that look only at the boxes and dialogs: the front object, and its core with it,
    // is gone on return.
    bool initRejectingDialogs(int& dialogs)
    {
        BelegManagerFront front;
        return initAnsweringDialogs(front, false, dialogs);
    }

    // A folder of the sandbox with a new receipt database; empty on failure.
    QString newDatabaseFolder(const QString& name)
    {
        if (!m_sandbox.makeDirectory(name))
            return QString();
        int code = -1;
        std::unique_ptr<StorageManagerSQLite> storage(BelegManager::createStorage(m_sandbox.filePath(name), code));
        if (code != 0)
            return QString();
        // Closed before the path is handed out, so that the tests can damage, lock or compare the
        // file without this storage in the way.
        storage->close();
        return m_sandbox.filePath(name);
    }

    // Lives through all tests and is not emptied between them. Tests therefore use folder names of
    // their own, and data-driven ones often add the row's tag, so that no row finds the database
    // of another.
    TestSandbox m_sandbox;
};

void TestBelegManagerFront::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
}

// Runs before every test and every data row: back to the default folder, with the user choosing
// the folder. A test that breaks off halfway thus cannot hand its settings to the next.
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
    // An empty setting means the default folder, which is made with its database without asking.
    QCOMPARE(answers.count(), 0);
    const QString folder = ReceiptsTest::documentsFolder() + QStringLiteral("/BelegManager-Daten");
    QVERIFY(QFile::exists(folder + QStringLiteral("/BelegManager.db4")));
    // The folder that was used is written back to the settings. Both sides are made absolute, so a
    // different spelling of the same path does not count.
    QCOMPARE(QFileInfo(front.core()->settings()->value(BmSettings::DataDir).toString()).absoluteFilePath(),
        QFileInfo(folder).absoluteFilePath());
    QCOMPARE(front.core()->referenceState(), 1);
}

// Accepting the dialog without changing the folder leads to another attempt; the front gives up
// after the second dialog. Rejecting it ends the matter after the first.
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
    // mkpath makes a directory named like the database file. It fails in the same way for every
    // user, root included, which taking away permissions would not.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/BelegManager.db4")));
    storeSetting(BmSettings::DataDir, folder);
    MessageBoxAnswerer answers;
    int dialogs = 0;
    BelegManagerFront front;
    QVERIFY(!initAnsweringDialogs(front, acceptDialogs, dialogs));
    // After a failed init there is no core; callers must not use it.
    QVERIFY(!front.core());
    QTEST(answers.count(), "boxes");
    QTEST(dialogs, "dialogs");
    QCOMPARE(answers.last().caption, QStringLiteral("Datenbankfehler"));
    QVERIFY(answers.last().text.endsWith(QStringLiteral("<br><br>Bitte wählen Sie ein anderes Datenverzeichnis aus.")));
}

void TestBelegManagerFront::unreachableDataDirectory_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("text");
    QTest::newRow("unreadable") << QStringLiteral("gesperrt")
                                << QStringLiteral("Für das Datenverzeichnis \"%1\" fehlen Berechtigungen");
    // An unplugged drive: the folder lies below one that does not exist (and cannot be made).
    QTest::newRow("below a missing folder") << QStringLiteral("stecker/USB/Belege") << missingFolderText();
}

void TestBelegManagerFront::unreachableDataDirectory()
{
    QFETCH(QString, folder);
    QFETCH(QString, text);
    // The folder exists and is readable in truth; only LockingPlatform refuses it. So the message
    // about permissions comes from that check and not from a missing folder.
    QVERIFY(m_sandbox.makeDirectory(QStringLiteral("gesperrt")));
    // A plain file stands where the path needs a folder. Nothing can be made below it, not even by
    // root, so this row is the drive that cannot be reached.
    QVERIFY(m_sandbox.writeFile(QStringLiteral("stecker"), "keine Festplatte"));
    const QString path = m_sandbox.filePath(folder);
    storeSetting(BmSettings::DataDir, path);
    MessageBoxAnswerer answers;
    int dialogs = 0;
    QVERIFY(!initRejectingDialogs(dialogs));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Datenbankfehler"));
    QVERIFY2(answers.last().text.contains(text.arg(QDir::toNativeSeparators(path))), qPrintable(answers.last().text));
    QVERIFY(answers.last().text.endsWith(QStringLiteral("<br><br>Bitte wählen Sie ein anderes Datenverzeichnis aus.")));
    // The settings dialog lets the user choose another folder.
    QCOMPARE(dialogs, 1);
    // A refused folder must not have got a database on the way.
    QVERIFY(!QFile::exists(path + QStringLiteral("/BelegManager.db4")));
}

void TestBelegManagerFront::missingChosenFolderIsNotMade_data()
{
    QTest::addColumn<bool>("acceptDialogs");
    QTest::addColumn<int>("boxes");
    QTest::newRow("another folder not chosen") << false << 1;
    QTest::newRow("dialog confirmed twice") << true << 2;
}

void TestBelegManagerFront::missingChosenFolderIsNotMade()
{
    QFETCH(bool, acceptDialogs);
    // The folder of a drive that is not plugged in; here it could be made, as on a mount point.
    const QString drive
        = m_sandbox.filePath(QStringLiteral("usbstick-") + QString::fromLatin1(QTest::currentDataTag()));
    // Two levels that do not exist, in a place where both could be made. The check on drive below
    // therefore also notices if only the upper one was created.
    const QString folder = drive + QStringLiteral("/Belege");
    storeSetting(BmSettings::DataDir, folder);
    MessageBoxAnswerer answers;
    int dialogs = 0;
    BelegManagerFront front;
    QVERIFY(!initAnsweringDialogs(front, acceptDialogs, dialogs));
    QVERIFY(!QFileInfo::exists(drive));
    QTEST(answers.count(), "boxes");
    // Each error box is followed by exactly one settings dialog.
    QCOMPARE(dialogs, answers.count());
    const MessageBoxAnswerer::Box first = answers.boxes().first();
    QCOMPARE(first.caption, QStringLiteral("Datenbankfehler"));
    QCOMPARE(first.text, missingFolderText() + QStringLiteral("Bitte wählen Sie ein anderes Datenverzeichnis aus."));
    // The folder stays the user's choice for when the drive is back.
    QCOMPARE(BelegManager().settings()->value(BmSettings::DataDir).toString(), folder);
}

void TestBelegManagerFront::emptyChosenFolderAsksFirst_data()
{
    // The answers to the questions, in order.
    QTest::addColumn<QList<int>>("answers");
    // What the settings dialogs do: "" rejects, "schliessen" accepts, any other text switches to that
    // folder of the sandbox and accepts.
    QTest::addColumn<QString>("settings");
    // Whether init succeeds and how many settings dialogs appear. In "no, closed twice" the
    // question comes three times but the dialog only twice: the third "no" ends it.
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("dialogs");
    QTest::newRow("yes") << QList<int> { BMMessage::Yes } << QString() << true << 0;
    QTest::newRow("no") << QList<int> { BMMessage::No } << QString() << false << 1;
    QTest::newRow("no, closed twice") << QList<int> { BMMessage::No, BMMessage::No, BMMessage::No }
                                      << QStringLiteral("schliessen") << false << 2;
    QTest::newRow("no, then yes") << QList<int> { BMMessage::No, BMMessage::Yes } << QStringLiteral("schliessen")
                                  << true << 1;
    QTest::newRow("no, another folder") << QList<int> { BMMessage::No } << QStringLiteral("anderer-Ordner") << true
                                        << 1;
}

void TestBelegManagerFront::emptyChosenFolderAsksFirst()
{
    QFETCH(QList<int>, answers);
    QFETCH(QString, settings);
    QFETCH(bool, opened);
    QFETCH(int, dialogs);
    // The mount point of a drive that is not plugged in: there, but empty.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    // The tag in the name gives each row an empty folder, so that a database made by the "yes" row
    // cannot answer the question for the others.
    const QString folder = m_sandbox.filePath(QStringLiteral("media-") + tag);
    QVERIFY(QDir().mkpath(folder));
    const QString database = folder + QStringLiteral("/BelegManager.db4");
    storeSetting(BmSettings::DataDir, folder);
    // Used only where a row switches folders; "no, another folder" gives
    // "anderer-Ordner-no,_another_folder". For the other rows it names a folder that is never
    // made, so the check for a database there must find none.
    const QString other = m_sandbox.filePath(settings + QLatin1Char('-') + tag);
    MessageBoxAnswerer boxes;
    // Queued before init, since the questions come up while it runs.
    for (int answer : answers)
        boxes.answerNext(answer);
    int shown = 0;
    // A QPointer becomes null by itself when the watcher is destroyed, so the delete after init
    // removes only one that still waits.
    QPointer<QTimer> pending;
    std::function<void(BMSettingsDialog*)> answer = [&](BMSettingsDialog* dialog) {
        ++shown;
        if (settings.isEmpty()) {
            dialog->reject();
            return;
        }
        if (settings != QStringLiteral("schliessen")) {
            QVERIFY(QDir().mkpath(other));
            QVERIFY(dialog->setNewDataDir(other));
        }
        // Set up again before accept(), because the front may open the next dialog as soon as this
        // one is closed.
        pending = whenModal<BMSettingsDialog>(answer);
        dialog->accept();
    };
    pending = whenModal<BMSettingsDialog>(answer);
    BelegManagerFront front;
    QCOMPARE(front.init(QString()), opened);
    delete pending;
    QCOMPARE(shown, dialogs);
    // Only questions: the question says what is wrong, no further box.
    QCOMPARE(boxes.count(), answers.size());
    // In the row that switches, only the first folder was asked about: one answer, one box. The
    // folder chosen in the settings is also empty but gets its database without a question.
    for (const MessageBoxAnswerer::Box& box : boxes.boxes()) {
        QCOMPARE(box.caption, QStringLiteral("Keine Belegdatenbank"));
        QVERIFY2(box.text.startsWith(
                     QStringLiteral("Im Datenverzeichnis \"%1\" gibt es keine Belegdatenbank. Vielleicht liegt es "
                                    "auf einem Laufwerk, das gerade nicht angeschlossen ist")
                         .arg(QDir::toNativeSeparators(folder))),
            qPrintable(box.text));
        QCOMPARE(box.buttons, (QList<int> { BMMessage::Yes, BMMessage::No }));
        // Enter makes no database.
        QCOMPARE(box.defaultAnswer, 0);
    }
    // True only for the row that names another folder; rejecting ("") and merely closing
    // ("schliessen") both keep the first one.
    const bool switched = settings != QStringLiteral("schliessen") && !settings.isEmpty();
    // The asked folder gets a database only after a "yes". With "yes" this is true && true; with
    // "no, another folder" it is true && false, because init succeeded elsewhere.
    QCOMPARE(QFileInfo::exists(database), opened && !switched);
    // A folder chosen in the settings gets its database.
    QCOMPARE(QFileInfo::exists(other + QStringLiteral("/BelegManager.db4")), switched);
    // After a "no" the setting still names the first folder, so the choice holds for when the
    // drive is back.
    QCOMPARE(BelegManager().settings()->value(BmSettings::DataDir).toString(), switched ? other : folder);
}

void TestBelegManagerFront::defaultFolderWithoutDatabaseIsNotAsked()
{
    // The default folder is the receipt manager's own: its database is made there without a word.
    const QString folder = ReceiptsTest::documentsFolder() + QStringLiteral("/BelegManager-Daten");
    QVERIFY(QDir().mkpath(folder));
    // An earlier test may have left a database here. The result is not checked, because the file
    // may just as well be missing.
    QFile::remove(folder + QStringLiteral("/BelegManager.db4"));
    // The path is stored outright and not left empty: the default folder has to be recognised by
    // its path as well.
    storeSetting(BmSettings::DataDir, folder);
    MessageBoxAnswerer boxes;
    BelegManagerFront front;
    QVERIFY(front.init(QString()));
    QCOMPARE(boxes.count(), 0);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/BelegManager.db4")));
}

void TestBelegManagerFront::damagedDatabase()
{
    const QString folder = newDatabaseFolder(QStringLiteral("beschaedigt"));
    QVERIFY(!folder.isEmpty());
    const QString path = folder + QStringLiteral("/BelegManager.db4");
    // Page size and position are read from the file itself, so the test does not depend on the
    // layout SQLite chose.
    const int pageSize = sqlValue(path, QStringLiteral("PRAGMA page_size")).toInt();
    const int rootPage
        = sqlValue(path, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='BmDoc_Kategorie'")).toInt();
    // Page 1 holds the file header and the schema. Overwriting it would make the file no SQLite
    // database at all, which is a different failure from one unreadable table.
    QVERIFY(pageSize > 0 && rootPage > 1);
    // The page of the categories is overwritten: the standard categories cannot be read any more.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // SQLite counts pages from 1, so page n starts at (n - 1) * page size: with pages of 4096
    // bytes, page 5 starts at byte 16384.
    QVERIFY(file.seek(qint64(rootPage - 1) * pageSize));
    QCOMPARE(file.write(QByteArray(pageSize, char(0xA5))), qint64(pageSize));
    file.close();
    // Read after the damage was done and compared at the end: the failed opening must not have
    // tried to repair or upgrade the file.
    const QByteArray damaged = m_sandbox.readFile(QStringLiteral("beschaedigt/BelegManager.db4"));

    storeSetting(BmSettings::DataDir, folder);
    MessageBoxAnswerer answers;
    int dialogs = 0;
    QVERIFY(!initRejectingDialogs(dialogs));
    QCOMPARE(answers.count(), 1);
    QVERIFY2(answers.last().text.startsWith(QStringLiteral("Datenbankfehler (203):<br>Die Datei \"BelegManager.db4\" "
                                                           "ist keine Belegdatenbank oder sie ist beschädigt")),
        qPrintable(answers.last().text));
    QCOMPARE(dialogs, 1);
    QCOMPARE(m_sandbox.readFile(QStringLiteral("beschaedigt/BelegManager.db4")), damaged);
}

void TestBelegManagerFront::databaseInUse()
{
    const QString folder = newDatabaseFolder(QStringLiteral("belegt"));
    QVERIFY(!folder.isEmpty());
    const QByteArray before = m_sandbox.readFile(QStringLiteral("belegt/BelegManager.db4"));
    storeSetting(BmSettings::DataDir, folder);

    // Another program writes to the file while the receipt manager opens it; it is done by the time
    // the user closes the settings, and the receipt manager opens the same folder again.
    auto other = std::make_unique<SqliteConnection>(folder + QStringLiteral("/BelegManager.db4"));
    // Takes the exclusive lock at once without changing anything, so the file can be compared byte
    // for byte afterwards.
    QVERIFY(other->exec(QStringLiteral("BEGIN EXCLUSIVE")));
    MessageBoxAnswerer answers;
    int dialogs = 0;
    // Answers one dialog only. The lock has to be released before accept(), because the front
    // opens the folder again once the dialog is closed.
    whenModal<BMSettingsDialog>([&](BMSettingsDialog* dialog) {
        ++dialogs;
        other->exec(QStringLiteral("ROLLBACK"));
        other.reset();
        dialog->accept();
    });
    BelegManagerFront front;
    QVERIFY(front.init(QString()));
    QCOMPARE(dialogs, 1);
    QCOMPARE(answers.count(), 1);
    // Unlike the other errors, this one offers to try the same folder again by closing the
    // settings.
    QCOMPARE(answers.last().text,
        QStringLiteral("Datenbankfehler (204):<br>Die Datei \"BelegManager.db4\" wird gerade von einem anderen "
                       "Programm verwendet. Die Datei wurde nicht verändert; schließen Sie das andere Programm oder "
                       "warten Sie einen Moment und versuchen Sie es dann erneut.<br><br>Klicken Sie im folgenden "
                       "Fenster auf \"Schließen\", um es erneut zu versuchen, oder wählen Sie ein anderes "
                       "Datenverzeichnis aus."));
    QCOMPARE(front.core()->settings()->dataDir(), folder);
    QCOMPARE(m_sandbox.readFile(QStringLiteral("belegt/BelegManager.db4")), before);
}

void TestBelegManagerFront::overrideDirectory()
{
    // With this setting off the opener has to name the folder in init; an empty one is an error
    // and does not fall back to the default folder.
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
    // The opener's folder holds for this run only and must not end up as the user's stored choice.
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
    // Values the window cannot give, so the checks at the end also fail if the main window never
    // appeared.
    int rows = -1;
    int state = -1;
    // Set up before open(), which returns only when the window is closed. The callback runs inside
    // it and has to close the window, or the test would hang.
    whenModal<BMMainWindow>([&](BMMainWindow* window) {
        QCOMPARE(window->currentPage(), 0);
        window->setCurrentPage(1);
        rows = window->proxy()->rowCount();
        state = front.core()->referenceState();
        window->close();
    });
    // Closing the window without applying gives an empty text, which tells the opener that nothing
    // changed.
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
    // Stored first, so that tax case and receipt are in the database when the text refers to them.
    core.docManager()->storage();
    // Builds what an opener would send: the tax case as target, with an info text so that links
    // can be changed, and receipts (3) as the type to link.
    DcDocConverterJson converter(core.docManager(), 0, 0);
    converter.setReferenceTarget(
        DcLinkTargetUuid(reference->uuid(), 7, QStringLiteral("Spende"), QStringLiteral("Spende")));
    converter.addDocument(reference);
    converter.setLinkedDocTypes({ 3 });
    const QString json = converter.toJson(1);

    whenModal<BMMainWindow>([&](BMMainWindow* window) {
        window->setCurrentPage(1);
        // The order counts: linking works on the selected document, and applying ends the run and
        // hands back the links made so far.
        window->selectDocument(receipt);
        window->slot_belegVerknuepfen();
        window->slot_applyManageLinks();
    });
    const QString result = front.open(&parent, json);
    QVERIFY(!result.isEmpty());
    // Uuids stand in the text without braces, so they are searched for in that form.
    QVERIFY(result.contains(receipt->uuid().toString(QUuid::WithoutBraces)));
    QVERIFY(!QJsonDocument::fromJson(result.toUtf8()).isNull());
}

// Written out in place of QTEST_MAIN, which would create the application before the platform
// factory could be set. The remaining steps are those of the macro.
int main(int argc, char* argv[])
{
    // Before the first use of the platform object.
    CrossPlatformApi::setPlatformFactory(&lockingPlatform);
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    // Made after the application and so destroyed before it, which Qt expects of objects that use
    // widgets.
    TestBelegManagerFront test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_belegmanagerfront.moc"
