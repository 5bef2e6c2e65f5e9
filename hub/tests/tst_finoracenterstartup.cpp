// ctest-labels: widget
#include "crossplatformapi.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "finoracenterstartup.h"
#include "messageboxanswerer.h"
#include "metricmanager.h"
#include "testsandbox.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

// Calls the single steps of the program's start-up directly, without running the start-up as a
// whole. Several steps change state of the whole process, such as environment variables, the zoom,
// the translators and the platform handlers. The tests therefore set their starting point
// themselves or put things back afterwards where a later one could notice.
class TestFinoraCenterStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void applicationName_data();
    void applicationName();
    void refusesNetworkProgramFolder_data();
    void refusesNetworkProgramFolder();
    void safeMode_data();
    void safeMode();
    void clampsZoom_data();
    void clampsZoom();
    void missingTranslationIsReportedAndStartGoesOn();
    void loadsGermanQtTranslation();
    void platformHandlersNeverBlockWithoutScreen();

private:
    TestSandbox m_sandbox;
};

void TestFinoraCenterStartup::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    // Points the program folder into the sandbox; the size table written next goes into that same
    // folder, where clampsZoom() gets its Icon_S from.
    DirectorySymbols::init(m_sandbox.filePath(QStringLiteral("app/")));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/SizeMapping.xml"),
        "<SemanticSizes><Size name=\"Icon_S\" width=\"16\" height=\"16\"/></SemanticSizes>"));
}

// The placeholders count from 2025 as this year, so $NextNextYear is 2027, and the program's own
// template gives a name with 2026. These expectations have to move along when the program's year
// does.
void TestFinoraCenterStartup::applicationName_data()
{
    QTest::addColumn<QString>("nameTemplate");
    QTest::addColumn<QString>("expected");
    QTest::newRow("program template") << FinoraCenterStartup::applicationNameTemplate()
                                      << QStringLiteral("Finora-Center 2026");
    QTest::newRow("this year") << QStringLiteral("X $ThisYear") << QStringLiteral("X 2025");
    QTest::newRow("last year") << QStringLiteral("X $LastYear") << QStringLiteral("X 2024");
    QTest::newRow("next next year") << QStringLiteral("X $NextNextYear") << QStringLiteral("X 2027");
    // "$NextYear" goes before "$NextNextYear" and leaves it alone: "$Next" + "NextYear" is no match.
    QTest::newRow("all four") << QStringLiteral("$LastYear/$ThisYear/$NextYear/$NextNextYear")
                              << QStringLiteral("2024/2025/2026/2027");
    QTest::newRow("case-sensitive") << QStringLiteral("$nextyear $NEXTYEAR") << QStringLiteral("$nextyear $NEXTYEAR");
    QTest::newRow("no placeholder") << QStringLiteral("Finora-Center") << QStringLiteral("Finora-Center");
}

void TestFinoraCenterStartup::applicationName()
{
    QFETCH(QString, nameTemplate);
    QFETCH(QString, expected);
    QCOMPARE(FinoraCenterStartup::applicationName(nameTemplate), expected);
}

// The form of the path decides: a leading double backslash or double slash is refused, while a
// drive letter passes even if it may be mapped to a server.
void TestFinoraCenterStartup::refusesNetworkProgramFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("two backslashes") << QStringLiteral("\\\\server\\freigabe\\programm\\") << false;
    QTest::newRow("two slashes") << QStringLiteral("//server/freigabe/programm/") << false;
    QTest::newRow("linux folder") << QStringLiteral("/opt/finora/programm/") << true;
    QTest::newRow("mapped drive letter") << QStringLiteral("N:\\Programme\\Finora\\") << true;
}

void TestFinoraCenterStartup::refusesNetworkProgramFolder()
{
    QFETCH(QString, folder);
    QFETCH(bool, allowed);
    // Has to exist before the check is called, so that it receives the box and the test doesn't
    // wait for a user.
    MessageBoxAnswerer answerer;
    QCOMPARE(FinoraCenterStartup::checkProgramLocation(folder), allowed);
    if (allowed) {
        // An allowed folder must pass silently; a true result together with a box would be a
        // failure too.
        QCOMPARE(answerer.count(), 0);
        return;
    }
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.last().text,
        QStringLiteral("Das Programm kann nicht direkt aus einem Netzwerkpfad (UNC-Pfad) gestartet werden."));
    QCOMPARE(answerer.last().caption, QStringLiteral("Fehler"));
    QCOMPARE(answerer.last().style, CrossPlatformApi::styleYesNoCancel);
}

// Only the exact value 1 switches to software rendering. The row with 2 makes sure that the
// setting isn't read as "anything but zero".
void TestFinoraCenterStartup::safeMode_data()
{
    QTest::addColumn<int>("secureStart");
    QTest::addColumn<bool>("software");
    QTest::newRow("default 1") << 1 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("2") << 2 << false;
}

