// ctest-labels: widget
#include "cconfiguration.h"
#include "eventcounter.h"
#include "filefunctions.h"
#include "finoracenter.h"
#include "finoracenterform.h"
#include "finoracentertaxcasearea.h"
#include "hoverbutton.h"
#include "hoverpushbutton.h"
#include "hubinstallationfixture.h"
#include "metricmanager.h"
#include "screenfixture.h"
#include "simpleelidedlabel.h"
#include "taxfilemanager.h"
#include "taxfilesettings.h"
#include "taxfilesfiltermodel.h"
#include "toolboxproxy.h"
#include "widgetlayoutsaver.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBox>

#include <memory>

// Runs the main window against an installation and tax-case files made in a sandbox. Settings are
// written to the configuration first, then a window is built from them and examined through form()
// and taxCaseArea(). Much of the start is deferred to the event loop, so the tests wait with the
// QTRY macros wherever a value settles later. The configuration and the data folder outlive a
// single test, which is why init() puts the ones changed here back before each test and data row.
class TestFinoraCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void firstStartGetsTheDefaultFrame();
    void closingStoresTheGeometryForTheNextStart();
    void closedMaximisedComesBackMaximised();
    void formHasEveryWidget_data();
    void formHasEveryWidget();
    void formTexts();
    void showsTheStoredStorage_data();
    void showsTheStoredStorage();
    void opensTheStoredView_data();
    void opensTheStoredView();
    void missingDataFolderIsExplained_data();
    void missingDataFolderIsExplained();
    void damagedRecentFilesListsShowNothing();
    void activationShowsAMinimisedWindowAgain();
    void pageLevels();
    void refreshWaitsForTheLastTransaction();
    void toolBoxTabsKeepTheirDistance();
    void smallWindowShowsTheWholeHeaderAndTwoRows();

private:
    std::unique_ptr<FinoraCenter> makeWindow();
    static void setStartCenter(const QString& key, long value);

    // Declared before the windows and therefore destroyed after them, so their files outlast them.
    TestSandbox m_sandbox;
    // The data folder of the fresh installation; init() returns to it after a test has chosen
    // another.
    QString m_dataFolder;
    // The window of the running test, dropped by cleanup().
    std::unique_ptr<FinoraCenter> m_window;
    // Shared by the rows of formHasEveryWidget() and left alone by cleanup().
    std::unique_ptr<FinoraCenter> m_formWindow;
};

// Sets up the installation once for the whole class. The order matters: the data folder is known
// only after the installation has been opened, and the tax cases are written into it.
void TestFinoraCenter::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    const QString program = HubInstallationFixture::install(m_sandbox);
    QVERIFY(!program.isEmpty());
    QVERIFY(HubInstallationFixture::open(program));
    m_dataFolder = homeDataDir();
    // Proves that the tests write into the sandbox and not into a real user's data folder.
    QVERIFY(m_dataFolder.startsWith(m_sandbox.root()));
    // Three files lie directly in the data folder and one in a subfolder. The tests that expect 4
    // rows therefore also check that subfolders are listed.
    const QStringList names = { QStringLiteral("Anna M\u00fcller.est"), QStringLiteral("Bernd Weber.est"),
        QStringLiteral("Carla Koch.vor"), QStringLiteral("Archiv/Dieter Fischer.gew") };
    // The part before the first dot becomes the display id: "Anna Müller.est" gives "Anna Müller",
    // while the file in the subfolder keeps its folder, "Archiv/Dieter Fischer". writeTaxCase()
    // makes that subfolder.
    for (const QString& name : names)
        QVERIFY(TaxCaseFixture::writeTaxCase(m_dataFolder + QLatin1Char('/') + name, { name.section('.', 0, 0) }));
}

void TestFinoraCenter::init()
{
    // Every test starts without a stored window layout and with the installation's settings.
    cConfiguration::instance().setString(FinoraCenter::layoutKey(), QStringLiteral("MinMax"), QString());
    setHomeDataDir(m_dataFolder);
    // Storage 2 is the data folder and icon style 1 the tiles, as the data rows further down show.
    // Tests that need something else overwrite these values before they build their window.
    setStartCenter(QStringLiteral("StorageType"), 2);
    setStartCenter(QStringLiteral("FileViewIconStyle"), 1);
}

void TestFinoraCenter::cleanup()
{
    // Also runs after a failed test, so its window is gone before init() changes the configuration
    // for the next one.
    m_window.reset();
}

void TestFinoraCenter::cleanupTestCase()
{
    // Done here and not in cleanup(), which would force a new window for every row.
    m_formWindow.reset();
}

