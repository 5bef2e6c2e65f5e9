// ctest-labels: widget
#include "bmdesktop.h"
#include "bmdetailview.h"
#include "bmmaintablesortfilterproxy.h"
#include "bmmainwindow.h"
#include "bmmessage.h"
#include "bmsettingsdialog.h"
#include "dcdocasset.h"
#include "dcdocviewmodel.h"
#include "detailpagepreview.h"
#include "eventcounter.h"
#include "messageboxanswerer.h"
#include "qivdateedit.h"
#include "receiptfileimport.h"
#include "receiptsfixture.h"
#include "sqlitefile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace ReceiptsFixture;

namespace {

// The expected texts are built from parts: this opening, then the cause, then what becomes of the
// changes. It ends with a space because the cause follows directly.
const QString notSaved = QStringLiteral("Die Änderungen an den Belegen konnten nicht gespeichert werden. ");
const QString folderGone = QStringLiteral(
    "Die Belegdatenbank \"BelegManager.db4\" kann nicht gelesen oder geschrieben werden, z.B. weil das "
    "Datenverzeichnis nicht mehr verfügbar ist (externe Festplatte) oder der Datenträger voll ist. Prüfen Sie, ob das "
    "Datenverzeichnis erreichbar ist und genügend freien Speicherplatz bietet.");
// The ending for a save after which the user simply goes on working.
const QString kept = QStringLiteral("<br><br>Ihre Änderungen bleiben erhalten; sie werden beim nächsten Speichern "
                                    "(z.B. beim Wechsel zu einem anderen Beleg) erneut gespeichert.");
// The ending for a close, where the box is a question and "Nein" keeps the window.
const QString stayOrClose = QStringLiteral(
    "<br><br>Wenn Sie das Fenster jetzt schließen, gehen die Änderungen seit dem letzten erfolgreichen "
    "Speichern verloren.<br><br>Möchten Sie das Fenster trotzdem schließen, ohne zu speichern? Mit "
    "\"Nein\" bleibt das Fenster mit Ihren Änderungen geöffnet; beim nächsten Schließen wird erneut "
    "gespeichert.");

} // namespace

// Every road of the receipt manager that saves, over a database whose commit really fails: another
// program holds the write lock, or the data folder went away (an unplugged drive). Each failure shows
// one box on the window that saved, and the change is written by the next save.
class TestFailedSaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void receiptPageKeepsWhatWasTyped();
    void multiPageKeepsTheDate();
    void deletionStaysPending();
    void deletionUnderLockWaitsOnce();
    void applyStaysOpenUntilSaved();
    void cancelReportsOnce();
    void windowOpenedAgainSavesAgain();
    void eachActionReportsItsOwnFailure();
    void settingsDialogReports();
    void previewFileDeletionStaysPending();
    void importSaysWhatIsLost();
    void importBoxNamesTheChosenFile();
    void dataFolderStaysWhileItsChangesAreUnsaved();
    void closingSaysWhatIsLost();

private:
    QString databaseFile() const { return m_folder + QStringLiteral("/BelegManager.db4"); }
    // A name beside the data folder. Renaming to it makes the database unreachable under its own
    // path without losing anything, so the folder can come back as it was.
    QString away() const { return m_folder + QStringLiteral("-ausgesteckt"); }
    // Tells whether the renaming worked. Tests should check it, since a folder that stayed in
    // place would let the save succeed.
    bool takeFolderAway() const { return QDir().rename(m_folder, away()); }
    // Brings the folder back and lets the event loop run, as between two clicks.
    bool bringFolderBack() const
    {
        const bool back = QDir().rename(away(), m_folder);
        QCoreApplication::processEvents();
        return back;
    }
    void makeWindow();
    // Opens the detail panel on the receipt and types the number into it.
    void typeNumber(DcDocBeleg* receipt, const QString& number);

    TestSandbox m_sandbox;
    QString m_folder;
    std::unique_ptr<BelegManager> m_core;
    std::unique_ptr<QWidget> m_parent;
    // Created with m_parent as its parent but deleted by cleanup(), which must do so before
    // m_parent goes. Stays null in tests that work on a view, page or dialog alone.
    BMMainWindow* m_window = nullptr;
};