void TestFinoraCenterStartup::safeMode()
{
    QFETCH(int, secureStart);
    QFETCH(bool, software);
    // All rows share one process: the row with 1 leaves both variables and the attribute set, and
    // the row with 0 would then find "software" although its own call did nothing.
    qunsetenv("QT_OPENGL");
    qunsetenv("QT_QUICK_BACKEND");
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL, false);
    // The attribute belongs before the application object; here Qt only warns about it.
    if (software)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("AA_UseSoftwareOpenGL")));
    QCOMPARE(FinoraCenterStartup::applySafeMode(secureStart), software);
    // qgetenv() answers an empty array for an unset variable, which is what the rows without
    // software rendering expect.
    QCOMPARE(qgetenv("QT_OPENGL"), software ? QByteArray("software") : QByteArray());
    QCOMPARE(qgetenv("QT_QUICK_BACKEND"), software ? QByteArray("software") : QByteArray());
    QCOMPARE(QCoreApplication::testAttribute(Qt::AA_UseSoftwareOpenGL), software);
}

// The zoom is limited to the range from 80 to 200: 500 becomes 200, 10 becomes 80, and values in
// between stay as they are.
void TestFinoraCenterStartup::clampsZoom_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("zoom");
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("150") << 150 << 150;
    QTest::newRow("500 clamped") << 500 << 200;
    QTest::newRow("10 clamped") << 10 << 80;
}

void TestFinoraCenterStartup::clampsZoom()
{
    QFETCH(int, scale);
    QFETCH(int, zoom);
    QCOMPARE(FinoraCenterStartup::applyZoom(scale), zoom);
    QCOMPARE(MetricManager::instance()->zoom(), zoom);
    // With false as second argument the size remains the 16x16 of the table, even in the row where
    // the zoom is 200.
    QCOMPARE(MetricManager::instance()->semanticSize(QStringLiteral("Icon_S"), false), QSize(16, 16));
    // The manager is one shared instance, so the zoom goes back to 100 for the tests that follow.
    FinoraCenterStartup::applyZoom(100);
}

void TestFinoraCenterStartup::missingTranslationIsReportedAndStartGoesOn()
{
    MessageBoxAnswerer answerer;
    // Counted before and after, since a translator that failed to load must not stay behind as a
    // child of the application object.
    const int translatorsBefore = QCoreApplication::instance()->findChildren<QTranslator*>().size();
    // The folder "keine" is never created, so there is nothing to load. The call answers false and
    // reports it in one box, but returns normally, which lets the start continue.
    QVERIFY(!FinoraCenterStartup::installQtTranslator(
        QCoreApplication::instance(), m_sandbox.filePath(QStringLiteral("keine"))));
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.last().text, QStringLiteral("Translator konnte nicht geladen werden"));
    QCOMPARE(answerer.last().caption, QStringLiteral("Finora-Center"));
    QCOMPARE(answerer.last().style, CrossPlatformApi::styleOk);
    QCOMPARE(QCoreApplication::instance()->findChildren<QTranslator*>().size(), translatorsBefore);
}

void TestFinoraCenterStartup::loadsGermanQtTranslation()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QVERIFY2(QFile::exists(folder + QStringLiteral("/qt_de.qm")),
        "qt_de.qm is not installed (package qt6-translations-l10n, scripts/setup installs it)");
    MessageBoxAnswerer answerer;
    QVERIFY(FinoraCenterStartup::installQtTranslator(QCoreApplication::instance(), folder));
    QCOMPARE(answerer.count(), 0);
    // Looks up a real text of Qt, which shows that the translator is not only loaded but also
    // installed in the application.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

void TestFinoraCenterStartup::platformHandlersNeverBlockWithoutScreen()
{
    FinoraCenterStartup::installPlatformHandlers();
    // Under the offscreen platform nobody could answer a dialog: the box goes to the error stream
    // and gets the refusing answer.
    QCOMPARE(CrossPlatformApi::messageBox("Frage?", "Titel", CrossPlatformApi::styleYesNoCancel),
        CrossPlatformApi::answerCancel);
    // A box with only an OK button has no other answer to give, so here the refusing answer is OK
    // itself.
    QCOMPARE(CrossPlatformApi::messageBox("Hinweis", "Titel", CrossPlatformApi::styleOk), CrossPlatformApi::answerOk);
    QVERIFY(!CrossPlatformApi::isKeyDown(CrossPlatformApi::keyShift));
    QVERIFY(!CrossPlatformApi::isKeyDown(CrossPlatformApi::keyControl));
    // The handlers apply to the whole process, so both are taken out again by setting empty ones.
    CrossPlatformApi::setMessageBoxHandler({});
    CrossPlatformApi::setKeyStateHandler({});
}

QTEST_MAIN(TestFinoraCenterStartup)
#include "tst_finoracenterstartup.moc"
