// ctest-labels: widget
#include "cconfiguration.h"
#include "onlinecheckdlg.h"
#include "proceedupdatedlg.h"
#include "skyhoptesthelpers.h"
#include "startrecorder.h"
#include "vlmskyhop.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Drives both update dialogs with the shared VLMSkyhop instance and an updater whose exit code and
// run time each test sets through SkyhopTest. Sandbox and configuration last for the whole run, so
// a test sets the exit code or the automatic check it depends on itself and does not rely on an
// earlier one.
class TestUpdateDialogs : public QObject
{
    Q_OBJECT

private:
    // Lives from initTestCase to cleanupTestCase, so record.txt keeps growing from test to test.
    // Comparisons of runs need a count taken beforehand.
    std::unique_ptr<TestSandbox> m_sandbox;

    // Gives one entry for each updater run, since a run appends a line to the file. Skipping empty
    // parts keeps the final line break from adding an entry and makes an empty file an empty list.
    QStringList recordedRuns() const
    {
        return QString::fromUtf8(m_sandbox->readFile(QStringLiteral("record.txt")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Opens the dialog and waits until it shows the outcome of its check.
    QPointer<OnlineCheckDlg> checkedDialog()
    {
        // The dialog has no parent and disappears by itself after closing. QPointer turns null at
        // that moment, where a raw pointer would dangle.
        QPointer<OnlineCheckDlg> dialog = new OnlineCheckDlg(nullptr);
        // A hidden progress bar is the sign that the check is over. qWaitFor keeps the event loop
        // running, so the result of the worker thread can arrive. A timeout only warns and still
        // returns the dialog, which is why callers test the progress bar again. QVERIFY does not
        // fit here, as it returns without a value.
        if (!QTest::qWaitFor([&dialog] { return dialog->progressBar()->isHidden(); }, 20000))
            qWarning("the check did not end within 20 seconds");
        return dialog;
    }

    static void setAutoCheck(long value)
    {
        cConfiguration::instance().setLong(QStringLiteral("Start"), QStringLiteral("VersionCheckEvery"), value);
    }

    static long autoCheck()
    {
        // The default of -1 differs from the stored values 0 and 1, so a missing entry cannot pass
        // for either.
        return cConfiguration::instance().getLong(QStringLiteral("Start"), QStringLiteral("VersionCheckEvery"), -1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_sandbox = std::make_unique<TestSandbox>();
        QVERIFY(SkyhopTest::initConfiguration(*m_sandbox));
        QVERIFY(SkyhopTest::prepareProgramFolder(*m_sandbox));
        // The updater takes over the environment of this process when it starts, so the variable
        // has to be set before the first run.
        qputenv("FINORA_STANDIN_RECORD", m_sandbox->filePath(QStringLiteral("record.txt")).toUtf8());
        // A failure in initTestCase keeps Qt Test from running the test functions, so an unusable
        // updater shows up once here.
        QVERIFY(VLMSkyhop::instance()->isUsable());
    }

    // Runs before each test function and each data row, so a sleep or an exit code set by one case
    // does not reach the next.
    void init()
    {
        SkyhopTest::setExitCode(0);
        SkyhopTest::setSleep(0);
    }

    void cleanupTestCase()
    {
        qunsetenv("FINORA_STANDIN_RECORD");
        m_sandbox.reset();
    }

    void outcomes_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("offersUpdate");
        QTest::newRow("current") << 0 << QStringLiteral("Ihre Version ist auf dem aktuellen Stand.") << false;
        QTest::newRow("new version") << 2
                                     << QStringLiteral(
                                            "<b><center>Eine neue Programmversion ist verfügbar!</center></b>"
                                            "<p><center>Für die Aktualisierung wird das Programm beendet."
                                            "</center></p>")
                                     << true;
        // Both failures share the prefix with the code in brackets. Code 3 has no status text, so
        // its message ends with the line breaks, while the text for 6 follows them.
        QTest::newRow("exception code") << 3 << QStringLiteral("Fehler bei der Versionsprüfung (3)<br><br>") << false;
        QTest::newRow("download failed") << 6
                                         << QStringLiteral("Fehler bei der Versionsprüfung (6)<br><br>")
                + VLMSkyhop::statusText(6)
                                         << false;
    }

    void outcomes()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(bool, offersUpdate);
        SkyhopTest::setExitCode(exitCode);
        QPointer<OnlineCheckDlg> dialog = new OnlineCheckDlg(nullptr);
        // These values belong to the check in progress. They have to be read before the wait
        // below, which lets the outcome replace them.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Versionsprüfung"));
        QCOMPARE(dialog->messageLabel()->text(), QStringLiteral("Version wird geprüft ..."));
        QVERIFY(dialog->startButton()->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->progressBar()->isHidden(), 20000);
        QCOMPARE(dialog->messageLabel()->text(), message);
        // isHidden() asks about the button itself, whereas isVisible() would also be false because
        // of a window that is not shown.
        QCOMPARE(!dialog->startButton()->isHidden(), offersUpdate);
        QCOMPARE(dialog->startButton()->isEnabled(), offersUpdate);
        // Code 0 alone changes the button to closing. Codes 2, 3 and 6 keep the cancel text
        // although the check has ended there too.
        QCOMPARE(dialog->cancelButton()->text(),
            exitCode == 0 ? QStringLiteral("&Schließen") : QStringLiteral("&Abbrechen"));
        dialog->cancelButton()->click();
        QTRY_VERIFY(dialog.isNull());
    }

    void startButtonStartsTheUpdater()
    {
        SkyhopTest::setExitCode(2);
        QPointer<OnlineCheckDlg> dialog = checkedDialog();
        QVERIFY(dialog->progressBar()->isHidden());
        // Has to exist before the click so that it notes the start request.
        StartRecorder recorder;
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        dialog->startButton()->click();
        // Counted directly after click(), without a wait, so the dialog has to finish within the
        // click.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Accepted));
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(recorder.last().arguments, (QStringList { QStringLiteral("-update"), QStringLiteral("-auto") }));
        QTRY_VERIFY(dialog.isNull());

        // When the updater does not start the dialog closes all the same.
        dialog = checkedDialog();
        QVERIFY(dialog->progressBar()->isHidden());
        recorder.setResult(false);
        // A new spy is needed because the first one was connected to the dialog that is gone by
        // now.
        QSignalSpy closed(dialog.data(), &QDialog::finished);
        dialog->startButton()->click();
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(dialog.isNull());
    }

    void runningCheckIsNotStartedTwice()
    {
        // Keeps the updater busy while the dialog opens. Without the sleep the first run could
        // already be over, and the dialog would start one of its own.
        SkyhopTest::setSleep(300);
        SkyhopTest::setExitCode(0);
        const int runsBefore = recordedRuns().size();
        QCOMPARE(VLMSkyhop::instance()->startVersionCheck(0), 98);
        QPointer<OnlineCheckDlg> dialog = checkedDialog();
        QVERIFY(dialog->progressBar()->isHidden());
        QCOMPARE(dialog->messageLabel()->text(), QStringLiteral("Ihre Version ist auf dem aktuellen Stand."));
        // Exactly one more line shows that the dialog joined the check in progress instead of
        // starting a second updater.
        QCOMPARE(recordedRuns().size(), runsBefore + 1);
        // No button closed this dialog, so the test has to delete it.
        delete dialog.data();
    }

    void proceedDialogStoresTheAutomaticCheck()
    {
        // Starting from 1 shows that the ticked box comes from the configuration, and that the
        // later 0 was written by the dialog.
        setAutoCheck(1);
        {
            // The block destroys the dialog before the value is read, so the test does not care
            // whether it is stored on the click or at the end.
            ProceedUpdateDlg dialog(nullptr, QStringLiteral("Text"), true);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Online Update"));
            QVERIFY(dialog.checkBox()->isChecked());
            QVERIFY(!dialog.checkBox()->isHidden());
            dialog.checkBox()->setChecked(false);
            auto* proceed = dialog.findChild<QPushButton*>(QStringLiteral("proceedButton"));
            QVERIFY(proceed);
            QCOMPARE(proceed->text(), QStringLiteral("&Weiter"));
            proceed->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(autoCheck(), 0L);
        {
            ProceedUpdateDlg dialog(nullptr, QStringLiteral("Text"), true);
            QVERIFY(!dialog.checkBox()->isChecked());
            dialog.checkBox()->setChecked(true);
            // Cancelling stores the box as well: ticked and then rejected, the value goes from 0
            // to 1.
            dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        QCOMPARE(autoCheck(), 1L);
    }

    void proceedDialogWithoutCheckBoxStoresNothing()
    {
        setAutoCheck(1);
        {
            ProceedUpdateDlg dialog(nullptr, QStringLiteral("Text"), false);
            QVERIFY(dialog.checkBox()->isHidden());
            QVERIFY(!dialog.checkBox()->isEnabled());
            // Code can untick a disabled box too, so the dialog ends with the box off. The value
            // staying at 1 shows that the third argument prevents the storing.
            dialog.checkBox()->setChecked(false);
        }
        QCOMPARE(autoCheck(), 1L);
    }
};

QTEST_MAIN(TestUpdateDialogs)
#include "tst_updatedialogs.moc"