void TestFailedSaves::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
}

void TestFailedSaves::init()
{
    m_folder = m_sandbox.filePath(QStringLiteral("data/") + QString::fromLatin1(QTest::currentTestFunction()));
    m_core = openCore(m_folder);
    QVERIFY(m_core);
}

// Brings the folder back before anything else, as a test may end with it away. The core saves what
// is pending when it is destroyed, and without the folder that save would fail and open a box
// after the test's answerer has gone.
void TestFailedSaves::cleanup()
{
    if (QFileInfo::exists(away()))
        QDir().rename(away(), m_folder);
    m_core.reset();
    delete m_window;
    m_window = nullptr;
    m_parent.reset();
}

// Needs the documents it is to show in m_core, not necessarily saved. The window is made inside a
// parent of a fixed size, as a part of a larger program.
void TestFailedSaves::makeWindow()
{
    m_parent = std::make_unique<QWidget>();
    m_parent->resize(1000, 700);
    m_window = new BMMainWindow(m_core.get(), m_parent.get());
    m_window->show();
    m_window->setCurrentPage(1);
}

// Leaves the number unconfirmed in the focused field, so the next action has to collect it. A
// failed QVERIFY returns from this helper only, not from the test.
void TestFailedSaves::typeNumber(DcDocBeleg* receipt, const QString& number)
{
    m_window->selectDocument(receipt);
    m_window->showDetailView(true);
    auto* field = m_window->findChild<QLineEdit*>(QStringLiteral("lineEdit_belegNummer"));
    QVERIFY(field);
    field->setFocus();
    // A number from an earlier call is replaced, not extended: R-1 followed by R-2 gives R-2.
    field->selectAll();
    QTest::keyClicks(field, number);
}

// The detail view is used without the main window. The save that leaving the first receipt starts
// fails at the lock; the number must survive in memory and reach the file with a later save.
void TestFailedSaves::receiptPageKeepsWhatWasTyped()
{
    DcDocBeleg* first = addReceipt(*m_core, QStringLiteral("Erster"));
    DcDocBeleg* second = addReceipt(*m_core, QStringLiteral("Zweiter"));
    QVERIFY(m_core->docManager()->storage());
    BMDetailView view;
    view.setBelegManager(m_core.get());
    view.openView();
    view.setDocuments({ first });
    QTest::keyClicks(view.findChild<QLineEdit*>(QStringLiteral("lineEdit_belegNummer")), QStringLiteral("R-77"));

    // Another program takes the write lock; the page is left for the next receipt.
    MessageBoxAnswerer answers;
    auto other = std::make_unique<SqliteConnection>(databaseFile());
    // An immediate transaction takes the write lock but still lets others read, so the file can be
    // queried below while the lock is held.
    QVERIFY(other->exec(QStringLiteral("BEGIN IMMEDIATE")));
    view.setDocuments({ second });
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Änderungen nicht gespeichert"));
    QCOMPARE(answers.last().text,
        notSaved
            + QStringLiteral("Die Belegdatenbank \"BelegManager.db4\" wird gerade von einem anderen Programm "
                             "verwendet. Schließen Sie das andere Programm oder warten Sie einen Moment.")
            + kept);
    QCOMPARE(answers.last().style, BMMessage::Warning);
    // The owner may be a widget inside the view, so its window is compared. The pointer is checked
    // first because the owner could already be gone.
    QVERIFY(answers.last().owner && static_cast<QWidget*>(answers.last().owner.data())->window() == &view);
    // The number is on the receipt in memory although the page has moved on, so the failed save
    // did not undo the edit.
    QCOMPARE(first->number(), QStringLiteral("R-77"));
    QVERIFY(sqlValue(databaseFile(), QStringLiteral("SELECT number FROM BmDoc_Beleg WHERE name = 'Erster'"))
                .toString()
                .isEmpty());

    // The lock goes; the next save writes what was typed.
    QVERIFY(other->exec(QStringLiteral("ROLLBACK")));
    other.reset();
    QCoreApplication::processEvents();
    // The page shows the second receipt by now. The first one's number is written all the same,
    // because a save covers what is pending and not just the page shown.
    QVERIFY(view.closeView());
    QCOMPARE(answers.count(), 1);
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT number FROM BmDoc_Beleg WHERE name = 'Erster'")),
        QVariant(QStringLiteral("R-77")));
}

