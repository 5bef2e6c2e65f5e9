// ctest-labels: widget
#include "bmdesktop.h"
#include "bmdetailview.h"
#include "bmmaintable.h"
#include "bmmaintableheaderview.h"
#include "bmmaintablesortfilterproxy.h"
#include "bmmainwindow.h"
#include "bmmainwindowfooter.h"
#include "bmmainwindowinfobar.h"
#include "bmmainwindowstartscreen.h"
#include "bmmainwindowtoolbar.h"
#include "bmmessage.h"
#include "bmsettings.h"
#include "bmsettingsdialog.h"
#include "childprocesses.h"
#include "dcdocasset.h"
#include "dcdocconverterjson.h"
#include "dcdocviewmodel.h"
#include "dcviewmodelbeleg.h"
#include "detailpagebeleg.h"
#include "filesizelimit.h"
#include "filterpanel.h"
#include "lyingpdf.h"
#include "messageboxanswerer.h"
#include "modaldialog.h"
#include "otheruser.h"
#include "platformmessagebox.h"
#include "qivdateedit.h"
#include "receiptfileimport.h"
#include "receiptsfixture.h"
#include "scannedpicture.h"
#include "startrecorder.h"
#include "stringfunctions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPdfDocument>
#include <QPrinter>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <functional>
#include <optional>
#include <sys/resource.h>

#include <sys/stat.h>

using namespace ReceiptsFixture;

namespace {

// The roads away from a receipt whose typed date is no date.
enum LeaveRoad
{
    RowClick,
    SecondCheckBox,
    SelectAllBox,
    CloseDetails,
    StartPage,
    NewReceipt,
    OpenSettings,
    DeleteReceipt,
    CloseWindow,
    EscapeKey,
    CategoryFilter,
    LinkedWithList,
    SearchField,
    WithoutDate,
    DateFilter,
    // "Bearbeiten" once the panel went on to the receipt by "Vorheriger Beleg" or by a row click.
    EditAfterNeighbour,
    EditAfterRowClick,
    // A road that leaves the page as it is.
    Print,
};

// Shows the platform's message boxes on the screen, as the program does, and answers each there
// with the next queued button once the box has taken the focus from the window. Records their
// titles.
class BoxesOnScreen
{
public:
    BoxesOnScreen()
        : m_previous(CrossPlatformApi::setMessageBoxHandler(
            [this](const std::string& text, const std::string& caption, unsigned int style, QObject* owner) {
                const std::unique_ptr<QMessageBox> box = PlatformMessageBox::create(
                    StringFunctions::fromCp1252(text), StringFunctions::fromCp1252(caption), style, owner);
                m_titles.append(box->windowTitle());
                const QMessageBox::StandardButton answer
                    = m_answers.isEmpty() ? QMessageBox::Cancel : m_answers.takeFirst();
                QMessageBox* shown = box.get();
                ModalDialog::whenModalWidget([shown, answer](QWidget* modal) {
                    if (modal != shown || QApplication::activeWindow() != shown)
                        return false;
                    if (QAbstractButton* button = shown->button(answer))
                        button->click();
                    else
                        shown->reject();
                    return true;
                });
                return PlatformMessageBox::answer(box->exec(), style);
            }))
    { }
    ~BoxesOnScreen() { CrossPlatformApi::setMessageBoxHandler(m_previous); }
    BoxesOnScreen(const BoxesOnScreen&) = delete;
    BoxesOnScreen& operator=(const BoxesOnScreen&) = delete;

    void answerNext(QMessageBox::StandardButton answer) { m_answers.append(answer); }
    QStringList titles() const { return m_titles; }

private:
    QList<QMessageBox::StandardButton> m_answers;
    QStringList m_titles;
    CrossPlatformApi::MessageBoxHandler m_previous;
};

} // namespace

// The receipt manager's main window over a real database, its bars and its commands.
class TestBMMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void sizeTitleAndLayouts();
    void navigationAndClicks();
    void dateTipStaysWithItsReceipt();
    void dateNotTakenKeepsTheUser_data();
    void dateNotTakenKeepsTheUser();
    void closeStoresWidthAndCommitsEdits();
    void twoReceiptManagers();
    void newReceipt();
    void importFiles();
    void deleteReceipts();
    void printAndExport();
    void footerApplyAndCancel();
    void applyWaitsForAnUntakenDate();
    void searchAndBars();
    void countFollowsFilter();
    void closedFilterPanelTakesNoFocus();
    void keysIntoNothingKeepTheWindow();
    void jsonExportAndHelp();
    void jsonExportOverOthersNames_data();
    void jsonExportOverOthersNames();
    void printDialogWaitsForNoPdfReading();

private:
    void makeWindow();
    QString referenceJson(DcDocument* reference, const QString& info) const;
    DcDocument* rowDocument(int row) const
    {
        return m_window->proxy()->index(row, 0).data(Qt::UserRole + 1).value<DcDocument*>();
    }
    QString databaseFile() const { return m_folder + QStringLiteral("/BelegManager.db4"); }
    template<typename T> T* child(QObject* parent, const char* name) const
    {
        return parent->findChild<T*>(QString::fromLatin1(name));
    }

    TestSandbox m_sandbox;
    QString m_folder;
    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<BelegManager> m_core;
    BMMainWindow* m_window = nullptr;
    QStringList m_chosenFiles;
    QString m_chosenFolder;
    QString m_saveFile;
    bool m_offeredPageRange = true;
    int m_presetTo = -1;
    // Where set, the print dialog answers with it instead of printing.
    std::function<bool()> m_printDialog;
    int m_dataRow = 0;
};

void TestBMMainWindow::initTestCase()
{
    // PDFs are read through the plug-in the program reads them with.
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
    BMDesktop::Handlers handlers;
    handlers.openFiles
        = [this](QWidget*, const QString&, const QString&, const QString&, bool) { return m_chosenFiles; };
    handlers.folder = [this](QWidget*, const QString&, const QString&) { return m_chosenFolder; };
    handlers.saveFile = [this](QWidget*) { return m_saveFile; };
    handlers.print = [this](QPrinter* printer, int, int to, bool offerPageRange) {
        m_offeredPageRange = offerPageRange;
        m_presetTo = to;
        if (m_printDialog)
            return m_printDialog();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_sandbox.filePath(QStringLiteral("druck.pdf")));
        return true;
    };
    BMDesktop::setHandlers(handlers);
}

void TestBMMainWindow::init()
{
    m_folder = m_sandbox.filePath(QStringLiteral("data/") + QString::fromLatin1(QTest::currentTestFunction()));
    // Each row of a table starts with a database of its own.
    if (QTest::currentDataTag())
        m_folder += QStringLiteral("-%1").arg(++m_dataRow);
    m_core = openCore(m_folder);
    QVERIFY(m_core);
    m_parent = std::make_unique<QWidget>();
    m_parent->resize(1000, 700);
    m_parent->move(50, 40);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
}

void TestBMMainWindow::cleanup()
{
    // The core goes first, as the front object does it.
    m_core.reset();
    delete m_window;
    m_window = nullptr;
    m_parent.reset();
    m_chosenFiles.clear();
}

