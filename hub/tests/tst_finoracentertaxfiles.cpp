// ctest-labels: widget
// The tax-case area of the main window: empty states, the data folder, renaming and the overview.
#include "addnewtaxfilehorizontalwidget.h"
#include "blocktesting.h"
#include "cconfiguration.h"
#include "crossplatformapi.h"
#include "filefunctions.h"
#include "finoracenter.h"
#include "finoracenterform.h"
#include "finoracenterheader.h"
#include "finoracentertaxcasearea.h"
#include "finoracentertaxreturnprogram.h"
#include "hoverbutton.h"
#include "hubinstallationfixture.h"
#include "inifile.h"
#include "messageboxanswerer.h"
#include "metricmanager.h"
#include "modalanswerer.h"
#include "newtaxfilenamedialog.h"
#include "pixmapmanager.h"
#include "recentfilepaths.h"
#include "simpleelidedlabel.h"
#include "startrecorder.h"
#include "systemwideinfo.h"
#include "taxfile.h"
#include "taxfilemanager.h"
#include "taxfilesettings.h"
#include "taxfilesfiltermodel.h"
#include "taxfilestorage.h"
#include "taxfilestoragesimplefolder.h"
#include "widgetstyling.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using SharedMemorySegment::Presence;

namespace {

// Keeps activations from the window: each one asks for a refresh of its own, which would blur the
// count of the refreshes a rename runs.
class ActivationSwallower : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true ends the delivery, so the watched window never gets its activation; every
    // other event takes the normal path through the base class. The filter works only while it is
    // installed on the window and this object lives.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace {

// Both names are relative to the data folder and need path() before use. The umlaut makes file
// access, lists and the HTML overview deal with a character outside ASCII.
const QString anna = QStringLiteral("Anna M\u00fcller.est");
const QString bernd = QStringLiteral("Bernd Weber.est");

// The default of -1 keeps a value that was never stored apart from the stored 0, 1 and 2 that the
// tests compare with.
long startCenterValue(const QString& key)
{
    return cConfiguration::instance().getLong(QStringLiteral("StartCenter"), key, -1);
}

// Answers the next folder dialog with the folder.
ModalAnswerer::Action chooseFolder(const QString& folder)
{
    // The folder is captured by value because the answer runs later, inside the modal event loop
    // of the call under test, when the argument of this function is gone.
    return [folder](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            // An unexpected dialog is rejected so that its modal loop ends and the test can go on
            // to fail at a comparison instead of hanging.
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        dialog->setDirectory(folder);
        // QFileDialog declares done() protected, while QDialog has it public, hence the cast. The
        // call is virtual and still reaches the file dialog's own version; going to done()
        // directly skips the checks that accept() makes on the selection.
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    };
}

// Answers the next rename dialog with the name; runs the extra step first.
ModalAnswerer::Action enterName(const QString& name, std::function<void()> before = {})
{
    // Name and extra step are copied into the answer, as it outlives this call. What the step
    // itself captured by reference must still live when the dialog opens.
    return [name, before](QWidget* modal) {
        auto* dialog = qobject_cast<NewTaxFileNameDialog*>(modal);
        if (!dialog) {
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        // The step runs while the dialog is open and before the name is accepted. Tests use this
        // moment to change files, take a lock or ask for a refresh in the middle of a rename. An
        // empty std::function throws when called, so the default is tested for first.
        if (before)
            before();
        // The line edit is found by its object name, so a new name for it in the dialog has to be
        // repeated here.
        dialog->findChild<QLineEdit*>(QStringLiteral("m_newFilenameLineEdit"))->setText(name);
        dialog->accept();
    };
}

} // namespace

// Tests of the main window's tax-case area against real files in a sandbox. The installation is
// shared, while init() refills the data folder and cleanup() destroys the window. Each test
// prepares its files and settings first, then calls makeWindow(), because the stored storage type
// is read when the window starts. Dialogs are answered by handlers queued before the call that
// opens them.
class TestFinoraCenterTaxFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void refreshProgressInTheTitle();
    void emptyStates();
    void changeDataDir_data();
    void changeDataDir();
    void dataFolderLabelShortensLongPaths();
    void storageSwitchAndSubfolders();
    void foldersOpenAsLocalAddresses();
    void renameReplacesInvalidCharactersAndTakesTheCompanions();
    void renamedFileStaysAmongTheRecentFiles();
    void renameRefusesAFileOpenInTheProgram();
    void renameRefusesAFileNobodyCanTellAbout_data();
    void renameRefusesAFileNobodyCanTellAbout();
    void renameAfterTheFileLeftTheListDuringTheDialog();
    void renameFailures_data();
    void renameFailures();
    void refreshRequestedDuringRenameRunsOnceAfterwards();
    void overviewListsEveryFileOfTheFolder();
    void overviewRefusals_data();
    void overviewRefusals();
    void areaFollowsTheZoomAndKeepsButtonsUnfocused();

private:
    // Storage type 1 shows the recent files, 2 the files of the data folder; the same numbers are
    // stored in the configuration.
    void makeWindow(int storageType = 2);
    // The name may hold a subfolder, as in "Archiv/Carla Koch.est".
    QString path(const QString& name) const { return m_dataFolder + QLatin1Char('/') + name; }
    // Looks only in the list of the data folder, even while the recent files are shown, and gives
    // an empty string for a file that is not listed there.
    QString idOf(const QString& name) const;
    QStringList listedNames() const;
    QByteArray readData(const QString& name) const;

    // Declared before the window and therefore destroyed after it, so the folders outlast whatever
    // still uses them.
    std::unique_ptr<TestSandbox> m_sandbox;
    QString m_program;
    QString m_dataFolder;
    // Empty until a test calls makeWindow(), and again after cleanup().
    std::unique_ptr<FinoraCenter> m_window;
};

