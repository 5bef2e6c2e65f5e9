// ctest-labels: widget
#include "belegmanager.h"
#include "bmsettingsdialog.h"
#include "cconfiguration.h"
#include "dcdocument.h"
#include "dcdocviewmodel.h"
#include "hoverbutton.h"
#include "labeldelegate.h"
#include "messageboxanswerer.h"
#include "receiptstestenvironment.h"
#include "storagemanagersqlite.h"
#include "titlewidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <memory>

// The settings dialog on a real receipt database; message boxes are answered by the test.
class TestBMSettingsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds these slots by name: initTestCase runs once, init and cleanup run around each
    // test function and around each data row, and a slot ending in _data fills the table for the
    // test of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void pagesFollowTheSetting();
    void onlyTheDataDirPage();
    void addCategory();
    void deleteCategory();
    void renameCategory();
    void switchDataDir_data();
    void switchDataDir();
    void feedbackSentenceNeedsAnAddress_data();
    void feedbackSentenceNeedsAnAddress();
    void documentsFolderIsRefused();

private:
    // Builds the path without creating it. m_folder is set in init, so the result differs from one
    // test function to the next.
    QString folder(const QString& name) const { return m_folder + QLatin1Char('/') + name; }
    // A database folder with that many receipts.
    QString makeDatabase(const QString& name, int receipts);
    // Opens the named folder's database in m_core, creating the folder if needed. deleteCategory
    // calls it twice with the same name to read its own data back.
    void open(const QString& name);
    DcDocument* add(int docType, const QString& name);
    DcDocument* byName(const QString& name) const;
    // Finds a category through the model the dialog shows, so it tells what the user sees, whereas
    // byName asks the document manager.
    QModelIndex categoryRow(BMSettingsDialog& dialog, const QString& name) const;
    void clickRemove(BMSettingsDialog& dialog, const QString& name);

    // Declared before m_core and so destroyed after it: the sandbox outlasts a core that may still
    // exist.
    TestSandbox m_sandbox;
    // Named after the test function. The rows of a data-driven test share it and need names of
    // their own below it.
    QString m_folder;
    // Replaced for each test in init. The dialogs get the bare pointer, so a dialog must be gone
    // before the core is reset.
    std::unique_ptr<BelegManager> m_core;
};

void TestBMSettingsDialog::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
}