// Builds the window without showing it. A test that depends on visibility or on window events has
// to call show() itself.
std::unique_ptr<FinoraCenter> TestFinoraCenter::makeWindow()
{
    return std::make_unique<FinoraCenter>(nullptr);
}

// Writes a number to the "StartCenter" section. It has to be called before makeWindow() for the
// new window to open with the value.
void TestFinoraCenter::setStartCenter(const QString& key, long value)
{
    cConfiguration::instance().setLong(QStringLiteral("StartCenter"), key, value);
}

// With the "MinMax" entry emptied by init() the window must fall back to its default frame. The
// sizes are compared in scaled units, so the test does not depend on the scale in use.
void TestFinoraCenter::firstStartGetsTheDefaultFrame()
{
    m_window = makeWindow();
    const MetricManager* metrics = MetricManager::instance();
    QCOMPARE(m_window->size(), QSize(metrics->scale(1180), metrics->scale(800)));
    QCOMPARE(m_window->minimumSize(), QSize(metrics->scale(960), metrics->scale(500)));
    QCOMPARE(m_window->centralWidget()->objectName(), QStringLiteral("SC_CentralWidget"));
    QCOMPARE(m_window->centralWidget()->windowTitle(), QStringLiteral("FinoraCenter31"));
    // Buttons must not take the keyboard focus.
    const QList<QPushButton*> buttons = m_window->findChildren<QPushButton*>();
    // Guards the loop below, which would pass without checking anything if no buttons were found.
    QVERIFY(buttons.size() > 10);
    for (const QPushButton* button : buttons)
        QVERIFY2(button->focusPolicy() == Qt::NoFocus, qPrintable(button->objectName()));
}

void TestFinoraCenter::closingStoresTheGeometryForTheNextStart()
{
    m_window = makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Differs from the default size and lies above the minimum of 960 by 500 at a scale of 100, so
    // the size found later can come only from the stored layout.
    m_window->resize(1000, 600);
    // The new size may arrive with the event loop; closing before that could store the old one.
    QTRY_COMPARE(m_window->size(), QSize(1000, 600));
    QVERIFY(m_window->close());
    // The new window is built before the assignment destroys the old one. The geometry must
    // therefore have been stored by close(); storing it in the destructor would be too late for
    // this test.
    m_window = makeWindow();
    QCOMPARE(m_window->size(), QSize(1000, 600));
    QVERIFY(!m_window->isMaximized());
}

void TestFinoraCenter::closedMaximisedComesBackMaximised()
{
    m_window = makeWindow();
    m_window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Waits for the state to arrive, because closing stores the state the window has at that
    // moment.
    QTRY_VERIFY(m_window->isMaximized());
    QVERIFY(m_window->close());
    // The stored 2 stands for maximised. The default of -1 makes a missing entry fail instead of
    // passing by chance.
    QCOMPARE(WidgetLayoutSaver(nullptr).readInt(FinoraCenter::layoutKey(), QStringLiteral("MinMax"), -1), 2);
    m_window = makeWindow();
    // Checked before show(): the state has to be restored while the window is built.
    QVERIFY(m_window->windowState().testFlag(Qt::WindowMaximized));
}