void TestBMMainWindow::makeWindow()
{
    m_window = new BMMainWindow(m_core.get(), m_parent.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

QString TestBMMainWindow::referenceJson(DcDocument* reference, const QString& info) const
{
    DcDocConverterJson converter(m_core->docManager(), 0, 0);
    converter.setReferenceTarget(DcLinkTargetUuid(reference->uuid(), reference->docType(), info, info));
    converter.addDocument(reference);
    converter.setLinkedDocTypes({ 3 });
    return converter.toJson(1);
}

void TestBMMainWindow::sizeTitleAndLayouts()
{
    makeWindow();
    QCOMPARE(m_window->size(), QSize(900, 630));
    const QPoint parentCentre = m_parent->mapToGlobal(m_parent->rect().center());
    QVERIFY(qAbs(m_window->frameGeometry().center().x() - parentCentre.x()) <= 2);
    QVERIFY(qAbs(m_window->frameGeometry().center().y() - parentCentre.y()) <= 2);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("BelegManager"));
    QCOMPARE(m_window->currentPage(), 0);
    QCOMPARE(m_core->referenceState(), 1);

    // The table narrower than the threshold: compact, one summary column.
    m_window->setCurrentPage(1);
    m_window->table()->resize(500, 300);
    QTRY_VERIFY(m_window->mainTable()->isCompact());
    QVERIFY(m_window->table()->isColumnHidden(4));
    QCOMPARE(m_window->table()->verticalHeader()->defaultSectionSize(), 70);
    m_window->table()->resize(1200, 300);
    QTRY_VERIFY(!m_window->mainTable()->isCompact());
    QVERIFY(!m_window->table()->isColumnHidden(4));
}

void TestBMMainWindow::navigationAndClicks()
{
    for (const char* name : { "A", "B", "C" })
        addReceipt(*m_core, QString::fromLatin1(name));
    m_core->docManager()->storage();
    makeWindow();
    m_window->setCurrentPage(1);
    BMDetailView* detail = m_window->detailView();
    auto* prev = child<QWidget>(detail, "pushButton_prevDocument");
    auto* next = child<QWidget>(detail, "pushButton_nextDocument");

    // Nothing selected: next selects row 0 and opens the panel.
    m_window->slot_selectNextDocument();
    int first = -1;
    int last = -1;
    QVERIFY(m_window->selectedRowRange(first, last));
    QCOMPARE(first, 0);
    QVERIFY(m_window->isDetailViewVisible());
    QVERIFY(!prev->isEnabled());
    QVERIFY(next->isEnabled());
    QVERIFY(!child<QWidget>(m_window->toolbar(), "btn_edit")->isEnabled());
    m_window->slot_selectNextDocument();
    m_window->slot_selectNextDocument();
    m_window->slot_selectNextDocument();
    QVERIFY(m_window->selectedRowRange(first, last));
    QCOMPARE(last, 2);
    QVERIFY(prev->isEnabled());
    QVERIFY(!next->isEnabled());
    m_window->slot_selectPrevDocument();
    QVERIFY(m_window->selectedRowRange(first, last));
    QCOMPARE(first, 1);

    // Clicks: column 0 does nothing; column 2 selects the row alone and opens the panel.
    m_window->showDetailView(false);
    QVERIFY(child<QWidget>(m_window->toolbar(), "btn_edit")->isEnabled());
    m_window->slot_tableItemActivated(m_window->proxy()->index(0, 0));
    QVERIFY(!m_window->isDetailViewVisible());
    m_window->slot_tableItemActivated(m_window->proxy()->index(2, 2));
    QVERIFY(m_window->isDetailViewVisible());
    QCOMPARE(m_window->selectedDocuments(), QList<DcDocument*> { rowDocument(2) });

    // While linking, a click in the link column belongs to the link cell.
    DcDocument* reference = addDocument(*m_core, 7, QStringLiteral("Spende 2024"));
    m_core->docManager()->storage();
    QVERIFY(m_core->setReferenceFromJson(referenceJson(reference, QStringLiteral("Spende"))));
    QCOMPARE(m_core->referenceState(), 2);
    m_window->showDetailView(false);
    m_window->slot_tableItemActivated(m_window->proxy()->index(1, 1));
    QVERIFY(!m_window->isDetailViewVisible());
    m_core->clearReference(false);
    m_window->slot_tableItemActivated(m_window->proxy()->index(1, 1));
    QVERIFY(m_window->isDetailViewVisible());

    // One row: both buttons are disabled.
    m_window->slot_startSearch(QStringLiteral("B"));
    QCOMPARE(m_window->proxy()->rowCount(), 1);
    m_window->selectRow(0);
    QVERIFY(!prev->isEnabled());
    QVERIFY(!next->isEnabled());
}

void TestBMMainWindow::dateTipStaysWithItsReceipt()
{
    DcDocBeleg* first = addReceipt(*m_core, QStringLiteral("A"));
    first->setBelegDate(QDate(2024, 3, 1));
    DcDocBeleg* second = addReceipt(*m_core, QStringLiteral("B"));
    second->setBelegDate(QDate(2024, 5, 1));
    m_core->docManager()->storage();
    makeWindow();
    m_window->setCurrentPage(1);
    m_window->slot_selectNextDocument();
    QCOMPARE(m_window->selectedDocuments(), QList<DcDocument*> { first });
    BMDetailView* detail = m_window->detailView();
    auto* date = child<QIVDateEdit>(detail->page(3), "dateEdit_datum");
    auto* dateLine = date->findChild<QLineEdit*>();
    dateLine->setFocus();
    dateLine->selectAll();
    QTest::keyClicks(dateLine, QStringLiteral("31.02.2025"));
    // Straight to the next receipt: the typing ends there, and the receipt stays shown with the tip
    // over its own date, which is kept.
    QWidget* nextButton = child<QWidget>(detail, "pushButton_nextDocument");
    QTest::mouseClick(nextButton, Qt::LeftButton);
    QCOMPARE(m_window->selectedDocuments(), QList<DcDocument*> { first });
    QCOMPARE(dateLine->text(), QStringLiteral("01.03.2024"));
    QCOMPARE(first->belegDate(), QDate(2024, 3, 1));
    const QString hint = date->rejectedTextHint();
    QVERIFY(hint.contains(QStringLiteral("„31.02.2025“ ist kein gültiges Datum")));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint);
    // The next click goes on; the tip was about the first receipt's date: none over the second one.
    QTest::mouseClick(nextButton, Qt::LeftButton);
    QCOMPARE(m_window->selectedDocuments(), QList<DcDocument*> { second });
    QCOMPARE(dateLine->text(), QStringLiteral("01.05.2024"));
    QCOMPARE(first->belegDate(), QDate(2024, 3, 1));
    QVERIFY(!QToolTip::isVisible());
    QVERIFY(date->rejectedTextHint().isEmpty());

    // The same on the way back, and a date that is one goes back at once.
    dateLine->setFocus();
    dateLine->selectAll();
    QTest::keyClicks(dateLine, QStringLiteral("gestern"));
    QWidget* prevButton = child<QWidget>(detail, "pushButton_prevDocument");
    QTest::mouseClick(prevButton, Qt::LeftButton);
    QCOMPARE(m_window->selectedDocuments(), QList<DcDocument*> { second });
    QTRY_VERIFY(QToolTip::isVisible());
    dateLine->selectAll();
    QTest::keyClicks(dateLine, QStringLiteral("2.5.24"));
    QTest::mouseClick(prevButton, Qt::LeftButton);
    QCOMPARE(m_window->selectedDocuments(), QList<DcDocument*> { first });
    QCOMPARE(second->belegDate(), QDate(2024, 5, 2));
    QVERIFY(!QToolTip::isVisible());
    QVERIFY(date->rejectedTextHint().isEmpty());
    QToolTip::hideText();
}

void TestBMMainWindow::dateNotTakenKeepsTheUser_data()
{
    QTest::addColumn<LeaveRoad>("road");
    // The answer to the close's question; 0 for the roads that ask nothing.
    QTest::addColumn<int>("answer");
    // The question comes up as a box on the screen, which takes the focus while it is up.
    QTest::addColumn<bool>("onScreen");

    QTest::newRow("click on another row") << RowClick << 0 << false;
    QTest::newRow("second row's check box") << SecondCheckBox << 0 << false;
    QTest::newRow("select-all box") << SelectAllBox << 0 << false;
    QTest::newRow("Detailansicht schließen") << CloseDetails << 0 << false;
    QTest::newRow("start page") << StartPage << 0 << false;
    QTest::newRow("Neuer Beleg") << NewReceipt << 0 << false;
    QTest::newRow("settings dialog") << OpenSettings << 0 << false;
    QTest::newRow("Löschen, keep") << DeleteReceipt << int(CrossPlatformApi::answerNo) << false;
    QTest::newRow("Löschen, delete") << DeleteReceipt << int(CrossPlatformApi::answerYes) << false;
    QTest::newRow("close cross, stay") << CloseWindow << int(CrossPlatformApi::answerNo) << false;
    QTest::newRow("close cross, close") << CloseWindow << int(CrossPlatformApi::answerYes) << false;
    QTest::newRow("Escape, stay") << EscapeKey << int(CrossPlatformApi::answerNo) << false;
    QTest::newRow("category filter") << CategoryFilter << 0 << false;
    QTest::newRow("linked-with list") << LinkedWithList << 0 << false;
    QTest::newRow("search field") << SearchField << 0 << false;
    QTest::newRow("Belege ohne Datum") << WithoutDate << 0 << false;
    QTest::newRow("date filter") << DateFilter << 0 << false;
    QTest::newRow("Bearbeiten after Vorheriger Beleg") << EditAfterNeighbour << 0 << false;
    QTest::newRow("Bearbeiten after a row click") << EditAfterRowClick << 0 << false;
    QTest::newRow("Löschen, keep, box on screen") << DeleteReceipt << int(CrossPlatformApi::answerNo) << true;
    QTest::newRow("Drucken") << Print << 0 << false;
}