void TestFinoraCenterTaxFiles::initTestCase()
{
    // One installation for all tests; the data folder is made anew for each.
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    // The returned path is used as a prefix without a separator below, so it has to end with one.
    m_program = HubInstallationFixture::install(*m_sandbox);
    QVERIFY(HubInstallationFixture::open(m_program));
    QVERIFY(QFile::copy(QStringLiteral(FINORA_VLM_STANDIN), m_program + QStringLiteral("VLM.exe")));
    // Read once the installation is open and kept for all tests. init() sets this folder again,
    // because changeDataDir() moves the setting elsewhere.
    m_dataFolder = homeDataDir();
    // The image mapping has to be loaded before pictures are looked up by name, as emptyStates()
    // does.
    QVERIFY(hubPixmapManager()->loadImageMapping(
        HubInstallationFixture::sourceFolder() + QStringLiteral("/media/images/images.xml")));
    qputenv("FINORA_VLM_TIMEOUT_MS", "30000");
    qputenv("FINORA_VLM_QUIT_FILE", m_sandbox->filePath(QStringLiteral("vlm.quit")).toUtf8());
}

void TestFinoraCenterTaxFiles::init()
{
    QFile::remove(m_sandbox->filePath(QStringLiteral("vlm.quit")));
    // The result is not checked, since mkpath() below decides whether the folder is there for the
    // test.
    QDir(m_dataFolder).removeRecursively();
    QVERIFY(QDir().mkpath(m_dataFolder));
    setHomeDataDir(m_dataFolder);
    // With subfolders switched off, the data folder lists two files; "Archiv/Carla Koch.est" joins
    // as the third only when a test switches them on.
    cConfiguration::instance().setLong(QStringLiteral("StartCenter"), QStringLiteral("StorageRecursive"), 0);
    QVERIFY(TaxCaseFixture::writeTaxCase(path(anna), { QStringLiteral("Anna") }));
    QVERIFY(TaxCaseFixture::writeTaxCase(path(bernd), { QStringLiteral("Bernd") }));
    QVERIFY(TaxCaseFixture::writeTaxCase(path(QStringLiteral("Archiv/Carla Koch.est")), { QStringLiteral("Carla") }));
}

// Runs after a failed test too, where a failed check has left the test function early. Whatever
// must not reach the next test is therefore undone here.
void TestFinoraCenterTaxFiles::cleanup()
{
    // dataFolderLabelShortensLongPaths() leaves its handler installed, and the next test would
    // otherwise still see Control and Shift held down.
    CrossPlatformApi::setKeyStateHandler({});
    // A tax-return program still running ends; the window lets go of it.
    QVERIFY(m_sandbox->writeFile(QStringLiteral("vlm.quit"), {}));
    // The count comes from the window, so the wait has to come before the window is destroyed. The
    // macro processes events meanwhile, which lets the end of the process be noticed.
    if (m_window)
        QTRY_COMPARE_WITH_TIMEOUT(m_window->taxReturnProgram()->runningVlmCount(), 0, 20000);
    // Objects given to deleteLater() are destroyed now, while the window they may refer to still
    // exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_window.reset();
}

