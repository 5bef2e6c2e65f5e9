#include "imageprinter.h"
#include "imagesprinter.h"
#include "patience.h"
#include "pdffixture.h"
#include "scannedpicture.h"
#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Printing goes to PDF files, which the tests read back page by page.
class TestImagePrinter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void placement_data();
    void placement();
    void centeredRect();
    void pageRangeOfThreePagePdf();
    void filesFollowOnNewPages();
    void printFilesReportsPerFile();
    void pageCount_data();
    void pageCount();
    void scansArePrinted_data();
    void scansArePrinted();
    void aPdfWhoseHelperIsMissingIsToldWhole();

private:
    std::unique_ptr<QPrinter> makePrinter(const QString& name);
    QString writeImage(const QString& name, QSize size, const QColor& colour);
    // The colour at the centre of each page of a printed PDF: "rot", "gruen", "blau" or "weiss".
    QStringList printedPages(const QString& name);
    // The colour at the centre of each page of a printed PDF, as printed on white paper.
    QList<QColor> pageCentres(const QString& name);

    std::unique_ptr<TestSandbox> m_sandbox;
};

void TestImagePrinter::initTestCase()
{
    useBuildPlugins();
}

void TestImagePrinter::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
}

void TestImagePrinter::cleanup()
{
    m_sandbox.reset();
}

std::unique_ptr<QPrinter> TestImagePrinter::makePrinter(const QString& name)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(m_sandbox->filePath(name));
    return printer;
}

QString TestImagePrinter::writeImage(const QString& name, QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_sandbox->filePath(name);
    return image.save(path) ? path : QString();
}

QList<QColor> TestImagePrinter::pageCentres(const QString& name)
{
    QPdfDocument document;
    if (document.load(m_sandbox->filePath(name)) != QPdfDocument::Error::None)
        return {};
    QList<QColor> centres;
    for (int page = 0; page < document.pageCount(); ++page) {
        QImage paper(100, 140, QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.drawImage(0, 0, document.render(page, paper.size()));
        painter.end();
        centres.append(paper.pixelColor(50, 70));
    }
    return centres;
}

QStringList TestImagePrinter::printedPages(const QString& name)
{
    QPdfDocument document;
    if (document.load(m_sandbox->filePath(name)) != QPdfDocument::Error::None)
        return { "unlesbar" };
    QStringList colours;
    for (const QColor& colour : pageCentres(name)) {
        if (colour.red() > 200 && colour.green() > 200 && colour.blue() > 200)
            colours.append("weiss");
        else if (colour.red() > 200 && colour.green() < 60 && colour.blue() < 60)
            colours.append("rot");
        else if (colour.green() > 100 && colour.red() < 60 && colour.blue() < 60)
            colours.append("gruen");
        else if (colour.blue() > 200 && colour.red() < 60 && colour.green() < 60)
            colours.append("blau");
        else
            colours.append(colour.name());
    }
    return colours;
}

void TestImagePrinter::placement_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QRect>("target");
    const QRect page(0, 0, 800, 1200);
    // Enlarged to 800 x 400, then turned and centred; not enlarged again.
    QTest::newRow("small landscape") << QSize(300, 150) << QSize(400, 800) << QRect(199, 199, 400, 800);
    // Too wide and not fitting when turned: turned, scaled to the page and centred.
    QTest::newRow("large landscape") << QSize(1500, 1000) << QSize(800, 1200) << QRect(-1, -1, 800, 1200);
    // Nearly the page's shape: stretched over the whole sheet.
    QTest::newRow("nearly the page") << QSize(750, 1150) << QSize(782, 1200) << page;
    QTest::newRow("unreadable") << QSize() << QSize(0, 0) << QRect(399, 599, 0, 0);
}

void TestImagePrinter::placement()
{
    QFETCH(QSize, image);
    QFETCH(QSize, drawn);
    QFETCH(QRect, target);
    QImage picture;
    if (image.isValid()) {
        picture = QImage(image, QImage::Format_RGB32);
        picture.fill(Qt::red);
    }
    const QRect placed = ImagePrinter::placeImage(picture, QRect(0, 0, 800, 1200));
    QCOMPARE(picture.size(), drawn);
    QCOMPARE(placed, target);
}

void TestImagePrinter::centeredRect()
{
    // The centre of 0..9 is 4; half of 5 rounds to 3.
    QCOMPARE(ImagePrinter::centeredRect(QSize(5, 4), QRect(0, 0, 10, 10)), QRect(1, 2, 5, 4));
    QCOMPARE(ImagePrinter::centeredRect(QSize(10, 10), QRect(0, 0, 10, 10)), QRect(-1, -1, 10, 10));
}

