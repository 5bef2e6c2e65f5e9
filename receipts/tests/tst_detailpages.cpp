// ctest-labels: widget
#include "bmdetailview.h"
#include "dcviewmodelproxylinked.h"
#include "detailpagebeleg.h"
#include "detailpagemulti.h"
#include "detailpagenoselection.h"
#include "qivdateedit.h"
#include "receiptsfixture.h"
#include "selectdocumentsdialog.h"
#include "tableproxyrowselectioncheckbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace ReceiptsFixture;

// The detail panel with its three pages over a real receipt database.
class TestDetailPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void receiptPageShowsFields_data();
    void receiptPageShowsFields();
    void editsAreCommittedWhenThePageIsLeft();
    void typedDateIsCheckedBeforeItIsSaved_data();
    void typedDateIsCheckedBeforeItIsSaved();
    void titleRenamesOnEveryKeystroke();
    void chooserReplacesOnlyItsDocTypes();
    void chipsAndTaxCases();
    void multiPage();
    void multiPageTakesDateStillBeingTyped();
    void emptyAndNonReceiptSelections();

private:
    // Searches below page(3) only, because the page for several receipts uses some of the same
    // object names. A name that is not found gives null, which most callers use unchecked.
    template<typename T> T* child(const char* name) const
    {
        return m_view->page(3)->findChild<T*>(QString::fromLatin1(name));
    }
    // The cast is unchecked and relies on page(3) being the page for a single receipt, whatever
    // page is shown at the moment.
    DetailPageBeleg* receiptPage() const { return static_cast<DetailPageBeleg*>(m_view->page(3)); }
    QString databaseFile() const { return m_folder + QStringLiteral("/BelegManager.db4"); }
    // Asks the database file, not the objects in memory, so a test can tell an edit that was
    // merely taken over from one that was committed. The row is found by its name, so the name
    // should be unique among the receipts that are not deleted.
    QVariant stored(const QString& column, const QString& name) const
    {
        return sqlValue(databaseFile(),
            QStringLiteral("SELECT %1 FROM BmDoc_Beleg WHERE name = '%2' AND deleteState = 0").arg(column, name));
    }

    TestSandbox m_sandbox;
    QString m_folder;
    std::unique_ptr<BelegManager> m_core;
    std::unique_ptr<BMDetailView> m_view;
};

void TestDetailPages::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
}

// The folder is named after the test function, not the data row. The rows of one function
// therefore open the same database again and find the receipts of the rows before them.
void TestDetailPages::init()
{
    m_folder = m_sandbox.filePath(QString::fromLatin1(QTest::currentTestFunction()));
    m_core = openCore(m_folder);
    QVERIFY(m_core);
    m_view = std::make_unique<BMDetailView>();
    m_view->setBelegManager(m_core.get());
    m_view->loadStyleSheet();
    m_view->resize(600, 800);
    m_view->openView();
}

// The view was given a plain pointer to the core, so it has to go first.
void TestDetailPages::cleanup()
{
    m_view.reset();
    m_core.reset();
}

// The amount is entered as net or gross, and the page shows the other of the two, with a label
// that names it. The expected texts use the German format with a decimal comma and a point for
// thousands.
void TestDetailPages::receiptPageShowsFields_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("vat");
    QTest::addColumn<bool>("netto");
    QTest::addColumn<QString>("vatText");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("computed");
    // Net 100 at 19 percent: 100 * 1.19 = 119.
    QTest::newRow("net 19") << 100.0 << 19.0 << true << "19"
                            << "Betrag (brutto)"
                            << "119,00";
    // Gross 119 at 19 percent goes the other way: 119 / 1.19 = 100.
    QTest::newRow("gross 19") << 119.0 << 19.0 << false << "19"
                              << "Betrag (netto)"
                              << "100,00";
    // 1234.5 * 1.075 = 1327.0875, which is shown rounded to two decimals. The rate itself shows
    // one decimal and no trailing zero.
    QTest::newRow("7.5") << 1234.5 << 7.5 << true << "7,5"
                         << "Betrag (brutto)"
                         << "1.327,09";
    // A rate of zero shows as an empty text, not as "0", and net and gross are then the same
    // amount.
    QTest::newRow("no vat") << 10.0 << 0.0 << false << ""
                            << "Betrag (netto)"
                            << "10,00";
    // Two decimals read back as the same rate.
    QTest::newRow("7.25") << 100.0 << 7.25 << true << "7,25"
                          << "Betrag (brutto)"
                          << "107,25";
    QTest::newRow("19.01") << 100.0 << 19.01 << true << "19,01"
                           << "Betrag (brutto)"
                           << "119,01";
}