// Lists the object names that the form must provide, each with its exact class. Renaming a widget
// or swapping its class fails in the row that carries its name.
void TestFinoraCenter::formHasEveryWidget_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    const char* const rows[][2] = {
        { "m_header", "QWidget" },
        { "leftHeaderWidget", "QWidget" },
        { "m_versionInfoLayoutWidget", "QWidget" },
        { "m_productTypeLabel", "QLabel" },
        { "m_versionNumberLabel", "QLabel" },
        { "m_showLoginPageButton", "HoverPushButton" },
        { "m_menuButton", "HoverButton" },
        { "m_horizontalShadowLabel", "QLabel" },
        { "m_bannerContainer", "QWidget" },
        { "m_bannerContent", "QLabel" },
        { "m_bannerCloseButton", "QPushButton" },
        { "m_taxFolderWidgetStack", "QStackedWidget" },
        { "m_taxFolderContentPage", "QWidget" },
        { "m_taxfolderContentHeader", "QWidget" },
        { "m_buttonStorageRecent", "QPushButton" },
        { "m_buttonStorageDirectory", "QPushButton" },
        { "m_fileViewFilterContainer", "QWidget" },
        { "m_dataDirGroupBox", "QGroupBox" },
        { "m_currentDataPathLabel", "SimpleElidedLabel" },
        { "m_selectDataFolderPushButton", "QPushButton" },
        { "m_searchTaxFilesGroupBox", "QGroupBox" },
        { "m_searchTaxFilesLineEdit", "QLineEdit" },
        { "m_filterGroupBox", "QGroupBox" },
        { "m_filterTaxFilesComboBox", "QComboBox" },
        { "m_sortGroupBox", "QGroupBox" },
        { "m_sortTaxFilesComboBox", "QComboBox" },
        { "m_switchViewGroupBox", "QGroupBox" },
        { "m_activateTaxFilesIconListButton", "QPushButton" },
        { "m_activateTaxFilesListViewButton", "QPushButton" },
        { "m_taxFilesViewLayoutWidget", "QWidget" },
        { "m_changeTaxFilesViewLayoutWidget", "QWidget" },
        { "m_taxFilesFilteredAndDetailedOverviewLayoutWidget", "QWidget" },
        { "m_taxFilesFilteredWidget", "QWidget" },
        { "m_buttonResetFilter", "HoverButton" },
        { "m_buttonDetails", "HoverButton" },
        { "m_itemViewLayoutStackedWidget", "QStackedWidget" },
        { "m_itemViewLayoutStackedWidgetPage", "QWidget" },
        { "m_taxFolderContentListHeaderLayoutWidget", "QWidget" },
        { "m_nameColumWidget", "QWidget" },
        { "m_nameLabel", "QLabel" },
        { "m_nameSortIndicatorLabel", "QLabel" },
        { "m_fileTypeColumnWidget", "QWidget" },
        { "m_fileTypeLabel", "QLabel" },
        { "m_fileTypeSortIndicatorLabel", "QLabel" },
        { "m_lastModifiedDateColumnWidget", "QWidget" },
        { "m_lastModifiedDateLabel", "QLabel" },
        { "m_lastModifiedDateSortIndicatorLabel", "QLabel" },
        { "m_sendStateColumnWidget", "QWidget" },
        { "m_sendStateLabel", "QLabel" },
        { "m_sendStateSortIndicatorLabel", "QLabel" },
        { "m_taxFileCommentWidget", "QWidget" },
        { "m_taxFileCommentLabel", "QLabel" },
        { "m_taxFileCommentSortIndicatorLabel", "QLabel" },
        { "m_actionsColumnWidget", "QWidget" },
        { "m_actionsLabel", "QLabel" },
        { "m_taxFilesView", "QListView" },
        { "m_emptyStatePage", "QWidget" },
        { "m_emptyDataFolderLabel", "QLabel" },
        { "m_footer", "QWidget" },
        { "m_addNewTaxFileToCurrentTaxFolderWidget", "AddNewTaxFileHorizontalWidget" },
        { "m_overviewAdditionalContentPage", "QWidget" },
        { "m_titleLabel", "QLabel" },
        { "m_additionalContentToolBox", "QToolBox" },
        { "m_additionalFunctionsPage", "QWidget" },
        { "additionalFunctionsLayoutWidget", "QWidget" },
        { "m_openSteuerBeraterButton", "HoverButton" },
        { "m_openBelegManagerButton", "HoverButton" },
        { "m_BruttoNettoGehaltsrechnerButton", "HoverButton" },
        { "m_lohnsteuerButton", "HoverButton" },
        { "m_steuerklassenRechnerButton", "HoverButton" },
        { "m_supportPage", "QWidget" },
        { "supportPageLayoutWidget", "QWidget" },
        { "m_openSupportPageButton", "HoverButton" },
        { "m_openTeamViewerButton", "HoverButton" },
        { "m_openSkyhopButton", "HoverButton" },
        { "m_techDetailsPage", "QWidget" },
        { "technicalDetailsLayoutWidget", "QWidget" },
        { "m_openDataDirLabel", "QLabel" },
        { "m_moveDataFolderExtrasMenuLabel", "QLabel" },
        { "m_checkBoxDataDirRecursive", "QCheckBox" },
        { "m_secureStartCheckBox", "QCheckBox" },
        { "m_versionCheckCheckBox", "QCheckBox" },
        { "m_alternativeDownloadMethodCheckBox", "QCheckBox" },
        { "m_openProgrammFolderLabel", "QLabel" },
        { "m_proxySettingsLabel", "QLabel" },
        { "m_openObjectBrowserLabel", "QLabel" },
        { "m_resetBanner", "QLabel" },
        { "m_finoraVersionInfoLabel", "QLabel" },
        { "m_loginPage", "QWidget" },
        { "m_headerLoginLabel", "QLabel" },
        { "m_loginPageControlsLayoutWidget", "QWidget" },
        { "m_loginDescription", "QWidget" },
        { "m_loginImage", "QLabel" },
        { "m_featuresLayoutWidget", "QWidget" },
        { "m_featuresHeaderLabel", "QLabel" },
        { "m_loginFeaturelistLabel", "QLabel" },
        { "label", "QLabel" },
        { "m_loginControlsLayoutWidget", "QWidget" },
        { "m_userNameLabel", "QLabel" },
        { "m_userNameLineEdit", "QLineEdit" },
        { "m_passwordLabel", "QLabel" },
        { "m_passwordLineEdit", "QLineEdit" },
        { "m_checkLoginPushButton", "QPushButton" },
        { "m_forgotPasswordLabel", "QLabel" },
        { "m_registerAcountLabel", "QLabel" },
        // Layouts the style sheets and area set-ups address.
        { "verticalLayout_3", "QVBoxLayout" },
        { "horizontalLayout", "QHBoxLayout" },
        { "m_bannerLayout", "QHBoxLayout" },
        { "m_taxFilesFilteredLayout", "QHBoxLayout" },
        { "m_additionalFunctionsGridLayout", "QGridLayout" },
        { "gridLayout_3", "QGridLayout" },
    };
    // The object name is also the row's name, so a failure points directly to the widget.
    for (const auto& row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
}