void TestBMMainWindow::dateNotTakenKeepsTheUser()
{
    QFETCH(LeaveRoad, road);
    QFETCH(int, answer);
    QFETCH(bool, onScreen);

    DcDocBeleg* first = addReceipt(*m_core, QStringLiteral("A"));
    first->setBelegDate(QDate(2024, 3, 1));
    DcDocBeleg* second = addReceipt(*m_core, QStringLiteral("B"));
    second->setBelegDate(QDate(2024, 5, 1));
    DcDocBeleg* third = addReceipt(*m_core, QStringLiteral("C"));
    // "Ohne Kategorie", "Verknüpft mit" the second tax case, the search for "B" and the dates from
    // April on leave the second receipt alone in the table; "Belege ohne Datum" the third one.
    DcDocument* doctor = addDocument(*m_core, 1, QStringLiteral("Arzt"));
    first->link(doctor, true, false);
    third->link(doctor, true, false);
    first->link(addDocument(*m_core, DcDocument::DocTypeSteuerfall, QStringLiteral("Steuer 2023")), true, false);
    second->link(addDocument(*m_core, DcDocument::DocTypeSteuerfall, QStringLiteral("Steuer 2024")), true, false);
    m_core->docManager()->storage();
    makeWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_window->setCurrentPage(1);
    if (road == DateFilter) {
        m_window->filter()->setDateFrom(QDate(2024, 4, 1));
        m_window->filter()->setDateTo(QDate(2024, 12, 31));
    }
    FilterPanel* filterPanel = m_window->filterPanel();
    const bool panelRoad
        = road == CategoryFilter || road == LinkedWithList || road == WithoutDate || road == DateFilter;
    // The roads that take the receipt out of the table, and the receipt they leave in it.
    const bool dropsOut = panelRoad || road == SearchField;
    DcDocBeleg* left = road == WithoutDate ? third : second;
    const char* filterBox = road == CategoryFilter ? "checkBox_noKategorie"
        : road == LinkedWithList                   ? "checkBox_verknuepftMit"
        : road == WithoutDate                      ? "checkBox_withoutDate"
                                                   : "checkBox_dateRange";
    const char* filterTab = road == CategoryFilter ? "pushButton_kategorien"
        : road == LinkedWithList                   ? "pushButton_weitere"
                                                   : "pushButton_datum";
    // Beside the detail panel the filter shows one tab at a time.
    const auto showFilterBox = [&]() {
        if (auto* tab = child<QWidget>(filterPanel, filterTab); tab->isVisible())
            QTest::mouseClick(tab, Qt::LeftButton);
        QTRY_VERIFY(child<QWidget>(filterPanel, filterBox)->isVisible());
    };
    if (panelRoad) {
        filterPanel->setPanelOpen(true);
        if (road == LinkedWithList) {
            // Only the first tax case's receipt is in the table.
            showFilterBox();
            auto* taxCases = child<QComboBox>(filterPanel, "comboBox_verknuepftMit");
            taxCases->setCurrentIndex(taxCases->findText(QStringLiteral("Steuer 2023")));
            QTest::mouseClick(child<QWidget>(filterPanel, filterBox), Qt::LeftButton, {}, QPoint(5, 5));
            QCOMPARE(m_window->proxy()->rowCount(), 1);
        }
    }
    QTableView* table = m_window->table();
    const auto clickCell = [&](int row, int column) {
        const QRect cell = table->visualRect(m_window->proxy()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    };
    BMDetailView* detail = m_window->detailView();
    if (road == Print) {
        const QString pdf = m_sandbox.filePath(QStringLiteral("in/a.pdf"));
        QVERIFY(writePdf(pdf, 1));
        QVERIFY(m_window->importFile(first, pdf));
        QFile::remove(m_sandbox.filePath(QStringLiteral("druck.pdf")));
    }
    m_window->slot_selectNextDocument();
    if (road == EditAfterNeighbour || road == EditAfterRowClick) {
        // The panel goes on from the second receipt to the first one.
        m_window->slot_selectNextDocument();
        QCOMPARE(m_window->selectedDocuments(), QList<DcDocument*> { second });
        if (road == EditAfterNeighbour)
            QTest::mouseClick(child<QWidget>(detail, "pushButton_prevDocument"), Qt::LeftButton);
        else
            clickCell(0, DcDocViewModel::NameColumn);
        QVERIFY(m_window->isDetailViewVisible());
    }
    QCOMPARE(m_window->selectedDocuments(), QList<DcDocument*> { first });
    if (panelRoad)
        showFilterBox();
    const int rowsBefore = m_window->proxy()->rowCount();
    auto* date = child<QIVDateEdit>(detail->page(3), "dateEdit_datum");
    auto* dateLine = date->findChild<QLineEdit*>();
    auto* number = child<QLineEdit>(detail->page(3), "lineEdit_belegNummer");
    number->setFocus();
    QTest::keyClicks(number, QStringLiteral("R-7"));
    dateLine->setFocus();
    dateLine->selectAll();
    QTest::keyClicks(dateLine, QStringLiteral("31.02.2025"));

    QSignalSpy finished(m_window, &QDialog::finished);
    MessageBoxAnswerer answers;
    if (answer)
        answers.answerNext(answer);
    // The second try at deleting deletes.
    if (road == DeleteReceipt)
        answers.answerNext(CrossPlatformApi::answerYes);
    // Boxes on the screen, answered there, instead of the answers above.
    std::optional<BoxesOnScreen> boxesOnScreen;
    if (onScreen) {
        boxesOnScreen.emplace();
        boxesOnScreen->answerNext(answer == CrossPlatformApi::answerYes ? QMessageBox::Yes : QMessageBox::No);
        if (road == DeleteReceipt)
            boxesOnScreen->answerNext(QMessageBox::Yes);
    }
    const auto boxCount = [&]() { return onScreen ? int(boxesOnScreen->titles().size()) : answers.count(); };
    const auto lastCaption = [&]() { return onScreen ? boxesOnScreen->titles().last() : answers.last().caption; };
    int settingsShown = 0;
    // The click that takes the focus from the field ends the typing there.
    const auto leave = [&]() {
        switch (road) {
        case RowClick:
            clickCell(1, DcDocViewModel::NameColumn);
            break;
        case SecondCheckBox:
            clickCell(1, DcViewModelBeleg::SelectColumn);
            break;
        case SelectAllBox: {
            QHeaderView* header = table->horizontalHeader();
            const int middle = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(middle, header->height() / 2));
            break;
        }
        case CloseDetails:
            QTest::mouseClick(child<QWidget>(detail, "pushButton_detailsClose"), Qt::LeftButton);
            break;
        case StartPage:
            QTest::mouseClick(child<QWidget>(m_window->infobar(), "pushButton_home"), Qt::LeftButton);
            break;
        case NewReceipt:
            QTest::mouseClick(child<QWidget>(m_window->toolbar(), "btn_new"), Qt::LeftButton);
            break;
        case OpenSettings:
            // The dialog closes as soon as it is up.
            QTimer::singleShot(0, m_window, [&settingsShown]() {
                if (auto* dialog = qobject_cast<BMSettingsDialog*>(QApplication::activeModalWidget())) {
                    ++settingsShown;
                    dialog->reject();
                }
            });
            QTest::mouseClick(child<QWidget>(m_window->infobar(), "pushButton_settings"), Qt::LeftButton);
            break;
        case DeleteReceipt:
            QTest::mouseClick(child<QWidget>(m_window->toolbar(), "btn_delete"), Qt::LeftButton);
            break;
        case CloseWindow:
            m_window->windowHandle()->close();
            break;
        case EscapeKey:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            break;
        case CategoryFilter:
        case WithoutDate:
        case DateFilter:
            QTest::mouseClick(child<QWidget>(filterPanel, filterBox), Qt::LeftButton, {}, QPoint(5, 5));
            break;
        case LinkedWithList: {
            // The list opens with a click and is chosen from by the keys.
            auto* taxCases = child<QComboBox>(filterPanel, "comboBox_verknuepftMit");
            QTest::mouseClick(taxCases, Qt::LeftButton);
            QTRY_VERIFY(taxCases->view()->isVisible());
            // The list stays open while the user looks: the program's queued calls run meanwhile.
            QCoreApplication::processEvents();
            QAbstractItemView* list = taxCases->view();
            list->setCurrentIndex(
                list->model()->index(taxCases->findText(QStringLiteral("Steuer 2024")), taxCases->modelColumn()));
            QTest::keyClick(list, Qt::Key_Return);
            QTRY_VERIFY(!taxCases->view()->isVisible());
            break;
        }
        case SearchField: {
            auto* search = child<QLineEdit>(m_window->infobar(), "lineEdit_suche");
            QTest::mouseClick(search, Qt::LeftButton);
            QTest::keyClicks(search, QStringLiteral("B"));
            QTRY_COMPARE(m_window->proxy()->rowCount(), 1);
            break;
        }
        case EditAfterNeighbour:
        case EditAfterRowClick: {
            // Under the open panel the button stays off whatever the selection did before: a click
            // on it changes nothing.
            auto* edit = child<QWidget>(m_window->toolbar(), "btn_edit");
            QVERIFY(!edit->isEnabled());
            const QString shown = dateLine->text();
            QTest::mouseClick(edit, Qt::LeftButton);
            QCOMPARE(dateLine->text(), shown);
            QVERIFY(m_window->isDetailViewVisible());
            // The command behind it stops at the gate all the same.
            Q_EMIT m_window->toolbar()->belegEdit();
            break;
        }
        case Print:
            QTest::mouseClick(child<QWidget>(m_window->toolbar(), "btn_print"), Qt::LeftButton);
            break;
        }
    };
    leave();
    QVERIFY(!QTest::currentTestFailed());
    const QString hint = QStringLiteral("<p>„31.02.2025“ ist kein gültiges Datum und wurde nicht übernommen. Bitte "
                                        "geben Sie das Datum als TT.MM.JJJJ ein, z.B. 24.12.2025.</p>");
    const bool asksToClose = road == CloseWindow || road == EscapeKey;
    QCOMPARE(boxCount(), asksToClose || road == DeleteReceipt ? 1 : 0);
    if (asksToClose) {
        QCOMPARE(answers.last().caption, QStringLiteral("Änderungen nicht gespeichert"));
        QCOMPARE(answers.last().text, BMMessage::closeWithoutTypedTextText(hint));
        QCOMPARE(answers.last().defaultAnswer, int(CrossPlatformApi::answerNo));
        QCOMPARE(answers.last().owner.data(), m_window);
    }
    if (road == DeleteReceipt)
        QCOMPARE(lastCaption(), QStringLiteral("Löschen bestätigen"));
    if (road == Print) {
        // The receipt's file was printed, and the page is as it was: the typed text still waits in
        // its field, untouched by asking whether it waits, without a tip.
        QPdfDocument printed;
        QCOMPARE(printed.load(m_sandbox.filePath(QStringLiteral("druck.pdf"))), QPdfDocument::Error::None);
        QCOMPARE(printed.pageCount(), 1);
        QVERIFY(detail->typingWaits());
        QCOMPARE(dateLine->text(), QStringLiteral("31.02.2025"));
        QVERIFY(date->rejectedTextHint().isEmpty());
        QCOMPARE(QApplication::focusWidget(), dateLine);
        QCOMPARE(detail->shownDocuments(), QList<DcDocument*> { first });
        QCoreApplication::processEvents();
        QVERIFY(!QToolTip::isVisible());
        return;
    }
    if (answer == CrossPlatformApi::answerYes) {
        if (road == CloseWindow) {
            QVERIFY(!m_window->isVisible());
            QCOMPARE(first->belegDate(), QDate(2024, 3, 1));
        }
        // A deleted receipt takes the typed date with it: no tip about it comes up anywhere.
        if (road == DeleteReceipt) {
            QCOMPARE(m_window->proxy()->rowCount(), rowsBefore - 1);
            QVERIFY(!m_window->isDetailViewVisible());
            QVERIFY(!detail->typingWaits());
            QCoreApplication::processEvents();
            QVERIFY(!QToolTip::isVisible());
        }
        QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT number FROM BmDoc_Beleg WHERE name = 'A'")),
            QVariant(QStringLiteral("R-7")));
        return;
    }

    // The other edits are stored either way; the stored date is kept. A filter that took the receipt
    // out of the table leaves nothing selected; nothing else changed the rows or the selection.
    QCOMPARE(first->belegDate(), QDate(2024, 3, 1));
    QVERIFY(m_window->isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(m_window->currentPage(), 1);
    QCOMPARE(m_window->selectedDocuments(), dropsOut ? QList<DcDocument*>() : QList<DcDocument*> { first });
    if (!dropsOut)
        QCOMPARE(m_window->proxy()->rowCount(), rowsBefore);
    // The click never reached the row: it is not the current one.
    QVERIFY(table->currentIndex().row() != 1);
    QVERIFY(!m_window->mainTable()->header()->isChecked());
    QCOMPARE(settingsShown, 0);
    if (road == SearchField) {
        // The tip came up under the field as the click went into the search field, and the user typed
        // on: the search closes the detail panel as it does without a typed date, and the tip does not
        // stay where the field was (left alone it would, for more than ten seconds).
        QVERIFY(!m_window->isDetailViewVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 5000);
    } else {
        // The user stays on the receipt, with the tip over its date field.
        QVERIFY(m_window->isDetailViewVisible());
        QCOMPARE(detail->shownDocuments(), QList<DcDocument*> { first });
        QCOMPARE(dateLine->text(), QStringLiteral("01.03.2024"));
        QCOMPARE(date->rejectedTextHint(), hint);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), hint);
        // The field takes the keys, also after a box on the screen closed, where no window manager
        // hands them back to the window, and what the user types replaces the date given back.
        QCOMPARE(QApplication::focusWidget(), dateLine);
        QTest::keyClicks(dateLine, QStringLiteral("01.03.2024"));
        QCOMPARE(dateLine->text(), QStringLiteral("01.03.2024"));
    }

    // The next try goes on, without a question; after a filter, a click on the row left.
    if (dropsOut) {
        QCOMPARE(m_window->proxy()->rowCount(), 1);
        clickCell(0, DcDocViewModel::NameColumn);
    } else {
        leave();
    }
    QCOMPARE(boxCount(), asksToClose ? 1 : road == DeleteReceipt ? 2 : 0);
    if (road == DeleteReceipt) {
        QCOMPARE(m_window->proxy()->rowCount(), rowsBefore - 1);
        QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT deleteState FROM BmDoc_Beleg WHERE name = 'A'")),
            QVariant(1));
        QToolTip::hideText();
        return;
    }
    QCOMPARE(first->belegDate(), QDate(2024, 3, 1));
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT number FROM BmDoc_Beleg WHERE name = 'A'")),
        QVariant(QStringLiteral("R-7")));
    switch (road) {
    case RowClick:
    case CategoryFilter:
    case LinkedWithList:
    case SearchField:
    case WithoutDate:
    case DateFilter:
        QCOMPARE(m_window->selectedDocuments(), QList<DcDocument*> { left });
        QCOMPARE(dateLine->text(), left->belegDate().toString(QStringLiteral("dd.MM.yyyy")));
        QVERIFY(date->rejectedTextHint().isEmpty());
        break;
    case SecondCheckBox:
        QCOMPARE(m_window->selectedDocuments(), (QList<DcDocument*> { first, second }));
        QCOMPARE(detail->shownDocuments(), (QList<DcDocument*> { first, second }));
        break;
    case SelectAllBox:
        QCOMPARE(m_window->selectedDocuments().size(), 3);
        QVERIFY(m_window->mainTable()->header()->isChecked());
        break;
    case NewReceipt:
        QCOMPARE(m_window->proxy()->rowCount(), rowsBefore + 1);
        QCOMPARE(detail->shownDocuments().size(), 1);
        QVERIFY(detail->shownDocuments().first()->isUntouchedNew());
        break;
    case OpenSettings:
        QCOMPARE(settingsShown, 1);
        QCOMPARE(detail->shownDocuments(), QList<DcDocument*> { first });
        break;
    case CloseDetails:
    case EditAfterNeighbour:
    case EditAfterRowClick:
        QVERIFY(!m_window->isDetailViewVisible());
        QCOMPARE(m_window->selectedDocuments(), QList<DcDocument*> { first });
        break;
    case StartPage:
        QVERIFY(!m_window->isDetailViewVisible());
        QCOMPARE(m_window->currentPage(), 0);
        break;
    case CloseWindow:
        QVERIFY(!m_window->isVisible());
        break;
    case EscapeKey:
        QVERIFY(!m_window->isVisible());
        QCOMPARE(finished.count(), 1);
        break;
    case DeleteReceipt:
    case Print:
        break;
    }
    QToolTip::hideText();
}