// Loads one receipt per row into the page and compares what the fields show. It then saves without
// an edit, which must not alter the rate on its way through the box's text.
void TestDetailPages::receiptPageShowsFields()
{
    QFETCH(double, amount);
    QFETCH(double, vat);
    QFETCH(bool, netto);
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Apotheke"), amount);
    receipt->setVat(vat);
    receipt->setNetto(netto);
    m_core->docManager()->storage();
    m_view->setDocuments({ receipt });
    auto* vatBox = child<QComboBox>("comboBox_umsatzsteuer");
    // QTEST takes the expected value from the data column of that name, which is why these columns
    // are not fetched above.
    QTEST(vatBox->lineEdit()->text(), "vatText");
    QTEST(child<QLabel>("label_betrag_berechnet")->text(), "label");
    QTEST(child<QLineEdit>("lineEdit_betrag_berechnet")->text(), "computed");
    QCOMPARE(m_view->titleEdit()->text(), QStringLiteral("Apotheke"));
    QVERIFY(!m_view->titleEdit()->isReadOnly());

    // The rates' list has rows that hold their text with room above and below.
    QAbstractItemView* rates = vatBox->view();
    const int textHeight = QFontMetrics(rates->font()).height();
    // Each row of the list has to be at least 6 pixels higher than the line height of its font.
    for (int row = 0; row < vatBox->count(); ++row)
        QVERIFY2(rates->sizeHintForRow(row) >= textHeight + 6, qPrintable(QString::number(rates->sizeHintForRow(row))));

    // Saving without an edit keeps the rate exactly.
    receiptPage()->saveFields();
    // The rate has gone from number to text and back. Had the text been cut to one decimal, 19.01
    // would return as 19, far outside the small tolerance that QCOMPARE allows for doubles.
    QCOMPARE(receipt->vat(), vat);
}