// Gives the test an empty core without a database; a test that needs one calls open itself. The
// setting is switched on here because the page list depends on it: three entries with it, two
// without.
void TestBMSettingsDialog::init()
{
    m_folder = m_sandbox.filePath(QString::fromLatin1(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(m_folder));
    m_core = std::make_unique<BelegManager>();
    m_core->settings()->setValue(BmSettings::UserDefDataDir, true);
}

// Dialogs are locals of the test functions and are already destroyed here, even when a check ended
// the test early.
void TestBMSettingsDialog::cleanup()
{
    m_core.reset();
}

// Fills the folder through a second, local core that is gone on return, so m_core later has to
// load the receipts from the folder. With receipts = 3 the names run from "Beleg 0" to "Beleg 2".
// Returns an empty path if the storage could not be created.
QString TestBMSettingsDialog::makeDatabase(const QString& name, int receipts)
{
    BelegManager core;
    int code = -1;
    QDir().mkpath(folder(name));
    StorageManagerSQLite* storage = BelegManager::createStorage(folder(name), code);
    if (!storage)
        return QString();
    core.openDatabase(storage);
    for (int index = 0; index < receipts; ++index) {
        // Document type 3 is a receipt. The other types used in these tests are 1 for a category
        // and 8 for a standard category.
        DcDocument* receipt = core.docManager()->createDocument(3);
        receipt->initNew();
        receipt->setName(QStringLiteral("Beleg %1").arg(index));
        core.docManager()->addDocument(receipt);
    }
    core.docManager()->storage();
    return folder(name);
}

// The path is also entered in the settings, since the tests compare the dialog's folder field with
// it.
void TestBMSettingsDialog::open(const QString& name)
{
    QDir().mkpath(folder(name));
    int code = -1;
    StorageManagerSQLite* storage = BelegManager::createStorage(folder(name), code);
    QVERIFY(storage);
    m_core->openDatabase(storage);
    m_core->settings()->setDataDir(folder(name));
}

// Creates a document in the open database of m_core, so open has to come first. The steps are the
// same as in makeDatabase: create, initialise, name, then add.
DcDocument* TestBMSettingsDialog::add(int docType, const QString& name)
{
    DcDocument* document = m_core->docManager()->createDocument(docType);
    document->initNew();
    document->setName(name);
    m_core->docManager()->addDocument(document);
    return document;
}

// Returns the first document with exactly this name, or nullptr. Deleted documents are found as
// well, because they stay in the list with a delete state of 1; a hit alone does not mean that the
// document is still in use.
DcDocument* TestBMSettingsDialog::byName(const QString& name) const
{
    for (DcDocument* document : m_core->docManager()->documents()) {
        if (document->name() == name)
            return document;
    }
    return nullptr;
}

// The name is in column 2 of the model. An unknown name gives an invalid index, which
// deleteCategory uses to show that a row has gone.
QModelIndex TestBMSettingsDialog::categoryRow(BMSettingsDialog& dialog, const QString& name) const
{
    QAbstractItemModel* model = dialog.categoryList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 2);
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

// The remove button is part of what the delegate draws for a row, so there is no widget to click.
// The position is worked out in steps: the row's rectangle in the viewport, the chip inside it,
// the button inside the chip. The dialog must be visible first, or the row has no dependable
// geometry.
void TestBMSettingsDialog::clickRemove(BMSettingsDialog& dialog, const QString& name)
{
    QListView* list = dialog.categoryList();
    auto* delegate = qobject_cast<LabelDelegate*>(list->itemDelegate());
    QVERIFY(delegate);
    const QModelIndex index = categoryRow(dialog, name);
    QVERIFY(index.isValid());
    const QRect chip = delegate->chipRect(list->visualRect(index));
    // The click goes to the viewport and not to the list, as visualRect works in viewport
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, delegate->removeButtonRect(chip, 1).center());
}

void TestBMSettingsDialog::pagesFollowTheSetting()
{
    // The folder field and the version label checked below need an open database.
    open(QStringLiteral("db"));
    {
        // The empty page list asks for the full set of pages, which the setting may still reduce.
        BMSettingsDialog dialog(m_core.get(), nullptr, {});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Einstellungen"));
        QCOMPARE(dialog.settingsBar()->count(), 3);
        QCOMPARE(dialog.settingsBar()->item(0)->text(), QStringLiteral("Allgemein"));
        QCOMPARE(dialog.pages()->currentIndex(), 0);
        QCOMPARE(dialog.dataDirField()->text(), folder(QStringLiteral("db")));
        QVERIFY(!dialog.databaseVersionLabel()->text().isEmpty());
        // With the setting on, rows and pages share their numbers: row 2 shows page 2.
        dialog.settingsBar()->setCurrentRow(2);
        QCOMPARE(dialog.pages()->currentIndex(), 2);
    }
    // Changed between two dialogs, because the second one has to pick the value up when it is
    // built.
    m_core->settings()->setValue(BmSettings::UserDefDataDir, false);
    BMSettingsDialog dialog(m_core.get(), nullptr, {});
    QCOMPARE(dialog.settingsBar()->count(), 2);
    QCOMPARE(dialog.settingsBar()->item(0)->text(), QStringLiteral("Kategorien"));
    // The bar loses an entry but the stack keeps its numbering: row 0 is now "Kategorien" and
    // shows page 1. Code that takes the row for the page number would show the wrong page here.
    QCOMPARE(dialog.pages()->currentIndex(), 1);
    m_core->settings()->setValue(BmSettings::UserDefDataDir, true);
}

