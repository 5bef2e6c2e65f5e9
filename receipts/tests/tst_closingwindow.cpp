// ctest-labels: widget
#include "bmdetailview.h"
#include "bmmainwindow.h"
#include "bmmainwindowfooter.h"
#include "bmmessage.h"
#include "dcdocconverterjson.h"
#include "detailpage.h"
#include "messageboxanswerer.h"
#include "receiptsfixture.h"
#include "sqlitefile.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QWindow>

using namespace ReceiptsFixture;

namespace {

// The ways out of the window that close() acts out. They start at different widgets or at the
// platform window, so a save missing from one of them shows up only in the rows that take that
// road.
enum Road
{
    CloseButton,
    Escape,
    Cancel,
    WindowSystem
};
// What is still unsaved when the lock is taken. The typed kinds need the detail panel open;
// LinkedInTable works with the panel closed, so no page holds the change and the window has to
// notice it by itself.
enum Change
{
    TypedOnPage,
    // Typed on the page, and then a date that is no date.
    DateNotTaken,
    LinkedInTable
};

// The whole text is compared, so a change of wording in the application has to be repeated here.
// In the DateNotTaken rows a paragraph about the date stands in front of it.
const QString lockedBox
    = QStringLiteral("Die Änderungen an den Belegen konnten nicht gespeichert werden. Die Belegdatenbank "
                     "\"BelegManager.db4\" wird gerade von einem anderen Programm verwendet. Schließen Sie das andere "
                     "Programm oder warten Sie einen Moment.<br><br>Wenn Sie das Fenster jetzt schließen, gehen die "
                     "Änderungen seit dem letzten erfolgreichen Speichern verloren.<br><br>Möchten Sie das Fenster "
                     "trotzdem schließen, ohne zu speichern? Mit \"Nein\" bleibt das Fenster mit Ihren Änderungen "
                     "geöffnet; beim nächsten Schließen wird erneut gespeichert.");

// An unreadable file gives the same empty array as an empty one. A caller that uses the result as
// a baseline must therefore check first that it is not empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Closing the receipt manager's window while another program holds its database: the close saves
// while the window is still open, and when that fails the user is asked once whether to stay with
// the changes or to close without them.
class TestClosingWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void lockedDatabase_data();
    void lockedDatabase();

private:
    QString databaseFile() const { return m_folder + QStringLiteral("/BelegManager.db4"); }
    // Closes the window the way a user does.
    void close(Road road);

    TestSandbox m_sandbox;
    // Raised by init() before use. QtTest calls init() for each data row, so the rows work in
    // data/1, data/2 and so on, and none finds the database of an earlier one.
    int m_run = 0;
    QString m_folder;
    std::unique_ptr<BelegManager> m_core;
    std::unique_ptr<QWidget> m_parent;
    // Held as a plain pointer although it is created with m_parent as its parent. cleanup() has to
    // delete it before m_parent goes, because a Qt parent deletes its remaining children and the
    // pointer would then be deleted twice.
    BMMainWindow* m_window = nullptr;
};

void TestClosingWindow::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
}

void TestClosingWindow::init()
{
    m_folder = m_sandbox.filePath(QStringLiteral("data/%1").arg(++m_run));
    m_core = openCore(m_folder);
    QVERIFY(m_core);
}

// Also runs after a row that failed halfway or has already destroyed the core; resetting an empty
// pointer and deleting null do nothing. The core goes first, then the window, then the window's
// parent.
void TestClosingWindow::cleanup()
{
    m_core.reset();
    delete m_window;
    m_window = nullptr;
    m_parent.reset();
}