// On the page for several receipts setDate() saves at once, so the failure happens inside that
// call. Both receipts keep the new date in memory, and closing the view later writes it.
void TestFailedSaves::multiPageKeepsTheDate()
{
    DcDocBeleg* first = addReceipt(*m_core, QStringLiteral("Erster"));
    DcDocBeleg* second = addReceipt(*m_core, QStringLiteral("Zweiter"));
    QVERIFY(m_core->docManager()->storage());
    BMDetailView view;
    view.setBelegManager(m_core.get());
    view.openView();
    view.setDocuments({ first, second });
    // The page for a single receipt has a date field of the same name, so the right page is looked
    // up first.
    auto* date = view.findChild<QWidget*>(QStringLiteral("DetailPageMulti"))
                     ->findChild<QIVDateEdit*>(QStringLiteral("dateEdit_datum"));
    QVERIFY(date);
    // A new date is saved at once.
    MessageBoxAnswerer answers;
    QVERIFY(takeFolderAway());
    date->setDate(QDate(2025, 3, 14));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().text, notSaved + folderGone + kept);
    QCOMPARE(static_cast<QWidget*>(answers.last().owner.data())->window(), &view);
    QCOMPARE(second->belegDate(), QDate(2025, 3, 14));

    QVERIFY(bringFolderBack());
    QVERIFY(view.closeView());
    QCOMPARE(answers.count(), 1);
    // Both rows must have the date; a save that wrote just one of the receipts would show here.
    QCOMPARE(sqlColumn(databaseFile(), QStringLiteral("SELECT belegDate FROM BmDoc_Beleg ORDER BY name")),
        (QStringList { QStringLiteral("2025-03-14"), QStringLiteral("2025-03-14") }));
}

// Deletes a receipt that also has an unconfirmed edit while the folder is away. Two saves are due
// for one click, but the user must get one failure box, and the deletion has to be written later.
void TestFailedSaves::deletionStaysPending()
{
    for (const char* name : { "A", "B", "C" })
        addReceipt(*m_core, QString::fromLatin1(name));
    QVERIFY(m_core->docManager()->storage());
    makeWindow();
    // The deletion closes the detail page, whose save fails as well: one box for the click.
    typeNumber(static_cast<DcDocBeleg*>(byName(*m_core, QStringLiteral("B"))), QStringLiteral("R-2"));
    MessageBoxAnswerer answers;
    // Answers the question whether to delete. The failure box after it gets the answerer's
    // default.
    answers.answerNext(CrossPlatformApi::answerYes);
    QVERIFY(takeFolderAway());
    m_window->slot_belegLoeschen();
    // The question, then one box.
    QCOMPARE(answers.count(), 2);
    QCOMPARE(answers.last().text, notSaved + folderGone + kept);
    QVERIFY(answers.last().owner && static_cast<QWidget*>(answers.last().owner.data())->window() == m_window);
    // Three receipts less the deleted one: the table already leaves it out although the deletion
    // has not been saved.
    QCOMPARE(m_window->proxy()->rowCount(), 2);

    QVERIFY(bringFolderBack());
    QVERIFY(m_core->docManager()->storage());
    // Deleting marks the row and does not remove it, so it is looked for by its state.
    QCOMPARE(sqlColumn(databaseFile(), QStringLiteral("SELECT name FROM BmDoc_Beleg WHERE deleteState = 1")),
        QStringList { QStringLiteral("B") });
}