void TestFinoraCenter::formHasEveryWidget()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    // One window for all rows: building it is the slow part.
    if (!m_formWindow)
        m_formWindow = makeWindow();
    // Searches for QObject, not QWidget, because the last rows are layouts.
    const QList<QObject*> found = m_formWindow->findChildren<QObject*>(name);
    // Exactly one: a missing object fails here, and so does a name given twice, with which a
    // look-up by name would be ambiguous.
    QCOMPARE(found.size(), 1);
    // The elided label has no meta-object of its own.
    if (className == QLatin1String("SimpleElidedLabel"))
        QVERIFY(dynamic_cast<SimpleElidedLabel*>(found.first()));
    else
        QCOMPARE(QString::fromLatin1(found.first()->metaObject()->className()), className);
}

// Compares the visible texts after the window has finished its own set-up, so entries that it
// replaces or adds are checked in their final state.
void TestFinoraCenter::formTexts()
{
    m_window = makeWindow();
    const FinoraCenterClass* ui = m_window->form();
    QCOMPARE(ui->m_buttonStorageRecent->text(), QStringLiteral("Zuletzt verwendet"));
    QCOMPARE(ui->m_buttonStorageDirectory->text(), QStringLiteral("Verzeichnis"));
    // The window replaces the form's sort entries by its own.
    QCOMPARE(ui->m_sortTaxFilesComboBox->count(), 8);
    QCOMPARE(ui->m_filterTaxFilesComboBox->itemText(0), QStringLiteral("Alles anzeigen"));
    // Gathered into one list, so that a failure names the first column header that differs.
    const QStringList columns = { ui->m_nameLabel->text(), ui->m_fileTypeLabel->text(),
        ui->m_lastModifiedDateLabel->text(), ui->m_sendStateLabel->text(), ui->m_taxFileCommentLabel->text() };
    QCOMPARE(
        columns, QStringList({ "Dateiname", "Programmmodul", QStringLiteral("Ge\u00e4ndert"), "Elster", "Kommentar" }));
    QCOMPARE(ui->m_additionalContentToolBox->itemText(0), QStringLiteral("Zusatzfunktionen"));
    // The doubled "&" is Qt's escape for a literal one; a single "&" would mark a shortcut letter
    // and vanish from the tab's text.
    QCOMPARE(ui->m_additionalContentToolBox->itemText(1), QStringLiteral("Kundenservice && Support"));
    QCOMPARE(ui->m_additionalContentToolBox->itemText(2), QStringLiteral("Einstellungen"));
    QCOMPARE(ui->m_openBelegManagerButton->text(), QStringLiteral("Beleg-Manager"));
    QCOMPARE(ui->m_openSteuerBeraterButton->text(), QStringLiteral("Kenntor"));
    QCOMPARE(ui->m_openSkyhopButton->text(), QStringLiteral("Online-Update"));
    QCOMPARE(ui->m_openTeamViewerButton->text(), QStringLiteral("TeamViewer\nQuickSupport"));
    QVERIFY(ui->m_searchTaxFilesGroupBox->whatsThis().startsWith(QStringLiteral("Das neue Suchfeld")));
    QVERIFY(!ui->m_filterTaxFilesComboBox->whatsThis().isEmpty());
    QVERIFY(!ui->m_sortTaxFilesComboBox->whatsThis().isEmpty());
    QCOMPARE(ui->m_showLoginPageButton->text(), QStringLiteral("Anmelden | Registrieren"));
    // The window's own links open nothing by themselves.
    const QList<QLabel*> links
        = { ui->m_openDataDirLabel, ui->m_moveDataFolderExtrasMenuLabel, ui->m_openProgrammFolderLabel,
              ui->m_proxySettingsLabel, ui->m_openObjectBrowserLabel, ui->m_resetBanner, ui->label };
    const QStringList schemes = { "odf://", "cdf://", "opf://", "ops://", "ops://", "ops://", "md://" };
    for (int index = 0; index < links.size(); ++index) {
        QVERIFY(links.at(index)->text().contains(schemes.at(index)));
        // With this switched off a QLabel emits linkActivated() instead of handing the address to
        // the system.
        QVERIFY(!links.at(index)->openExternalLinks());
    }
}

