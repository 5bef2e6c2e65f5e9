/*
 * Checks the Pdf functions for text search, word rectangles and page images, with a usable image
 * plug-in and without one. main() has two roles: started with the scenario option it runs one
 * plug-in loading scenario and returns the result as its exit code, otherwise it runs the Qt test
 * class. The loading test starts this same program again as a child, so a scenario name travels
 * from the data table through the child's arguments into runScenario(). The other tests share one
 * sandbox and one three-page PDF, both made in initTestCase().
 */
#include "patience.h"
#include "pdf.h"
#include "pdffixture.h"
#include "testsandbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// loading() passes this text to the child and main() compares against it, so both sides must use
// the same constant.
const char* const scenarioOption = "--pdf-scenario";

// Which plug-in the loader takes is decided once per process, so each loading scenario runs in a child
// process of its own: this program started with the option, the scenario's name, a folder of its own
// and the test file. It answers 0 when the scenario behaves, else 1 with the reason on stderr.
int runScenario(int argc, char** argv)
{
    // The child needs an application object of its own: main() branches here before it creates the
    // QApplication, and Qt allows one per process.
    QGuiApplication application(argc, argv);
    // Program, option, scenario, folder and test file make five. The code 2 marks a wrong call and
    // differs from the 1 of a failed scenario; loading() accepts 0 alone.
    if (argc != 5)
        return 2;
    const QString scenario = QString::fromLocal8Bit(argv[2]);
    const QDir folder(QString::fromLocal8Bit(argv[3]));
    const QString pdf = QString::fromLocal8Bit(argv[4]);
    auto fail = [](const char* reason) {
        std::fprintf(stderr, "%s\n", reason);
        return 1;
    };
    if (scenario == QLatin1String("ohne")) {
        // Asked twice so that a repeated question must get the same answer as the first.
        if (Pdf::isAvailable() || Pdf::isAvailable())
            return fail("a plug-in was found although none is installed");
        if (!Pdf::findText(pdf, QRegularExpression("\\d+")).isEmpty()
            || !Pdf::findText(pdf, QString("Betrag")).isEmpty() || !Pdf::findTextRects(pdf).isEmpty())
            return fail("text was found without a plug-in");
        return 0;
    }
    if (scenario == QLatin1String("fremd")) {
        // An image plug-in of Qt's own (GIF, always there) under the plug-in's name has another root class.
        const QString qtPlugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/imageformats/libqgif.so";
        // QFile::copy() does not overwrite, so the target must not exist yet. It does not, because
        // each scenario gets a folder of its own in a new sandbox.
        if (!folder.mkpath("imageformats") || !QFile::copy(qtPlugin, folder.filePath("imageformats/libpdf.so")))
            return fail("Qt's GIF image plug-in could not be copied");
        // The path must be added before the first Pdf call, since the choice of plug-in is made
        // once per process. Qt looks for image plug-ins in the "imageformats" folder below each
        // library path.
        QCoreApplication::addLibraryPath(folder.path());
        if (Pdf::isAvailable() || Pdf::isAvailable() || !Pdf::findTextRects(pdf).isEmpty())
            return fail("a plug-in of another class was used");
        return 0;
    }
    if (scenario == QLatin1String("eigen")) {
        // FINORA_PLUGIN_DIR must expand to a string literal, as it is joined with the rest of the
        // path at compile time. The file is copied under a name with a trailing "d", and no
        // libpdf.so lies beside it.
        if (!folder.mkpath("imageformats")
            || !QFile::copy(QStringLiteral(FINORA_PLUGIN_DIR "/imageformats/libpdf.so"),
                folder.filePath("imageformats/libpdfd.so")))
            return fail("the stand-in plug-in could not be copied");
        QCoreApplication::addLibraryPath(folder.path());
        if (!Pdf::isAvailable() || !Pdf::isAvailable())
            return fail("the debug build of the plug-in was not used");
        return 0;
    }
    // An unknown scenario name ends here, so a misspelt row in loading_data() fails instead of
    // passing unnoticed.
    return 2;
}

} // namespace

class TestPdf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void loading_data();
    void loading();
    void findTextWithExpression();
    void findPlainText();
    void findTextRects();
    void pagesThroughImageReader_data();
    void pagesThroughImageReader();

private:
    std::unique_ptr<TestSandbox> m_sandbox;
    // Written once in initTestCase() and only read afterwards, also by the child processes.
    QString m_pdf;
};

void TestPdf::initTestCase()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_pdf = m_sandbox->filePath("rechnung.pdf");
    // The later tests depend on these texts: two amounts with a comma on different pages,
    // "Rechnung" and "Nr" side by side, and "Ende" as the last word.
    QVERIFY(writeTestPdf(m_pdf, { Qt::white, Qt::white, Qt::white },
        { "Rechnung Nr 4711 Betrag 12,50 EUR", "Zweite Seite 7,25", "Ende" }));
    useBuildPlugins();
}