// The same deletion under a lock, where each statement could wait for the time-out. The test
// counts the waits and checks that the window has been painted and shows the busy pointer while it
// waits.
void TestFailedSaves::deletionUnderLockWaitsOnce()
{
    for (const char* name : { "A", "B", "C" })
        addReceipt(*m_core, QString::fromLatin1(name));
    QVERIFY(m_core->docManager()->storage());
    makeWindow();
    // A window that is not yet on the screen gets no paint events, and the count below would stay
    // at zero.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto* receipt = qobject_cast<DcDocBeleg*>(byName(*m_core, QStringLiteral("B")));
    QVERIFY(receipt);
    typeNumber(receipt, QStringLiteral("R-9"));
    auto* storage = dynamic_cast<StorageManagerSQLite*>(m_core->docManager()->storageManager());
    QVERIFY(storage && storage->waitObserver());
    // Each wait of the storage is counted, with what the window shows while it lasts.
    int waits = 0;
    int paints = 0;
    int paintsAtWait = 0;
    bool busyPointer = false;
    // The observer already installed is kept and called from the new one, so the window still
    // reacts to a wait as it does in use.
    const StorageManagerSQLite::WaitObserver shown = storage->waitObserver();
    storage->setWaitObserver([&](bool waiting) {
        // Must come first: the pointer and the painting recorded below are what this call brings
        // about.
        shown(waiting);
        // The observer is told about the end of a wait as well; only the start is counted.
        if (!waiting)
            return;
        ++waits;
        // Keeps the count as it was when the wait began, so paint events that arrive after it
        // cannot pass for a window drawn in time.
        paintsAtWait = paints;
        busyPointer = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    EventCounter painted(m_window, QEvent::Paint, &paints);

    MessageBoxAnswerer answers;
    answers.answerNext(CrossPlatformApi::answerYes);
    // Another program writes to the file and holds it locked: every statement waits for it.
    auto other = std::make_unique<SqliteConnection>(databaseFile());
    // An exclusive lock is stronger than the write lock alone and can stop reading too, so the
    // deletion may meet it at its first statement.
    QVERIFY(other->exec(QStringLiteral("BEGIN EXCLUSIVE")));
    m_window->slot_belegLoeschen();
    // The question, one wait for the database and one box; the deletion stays pending with the typed
    // number.
    QCOMPARE(waits, 1);
    QCOMPARE(answers.count(), 2);
    QCOMPARE(answers.last().caption, QStringLiteral("Änderungen nicht gespeichert"));
    QVERIFY(busyPointer);
    QVERIFY(paintsAtWait > 0);
    // The busy pointer has to be taken back once the wait is over, even though the save failed.
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(m_window->proxy()->rowCount(), 2);

    QVERIFY(other->exec(QStringLiteral("ROLLBACK")));
    other.reset();
    QCoreApplication::processEvents();
    QVERIFY(m_core->docManager()->storage());
    // With the lock gone, the save goes through without another wait.
    QCOMPARE(waits, 1);
    // Number and state are read as one text, so a single comparison shows that the typed number
    // and the deletion were both written.
    QCOMPARE(sqlValue(databaseFile(),
                 QStringLiteral("SELECT number || '|' || deleteState FROM BmDoc_Beleg WHERE name = 'B'")),
        QVariant(QStringLiteral("R-9|1")));
}

// Apply is clicked three times: the page's save fails, then the window's own save fails, then the
// save succeeds. The window may close only at the third click.
void TestFailedSaves::applyStaysOpenUntilSaved()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    QVERIFY(m_core->docManager()->storage());
    makeWindow();
    typeNumber(receipt, QStringLiteral("R-5"));
    QSignalSpy finished(m_window, &QDialog::finished);
    MessageBoxAnswerer answers;
    QVERIFY(takeFolderAway());
    m_window->slot_applyManageLinks();
    // The detail page's save failed and said so; apply does not say it again, and the window stays.
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().text, notSaved + folderGone + kept);
    QCOMPARE(finished.count(), 0);
    // With the panel closed, the apply's own save is the one that fails.
    m_window->slot_applyManageLinks();
    QCOMPARE(answers.count(), 2);
    QCOMPARE(answers.last().text,
        notSaved + folderGone
            + QStringLiteral("<br><br>Ihre Änderungen bleiben erhalten, und das Fenster bleibt geöffnet: Klicken Sie "
                             "erneut auf \"Übernehmen\", um sie zu speichern."));
    // The window itself is the owner now, as it was its own save that failed.
    QCOMPARE(answers.last().owner.data(), m_window);
    QCOMPARE(finished.count(), 0);

    QVERIFY(bringFolderBack());
    m_window->slot_applyManageLinks();
    QCOMPARE(answers.count(), 2);
    QCOMPARE(finished.count(), 1);
    // The result 1 is QDialog::Accepted, which sets applying apart from cancelling.
    QCOMPARE(finished.last().first().toInt(), 1);
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT number FROM BmDoc_Beleg")), QVariant("R-5"));
}