// Follows an edit through its two stages: a confirmed field changes the receipt in memory, and the
// database gets it when the page is left, by another selection or by closing the panel.
void TestDetailPages::editsAreCommittedWhenThePageIsLeft()
{
    DcDocBeleg* first = addReceipt(*m_core, QStringLiteral("Erster"), 1.0, QDate(2024, 3, 1));
    DcDocBeleg* second = addReceipt(*m_core, QStringLiteral("Zweiter"), 2.0);
    m_core->docManager()->storage();
    m_view->setDocuments({ first });

    auto* amount = child<QLineEdit>("lineEdit_betrag");
    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("12,5"));
    // Return confirms the field: the receipt takes 12.5 and the text is rewritten with two
    // decimals.
    QTest::keyClick(amount, Qt::Key_Return);
    QCOMPARE(first->amount(), 12.5);
    QCOMPARE(amount->text(), QStringLiteral("12,50"));

    // An empty date, confirmed, stores no date.
    auto* dateLine = child<QIVDateEdit>("dateEdit_datum")->findChild<QLineEdit*>();
    // The date field is a compound widget; the line edit inside it is where the typing and the
    // keys have to go.
    QVERIFY(dateLine);
    dateLine->setFocus();
    dateLine->clear();
    QTest::keyClick(dateLine, Qt::Key_Return);
    QVERIFY(!first->belegDate().isValid());

    // Unparsable VAT counts as 0; the note is taken too.
    child<QComboBox>("comboBox_umsatzsteuer")->setEditText(QStringLiteral("abc"));
    // The rate is taken as soon as the text changes; no Return or change of focus comes before
    // this check.
    QCOMPARE(first->vat(), 0.0);
    child<QPlainTextEdit>("textEdit_notiz")->setPlainText(QStringLiteral("Notiz ohne Verlassen"));
    // The receipt in memory already has 12.5, but the file still holds the 1.0 from the first
    // commit: confirming a field does not save it.
    QCOMPARE(stored(QStringLiteral("amount"), QStringLiteral("Erster")).toDouble(), 1.0);

    // Switching to the other receipt commits the first one's edits, the unconfirmed note included.
    m_view->setDocuments({ second });
    QCOMPARE(receiptPage()->receipt(), second);
    QCOMPARE(stored(QStringLiteral("amount"), QStringLiteral("Erster")).toDouble(), 12.5);
    QCOMPARE(
        stored(QStringLiteral("comment"), QStringLiteral("Erster")).toString(), QStringLiteral("Notiz ohne Verlassen"));
    // A receipt without a date is stored with an empty or null column; both read back as an empty
    // string.
    QVERIFY(stored(QStringLiteral("belegDate"), QStringLiteral("Erster")).toString().isEmpty());
    QCOMPARE(child<QLineEdit>("lineEdit_betrag")->text(), QStringLiteral("2,00"));

    // Closing the panel commits too, and the edit button follows the panel.
    QSignalSpy hidden(m_view.get(), &BMDetailView::signal_detailViewIsVisible);
    child<QLineEdit>("lineEdit_belegNummer")->setText(QStringLiteral("R-7"));
    m_view->closeView();
    QCOMPARE(hidden.count(), 1);
    // Closing sends true here, so a receiver must not read the argument as "the panel is shown",
    // whatever the signal's name suggests.
    QCOMPARE(hidden.first().first().toBool(), true);
    QCOMPARE(stored(QStringLiteral("number"), QStringLiteral("Zweiter")).toString(), QStringLiteral("R-7"));
    // The closed panel lets go of its receipt, so a later save of the page has no old receipt to
    // write to.
    QCOMPARE(receiptPage()->receipt(), nullptr);
}

// The receipt starts with 01.03.2024. A text that is no full date must bring that date back, an
// emptied field means no date, and a short form is completed.
void TestDetailPages::typedDateIsCheckedBeforeItIsSaved_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("leavePage");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("saved");
    // Whether the field tells that the text was not taken.
    QTest::addColumn<bool>("rejected");
    // Within this function the name hides the member function stored().
    const QDate stored(2024, 3, 1);
    QTest::newRow("no such day") << "31.02.2025" << false << "01.03.2024" << stored << true;
    QTest::newRow("no such month") << "12.13.2025" << false << "01.03.2024" << stored << true;
    QTest::newRow("letters") << "gestern" << false << "01.03.2024" << stored << true;
    // A day and month without a year are refused and not completed with the current year.
    QTest::newRow("day and month only") << "15.06" << false << "01.03.2024" << stored << true;
    QTest::newRow("day only") << "7" << false << "01.03.2024" << stored << true;
    QTest::newRow("emptied") << "" << false << "" << QDate() << false;
    // One-digit days and months and a two-digit year are accepted: 5.6.24 becomes 5 June 2024, and
    // the field then shows the full form.
    QTest::newRow("short form") << "5.6.24" << false << "05.06.2024" << QDate(2024, 6, 5) << false;
    // Typing ended by leaving the page (a button that takes no focus) is checked the same way.
    QTest::newRow("no such day, page left") << "31.02.2025" << true << "01.03.2024" << stored << true;
    QTest::newRow("short form, page left") << "5.6.24" << true << "05.06.2024" << QDate(2024, 6, 5) << false;
    QTest::newRow("emptied, page left") << "" << true << "" << QDate() << false;
}