// A QVERIFY that fails in here marks the test as failed but returns from this helper only. The
// caller goes on, and its check of the number of boxes is the next to notice that nothing was
// closed.
void TestClosingWindow::close(Road road)
{
    switch (road) {
    case CloseButton: {
        auto* button = m_window->findChild<QAbstractButton*>(QStringLiteral("BMDialogCloseButton"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    }
    case Escape:
        // The key goes to the widget that has the focus, as on a real keyboard: the line edit
        // while typing, the table after linking. It therefore has to find its way from there to
        // the window. Without a focus widget the window gets it directly.
        QTest::keyClick(m_window->focusWidget() ? m_window->focusWidget() : m_window, Qt::Key_Escape);
        break;
    case Cancel: {
        auto* button = m_window->footer()->findChild<QAbstractButton*>(QStringLiteral("btn_cancel"));
        // The button must be visible, not just present: the footer offers it because the test has
        // put the core into its linking state.
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    }
    case WindowSystem:
        // What the window manager's close request does.
        QVERIFY(m_window->windowHandle());
        m_window->windowHandle()->close();
        break;
    }
}

// The rows spread the three changes and both answers over the four roads instead of trying every
// combination, since each row costs a full wait for the lock.
void TestClosingWindow::lockedDatabase_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("closeUnsaved");

    // Each row waits once for the lock (the database's busy time-out).
    QTest::newRow("close button, panel open, stay") << CloseButton << TypedOnPage << false;
    QTest::newRow("close button, panel closed, stay") << CloseButton << LinkedInTable << false;
    QTest::newRow("Escape, panel open, close unsaved") << Escape << TypedOnPage << true;
    QTest::newRow("Escape, panel closed, stay") << Escape << LinkedInTable << false;
    QTest::newRow("Abbrechen, panel open, stay") << Cancel << TypedOnPage << false;
    QTest::newRow("Abbrechen, panel closed, close unsaved") << Cancel << LinkedInTable << true;
    QTest::newRow("window system, panel open, stay") << WindowSystem << TypedOnPage << false;
    QTest::newRow("window system, date not taken, stay") << WindowSystem << DateNotTaken << false;
    QTest::newRow("close button, date not taken, close unsaved") << CloseButton << DateNotTaken << true;
}

// Saves a known state, makes one change, locks the file from a second connection and closes the
// window. After "Ja" the file must be unchanged to the byte; after "Nein" the window must keep
// everything, and a second close without the lock must write it.
void TestClosingWindow::lockedDatabase()
{
    QFETCH(Road, road);
    QFETCH(Change, change);
    QFETCH(bool, closeUnsaved);

    DcDocument* reference = addDocument(*m_core, DcDocument::DocTypeSteuerfall, QStringLiteral("Spende 2024"));
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Erster"));
    addReceipt(*m_core, QStringLiteral("Zweiter"));
    QVERIFY(m_core->docManager()->storage());
    m_parent = std::make_unique<QWidget>();
    m_parent->resize(1000, 700);
    m_window = new BMMainWindow(m_core.get(), m_parent.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Linking for the caller, so that the footer offers "Abbrechen".
    DcDocConverterJson converter(m_core->docManager(), 0, 0);
    converter.setReferenceTarget(
        DcLinkTargetUuid(reference->uuid(), reference->docType(), QStringLiteral("Spende"), QStringLiteral("Spende")));
    converter.addDocument(reference);
    converter.setLinkedDocTypes({ DcDocument::DocTypeBeleg });
    QVERIFY(m_core->setReferenceFromJson(converter.toJson(1)));
    QCOMPARE(m_core->referenceState(), 2);
    m_window->setCurrentPage(1);
    // Commits whatever setting the reference left pending, so that the bytes read next are the
    // last saved state. A later write would otherwise not have to come from the change under test.
    QVERIFY(m_core->docManager()->storage());
    const QByteArray stored = fileBytes(databaseFile());
    QVERIFY(!stored.isEmpty());

    m_window->selectDocument(receipt);
    QLineEdit* number = nullptr;
    QLineEdit* dateLine = nullptr;
    if (change != LinkedInTable) {
        m_window->showDetailView(true);
        number = m_window->findChild<QLineEdit*>(QStringLiteral("lineEdit_belegNummer"));
        QVERIFY(number);
        number->setFocus();
        QTest::keyClicks(number, QStringLiteral("R-1"));
    }
    if (change == DateNotTaken) {
        // The page for several receipts has a date field of the same name, so the search starts at
        // page(3) and not at the window.
        auto* date = m_window->detailView()->page(3)->findChild<QWidget*>(QStringLiteral("dateEdit_datum"));
        QVERIFY(date);
        dateLine = date->findChild<QLineEdit*>();
        dateLine->setFocus();
        // Month 13 makes this no date. Return is not pressed, so it is the close itself that has
        // to check the text.
        QTest::keyClicks(dateLine, QStringLiteral("1.13.2025"));
    }
    if (change == LinkedInTable) {
        m_window->slot_belegVerknuepfen();
        // Puts the focus on the table so that in the Escape row the key starts there.
        m_window->table()->setFocus();
    }
    QCOMPARE(m_window->isDetailViewVisible(), change != LinkedInTable);
    const QString linksSql = QStringLiteral("SELECT COUNT(*) FROM BmDoc_InfoLinkTable WHERE info = 'Spende'");
    // Reads the file by its path instead of asking the core, so it tells what was really
    // committed. Both calls come after the ROLLBACK, because an exclusive lock can keep readers
    // out too.
    auto written = [&]() {
        return change != LinkedInTable
            ? sqlValue(databaseFile(), QStringLiteral("SELECT number FROM BmDoc_Beleg WHERE name = 'Erster'"))
                == QVariant(QStringLiteral("R-1"))
            : sqlValue(databaseFile(), linksSql).toInt() > 0;
    };

    // A second connection plays the other program. It may take the lock only now, after the last
    // commit and the last read of the file that the preparation needs.
    auto other = std::make_unique<SqliteConnection>(databaseFile());
    QVERIFY(other->exec(QStringLiteral("BEGIN EXCLUSIVE")));
    QSignalSpy finished(m_window, &QDialog::finished);
    MessageBoxAnswerer answers;
    // The answer must be queued before close(), because the box opens and is answered inside that
    // call.
    answers.answerNext(closeUnsaved ? CrossPlatformApi::answerYes : CrossPlatformApi::answerNo);
    close(road);

    // One box, on the window, while it is still open.
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Änderungen nicht gespeichert"));
    // The box says first that the date was not taken.
    const QString notTaken = QStringLiteral("<p>„1.13.2025“ ist kein gültiges Datum und wurde nicht übernommen. "
                                            "Bitte geben Sie das Datum als TT.MM.JJJJ ein, z.B. 24.12.2025.</p>");
    QCOMPARE(answers.last().text, change == DateNotTaken ? notTaken + lockedBox : lockedBox);
    QCOMPARE(answers.last().buttons, (QList<int> { CrossPlatformApi::answerYes, CrossPlatformApi::answerNo }));
    QCOMPARE(answers.last().defaultAnswer, CrossPlatformApi::answerNo);
    QCOMPARE(answers.last().owner.data(), m_window);
    QVERIFY(answers.last().hadOwner);

    if (closeUnsaved) {
        QVERIFY(!m_window->isVisible());
        QCOMPARE(finished.count(), 1);
        // The lock goes before the core is destroyed. From here on nothing hinders a write, so an
        // unchanged file shows that the changes were really dropped and not merely kept out by the
        // lock.
        QVERIFY(other->exec(QStringLiteral("ROLLBACK")));
        other.reset();
        // The storage's last commit writes nothing either, and says nothing.
        m_core.reset();
        QCOMPARE(answers.count(), 1);
        QVERIFY(!written());
        QVERIFY(fileBytes(databaseFile()) == stored);
        return;
    }

    // Staying keeps the window, the panel and what was changed.
    QVERIFY(m_window->isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(m_window->isDetailViewVisible(), change != LinkedInTable);
    if (number)
        QCOMPARE(number->text(), QStringLiteral("R-1"));
    if (dateLine) {
        // The tip is over the date field again, once the box is gone.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), notTaken);
        // Takes the tip away so that the second close starts without it.
        QToolTip::hideText();
    }
    QCOMPARE(m_core->referenceState(), 2);
    QCOMPARE(reference->linkedDocuments(DcDocument::DocTypeBeleg).contains(receipt), change == LinkedInTable);

    // Once the other program lets go, closing again writes it.
    QVERIFY(other->exec(QStringLiteral("ROLLBACK")));
    other.reset();
    QCoreApplication::processEvents();
    close(road);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(answers.count(), 1);
    QVERIFY(written());
    // The core is destroyed while the answerer still exists, so that a box from its last save
    // would be counted.
    m_core.reset();
    QCOMPARE(answers.count(), 1);
}

QTEST_MAIN(TestClosingWindow)
#include "tst_closingwindow.moc"