// A file that cannot be opened gives an empty array, the same as a file without content.
QByteArray TestFinoraCenterTaxFiles::readData(const QString& name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestFinoraCenterTaxFiles::makeWindow(int storageType)
{
    // Written before the window is built, because the window takes its storage from the
    // configuration.
    cConfiguration::instance().setLong(QStringLiteral("StartCenter"), QStringLiteral("StorageType"), storageType);
    m_window = std::make_unique<FinoraCenter>();
    m_window->show();
    TaxFileManager* expected = storageType == 1 ? m_window->taxCaseArea()->recentTaxFileManager()
                                                : m_window->taxCaseArea()->directoryTaxFileManager();
    // The stored storage is chosen, and listed, shortly after the window is built.
    QSignalSpy listed(expected, &TaxFileManager::endRefresh);
    QTRY_VERIFY(listed.count() > 0);
    // A finished listing alone does not prove that its storage is the one shown, so the current
    // manager is compared as well.
    QCOMPARE(m_window->taxCaseArea()->currentTaxFileManager(), expected);
    QVERIFY(!expected->isRefreshing());
}

QString TestFinoraCenterTaxFiles::idOf(const QString& name) const
{
    TaxFile* taxFile = m_window->taxCaseArea()->directoryTaxFileManager()->taxFileForPath(path(name));
    return taxFile ? taxFile->id() : QString();
}

// Reads the manager and not the filter model, so a search text hides nothing here. A file listed
// twice appears twice. The sort goes by character code, with capitals first: "Bernd Weber.est"
// comes before "a_b_c.est".
QStringList TestFinoraCenterTaxFiles::listedNames() const
{
    QStringList names;
    const QList<TaxFile*> files = m_window->taxCaseArea()->currentTaxFileManager()->taxFiles();
    for (const TaxFile* taxFile : files)
        names.append(QFileInfo(taxFile->path(false)).fileName());
    names.sort();
    return names;
}

void TestFinoraCenterTaxFiles::refreshProgressInTheTitle()
{
    makeWindow();
    // The test plays the refresh itself. Refreshes of the window's own (an activation, the deferred
    // start step) run in the events that a progress paint processes and would end the progress early.
    m_window->taxCaseArea()->directoryTaxFileManager()->disconnect(m_window->taxCaseArea());
    m_window->taxCaseArea()->recentTaxFileManager()->disconnect(m_window->taxCaseArea());
    qint64 now = 0;
    // The clock reads the local variable by reference, so assigning to it moves the time without
    // any waiting.
    m_window->taxCaseArea()->setRefreshClock([&now] { return now; });
    const QString plain = QStringLiteral("Finora-Center");
    m_window->taxCaseArea()->onBeginRefreshTaxFileManager();
    m_window->updateWindowTitle(0, 0);
    // Four files or fewer never show progress, however slow.
    now = 10000;
    // After 10000 ms with 4 of 1000 files done, the estimated rest would be 10000 / 4 * 996 =
    // 2490000 ms, far above the limit. The title stays plain because of the number of files alone.
    m_window->taxCaseArea()->onRefreshTaxFileManagerProgress(4, 1000);
    QCOMPARE(m_window->windowTitle(), plain);
    // An estimated rest of at most 1500 ms shows nothing: 300 / 5 * 25 = 1500.
    m_window->taxCaseArea()->onBeginRefreshTaxFileManager();
    now += 300;
    m_window->taxCaseArea()->onRefreshTaxFileManagerProgress(5, 30);
    QCOMPARE(m_window->windowTitle(), plain);
    // More than that: shown, painted once 500 ms have passed since the last paint.
    now += 10;
    // The estimate is now 310 / 5 * 26 = 1612 ms and passes the limit, but only 310 ms have gone
    // by since the refresh began, so nothing is painted yet.
    m_window->taxCaseArea()->onRefreshTaxFileManagerProgress(5, 31);
    QCOMPARE(m_window->windowTitle(), plain);
    now = 10000 + 500;
    // The rest is now estimated at only 500 / 10 * 10 = 500 ms and the progress appears all the
    // same: once the limit has been passed, the refresh keeps showing progress. 10 of 20 files
    // make 50%.
    m_window->taxCaseArea()->onRefreshTaxFileManagerProgress(10, 20);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Finora-Center - (aktualisiere ... 50%)"));
    now += 499;
    // 499 ms after the last paint the title still shows the old value, although 15 of 20 files are
    // done.
    m_window->taxCaseArea()->onRefreshTaxFileManagerProgress(15, 20);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Finora-Center - (aktualisiere ... 50%)"));
    now += 1;
    // The same progress one millisecond later reaches the 500 ms and is painted as 75%.
    m_window->taxCaseArea()->onRefreshTaxFileManagerProgress(15, 20);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Finora-Center - (aktualisiere ... 75%)"));
    m_window->taxCaseArea()->onEndRefreshTaxFileManager();
    QCOMPARE(m_window->windowTitle(), plain);
    // The clock refers to a local variable of this function, while the window lives on until
    // cleanup(), so it must be taken back before the function returns.
    m_window->taxCaseArea()->setRefreshClock({});
}

// Goes through the three states of the list area: files shown, files hidden by the search, and no
// files. The two empty states share one page and differ in their picture.
void TestFinoraCenterTaxFiles::emptyStates()
{
    makeWindow();
    const FinoraCenterClass* ui = m_window->form();
    QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 2);
    QTRY_COMPARE(ui->m_itemViewLayoutStackedWidget->currentWidget(), ui->m_itemViewLayoutStackedWidgetPage);
    QVERIFY(ui->m_buttonDetails->isVisible());

    // Files exist, the search hides them all.
    m_window->taxCaseArea()->taxFilesFilterModel()->setSearchText(QStringLiteral("niemand"));
    // The text went straight into the filter model, so the area has to be told to choose its page
    // again.
    m_window->taxCaseArea()->updateEmptyState();
    QCOMPARE(ui->m_itemViewLayoutStackedWidget->currentWidget(), ui->m_emptyStatePage);
    const QImage search = hubPixmapManager()->pixmap(QStringLiteral("sc_empty_state_suche"), true)->toImage();
    // Two null images compare as equal, so without this check a missing picture would let the
    // comparison below pass.
    QVERIFY(!search.isNull());
    QCOMPARE(ui->m_emptyDataFolderLabel->pixmap().toImage(), search);

    // No files at all.
    m_window->taxCaseArea()->taxFilesFilterModel()->setSearchText(QString());
    // The search text is cleared first, so that the reason for the empty list is the folder. The
    // file in "Archiv" still exists but does not count while subfolders are off.
    QVERIFY(QFile::remove(path(anna)) && QFile::remove(path(bernd)));
    m_window->taxCaseArea()->refreshOrDefer();
    QTRY_COMPARE(ui->m_emptyDataFolderLabel->pixmap().toImage(),
        hubPixmapManager()->pixmap(QStringLiteral("sc_empty_state"), true)->toImage());
    QVERIFY(!ui->m_buttonDetails->isVisible());
}

void TestFinoraCenterTaxFiles::changeDataDir_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("changed");
    QTest::newRow("cancelled") << QString() << false;
    // The placeholder stands for the current data folder and is replaced in the test.
    QTest::newRow("same folder") << QStringLiteral("%data") << false;
    QTest::newRow("other folder") << QStringLiteral("Anderswo") << true;
}

void TestFinoraCenterTaxFiles::changeDataDir()
{
    QFETCH(QString, answer);
    QFETCH(bool, changed);
    // Lies outside the data folder, so init() does not remove it. Writing it for each row leaves
    // the folder with just this one file.
    QVERIFY(TaxCaseFixture::writeTaxCase(m_sandbox->filePath(QStringLiteral("Anderswo/Dora.est"))));
    makeWindow();
    QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 2);
    const QString folder = answer == QLatin1String("%data") ? m_dataFolder : m_sandbox->filePath(answer);
    ModalAnswerer answerer;
    // An empty answer queues nothing. The dialog is still recorded, but ends without being
    // accepted, which plays the cancelled choice.
    if (!answer.isEmpty())
        answerer.handleNext(chooseFolder(folder));
    // Choosing the folder already in use counts as no change, just like cancelling.
    QCOMPARE(m_window->taxCaseArea()->changeDataDir(), changed);
    QCOMPARE(answerer.dialogs(), QStringList { QStringLiteral("QFileDialog") });
    // The stored setting and the storage of the list have to agree, whether the folder changed or
    // not.
    QCOMPARE(homeDataDir(), changed ? folder : m_dataFolder);
    QCOMPARE(m_window->taxCaseArea()->directoryTaxFileManager()->storage()->directoryPath(),
        changed ? folder : m_dataFolder);
    if (changed) {
        QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 1);
        QCOMPARE(listedNames(), QStringList { QStringLiteral("Dora.est") });
        // A long path is shortened in its middle, and the tool tip then holds it whole.
        const SimpleElidedLabel* label = m_window->form()->m_currentDataPathLabel;
        // The tool tip stays empty while the whole path fits into the label, so the full path is
        // in one place or the other, depending on the length of the sandbox path.
        QCOMPARE(label->toolTip().isEmpty() ? label->text() : label->toolTip(), folder);
        QVERIFY2(label->text().endsWith(QStringLiteral("/Anderswo")), qPrintable(label->text()));
    }
}

