// ctest-labels: widget
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The stand-in tax-return program drives the print engine from end to end: open, zoom, fill a
// field, export PDF, PNG and RTF.
class TestPagewrightHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formRoundTrip();
    void printoutAsPngPages();
    void listAsRtfAndPdf();
    void badInput();

private:
    // Runs the host with the arguments and "--quit"; its output lines.
    QStringList run(const QStringList& arguments, int expectedExitCode = 0);
    QString sample(const QString& name) const;

    QTemporaryDir m_directory;
};

void TestPagewrightHost::initTestCase()
{
    QVERIFY(m_directory.isValid());
}

QString TestPagewrightHost::sample(const QString& name) const
{
    return QString::fromLocal8Bit(qgetenv("FINORA_SOURCE_DIR")) + QStringLiteral("/printengine/samples/") + name;
}

QStringList TestPagewrightHost::run(const QStringList& arguments, int expectedExitCode)
{
    QProcess host;
    host.setProcessChannelMode(QProcess::SeparateChannels);
    host.start(QStringLiteral(FINORA_PAGEWRIGHT_HOST), arguments + QStringList { "--quit" });
    if (!host.waitForFinished(120000)) {
        host.kill();
        host.waitForFinished();
        return { QStringLiteral("Zeitüberschreitung") };
    }
    const QStringList lines
        = QString::fromUtf8(host.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (host.exitStatus() != QProcess::NormalExit || host.exitCode() != expectedExitCode)
        qWarning() << "exit" << host.exitCode() << lines << host.readAllStandardError().right(2000);
    [&] { QCOMPARE(host.exitCode(), expectedExitCode); }();
    return lines;
}

void TestPagewrightHost::formRoundTrip()
{
    const QString pdf = m_directory.filePath(QStringLiteral("formular.pdf"));
    const QString png = m_directory.filePath(QStringLiteral("formular.png"));
    const QStringList lines = run({ "--zoom", "120", "--edit", "Bemerkung=Erledigt", "--ack", "2", "--pdf", pdf,
        "--png", png, sample(QStringLiteral("formular.frb")) });
    QVERIFY2(lines.contains(QStringLiteral("Seiten: 1")), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains(QStringLiteral("Zoom: 120")));
    QVERIFY(lines.contains(QStringLiteral("Eingabe Bemerkung = Erledigt, Seiten 1")));
    QVERIFY(lines.contains(QStringLiteral("Bestätigung formular 1/1")));
    QVERIFY(lines.contains(QStringLiteral("Fortschritt title 1/1 1/1")));
    QVERIFY(lines.contains(QStringLiteral("PDF: Ergebnis 0, Seiten 1")));
    QVERIFY(lines.contains(QStringLiteral("PNG: Ergebnis 0, Seiten 1")));

    QPdfDocument document;
    QCOMPARE(document.load(pdf), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), 1);
    QCOMPARE(document.pagePointSize(0).toSize(), QSize(595, 842));
    QVERIFY(document.getAllText(0).text().contains(QStringLiteral("Müller, Jürgen")));
    const QImage page(m_directory.filePath(QStringLiteral("formular_1.png")));
    QCOMPARE(page.size(), QSize(1240, 1754));
}

void TestPagewrightHost::printoutAsPngPages()
{
    QDir().mkpath(m_directory.filePath(QStringLiteral("seiten")));
    const QString png = m_directory.filePath(QStringLiteral("seiten/ausdruck.png"));
    const QStringList lines = run({ "--png", png, sample(QStringLiteral("ausdruck.frb")) });
    QVERIFY2(lines.contains(QStringLiteral("PNG: Ergebnis 0, Seiten 3")), qPrintable(lines.join('\n')));
    QCOMPARE(QDir(m_directory.filePath(QStringLiteral("seiten"))).entryList(QDir::Files),
        (QStringList { "ausdruck_1.png", "ausdruck_2.png", "ausdruck_3.png" }));
}

void TestPagewrightHost::listAsRtfAndPdf()
{
    const QString rtf = m_directory.filePath(QStringLiteral("liste.rtf"));
    const QString pdf = m_directory.filePath(QStringLiteral("liste.pdf"));
    const QStringList lines = run({ "--rtf", rtf, "--pdf", pdf, sample(QStringLiteral("liste.frb")) });
    QVERIFY2(lines.contains(QStringLiteral("RTF: Ergebnis 0, Seiten 2")), qPrintable(lines.join('\n')));
    QFile file(rtf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("{\\rtf"));
    QPdfDocument document;
    QCOMPARE(document.load(pdf), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), 2);
    // The second page is landscape.
    QCOMPARE(document.pagePointSize(1).toSize(), QSize(842, 595));
}

void TestPagewrightHost::badInput()
{
    // A form cannot be written as RTF; a missing description shows nothing; an output folder that
    // does not exist is reported and nothing is left behind.
    QStringList lines
        = run({ "--rtf", m_directory.filePath(QStringLiteral("f.rtf")), sample(QStringLiteral("formular.frb")) }, 1);
    QVERIFY(lines.contains(QStringLiteral("RTF: Formulare lassen sich nicht als RTF speichern")));
    lines = run({ m_directory.filePath(QStringLiteral("fehlt.frb")) }, 1);
    QVERIFY(lines.contains(QStringLiteral("Seiten: 0")));
    lines = run(
        { "--pdf", m_directory.filePath(QStringLiteral("fehlt/a.pdf")), sample(QStringLiteral("ausdruck.frb")) }, 1);
    QVERIFY(lines.contains(QStringLiteral("PDF: Ergebnis 3, Seiten 0")));
    QVERIFY(!QFile::exists(m_directory.filePath(QStringLiteral("fehlt"))));
}

QTEST_MAIN(TestPagewrightHost)
#include "tst_pagewrighthost.moc"