// Types each text and ends the typing either with Return or by selecting another receipt. Field,
// receipt and database must then agree on the same date.
void TestDetailPages::typedDateIsCheckedBeforeItIsSaved()
{
    QFETCH(QString, typed);
    QFETCH(bool, leavePage);
    QFETCH(QString, shown);
    QFETCH(QDate, saved);
    QFETCH(bool, rejected);
    // Every row adds to the same database.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    DcDocBeleg* receipt = addReceipt(*m_core, name, 50.0, QDate(2024, 3, 1));
    DcDocBeleg* other = addReceipt(*m_core, QStringLiteral("Andere"), 1.0);
    m_core->docManager()->storage();
    m_view->setDocuments({ receipt });
    auto* date = child<QIVDateEdit>("dateEdit_datum");
    QLineEdit* dateLine = date->findChild<QLineEdit*>();
    dateLine->setFocus();
    dateLine->selectAll();
    // The field is emptied by a key press and not by clear(), so the widget sees it as the user's
    // typing. In the emptied rows this is the only key before the typing ends, as there is no text
    // to type.
    QTest::keyClick(dateLine, Qt::Key_Delete);
    QTest::keyClicks(dateLine, typed);
    if (leavePage) {
        // Going to the other receipt and back loads the field again from the receipt, so the text
        // compared below comes from the stored value and is not a leftover of the typing.
        m_view->setDocuments({ other });
        m_view->setDocuments({ receipt });
    } else {
        QTest::keyClick(dateLine, Qt::Key_Return);
    }
    QCOMPARE(dateLine->text(), shown);
    QCOMPARE(receipt->belegDate(), saved);
    // The hint is expected just where the typing ended with Return. After the page was left and
    // shown again there is none, although the text was refused there as well.
    QCOMPARE(!date->rejectedTextHint().isEmpty(), rejected && !leavePage);
    // Leaves the page in the Return rows too, since that is what writes to the database read
    // below.
    m_view->setDocuments({ other });
    const QString storedDate = stored(QStringLiteral("belegDate"), name).toString();
    // Only the first ten characters, the date in ISO form, count. For a row without a date both
    // sides are empty.
    QCOMPARE(storedDate.left(10), saved.toString(Qt::ISODate));
}

// The name follows the title at each key, without Return or a change of focus. The whole text is
// selected first, so the first letter replaces the old name instead of extending it.
void TestDetailPages::titleRenamesOnEveryKeystroke()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Alt"));
    m_view->setDocuments({ receipt });
    QLineEdit* title = m_view->titleEdit();
    title->setFocus();
    title->selectAll();
    // Without Shift the key types a small letter, hence "n" and "ne" below.
    QTest::keyClick(title, Qt::Key_N);
    QCOMPARE(receipt->name(), QStringLiteral("n"));
    QTest::keyClick(title, Qt::Key_E);
    QCOMPARE(receipt->name(), QStringLiteral("ne"));
}