void TestFinoraCenterTaxFiles::dataFolderLabelShortensLongPaths()
{
    // These three folder names have 79 characters together, more than the 60 allowed in the label,
    // so the path is shortened wherever the sandbox lies.
    const QString folder = m_sandbox->filePath(
        QStringLiteral("Ein sehr langer Ordnername/der noch weiter geht/bis die Zeile nicht mehr reicht"));
    QVERIFY(QDir().mkpath(folder));
    makeWindow();
    ModalAnswerer answerer;
    answerer.handleNext(chooseFolder(folder));
    QVERIFY(m_window->taxCaseArea()->changeDataDir());
    const SimpleElidedLabel* label = m_window->form()->m_currentDataPathLabel;
    QCOMPARE(label->toolTip(), folder);
    QVERIFY(label->text().size() <= 60);
    QVERIFY(label->text().endsWith(QStringLiteral("nicht mehr reicht")));

    // Control and Shift held down: the overview instead of the dialog.
    CrossPlatformApi::setKeyStateHandler([](int key) { return key == 16 || key == 17; });
    // The overview needs at least one file; with an empty list it would only show a message, as
    // overviewRefusals() checks.
    QVERIFY(TaxCaseFixture::writeTaxCase(folder + QStringLiteral("/Emil.est")));
    m_window->taxCaseArea()->refreshOrDefer();
    QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 1);
    StartRecorder recorder;
    // The result is false because the data folder stays the same. The dialog count of 1 below is
    // still the one from the first choice.
    QVERIFY(!m_window->taxCaseArea()->changeDataDir());
    QCOMPARE(answerer.dialogs().size(), 1);
    QCOMPARE(recorder.count(), 1);
    // Only the beginning is compared, since the part in brackets varies.
    QVERIFY(recorder.last().target.startsWith(folder + QStringLiteral("/Alle Steuerarten (")));
}

void TestFinoraCenterTaxFiles::storageSwitchAndSubfolders()
{
    makeWindow();
    const FinoraCenterClass* ui = m_window->form();
    QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 2);
    QCOMPARE(ui->m_buttonStorageDirectory->toolTip(),
        QStringLiteral("Alle Steuerf\u00e4lle im ausgew\u00e4hlten Verzeichnis"));

    // Watches the storage itself, so that a needless change is noticed even if the list would look
    // the same afterwards.
    QSignalSpy storageChanges(m_window->taxCaseArea()->directoryStorage(), &TaxFileStorage::storageChanged);
    m_window->taxCaseArea()->onDataDirRecursiveCheckBoxStateChanged(Qt::Checked);
    QCOMPARE(storageChanges.count(), 1);
    QCOMPARE(startCenterValue(QStringLiteral("StorageRecursive")), 1L);
    QCOMPARE(ui->m_buttonStorageDirectory->toolTip(),
        QStringLiteral("Alle Steuerf\u00e4lle im ausgew\u00e4hlten Verzeichnis inkl. Unterverzeichnisse"));
    // The third file is "Archiv/Carla Koch.est" from init().
    QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 3);
    // The same value again changes nothing, so nothing is listed anew.
    m_window->taxCaseArea()->onDataDirRecursiveCheckBoxStateChanged(Qt::Checked);
    QCOMPARE(storageChanges.count(), 1);
    QCOMPARE(startCenterValue(QStringLiteral("StorageRecursive")), 1L);
    m_window->taxCaseArea()->onDataDirRecursiveCheckBoxStateChanged(Qt::Unchecked);
    QCOMPARE(startCenterValue(QStringLiteral("StorageRecursive")), 0L);
    QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 2);

    m_window->taxCaseArea()->onStorageTypeRecent();
    QCOMPARE(m_window->taxCaseArea()->currentTaxFileManager(), m_window->taxCaseArea()->recentTaxFileManager());
    // isHidden() tells whether the box itself was hidden, regardless of the visibility of its
    // parents.
    QVERIFY(ui->m_dataDirGroupBox->isHidden());
    QVERIFY(!ui->m_buttonDetails->isVisible());
    QVERIFY(ui->m_buttonStorageRecent->isChecked());
    QCOMPARE(startCenterValue(QStringLiteral("StorageType")), 1L);
    // Goes back through the button, so its connection is tested along with the switch.
    ui->m_buttonStorageDirectory->click();
    QCOMPARE(m_window->taxCaseArea()->currentTaxFileManager(), m_window->taxCaseArea()->directoryTaxFileManager());
    QVERIFY(!ui->m_dataDirGroupBox->isHidden());
    QCOMPARE(startCenterValue(QStringLiteral("StorageType")), 2L);
}

void TestFinoraCenterTaxFiles::foldersOpenAsLocalAddresses()
{
    makeWindow();
    StartRecorder recorder;
    ModalAnswerer answerer;
    // Space, "&", umlaut and "#" have a meaning of their own or need encoding in an address; a
    // bare "#" would cut off the rest as a fragment. The recorded target must be the plain path
    // again.
    const QString folder = m_sandbox->filePath(QStringLiteral("Mit Leerzeichen & \u00e4#1"));
    QVERIFY(QDir().mkpath(folder));
    // The file does not have to exist, since only the folder that holds it is opened.
    m_window->taxCaseArea()->openFolder(folder + QStringLiteral("/x.est"));
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.last().target, folder);
    m_window->taxCaseArea()->openDataDir();
    QCOMPARE(recorder.count(), 2);
    QCOMPARE(recorder.last().target, m_dataFolder);
    QCOMPARE(answerer.boxCount(), 0);

    m_window->taxCaseArea()->openFolder(m_sandbox->filePath(QStringLiteral("fehlt/x.est")));
    QCOMPARE(answerer.boxCount(), 1);
    QCOMPARE(answerer.lastBox().title, QStringLiteral("Ordner \u00f6ffnen"));
    QCOMPARE(answerer.lastBox().text,
        QStringLiteral("Der Ordner \u00bb%1\u00ab konnte nicht ge\u00f6ffnet werden.")
            .arg(m_sandbox->filePath(QStringLiteral("fehlt"))));
    QVERIFY(QDir(m_dataFolder).removeRecursively());
    m_window->taxCaseArea()->openDataDir();
    QCOMPARE(answerer.boxCount(), 2);
    QCOMPARE(answerer.lastBox().title, QStringLiteral("Steuerfallordner \u00f6ffnen"));
    // Still the two successful calls: a missing folder leads to a message and starts nothing.
    QCOMPARE(recorder.count(), 2);
}