// Storage 1 shows the recently used files and 2 the data folder; the details button belongs to the
// latter only.
void TestFinoraCenter::showsTheStoredStorage_data()
{
    QTest::addColumn<int>("storageType");
    QTest::addColumn<bool>("directory");
    QTest::addColumn<bool>("detailsVisible");
    QTest::newRow("recent files") << 1 << false << false;
    QTest::newRow("data folder") << 2 << true << true;
}

void TestFinoraCenter::showsTheStoredStorage()
{
    QFETCH(int, storageType);
    QFETCH(bool, directory);
    QFETCH(bool, detailsVisible);
    // Overrides the 2 that init() has set, so the first row really starts with the recent files.
    setStartCenter(QStringLiteral("StorageType"), storageType);
    m_window = makeWindow();
    m_window->show();
    // The storage is chosen only after the window has been shown and events have run. Both buttons
    // are tested in one condition, so that a state halfway through the switch does not count.
    QTRY_VERIFY(m_window->form()->m_buttonStorageDirectory->isChecked() == directory
        && m_window->form()->m_buttonStorageRecent->isChecked() == !directory);
    // Compares the manager objects themselves: the buttons alone would not prove that the list
    // draws on the right source.
    QTRY_COMPARE(m_window->taxCaseArea()->currentTaxFileManager(),
        directory ? m_window->taxCaseArea()->directoryTaxFileManager()
                  : m_window->taxCaseArea()->recentTaxFileManager());
    QCOMPARE(m_window->form()->m_buttonDetails->isVisible(), detailsVisible);
    QCOMPARE(m_window->form()->m_dataDirGroupBox->isVisible(), directory);
    // The files are listed later than the manager is set, hence the waiting. The 4 includes the
    // file in the subfolder.
    if (directory)
        QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 4);
}

// Style 1 opens the tiles, which have no column headers, and style 0 the table with its headers.
void TestFinoraCenter::opensTheStoredView_data()
{
    QTest::addColumn<int>("iconStyle");
    QTest::addColumn<int>("viewMode");
    QTest::addColumn<bool>("headersVisible");
    QTest::newRow("tiles") << 1 << int(QListView::IconMode) << false;
    QTest::newRow("table") << 0 << int(QListView::ListMode) << true;
}

void TestFinoraCenter::opensTheStoredView()
{
    QFETCH(int, iconStyle);
    QFETCH(int, viewMode);
    QFETCH(bool, headersVisible);
    setStartCenter(QStringLiteral("FileViewIconStyle"), iconStyle);
    m_window = makeWindow();
    m_window->show();
    const FinoraCenterClass* ui = m_window->form();
    QCOMPARE(int(ui->m_taxFilesView->viewMode()), viewMode);
    // Asked relative to the page, because isVisible() would also be false while the stack still
    // shows another page.
    QCOMPARE(ui->m_taxFolderContentListHeaderLayoutWidget->isVisibleTo(ui->m_itemViewLayoutStackedWidgetPage),
        headersVisible);
    // The page with the list comes up only when there are files to show, so the rows are awaited
    // before the page.
    QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 4);
    QTRY_COMPARE(ui->m_itemViewLayoutStackedWidget->currentWidget(), ui->m_itemViewLayoutStackedWidgetPage);
    // Switching writes the choice back.
    (iconStyle ? ui->m_activateTaxFilesListViewButton : ui->m_activateTaxFilesIconListButton)->click();
    // Traced for the row "tiles": it starts with 1, the click goes to the button of the list view,
    // and 0 must be stored. The row "table" goes the opposite way. The default of -1 exposes a
    // missing entry.
    QCOMPARE(cConfiguration::instance().getLong(QStringLiteral("StartCenter"), QStringLiteral("FileViewIconStyle"), -1),
        long(iconStyle ? 0 : 1));
}

void TestFinoraCenter::missingDataFolderIsExplained_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    // A missing data folder is made; one that cannot be made (its parent is a file) is named.
    QTest::newRow("missing") << QStringLiteral("neu/Steuerfaelle")
                             << QStringLiteral("Die aktuelle Ansicht enth\u00e4lt keine Steuerf\u00e4lle.");
    // Only part of the message is compared, since the full text may also name the folder.
    QTest::newRow("parent is a file") << QStringLiteral("eine-datei/Steuerfaelle") << QStringLiteral("existiert nicht");
}

