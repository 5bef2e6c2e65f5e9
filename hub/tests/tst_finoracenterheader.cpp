// ctest-labels: widget
#include "cconfiguration.h"
#include "credentials.h"
#include "crossplatformapi.h"
#include "filefunctions.h"
#include "finoracenter.h"
#include "finoracenterform.h"
#include "finoracenterheader.h"
#include "finoracentertaxcasearea.h"
#include "finoracredentials.h"
#include "hoverbutton.h"
#include "hoverpushbutton.h"
#include "hubinstallationfixture.h"
#include "internetsettings.h"
#include "messageboxanswerer.h"
#include "metricmanager.h"
#include "modalanswerer.h"
#include "onlinecheckdlg.h"
#include "pixmapmanager.h"
#include "qobjectbrowser.h"
#include "screenfixture.h"
#include "startrecorder.h"
#include "taxfilemanager.h"
#include "taxfilesettings.h"
#include "vlmskyhop.h"
#include "widgetstyling.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBox>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <memory>

#include <sys/stat.h>

namespace {

// Takes the addresses that QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // The constructor and the destructor both walk this list, so the handlers registered and
    // withdrawn stay the same set. It also names schemes the hub must refuse: a refused link that
    // got through would then be counted here instead of reaching the desktop.
    static QStringList schemes()
    {
        return { "http", "https", "mailto", "file", "javascript", "ftp", "smb", "data", "finora" };
    }