void TestFinoraCenterTaxFiles::renameReplacesInvalidCharactersAndTakesTheCompanions()
{
    // The companion is named after the whole file name, including its ending, and has to move
    // along with its content unchanged.
    QVERIFY(TaxCaseFixture::writeText(path(anna + QStringLiteral("_Backup")), "Sicherung"));
    const QString recentList = RecentFilePaths::listPath(QStringLiteral("SETTINGSDIR"), QStringLiteral("est"));
    {
        // The block ends the life of this object before the window is built and the rename works
        // on the same list.
        IniFile ini(recentList);
        ini.setString(RecentFilePaths::section(), QStringLiteral("Count"), QStringLiteral("1"));
        ini.setString(RecentFilePaths::section(), QStringLiteral("0"), RecentFilePaths::storedForm(path(anna)));
    }
    makeWindow();
    ModalAnswerer answerer;
    // Colon and question mark are not allowed in Windows file names and are each replaced by an
    // underscore: "a:b?c" becomes "a_b_c". The ending is not typed in; the rename adds it.
    answerer.handleNext(enterName(QStringLiteral("a:b?c")));
    m_window->taxCaseArea()->renameTaxFile(idOf(anna));
    QCOMPARE(answerer.dialogs(), QStringList { QStringLiteral("NewTaxFileNameDialog") });
    QVERIFY(!QFileInfo::exists(path(anna)));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("a_b_c.est"))));
    QCOMPARE(readData(QStringLiteral("a_b_c.est_Backup")), QByteArray("Sicherung"));
    QCOMPARE(IniFile(recentList).getString(RecentFilePaths::section(), QStringLiteral("0"), QString()),
        RecentFilePaths::storedForm(path(QStringLiteral("a_b_c.est"))));
    QTRY_COMPARE(listedNames(), QStringList({ QStringLiteral("Bernd Weber.est"), QStringLiteral("a_b_c.est") }));
    // The list lies in the settings folder, which init() does not clear, so it would reach the
    // tests that follow.
    QFile::remove(recentList);

    // An id that the list does not hold shows nothing.
    m_window->taxCaseArea()->renameTaxFile(QStringLiteral("unbekannt"));
    // Leaves time for a dialog opened with a delay to show up, so that the unchanged count means
    // something.
    QTest::qWait(100);
    QCOMPARE(answerer.dialogs().size(), 1);
}

void TestFinoraCenterTaxFiles::renamedFileStaysAmongTheRecentFiles()
{
    // The recent-files lists of two modes name their file once with directory symbols, as the
    // tax-return program stores it, and once as a plain path; one of the files lies in a subfolder.
    const QString prognosis = QStringLiteral("Ida Schulz 00119.vor");
    const QString tradeTax = QStringLiteral("Archiv/2019/Paul Koch 00004.gew");
    QVERIFY(TaxCaseFixture::writeTaxCase(path(prognosis), { QStringLiteral("Ida Schulz") }));
    QVERIFY(TaxCaseFixture::writeTaxCase(path(tradeTax), { QStringLiteral("Paul Koch") }));
    const QString section = RecentFilePaths::section();
    const auto listOf
        = [](const QString& mode) { return RecentFilePaths::listPath(QStringLiteral("SETTINGSDIR"), mode); };
    // A guard removes the lists even if a check leaves the function early; otherwise later tests
    // would find their entries.
    const auto removeLists = qScopeGuard([&listOf] {
        QFile::remove(listOf(QStringLiteral("vorweg")));
        QFile::remove(listOf(QStringLiteral("gew")));
    });
    for (const auto& [mode, name] :
        { std::pair(QStringLiteral("vorweg"), prognosis), std::pair(QStringLiteral("gew"), tradeTax) }) {
        IniFile ini(listOf(mode));
        ini.setString(section, QStringLiteral("Count"), QStringLiteral("2"));
        ini.setString(section, QStringLiteral("0"), RecentFilePaths::storedForm(path(name)));
        ini.setString(section, QStringLiteral("1"), path(name));
        // Proves that the stored form really begins with a directory symbol. Without one, both
        // entries would be plain paths and the test would cover one form only.
        QVERIFY2(ini.getString(section, QStringLiteral("0")).startsWith(QLatin1Char('<')),
            qPrintable(ini.getString(section, QStringLiteral("0"))));
    }
    makeWindow(1);
    // Two lists with two entries each give four names, because a file stored in both forms is not
    // merged into one entry.
    QCOMPARE(listedNames(),
        QStringList({ "Ida Schulz 00119.vor", "Ida Schulz 00119.vor", "Paul Koch 00004.gew", "Paul Koch 00004.gew" }));

    const std::pair<QString, QString> renames[]
        = { { prognosis, QStringLiteral("Ida Schulz 2025") }, { tradeTax, QStringLiteral("Paul Koch 2025") } };
    for (const auto& [name, newName] : renames) {
        const QString mode = name.endsWith(QStringLiteral(".vor")) ? QStringLiteral("vorweg") : QStringLiteral("gew");
        // For a name without a subfolder path() returns ".", which must not end up in the new
        // path. "Archiv/2019/Paul Koch 00004.gew" gives "Archiv/2019/" here and "Archiv/2019/Paul
        // Koch 2025.gew" as the new name.
        const QString folder
            = QFileInfo(name).path() == QStringLiteral(".") ? QString() : QFileInfo(name).path() + QLatin1Char('/');
        const QString renamed = folder + newName + QLatin1Char('.') + QFileInfo(name).suffix();
        // Asks the manager of the recent files, since idOf() searches the data folder only. The
        // lookup gives one of the two entries, yet the rename has to update both.
        TaxFile* taxFile = m_window->taxCaseArea()->recentTaxFileManager()->taxFileForPath(path(name));
        QVERIFY(taxFile);
        // Made anew for each file, so its box count starts at zero.
        ModalAnswerer answerer;
        answerer.handleNext(enterName(newName));
        m_window->taxCaseArea()->renameTaxFile(taxFile->id());
        QCOMPARE(answerer.boxCount(), 0);
        QVERIFY(QFileInfo::exists(path(renamed)));
        IniFile ini(listOf(mode));
        // Each entry keeps the form it had: the first stays with the directory symbol, the second
        // stays a plain path.
        QCOMPARE(ini.getString(section, QStringLiteral("0")), RecentFilePaths::storedForm(path(renamed)));
        QCOMPARE(ini.getString(section, QStringLiteral("1")), QDir::cleanPath(path(renamed)));
    }
    // Still listed under "Zuletzt verwendet", by the new names.
    QTRY_COMPARE(listedNames(),
        QStringList({ "Ida Schulz 2025.vor", "Ida Schulz 2025.vor", "Paul Koch 2025.gew", "Paul Koch 2025.gew" }));
}