// The receipt starts with links to a category, a person and a tax case. Cancelling the category
// chooser must leave them all alone, and accepting it may exchange the category link only.
void TestDetailPages::chooserReplacesOnlyItsDocTypes()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    DcDocument* oldCategory = addDocument(*m_core, 1, QStringLiteral("AAA alt"));
    addDocument(*m_core, 1, QStringLiteral("ZZZ neu"));
    DcDocument* person = addDocument(*m_core, 2, QStringLiteral("Erika"));
    DcDocument* taxCase = addDocument(*m_core, 7, QStringLiteral("Steuer 2024"));
    receipt->link(oldCategory, true, false);
    receipt->link(person, true, false);
    receipt->link(taxCase, true, false);
    m_core->docManager()->storage();
    m_view->setDocuments({ receipt });

    // Cancelled: nothing changes.
    whenModal<SelectDocumentsDialog>([](SelectDocumentsDialog* dialog) { dialog->reject(); });
    // The slot runs a modal dialog and returns when that closes. The callback that operates the
    // dialog therefore has to be registered beforehand; otherwise the call would wait for a user.
    receiptPage()->slot_chooseKategorien();
    QVERIFY(receipt->linkedDocuments(1).contains(oldCategory));

    // Accepted with only the new category ticked: exactly the category links are replaced.
    whenModal<SelectDocumentsDialog>([](SelectDocumentsDialog* dialog) {
        auto* proxy = static_cast<TableProxyRowSelectionCheckbox*>(dialog->table()->model());
        for (int row = 0; row < proxy->rowCount(); ++row) {
            // The row carries its document as a pointer under this role. It may be null, which the
            // next line checks before it reads the name.
            auto* document = proxy->index(row, 0).data(Qt::UserRole + 1).value<DcDocument*>();
            // The state is set for every row, true or false, so a tick that the dialog brought
            // along for the old category is cleared too.
            proxy->setRowSelected(row, document && document->name() == QLatin1String("ZZZ neu"));
        }
        dialog->accept();
    });
    receiptPage()->slot_chooseKategorien();
    // Types 1 and 8 are asked for together, so a second link left over in either of them would
    // make the count wrong.
    const QList<DcDocument*> categories = receipt->linkedDocumentsOfTypes({ 1, 8 });
    QCOMPARE(categories.size(), 1);
    QCOMPARE(categories.first()->name(), QStringLiteral("ZZZ neu"));
    // A link is visible from both documents, so the old category must have lost the receipt as
    // well.
    QVERIFY(!oldCategory->linkedDocuments(3).contains(receipt));
    QVERIFY(receipt->linkedDocuments(2).contains(person));
    QVERIFY(receipt->linkedDocuments(7).contains(taxCase));
    // The chips follow the chooser directly; the receipt is not selected again before this check.
    QCOMPARE(child<QListView>("listView_kategorien")->model()->rowCount(), 1);
}

// Checks that a chip's remove button takes one link away and that the list of tax cases appears
// and disappears, with its label, according to what is linked.
void TestDetailPages::chipsAndTaxCases()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    DcDocBeleg* other = addReceipt(*m_core, QStringLiteral("Anderer"));
    DcDocument* category = addDocument(*m_core, 1, QStringLiteral("Arzt"));
    receipt->link(category, true, false);
    other->link(category, true, false);
    m_core->docManager()->storage();
    m_view->setDocuments({ receipt });

    auto* linkedTo = child<QListView>("listView_linkedTo");
    // isHidden() asks about the label itself. isVisible() would also be false if just a widget
    // around it were not shown.
    QVERIFY(child<QLabel>("label_linkedTo")->isHidden());
    QCOMPARE(linkedTo->height(), 0);

    // The chip's remove button writes true under Qt::UserRole + 4: unlinked on both sides.
    auto* categories = child<QListView>("listView_kategorien");
    QCOMPARE(categories->model()->rowCount(), 1);
    QVERIFY(categories->height() > 0);
    QVERIFY(categories->model()->setData(categories->model()->index(0, 2), true, Qt::UserRole + 4));
    QVERIFY(!receipt->linkedDocuments(1).contains(category));
    QVERIFY(!category->linkedDocuments(3).contains(receipt));
    // The category itself stays and keeps its link to the other receipt; only the pair shown on
    // the page is separated.
    QVERIFY(other->linkedDocuments(1).contains(category));
    QCOMPARE(categories->model()->rowCount(), 0);
    QCOMPARE(categories->height(), 0);

    // A tax case shows with its label; its chips carry no remove role.
    DcDocument* taxCase = addDocument(*m_core, 7, QStringLiteral("Steuer 2024"));
    receipt->link(taxCase, true, false);
    // The link was made behind the page's back, so the same receipt is set once more. The page has
    // to load it again although the selection looks unchanged.
    m_view->setDocuments({ receipt });
    QCOMPARE(linkedTo->model()->rowCount(), 1);
    QVERIFY(!child<QLabel>("label_linkedTo")->isHidden());
    QVERIFY(linkedTo->height() > 0);
    QVERIFY(!linkedTo->model()->index(0, 2).data(Qt::UserRole).toBool());
}