    UrlCatcher()
    {
        // Qt calls the handler by its name at run time, so "open" has to stay a slot taking one
        // QUrl. Renaming it would still compile.
        for (const QString& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }

    // The registration is process-wide while the catcher is a local of one test, so it is
    // withdrawn before the receiver goes away.
    ~UrlCatcher() override
    {
        for (const QString& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // In the order of arrival, with refused and accepted schemes alike; the tests compare its size
    // as well as its content.
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// Answers whether Shift and Control are held down as the test says.
class HeldKeys
{
public:
    // The handler copies both flags, so it does not depend on the constructor's arguments living
    // on. HeldKeys(true, false) answers true for keyShift and false for keyControl and for any
    // other key.
    HeldKeys(bool shift, bool control)
    {
        m_previous = CrossPlatformApi::setKeyStateHandler([shift, control](int key) {
            return (key == CrossPlatformApi::keyShift && shift) || (key == CrossPlatformApi::keyControl && control);
        });
    }
    // Puts back the handler found at construction. Nested objects must therefore end in reverse
    // order, which scoped locals do by themselves.
    ~HeldKeys() { CrossPlatformApi::setKeyStateHandler(m_previous); }
    // A copy would put the previous handler back a second time, possibly over one installed in
    // between.
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    CrossPlatformApi::KeyStateHandler m_previous;
};

// The path is a macro set by the build. It must expand to a plain string literal, because
// QStringLiteral works on literals.
QString leafscopeStandIn()
{
    return QStringLiteral(FINORA_LEAFSCOPE_STANDIN);
}

QString teamViewerStandIn()
{
    return QStringLiteral(FINORA_TEAMVIEWER_STANDIN);
}

QString updaterStandIn()
{
    return QStringLiteral(FINORA_SKYHOP_STANDIN);
}

// The target of the first link in a label's text; empty when it has none.
QString firstLink(const QLabel* label)
{
    static const QRegularExpression href(QStringLiteral("href\\s*=\\s*[\"']([^\"']*)[\"']"));
    return href.match(label->text()).captured(1);
}

// QImage takes images of different formats as unequal even when they look the same. Bringing both
// sides to one format makes a comparison depend on the pixels.
QImage imageOf(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestFinoraCenterHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void menuButtonOpensAndLeavesTheMenu();
    void toolBoxShowsWhichItemIsOpen();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // for each row, so the two names must be changed together.
    void settingsBoxesShowAndWriteTheirKeys_data();
    void settingsBoxesShowAndWriteTheirKeys();
    void alternativeDownloadKeepsTheOtherOptions();
    void advisorStartsWithItsSearchPage();
    void missingAdvisorIsReported();
    void remoteSupportStarts_data();
    void remoteSupportStarts();
    void missingRemoteSupportIsReported();
    void supportPageAndCalculators_data();
    void supportPageAndCalculators();
    void shiftStartsTheUpdaterAtOnce();
    void cancelledUpdateCheckLeavesTheHubRunning();
    void proxySettingsStartTheUpdaterOrSayWhyNot_data();
    void proxySettingsStartTheUpdaterOrSayWhyNot();
    void linksOpenOnlyWebPagesAndMail_data();
    void linksOpenOnlyWebPagesAndMail();
    void programFolderOpensTheInstallation();
    void objectBrowserOpensOnceAndEndsWithTheWindow();
    void checkLoginAsksForBothFields_data();
    void checkLoginAsksForBothFields();
    void loginIconShowsWhetherTheAccountIsLoggedIn();
    void controlShiftSavesTheCredentials();
    void controlShiftTellsWhyTheyAreNotSaved_data();
    void controlShiftTellsWhyTheyAreNotSaved();
    void loginPageNeverShowsATokenAsUserName();
    void activationRefreshesOnceUnlessARefreshRuns();
    void bannerCloseButtonStaysInTheTopRightCorner();
    void tooLargeWindowIsShrunkIntoTheScreen();
    void fittingWindowKeepsItsPlaceAndRefreshes();
    void movingToAnotherScreenAppliesItsMetrics();
    void screenChangeWaitsForTheMouseRelease();
    void everyMenuEntryAndHeaderButtonOnce();

private:
    // The window has no parent, so the returned pointer is its sole owner.
    std::unique_ptr<FinoraCenter> makeWindow() { return std::make_unique<FinoraCenter>(nullptr); }
    // One window for the rows of a table whose cases need no fresh one: building it is the slow part.
    FinoraCenter* sharedWindow()
    {
        // Built on first use and kept until cleanupTestCase(). Text typed in one row is still
        // there in the next, and anything read while building comes from the test that asked
        // first, so a row must set whatever it depends on.
        if (!m_sharedWindow)
            m_sharedWindow = makeWindow();
        return m_sharedWindow.get();
    }
    QString programFolder() const { return m_sandbox.filePath(QStringLiteral("app")); }
    QString recordPath() const { return m_sandbox.filePath(QStringLiteral("addon-record.txt")); }
    // Kept apart from the add-on record, so a run of the updater cannot be mistaken for one of an
    // add-on.
    QString updaterRecordPath() const { return m_sandbox.filePath(QStringLiteral("updater-record.txt")); }
    // Takes the programs of the add-ons and the updater out of the installation: nothing they would
    // do can start.
    void removeAddOnPrograms() const
    {
        // A name that is not there is simply passed over, so this may be called in any state.
        // Copies in sub-folders are not touched; remoteSupportStarts() removes its own.
        for (const char* name : { "Leafscope.exe", "Skyhop.exe", "UpdateSettings.ini", "TeamViewerQS.exe" })
            QFile::remove(programFolder() + QLatin1Char('/') + QLatin1String(name));
    }
    QStringList recordedRuns() const
    {
        // One entry for each line, with a tab between program and argument, as in
        // "Leafscope.exe\tsearch". Skipping empty parts keeps a closing line break from adding an
        // entry.
        return QString::fromUtf8(m_sandbox.readFile(QStringLiteral("addon-record.txt")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static void saveCredentials(const Credentials& credentials)
    {
        // QVERIFY needs a function returning void. When saving fails it records the failure and
        // leaves this helper, not the test that called it.
        QVERIFY(FinoraCredentials(QString()).save(credentials));
    }

    // Declared before the windows so that it is destroyed after them: members go in reverse order,
    // and the windows work on files inside it.
    TestSandbox m_sandbox;
    // The window of the running test; cleanup() destroys it even when the test ended early at a
    // failed check.
    std::unique_ptr<FinoraCenter> m_window;
    // Outlives the single tests, so cleanup() leaves it alone.
    std::unique_ptr<FinoraCenter> m_sharedWindow;
};

// The steps build on each other: the sandbox, the installation in it, then opening that
// installation. A failed check here makes Qt Test skip the tests, so none runs on half an
// installation.
void TestFinoraCenterHeader::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    const QString program = HubInstallationFixture::install(m_sandbox);
    // An empty path means that installing failed.
    QVERIFY(!program.isEmpty());
    QVERIFY(HubInstallationFixture::open(program));
    QVERIFY(hubPixmapManager()->loadImageMapping(
        HubInstallationFixture::sourceFolder() + QStringLiteral("/media/images/images.xml")));
    const QString dataFolder = homeDataDir();
    // Checked before the first write to that folder, so the tax cases below can never land in the
    // data of the person running the tests.
    QVERIFY(dataFolder.startsWith(m_sandbox.root()));
    // The part before the first dot becomes the name in the case: "Anna.est" is written with
    // "Anna".
    for (const QString& name : { QStringLiteral("Anna.est"), QStringLiteral("Bernd.est") })
        QVERIFY(TaxCaseFixture::writeTaxCase(dataFolder + QLatin1Char('/') + name, { name.section('.', 0, 0) }));
    QVERIFY2(QFileInfo(leafscopeStandIn()).isExecutable(), qPrintable(leafscopeStandIn()));
    QVERIFY2(QFileInfo(teamViewerStandIn()).isExecutable(), qPrintable(teamViewerStandIn()));
}

// Runs before every test and every row, so a setting changed by one of them does not reach the
// next. Tests that need other values write them afterwards and before they build their window.
void TestFinoraCenterHeader::init()
{
    cConfiguration& configuration = cConfiguration::instance();
    configuration.setString(FinoraCenter::layoutKey(), QStringLiteral("MinMax"), QString());
    configuration.setLong(QStringLiteral("StartCenter"), QStringLiteral("StorageType"), 2);
    configuration.setString(
        QStringLiteral("Support"), QStringLiteral("Webseite"), QStringLiteral("https://hilfe.example/Support"));
    // Empty means "not configured": the default row of remoteSupportStarts() relies on it to get
    // TeamViewerQS.exe from the program folder.
    configuration.setString(QStringLiteral("Support"), QStringLiteral("TeamViewerEXE"), QString());
    // loginPageNeverShowsATokenAsUserName() switches this to 0 for itself; the next init() brings
    // the 1 back.
    configuration.setLong(QStringLiteral("WebAPI"), QStringLiteral("ROPC"), 1);
    // Without the removal, recordedRuns() would still show the programs of an earlier test. The
    // variable is set in this process because started programs inherit its environment.
    QFile::remove(recordPath());
    qputenv("FINORA_ADDON_RECORD", recordPath().toUtf8());
    QFile::remove(updaterRecordPath());
    qputenv("FINORA_STANDIN_RECORD", updaterRecordPath().toUtf8());
}

// Also runs after a failed test. The window goes first, while the environment and the credentials
// file it worked with are still in place.
void TestFinoraCenterHeader::cleanup()
{
    m_window.reset();
    qunsetenv("FINORA_ADDON_RECORD");
    qunsetenv("FINORA_STANDIN_RECORD");
    // Removing the stored credentials makes the next test start logged out, which the login tests
    // take for granted.
    const FinoraCredentials credentials;
    QFile::remove(credentials.iniPath());
}

void TestFinoraCenterHeader::cleanupTestCase()
{
    // The window goes before the pixmap managers, so that no widget outlives the source of its
    // images.
    m_sharedWindow.reset();
    PixmapManager::destroyAll();
}

void TestFinoraCenterHeader::menuButtonOpensAndLeavesTheMenu()
{
    m_window = makeWindow();
    const FinoraCenterClass* ui = m_window->form();
    QStackedWidget* stack = ui->m_taxFolderWidgetStack;
    // Starts from item 2, so that index 0 after the click proves that opening the menu goes back
    // to the first item.
    ui->m_additionalContentToolBox->setCurrentIndex(2);

    ui->m_menuButton->click();
    QCOMPARE(stack->currentWidget(), ui->m_overviewAdditionalContentPage);
    // The menu counts as a second-level page, which is why leaving it leads back to the tax cases.
    QCOMPARE(m_window->pageAtLevel(2), ui->m_overviewAdditionalContentPage);
    QCOMPARE(ui->m_additionalContentToolBox->currentIndex(), 0);
    QVERIFY(ui->m_menuButton->isChecked());
    ui->m_menuButton->click();
    QCOMPARE(stack->currentWidget(), ui->m_taxFolderContentPage);
    QVERIFY(!ui->m_menuButton->isChecked());

    // From the login page the menu takes its place; leaving the menu goes below both.
    QVERIFY(QMetaObject::invokeMethod(m_window->header(), "onLoginButtonClicked"));
    // The login page is entered through the header's slot because its own button is never shown;
    // see loginIconShowsWhetherTheAccountIsLoggedIn().
    QCOMPARE(stack->currentWidget(), ui->m_loginPage);
    ui->m_menuButton->click();
    QCOMPARE(stack->currentWidget(), ui->m_overviewAdditionalContentPage);
    QVERIFY(ui->m_menuButton->isChecked());
    // Any other page change unchecks the button.
    QVERIFY(QMetaObject::invokeMethod(m_window->header(), "onCancelSecondLevel"));
    QCOMPARE(stack->currentWidget(), ui->m_taxFolderContentPage);
    QVERIFY(!ui->m_menuButton->isChecked());
}

void TestFinoraCenterHeader::toolBoxShowsWhichItemIsOpen()
{
    m_window = makeWindow();
    QToolBox* toolBox = m_window->form()->m_additionalContentToolBox;
    // The expected arrows come from the same manager by name, so the test holds when the artwork
    // changes.
    const QImage open = imageOf(*hubPixmapManager()->pixmap(QStringLiteral("sc_toolbox_item_open_arrow"), true));
    const QImage closed = imageOf(*hubPixmapManager()->pixmap(QStringLiteral("sc_toolbox_item_closed_arrow"), true));
    // Were the two arrows equal or missing, the comparisons in the loop could not tell an open
    // item from a closed one.
    QVERIFY(!open.isNull() && open != closed);
    // Goes to item 1 and then back to 0, so the arrow is seen both leaving the first item and
    // returning to it.
    for (const int current : { 1, 0 }) {
        toolBox->setCurrentIndex(current);
        for (int item = 0; item < toolBox->count(); ++item) {
            const QIcon icon = toolBox->itemIcon(item);
            // Asking for the arrow's own size keeps the icon from scaling it, which would change
            // the pixels.
            const QImage shown = imageOf(icon.pixmap(open.size()));
            QCOMPARE(shown, item == current ? open : closed);
        }
    }
}

void TestFinoraCenterHeader::settingsBoxesShowAndWriteTheirKeys_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("boxName");
    // The stored values are long, so the rows need the L suffix: Qt Test matches the type of a
    // value to its column exactly.
    QTest::addColumn<long>("stored");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<long>("writtenWhenToggled");
    const QString compatibility = QStringLiteral("Compatibility");
    const QString focus = QStringLiteral("FocusStrategy");
    const QString secure = QStringLiteral("m_secureStartCheckBox");
    // Stored 0 shows an unticked box; ticking it writes 1. The next row is the mirror image.
    QTest::newRow("safe mode off") << compatibility << focus << secure << 0L << false << 1L;
    QTest::newRow("safe mode on") << compatibility << focus << secure << 1L << true << 0L;
    // Another value leaves the box as the form has it.
    QTest::newRow("safe mode other") << compatibility << focus << secure << 2L << false << 1L;
    const QString start = QStringLiteral("Start");
    const QString every = QStringLiteral("VersionCheckEvery");
    const QString version = QStringLiteral("m_versionCheckCheckBox");
    // The number of days shows as a plain tick: 0 is off and 3 is on. Ticking writes 1 and
    // unticking writes 0, so a stored 3 becomes 0 and, after ticking again, 1. The old interval
    // does not come back.
    QTest::newRow("version check off") << start << every << version << 0L << false << 1L;
    QTest::newRow("version check every 3 days") << start << every << version << 3L << true << 0L;
}

void TestFinoraCenterHeader::settingsBoxesShowAndWriteTheirKeys()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, boxName);
    QFETCH(long, stored);
    QFETCH(bool, checked);
    QFETCH(long, writtenWhenToggled);
    cConfiguration& configuration = cConfiguration::instance();
    // Has to precede makeWindow(): the boxes take their state from the configuration while the
    // window is built.
    configuration.setLong(section, key, stored);
    // A marker that neither box writes, so a write to the wrong key shows up at the end.
    configuration.setLong(QStringLiteral("Compatibility"), QStringLiteral("SecureStart"), 7);
    m_window = makeWindow();
    auto* box = m_window->findChild<QCheckBox*>(boxName);
    QVERIFY(box);
    QCOMPARE(box->isChecked(), checked);
    // Showing the stored value writes nothing.
    QCOMPARE(configuration.getLong(section, key, -1), stored);
    // setChecked() changes the state and so triggers the same write as a click by the user.
    box->setChecked(!checked);
    QCOMPARE(configuration.getLong(section, key, -1), writtenWhenToggled);
    box->setChecked(checked);
    // The box is back where it began, so the opposite of the first written value is expected: 1
    // before gives 0 now, and 0 before gives 1.
    QCOMPARE(configuration.getLong(section, key, -1), writtenWhenToggled == 1 ? 0L : 1L);
    // The safe-mode box never touches the start-up switch of the same name.
    QCOMPARE(configuration.getLong(QStringLiteral("Compatibility"), QStringLiteral("SecureStart"), -1), 7L);
}

void TestFinoraCenterHeader::alternativeDownloadKeepsTheOtherOptions()
{
    const QString path = FileFunctions::resolvePath(QStringLiteral("<COMPANYSETTINGS>/InternetSettings.ini"));
    // The resolved path must lie in the sandbox before anything is written to it, as this is a
    // settings file shared beyond the hub's own configuration.
    QVERIFY(path.startsWith(m_sandbox.root()));
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The proxy values have nothing to do with the box. They are there to be lost if the hub
        // wrote the file with its own option alone.
        InternetSettings settings(path);
        settings.m_alternativeDownload = true;
        settings.m_useProxy = true;
        settings.m_proxyServer = QStringLiteral("proxy.example");
        settings.m_proxyPort = 3128;
        QVERIFY(settings.save());
    }
    m_window = makeWindow();
    QCheckBox* box = m_window->form()->m_alternativeDownloadMethodCheckBox;
    // The tick comes from the file written above, so the file must exist before the window does.
    QVERIFY(box->isChecked());
    box->setChecked(false);
    // Read by a new object from the file, so the check sees what was really saved.
    const InternetSettings after(path);
    QVERIFY(!after.m_alternativeDownload);
    QVERIFY(after.m_useProxy);
    QCOMPARE(after.m_proxyServer, QStringLiteral("proxy.example"));
    QCOMPARE(after.m_proxyPort, 3128);
    box->setChecked(true);
    QVERIFY(InternetSettings(path).m_alternativeDownload);
}

void TestFinoraCenterHeader::advisorStartsWithItsSearchPage()
{
    QVERIFY(
        HubInstallationFixture::copyProgram(leafscopeStandIn(), programFolder() + QStringLiteral("/Leafscope.exe")));
    MessageBoxAnswerer answerer;
    m_window = makeWindow();
    m_window->form()->m_openSteuerBeraterButton->click();
    // The program runs in a process of its own and writes its line some time after the click,
    // hence the repeated comparison. The text after the tab is the argument it was given.
    QTRY_COMPARE(recordedRuns(), QStringList { QStringLiteral("Leafscope.exe\tsearch") });
    QCOMPARE(answerer.count(), 0);
}

void TestFinoraCenterHeader::missingAdvisorIsReported()
{
    // advisorStartsWithItsSearchPage() leaves its copy behind, so the missing program has to be
    // arranged here.
    QFile::remove(programFolder() + QStringLiteral("/Leafscope.exe"));
    MessageBoxAnswerer answerer;
    m_window = makeWindow();
    m_window->form()->m_openSteuerBeraterButton->click();
    // Compared straight after the click: the failure to start is known, and the message answered,
    // before click() returns.
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.last().caption, QStringLiteral("Fehler"));
    QCOMPARE(answerer.last().text, QStringLiteral("Fehler beim Starten des Beraters."));
    QCOMPARE(answerer.last().icon, CrossPlatformApi::styleIconInformation);
    // The box belongs to the hub window, so it appears in front of it and blocks it.
    QCOMPARE(answerer.last().owner.data(), m_window.get());
}

void TestFinoraCenterHeader::remoteSupportStarts_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("installedAs");
    QTest::newRow("default") << QString() << QStringLiteral("TeamViewerQS.exe");
    QTest::newRow("sub-folder with slash")
        << QStringLiteral("Hilfe/TeamViewerQS.exe") << QStringLiteral("Hilfe/TeamViewerQS.exe");
    // Each backslash of the setting has to work as a folder separator:
    // Hilfe\Fernwartung\TeamViewerQS.exe must find Hilfe/Fernwartung/TeamViewerQS.exe.
    QTest::newRow("sub-folder with backslash") << QStringLiteral("Hilfe\\Fernwartung\\TeamViewerQS.exe")
                                               << QStringLiteral("Hilfe/Fernwartung/TeamViewerQS.exe");
}