// A cancel that cannot save has to ask once, whether the change sits on the open page or just in
// memory, and "Nein" must leave everything in place.
void TestFailedSaves::cancelReportsOnce()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    DcDocBeleg* other = addReceipt(*m_core, QStringLiteral("Anderer"));
    QVERIFY(m_core->docManager()->storage());
    makeWindow();
    typeNumber(receipt, QStringLiteral("R-6"));
    QSignalSpy finished(m_window, &QDialog::finished);
    // "Nein" is the answer to every box here, so each failed cancel keeps the window open.
    MessageBoxAnswerer answers(CrossPlatformApi::answerNo);
    QVERIFY(takeFolderAway());
    // The page's save fails; the cancel asks once, and "Nein" keeps the window with the edit.
    m_window->slot_cancelModalRequest();
    QCOMPARE(answers.count(), 1);
    // The box is the closing question, not the page's usual message: the page's failure is told as
    // part of the cancel and not in a box of its own.
    QCOMPARE(answers.last().text, notSaved + folderGone + stayOrClose);
    QCOMPARE(finished.count(), 0);
    // The panel stays open after "Nein", so the user is back where the edit was made.
    QVERIFY(m_window->isDetailViewVisible());
    QCOMPARE(receipt->number(), QStringLiteral("R-6"));
    // The next click asks again, however soon it comes: no box of a click silences the next one.
    m_window->slot_cancelModalRequest();
    QCOMPARE(answers.count(), 2);
    QCOMPARE(answers.last().text, notSaved + folderGone + stayOrClose);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(receipt->number(), QStringLiteral("R-6"));

    // With the panel closed and a change that no page holds, the cancel's own save is the one that
    // fails.
    QVERIFY(bringFolderBack());
    // The folder is back, so this saves R-6 and leaves nothing pending. The next failure can then
    // come only from the amount set below.
    QVERIFY(m_window->detailView()->closeView());
    // Set directly on a receipt that the panel did not show, so no page could report it as an
    // edit.
    other->setAmount(7.25);
    QVERIFY(takeFolderAway());
    m_window->slot_cancelModalRequest();
    QCOMPARE(answers.count(), 3);
    QCOMPARE(answers.last().text, notSaved + folderGone + stayOrClose);
    QCOMPARE(finished.count(), 0);

    QVERIFY(bringFolderBack());
    m_window->slot_cancelModalRequest();
    QCOMPARE(answers.count(), 3);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT number FROM BmDoc_Beleg WHERE name = 'Beleg'")),
        QVariant("R-6"));
    QCOMPARE(
        sqlValue(databaseFile(), QStringLiteral("SELECT amount FROM BmDoc_Beleg WHERE name = 'Anderer'")).toDouble(),
        7.25);
}