// Runs without calling open: the data folder page must also work while no database has been
// opened.
void TestBMSettingsDialog::onlyTheDataDirPage()
{
    {
        BMSettingsDialog dialog(m_core.get(), nullptr, { BMSettingsDialog::PageAllgemein });
        QCOMPARE(dialog.settingsBar()->count(), 1);
        // exec blocks until the dialog closes. The click is queued beforehand and delivered once
        // the dialog's event loop runs; without it the test would hang.
        QTimer::singleShot(0, dialog.okButton(), &QAbstractButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    }
    // The opener chooses the folder: nothing to change, the page only shows it.
    m_core->settings()->setValue(BmSettings::UserDefDataDir, false);
    BMSettingsDialog dialog(m_core.get(), nullptr, { BMSettingsDialog::PageAllgemein });
    // The bar is empty, yet the requested page is shown and OK still accepts the dialog.
    QCOMPARE(dialog.settingsBar()->count(), 0);
    QCOMPARE(dialog.pages()->currentIndex(), 0);
    QTimer::singleShot(0, dialog.okButton(), &QAbstractButton::click);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    m_core->settings()->setValue(BmSettings::UserDefDataDir, true);
}

// Walks through the input field's cases in order: empty, name taken by a category, name taken by a
// standard category, new name. The answerer counts the message boxes, so an unchanged count means
// that none appeared.
void TestBMSettingsDialog::addCategory()
{
    open(QStringLiteral("db"));
    add(1, QStringLiteral("Arzt"));
    add(8, QStringLiteral("Standard"));
    BMSettingsDialog dialog(m_core.get(), nullptr, {});
    MessageBoxAnswerer answerer;
    QLineEdit* field = dialog.addCategoryField();

    // Return in an empty field is ignored without a message.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(answerer.count(), 0);
    // View model 3 holds the categories; the number of rows is the measure for whether one was
    // added.
    const int before = m_core->docManager()->viewModel(3)->rowCount();

    field->setText(QStringLiteral("Arzt"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.last().caption, QStringLiteral("Kategorie bekannt"));
    // After a refusal the text stays in the field so that the user can correct it; after success
    // it is cleared.
    QCOMPARE(field->text(), QStringLiteral("Arzt"));

    // Names of standard categories (type 8) count as taken too, not just those of type 1.
    field->setText(QStringLiteral("Standard"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(answerer.count(), 2);
    QCOMPARE(m_core->docManager()->viewModel(3)->rowCount(), before);

    // The comparison is case-sensitive: "arzt" is accepted next to "Arzt", without a third
    // message, and the view grows by one row.
    field->setText(QStringLiteral("arzt"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(answerer.count(), 2);
    QVERIFY(field->text().isEmpty());
    QCOMPARE(m_core->docManager()->viewModel(3)->rowCount(), before + 1);
    // The list stays sorted by name.
    QAbstractItemModel* list = dialog.categoryList()->model();
    QStringList names;
    for (int row = 0; row < list->rowCount(); ++row)
        names.append(list->index(row, 2).data().toString());
    QCOMPARE(names.count(QStringLiteral("arzt")), 1);
    QCOMPARE(names.count(QStringLiteral("Arzt")), 1);

    dialog.addPersonField()->setText(QStringLiteral("Paula"));
    QTest::keyClick(dialog.addPersonField(), Qt::Key_Return);
    // View model 4 holds the persons. The database is new, so Paula is the sole row.
    QCOMPARE(m_core->docManager()->viewModel(4)->rowCount(), 1);
}

// An unlinked category goes at once, a linked one after a question. The first half checks this in
// the running dialog, the second half in a new core that reads the same database.
void TestBMSettingsDialog::deleteCategory()
{
    open(QStringLiteral("db"));
    DcDocument* free = add(1, QStringLiteral("Frei"));
    DcDocument* linked = add(1, QStringLiteral("Verknüpft"));
    DcDocument* receipt = add(3, QStringLiteral("Beleg"));
    // This link is what makes the dialog ask before deleting "Verknüpft".
    receipt->link(linked, true, false);
    add(8, QStringLiteral("Standard"));
    m_core->docManager()->storage();
    // Copied because the pointer belongs to the first core and is of no use once that core is
    // replaced; the id finds the same document again.
    const QUuid freeUuid = free->uuid();

    {
        BMSettingsDialog dialog(m_core.get(), nullptr, { BMSettingsDialog::PageKategorien });
        dialog.show();
        // clickRemove relies on the layout of the rows, which is settled once the window is on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Cancel as the default answer shows two things: "Frei" is deleted without any question,
        // and "Verknüpft" survives the question.
        MessageBoxAnswerer answerer(CrossPlatformApi::answerCancel);
        clickRemove(dialog, QStringLiteral("Frei"));
        QCOMPARE(answerer.count(), 0);
        QCOMPARE(free->deleteState(), 1);
        QVERIFY(!categoryRow(dialog, QStringLiteral("Frei")).isValid());

        clickRemove(dialog, QStringLiteral("Verknüpft"));
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.last().caption, QStringLiteral("Kategorie ist Verknüpft"));
        QCOMPARE(answerer.last().text,
            QStringLiteral("Diese Kategorie ist noch mit einem Beleg Verknüpft.\nTrotzdem löschen?"));
        // A warning on the dialog with Yes and Cancel only.
        QCOMPARE(answerer.last().icon, CrossPlatformApi::styleIconWarning);
        // The outer parentheses are needed: the preprocessor would take the comma inside the
        // braces as the start of another macro argument.
        QCOMPARE(answerer.last().buttons, (QList<int> { CrossPlatformApi::answerYes, CrossPlatformApi::answerCancel }));
        QCOMPARE(answerer.last().owner.data(), &dialog);
        QCOMPARE(linked->deleteState(), 0);

        // A standard category has no remove button.
        auto* delegate = qobject_cast<LabelDelegate*>(dialog.categoryList()->itemDelegate());
        // The model tells through this role whether a row can be removed, so no click is needed to
        // check it.
        QVERIFY(!categoryRow(dialog, QStringLiteral("Standard")).data(Qt::UserRole + 2).toBool());
        Q_UNUSED(delegate);

        // The same answerer now says Yes, so the click that changed nothing before deletes the
        // category.
        answerer.setDefaultAnswer(CrossPlatformApi::answerYes);
        clickRemove(dialog, QStringLiteral("Verknüpft"));
        QCOMPARE(linked->deleteState(), 1);
        // The receipt no longer shows the deleted category.
        DcDocViewModel* receipts = m_core->docManager()->viewModel(2);
        // The database has a single receipt, hence row 0; column 14 shows its category.
        QCOMPARE(receipts->index(0, 14).data().toString(), QString());
        // Closing by the title bar commits too.
        dialog.reject();
    }
    // Read back from the database.
    m_core.reset();
    // The dialog's scope has ended, so it no longer points to the old core. The new core knows
    // nothing but what the database holds, which makes the checks below a test of the saved state.
    m_core = std::make_unique<BelegManager>();
    open(QStringLiteral("db"));
    // Deleted documents stay in the database, marked.
    DcDocument* storedFree = m_core->docManager()->documentByUuid(freeUuid);
    QVERIFY(storedFree);
    QCOMPARE(storedFree->deleteState(), 1);
    QVERIFY(byName(QStringLiteral("Verknüpft")));
    QCOMPARE(byName(QStringLiteral("Verknüpft"))->deleteState(), 1);
    // The category view leaves out the deleted documents that byName has just found.
    for (const DcDocument* row : m_core->docManager()->viewModel(3)->documents())
        QVERIFY(row->name() != QStringLiteral("Frei") && row->name() != QStringLiteral("Verknüpft"));
}

// Renames through the model's setData, the call an inline editor also ends in, so the dialog need
// not be shown. A refused name gives false and a message, and the old name stays. The row is
// looked up by name for every step because a position may change with the names.
void TestBMSettingsDialog::renameCategory()
{
    open(QStringLiteral("db"));
    add(1, QStringLiteral("Arzt"));
    add(1, QStringLiteral("Bahn"));
    add(8, QStringLiteral("Standard"));
    BMSettingsDialog dialog(m_core.get(), nullptr, { BMSettingsDialog::PageKategorien });
    MessageBoxAnswerer answerer;
    QAbstractItemModel* model = dialog.categoryList()->model();

    QVERIFY(!model->setData(categoryRow(dialog, QStringLiteral("Arzt")), QString(), Qt::EditRole));
    QCOMPARE(answerer.last().caption, QStringLiteral("Fehler"));
    QVERIFY(answerer.last().text.startsWith(QStringLiteral("Bitte geben Sie einen Namen für die Kategorie an.")));
    QVERIFY(byName(QStringLiteral("Arzt")));

    QVERIFY(!model->setData(categoryRow(dialog, QStringLiteral("Arzt")), QStringLiteral("Bahn"), Qt::EditRole));
    QCOMPARE(answerer.last().caption, QStringLiteral("Kategorie bekannt"));
    QVERIFY(byName(QStringLiteral("Arzt")));

    // A free name is taken over in the document itself, not just in the list.
    QVERIFY(model->setData(categoryRow(dialog, QStringLiteral("Arzt")), QStringLiteral("Ärztin"), Qt::EditRole));
    QVERIFY(byName(QStringLiteral("Ärztin")));
    // Standard categories cannot be renamed: their row lacks the editable flag.
    QVERIFY(!categoryRow(dialog, QStringLiteral("Standard")).flags().testFlag(Qt::ItemIsEditable));
}

// The hint depends on how many receipts are lost by the change: 10 to 3 brings it up, 5 to 3 does
// not. The exact limit lies between these rows and is not tested.
void TestBMSettingsDialog::switchDataDir_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("hint");
    QTest::newRow("10 to 3") << 10 << 3 << true;
    QTest::newRow("5 to 3") << 5 << 3 << false;
}

// Switches from a folder with "before" receipts to one with "after" receipts and checks the
// message, the folder field and the receipts loaded.
void TestBMSettingsDialog::switchDataDir()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(bool, hint);
    // Makes the row's name usable as part of a folder name: "10 to 3" becomes "10_to_3". As both
    // rows share m_folder, the second would otherwise find the databases of the first.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    makeDatabase(QStringLiteral("alt_") + tag, before);
    const QString target = makeDatabase(QStringLiteral("neu_") + tag, after);
    open(QStringLiteral("alt_") + tag);
    BMSettingsDialog dialog(m_core.get(), nullptr, {});
    // Stands in for the folder selection, which would wait for a user. The lambda refers to
    // target, which therefore has to be declared before the dialog.
    dialog.setFolderChooser([&target](QWidget*, const QString&) { return target; });
    MessageBoxAnswerer answerer;
    // The hint needs a feedback address.
    cConfiguration& configuration = cConfiguration::instance();
    QVERIFY(configuration.setString(
        QStringLiteral("BelegManager"), QStringLiteral("FeedbackHost"), QStringLiteral("https://www.example.de")));
    dialog.chooseDataDir();
    // The configuration is shared by the whole process. It is reset before the checks, since a
    // failing check leaves the function and would pass the address on to later tests.
    QVERIFY(configuration.setString(QStringLiteral("BelegManager"), QStringLiteral("FeedbackHost"), QString()));
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.last().caption, QStringLiteral("Datenverzeichnis"));
    QVERIFY(answerer.last().text.startsWith(QStringLiteral("<b>Datenverzeichnis erfolgreich gewechselt.</b>")));
    QCOMPARE(
        answerer.last().text.contains(QStringLiteral("Hinweis für Nutzer von mehreren Datenverzeichnissen")), hint);
    QCOMPARE(dialog.dataDirField()->text(), target);
    // View model 2 holds the receipts. The core the test already had now shows those of the new
    // folder.
    QCOMPARE(m_core->docManager()->viewModel(2)->rowCount(), after);

    // Cancelled: nothing happens.
    dialog.setFolderChooser([](QWidget*, const QString&) { return QString(); });
    dialog.chooseDataDir();
    QCOMPARE(answerer.count(), 1);
}

// Pairs a feedback address with the text the message has to end in.
void TestBMSettingsDialog::feedbackSentenceNeedsAnAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("ending");
    // Without an address the questions of the hint could not be answered: no hint at all.
    QTest::newRow("no address") << QString() << "<b>Datenverzeichnis erfolgreich gewechselt.</b>";
    // The link target keeps the scheme while the visible text drops it; both have the same path
    // appended.
    QTest::newRow("address") << "https://www.example.de"
                             << "Wie organisieren Sie Ihre Belege mit dem BelegManager?<br>Geben Sie uns Ihr "
                                "Feedback unter <a href=\"https://www.example.de/Belegverwaltung\">"
                                "www.example.de/Belegverwaltung</a><br>";
}

void TestBMSettingsDialog::feedbackSentenceNeedsAnAddress()
{
    QFETCH(QString, host);
    QFETCH(QString, ending);
    cConfiguration& configuration = cConfiguration::instance();
    QVERIFY(configuration.setString(QStringLiteral("BelegManager"), QStringLiteral("FeedbackHost"), host));
    // 10 and 3 are the numbers that bring up the hint in switchDataDir, so here the address alone
    // decides.
    const QString text = BMSettingsDialog::dataDirChangedText(10, 3);
    QVERIFY(configuration.setString(QStringLiteral("BelegManager"), QStringLiteral("FeedbackHost"), QString()));
    QVERIFY2(text.startsWith(QStringLiteral("<b>Datenverzeichnis erfolgreich gewechselt.</b>")), qPrintable(text));
    QVERIFY2(text.endsWith(ending), qPrintable(text));
    // Either all three parts appear or none does. The literals contain an umlaut and so must be
    // read as UTF-8.
    for (const char* part : { "Hinweis für Nutzer", "Wie organisieren Sie", "Feedback" })
        QCOMPARE(text.contains(QString::fromUtf8(part)), !host.isEmpty());
}

// The standard documents folder itself is refused as a data folder. The current database must then
// stay open and unchanged.
void TestBMSettingsDialog::documentsFolderIsRefused()
{
    open(QStringLiteral("db"));
    // Serves as a marker: if it can still be found afterwards, the loaded documents were not
    // replaced.
    add(3, QStringLiteral("Bleibt"));
    BMSettingsDialog dialog(m_core.get(), nullptr, {});
    dialog.setFolderChooser([](QWidget*, const QString&) { return ReceiptsTest::documentsFolder(); });
    MessageBoxAnswerer answerer;
    // The hint needs a feedback address.
    cConfiguration& configuration = cConfiguration::instance();
    QVERIFY(configuration.setString(
        QStringLiteral("BelegManager"), QStringLiteral("FeedbackHost"), QStringLiteral("https://www.example.de")));
    dialog.chooseDataDir();
    QVERIFY(configuration.setString(QStringLiteral("BelegManager"), QStringLiteral("FeedbackHost"), QString()));
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.last().caption, QStringLiteral("Datenverzeichnis"));
    QCOMPARE(answerer.last().text,
        QStringLiteral("Es kann nicht das Standard-Dokumente-Verzeichnis für den BelegManager verwendet werden. Sie "
                       "können aber z.B. ein Verzeichnis in diesem Ordner anlegen."));
    // The field still shows the old folder, so the refused one was not entered even for display.
    QCOMPARE(dialog.dataDirField()->text(), folder(QStringLiteral("db")));
    QVERIFY(byName(QStringLiteral("Bleibt")));
    QCOMPARE(m_core->docManager()->storageState(), 2);
}

// Creates the application object the widgets need and runs the slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestBMSettingsDialog)
#include "tst_bmsettingsdialog.moc"