void TestFinoraCenterHeader::remoteSupportStarts()
{
    QFETCH(QString, setting);
    QFETCH(QString, installedAs);
    const QString target = programFolder() + QLatin1Char('/') + installedAs;
    QVERIFY(HubInstallationFixture::copyProgram(teamViewerStandIn(), target));
    // An empty setting is left as init() wrote it, which makes the first row test the default.
    if (!setting.isEmpty())
        cConfiguration::instance().setString(QStringLiteral("Support"), QStringLiteral("TeamViewerEXE"), setting);
    MessageBoxAnswerer answerer;
    m_window = makeWindow();
    m_window->form()->m_openTeamViewerButton->click();
    // Started without arguments.
    QTRY_COMPARE(recordedRuns(), QStringList { QStringLiteral("TeamViewerQS.exe") });
    QCOMPARE(answerer.count(), 0);
    // Taken away so that the next row can find no copy but its own.
    QVERIFY(QFile::remove(target));
}

void TestFinoraCenterHeader::missingRemoteSupportIsReported()
{
    // Names a folder that nobody creates, so the start must fail whatever lies in the program
    // folder.
    cConfiguration::instance().setString(
        QStringLiteral("Support"), QStringLiteral("TeamViewerEXE"), QStringLiteral("Fehlt/TeamViewerQS.exe"));
    MessageBoxAnswerer answerer;
    m_window = makeWindow();
    m_window->form()->m_openTeamViewerButton->click();
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.last().caption, QStringLiteral("TeamViewer Starten"));
    QCOMPARE(answerer.last().text,
        QStringLiteral("Fehler beim \u00d6ffnen des TeamViewers!\nDas Programm konnte nicht gestartet werden."));
    QVERIFY(recordedRuns().isEmpty());
}

