// ctest-labels: widget
#include "cconfiguration.h"
#include "confirmeventtrackingdlg.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "modaldialog.h"
#include "testsandbox.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Receives the addresses that the dialog hands to the desktop.
class UrlRecorder : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // QDesktopServices finds this slot by the name "open" and passes one QUrl, so a new name or
    // signature has to be matched in initTestCase().
    void open(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

} // namespace

// The tests meet in one setting, EventTracking/ReportingEnabled: they write it beforehand, let
// checkEventTrackingConsent() run or build the dialog directly, and read the setting back through
// storedAnswer().
class TestConfirmEventTrackingDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void answeredValuesSkipTheQuestion_data();
    void answeredValuesSkipTheQuestion();
    void storesTheLastChoice_data();
    void storesTheLastChoice();
    void onlyOkAfterAChoiceCloses();
    void linkComesFromDistributorFileAndOpensWebPagesOnly();

private:
    // The default -1 lies outside the answers 0 and 1, so a value that was not written cannot pass
    // for a refusal.
    long storedAnswer()
    {
        return cConfiguration::instance().getLong(
            QStringLiteral("EventTracking"), QStringLiteral("ReportingEnabled"), -1);
    }

    TestSandbox m_sandbox;
    UrlRecorder m_recorder;
};

void TestConfirmEventTrackingDlg::initTestCase()
{
    DirectorySymbols::setBaseDirectory(m_sandbox.filePath(QStringLiteral("app")));
    // The file has to exist below the base directory before the store is opened by its bare name.
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/VLMKonf.ini"), "[Settings]\n"));
    cSettingsStore::instance().setCacheEnabled(false);
    QVERIFY(cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini")));
    // With these handlers QDesktopServices::openUrl() calls the recorder and starts no browser.
    // "file" is included so that a local address let through by the dialog would be recorded and
    // fail the comparison.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_recorder, "open");
}

void TestConfirmEventTrackingDlg::cleanupTestCase()
{
    // The handlers point to m_recorder, a member of this object, so they have to be gone before it
    // is destroyed.
    for (const char* scheme : { "http", "https", "file" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// Only a value that reads as 0 or 1 counts as an answer. Wherever the question is asked, the test
// clicks "participate", so "after" is 1 in those rows.
void TestConfirmEventTrackingDlg::answeredValuesSkipTheQuestion_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<long>("after");
    QTest::newRow("1") << QStringLiteral("1") << false << 1L;
    QTest::newRow("0") << QStringLiteral("0") << false << 0L;
    QTest::newRow("text reads as 0") << QStringLiteral("nein") << false << 0L;
    QTest::newRow("2") << QStringLiteral("2") << true << 1L;
    QTest::newRow("-1") << QStringLiteral("-1") << true << 1L;
    QTest::newRow("missing") << QString() << true << 1L;
}

void TestConfirmEventTrackingDlg::answeredValuesSkipTheQuestion()
{
    QFETCH(QString, stored);
    QFETCH(bool, asks);
    QFETCH(long, after);
    QVERIFY(cConfiguration::instance().setString(
        QStringLiteral("EventTracking"), QStringLiteral("ReportingEnabled"), stored));
    bool appeared = false;
    // The watcher has to be in place before checkEventTrackingConsent(), which waits in the modal
    // dialog until these clicks end it.
    const QPointer<QTimer> watcher = whenModal<ConfirmEventTrackingDlg>([&appeared](ConfirmEventTrackingDlg* dialog) {
        appeared = true;
        dialog->participateButton()->click();
        dialog->okButton()->click();
    });
    checkEventTrackingConsent();
    QCOMPARE(appeared, asks);
    QCOMPARE(storedAnswer(), after);
    // Where no dialog came up, the watcher could still press the dialog of a later row and write
    // to a local variable that is gone. The QPointer is null if the timer has already deleted
    // itself, and deleting null does nothing.
    delete watcher.data();
}

void TestConfirmEventTrackingDlg::storesTheLastChoice_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<long>("answer");
    QTest::newRow("decline") << QStringList { "decline" } << 0L;
    QTest::newRow("participate") << QStringList { "participate" } << 1L;
    QTest::newRow("participate, then decline") << QStringList { "participate", "decline" } << 0L;
    QTest::newRow("decline, then participate") << QStringList { "decline", "participate" } << 1L;
}

void TestConfirmEventTrackingDlg::storesTheLastChoice()
{
    QFETCH(QStringList, clicks);
    QFETCH(long, answer);
    QVERIFY(cConfiguration::instance().setString(
        QStringLiteral("EventTracking"), QStringLiteral("ReportingEnabled"), QString()));
    bool appeared = false;
    whenModal<ConfirmEventTrackingDlg>([clicks, &appeared](ConfirmEventTrackingDlg* dialog) {
        appeared = true;
        // The clicks run in the order of the list. After "participate", "decline" the second
        // button is the checked one, so OK stores 0.
        for (const QString& click : clicks)
            (click == QLatin1String("decline") ? dialog->declineButton() : dialog->participateButton())->click();
        dialog->okButton()->click();
    });
    checkEventTrackingConsent();
    QVERIFY(appeared);
    QCOMPARE(storedAnswer(), answer);
}

void TestConfirmEventTrackingDlg::onlyOkAfterAChoiceCloses()
{
    ConfirmEventTrackingDlg dialog(false, nullptr);
    QCOMPARE(dialog.objectName(), QStringLiteral("ConfirmEventTrackingDlg"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Programm zur Verbesserung der Benutzerfreundlichkeit"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.participateButton()->isChecked());
    QVERIFY(!dialog.declineButton()->isChecked());
    QVERIFY(!dialog.okButton()->isEnabled());

    // None of these four ways may end an unanswered dialog. The visibility check carries the
    // proof, since QDialog::Rejected is 0 as well and the result alone would look the same after a
    // rejection.
    dialog.okButton()->click();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    dialog.onAboutToQuit();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);

    dialog.declineButton()->click();
    QVERIFY(dialog.okButton()->isEnabled());
    QVERIFY(!dialog.participates());
    dialog.okButton()->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // An earlier consent passed to the constructor counts as a choice, so OK is enabled without a
    // click.
    const ConfirmEventTrackingDlg preset(true, nullptr);
    QVERIFY(preset.participates());
    QVERIFY(preset.okButton()->isEnabled());
}

void TestConfirmEventTrackingDlg::linkComesFromDistributorFileAndOpensWebPagesOnly()
{
    // Without Distributor.ini the built-in address applies. The next call sees the new file
    // without any reset, so infoUrl() must not keep its first result.
    QVERIFY(ConfirmEventTrackingDlg::infoUrl().endsWith(QStringLiteral("/support/usability-verbesserung")));
    QVERIFY(m_sandbox.writeFile(
        QStringLiteral("app/Distributor.ini"), "[Usability]\nInfoURL=https://hilfe.example.test/info?a=1&b=\"2\"\n"));
    QCOMPARE(ConfirmEventTrackingDlg::infoUrl(), QStringLiteral("https://hilfe.example.test/info?a=1&b=\"2\""));

    ConfirmEventTrackingDlg dialog(false, nullptr);
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("ConsentText"));
    QVERIFY(label);
    // The address stands inside a quoted attribute, so & becomes &amp; and each quotation mark
    // &quot;. Unescaped, the mark before the 2 would end the href early.
    QVERIFY(label->text().contains(QStringLiteral("href=\"https://hilfe.example.test/info?a=1&amp;b=&quot;2&quot;\"")));
    QVERIFY(label->text().contains(QStringLiteral(">Weitere Informationen</a>")));
    QVERIFY(label->text().startsWith(QStringLiteral("Helfen Sie bei der Verbesserung dieses Produktes")));

    m_recorder.urls.clear();
    // Emitting the signal takes the place of a mouse click on the link. Two addresses go in and
    // one may arrive at the recorder.
    emit label->linkActivated(QStringLiteral("https://hilfe.example.test/info"));
    emit label->linkActivated(QStringLiteral("file:///etc/passwd"));
    QCOMPARE(m_recorder.urls, QList<QUrl> { QUrl(QStringLiteral("https://hilfe.example.test/info")) });
    // A file left behind would change infoUrl() for a test that runs later in the same sandbox.
    QVERIFY(QFile::remove(m_sandbox.filePath(QStringLiteral("app/Distributor.ini"))));
}

QTEST_MAIN(TestConfirmEventTrackingDlg)
#include "tst_confirmeventtrackingdlg.moc"