void TestFinoraCenterTaxFiles::renameAfterTheFileLeftTheListDuringTheDialog()
{
    makeWindow();
    ModalAnswerer answerer;
    // A refresh while the dialog is open (the deferred choice of the storage at start, for one)
    // drops the file that has gone from the folder, and with it the object the rename began with.
    FinoraCenter* window = m_window.get();
    const QString source = path(anna);
    // The file disappears after the dialog has opened and before the name is accepted, so the
    // rename has to cope with an object that no longer exists.
    answerer.handleNext(enterName(QStringLiteral("Anna 2025"), [window, source] {
        QFile::remove(source);
        window->taxCaseArea()->directoryTaxFileManager()->refresh();
    }));
    // Kept in a variable because idOf() would give an empty string once the file has left the
    // list.
    const QString id = idOf(anna);
    m_window->taxCaseArea()->renameTaxFile(id);
    QVERIFY(!m_window->taxCaseArea()->directoryTaxFileManager()->taxFile(id));
    QCOMPARE(answerer.boxCount(), 1);
    QCOMPARE(answerer.lastBox().title, QStringLiteral("Umbenennen nicht m\u00f6glich"));
    // The message still names the old path, so the rename must not depend on the list object for
    // it.
    QCOMPARE(answerer.lastBox().text,
        QStringLiteral("Der Steuerfall kann nicht umbenannt werden. Ein Steuerfall mit dem Namen:<br>\"")
            + QDir::toNativeSeparators(source).toHtmlEscaped() + QStringLiteral("\" existiert nicht."));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("Anna 2025.est"))));
}

void TestFinoraCenterTaxFiles::renameRefusesAFileOpenInTheProgram()
{
    makeWindow();
    m_window->taxReturnProgram()->openTaxFile(idOf(bernd));
    // The process needs time to start; the rename is tried only once the file is reported as open.
    QTRY_COMPARE_WITH_TIMEOUT(SystemWideInfo(path(bernd)).presence(), Presence::Present, 20000);
    // Two kinds of message are caught separately: this one records the boxes of the platform, the
    // other the dialogs and boxes of Qt.
    MessageBoxAnswerer platformBoxes;
    ModalAnswerer answerer;
    m_window->taxCaseArea()->renameTaxFile(idOf(bernd));
    QCOMPARE(platformBoxes.count(), 1);
    QCOMPARE(platformBoxes.last().text,
        QStringLiteral("Der Steuerfall kann nicht umbenannt werden, da die Datei aktuell ge\u00f6ffnet ist."));
    QCOMPARE(platformBoxes.last().caption, QStringLiteral("Umbenennen nicht m\u00f6glich"));
    QCOMPARE(platformBoxes.last().style, 48u);
    QCOMPARE(platformBoxes.last().owner.data(), m_window.get());
    // Gives a name dialog that opens late the chance to appear before its absence is checked.
    QTest::qWait(100);
    QVERIFY(answerer.dialogs().isEmpty());
    QVERIFY(QFileInfo::exists(path(bernd)));
}

void TestFinoraCenterTaxFiles::renameRefusesAFileNobodyCanTellAbout_data()
{
    // When a process of the user holds the lock of the blocks (stopped in a debugger, say).
    QTest::addColumn<QString>("held");
    QTest::newRow("before the rename") << QStringLiteral("before");
    QTest::newRow("while the name is entered") << QStringLiteral("dialog");
    QTest::newRow("no more") << QStringLiteral("released");
}