// Three receipts share a date, a category and a person; a fourth stays outside the selection to
// show what must not be touched. The test then goes through date, chooser and chips, each of which
// changes the selected receipts together.
void TestDetailPages::multiPage()
{
    const QDate day(2024, 2, 29);
    DcDocBeleg* a = addReceipt(*m_core, QStringLiteral("A"), 1.0, day);
    DcDocBeleg* b = addReceipt(*m_core, QStringLiteral("B"), 2.0, day);
    DcDocBeleg* c = addReceipt(*m_core, QStringLiteral("C"), 3.0, day);
    DcDocBeleg* outside = addReceipt(*m_core, QStringLiteral("D"));
    DcDocument* common = addDocument(*m_core, 1, QStringLiteral("Gemeinsam"));
    DcDocument* partial = addDocument(*m_core, 1, QStringLiteral("Teilweise"));
    DcDocument* person = addDocument(*m_core, 2, QStringLiteral("Max"));
    for (DcDocBeleg* receipt : { a, b, c }) {
        receipt->link(common, true, false);
        receipt->link(person, true, false);
    }
    // Linked to one of the three receipts only, so the page must not show it as common to them.
    a->link(partial, true, false);
    outside->link(person, true, false);
    m_core->docManager()->storage();

    // One receipt edited, then a second one ticked: the receipt page saves first.
    m_view->setDocuments({ a });
    // setText() neither confirms the field nor moves the focus, so the amount is still an open
    // edit when the selection grows.
    child<QLineEdit>("lineEdit_betrag")->setText(QStringLiteral("99"));
    m_view->setDocuments({ a, b, c });
    QCOMPARE(stored(QStringLiteral("amount"), QStringLiteral("A")).toDouble(), 99.0);
    QVERIFY(qobject_cast<DetailPageMulti*>(m_view->currentPage()));
    QCOMPARE(m_view->titleEdit()->text(), QStringLiteral("(3) BELEGE BEARBEITEN"));
    QVERIFY(m_view->titleEdit()->isReadOnly());

    auto* multi = static_cast<DetailPageMulti*>(m_view->page(998));
    auto* date = multi->findChild<QIVDateEdit*>(QStringLiteral("dateEdit_datum"));
    // The field shows a date here because all three receipts have the same one.
    QCOMPARE(date->date(), day);
    auto* categories = multi->findChild<QListView*>(QStringLiteral("listView_kategorien"));
    QCOMPARE(categories->model()->rowCount(), 1);
    QCOMPARE(categories->model()->index(0, 2).data().toString(), QStringLiteral("Gemeinsam"));

    // A new date goes to all receipts and is committed at once.
    date->setDate(QDate(2024, 5, 15));
    // Read while the page is still open, so the commit cannot come from leaving it.
    for (const char* name : { "A", "B", "C" })
        QCOMPARE(stored(QStringLiteral("belegDate"), QString::fromLatin1(name)).toString().left(10),
            QStringLiteral("2024-05-15"));

    // Different dates: the field stays empty and leaving it changes nothing.
    m_view->setDocuments({});
    // Changed while no receipt is selected, so the page cannot have had a part in it. From now on
    // a has 15.05.2024 and b 01.01.2023.
    b->setBelegDate(QDate(2023, 1, 1));
    m_view->setDocuments({ a, b });
    QVERIFY(!date->date().isValid());
    // An empty field can mean "different dates" here. Were it saved as "no date" on leaving, both
    // receipts would lose theirs.
    m_view->setDocuments({});
    QCOMPARE(a->belegDate(), QDate(2024, 5, 15));
    QCOMPARE(b->belegDate(), QDate(2023, 1, 1));

    // The chooser only adds; the partial category becomes common.
    m_view->setDocuments({ a, b, c });
    whenModal<SelectDocumentsDialog>([](SelectDocumentsDialog* dialog) {
        auto* proxy = static_cast<TableProxyRowSelectionCheckbox*>(dialog->table()->model());
        // The dialog opens without a tick even though a common category exists. As accepting it
        // only adds, nothing has to be ticked to be kept.
        QCOMPARE(dialog->table()->selectionModel()->selectedRows().size(), 0);
        for (int row = 0; row < proxy->rowCount(); ++row) {
            auto* document = proxy->index(row, 0).data(Qt::UserRole + 1).value<DcDocument*>();
            proxy->setRowSelected(row, document && document->name() == QLatin1String("Teilweise"));
        }
        dialog->accept();
    });
    multi->slot_chooseKategorien();
    // One common category before, two now: the partial one was on a and has been added to b and c.
    QCOMPARE(categories->model()->rowCount(), 2);
    QVERIFY(a->linkedDocuments(1).contains(common));

    // Removing the person chip unlinks it from the shown receipts only.
    auto* persons = multi->findChild<QListView*>(QStringLiteral("listView_personen"));
    QCOMPARE(persons->model()->rowCount(), 1);
    // The chip's remove button is played by writing its role to the model, as on the page for a
    // single receipt.
    QVERIFY(persons->model()->setData(persons->model()->index(0, 2), true, Qt::UserRole + 4));
    for (DcDocBeleg* receipt : { a, b, c })
        QVERIFY(!receipt->linkedDocuments(2).contains(person));
    QVERIFY(outside->linkedDocuments(2).contains(person));
}