void TestBMMainWindow::closeStoresWidthAndCommitsEdits()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    m_core->docManager()->storage();
    makeWindow();
    m_window->setCurrentPage(1);
    m_window->table()->resize(1200, 300);
    QTRY_VERIFY(!m_window->mainTable()->isCompact());
    m_window->table()->setColumnWidth(2, 345);
    m_window->selectDocument(receipt);
    m_window->showDetailView(true);
    m_window->filter()->setSearchTerm(QStringLiteral("Beleg"));
    auto* amount = m_window->detailView()->page(3)->findChild<QLineEdit*>(QStringLiteral("lineEdit_betrag"));
    amount->setText(QStringLiteral("42,10"));

    // Compact when closed: the width from before counts.
    m_window->table()->resize(400, 300);
    QTRY_VERIFY(m_window->mainTable()->isCompact());
    m_window->close();
    QCOMPARE(m_core->settings()->value(BmSettings::ColumnNameWidth).toInt(), 345);
    QVERIFY(!m_window->isDetailViewVisible());
    QVERIFY(m_window->filter()->searchTerm().isEmpty());
    QVERIFY(m_window->selectedDocuments().isEmpty());
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT amount FROM BmDoc_Beleg")).toDouble(), 42.1);
}

void TestBMMainWindow::twoReceiptManagers()
{
    makeWindow();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("BelegManager"));
    auto* hint = child<QLabel>(m_window->startscreen(), "m_labelHint");
    QVERIFY(hint->isHidden());
    {
        auto otherCore = openCore(m_folder + QStringLiteral("/zweiter"));
        QVERIFY(otherCore);
        auto* other = new BMMainWindow(otherCore.get(), m_parent.get());
        QCOMPARE(other->windowTitle(), QStringLiteral("BelegManager - anderer Belegmanager bereits geöffnet"));
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(m_window, &activate);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("BelegManager - anderer Belegmanager bereits geöffnet"));
        QVERIFY(!hint->isHidden());
        otherCore.reset();
        delete other;
    }
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(m_window, &activate);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("BelegManager"));
    QVERIFY(hint->isHidden());
}

void TestBMMainWindow::newReceipt()
{
    addReceipt(*m_core, QStringLiteral("Aaa alt"));
    m_core->docManager()->storage();
    makeWindow();
    MessageBoxAnswerer answers;
    m_window->slot_startscreenNeuerBeleg();
    QCOMPARE(answers.count(), 0);
    QCOMPARE(m_window->currentPage(), 1);
    DcDocument* created = m_window->selectedDocuments().value(0);
    QVERIFY(created && created->isUntouchedNew());
    QCOMPARE(created->name(), QStringLiteral("Neuer Beleg"));
    QCOMPARE(rowDocument(0), created);
    QVERIFY(m_window->isDetailViewVisible());

    // Again without editing: the question; No selects the untouched receipt again.
    answers.answerNext(CrossPlatformApi::answerNo);
    m_window->slot_belegNeuEiner();
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Neuer Beleg"));
    QCOMPARE(answers.last().icon, CrossPlatformApi::styleIconQuestion);
    QCOMPARE(answers.last().buttons, (QList<int> { CrossPlatformApi::answerYes, CrossPlatformApi::answerNo }));
    QCOMPARE(answers.last().owner.data(), m_window);
    QCOMPARE(m_window->proxy()->rowCount(), 2);
    QCOMPARE(m_window->selectedDocuments().value(0), created);
    answers.answerNext(CrossPlatformApi::answerYes);
    m_window->slot_belegNeuEiner();
    QCOMPARE(m_window->proxy()->rowCount(), 3);
    QVERIFY(m_window->selectedDocuments().value(0) != created);
}