// Whether the tax-return program has the file open cannot be told: the file is not renamed under it,
// and the user learns why; once the lock is free again, the rename goes through.
void TestFinoraCenterTaxFiles::renameRefusesAFileNobodyCanTellAbout()
{
    QFETCH(QString, held);
    makeWindow();
    std::unique_ptr<BlockTesting::HeldLockOfTheBlocks> lock;
    // The lock is taken here for "before" and "released"; for "dialog" it is taken only once the
    // name dialog is open.
    if (held != QLatin1String("dialog")) {
        lock = std::make_unique<BlockTesting::HeldLockOfTheBlocks>();
        QVERIFY(lock->isHeld());
    }
    // Taken and given back before the rename, this shows that an earlier lock leaves no lasting
    // effect.
    if (held == QLatin1String("released"))
        lock.reset();
    MessageBoxAnswerer platformBoxes;
    ModalAnswerer answerer;
    // The lock is captured by reference so that it outlives the answer and is still held when the
    // rename checks again. The answer runs inside renameTaxFile(), while the variable exists.
    answerer.handleNext(enterName(QStringLiteral("Anna 2025"), [&lock, held] {
        if (held == QLatin1String("dialog"))
            lock = std::make_unique<BlockTesting::HeldLockOfTheBlocks>();
    }));
    m_window->taxCaseArea()->renameTaxFile(idOf(anna));
    // The check runs twice: a lock held from the start stops the rename before any dialog, and one
    // taken during the dialog stops it after the name was entered.
    QCOMPARE(answerer.dialogs().size(), held == QLatin1String("before") ? 0 : 1);
    if (held == QLatin1String("released")) {
        QCOMPARE(platformBoxes.count(), 0);
        QCOMPARE(answerer.boxCount(), 0);
        QVERIFY(!QFileInfo::exists(path(anna)));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Anna 2025.est"))));
        return;
    }
    // Makes sure the refusal happened under the lock and not because it had been lost meanwhile.
    QVERIFY(lock && lock->isHeld());
    QCOMPARE(platformBoxes.count(), 1);
    QCOMPARE(platformBoxes.last().caption, QStringLiteral("Umbenennen nicht m\u00f6glich"));
    QCOMPARE(platformBoxes.last().text,
        QStringLiteral("Es l\u00e4sst sich gerade nicht feststellen, ob der Steuerfall bereits in einem anderen "
                       "Fenster ge\u00f6ffnet ist.\nDamit er nicht umbenannt wird, w\u00e4hrend er bearbeitet wird, "
                       "beh\u00e4lt er jetzt seinen Namen. Versuchen Sie es bitte in einigen Sekunden erneut."));
    QCOMPARE(platformBoxes.last().style, 48u);
    QCOMPARE(platformBoxes.last().owner.data(), m_window.get());
    QCOMPARE(answerer.boxCount(), 0);
    QVERIFY(QFileInfo::exists(path(anna)));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("Anna 2025.est"))));
}

void TestFinoraCenterTaxFiles::renameFailures_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("removeSource");
    QTest::addColumn<QString>("ending");
    // The ending holds the path the message has to name: the target if it is taken, the source if
    // it has gone. initTestCase() has run by now, so path() already knows the data folder.
    QTest::newRow("target exists") << QStringLiteral("Bernd Weber") << false
                                   << QStringLiteral("\"%1\" existiert bereits.").arg(path(bernd));
    QTest::newRow("source gone") << QStringLiteral("Neu") << true
                                 << QStringLiteral("\"%1\" existiert nicht.").arg(path(anna));
}

void TestFinoraCenterTaxFiles::renameFailures()
{
    QFETCH(QString, newName);
    QFETCH(bool, removeSource);
    QFETCH(QString, ending);
    makeWindow();
    // Kept to prove that a refused rename does not overwrite the file that already has the name.
    const QByteArray berndBefore = readData(bernd);
    ModalAnswerer answerer;
    const QString source = path(anna);
    answerer.handleNext(enterName(newName, [removeSource, source] {
        if (removeSource)
            QFile::remove(source);
    }));
    m_window->taxCaseArea()->renameTaxFile(idOf(anna));
    QCOMPARE(answerer.boxCount(), 1);
    QCOMPARE(answerer.lastBox().title, QStringLiteral("Umbenennen nicht m\u00f6glich"));
    QCOMPARE(answerer.lastBox().icon, QMessageBox::Critical);
    QCOMPARE(answerer.lastBox().text,
        QStringLiteral("Der Steuerfall kann nicht umbenannt werden. Ein Steuerfall mit dem Namen:<br>") + ending);
    QCOMPARE(readData(bernd), berndBefore);
    // The source must still be there unless the test itself removed it.
    QCOMPARE(QFileInfo::exists(source), !removeSource);
}

void TestFinoraCenterTaxFiles::refreshRequestedDuringRenameRunsOnceAfterwards()
{
    makeWindow();
    ActivationSwallower swallower;
    m_window->installEventFilter(&swallower);
    // The window refreshes on its own for a while after its start (a deferred storage step, an
    // activation before the swallower was in place); the count starts once no refresh has begun for
    // a whole second. Each refresh that begins ends the wait for it at once.
    QSignalSpy startRefreshes(m_window->taxCaseArea()->directoryTaxFileManager(), &TaxFileManager::beginRefresh);
    // wait() returns true as soon as a refresh begins and false after a second without one, which
    // ends the loop. The 20 rounds keep it from running on if the refreshes do not stop.
    for (int round = 0; round < 20 && startRefreshes.wait(1000); ++round) { }
    QTRY_VERIFY(!m_window->taxCaseArea()->directoryTaxFileManager()->isRefreshing());
    // A second spy starts from zero, without the refreshes of the start.
    QSignalSpy refreshes(m_window->taxCaseArea()->directoryTaxFileManager(), &TaxFileManager::beginRefresh);
    ModalAnswerer answerer;
    FinoraCenter* window = m_window.get();
    // Two requests during the dialog check that they are merged into one refresh and not merely
    // postponed.
    answerer.handleNext(enterName(QStringLiteral("Anna 2025"), [window] {
        window->taxCaseArea()->refreshOrDefer();
        window->taxCaseArea()->refreshOrDefer();
    }));
    m_window->taxCaseArea()->renameTaxFile(idOf(anna));
    // Nothing may have run by the time the rename returns; the request is only remembered, and the
    // event loop carries it out later.
    QCOMPARE(refreshes.count(), 0);
    QVERIFY(m_window->taxCaseArea()->isRefreshPending());
    QTRY_COMPARE(refreshes.count(), 1);
    // A second refresh would show up in this time, so the count of 1 holds after the first has
    // been seen as well.
    QTest::qWait(150);
    QCOMPARE(refreshes.count(), 1);
    QCOMPARE(listedNames(), QStringList({ QStringLiteral("Anna 2025.est"), QStringLiteral("Bernd Weber.est") }));
}