// The date is typed but not confirmed. Emptying the selection has to read the text, 6.7.24, and
// write it to both receipts as 6 July 2024 before the page lets go of them.
void TestDetailPages::multiPageTakesDateStillBeingTyped()
{
    DcDocBeleg* a = addReceipt(*m_core, QStringLiteral("A"), 1.0, QDate(2024, 2, 29));
    DcDocBeleg* b = addReceipt(*m_core, QStringLiteral("B"), 2.0, QDate(2024, 2, 29));
    m_core->docManager()->storage();
    m_view->setDocuments({ a, b });
    auto* date = m_view->page(998)->findChild<QIVDateEdit*>(QStringLiteral("dateEdit_datum"));
    QLineEdit* dateLine = date->findChild<QLineEdit*>();
    dateLine->setFocus();
    dateLine->selectAll();
    QTest::keyClick(dateLine, Qt::Key_Delete);
    QTest::keyClicks(dateLine, QStringLiteral("6.7.24"));
    // Leaving the receipts by a button that takes no focus ends the typing as leaving the field does.
    m_view->setDocuments({});
    for (const char* name : { "A", "B" })
        QCOMPARE(stored(QStringLiteral("belegDate"), QString::fromLatin1(name)).toString().left(10),
            QStringLiteral("2024-07-06"));
}

// Goes from a receipt to nothing, to a document without a page of its own, and back. A receipt is
// shown first so that the title has something to clear.
void TestDetailPages::emptyAndNonReceiptSelections()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    m_view->setDocuments({ receipt });
    m_view->setDocuments({});
    QVERIFY(qobject_cast<DetailPageNoSelection*>(m_view->currentPage()));
    QVERIFY(m_view->titleEdit()->text().isEmpty());
    QVERIFY(m_view->titleEdit()->isReadOnly());
    QCOMPARE(m_view->currentPage()->findChild<QLabel*>(QStringLiteral("label_infotext"))->text(),
        QStringLiteral("Kein Beleg ausgewählt"));

    // A single document of a kind without a page shows the empty page instead of none.
    DcDocument* category = addDocument(*m_core, 1, QStringLiteral("Kategorie"));
    m_view->setDocuments({ category });
    QVERIFY(qobject_cast<DetailPageNoSelection*>(m_view->currentPage()));
    // The same receipt as at the start; the page must take it up again after the empty page stood
    // in between.
    m_view->setDocuments({ receipt });
    QCOMPARE(receiptPage()->receipt(), receipt);
}

QTEST_MAIN(TestDetailPages)
#include "tst_detailpages.moc"