void TestBMMainWindow::importFiles()
{
    makeWindow();
    const QString png = m_sandbox.filePath(QStringLiteral("in/Foto vom Arzt.png"));
    const QString jpg = m_sandbox.filePath(QStringLiteral("in/Tankstelle.2024.jpg"));
    const QString pdf = m_sandbox.filePath(QStringLiteral("in/Rechnung.pdf"));
    const QString broken = m_sandbox.filePath(QStringLiteral("in/x.png"));
    QVERIFY(writeImage(png));
    QVERIFY(writeImage(jpg, QSize(30, 50), "JPG"));
    QVERIFY(writePdf(pdf, 2));
    QVERIFY(writeBytes(broken, "garbage"));
    // A picture whose name says PDF.
    const QString photoAsPdf = m_sandbox.filePath(QStringLiteral("in/Foto.pdf"));
    QVERIFY(writeImage(photoAsPdf, QSize(30, 50), "PNG"));
    MessageBoxAnswerer answers;
    m_chosenFiles = { png, broken, jpg, pdf, photoAsPdf };
    m_window->slot_startscreenNeueBelege();
    // Each file that could not be taken says why, and leaves no receipt behind.
    QCOMPARE(answers.count(), 2);
    const QString failed = QStringLiteral("Es ist ein Fehler beim Erzeugen des Beleg Dokuments aufgetreten.\n");
    QCOMPARE(answers.boxes().at(0).text,
        failed + QStringLiteral("Die Datei \"x.png\" ist weder ein lesbares Bild noch eine PDF-Datei."));
    QVERIFY2(answers.boxes().at(1).text.startsWith(failed
                 + QStringLiteral("Die Datei \"Foto.pdf\" ist keine PDF-Datei, obwohl ihr Name auf \".pdf\" "
                                  "endet: sie enthält ein Bild.")),
        qPrintable(answers.boxes().at(1).text));
    QCOMPARE(m_window->proxy()->rowCount(), 3);
    m_core->docManager()->storage();
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT COUNT(*) FROM BmDoc_Beleg")).toInt(), 3);
    QStringList names;
    for (int row = 0; row < 3; ++row) {
        DcDocument* receipt = rowDocument(row);
        names.append(receipt->name());
        const QList<DcDocument*> files = receipt->linkedDocuments(4);
        QCOMPARE(files.size(), 1);
        auto* asset = static_cast<DcDocAsset*>(files.first());
        QCOMPARE(asset->name(), receipt->name());
        QVERIFY(asset->filePath().startsWith(m_folder));
        QCOMPARE(QFileInfo(asset->filePath()).suffix(), QStringLiteral("pdf"));
    }
    names.sort();
    QCOMPARE(names, (QStringList { "Foto vom Arzt", "Rechnung", "Tankstelle.2024" }));
    QCOMPARE(m_window->selectedDocuments().value(0)->name(), QStringLiteral("Rechnung"));
    QVERIFY(m_window->isDetailViewVisible());
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT COUNT(*) FROM BmDoc_Asset")).toInt(), 3);

    // Cancelling the progress keeps the receipt being imported and no more.
    ReceiptsFixture::whenModal<QProgressDialog>([](QProgressDialog* progress) { progress->cancel(); });
    m_chosenFiles = { png, jpg, pdf };
    m_window->slot_belegNeuMehrereAction();
    QCOMPARE(m_window->proxy()->rowCount(), 4);
}

void TestBMMainWindow::deleteReceipts()
{
    for (const char* name : { "A", "B", "C", "D", "E" })
        addReceipt(*m_core, QString::fromLatin1(name));
    m_core->docManager()->storage();
    makeWindow();
    m_window->setCurrentPage(1);
    MessageBoxAnswerer answers;
    for (int row : { 1, 2, 3 })
        m_window->proxy()->setRowSelected(row, true);
    answers.answerNext(CrossPlatformApi::answerNo);
    m_window->slot_belegLoeschen();
    QCOMPARE(answers.last().text, QStringLiteral("Es wurden 3 Belege selektiert, möchten Sie diese wirklich löschen?"));
    // A question on the window whose Enter deletes nothing.
    QCOMPARE(answers.last().icon, CrossPlatformApi::styleIconQuestion);
    QCOMPARE(answers.last().buttons, (QList<int> { CrossPlatformApi::answerYes, CrossPlatformApi::answerNo }));
    QCOMPARE(answers.last().defaultAnswer, 0);
    QCOMPARE(answers.last().owner.data(), m_window);
    QCOMPARE(m_window->proxy()->rowCount(), 5);
    answers.answerNext(CrossPlatformApi::answerYes);
    m_window->slot_belegLoeschen();
    QCOMPARE(m_window->proxy()->rowCount(), 2);
    QCOMPARE(
        sqlColumn(databaseFile(), QStringLiteral("SELECT name FROM BmDoc_Beleg WHERE deleteState = 1 ORDER BY name")),
        (QStringList { "B", "C", "D" }));
    // The row at the noted position (now "E") is selected.
    QCOMPARE(m_window->selectedDocuments().value(0)->name(), QStringLiteral("E"));

    // The last row: the row above is selected afterwards.
    answers.answerNext(CrossPlatformApi::answerYes);
    m_window->slot_belegLoeschen();
    QCOMPARE(
        answers.last().text, QStringLiteral("Es wurde ein Beleg ausgewählt, möchten Sie diesen wirklich löschen?"));
    QCOMPARE(m_window->selectedDocuments().value(0)->name(), QStringLiteral("A"));

    // The only row: no selection, panel closed.
    m_window->showDetailView(true);
    answers.answerNext(CrossPlatformApi::answerYes);
    m_window->slot_belegLoeschen();
    QVERIFY(m_window->selectedDocuments().isEmpty());
    QVERIFY(!m_window->isDetailViewVisible());
    QCOMPARE(child<QLabel>(m_window->infobar(), "label_infoText1")->text(), QStringLiteral(" | MEINE BELEGE  (0)"));
}