void TestImagePrinter::pageRangeOfThreePagePdf()
{
    const QString pdf = m_sandbox->filePath("drei.pdf");
    QVERIFY(writeTestPdf(pdf, { Qt::red, Qt::green, Qt::blue }));
    auto printer = makePrinter("ausdruck.pdf");
    printer->setPrintRange(QPrinter::PageRange);
    printer->setFromTo(2, 2);
    {
        ImagePrinter job(printer.get());
        QSignalSpy progress(&job, &ImagePrinter::progress);
        QVERIFY(job.printFile(pdf, true, true));
        QCOMPARE(progress.size(), 2);
        QCOMPARE(progress.at(0), QVariantList({ 3, 0 }));
        QCOMPARE(progress.at(1), QVariantList({ 3, 2 }));
    }
    QCOMPARE(printedPages("ausdruck.pdf"), QStringList({ "gruen" }));

    // Without the range every page prints.
    auto all = makePrinter("alle.pdf");
    all->setPrintRange(QPrinter::PageRange);
    all->setFromTo(2, 2);
    {
        ImagePrinter job(all.get());
        QVERIFY(job.printFile(pdf, true, false));
    }
    QCOMPARE(printedPages("alle.pdf"), QStringList({ "rot", "gruen", "blau" }));
}

void TestImagePrinter::filesFollowOnNewPages()
{
    const QString first = writeImage("eins.png", QSize(40, 60), Qt::red);
    const QString second = writeImage("zwei.png", QSize(60, 40), Qt::blue);
    auto printer = makePrinter("zwei.pdf");
    {
        ImagePrinter job(printer.get());
        QVERIFY(job.printFile(first, true, false));
        QVERIFY(job.printFile(second, false, false));
        QVERIFY(!job.printFile(m_sandbox->filePath("fehlt.png"), false, false));
    }
    // The missing file still began a page of its own, which stays empty.
    QCOMPARE(printedPages("zwei.pdf"), QStringList({ "rot", "blau", "weiss" }));
}

void TestImagePrinter::printFilesReportsPerFile()
{
    const QString image = writeImage("eins.png", QSize(40, 60), Qt::red);
    const QString pdf = m_sandbox->filePath("zwei.pdf");
    QVERIFY(writeTestPdf(pdf, { Qt::green, Qt::blue }));
    QVERIFY(m_sandbox->writeFile("notiz.txt", "kein Bild"));

    auto printer = makePrinter("liste.pdf");
    ImagesPrinter printing(printer.get());
    QSignalSpy progress(&printing, &ImagesPrinter::progress);
    QVERIFY(printing.printFiles({ image, pdf }));
    QCOMPARE(progress.size(), 3);
    QCOMPARE(progress.at(0), QVariantList({ image, 1, 0 }));
    QCOMPARE(progress.at(2), QVariantList({ pdf, 2, 1 }));
    QCOMPARE(printedPages("liste.pdf"), QStringList({ "rot", "gruen", "blau" }));

    auto failing = makePrinter("fehler.pdf");
    ImagesPrinter withMissing(failing.get());
    QVERIFY(!withMissing.printFiles({ m_sandbox->filePath("fehlt.png"), m_sandbox->filePath("notiz.txt") }));

    auto empty = makePrinter("leer.pdf");
    ImagesPrinter nothing(empty.get());
    QVERIFY(nothing.printFiles({}));
}

void TestImagePrinter::pageCount_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("count");
    QTest::newRow("text") << "notiz.txt" << 1;
    QTest::newRow("missing") << "fehlt.png" << 1;
    QTest::newRow("image") << "bild.png" << 1;
    QTest::newRow("pdf") << "drei.pdf" << 3;
}

void TestImagePrinter::pageCount()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    QVERIFY(m_sandbox->writeFile("notiz.txt", "kein Bild"));
    QVERIFY(!writeImage("bild.png", QSize(5, 5), Qt::red).isEmpty());
    QVERIFY(writeTestPdf(m_sandbox->filePath("drei.pdf"), { Qt::red, Qt::green, Qt::blue }));
    QCOMPARE(ImagesPrinter::pageCount(m_sandbox->filePath(file)), count);
}

void TestImagePrinter::scansArePrinted_data()
{
    QTest::addColumn<QSize>("size");
    // The size the header claims; the file holds a small picture.
    QTest::addColumn<QSize>("claimed");
    QTest::newRow("A4 in colour at 600 dpi") << ScannedPicture::a4At600Dpi() << QSize();
    QTest::newRow("beyond what can be held") << QSize() << QSize(40000, 30000);
}