// Closing without saving must count for that one close only. If the window remembered the
// decision, the next close after showing it again would drop changes without asking.
void TestFailedSaves::windowOpenedAgainSavesAgain()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    QVERIFY(m_core->docManager()->storage());
    makeWindow();
    typeNumber(receipt, QStringLiteral("R-1"));
    // The save fails, and the user closes without saving.
    MessageBoxAnswerer answers(CrossPlatformApi::answerNo);
    // The first box gets "Ja" and closes unsaved; each later one gets the default "Nein".
    answers.answerNext(CrossPlatformApi::answerYes);
    QVERIFY(takeFolderAway());
    QVERIFY(m_window->close());
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().text, notSaved + folderGone + stayOrClose);
    QVERIFY(bringFolderBack());

    // The receipt manager opens the same window again: its next close saves as every close does, and
    // asks again when that fails.
    m_window->show();
    m_window->setCurrentPage(1);
    typeNumber(receipt, QStringLiteral("R-2"));
    QVERIFY(takeFolderAway());
    // close() returns false when the window refuses, which is what "Nein" leads to.
    QVERIFY(!m_window->close());
    QCOMPARE(answers.count(), 2);
    QCOMPARE(answers.last().text, notSaved + folderGone + stayOrClose);
    QVERIFY(m_window->isVisible());
    QVERIFY(bringFolderBack());
    QVERIFY(m_window->close());
    QCOMPARE(answers.count(), 2);
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT number FROM BmDoc_Beleg")), QVariant("R-2"));
}

// Two failed saves in direct succession must each open a box. A guard against double messages that
// lasts until the event loop runs would swallow the second one.
void TestFailedSaves::eachActionReportsItsOwnFailure()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    QVERIFY(m_core->docManager()->storage());
    BMDetailView view;
    view.setBelegManager(m_core.get());
    view.openView();
    view.setDocuments({ receipt });
    auto* number = view.findChild<QLineEdit*>(QStringLiteral("lineEdit_belegNummer"));
    QVERIFY(number);
    MessageBoxAnswerer answers;
    QVERIFY(takeFolderAway());
    // Two saves of their own, with no turn of the event loop between them: each failure is told.
    QTest::keyClicks(number, QStringLiteral("R-"));
    QVERIFY(!view.saveCurrentPage());
    QCOMPARE(answers.count(), 1);
    // Typing goes on in the same field after the first failure, so R- becomes R-8. That also shows
    // that the failed save left the text in place.
    QTest::keyClicks(number, QStringLiteral("8"));
    QVERIFY(!view.saveCurrentPage());
    QCOMPARE(answers.count(), 2);
    QCOMPARE(answers.last().text, notSaved + folderGone + kept);
    QCOMPARE(receipt->number(), QStringLiteral("R-8"));
}

// The dialog's accept() also saves. The name is changed on the category itself, so the dialog has
// to report a failed save even for a change not made in it.
void TestFailedSaves::settingsDialogReports()
{
    DcDocument* category = addDocument(*m_core, 1, QStringLiteral("Arzt"));
    QVERIFY(m_core->docManager()->storage());
    BMSettingsDialog dialog(m_core.get(), nullptr, { BMSettingsDialog::PageKategorien });
    MessageBoxAnswerer answers;
    category->setName(QStringLiteral("Ärztin"));
    QVERIFY(takeFolderAway());
    dialog.accept();
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().text, notSaved + folderGone + kept);
    QCOMPARE(answers.last().owner.data(), &dialog);

    QVERIFY(bringFolderBack());
    QVERIFY(m_core->docManager()->storage());
    // The category is found by its uuid, since its name is what changes here.
    QCOMPARE(sqlValue(databaseFile(),
                 QStringLiteral("SELECT name FROM BmDoc_Kategorie WHERE uuid = '%1'").arg(category->uuid().toString())),
        QVariant(QStringLiteral("Ärztin")));
}