void TestBMMainWindow::printAndExport()
{
    DcDocBeleg* three = addReceipt(*m_core, QStringLiteral("Drei"));
    DcDocBeleg* one = addReceipt(*m_core, QStringLiteral("Eins"));
    DcDocBeleg* none = addReceipt(*m_core, QStringLiteral("Ohne"));
    DcDocBeleg* huge = addReceipt(*m_core, QStringLiteral("Riesig"));
    m_core->docManager()->storage();
    makeWindow();
    m_window->setCurrentPage(1);
    const QString pdf3 = m_sandbox.filePath(QStringLiteral("in/drei.pdf"));
    const QString pdf1 = m_sandbox.filePath(QStringLiteral("in/eins.pdf"));
    QVERIFY(writePdf(pdf3, 3));
    QVERIFY(writePdf(pdf1, 1));
    m_window->importFile(three, pdf3);
    m_window->importFile(one, pdf1);
    three->linkedDocuments(4).first()->setName(QStringLiteral("a/b"));
    m_core->docManager()->storage();

    MessageBoxAnswerer answers;
    m_window->selectDocument(none);
    m_window->slot_belegDrucken();
    QCOMPARE(answers.last().caption, QStringLiteral("Belege drucken"));
    m_window->slot_belegExportieren();
    QCOMPARE(answers.last().caption, QStringLiteral("Belege exportieren"));
    QCOMPARE(answers.last().icon, CrossPlatformApi::styleIconInformation);
    QCOMPARE(answers.last().buttons, QList<int> { CrossPlatformApi::answerOk });
    QCOMPARE(answers.last().owner.data(), m_window);

    m_window->selectDocuments({ three, one });
    m_window->slot_belegDrucken();
    QVERIFY(!m_offeredPageRange);
    QCOMPARE(m_presetTo, 4);
    QPdfDocument printed;
    QCOMPARE(printed.load(m_sandbox.filePath(QStringLiteral("druck.pdf"))), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 4);

    m_chosenFolder = m_sandbox.filePath(QStringLiteral("export"));
    QVERIFY(QDir().mkpath(m_chosenFolder));
    // A file named after the imported file keeps its one suffix.
    one->linkedDocuments(4).first()->setName(QStringLiteral("eins.pdf"));
    answers.clear();
    m_window->slot_belegExportieren();
    QVERIFY(QFile::exists(m_chosenFolder + QStringLiteral("/a_b.pdf")));
    QVERIFY(QFile::exists(m_chosenFolder + QStringLiteral("/eins.pdf")));
    QCOMPARE(QDir(m_chosenFolder).entryList(QDir::Files).size(), 2);
    QVERIFY(m_window->selectedDocuments().isEmpty());
    // As the files arrived, nothing is said.
    QCOMPARE(answers.count(), 0);

    // A folder that went away meanwhile (an unplugged drive): the user learns that nothing arrived.
    m_window->selectDocuments({ three, one });
    m_chosenFolder = m_sandbox.filePath(QStringLiteral("ausgesteckt/Export"));
    m_window->slot_belegExportieren();
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Belege exportieren"));
    QCOMPARE(answers.last().text,
        QStringLiteral("2 von 2 Dokumenten konnten nicht in das Verzeichnis \"%1\" kopiert werden.")
            .arg(QDir::toNativeSeparators(m_chosenFolder)));
    QCOMPARE(answers.last().style, BMMessage::Warning);

    // One document: singular; one of two: the verb follows the one that failed.
    m_window->selectDocuments({ one });
    m_window->slot_belegExportieren();
    QCOMPARE(answers.count(), 2);
    QCOMPARE(answers.last().text,
        QStringLiteral("1 von 1 Dokument konnte nicht in das Verzeichnis \"%1\" kopiert werden.")
            .arg(QDir::toNativeSeparators(m_chosenFolder)));
    auto* oneFile = qobject_cast<DcDocAsset*>(one->linkedDocuments(4).first());
    QVERIFY(QFile::remove(oneFile->filePath()));
    m_chosenFolder = m_sandbox.filePath(QStringLiteral("export2"));
    QVERIFY(QDir().mkpath(m_chosenFolder));
    m_window->selectDocuments({ three, one });
    m_window->slot_belegExportieren();
    QCOMPARE(answers.count(), 3);
    QCOMPARE(answers.last().text,
        QStringLiteral("1 von 2 Dokumenten konnte nicht in das Verzeichnis \"%1\" kopiert werden.")
            .arg(QDir::toNativeSeparators(m_chosenFolder)));
    QVERIFY(QFile::exists(m_chosenFolder + QStringLiteral("/a_b.pdf")));

    // A file whose picture is beyond what can be held (stored as it came, not through the import) is
    // printed as an empty page, and the user learns why, with the picture's size.
    const QString hugeScan = BmSettings::privateTempDir() + QStringLiteral("/riesig.jpg");
    QVERIFY(ScannedPicture::writeJpegClaiming(hugeScan, QSize(40000, 30000)));
    bool saved = false;
    QString errorText;
    QVERIFY(
        attachImportedPdf(m_core->docManager(), huge, hugeScan, QStringLiteral("riesig"), hugeScan, saved, errorText));
    m_window->selectDocuments({ huge });
    m_window->slot_belegDrucken();
    QCOMPARE(answers.count(), 4);
    QCOMPARE(answers.last().caption, QStringLiteral("Belege drucken"));
    QCOMPARE(answers.last().style, BMMessage::Warning);
    QVERIFY2(answers.last().text.contains(QStringLiteral("enthält ein Bild von 40000 × 30000 Bildpunkten; das ist zu "
                                                         "groß")),
        qPrintable(answers.last().text));
    // With what to do, as the import says it.
    QVERIFY2(answers.last().text.contains(QStringLiteral("Scannen Sie den Beleg mit einer geringeren Auflösung")),
        qPrintable(answers.last().text));
    QVERIFY2(answers.last().text.endsWith(QStringLiteral("\nDiese Seite bleibt im Ausdruck leer.")),
        qPrintable(answers.last().text));
    QCOMPARE(printed.load(m_sandbox.filePath(QStringLiteral("druck.pdf"))), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 1);

    // Beside it a file none of whose pictures can be read for what it costs (an icon that tells its size
    // only when it is read): the box tells the page left empty and the file, each as what it is.
    DcDocBeleg* icon = addReceipt(*m_core, QStringLiteral("Symbol"));
    const QString icns = BmSettings::privateTempDir() + QStringLiteral("/symbol.icns");
    {
        QFile file(icns);
        const QByteArray bytes = ScannedPicture::icns(ScannedPicture::pngClaiming(QSize(64, 64)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    QVERIFY(attachImportedPdf(m_core->docManager(), icon, icns, QStringLiteral("symbol"), icns, saved, errorText));
    m_window->selectDocuments({ huge, icon });
    m_window->slot_belegDrucken();
    QCOMPARE(answers.count(), 5);
    const QStringList lines = answers.last().text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(0).contains(QStringLiteral("40000 × 30000")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).contains(QStringLiteral("ist im Format ICNS")), qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), QStringLiteral("Diese Seite bleibt im Ausdruck leer."));
    QCOMPARE(lines.at(3), QStringLiteral("An Stelle der Datei bleibt ein Blatt im Ausdruck leer."));
    QCOMPARE(printed.load(m_sandbox.filePath(QStringLiteral("druck.pdf"))), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 2);
}

void TestBMMainWindow::footerApplyAndCancel()
{
    DcDocument* reference = addDocument(*m_core, 7, QStringLiteral("Spende 2024"));
    DcDocBeleg* linked = addReceipt(*m_core, QStringLiteral("Verknüpft"));
    DcDocBeleg* other = addReceipt(*m_core, QStringLiteral("Anderer"));
    linked->linkTo(DcLinkTarget(reference, QStringLiteral("Spende"), QStringLiteral("Spende")), false);
    m_core->docManager()->storage();
    const QString json = referenceJson(reference, QStringLiteral("Spende"));
    makeWindow();
    QVERIFY(m_core->setReferenceFromJson(json));
    BMMainWindowFooter* footer = m_window->footer();
    BMMainWindowToolbar* toolbar = m_window->toolbar();
    QCOMPARE(child<QLabel>(footer, "label_belegeCount")->text(), QStringLiteral("1"));
    QCOMPARE(child<QLabel>(footer, "label_belegeText")->text(), QStringLiteral("Beleg mit \"Spende\" verknüpft"));
    auto* apply = child<QWidget>(footer, "btn_apply");
    QVERIFY(!apply->isEnabled());
    QVERIFY(!child<QWidget>(toolbar, "btn_link")->isHidden());
    QVERIFY(child<QWidget>(toolbar, "btn_edit")->isHidden());
    QVERIFY(!child<QWidget>(toolbar, "btn_more")->isHidden());
    toolbar->toggleMore();
    QVERIFY(!child<QWidget>(toolbar, "btn_edit")->isHidden());
    QVERIFY(child<QWidget>(toolbar, "btn_more")->isHidden());

    // Linking another receipt enables apply; unlinking it again disables it.
    m_window->setCurrentPage(1);
    m_window->selectDocument(other);
    m_window->slot_belegVerknuepfen();
    QCOMPARE(child<QLabel>(footer, "label_belegeCount")->text(), QStringLiteral("2"));
    QCOMPARE(child<QLabel>(footer, "label_belegeText")->text(), QStringLiteral("Belege mit \"Spende\" verknüpft"));
    QVERIFY(apply->isEnabled());
    m_window->slot_belegEntknuepfen();
    QVERIFY(!apply->isEnabled());
    m_window->slot_belegVerknuepfen();

    // Cancel: the reference's links as they came.
    QSignalSpy finished(m_window, &QDialog::finished);
    m_window->slot_cancelModalRequest();
    QCOMPARE(finished.last().first().toInt(), 0);
    QCOMPARE(reference->linkedDocuments(3), QList<DcDocument*> { linked });
    QCOMPARE(m_core->referenceState(), 1);
    QVERIFY(child<QWidget>(footer, "manageLinksContainer")->isHidden());

    // Apply: accepted, and the result lists the linked receipts.
    QVERIFY(m_core->setReferenceFromJson(json));
    m_window->selectDocument(other);
    m_window->slot_belegVerknuepfen();
    m_window->slot_applyManageLinks();
    QCOMPARE(finished.last().first().toInt(), 1);
    const QJsonObject result = QJsonDocument::fromJson(m_core->linkedDocumentsToJson().toUtf8()).object();
    QVERIFY(QJsonDocument(result).toJson().contains("Anderer"));
    QCOMPARE(sqlValue(databaseFile(), QStringLiteral("SELECT COUNT(*) FROM BmDoc_InfoLinkTable")).toInt() >= 2, true);
}

void TestBMMainWindow::applyWaitsForAnUntakenDate()
{
    DcDocument* reference = addDocument(*m_core, 7, QStringLiteral("Spende 2024"));
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Anderer"));
    receipt->setBelegDate(QDate(2024, 3, 1));
    m_core->docManager()->storage();
    const QString json = referenceJson(reference, QStringLiteral("Spende"));
    makeWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QVERIFY(m_core->setReferenceFromJson(json));
    m_window->setCurrentPage(1);
    m_window->slot_selectNextDocument();
    QCOMPARE(m_window->selectedDocuments(), QList<DcDocument*> { receipt });
    m_window->slot_belegVerknuepfen();
    auto* apply = child<QWidget>(m_window->footer(), "btn_apply");
    QVERIFY(apply->isEnabled());
    auto* date = child<QIVDateEdit>(m_window->detailView()->page(3), "dateEdit_datum");
    auto* dateLine = date->findChild<QLineEdit*>();
    dateLine->setFocus();
    dateLine->selectAll();
    QTest::keyClicks(dateLine, QStringLiteral("31.02.2025"));

    // The window stays, with the tip over the field; the next click applies, with the stored date.
    QSignalSpy finished(m_window, &QDialog::finished);
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(finished.count(), 0);
    QVERIFY(m_window->isVisible());
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains(QStringLiteral("„31.02.2025“ ist kein gültiges Datum")));
    QCOMPARE(QApplication::focusWidget(), dateLine);
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.last().first().toInt(), 1);
    QCOMPARE(receipt->belegDate(), QDate(2024, 3, 1));
    QVERIFY(QString::fromUtf8(QJsonDocument::fromJson(m_core->linkedDocumentsToJson().toUtf8()).toJson())
                .contains(QStringLiteral("Anderer")));
    QToolTip::hideText();
}