void TestFinoraCenterHeader::supportPageAndCalculators_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("webseite");
    // The answer the recorder gives the hub for the start request; false plays a desktop that
    // cannot open the address.
    QTest::addColumn<bool>("openResult");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("message");
    const QString support = QStringLiteral("https://hilfe.example:8443/Support");
    QTest::newRow("support page") << "m_openSupportPageButton" << support << true << support << QString();
    // An empty [Support] `Webseite` cannot be configured: the settings take an empty value as missing, so
    // the address of the installation or the built-in one applies.
    QTest::newRow("support page empty in the user's settings")
        << "m_openSupportPageButton" << QString() << true << QStringLiteral("https://www.velmora.example/Support")
        << QString();
    // The address is still requested, and the message follows because that request failed.
    QTest::newRow("support page not openable")
        << "m_openSupportPageButton" << support << false << support
        << QStringLiteral("Fehler beim \u00d6ffnen der Support-Seite!\nDie Seite kann nicht ge\u00f6ffnet werden.");
    QTest::newRow("gross-net calculator")
        << "m_BruttoNettoGehaltsrechnerButton" << support << true
        << QStringLiteral("https://hilfe.example:8443/service/rechner/brutto-netto-gehaltsrechner/") << QString();
    QTest::newRow("wage-tax calculator")
        << "m_lohnsteuerButton" << support << true
        << QStringLiteral("https://hilfe.example:8443/service/rechner/lohnsteuer-rechner-fuer-sonstige-bezuege/")
        << QString();
    // A calculator that cannot be opened says nothing.
    QTest::newRow("tax-class calculator")
        << "m_steuerklassenRechnerButton" << support << false
        << QStringLiteral("https://hilfe.example:8443/service/rechner/wahl-der-steuerklasse/") << QString();
}

void TestFinoraCenterHeader::supportPageAndCalculators()
{
    QFETCH(QString, button);
    QFETCH(QString, webseite);
    QFETCH(bool, openResult);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    // The shared window may have been built long before this row. The new address still counts, so
    // the hub looks it up when the button is clicked.
    cConfiguration::instance().setString(QStringLiteral("Support"), QStringLiteral("Webseite"), webseite);
    MessageBoxAnswerer answerer;
    // Takes the start requests instead of the desktop, so no browser opens while the tests run.
    StartRecorder recorder(openResult);
    auto* addOn = sharedWindow()->findChild<HoverButton*>(button);
    QVERIFY(addOn);
    addOn->click();
    if (opened.isEmpty()) {
        QCOMPARE(recorder.count(), 0);
    } else {
        QCOMPARE(recorder.count(), 1);
        // Cast to int so that a failing comparison can print both values.
        QCOMPARE(int(recorder.last().kind), int(CrossPlatformApi::StartRequest::OpenDocument));
        QCOMPARE(recorder.last().target, opened);
    }
    if (message.isEmpty()) {
        QCOMPARE(answerer.count(), 0);
    } else {
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.last().caption, QStringLiteral("Support-Seite \u00f6ffnen"));
        QCOMPARE(answerer.last().text, message);
    }
}

void TestFinoraCenterHeader::shiftStartsTheUpdaterAtOnce()
{
    // Any executable will do under this name. The recorder takes the request, so the copy itself
    // never runs.
    QVERIFY(HubInstallationFixture::copyProgram(leafscopeStandIn(), programFolder() + QStringLiteral("/Skyhop.exe")));
    StartRecorder recorder;
    m_window = makeWindow();
    // Made after the window, so Shift counts as held for the click and no longer than this test.
    const HeldKeys keys(true, false);
    m_window->form()->m_openSkyhopButton->click();
    // The request must be there as soon as click() returns; with Shift held, no dialog comes
    // first.
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(int(recorder.last().kind), int(CrossPlatformApi::StartRequest::ShellExecute));
    QCOMPARE(QFileInfo(recorder.last().target).fileName(), QStringLiteral("Skyhop.exe"));
    QCOMPARE(recorder.last().arguments, QStringList({ "-update", "-auto" }));
    // Makes sure that the loop below has something to look at; over an empty list it would prove
    // nothing.
    QVERIFY(QApplication::topLevelWidgets().size() >= 1);
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible() || widget == m_window.get(), widget->metaObject()->className());
}

void TestFinoraCenterHeader::cancelledUpdateCheckLeavesTheHubRunning()
{
    // Without the updater the check ends with "not started"; the user cancels the dialog.
    removeAddOnPrograms();
    m_window = makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const FinoraCenterClass* ui = m_window->form();
    // The second round shows that a cancelled check leaves nothing behind that would block the
    // next one.
    for (int round = 0; round < 2; ++round) {
        // New for each round, so dialogs() lists the dialogs of this round alone.
        ModalAnswerer answerer;
        QPointer<OnlineCheckDlg> shown;
        // These locals are filled inside the dialog's own event loop, while click() below has not
        // yet returned, and are checked after it has.
        QString message;
        QString cancelText;
        bool checkEnded = false;
        // Registered before the click, because click() does not return until the modal dialog is
        // closed.
        answerer.handleNext([&](QWidget* modal) {
            auto* dialog = qobject_cast<OnlineCheckDlg*>(modal);
            // An unexpected dialog is rejected so that its event loop ends. The test then fails at
            // the list of dialogs instead of hanging.
            if (!dialog) {
                if (auto* other = qobject_cast<QDialog*>(modal))
                    other->reject();
                return;
            }
            shown = dialog;
            // The hidden progress bar marks the end of the check. The wait gives up after 20
            // seconds, and checkEnded then stays false.
            checkEnded = QTest::qWaitFor([dialog] { return !dialog->progressBar()->isVisible(); }, 20000);
            message = dialog->messageLabel()->text();
            cancelText = dialog->cancelButton()->text();
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        });
        ui->m_openSkyhopButton->click();
        // Exactly one dialog came up in this round, and it was the expected one.
        QCOMPARE(answerer.dialogs(), QStringList { QStringLiteral("OnlineCheckDlg") });
        QVERIFY(checkEnded);
        QVERIFY2(message.startsWith(QStringLiteral("Fehler bei der Versionspr\u00fcfung (91)")), qPrintable(message));
        QCOMPARE(cancelText, QStringLiteral("&Abbrechen"));
        // The dialog is gone with its closing, and only once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The QPointer clears itself when the dialog is destroyed. Deferred deletions are sent by
        // hand above, as the test does not return to an event loop that would carry them out.
        QVERIFY(shown.isNull());
    }
    // The hub goes on as before.
    QVERIFY(m_window->isVisible());
    // Opening and leaving the menu shows that the window still takes input and is not left blocked
    // by the closed dialog.
    ui->m_menuButton->click();
    QCOMPARE(ui->m_taxFolderWidgetStack->currentWidget(), ui->m_overviewAdditionalContentPage);
    ui->m_menuButton->click();
    QCOMPARE(ui->m_taxFolderWidgetStack->currentWidget(), ui->m_taxFolderContentPage);
}

void TestFinoraCenterHeader::proxySettingsStartTheUpdaterOrSayWhyNot_data()
{
    // The updater needs both its program and its settings file; each of the last two rows takes
    // away one of them and expects the same message.
    QTest::addColumn<bool>("withUpdater");
    QTest::addColumn<bool>("withSettings");
    QTest::newRow("updater usable") << true << true;
    QTest::newRow("no updater") << false << true;
    QTest::newRow("no update settings") << true << false;
}