// Deleting an attached file concerns both the database and the disk. While the save that records
// it fails, the file must stay; otherwise the database would still point to a file that is gone.
void TestFailedSaves::previewFileDeletionStaysPending()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    const QString pdf = m_sandbox.filePath(QStringLiteral("scan.pdf"));
    QVERIFY(writePdf(pdf, 1));
    QString errorText;
    QVERIFY2(attachImportedPdf(m_core->docManager(), receipt, pdf, QStringLiteral("scan"), pdf, false, errorText),
        qPrintable(errorText));
    auto* asset = qobject_cast<DcDocAsset*>(receipt->linkedDocuments(DcDocument::DocTypeAsset).value(0));
    QVERIFY(asset);
    // The path is fetched before the deletion so that the file can be looked for afterwards.
    const QString stored = asset->filePath();
    QVERIFY(QFile::exists(stored));
    DetailPagePreview page(m_core.get());
    page.setDocuments({ receipt });
    MessageBoxAnswerer answers;
    answers.answerNext(CrossPlatformApi::answerYes);
    QVERIFY(takeFolderAway());
    page.deleteAsset();
    // The question whether to delete, then the failed save.
    QCOMPARE(answers.count(), 2);
    QCOMPARE(answers.last().text, notSaved + folderGone + kept);
    QCOMPARE(answers.last().owner.data(), &page);

    // The file goes only with the save that records it.
    QVERIFY(bringFolderBack());
    // Checked with the folder back in place, as a file inside it could not be found while it was
    // away.
    QVERIFY(QFile::exists(stored));
    QVERIFY(m_core->docManager()->storage());
    QVERIFY(!QFile::exists(stored));
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT deleteState FROM BmDoc_Asset")).toInt(), 1);
}

// An import first saves what is pending. If that fails, the file is not attached, and the text
// must tell the lost import apart from the older changes, which are kept.
void TestFailedSaves::importSaysWhatIsLost()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    QVERIFY(m_core->docManager()->storage());
    receipt->setAmount(12.5);
    const QString pdf = m_sandbox.filePath(QStringLiteral("import.pdf"));
    QVERIFY(writePdf(pdf, 1));
    QVERIFY(takeFolderAway());
    QString errorText;
    // Starts as true so that the check below proves that the call sets it to false.
    bool saved = true;
    // What was pending is saved before the file: that fails, and the file is not tried.
    QVERIFY(!commitBeforeImport(m_core->docManager(), pdf, saved, errorText));
    QVERIFY(!saved);
    QCOMPARE(errorText,
        notSaved + folderGone
            + QStringLiteral(
                "<br><br>Die Datei \"import.pdf\" wurde dem Beleg nicht hinzugefügt; bitte importieren Sie "
                "sie erneut. Ihre übrigen Änderungen bleiben erhalten; sie werden beim nächsten Speichern "
                "erneut gespeichert."));
    // No half-made attachment may be left in memory, where the next save would write it.
    QVERIFY(receipt->linkedDocuments(DcDocument::DocTypeAsset).isEmpty());

    QVERIFY(bringFolderBack());
    QVERIFY(m_core->docManager()->storage());
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT amount FROM BmDoc_Beleg")).toDouble(), 12.5);
    QCOMPARE(
        sqlValue(databaseFile(), QStringLiteral("SELECT COUNT(*) FROM BmDoc_Asset WHERE deleteState = 0")).toInt(), 0);
}