void TestFinoraCenter::missingDataFolderIsExplained()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    // The plain file stands where the second row needs a folder, so no folder can be made below
    // it. The first row does not use it.
    QVERIFY(m_sandbox.writeFile(QStringLiteral("eine-datei"), "x"));
    // Set after init() and before the window is built; the next init() returns to the filled data
    // folder.
    setHomeDataDir(m_sandbox.filePath(folder));
    m_window = makeWindow();
    m_window->show();
    const FinoraCenterClass* ui = m_window->form();
    // After the deferred choice of the storage.
    QTRY_VERIFY(ui->m_buttonStorageDirectory->isChecked());
    // The checked button alone is not enough: the manager must have changed too before the state
    // of the list says anything about this folder.
    QTRY_COMPARE(m_window->taxCaseArea()->currentTaxFileManager(), m_window->taxCaseArea()->directoryTaxFileManager());
    QTRY_COMPARE(ui->m_itemViewLayoutStackedWidget->currentWidget(), ui->m_emptyStatePage);
    // Waits for the text as well as for the page, and on failure prints the text that was found.
    QTRY_VERIFY2(ui->m_emptyDataFolderLabel->text().contains(message), qPrintable(ui->m_emptyDataFolderLabel->text()));
    QVERIFY(!ui->m_buttonDetails->isVisible());
}