void TestFinoraCenterHeader::proxySettingsStartTheUpdaterOrSayWhyNot()
{
    QFETCH(bool, withUpdater);
    QFETCH(bool, withSettings);
    // Starts from none, since earlier tests leave programs such as Skyhop.exe in the installation.
    removeAddOnPrograms();
    if (withUpdater)
        QVERIFY(HubInstallationFixture::copyProgram(updaterStandIn(), programFolder() + QStringLiteral("/Skyhop.exe")));
    if (withSettings)
        QVERIFY(m_sandbox.writeFile(QStringLiteral("app/UpdateSettings.ini"), "[Skyhop]\r\n"));
    // A guard rather than a last line, because the successful row returns early and a failed check
    // leaves the function too.
    const auto cleanUp = qScopeGuard([this] { removeAddOnPrograms(); });
    MessageBoxAnswerer answerer;
    ModalAnswerer dialogs;
    StartRecorder recorder;
    QLabel* link = sharedWindow()->form()->m_proxySettingsLabel;
    QCOMPARE(firstLink(link), QStringLiteral("ops://openProxySettings"));
    // Emits the label's signal with its own link, which is what a click on the link does, without
    // needing the position of the text.
    QVERIFY(QMetaObject::invokeMethod(link, "linkActivated", Q_ARG(QString, firstLink(link))));
    // Read without waiting, so the updater must have written its record by the time the link's
    // handler returns.
    const QByteArray runs = m_sandbox.readFile(QStringLiteral("updater-record.txt"));
    QCOMPARE(dialogs.boxCount() + int(dialogs.dialogs().size()), 0);
    // The recorder sees none of these starts, so the updater's own record is what proves the run.
    QCOMPARE(recorder.count(), 0);
    if (withUpdater && withSettings) {
        // The updater shows its own configuration dialog.
        QCOMPARE(runs, QByteArray("-config -t\n"));
        QCOMPARE(answerer.count(), 0);
        return;
    }
    // With the program there but its settings file missing, the updater must not even be tried.
    QVERIFY(runs.isEmpty());
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.last().caption, QStringLiteral("Proxy-Einstellungen"));
    QCOMPARE(answerer.last().text,
        QStringLiteral("Fehler beim \u00d6ffnen der Proxy-Einstellungen!\nDie Proxy-Einstellungen werden im "
                       "Update-Programm vorgenommen, das nicht gestartet werden konnte."));
    QCOMPARE(answerer.last().icon, CrossPlatformApi::styleIconCritical);
    QCOMPARE(answerer.last().buttons, QList<int> { CrossPlatformApi::answerOk });
    QCOMPARE(answerer.last().owner.data(), sharedWindow());
}

void TestFinoraCenterHeader::linksOpenOnlyWebPagesAndMail_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    const QString banner = QStringLiteral("m_bannerContent");
    QTest::newRow("https") << banner << "https://www.example.org/aktion?x=1" << true;
    // Scheme and host do not depend on upper or lower case. QUrl writes both in lower case, so the
    // link counts as an ordinary http address.
    QTest::newRow("http in capitals") << banner << "HTTP://WWW.EXAMPLE.ORG/" << true;
    QTest::newRow("mail") << banner << "mailto:hilfe@example.org" << true;
    QTest::newRow("local file") << banner << "file:///etc/passwd" << false;
    QTest::newRow("bare path") << banner << "/usr/bin/xterm" << false;
    QTest::newRow("script") << banner << "javascript:alert(1)" << false;
    QTest::newRow("ftp") << banner << "ftp://example.org/datei" << false;
    QTest::newRow("network share") << banner << "smb://server/freigabe" << false;
    QTest::newRow("data") << banner << "data:text/html,<b>x</b>" << false;
    QTest::newRow("own scheme") << banner << "finora://start" << false;
    // Has an accepted scheme but no host, so checking the scheme alone would let it through.
    QTest::newRow("web address without host") << banner << "https:///pfad" << false;
    // The same for mail: the scheme is right, but there is no address to write to.
    QTest::newRow("empty mail") << banner << "mailto:" << false;
    QTest::newRow("forgotten password") << "m_forgotPasswordLabel"
                                        << "https://hilfe.example/login/passwort" << true;
    QTest::newRow("registration") << "m_registerAcountLabel"
                                  << "https://hilfe.example/registrierung" << true;
    // A label outside the banner, to show that the refusal holds there as well.
    QTest::newRow("feature list, file") << "m_loginFeaturelistLabel"
                                        << "file:///home" << false;
}

void TestFinoraCenterHeader::linksOpenOnlyWebPagesAndMail()
{
    QFETCH(QString, label);
    QFETCH(QString, link);
    QFETCH(bool, opens);
    // Set up before the link is activated, so that accepted addresses end in the catcher and not
    // in a browser.
    UrlCatcher catcher;
    StartRecorder recorder;
    auto* linkLabel = sharedWindow()->findChild<QLabel*>(label);
    QVERIFY(linkLabel);
    // The address is passed to the signal directly, so the row decides what the hub receives,
    // whatever link the label itself shows.
    QVERIFY(QMetaObject::invokeMethod(linkLabel, "linkActivated", Q_ARG(QString, link)));
    QCOMPARE(catcher.opened.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(catcher.opened.first(), QUrl(link, QUrl::TolerantMode));
    // A bare path has no scheme for the catcher to match, so the platform layer is watched too:
    // nothing may leave by that way.
    QCOMPARE(recorder.count(), 0);
}

void TestFinoraCenterHeader::programFolderOpensTheInstallation()
{
    UrlCatcher catcher;
    StartRecorder recorder;
    m_window = makeWindow();
    QVERIFY(QMetaObject::invokeMethod(
        m_window->form()->m_openProgrammFolderLabel, "linkActivated", Q_ARG(QString, "opf://openProgramFolder")));
    // The folder reaches the desktop's opener, through the platform layer or as a file address.
    QStringList opened;
    for (const CrossPlatformApi::StartRequest& request : recorder.requests())
        opened.append(QDir::cleanPath(request.target));
    // Turned into a local path, so that both ways of opening give text that can be compared;
    // cleanPath() removes differences such as a closing slash.
    for (const QUrl& url : std::as_const(catcher.opened))
        opened.append(QDir::cleanPath(url.toLocalFile()));
    // Comparing the whole list also fails when the folder is opened twice.
    QCOMPARE(opened, QStringList { QDir::cleanPath(programFolder()) });
}

void TestFinoraCenterHeader::objectBrowserOpensOnceAndEndsWithTheWindow()
{
    m_window = makeWindow();
    QLabel* link = m_window->form()->m_openObjectBrowserLabel;
    // The window is not shown here, so isVisible() would be false. isVisibleTo() asks whether the
    // link would appear once its page does.
    QVERIFY(link->isVisibleTo(m_window->form()->m_techDetailsPage));
    QVERIFY(QMetaObject::invokeMethod(link, "linkActivated", Q_ARG(QString, "ops://openObjectBrowser")));
    // The second request, after the one through the link, must find the browser already open and
    // not add another.
    QVERIFY(QMetaObject::invokeMethod(m_window->header(), "onShowObjectBrowser"));
    // Guarded pointers, so that the end of the browser can be seen after the window has gone.
    QList<QPointer<QObjectBrowser>> browsers;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* browser = qobject_cast<QObjectBrowser*>(widget))
            browsers.append(browser);
    }
    QCOMPARE(browsers.size(), 1);
    QVERIFY(browsers.first()->isVisible());
    // Otherwise an open browser would keep the application running after the hub's last window was
    // closed.
    QVERIFY(!browsers.first()->testAttribute(Qt::WA_QuitOnClose));
    m_window.reset();
    QVERIFY(browsers.first().isNull());
}

void TestFinoraCenterHeader::checkLoginAsksForBothFields_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // True where at least one of the two fields is empty.
    QTest::addColumn<bool>("asks");
    QTest::newRow("both empty") << QString() << QString() << true;
    QTest::newRow("no password") << "anna" << QString() << true;
    QTest::newRow("no user") << QString() << "geheim" << true;
    QTest::newRow("both given") << "anna"
                                << "geheim" << false;
}

void TestFinoraCenterHeader::checkLoginAsksForBothFields()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, asks);
    MessageBoxAnswerer answerer;
    const FinoraCenterClass* ui = sharedWindow()->form();
    // Both fields are set in every row, as the shared window still holds the text of the row
    // before.
    ui->m_userNameLineEdit->setText(user);
    ui->m_passwordLineEdit->setText(password);
    ui->m_checkLoginPushButton->click();
    QCOMPARE(answerer.count(), asks ? 1 : 0);
    if (asks) {
        QCOMPARE(answerer.last().caption, QStringLiteral("Login"));
        QCOMPARE(answerer.last().text,
            QStringLiteral("Bitte geben Sie Ihren Benutzernamen und das Passwort f\u00fcr Ihr Kundenkonto ein."));
        QCOMPARE(answerer.last().style, CrossPlatformApi::styleWarningOk);
    }
}