// Several files, of which the first cannot be stored: its box names the file the user chose, not the
// PDF made of it, and the next file is stored.
void TestFailedSaves::importBoxNamesTheChosenFile()
{
    makeWindow();
    QVERIFY(m_core->docManager()->storage());
    const QString first = m_sandbox.filePath(QStringLiteral("in/Quittung Apotheke.png"));
    const QString second = m_sandbox.filePath(QStringLiteral("in/Tankbeleg.png"));
    QVERIFY(writeImage(first));
    QVERIFY(writeImage(second));
    BMDesktop::Handlers handlers;
    // Replaces the file chooser and returns both files in a fixed order, so that the failure falls
    // on the first.
    handlers.openFiles = [&](QWidget*, const QString&, const QString&, const QString&, bool) {
        return QStringList { first, second };
    };
    BMDesktop::setHandlers(handlers);
    MessageBoxAnswerer answers;
    // The folder comes back while the first failure is told.
    const CrossPlatformApi::MessageBoxHandler answer = CrossPlatformApi::currentMessageBoxHandler();
    // Wraps the answerer's handler: the box brings the folder back and then passes the call on to
    // be counted and answered. The first file thus fails and the second finds the folder again.
    CrossPlatformApi::setMessageBoxHandler(
        [this, &answer](const std::string& text, const std::string& caption, unsigned int style, QObject* owner) {
            bringFolderBack();
            return answer(text, caption, style, owner);
        });
    QVERIFY(takeFolderAway());
    m_window->slot_belegNeuMehrereAction();
    // The handlers are global to the program. This one refers to local variables, so it must be
    // replaced before the function ends.
    CrossPlatformApi::setMessageBoxHandler(answer);
    BMDesktop::resetHandlers();
    QCOMPARE(answers.count(), 1);
    const QString text = answers.last().text;
    QVERIFY2(text.startsWith(QStringLiteral("Die Datei \"Quittung Apotheke.png\" konnte nicht gespeichert werden.")),
        qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral(".pdf")), qPrintable(text));
    // The receipt begun for the failed file must be gone again, so just the second file's row is
    // left.
    QCOMPARE(m_window->proxy()->rowCount(), 1);
    // The new receipt is named after its file, without the extension, and is selected after the
    // import.
    QCOMPARE(m_window->selectedDocuments().value(0)->name(), QStringLiteral("Tankbeleg"));
    QVERIFY(m_core->docManager()->storage());
    QCOMPARE(
        sqlValue(databaseFile(), QStringLiteral("SELECT COUNT(*) FROM BmDoc_Beleg WHERE deleteState = 0")).toInt(), 1);
}

// A change of the data folder has to save into the old one first. When that fails, the change is
// refused and setting, storage and pending amount all stay with the old folder.
void TestFailedSaves::dataFolderStaysWhileItsChangesAreUnsaved()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    QVERIFY(m_core->docManager()->storage());
    receipt->setAmount(3.5);
    const QString other = m_sandbox.filePath(QStringLiteral("data/anderer Ordner"));
    QVERIFY(QDir().mkpath(other));
    // Remembered before the attempt, to compare the setting afterwards with what it really was.
    const QString recorded = m_core->settings()->dataDir();
    QVERIFY(takeFolderAway());
    QString errorText;
    QVERIFY(!m_core->changeDataDir(other, errorText));
    QCOMPARE(errorText,
        notSaved + folderGone
            + QStringLiteral(" Es wird weiter das bisherige Datenverzeichnis verwendet; Ihre Änderungen bleiben "
                             "erhalten."));
    QCOMPARE(m_core->settings()->dataDir(), recorded);
    // The storage is asked as well as the setting, because the two could disagree after a change
    // that was broken off halfway.
    QCOMPARE(static_cast<StorageManagerSQLite*>(m_core->docManager()->storageManager())->dataDirectory(), m_folder);
    // The other folder is left as it was: no database is made in a folder the user did not get.
    QVERIFY(QDir(other).isEmpty());

    QVERIFY(bringFolderBack());
    QVERIFY(m_core->docManager()->storage());
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT amount FROM BmDoc_Beleg")).toDouble(), 3.5);
}

// Destroying the core is the last chance to save. There is no later save to promise and no window
// to keep open, so the box only says that the changes are lost.
void TestFailedSaves::closingSaysWhatIsLost()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    QVERIFY(m_core->docManager()->storage());
    receipt->setAmount(4.5);
    QVERIFY(takeFolderAway());
    MessageBoxAnswerer answers;
    // The answerer has to exist already, as the box opens inside this call. cleanup() later finds
    // the core empty and just renames the folder back.
    m_core.reset();
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Änderungen nicht gespeichert"));
    QCOMPARE(answers.last().text,
        notSaved + folderGone
            + QStringLiteral("<br><br>Die Änderungen seit dem letzten erfolgreichen Speichern sind verloren."));
}

QTEST_MAIN(TestFailedSaves)
#include "tst_failedsaves.moc"
