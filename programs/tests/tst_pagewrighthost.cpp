// ctest-labels: widget
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

// The stand-in tax-return program drives the print engine from end to end: open, zoom, fill a
// field, export PDF, PNG and RTF.
class TestPagewrightHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void formRoundTrip();
    void printoutAsPngPages();
    void listAsRtfAndPdf();
    void umlautFileNames();
    void flowingTextWithWindowsLineEnds();
    void badInput();
    void fullDisk_data();
    void fullDisk();
    void pdfFormsAreReadOnlyByThePluginBesideTheHost();

private:
    // Runs the host with the arguments and "--quit"; its output lines. A file size limit other
    // than 0 plays a full disk: a write beyond it fails (EFBIG).
    QStringList run(const QStringList& arguments, int expectedExitCode = 0, rlim_t fileSizeLimit = 0);
    // Checks that the form picture of the sample lies under the texts of an output page; with the
    // page's own size it also checks the picture's place.
    static void checkFormUnderTexts(const QImage& page, bool wholePage);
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

QStringList TestPagewrightHost::run(const QStringList& arguments, int expectedExitCode, rlim_t fileSizeLimit)
{
    QProcess host;
    host.setProcessChannelMode(QProcess::SeparateChannels);
    if (fileSizeLimit != 0) {
        host.setChildProcessModifier([fileSizeLimit] {
            const rlimit limit { fileSizeLimit, fileSizeLimit };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // The write fails instead of ending the program.
            ::signal(SIGXFSZ, SIG_IGN);
        });
    }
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
    const QString shown = m_directory.filePath(QStringLiteral("vorschau.png"));
    const QStringList lines = run({ "--zoom", "120", "--edit", "Bemerkung=Erledigt", "--ack", "2", "--pdf", pdf,
        "--png", png, "--vorschau", shown, sample(QStringLiteral("formular.frb")) });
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

    // The form picture shipped with the samples is drawn, under the texts, in all three.
    QVERIFY(lines.contains(QStringLiteral("Vorschau: gespeichert")));
    checkFormUnderTexts(QImage(shown), false);
    checkFormUnderTexts(document.render(0, QSize(1240, 1754)), true);
    checkFormUnderTexts(page, true);
}

void TestPagewrightHost::checkFormUnderTexts(const QImage& page, bool wholePage)
{
    QVERIFY(!page.isNull());
    // The form's ground and lines are green; the texts are black. A form drawn over the texts
    // would leave no black.
    int green = 0;
    int black = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor colour = page.pixelColor(x, y);
            if (colour.green() > colour.red() + 15 && colour.green() > colour.blue() + 15)
                ++green;
            else if (colour.red() < 90 && colour.green() < 90 && colour.blue() < 90)
                ++black;
        }
    }
    QVERIFY2(green > page.width() * page.height() / 4, qPrintable(QString::number(green)));
    QVERIFY2(black > 100, qPrintable(QString::number(black)));
    if (!wholePage)
        return;
    // The title bar of the form (10 to 19 mm from the top) and the white name field (24 to 30 mm
    // from the top, 19 to 121 mm from the left) with the name on it.
    const auto at = [&page](double xMillimetres, double yMillimetres) {
        return page.pixelColor(int(xMillimetres / 210 * page.width()), int(yMillimetres / 297 * page.height()));
    };
    const QColor title = at(100, 14);
    QVERIFY(title.green() > title.red() + 40);
    const QColor above = at(100, 5);
    QVERIFY(!(above.alpha() > 0 && above.green() > above.red() + 15));
    const QColor field = at(110, 28);
    QVERIFY(field.alpha() == 255 && field.red() > 240 && field.green() > 240 && field.blue() > 240);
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

void TestPagewrightHost::umlautFileNames()
{
    // The command line comes as UTF-8; the description and the output file keep their umlauts.
    const QString description = m_directory.filePath(QStringLiteral("Aufstellung für 2025.frb"));
    QVERIFY(QFile::copy(sample(QStringLiteral("liste.frb")), description));
    const QString rtf = m_directory.filePath(QStringLiteral("Übersicht.rtf"));
    const QStringList lines = run({ "--rtf", rtf, description });
    QVERIFY2(lines.contains(QStringLiteral("RTF: Ergebnis 0, Seiten 2")), qPrintable(lines.join('\n')));
    QVERIFY(QFile::exists(rtf));
    QVERIFY(!QFile::exists(m_directory.filePath(QStringLiteral("Ãœbersicht.rtf"))));
}

