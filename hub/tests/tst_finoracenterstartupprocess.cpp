// ctest-labels: widget
// The start-up of the program as a whole, run in a process of its own: this test program copies
// itself into an installation and starts the copy, which runs the program's start-up and reports the
// message boxes it showed and the locale it was left with.
#include "finoracenterstartup.h"
#include "hubinstallationfixture.h"
#include "modaldialog.h"
#include "patience.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <cstdio>

namespace {

const char* const childVariable = "FINORA_STARTUP_TEST_CHILD";

void report(const QString& line)
{
    QString escaped = line;
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    std::fputs(escaped.toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
}

// Reports every modal window as the user would see it, then closes it; a message box gets its
// refusing answer.
void reportModalWindows()
{
    ModalDialog::whenModalWidget([](QWidget* modal) {
        reportModalWindows();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            report(QStringLiteral("box\t%1\t%2\t%3").arg(box->windowTitle(), box->text()).arg(int(box->icon())));
            for (const QMessageBox::StandardButton refusal :
                { QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok }) {
                if (QAbstractButton* button = box->button(refusal)) {
                    button->click();
                    return true;
                }
            }
        }
        report(QStringLiteral("window\t%1").arg(QString::fromLatin1(modal->metaObject()->className())));
        modal->close();
        return true;
    });
}

// The child: the program's start-up, from a system whose locale is not German.
int runStartUp(int& argc, char** argv)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Every application object the start-up makes (the short-lived one of an early refusal included)
    // gets the watcher as soon as it exists.
    qAddPreRoutine(reportModalWindows);
    const int result = FinoraCenterStartup::run(argc, argv);
    report(QStringLiteral("locale\t%1").arg(QLocale().name()));
    return result;
}

} // namespace

class TestFinoraCenterStartupProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void refusalsShowTheirBox_data();
    void refusalsShowTheirBox();
    void startUpMakesGermanTheLocale();

private:
    bool installCopy(bool withConfiguration);
    // Runs the copy to its end; answers its report lines.
    QStringList runCopy(const QString& display);

    QProcess m_xserver;
    QString m_display;
    std::unique_ptr<TestSandbox> m_sandbox;
    QString m_program;
    QString m_runtime;
};

void TestFinoraCenterStartupProcess::initTestCase()
{
    // A screen of its own, on the first free display number, for the boxes a user would see.
    m_xserver.start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24") });
    QVERIFY2(m_xserver.waitForStarted(), "Xvfb is not installed (package xvfb, scripts/setup installs it)");
    QTRY_VERIFY_WITH_TIMEOUT(m_xserver.canReadLine(), 20000);
    m_display = QStringLiteral(":") + QString::fromLatin1(m_xserver.readLine().trimmed());
}

void TestFinoraCenterStartupProcess::cleanupTestCase()
{
    m_xserver.terminate();
    m_xserver.waitForFinished(10000);
}

void TestFinoraCenterStartupProcess::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_runtime = HubInstallationFixture::makeRuntimeFolder(*m_sandbox);
    QVERIFY(!m_runtime.isEmpty());
}

void TestFinoraCenterStartupProcess::cleanup()
{
    m_sandbox.reset();
}

bool TestFinoraCenterStartupProcess::installCopy(bool withConfiguration)
{
    // The copy of this test program runs the start-up instead of the tests.
    m_program = HubInstallationFixture::installProgram(
        *m_sandbox, withConfiguration, QCoreApplication::applicationFilePath());
    return !m_program.isEmpty();
}

QStringList TestFinoraCenterStartupProcess::runCopy(const QString& display)
{
    QProcess process;
    QProcessEnvironment environment = HubInstallationFixture::programEnvironment(display, m_runtime);
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(m_program + QStringLiteral("FinoraCenter"), {});
    if (!process.waitForFinished(Patience::untilItComes())) {
        process.kill();
        process.waitForFinished();
        return { QStringLiteral("did not end") };
    }
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    lines.append(
        QStringLiteral("exit\t%1").arg(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1));
    return lines;
}

void TestFinoraCenterStartupProcess::refusalsShowTheirBox_data()
{
    QTest::addColumn<bool>("withConfiguration");
    QTest::addColumn<QString>("box");
    // Before the program's application object exists: a short-lived one shows the box.
    QTest::newRow("no configuration") << false
                                      << QStringLiteral("box\tFehler\tKonfiguration nicht gefunden.\\nDas Programm "
                                                        "kann nicht gestartet werden.\t%1")
                                             .arg(int(QMessageBox::NoIcon));
    QTest::newRow("mode file without folder prefix")
        << true
        << QStringLiteral("box\tAssertion (intern)\tIn der ModeInfos_XXXX.ini fehlt der Eintrag: TaxFolderPrefix\t%1")
               .arg(int(QMessageBox::Warning));
}

void TestFinoraCenterStartupProcess::refusalsShowTheirBox()
{
    QFETCH(bool, withConfiguration);
    QFETCH(QString, box);
    QVERIFY(installCopy(withConfiguration));
    if (withConfiguration)
        QVERIFY(m_sandbox->writeFile(QStringLiteral("app/ModeInfos_2025.ini"), "[ModeInfos]\r\nModes=\r\n"));
    const QStringList lines = runCopy(m_display);
    QCOMPARE(lines.filter(QStringLiteral("box\t")), QStringList { box });
    QCOMPARE(lines.filter(QStringLiteral("window\t")), QStringList());
    QCOMPARE(lines.last(), QStringLiteral("exit\t0"));
}

void TestFinoraCenterStartupProcess::startUpMakesGermanTheLocale()
{
    QVERIFY(installCopy(true));
    const QString data = m_sandbox->filePath(QStringLiteral("home/.local/share/finora-center-demo/Steuerfaelle"));
    QVERIFY(TaxCaseFixture::writeTaxCase(data + QStringLiteral("/Anna M\u00fcller.est"), { QStringLiteral("Anna") }));
    // The window closes itself once it shows the tax cases.
    qputenv("FINORA_CENTER_QUIT_WHEN_LISTED", "1");
    const QStringList lines = runCopy(QStringLiteral("offscreen"));
    qunsetenv("FINORA_CENTER_QUIT_WHEN_LISTED");
    QCOMPARE(lines.filter(QStringLiteral("box\t")), QStringList());
    QVERIFY2(lines.contains(QStringLiteral("locale\tde_DE")), qPrintable(lines.join(QLatin1Char('|'))));
    QCOMPARE(lines.last(), QStringLiteral("exit\t0"));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return runStartUp(argc, argv);
    QCoreApplication application(argc, argv);
    TestFinoraCenterStartupProcess test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_finoracenterstartupprocess.moc"