void TestFinoraCenterHeader::loginIconShowsWhetherTheAccountIsLoggedIn()
{
    // The second argument is the same for every pixmap fetched in these tests, so the images
    // compared come from the same kind of lookup.
    const QImage warning = imageOf(*hubPixmapManager()->pixmap(QStringLiteral("sc_warning_white"), true));
    const QImage warningHover = imageOf(*hubPixmapManager()->pixmap(QStringLiteral("sc_warning_red"), true));
    QVERIFY(!warning.isNull());
    m_window = makeWindow();
    HoverPushButton* button = m_window->form()->m_showLoginPageButton;
    // cleanup() removed any stored credentials, so a new window starts logged out and shows the
    // warning.
    QCOMPARE(imageOf(button->leftPixmap()), warning);
    QCOMPARE(imageOf(button->leftHoverPixmap()), warningHover);
    QCOMPARE(button->text(), QStringLiteral("Anmelden | Registrieren"));

    Credentials loggedIn(QString(), Credentials::AuthNotSet);
    loggedIn.setUserAndPassword(QStringLiteral("anna"), QStringLiteral("geheim"));
    loggedIn.setRefreshToken(QStringLiteral("refresh-token"));
    // Checks the test's own data before saving: user and password together with a refresh token
    // give state 9.
    QCOMPARE(loggedIn.state(), 9);
    saveCredentials(loggedIn);
    // The header reads the stored credentials anew, so they must be saved before this call.
    QVERIFY(QMetaObject::invokeMethod(m_window->header(), "updateLoginIcon", Q_ARG(int, 0)));
    QVERIFY(button->leftPixmap().isNull());
    QVERIFY(button->leftHoverPixmap().isNull());
    // The login button is never shown.
    m_window->show();
    // Checked with the window shown, as the button of a hidden window is invisible in any case.
    QVERIFY(!button->isVisible());
}

void TestFinoraCenterHeader::controlShiftSavesTheCredentials()
{
    QList<QString> messages;
    // A message handler is a plain function pointer, so the lambda cannot capture the list and
    // reaches it through this static pointer.
    static QList<QString>* collected = nullptr;
    collected = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { collected->append(message); });

    // Both the old and the new password contain "Passwort", which is the word the messages are
    // searched for at the end.
    Credentials stored(QString(), Credentials::AuthPassword);
    stored.setUserAndPassword(QStringLiteral("anna"), QStringLiteral("alt-Passwort"));
    saveCredentials(stored);
    m_window = makeWindow();
    const FinoraCenterClass* ui = m_window->form();
    QVERIFY(QMetaObject::invokeMethod(m_window->header(), "onLoginButtonClicked"));
    QCOMPARE(ui->m_taxFolderWidgetStack->currentWidget(), ui->m_loginPage);
    // Opening the page fills it from the stored credentials, which is why they are saved before
    // the window is built.
    QCOMPARE(ui->m_userNameLineEdit->text(), QStringLiteral("anna"));
    QCOMPARE(ui->m_passwordLineEdit->text(), QStringLiteral("alt-Passwort"));
    QCOMPARE(ui->m_passwordLineEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(ui->m_showLoginPageButton->text(), QStringLiteral("Anmeldung schlie\u00dfen"));

    // Without both keys the page closes and nothing is stored.
    ui->m_passwordLineEdit->setText(QStringLiteral("neues-Passwort"));
    {
        // Shift alone, so the case shows that one of the two keys is not enough.
        const HeldKeys keys(true, false);
        QVERIFY(QMetaObject::invokeMethod(m_window->header(), "onLoginButtonClicked"));
    }
    QCOMPARE(ui->m_taxFolderWidgetStack->currentWidget(), ui->m_taxFolderContentPage);
    // Loaded anew from the store, since the fields of the page say nothing about what was saved.
    Credentials loaded;
    QVERIFY(FinoraCredentials(QString()).load(loaded));
    QCOMPARE(loaded.password(), QStringLiteral("alt-Passwort"));

    QVERIFY(QMetaObject::invokeMethod(m_window->header(), "onLoginButtonClicked"));
    ui->m_userNameLineEdit->setText(QStringLiteral("bernd"));
    ui->m_passwordLineEdit->setText(QStringLiteral("neues-Passwort"));
    {
        // Held during this one call only. The same slot that opened the page now closes it and
        // saves first.
        const HeldKeys keys(true, true);
        QVERIFY(QMetaObject::invokeMethod(m_window->header(), "onLoginButtonClicked"));
    }
    QCOMPARE(ui->m_taxFolderWidgetStack->currentWidget(), ui->m_taxFolderContentPage);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Benutzername und Passwort neu gesetzt"));
    QVERIFY(FinoraCredentials(QString()).load(loaded));
    QCOMPARE(loaded.userName(), QStringLiteral("bernd"));
    QCOMPARE(loaded.password(), QStringLiteral("neues-Passwort"));

    // The handler is put back before the loop, so the output of a failing check is printed as
    // usual.
    qInstallMessageHandler(previous);
    for (const QString& message : std::as_const(messages))
        QVERIFY2(!message.contains(QStringLiteral("Passwort")), qPrintable(message));
}

void TestFinoraCenterHeader::controlShiftTellsWhyTheyAreNotSaved_data()
{
    // "file" puts a folder in the place of the credentials file, "folder" puts a file in the place
    // of its folder, and anything else is read as an octal mode for the folder.
    QTest::addColumn<QString>("kind");
    // "%1" stands for the folder and is filled in by the test, which alone knows the path inside
    // the sandbox.
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("whatToDo");
    QTest::newRow("a folder where the file must be")
        << QStringLiteral("file") << QStringLiteral("Die Anmeldedaten konnten nicht gespeichert werden.") << QString();
    QTest::newRow("a folder others may open")
        << QStringLiteral("0755")
        << QStringLiteral("Den Ordner \"%1\" d\u00fcrfen auch andere Benutzerkonten \u00f6ffnen.")
        << QStringLiteral("L\u00f6schen Sie den Ordner");
    QTest::newRow("a file where the folder must be")
        << QStringLiteral("folder") << QStringLiteral("An der Stelle des Ordners \"%1\" steht")
        << QStringLiteral("Entfernen Sie sie");
}