// A text from Windows (CR LF, runs of empty lines) flows over several pages, breaking at
// paragraphs: the pages hold all its words, in order, none lost or cut in two.
void TestPagewrightHost::flowingTextWithWindowsLineEnds()
{
    QStringList words;
    QString text = QStringLiteral("\r\n");
    const QStringList separators { QStringLiteral("\r\n"), QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n\r\n\r\n") };
    for (int paragraph = 1; paragraph <= 24; ++paragraph) {
        QStringList paragraphWords { QStringLiteral("Absatz%1").arg(paragraph) };
        for (int word = 1; word <= (paragraph * 13) % 47 + 3; ++word)
            paragraphWords.append(QStringLiteral("Zeile%1x%2").arg(paragraph).arg(word));
        words += paragraphWords;
        text += paragraphWords.join(QLatin1Char(' ')) + separators.at(paragraph % separators.size());
    }
    const QJsonArray rect { 2000, 2000, 19000, 6000 };
    const QJsonObject flowing { { "type", "text" }, { "rect", rect }, { "text", text }, { "size", 100 },
        { "flow", true }, { "continueRect", rect }, { "breakAt", "paragraph" } };
    const QJsonObject page { { "items", QJsonArray { flowing } } };
    const QJsonObject description { { "form", false }, { "pages", QJsonArray { page } } };
    const QString frb = m_directory.filePath(QStringLiteral("windows.frb"));
    QFile file(frb);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(description).toJson());
    file.close();

    const QString pdf = m_directory.filePath(QStringLiteral("windows.pdf"));
    const QStringList lines = run({ "--pdf", pdf, frb });
    QPdfDocument document;
    QCOMPARE(document.load(pdf), QPdfDocument::Error::None);
    QVERIFY2(document.pageCount() > 3, qPrintable(lines.join('\n')));
    QStringList printed;
    for (int index = 0; index < document.pageCount(); ++index) {
        const QStringList pageWords
            = document.getAllText(index).text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QVERIFY2(!pageWords.isEmpty(), qPrintable(QStringLiteral("Seite %1 ist leer").arg(index + 1)));
        printed += pageWords;
    }
    QCOMPARE(printed, words);
}

void TestPagewrightHost::badInput()
{
    // A form cannot be written as RTF; a missing description shows nothing; an output folder that
    // does not exist is reported and nothing is left behind; a key without a field is reported.
    QStringList lines
        = run({ "--rtf", m_directory.filePath(QStringLiteral("f.rtf")), sample(QStringLiteral("formular.frb")) }, 1);
    QVERIFY(lines.contains(QStringLiteral("RTF: Formulare lassen sich nicht als RTF speichern")));
    lines = run({ m_directory.filePath(QStringLiteral("fehlt.frb")) }, 1);
    QVERIFY(lines.contains(QStringLiteral("Seiten: 0")));
    lines = run(
        { "--pdf", m_directory.filePath(QStringLiteral("fehlt/a.pdf")), sample(QStringLiteral("ausdruck.frb")) }, 1);
    QVERIFY(lines.contains(QStringLiteral("PDF: Ergebnis 3, Seiten 0")));
    QVERIFY(!QFile::exists(m_directory.filePath(QStringLiteral("fehlt"))));
    // Only a form field can be filled, not a printed text or a link of the page.
    for (const QString& key : { QStringLiteral("Müller, Jürgen"), QStringLiteral("https://www.elster.de") }) {
        lines = run({ "--edit", key + QStringLiteral("=Erledigt"), sample(QStringLiteral("formular.frb")) }, 1);
        QVERIFY2(lines.contains(QStringLiteral("Eingabe ") + key + QStringLiteral(": kein solches Feld")),
            qPrintable(lines.join('\n')));
    }
}

void TestPagewrightHost::fullDisk_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("pdf") << "--pdf" << QStringList { "ausdruck.pdf" };
    QTest::newRow("png") << "--png" << QStringList { "ausdruck_1.png", "ausdruck_2.png", "ausdruck_3.png" };
}