// A page scanned at 600 dpi needs more memory than Qt's image reader allows by default; it is printed
// all the same, fitted to the sheet. A picture beyond what can be held leaves its page empty and is
// told with its size.
void TestImagePrinter::scansArePrinted()
{
    QFETCH(QSize, size);
    QFETCH(QSize, claimed);
    const QString scan = m_sandbox->filePath("scan.jpg");
    QVERIFY(size.isValid() ? ScannedPicture::writeJpeg(scan, size) : ScannedPicture::writeJpegClaiming(scan, claimed));
    QCOMPARE(ImagesPrinter::pageCount(scan), 1);
    auto printer = makePrinter("scan.pdf");
    QStringList tooLarge;
    {
        ImagePrinter job(printer.get());
        QVERIFY(job.printFile(scan, true, false));
        tooLarge = job.refusedPictures();
    }
    const QList<QColor> centres = pageCentres("scan.pdf");
    QCOMPARE(centres.size(), 1);
    if (!size.isValid()) {
        QCOMPARE(tooLarge,
            QStringList { "Die Datei \"scan.jpg\" enthält ein Bild von 40000 × 30000 Bildpunkten; das ist zu groß "
                          "(möglich sind höchstens 72 Millionen Bildpunkte, so viele wie eine A3-Seite mit 600 dpi "
                          "hat). Scannen Sie den Beleg mit einer geringeren Auflösung (zum Beispiel 300 dpi) und "
                          "importieren Sie ihn erneut." });
        QCOMPARE(centres.first(), QColor(Qt::white));
        return;
    }
    QCOMPARE(tooLarge, QStringList());
    const QColor paper = ScannedPicture::paper();
    QVERIFY2(qAbs(centres.first().red() - paper.red()) <= 6 && qAbs(centres.first().green() - paper.green()) <= 6
            && qAbs(centres.first().blue() - paper.blue()) <= 6,
        qPrintable(centres.first().name()));
}

namespace {

// The print of aPdfWhoseHelperIsMissingIsToldWhole(): this program started again, its PDF plug-in a
// copy in FINORA_PRINT_FOLDER with no page helper beside it (an installation that lost it). It prints
// the PDF FINORA_PRINT_WITHOUT_HELPER into that folder's "druck.pdf" and writes into its "told.txt" the
// page count the print dialog is given, then a line for each refusal: its page, a tab, its text.
int printWithoutHelper(int argc, char** argv)
{
#ifdef QT_WIDGETS_LIB
    QApplication application(argc, argv);
#else
    QGuiApplication application(argc, argv);
#endif
    const QString folder = qEnvironmentVariable("FINORA_PRINT_FOLDER");
    const QString pdf = qEnvironmentVariable("FINORA_PRINT_WITHOUT_HELPER");
    QCoreApplication::addLibraryPath(folder);
    QFile told(folder + QStringLiteral("/told.txt"));
    if (!told.open(QIODevice::WriteOnly))
        return 2;
    told.write(QByteArray::number(ImagesPrinter::pageCount(pdf)) + '\n');
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder + QStringLiteral("/druck.pdf"));
    ImagePrinter job(&printer);
    if (!job.printFile(pdf, true, false))
        return 1;
    for (const ReceiptPicture::Refusal& refusal : job.refusals())
        told.write(QByteArray::number(refusal.page) + '\t' + refusal.text.toUtf8() + '\n');
    return 0;
}

} // namespace

// A PDF whose page helper cannot be started (it is missing) cannot be counted: the print dialog is
// given one page for it, as for any file that cannot be read. The print says that none of its pages
// could be printed, not that page 1 could not, and leaves one sheet empty for it.
void TestImagePrinter::aPdfWhoseHelperIsMissingIsToldWhole()
{
    const QString pdf = m_sandbox->filePath(QStringLiteral("Auszug.pdf"));
    QVERIFY(writeTestPdf(pdf, { Qt::red, Qt::green, Qt::blue }));
    const QString folder = m_sandbox->filePath(QStringLiteral("ohne-helfer"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/imageformats")));
    QVERIFY(QFile::copy(QStringLiteral(FINORA_PLUGIN_DIR "/imageformats/libpdf.so"),
        folder + QStringLiteral("/imageformats/libpdf.so")));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/imageformats/finora-pdfpage")));
    QProcess print;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FINORA_PRINT_WITHOUT_HELPER"), pdf);
    environment.insert(QStringLiteral("FINORA_PRINT_FOLDER"), folder);
    print.setProcessEnvironment(environment);
    print.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    print.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(print.waitForFinished(Patience::untilItComes()));
    QCOMPARE(print.exitStatus(), QProcess::NormalExit);
    QCOMPARE(print.exitCode(), 0);

    QFile told(folder + QStringLiteral("/told.txt"));
    QVERIFY(told.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(told.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("1"));
    QCOMPARE(lines.at(1),
        QStringLiteral("0\tDie Datei \"Auszug.pdf\" lässt sich nicht öffnen: die Installation des "
                       "BelegManagers ist unvollständig, das Programm, das PDF-Dateien liest, fehlt oder lässt sich "
                       "nicht starten. Installieren Sie das Programm erneut."));
    QPdfDocument printed;
    QCOMPARE(printed.load(folder + QStringLiteral("/druck.pdf")), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 1);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("FINORA_PRINT_WITHOUT_HELPER"))
        return printWithoutHelper(argc, argv);
    QTEST_MAIN_SETUP()
    TestImagePrinter test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_imageprinter.moc"