void TestBMMainWindow::searchAndBars()
{
    for (int index = 0; index < 12; ++index)
        addReceipt(*m_core, QStringLiteral("Beleg %1").arg(index));
    m_core->docManager()->storage();
    makeWindow();
    BMMainWindowInfobar* infobar = m_window->infobar();
    QCOMPARE(infobar->isEnabled(), true);
    QCOMPARE(child<QLabel>(infobar, "label_infoText1")->text(), QStringLiteral(" | MEINE BELEGE  (12)"));
    m_window->selectRow(3);
    QCOMPARE(child<QLabel>(infobar, "label_infoText1")->text() + child<QLabel>(infobar, "label_infoText2")->text()
            + child<QLabel>(infobar, "label_infoText3")->text(),
        QStringLiteral(" | MEINE BELEGE  (1 von 12)"));

    // Three quick edits: one search, after the delay.
    m_window->setCurrentPage(1);
    QSignalSpy searches(infobar, &BMMainWindowInfobar::searchFilterTriggered);
    auto* field = child<QLineEdit>(infobar, "lineEdit_suche");
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("11"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(searches.count(), 0);
    QTRY_COMPARE(searches.count(), 1);
    QCOMPARE(searches.first().first().toString(), QStringLiteral("11"));
    QCOMPARE(m_window->proxy()->rowCount(), 1);
    QVERIFY(infobar->isSearchActive());
    QCOMPARE(infobar->searchAction()->objectName(), QStringLiteral("infobar_cancel_search"));
    infobar->searchAction()->trigger();
    QCOMPARE(searches.last().first().toString(), QString());
    QVERIFY(field->text().isEmpty());
    QCOMPARE(infobar->searchAction()->objectName(), QStringLiteral("infobar_search"));
    QCOMPARE(m_window->proxy()->rowCount(), 12);

    // The start screen searches on Return and its badge counts all receipts.
    m_window->slot_home();
    auto* startField = child<QLineEdit>(m_window->startscreen(), "lineEdit_suche");
    startField->setText(QStringLiteral("Beleg 1"));
    QTest::keyClick(startField, Qt::Key_Return);
    QCOMPARE(m_window->currentPage(), 1);
    QCOMPARE(m_window->proxy()->rowCount(), 3);
    QCOMPARE(field->text(), QStringLiteral("Beleg 1"));
    auto* badgeButton = child<QWidget>(m_window->startscreen(), "btn_alleBelegeAnzeigen");
    m_window->startscreen()->updateDocumentCount(1000);
    QVERIFY(badgeButton->property("badgeWidth").toInt() > 30);
    m_window->slot_startscreenAlleBelegeAnzeigen();
    QCOMPARE(m_window->proxy()->rowCount(), 12);

    // Without storage the bars are disabled.
    delete m_core->docManager()->releaseStorage();
    m_core->clearReference(false);
    QVERIFY(!infobar->isEnabled());
    QVERIFY(!m_window->toolbar()->isEnabled());
}

void TestBMMainWindow::countFollowsFilter()
{
    addReceipt(*m_core, QStringLiteral("Arzt"), 10.0, QDate(2024, 2, 25));
    addReceipt(*m_core, QStringLiteral("Apotheke"), 20.0, QDate(2024, 3, 1));
    addReceipt(*m_core, QStringLiteral("Bahn"), 30.0, QDate(2023, 5, 5));
    m_core->docManager()->storage();
    makeWindow();
    m_window->setCurrentPage(1);
    auto count = [this]() {
        BMMainWindowInfobar* infobar = m_window->infobar();
        return child<QLabel>(infobar, "label_infoText1")->text() + child<QLabel>(infobar, "label_infoText2")->text()
            + child<QLabel>(infobar, "label_infoText3")->text();
    };
    QCOMPARE(count(), QStringLiteral(" | MEINE BELEGE  (3)"));
    m_window->selectRow(0);
    QCOMPARE(count(), QStringLiteral(" | MEINE BELEGE  (1 von 3)"));

    BMFilter* filter = m_window->filter();
    filter->setSearchTerm(QStringLiteral("gibt es nicht"));
    QCOMPARE(m_window->proxy()->rowCount(), 0);
    QCOMPARE(count(), QStringLiteral(" | MEINE BELEGE  (0)"));
    filter->setSearchTerm(QStringLiteral("Arzt"));
    QCOMPARE(m_window->proxy()->rowCount(), 1);
    QCOMPARE(count(), QStringLiteral(" | MEINE BELEGE  (1)"));
    filter->setSearchTerm(QString());
    QCOMPARE(count(), QStringLiteral(" | MEINE BELEGE  (3)"));

    // A date range that holds no receipt, then one that holds one.
    filter->setDateFrom(QDate(2025, 1, 1));
    filter->setDateTo(QDate(2025, 12, 31));
    filter->setDateType(BMFilter::DateTypeRange);
    QCOMPARE(m_window->proxy()->rowCount(), 0);
    QCOMPARE(count(), QStringLiteral(" | MEINE BELEGE  (0)"));
    filter->setDateFrom(QDate(2023, 1, 1));
    filter->setDateTo(QDate(2023, 12, 31));
    QCOMPARE(m_window->proxy()->rowCount(), 1);
    QCOMPARE(count(), QStringLiteral(" | MEINE BELEGE  (1)"));
    filter->reset();
    QCOMPARE(count(), QStringLiteral(" | MEINE BELEGE  (3)"));
}

void TestBMMainWindow::closedFilterPanelTakesNoFocus()
{
    addReceipt(*m_core, QStringLiteral("Arzt"), 10.0, QDate(2024, 2, 25));
    addReceipt(*m_core, QStringLiteral("Apotheke"), 20.0, QDate(2024, 3, 1));
    addReceipt(*m_core, QStringLiteral("Quittung ohne Datum"), 5.0);
    m_core->docManager()->storage();
    makeWindow();
    m_window->setCurrentPage(1);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    FilterPanel* panel = m_window->filterPanel();
    auto* frame = child<QWidget>(panel, "frame_tabViewFilter");
    auto* withoutDate = child<QCheckBox>(panel, "checkBox_withoutDate");
    auto* search = child<QLineEdit>(m_window->infobar(), "lineEdit_suche");
    QVERIFY(!panel->isPanelOpen());
    // Round the Tab chain from the search field: the widgets that take the focus, in order, until
    // one comes again.
    const auto tabChain = [&]() {
        QList<QWidget*> chain;
        search->setFocus();
        for (int step = 0; step < 80; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (!focus || chain.contains(focus))
                break;
            chain.append(focus);
        }
        return chain;
    };
    QTRY_VERIFY(search->isVisible());
    // The closed panel's controls are not in the chain.
    for (QWidget* focus : tabChain())
        QVERIFY2(!frame->isAncestorOf(focus), qPrintable(focus->objectName()));
    // The round changed nothing.
    QVERIFY(!m_window->filter()->isActive());
    QCOMPARE(m_window->proxy()->rowCount(), 3);

    // Opened, the panel gives its controls back to the Tab chain and the keys.
    panel->setPanelOpen(true);
    QTRY_VERIFY(withoutDate->isVisible());
    QVERIFY(tabChain().contains(withoutDate));
    withoutDate->setFocus();
    QTest::keyClick(withoutDate, Qt::Key_Space);
    QCOMPARE(m_window->filter()->dateType(), int(BMFilter::DateTypeWithoutDate));
    QCOMPARE(m_window->proxy()->rowCount(), 1);
    // Closing it takes the focus out of it.
    panel->setPanelOpen(false);
    QVERIFY(!frame->isAncestorOf(QApplication::focusWidget()));
    QVERIFY(!withoutDate->hasFocus());
}

void TestBMMainWindow::keysIntoNothingKeepTheWindow()
{
    addReceipt(*m_core, QStringLiteral("Beleg 12"));
    m_core->docManager()->storage();
    makeWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QSignalSpy finished(m_window, &QDialog::finished);
    // Keys go where the focus is, or to the window when nothing has it.
    const auto type = [this](const QString& keys) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClicks(focus ? focus : m_window, keys);
    };
    const auto press = [this](Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_window, key);
    };

    // Typed right after the window opened: no key, the blank least of all, closes it.
    type(QStringLiteral("Beleg 12"));
    QVERIFY(m_window->isVisible());
    QCOMPARE(finished.count(), 0);
    // Nor one typed into nothing.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter })
        press(key);
    type(QStringLiteral("Beleg 12"));
    QVERIFY(m_window->isVisible());
    QCOMPARE(finished.count(), 0);

    // The filter panel closed by its handle passes the focus of its control on, and a blank then
    // changes nothing that closes the window.
    m_window->slot_startscreenAlleBelegeAnzeigen();
    FilterPanel* panel = m_window->filterPanel();
    auto* handle = child<QWidget>(panel, "pushButton_filterBar");
    QTest::mouseClick(handle, Qt::LeftButton);
    QVERIFY(panel->isPanelOpen());
    auto* withoutDate = child<QCheckBox>(panel, "checkBox_withoutDate");
    QTRY_VERIFY(withoutDate->isVisible());
    withoutDate->setFocus(Qt::TabFocusReason);
    QVERIFY(withoutDate->hasFocus());
    QTest::mouseClick(handle, Qt::LeftButton);
    QVERIFY(!panel->isPanelOpen());
    QVERIFY(!withoutDate->hasFocus());
    for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return })
        press(key);
    QVERIFY(m_window->isVisible());
    QCOMPARE(finished.count(), 0);

    // Escape rejects the window as every dialog's does.
    press(Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
}