// Puts three kinds of broken lists of recent files in the settings folder and expects the window
// to open with an empty list.
void TestFinoraCenter::damagedRecentFilesListsShowNothing()
{
    // One list is a folder, one holds bytes that are no ini text, one names files that do not exist.
    const QString settings = DirectorySymbols::symbol(QStringLiteral("SETTINGSDIR"));
    const QString folder = FileFunctions::resolvePath(QStringLiteral("<SETTINGSDIR>"));
    // The symbol must be defined, because the folder it leads to is deleted with its whole content
    // at the end.
    QVERIFY(!settings.isEmpty());
    // Makes a folder with the name of the list file, so opening it as a file must fail.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/est.user.ini")));
    QFile garbage(folder + QStringLiteral("/vorweg.user.ini"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // The section's bracket is never closed, the first two bytes are not valid UTF-8, and the
    // count is larger than a 32-bit integer can hold (2147483647).
    const char bytes[] = "\xff\xfe[MRUFiles\nCount=99999999999\n0=\x01\x02";
    // Leaves out the terminating zero that sizeof counts in a string literal.
    garbage.write(bytes, sizeof(bytes) - 1);
    garbage.close();
    QFile missing(folder + QStringLiteral("/gew.user.ini"));
    QVERIFY(missing.open(QIODevice::WriteOnly));
    // A well-formed list: entry 0 names a file that does not exist and entry 1 is empty. Neither
    // may become a row.
    missing.write("[MRUFiles]\r\nCount=2\r\n0=/gibt/es/nicht.gew\r\n1=\r\n");
    missing.close();

    setStartCenter(QStringLiteral("StorageType"), 1);
    m_window = makeWindow();
    m_window->show();
    const FinoraCenterClass* ui = m_window->form();
    QTRY_COMPARE(m_window->taxCaseArea()->currentTaxFileManager(), m_window->taxCaseArea()->recentTaxFileManager());
    // The page for the empty state is the sign that the lists have been dealt with; before that, a
    // row count of 0 would prove nothing.
    QTRY_COMPARE(ui->m_itemViewLayoutStackedWidget->currentWidget(), ui->m_emptyStatePage);
    QCOMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 0);
    // The window must not have replaced the folder by a file of its own.
    QVERIFY(QFileInfo(folder + QStringLiteral("/est.user.ini")).isDir());
    // Removes the broken lists, so that later tests do not start with them.
    QVERIFY(QDir(folder).removeRecursively());
}

// Activation has to undo the minimising as well as bring the window forward; a minimised window
// would otherwise stay out of sight.
void TestFinoraCenter::activationShowsAMinimisedWindowAgain()
{
    m_window = makeWindow();
    m_window->showMinimized();
    QTRY_VERIFY(m_window->isMinimized());
    m_window->activateMainWindow();
    QTRY_VERIFY(!m_window->isMinimized());
    QVERIFY(m_window->isVisible());
}

// Pages are stacked by level: the content is level 0, and the menu and the login page are put
// above it. The test covers setting and clearing levels and the way back down.
void TestFinoraCenter::pageLevels()
{
    m_window = makeWindow();
    const FinoraCenterClass* ui = m_window->form();
    QWidget* content = ui->m_taxFolderContentPage;
    QWidget* menu = ui->m_overviewAdditionalContentPage;
    QWidget* login = ui->m_loginPage;
    QCOMPARE(m_window->pageAtLevel(0), content);

    // The results are pinned as they are: level 1 returns 0, level 2 returns 2 and level 0 returns
    // 0. The result is thus not simply the level passed in.
    QCOMPARE(m_window->setPageLevel(menu, 1), 0);
    QCOMPARE(m_window->setPageLevel(login, 2), 2);
    QCOMPARE(m_window->pageAtLevel(2), login);
    // Level 0 clears the levels above it.
    QCOMPARE(m_window->setPageLevel(content, 0), 0);
    QCOMPARE(m_window->pageAtLevel(1), nullptr);
    QCOMPARE(m_window->pageAtLevel(2), nullptr);

    // The levels were just cleared, so both pages are entered again for the way back.
    m_window->setPageLevel(menu, 1);
    m_window->setPageLevel(login, 2);
    ui->m_taxFolderWidgetStack->setCurrentWidget(login);
    // Shows the highest page below the given level. Traced: 3 leads to the login page on level 2,
    // 2 to the menu on level 1, and 1 to the content on level 0.
    m_window->returnToPageLevel(3);
    QCOMPARE(ui->m_taxFolderWidgetStack->currentWidget(), login);
    m_window->returnToPageLevel(2);
    QCOMPARE(ui->m_taxFolderWidgetStack->currentWidget(), menu);
    // Going back from a level also empties it, so the page just left is not found again.
    QCOMPARE(m_window->pageAtLevel(2), nullptr);
    m_window->returnToPageLevel(1);
    QCOMPARE(ui->m_taxFolderWidgetStack->currentWidget(), content);

    // With every level empty nothing changes.
    m_window->setPageLevel(nullptr, 0);
    // Puts the login page in front without giving it a level; if returnToPageLevel() switched
    // pages now, it would show.
    ui->m_taxFolderWidgetStack->setCurrentWidget(login);
    m_window->returnToPageLevel(3);
    QCOMPARE(ui->m_taxFolderWidgetStack->currentWidget(), login);
}

// Requests made inside a transaction are collected and carried out as a single refresh after the
// outermost transaction has ended.
void TestFinoraCenter::refreshWaitsForTheLastTransaction()
{
    m_window = makeWindow();
    // After the deferred choice of the storage, which refreshes on its own.
    QTRY_VERIFY(m_window->form()->m_buttonStorageDirectory->isChecked());
    // Fetched only after the storage has been chosen, because the choice can change the current
    // manager and the spy would then watch the wrong one.
    TaxFileManager* manager = m_window->taxCaseArea()->currentTaxFileManager();
    QSignalSpy refreshes(manager, &TaxFileManager::beginRefresh);
    m_window->taxCaseArea()->beginRefreshTransaction();
    // The second call nests: two begins need two ends before the refresh may run.
    m_window->taxCaseArea()->beginRefreshTransaction();
    m_window->taxCaseArea()->refreshOrDefer();
    m_window->taxCaseArea()->refreshOrDefer();
    QVERIFY(m_window->taxCaseArea()->isRefreshPending());
    m_window->taxCaseArea()->endRefreshTransaction();
    // Gives a refresh that was wrongly queued by the first end the time to show itself.
    QTest::qWait(100);
    QCOMPARE(refreshes.count(), 0);
    m_window->taxCaseArea()->endRefreshTransaction();
    // Still 0 right after the last end: the refresh comes from the event loop, not from within the
    // call.
    QCOMPARE(refreshes.count(), 0);
    QTRY_COMPARE(refreshes.count(), 1);
    QVERIFY(!m_window->taxCaseArea()->isRefreshPending());
    // Two requests were made, so a second refresh could still follow; the wait shows that they
    // were merged into one.
    QTest::qWait(100);
    QCOMPARE(refreshes.count(), 1);
    // Without a transaction the refresh runs at once.
    m_window->taxCaseArea()->refreshOrDefer();
    // Compared without waiting, so the refresh must have begun before refreshOrDefer() returned.
    QCOMPARE(refreshes.count(), 2);
}

// Tests the style proxy on its own, without a tool box or a window.
void TestFinoraCenter::toolBoxTabsKeepTheirDistance()
{
    ToolBoxProxy proxy;
    QStyleOptionToolBox option;
    option.rect = QRect(0, 0, 400, 90);
    // At a scale of 100 the inset is 24: the 400 wide tab leaves contents from 24 with a width of
    // 352, and the rectangle at 10 with a width of 200 becomes one at 34 with a width of 152. Top
    // and height stay as they are.
    const int inset = MetricManager::instance()->scale(24);
    QCOMPARE(
        proxy.subElementRect(QStyle::SE_ToolBoxTabContents, &option, nullptr), QRect(inset, 0, 400 - 2 * inset, 90));
    QCOMPARE(ToolBoxProxy::narrowed(QRect(10, 5, 200, 20)), QRect(10 + inset, 5, 200 - 2 * inset, 20));
}

void TestFinoraCenter::smallWindowShowsTheWholeHeaderAndTwoRows()
{
    // A screen of 800 by 600: the window gets its smallest width and the screen's height.
    m_window = makeWindow();
    const FinoraCenterClass* ui = m_window->form();
    // The header, hidden while the fonts were set, already counts with its labels' large font, so that
    // the first layout after showing it gives it its whole height.
    QVERIFY(ui->m_taxFolderContentListHeaderLayoutWidget->isHidden());
    QCOMPARE(
        ui->m_taxFolderContentListHeaderLayoutWidget->sizeHint().height(), ui->m_nameColumWidget->sizeHint().height());
    // init() has stored the tiles; this switches to the table, which has the column headers and
    // rows under test.
    m_window->taxCaseArea()->activateTaxFileListStyle();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The rows are listed and laid out at the window's first width before it narrows.
    QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 4);
    QTRY_COMPARE(ui->m_itemViewLayoutStackedWidget->currentWidget(), ui->m_itemViewLayoutStackedWidgetPage);
    // Forces the layout now instead of at the next event, so the rows really have the old, wider
    // width when the window shrinks.
    ui->m_taxFilesView->doItemsLayout();
    // Rows are painted to the list's width: no moment of the narrowing shows a bar below them (the
    // rows keep their old width until the list lays itself out again), which would take the room of
    // a row.
    QScrollBar* sideways = ui->m_taxFilesView->horizontalScrollBar();
    int sidewaysShown = 0;
    // Counts the show events of the horizontal bar, since a bar that appears briefly and hides
    // again would escape a check of the final state.
    EventCounter sidewaysShows(sideways, QEvent::Show, &sidewaysShown);
    m_window->resize(800, 600);
    // The requested 800 is below the minimum width, so the width stops at the scaled 960, while
    // 600 lies above the minimum height and is taken.
    QTRY_COMPARE(m_window->size(), QSize(MetricManager::instance()->scale(960), 600));
    // The column headers keep the height they need.
    for (const QLabel* label : ui->m_taxFolderContentListHeaderLayoutWidget->findChildren<QLabel*>()) {
        // Hidden labels may not have been laid out, and labels without text have nothing that
        // could be cut off.
        if (label->isVisibleTo(ui->m_taxFolderContentListHeaderLayoutWidget) && !label->text().isEmpty())
            QVERIFY2(label->height() >= label->sizeHint().height(), qPrintable(label->objectName()));
    }
    // The list lays its rows out for its last width: the rows do not fit below each other, so the
    // vertical bar takes its part of the width, and the rows are as wide as what is left.
    // The window's activation lists the files anew while this waits: the row is looked up each time.
    QListView* list = ui->m_taxFilesView;
    // All three conditions must hold at the same moment: the vertical bar is there, the first row
    // fills exactly the remaining width, and there is nothing to scroll sideways.
    QTRY_VERIFY(list->verticalScrollBar()->isVisible()
        && list->visualRect(list->model()->index(0, 0)).width() == list->viewport()->width()
        && sideways->maximum() == 0);
    // Two rows at least are seen whole (the header, the footer and the list's own margins have fixed
    // heights that leave no room for a third).
    const int rowHeight = list->sizeHintForRow(0);
    // sizeHintForRow() gives -1 when there is no row, and the next check would then pass for any
    // height.
    QVERIFY(rowHeight > 0);
    QVERIFY2(list->viewport()->height() >= 2 * rowHeight, qPrintable(QString::number(list->viewport()->height())));
    // Checks the final state, and the counter below checks the whole time since the window began
    // to narrow.
    QVERIFY(!sideways->isVisible());
    QCOMPARE(sidewaysShown, 0);
}

// A screen large enough for the window's default size, and the rounding policy of the program.
int main(int argc, char** argv)
{
    // Used in place of QTEST_MAIN because the platform's screens and the rounding policy must be
    // set before the application object exists. The screen of 1920 by 1080 holds the default
    // window of 1180 by 800.
    return ScreenFixture::run<TestFinoraCenter>(argc, argv, ScreenFixture::fullHdScreen);
}
#include "tst_finoracenter.moc"