// A store that cannot be written is not reported as saved, and the tooltip says why after its sentence:
// for a folder the private-folder rule refuses, which and what to do. Mode and kind of file decide it,
// whoever runs the test.
void TestFinoraCenterHeader::controlShiftTellsWhyTheyAreNotSaved()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    QFETCH(QString, whatToDo);
    // Asked for before anything is spoiled, since the restoring step needs the path too.
    const QString iniPath = FinoraCredentials(QString()).iniPath();
    QVERIFY(!iniPath.isEmpty());
    const QString folder = QFileInfo(iniPath).path();
    // chmod() takes the name in the file system's encoding. The guard below refers to this
    // variable, so it is declared first and outlives the guard.
    const QByteArray encodedFolder = QFile::encodeName(folder);
    // The mode comes first, as the other steps need access to the folder. cleanup() could not do
    // this work: it removes a file, while the "file" row leaves a folder in that place.
    const auto restore = qScopeGuard([&] {
        ::chmod(encodedFolder.constData(), 0700);
        // Only the "folder" row leaves a plain file here; a real folder must stay.
        if (QFileInfo(folder).isFile())
            QFile::remove(folder);
        QDir(iniPath).removeRecursively();
    });
    // A leftover file would make creating a folder of the same name fail.
    QFile::remove(iniPath);
    if (kind == QLatin1String("file")) {
        QVERIFY(QDir().mkpath(iniPath));
    } else if (kind == QLatin1String("folder")) {
        // The folder must be gone, with its content, before a file can take its name.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(FileFunctions::writeFile(folder, QByteArray("kein Ordner")));
    } else {
        // Read in base 8: "0755" becomes 493, which lets the group and others read and enter the
        // folder.
        QCOMPARE(::chmod(encodedFolder.constData(), mode_t(kind.toUInt(nullptr, 8))), 0);
    }

    // The user types into the login page of the active window.
    m_window = makeWindow();
    m_window->show();
    m_window->activateWindow();
    // A line edit gets the focus only in an active window, and the focus is what this case depends
    // on.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    const FinoraCenterClass* ui = m_window->form();
    QVERIFY(QMetaObject::invokeMethod(m_window->header(), "onLoginButtonClicked"));
    // Establishes that the focus is on the page that is about to close; its loss is what might
    // take the tooltip away.
    QTRY_VERIFY(ui->m_userNameLineEdit->hasFocus());
    ui->m_userNameLineEdit->setText(QStringLiteral("bernd"));
    ui->m_passwordLineEdit->setText(QStringLiteral("neues-Passwort"));
    {
        const HeldKeys keys(true, true);
        QVERIFY(QMetaObject::invokeMethod(m_window->header(), "onLoginButtonClicked"));
    }
    // The page closes although saving failed, so the tooltip is what tells the user.
    QCOMPARE(ui->m_taxFolderWidgetStack->currentWidget(), ui->m_taxFolderContentPage);
    // The tip stays to be read after the page has closed and taken the focus along.
    QTest::qWait(300);
    QVERIFY(QToolTip::isVisible());
    const QString tip = QToolTip::text();
    const QString sentence = QStringLiteral("Benutzername und Passwort konnten nicht gespeichert werden. ");
    // The reason must follow the sentence directly. The first row has no "%1", so arg() leaves its
    // text as it is.
    QVERIFY2(tip.startsWith(sentence + told.arg(folder)), qPrintable(tip));
    QVERIFY2(tip.contains(whatToDo), qPrintable(tip));
    // The tooltip can be read by anyone near the screen, so the typed password must not appear in
    // it.
    QVERIFY2(!tip.contains(QStringLiteral("neues-Passwort")), qPrintable(tip));
    // Nothing was written where the rule refused the folder.
    if (kind == QLatin1String("0755"))
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestFinoraCenterHeader::loginPageNeverShowsATokenAsUserName()
{
    // The sign-in through the browser keeps a token, not a password.
    cConfiguration::instance().setLong(QStringLiteral("WebAPI"), QStringLiteral("ROPC"), 0);
    // Holds nothing but a token: no user name and no password were ever set.
    Credentials tokenOnly(QString(), Credentials::AuthCode);
    tokenOnly.setRefreshToken(QStringLiteral("geheimes-token"));
    saveCredentials(tokenOnly);
    m_window = makeWindow();
    QVERIFY(QMetaObject::invokeMethod(m_window->header(), "onLoginButtonClicked"));
    QCOMPARE(m_window->form()->m_userNameLineEdit->text(), QString());
    Credentials loaded;
    QVERIFY(FinoraCredentials(QString()).load(loaded));
    // user() does return the token, so the empty field above is the result of the page leaving it
    // out, not of missing data.
    QCOMPARE(loaded.user(), QStringLiteral("geheimes-token"));
}

void TestFinoraCenterHeader::activationRefreshesOnceUnlessARefreshRuns()
{
    m_window = makeWindow();
    // Waits until the start-up has chosen the storage folder, as the current manager is taken from
    // that state.
    QTRY_VERIFY(m_window->form()->m_buttonStorageDirectory->isChecked());
    TaxFileManager* manager = m_window->taxCaseArea()->currentTaxFileManager();
    QSignalSpy refreshes(manager, &TaxFileManager::beginRefresh);
    QEvent activation(QEvent::WindowActivate);
    QApplication::sendEvent(m_window.get(), &activation);
    // The event only schedules the refresh: the count is 0 right after it and becomes 1 once the
    // event loop runs.
    QCOMPARE(refreshes.count(), 0);
    QTRY_COMPARE(refreshes.count(), 1);

    // An activation during a refresh asks for none.
    bool activatedWhileRefreshing = false;
    // Runs inside manager->refresh(), at the moment it announces itself, and sends the activation
    // from there.
    const QMetaObject::Connection connection = connect(manager, &TaxFileManager::beginRefresh, this, [&] {
        activatedWhileRefreshing = manager->isRefreshing();
        QEvent event(QEvent::WindowActivate);
        QApplication::sendEvent(m_window.get(), &event);
    });
    manager->refresh();
    // The lambda refers to locals of this function and would send further activations, so it is
    // cut off before the waiting.
    disconnect(connection);
    // Proves that the activation really fell into a running refresh; without this the count below
    // would mean little.
    QVERIFY(activatedWhileRefreshing);
    // One from the first activation and one from the direct call.
    QCOMPARE(refreshes.count(), 2);
    // A refresh asked for by the activation would come late, so 300 ms are allowed for it; wait()
    // returns false when none came.
    QVERIFY(!refreshes.wait(300));
    QCOMPARE(refreshes.count(), 2);
}

void TestFinoraCenterHeader::bannerCloseButtonStaysInTheTopRightCorner()
{
    m_window = makeWindow();
    const FinoraCenterClass* ui = m_window->form();
    // The button is in no layout position, so the code has to place it whenever the container
    // changes its size.
    QVERIFY(ui->m_bannerLayout->indexOf(ui->m_bannerCloseButton) < 0);
    m_window->show();
    ui->m_bannerContainer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // First one width and then a smaller one, so the button has to move to the left as well.
    for (const int width : { 600, 420 }) {
        ui->m_bannerContainer->resize(width, 90);
        // Calculated from the real width of the container, not from the one asked for, in case its
        // limits changed it.
        QTRY_COMPARE(ui->m_bannerCloseButton->pos(),
            QPoint(ui->m_bannerContainer->width() - ui->m_bannerCloseButton->width(), 0));
    }
}

void TestFinoraCenterHeader::tooLargeWindowIsShrunkIntoTheScreen()
{
    m_window = makeWindow();
    // The start-up brings a refresh of its own, so the spy is attached after it has settled.
    QTRY_VERIFY(m_window->form()->m_buttonStorageDirectory->isChecked());
    QSignalSpy refreshes(m_window->taxCaseArea()->currentTaxFileManager(), &TaxFileManager::beginRefresh);
    const QRect available = m_window->screen()->availableGeometry();
    // 400 more than the screen has room for, while the width still fits, so that only the height
    // needs cutting.
    m_window->resize(1000, available.height() + 400);
    // The frame's size, cut to the screen, becomes the size of the window.
    const int frameWidth = m_window->frameGeometry().width();
    QVERIFY(frameWidth < available.width());
    m_window->applyScreen();
    // With a screen of 1920x1080 fully available, no frame and a scaled value of 30, the expected
    // place is x = (1920 - 1000) / 2 = 460 and y = 30, with a size of 1000x1050.
    const int lowered = MetricManager::instance()->scale(30);
    QCOMPARE(m_window->geometry(),
        QRect(available.left() + (available.width() - frameWidth) / 2, available.top() + lowered, frameWidth,
            available.height() - lowered));
    // Shrinking the window takes the place of the refresh that
    // fittingWindowKeepsItsPlaceAndRefreshes() expects.
    QCOMPARE(refreshes.count(), 0);
}

void TestFinoraCenterHeader::fittingWindowKeepsItsPlaceAndRefreshes()
{
    m_window = makeWindow();
    QTRY_VERIFY(m_window->form()->m_buttonStorageDirectory->isChecked());
    QSignalSpy refreshes(m_window->taxCaseArea()->currentTaxFileManager(), &TaxFileManager::beginRefresh);
    // Ends at x = 1120 and y = 700, well inside the first screen of 1920x1080.
    const QRect placed(120, 80, 1000, 620);
    m_window->setGeometry(placed);
    m_window->applyScreen();
    QCOMPARE(m_window->geometry(), placed);
    QCOMPARE(refreshes.count(), 1);
    // The shadow's height shows that the metrics were applied, though the window itself did not
    // move.
    QCOMPARE(m_window->form()->m_horizontalShadowLabel->height(), MetricManager::instance()->scale(8));
}