void TestPdf::cleanupTestCase()
{
    m_sandbox.reset();
}

void TestPdf::loading_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("without a usable plug-in everything is empty") << "ohne";
    QTest::newRow("a plug-in of another class is rejected") << "fremd";
    QTest::newRow("the debug build of the plug-in is used") << "eigen";
}

void TestPdf::loading()
{
    QFETCH(QString, scenario);
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    // The scenario's name also names its folder, for example "fremd" inside the sandbox. The
    // folder need not exist; scenarios that need it create it with mkpath().
    child.setArguments({ QString::fromLatin1(scenarioOption), scenario, m_sandbox->filePath(scenario), m_pdf });
    // The child finds only the plug-ins its scenario names, not the build's folder every test is given.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
    child.setProcessEnvironment(environment);
    child.start();
    QVERIFY(child.waitForFinished(Patience::untilItComes()));
    // The exit code means something only after a normal exit, so the status is checked first. The
    // child's stderr becomes the failure message.
    QVERIFY2(
        child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAllStandardError().constData());
}

void TestPdf::findTextWithExpression()
{
    QVERIFY2(Pdf::isAvailable(), "the stand-in PDF plug-in is not built");
    // "4711" has no comma and is left out; the two hits come in page order.
    QCOMPARE(Pdf::findText(m_pdf, QRegularExpression("\\d+,\\d\\d")), QStringList({ "12,50", "7,25" }));
    QVERIFY(Pdf::findText(m_pdf, QRegularExpression("Gutschrift")).isEmpty());
    // The expression "." matches nearly any character, so an empty result can only be due to the
    // file.
    QVERIFY(Pdf::findText(m_sandbox->filePath("fehlt.pdf"), QRegularExpression(".")).isEmpty());
}

void TestPdf::findPlainText()
{
    QVERIFY2(Pdf::isAvailable(), "the stand-in PDF plug-in is not built");
    // The search ignores case, but the key has the spelling of the document: "betrag" is found as
    // "Betrag".
    const QMap<QString, QRectF> found = Pdf::findText(m_pdf, QString("betrag"));
    QCOMPARE(found.keys(), QStringList({ "Betrag" }));
    const QRectF rect = found.value("Betrag");
    QVERIFY(rect.width() > 0);
    QVERIFY(rect.height() > 0);
    QVERIFY(Pdf::findText(m_pdf, QString("Mahnung")).isEmpty());
}

void TestPdf::findTextRects()
{
    QVERIFY2(Pdf::isAvailable(), "the stand-in PDF plug-in is not built");
    const auto words = Pdf::findTextRects(m_pdf);
    // The three pages hold 6 + 3 + 1 = 10 words separated by spaces, so the limit leaves room for
    // one fewer.
    QVERIFY(words.size() >= 9);
    QCOMPARE(words.at(0).first, QString("Rechnung"));
    QCOMPARE(words.at(1).first, QString("Nr"));
    QVERIFY(words.at(0).second.width() > 0);
    QVERIFY(words.at(1).second.left() > words.at(0).second.left());
    QCOMPARE(words.last().first, QString("Ende"));

    QVERIFY(m_sandbox->writeFile("kaputt.pdf", "%PDF-1.7 nichts weiter"));
    QVERIFY(Pdf::findTextRects(m_sandbox->filePath("kaputt.pdf")).isEmpty());
}

void TestPdf::pagesThroughImageReader_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("count");
    QTest::newRow("three pages") << "rechnung.pdf" << 3;
    QTest::newRow("text") << "notiz.txt" << 0;
    QTest::newRow("missing") << "fehlt.pdf" << 0;
    QTest::newRow("empty pdf") << "leer.pdf" << 0;
}

void TestPdf::pagesThroughImageReader()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    // Both files are written for every row; "fehlt.pdf" is deliberately not among them.
    QVERIFY(m_sandbox->writeFile("notiz.txt", "keine Seiten"));
    QVERIFY(m_sandbox->writeFile("leer.pdf", ""));
    const QString path = m_sandbox->filePath(file);
    QCOMPARE(Pdf::pageCount(path), count);
    // The count is the first index past the end: 3 for the three pages, 0 for files without any.
    QVERIFY(Pdf::page(path, count).isNull());
    QVERIFY(Pdf::page(path, -1).isNull());
    for (int page = 0; page < count; ++page) {
        const QPixmap pixmap = Pdf::page(path, page);
        QVERIFY(!pixmap.isNull());
        QVERIFY(pixmap.height() > pixmap.width());
    }
}

int main(int argc, char** argv)
{
    // Decided before Qt Test sees the arguments, because it would not know the option.
    if (argc > 1 && std::strcmp(argv[1], scenarioOption) == 0)
        return runScenario(argc, argv);
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestPdf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pdf.moc"