void TestFinoraCenterTaxFiles::overviewListsEveryFileOfTheFolder()
{
    makeWindow();
    QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 2);
    // The search does not restrict the overview.
    m_window->taxCaseArea()->taxFilesFilterModel()->setSearchText(QStringLiteral("Bernd"));
    // Proves that the search is really in effect, otherwise the two files in the overview would
    // show nothing.
    QCOMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 1);
    StartRecorder recorder;
    ModalAnswerer answerer;
    m_window->form()->m_buttonDetails->click();
    QCOMPARE(answerer.boxCount(), 0);
    // The part in brackets varies, so the file is found by a pattern; exactly one match is
    // expected because init() emptied the folder.
    const QStringList written
        = QDir(m_dataFolder).entryList({ QStringLiteral("Alle Steuerarten (*).html") }, QDir::Files);
    QCOMPARE(written.size(), 1);
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.last().kind, CrossPlatformApi::StartRequest::OpenDocument);
    QCOMPARE(recorder.last().target, path(written.first()));
    const QByteArray html = readData(written.first());
    // The umlaut has to appear as an HTML entity. On failure the whole page is printed.
    QVERIFY2(html.contains("<TD>Anna M&uuml;ller.est<BR>"), html.constData());
    QVERIFY(html.contains("<TD>Bernd Weber.est<BR>"));
}

void TestFinoraCenterTaxFiles::overviewRefusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("recent files") << "recent"
                                  << QStringLiteral("Wechseln Sie bitte zu \"Verzeichnis\", um eine vollst\u00e4ndige "
                                                    "\u00dcbersicht exportieren zu k\u00f6nnen.");
    QTest::newRow("no files") << "empty" << QStringLiteral("Die aktuelle Ansicht enth\u00e4lt keine Steuerf\u00e4lle.");
    QTest::newRow("folder vanished") << "vanished"
                                     << QStringLiteral("Die \u00dcbersicht der Steuerf\u00e4lle konnte nicht erstellt "
                                                       "werden.");
    // Written, but no program opens it: the user learns where the file is.
    QTest::newRow("no program opens it")
        << "unopened"
        << QStringLiteral("Die \u00dcbersicht der Steuerf\u00e4lle wurde gespeichert, konnte aber nicht ge\u00f6ffnet "
                          "werden.<br>Sie finden sie unter:<br>%1");
}

void TestFinoraCenterTaxFiles::overviewRefusals()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    // Removed before the window is built, so the list is empty from its first refresh.
    if (situation == QLatin1String("empty"))
        QVERIFY(QFile::remove(path(anna)) && QFile::remove(path(bernd)));
    makeWindow(situation == QLatin1String("recent") ? 1 : 2);
    if (situation == QLatin1String("vanished")) {
        // The files must be listed before the folder goes; with an empty list the refusal would be
        // the one for no files.
        QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 2);
        QVERIFY(QDir(m_dataFolder).removeRecursively());
    }
    const bool unopened = situation == QLatin1String("unopened");
    if (unopened)
        QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 2);
    // With false the recorder still notes the request but lets it fail, as if no program could
    // open the page.
    StartRecorder recorder(!unopened);
    ModalAnswerer answerer;
    m_window->taxCaseArea()->onOpenTaxFilesOverviewClicked();
    if (unopened) {
        const QStringList written
            = QDir(m_dataFolder).entryList({ QStringLiteral("Alle Steuerarten (*).html") }, QDir::Files);
        QCOMPARE(written.size(), 1);
        // The name of the page is known only after it was written, so the path is filled in here,
        // escaped because the message is HTML.
        message = message.arg(QDir::toNativeSeparators(path(written.first())).toHtmlEscaped());
    }
    QCOMPARE(answerer.boxCount(), 1);
    QCOMPARE(answerer.lastBox().title, QStringLiteral("\u00dcbersicht der Steuerf\u00e4lle"));
    QCOMPARE(answerer.lastBox().text, message);
    QCOMPARE(answerer.lastBox().icon, QMessageBox::Information);
    QCOMPARE(answerer.lastBox().owner.data(), m_window.get());
    // Only the written page gets as far as a start; the other refusals end before it.
    QCOMPARE(recorder.count(), unopened ? 1 : 0);
}

void TestFinoraCenterTaxFiles::areaFollowsTheZoomAndKeepsButtonsUnfocused()
{
    MetricManager* metrics = MetricManager::instance();
    // The metrics are shared by the whole program, so the old zoom is kept and put back for other
    // tests.
    const int zoom = metrics->zoom();
    metrics->setZoom(150, true);
    // Runs on every way out of the function. The window goes first, so it does not have to follow
    // the change back to the old zoom.
    const auto restore = qScopeGuard([this, metrics, zoom] {
        m_window.reset();
        metrics->setZoom(zoom, true);
    });
    makeWindow();
    FinoraCenterClass* form = m_window->form();
    // The column headers of the table are scaled like the rows below them.
    QCOMPARE(form->m_sendStateLabel->minimumWidth(), 195);
    // "Filter zurücksetzen" shows its picture beside the text.
    QVERIFY(!form->m_buttonResetFilter->secondIcon().isNull());
    // The new-file buttons are built anew for other sizes; they never take the focus either.
    m_window->header()->applySizes();
    // Searched only after applySizes(), because buttons found earlier could be replaced by it.
    const QList<QPushButton*> buttons = form->m_addNewTaxFileToCurrentTaxFolderWidget->findChildren<QPushButton*>();
    // Without any button the loop below would pass without checking anything.
    QVERIFY(!buttons.isEmpty());
    for (const QPushButton* button : buttons)
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
}

// Builds the application object the widgets need and runs the test slots. As the class with
// Q_OBJECT is declared in a source file, the generated moc code has to be included after it.
QTEST_MAIN(TestFinoraCenterTaxFiles)
#include "tst_finoracentertaxfiles.moc"