void TestFinoraCenterHeader::movingToAnotherScreenAppliesItsMetrics()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Both screens come from the description in main(); the indexes used below follow its order.
    QCOMPARE(screens.size(), 2);
    cConfiguration& configuration = cConfiguration::instance();
    // Written before the window is built, so that it starts on the first screen.
    configuration.setLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), 0);
    m_window = makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(configuration.getLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), -1), 0L);
    // The native window exists once the widget has been shown, so the change of screen has to come
    // after show().
    m_window->windowHandle()->setScreen(screens.at(1));
    QTRY_COMPARE(configuration.getLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), -1), 1L);
    // The second screen is smaller than the window: it now fits inside it.
    const QRect available = screens.at(1)->availableGeometry();
    QTRY_VERIFY2(available.contains(m_window->geometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(m_window->geometry().x())
                       .arg(m_window->geometry().y())
                       .arg(m_window->geometry().width())
                       .arg(m_window->geometry().height())));
    // Closing stores the screen the window is on.
    configuration.setLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), 0);
    // The stored number was set back to 0 just before, so the 1 can only come from closing.
    QVERIFY(m_window->close());
    QCOMPARE(configuration.getLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), -1), 1L);
}

void TestFinoraCenterHeader::screenChangeWaitsForTheMouseRelease()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    cConfiguration& configuration = cConfiguration::instance();
    configuration.setLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), 0);
    m_window = makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QWindow* window = m_window->windowHandle();
    // The user still holds the window.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(40, 40));
    // Confirms that Qt sees the button as held; otherwise the checks below would test an ordinary
    // change of screen.
    QCOMPARE(QGuiApplication::mouseButtons(), Qt::LeftButton);
    window->setScreen(screens.at(1));
    QCOMPARE(configuration.getLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), -1), 0L);
    // Gives a postponed change time to come through by mistake; the stored number must still be 0
    // afterwards.
    QTest::qWait(250);
    QCOMPARE(configuration.getLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), -1), 0L);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(40, 40));
    // The release alone lets the waiting change take effect, as nothing else has happened since.
    QTRY_COMPARE(configuration.getLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), -1), 1L);
}

void TestFinoraCenterHeader::everyMenuEntryAndHeaderButtonOnce()
{
    // Each entry the user can press, pressed once as the user would: whatever window or message it
    // brings is answered, nothing is started, and the hub survives every one of them.
    removeAddOnPrograms();
    // All four are in place before the window is built, so no address, start, message or dialog
    // escapes them.
    UrlCatcher catcher;
    StartRecorder recorder;
    MessageBoxAnswerer boxes;
    ModalAnswerer dialogs;
    m_window = makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const FinoraCenterClass* ui = m_window->form();
    QToolBox* toolBox = ui->m_additionalContentToolBox;
    QStackedWidget* stack = ui->m_taxFolderWidgetStack;

    // Buttons are clicked, while labels get their own first link activated. The caller passes
    // nothing but these two kinds.
    const auto press = [](QWidget* entry) {
        if (auto* button = qobject_cast<QAbstractButton*>(entry)) {
            button->click();
            return;
        }
        auto* label = qobject_cast<QLabel*>(entry);
        QVERIFY(QMetaObject::invokeMethod(label, "linkActivated", Q_ARG(QString, firstLink(label))));
    };
    // Whatever the press left for later (a deletion, a queued call) runs before the next one.
    const auto settle = [] {
        // Deferred deletions are sent explicitly, because processEvents() by itself does not carry
        // them out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    QStringList pressed;
    // The state of each box before its press, to be put back at the end. The pointer is guarded,
    // as a later press might destroy the box.
    QList<std::pair<QPointer<QCheckBox>, bool>> boxStates;

    const QList<QAbstractButton*> headerButtons = ui->m_header->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : headerButtons) {
        // What is hidden or disabled cannot be pressed by the user either.
        if (!button->isVisible() || !button->isEnabled())
            continue;
        press(button);
        settle();
        pressed.append(button->objectName());
    }

    for (int item = 0; item < toolBox->count(); ++item) {
        QWidget* page = toolBox->widget(item);
        QList<QWidget*> entries;
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
            entries.append(button);
        // Labels count as entries when their text holds a link; plain captions are left out.
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (!firstLink(label).isEmpty())
                entries.append(label);
        }
        for (QWidget* entry : std::as_const(entries)) {
            // Back to the menu and its item, as the user would go; a press may have left either.
            if (stack->currentWidget() != ui->m_overviewAdditionalContentPage)
                ui->m_menuButton->click();
            // Needed even when the menu has just been opened, since opening it goes back to item
            // 0.
            toolBox->setCurrentIndex(item);
            QCOMPARE(stack->currentWidget(), ui->m_overviewAdditionalContentPage);
            // Can be asked only now: an entry on a page that is not open is invisible and would be
            // skipped.
            if (!entry->isVisible() || !entry->isEnabled())
                continue;
            // Noted before the press, which toggles the box and writes the configuration.
            if (auto* box = qobject_cast<QCheckBox*>(entry))
                boxStates.append({ box, box->isChecked() });
            press(entry);
            settle();
            QVERIFY2(m_window->isVisible(), qPrintable(entry->objectName()));
            pressed.append(entry->objectName());
        }
    }

    // The loops skip entries silently, so this list makes sure that the important ones were really
    // reached.
    for (const char* name : { "m_menuButton", "m_openSteuerBeraterButton", "m_openBelegManagerButton",
             "m_openSupportPageButton", "m_openTeamViewerButton", "m_openSkyhopButton",
             "m_moveDataFolderExtrasMenuLabel", "m_openProgrammFolderLabel", "m_proxySettingsLabel",
             "m_openObjectBrowserLabel", "m_resetBanner", "m_versionCheckCheckBox" })
        QVERIFY2(pressed.contains(QLatin1String(name)), name);
    // The update check's dialog came and was answered like every other window; no program ran.
    QVERIFY(dialogs.dialogs().contains(QStringLiteral("OnlineCheckDlg")));
    // No prepared answer was left unused.
    QCOMPARE(dialogs.pendingActions(), 0);
    QVERIFY(recordedRuns().isEmpty());
    QVERIFY(!QFileInfo::exists(updaterRecordPath()));
    // The hub still answers: the menu opens and closes.
    if (stack->currentWidget() == ui->m_overviewAdditionalContentPage)
        ui->m_menuButton->click();
    // The menu was left just above if it was open, so this click has to open it, whatever the last
    // entry did.
    ui->m_menuButton->click();
    QCOMPARE(stack->currentWidget(), ui->m_overviewAdditionalContentPage);
    ui->m_menuButton->click();
    QCOMPARE(stack->currentWidget(), ui->m_taxFolderContentPage);
    // Undoes the toggling through the boxes themselves while the window still exists, so the
    // settings they write are switched back as well.
    for (const auto& [box, checked] : std::as_const(boxStates)) {
        if (box)
            box->setChecked(checked);
    }
}

// Two screens: the window's default size fits the first, not the second.
int main(int argc, char** argv)
{
    // The second screen starts at x = 1920, where the first one ends. Its 1024x700 is too small
    // for the default window, which movingToAnotherScreenAppliesItsMetrics() needs. Equal density
    // on both keeps scaling out of the comparison.
    return ScreenFixture::run<TestFinoraCenterHeader>(argc, argv,
        R"({"screens": [{"name": "first", "x": 0, "y": 0, "width": 1920, "height": 1080,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "second", "x": 1920, "y": 0, "width": 1024, "height": 700,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
}
#include "tst_finoracenterheader.moc"