void TestBMMainWindow::jsonExportAndHelp()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    DcDocument* category = addDocument(*m_core, 1, QStringLiteral("Arzt"));
    receipt->link(category, true, false);
    m_core->docManager()->storage();
    makeWindow();
    m_saveFile = m_sandbox.filePath(QStringLiteral("alles.json"));
    QVERIFY(QMetaObject::invokeMethod(m_window, "exportAsJson"));
    const QByteArray text = m_sandbox.readFile(QStringLiteral("alles.json"));
    QVERIFY(text.contains("\n    "));
    QVERIFY(text.contains("Arzt"));
    QVERIFY(!QJsonDocument::fromJson(text).isNull());

    // On a full disk nothing is said, and the earlier export stays as it was instead of a cut one.
    addReceipt(*m_core, QStringLiteral("Zweiter Beleg"));
    {
        MessageBoxAnswerer quiet;
        {
            FileSizeLimit fullDisk(16);
            QVERIFY(fullDisk.isActive());
            QVERIFY(QMetaObject::invokeMethod(m_window, "exportAsJson"));
        }
        QCOMPARE(quiet.count(), 0);
    }
    QCOMPARE(m_sandbox.readFile(QStringLiteral("alles.json")), text);
    QCOMPARE(QDir(m_sandbox.root()).entryList({ QStringLiteral("alles.json*") }, QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("alles.json") });
    // With room again the export holds the new receipt.
    QVERIFY(QMetaObject::invokeMethod(m_window, "exportAsJson"));
    QVERIFY(m_sandbox.readFile(QStringLiteral("alles.json")).contains("Zweiter Beleg"));

    // The build lays our help beside the program (here the test program) under the default name:
    // "?" opens it, and nothing is said.
    StartRecorder starts;
    MessageBoxAnswerer answers;
    m_window->slot_help();
    QCOMPARE(answers.count(), 0);
    QCOMPARE(starts.count(), 1);
    QCOMPARE(starts.last().kind, CrossPlatformApi::StartRequest::OpenFile);
    const QString programFolder = QString::fromStdString(CrossPlatformApi::applicationDirectory());
    const QString opened = QFileInfo(starts.last().target).canonicalFilePath();
    QCOMPARE(opened, QFileInfo(programFolder + QStringLiteral("BelegManagerHilfe.pdf")).canonicalFilePath());
    QCOMPARE(opened, QFileInfo(QStringLiteral(FINORA_HELP_FILE)).canonicalFilePath());
    // A viewer shows it: pages of German text, its letters whole.
    QPdfDocument help;
    QCOMPARE(help.load(opened), QPdfDocument::Error::None);
    QVERIFY(help.pageCount() >= 1);
    QString helpText;
    for (int page = 0; page < help.pageCount(); ++page)
        helpText += help.getAllText(page).text();
    QVERIFY2(helpText.startsWith(QStringLiteral("Hilfe zum BelegManager")), qPrintable(helpText.left(200)));
    for (const QString& part : { QStringLiteral("Mehrere Belege"), QStringLiteral("Datei auswählen"),
             QStringLiteral("Größe"), QStringLiteral("höchstens 100 MB"), QStringLiteral("Datensicherung") })
        QVERIFY2(helpText.contains(part), qPrintable(part));

    // A help file that is not there is told.
    m_core->settings()->setValue(BmSettings::Helpfile, QStringLiteral("Fehlt.pdf"));
    m_window->slot_help();
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Fehler"));
    QCOMPARE(answers.last().text, QStringLiteral("Die Hilfe konnte nicht geöffnet werden"));
    QCOMPARE(starts.count(), 1);

    // The setting names the file relative to the program's folder.
    const QString other = m_sandbox.filePath(QStringLiteral("hilfe/Hilfe.pdf"));
    QVERIFY(writePdf(other, 1));
    m_core->settings()->setValue(BmSettings::Helpfile, QDir(programFolder).relativeFilePath(other));
    m_window->slot_help();
    m_core->settings()->setValue(BmSettings::Helpfile, QStringLiteral("BelegManagerHilfe.pdf"));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(starts.count(), 2);
    QCOMPARE(QFileInfo(starts.last().target).canonicalFilePath(), QFileInfo(other).canonicalFilePath());
}

void TestBMMainWindow::jsonExportOverOthersNames_data()
{
    // The name the user chose in a folder that everyone may write into and that keeps each one's
    // entries (sticky, as /tmp is): another user put a link there, at the name or as a folder on the
    // way, to a file of the user's or to a file the user does not have yet; or a pipe is at the name.
    QTest::addColumn<QString>("kind");
    QTest::newRow("link of another user to a file") << "link to a file";
    QTest::newRow("dangling link of another user") << "link to nothing";
    QTest::newRow("folder link of another user") << "folder link";
    QTest::newRow("pipe") << "pipe";
}

void TestBMMainWindow::jsonExportOverOthersNames()
{
    // The export writes nothing and says nothing: the user's file stays as it was, no file comes
    // where the link points, the link or the pipe stays, and nothing is left beside them.
    QFETCH(QString, kind);
    if (kind != QLatin1String("pipe") && ::geteuid() != 0)
        QSKIP("Only root can act as another user");
    addReceipt(*m_core, QStringLiteral("Beleg"));
    makeWindow();
    const QDir root(m_sandbox.filePath(QStringLiteral("json-") + QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(root.mkpath(QStringLiteral("geteilt")) && root.mkpath(QStringLiteral("privat")));
    QVERIFY(::chmod(QFile::encodeName(root.filePath(QStringLiteral("geteilt"))).constData(), 01777) == 0);
    const QString file = root.filePath(QStringLiteral("privat/alles.json"));
    if (kind != QLatin1String("link to nothing")) {
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("bisheriger Inhalt");
    }
    m_saveFile = root.filePath(QStringLiteral("geteilt/alles.json"));
    if (kind == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(QFile::encodeName(m_saveFile).constData(), 0666) == 0);
    } else {
        const bool folderLink = kind == QLatin1String("folder link");
        const QString link = folderLink ? root.filePath(QStringLiteral("geteilt/ablage")) : m_saveFile;
        const QString named = folderLink ? root.filePath(QStringLiteral("privat")) : file;
        if (folderLink)
            m_saveFile = link + QStringLiteral("/alles.json");
        bool linked = false;
        QVERIFY(asOtherUser([&] { linked = QFile::link(named, link); }));
        QVERIFY(linked);
        struct stat status = {};
        QVERIFY(::lstat(QFile::encodeName(link).constData(), &status) == 0);
        QCOMPARE(status.st_uid, otherUser().uid);
    }
    const auto below = [&root] {
        QStringList found;
        QDirIterator entries(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (entries.hasNext())
            found.append(root.relativeFilePath(entries.next()));
        found.sort();
        return found;
    };
    const QStringList before = below();

    MessageBoxAnswerer quiet;
    QVERIFY(QMetaObject::invokeMethod(m_window, "exportAsJson"));
    QCOMPARE(quiet.count(), 0);
    QCOMPARE(below(), before);
    if (kind == QLatin1String("pipe")) {
        struct stat status = {};
        QVERIFY(::lstat(QFile::encodeName(m_saveFile).constData(), &status) == 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    } else if (kind != QLatin1String("link to nothing")) {
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("bisheriger Inhalt"));
    }
}

// "Drucken" counts the pages before its dialog: the window waits for the plug-in's helper to load the
// PDF, within the bound of loading a file, and reads nothing of it in its own process (a PDF of a few
// hundred bytes whose inline picture never reaches its data once held it 12 s and 2 GB).
void TestBMMainWindow::printDialogWaitsForNoPdfReading()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Ohne ID"));
    m_core->docManager()->storage();
    makeWindow();
    const QString stored = BmSettings::privateTempDir() + QStringLiteral("/ohne-id.pdf");
    {
        QFile file(stored);
        const QByteArray bytes = LyingPdf::inlineWithoutIdPage();
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    bool saved = false;
    QString errorText;
    QVERIFY(
        attachImportedPdf(m_core->docManager(), receipt, stored, QStringLiteral("ohne-id"), stored, saved, errorText));
    m_window->selectDocuments({ receipt });
    const auto processorMilliseconds = [] {
        rusage own {};
        getrusage(RUSAGE_SELF, &own);
        return (qint64(own.ru_utime.tv_sec) + own.ru_stime.tv_sec) * 1000
            + (qint64(own.ru_utime.tv_usec) + own.ru_stime.tv_usec) / 1000;
    };
    QElapsedTimer clock;
    qint64 waited = -1;
    qint64 processorBefore = 0;
    qint64 processor = -1;
    qint64 helpersBefore = 0;
    qint64 helpers = -1;
    m_printDialog = [&] {
        waited = clock.elapsed();
        processor = processorMilliseconds() - processorBefore;
        helpers = ChildProcesses::processorMilliseconds() - helpersBefore;
        return false;
    };
    processorBefore = processorMilliseconds();
    helpersBefore = ChildProcesses::processorMilliseconds();
    clock.start();
    m_window->slot_belegDrucken();
    m_printDialog = nullptr;
    QVERIFY(waited >= 0);
    QCOMPARE(m_presetTo, 1);
    qInfo("the print dialog after %lld ms, %lld ms of this process's processor time, %lld ms of its helpers'", waited,
        processor, helpers);
    // The helper's bound for loading a file is 10 s of its processor time; loading this one takes far
    // less. Told in processor time: on a busy machine the clock tells the machine's load.
    QVERIFY2(helpers < 10'000 * FINORA_TEST_TIME_FACTOR, qPrintable(QString::number(helpers)));
    QVERIFY2(processor < 2'000 * FINORA_TEST_TIME_FACTOR, qPrintable(QString::number(processor)));
}

QTEST_MAIN(TestBMMainWindow)
#include "tst_bmmainwindow.moc"