void TestPagewrightHost::fullDisk()
{
    // An export that cannot be written whole is not done, and the files of the export before
    // stay as they were, with nothing beside them.
    QFETCH(QString, option);
    QFETCH(QStringList, files);
    const QString what = option.mid(2).toUpper();
    const QDir folder(m_directory.filePath(QStringLiteral("voll-") + option.mid(2)));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QString output
        = folder.filePath(option == QLatin1String("--pdf") ? files.first() : QStringLiteral("ausdruck.png"));
    QStringList lines = run({ option, output, sample(QStringLiteral("ausdruck.frb")) });
    QVERIFY2(lines.contains(what + QStringLiteral(": Ergebnis 0, Seiten 3")), qPrintable(lines.join('\n')));
    QList<QByteArray> before;
    for (const QString& name : std::as_const(files)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        before.append(file.readAll());
    }
    // The disk is full after the first 4 KiB of each file, less than any of them holds.
    const rlim_t limit = 4096;
    for (const QByteArray& content : std::as_const(before))
        QVERIFY(content.size() > qsizetype(limit));

    lines = run({ option, output, sample(QStringLiteral("ausdruck.frb")) }, 1, limit);
    // Images fail at the first page, the PDF file at its end.
    QVERIFY2(!lines.filter(QRegularExpression(QStringLiteral("^%1: Ergebnis 3, Seiten \\d+$").arg(what))).isEmpty(),
        qPrintable(lines.join('\n')));
    QCOMPARE(
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name), files);
    for (qsizetype index = 0; index < files.size(); ++index) {
        QFile file(folder.filePath(files.at(index)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll() == before.at(index), qPrintable(files.at(index)));
    }
}

// The host reads its PDF form pictures only through the PDF plug-in beside it, whose helper draws them:
// another plug-in of the format found before it (in a folder of QT_PLUGIN_PATH, as the system's
// plug-ins are) is not taken. Beside a copy of the host, the plug-in without its helper draws no form;
// the other one, with its helper, would.
void TestPagewrightHost::pdfFormsAreReadOnlyByThePluginBesideTheHost()
{
    const QString built = QFileInfo(QStringLiteral(FINORA_PAGEWRIGHT_HOST)).absolutePath();
    const QString plugin = built + QStringLiteral("/plugins/imageformats/libpdf.so");
    const QString helper = built + QStringLiteral("/plugins/imageformats/finora-pdfpage");
    QVERIFY(QFileInfo(plugin).isFile() && QFileInfo(helper).isExecutable());
    const QDir program(m_directory.filePath(QStringLiteral("programm")));
    const QDir other(m_directory.filePath(QStringLiteral("andere")));
    QVERIFY(program.mkpath(QStringLiteral("plugins/imageformats")) && other.mkpath(QStringLiteral("imageformats")));
    const auto copy = [](const QString& from, const QString& to) {
        return QFile::copy(from, to)
            && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    QVERIFY(copy(QStringLiteral(FINORA_PAGEWRIGHT_HOST), program.filePath(QStringLiteral("pagewright_host"))));
    QVERIFY(copy(plugin, program.filePath(QStringLiteral("plugins/imageformats/libpdf.so"))));
    QVERIFY(copy(plugin, other.filePath(QStringLiteral("imageformats/libpdf.so"))));
    QVERIFY(copy(helper, other.filePath(QStringLiteral("imageformats/finora-pdfpage"))));

    for (const bool withHelper : { false, true }) {
        if (withHelper)
            QVERIFY(copy(helper, program.filePath(QStringLiteral("plugins/imageformats/finora-pdfpage"))));
        const QString png = m_directory.filePath(QStringLiteral("form%1.png").arg(int(withHelper)));
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"), other.path());
        host.setProcessEnvironment(environment);
        host.start(program.filePath(QStringLiteral("pagewright_host")),
            { "--png", png, "--quit", sample(QStringLiteral("formular.frb")) });
        QVERIFY(host.waitForFinished(120000));
        const QString output = QString::fromUtf8(host.readAllStandardOutput());
        QVERIFY2(output.contains(QStringLiteral("Seiten: 1")), qPrintable(output));
        const QImage page(m_directory.filePath(QStringLiteral("form%1_1.png").arg(int(withHelper))));
        QVERIFY2(!page.isNull(), qPrintable(output));
        int green = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor colour = page.pixelColor(x, y);
                green += colour.green() > colour.red() + 15 && colour.green() > colour.blue() + 15 ? 1 : 0;
            }
        }
        if (withHelper)
            QVERIFY2(green > page.width() * page.height() / 4, qPrintable(QString::number(green)));
        else
            QVERIFY2(green < 100, qPrintable(QString::number(green)));
    }
}

QTEST_MAIN(TestPagewrightHost)
#include "tst_pagewrighthost.moc"
