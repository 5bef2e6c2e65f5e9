// ctest-labels: widget
#include "childprocesses.h"
#include "imageprinter.h"
#include "lyingpdf.h"
#include "pdfconverter.h"
#include "picturebudget.h"
#include "previewgeneratorimage.h"
#include "receiptpicture.h"
#include "scannedpicture.h"
#include "testsandbox.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTest>

#include <functional>
#include <memory>

#include <sys/resource.h>

// PDFs whose pages make the PDF engine allocate or compute far more than their few bytes tell: every
// road that reads a PDF (the preview, the print, the import) ends after the bounds of the plug-in's
// helper, whose memory stays within the picture budget, and tells a page it could not draw. Harmless
// PDFs are drawn as before.
namespace {

using namespace LyingPdf;

// A page drawing 60 forms that share one resource dictionary of 200 small pictures.
QByteArray formsOverSharedPictures()
{
    QByteArray names;
    QByteArray formContent;
    QList<QByteArray> more;
    // 5: the shared resources, 6 .. 205: the pictures, 206 .. 265: the forms.
    for (int index = 0; index < 200; ++index) {
        names += "/P" + QByteArray::number(index) + " " + QByteArray::number(6 + index) + " 0 R ";
        formContent += "q 2 0 0 2 " + QByteArray::number(index % 20 * 2) + " " + QByteArray::number(index / 20 * 2)
            + " cm /P" + QByteArray::number(index) + " Do Q ";
    }
    more.append("<< /XObject << " + names + ">> >>");
    for (int index = 0; index < 200; ++index)
        more.append(stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8",
            QByteArray(64, char(0x30 + index % 100))));
    QByteArray forms;
    QByteArray content;
    for (int index = 0; index < 60; ++index) {
        forms += "/F" + QByteArray::number(index) + " " + QByteArray::number(206 + index) + " 0 R ";
        content += "q 1 0 0 1 " + QByteArray::number(index % 10 * 55) + " " + QByteArray::number(index / 10 * 120)
            + " cm /F" + QByteArray::number(index) + " Do Q\n";
        more.append(stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources 5 0 R", formContent));
    }
    return onePage(content, "<< /XObject << " + forms + ">> >>", more);
}

// A scanner's A4 page: one JPEG over the whole page, at 300 dpi.
QByteArray scannedA4()
{
    QImage scan(2480, 3508, QImage::Format_RGB32);
    scan.fill(ScannedPicture::paper());
    QByteArray bytes;
    QBuffer output(&bytes);
    output.open(QIODevice::WriteOnly);
    QPdfWriter writer(&output);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.drawImage(QRect(QPoint(0, 0), scan.size()), scan);
    painter.end();
    return bytes;
}

// A bank's statement of pages pages of text.
QByteArray statement(int pages)
{
    QByteArray bytes;
    QBuffer output(&bytes);
    output.open(QIODevice::WriteOnly);
    QPdfWriter writer(&output);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        for (int line = 0; line < 40; ++line)
            painter.drawText(QPoint(40, 60 + line * 18),
                QStringLiteral("%1.%2.2025  Lastschrift Stadtwerke  -%3,99 EUR")
                    .arg(line % 28 + 1)
                    .arg(page % 12 + 1)
                    .arg(line));
    }
    painter.end();
    return bytes;
}

// The largest memory any helper started so far held, in bytes.
qint64 largestHelperBytes()
{
    return ChildProcesses::largestBytes();
}

// The processor time this process and its helpers (ended or waiting for the next reader) have taken so
// far, in milliseconds.
qint64 processorMilliseconds()
{
    rusage own {};
    getrusage(RUSAGE_SELF, &own);
    return (qint64(own.ru_utime.tv_sec) + own.ru_stime.tv_sec) * 1000
        + (qint64(own.ru_utime.tv_usec) + own.ru_stime.tv_usec) / 1000 + ChildProcesses::processorMilliseconds();
}

int pdfPages(const QString& path)
{
    QPdfDocument document;
    document.load(path);
    return document.pageCount();
}

} // namespace

class TestPdfBound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void aLyingPdfEndsOnEveryRoad_data();
    void aLyingPdfEndsOnEveryRoad();
    void aHarmlessPdfIsDrawnOnEveryRoad_data();
    void aHarmlessPdfIsDrawnOnEveryRoad();

private:
    QString write(const QByteArray& bytes, const QString& name);
    // The longest a road may wait, a guard against a hang only: the helper's deadline of a minute for
    // each question the road asks and one more for starting the helpers and taking their answers, in
    // the sanitizers' build times its factor. On a busy machine the clock tells the machine's load;
    // what a road costs is told by the processor time it takes.
    static qint64 roadMilliseconds(int questions);
    // What a road may cost, in processor time of this process and its helpers together: a road ends
    // within 20 seconds on a quiet core (in the sanitizers' build times its factor).
    static qint64 roadProcessorMilliseconds();

    std::unique_ptr<TestSandbox> m_sandbox;
};

void TestPdfBound::initTestCase()
{
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
}

void TestPdfBound::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
}

void TestPdfBound::cleanup()
{
    m_sandbox.reset();
}

QString TestPdfBound::write(const QByteArray& bytes, const QString& name)
{
    const QString path = m_sandbox->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

qint64 TestPdfBound::roadMilliseconds(int questions)
{
    return (qint64(questions) + 1) * 60'000 * FINORA_TEST_TIME_FACTOR;
}

qint64 TestPdfBound::roadProcessorMilliseconds()
{
    return qint64(20'000) * FINORA_TEST_TIME_FACTOR;
}

void TestPdfBound::aLyingPdfEndsOnEveryRoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("JPEG 2000 of 20000 x 20000 telling 16 x 16") << jpxPage(16, 20000);
    QTest::newRow("JPEG 2000 of 10000 x 10000 telling so") << jpxPage(10000, 10000);
    QTest::newRow("a Type 3 glyph drawing a picture") << type3GlyphPage();
    QTest::newRow("an inline picture's dictionary without data") << inlineWithoutDataPage();
    QTest::newRow("content inflating beyond any page") << overlongContentPage();
    QTest::newRow("10,000 small pictures") << tenThousandPicturesPage();
    QTest::newRow("ten heavy pages") << manyHeavyPages(10);
    QTest::newRow("150,000 pages in object streams") << pagesInObjectStreams(150'000);
}

// Each road either draws the page within the bounds or tells it could not; none waits longer than the
// helper's deadlines, and no helper holds more than the picture budget.
void TestPdfBound::aLyingPdfEndsOnEveryRoad()
{
    QFETCH(QByteArray, bytes);
    const QString stored = write(bytes, QStringLiteral("Beleg.pdf"));
    QVERIFY(!stored.isEmpty());
    const auto heldWithin = [] {
        QVERIFY2(largestHelperBytes() <= PictureBudget::totalBytes,
            qPrintable(QString::number(largestHelperBytes() / 1048576)));
    };
    QElapsedTimer clock;
    qint64 processorBefore = 0;
    const auto costWithin = [&processorBefore](const char* road) {
        const qint64 cost = processorMilliseconds() - processorBefore;
        qInfo("%s: %lld ms of processor time", road, cost);
        QVERIFY2(cost <= roadProcessorMilliseconds(), qPrintable(QStringLiteral("%1: %2 ms").arg(road).arg(cost)));
    };

    // The preview of the stored PDF: made, or refused with why.
    clock.start();
    processorBefore = processorMilliseconds();
    {
        ReceiptPicture picture(stored, ReceiptPicture::Road::Preview, QSize(300, 424));
        const QImage shown = picture.read(0);
        QVERIFY(!shown.isNull() || !picture.canRead() || picture.isRefused());
        // Whatever refused it, the notice names the page and says what to do.
        if (picture.isRefused()) {
            const QString text = picture.refusalText();
            QVERIFY2(text.contains(QStringLiteral("Seite 1")) && text.contains(QStringLiteral("\"Beleg.pdf\""))
                    && text.contains(QStringLiteral("Drucken Sie die Datei")),
                qPrintable(text));
        }
    }
    QVERIFY2(clock.elapsed() < roadMilliseconds(2), qPrintable(QString::number(clock.elapsed())));
    costWithin("the preview");
    heldWithin();

    // The print of its first pages at 150 dpi.
    clock.restart();
    processorBefore = processorMilliseconds();
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setResolution(150);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_sandbox->filePath(QStringLiteral("druck.pdf")));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(1, 3);
    QStringList told;
    {
        ImagePrinter job(&printer);
        QVERIFY(job.printFile(stored, true, true));
        told = job.refusedPictures();
    }
    // Every page the print box names is named with what to do.
    for (const QString& text : told) {
        QVERIFY2(text.contains(QStringLiteral("Seite")) && text.contains(QStringLiteral("\"Beleg.pdf\""))
                && text.contains(QStringLiteral("Drucken Sie die Datei")),
            qPrintable(text));
    }
    QVERIFY2(clock.elapsed() < roadMilliseconds(4), qPrintable(QString::number(clock.elapsed())));
    costWithin("the print");
    heldWithin();

    // The import, of a single ".pdf" (checked and taken whole) and of a ".PDF" (drawn page by page).
    for (const QString& name : { QStringLiteral("Beleg.pdf"), QStringLiteral("Import.PDF") }) {
        const QString path = name == QLatin1String("Beleg.pdf") ? stored : write(bytes, name);
        clock.restart();
        processorBefore = processorMilliseconds();
        PdfConverter converter;
        const QString made = converter.makePdf({ path }, m_sandbox->filePath(QStringLiteral("import.pdf")));
        QVERIFY(!made.isEmpty() || !converter.failureText().isEmpty());
        QFile::remove(m_sandbox->filePath(QStringLiteral("import.pdf")));
        // The page-by-page import is bounded per page; a file of many heavy pages takes a while.
        QVERIFY2(clock.elapsed() < roadMilliseconds(name == QLatin1String("Beleg.pdf") ? 1 : 12),
            qPrintable(QString::number(clock.elapsed())));
        costWithin(name == QLatin1String("Beleg.pdf") ? "the import of a single .pdf" : "the import page by page");
        heldWithin();
    }
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

void TestPdfBound::aHarmlessPdfIsDrawnOnEveryRoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("pages");
    QTest::newRow("a scanner's A4 page") << scannedA4() << 1;
    QTest::newRow("a statement of 130 pages") << statement(130) << 130;
    QTest::newRow("60 forms over one dictionary of 200 pictures") << formsOverSharedPictures() << 1;
}

void TestPdfBound::aHarmlessPdfIsDrawnOnEveryRoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, pages);
    const QString stored = write(bytes, QStringLiteral("Beleg.pdf"));
    QVERIFY(!stored.isEmpty());

    const QString preview = m_sandbox->filePath(QStringLiteral("preview.png"));
    PreviewGeneratorImage generator(
        QStringLiteral("{1}"), DcPreviewManager::PreviewLarge, QSize(300, 424), stored, preview);
    QVERIFY(generator.generate());
    QVERIFY(QFileInfo::exists(preview));

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setResolution(150);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_sandbox->filePath(QStringLiteral("druck.pdf")));
    {
        ImagePrinter job(&printer);
        QVERIFY(job.printFile(stored, true, false));
        QCOMPARE(job.refusedPictures(), QStringList());
    }
    QCOMPARE(pdfPages(m_sandbox->filePath(QStringLiteral("druck.pdf"))), pages);

    for (const QString& name : { QStringLiteral("Beleg.pdf"), QStringLiteral("Import.PDF") }) {
        const QString path = name == QLatin1String("Beleg.pdf") ? stored : write(bytes, name);
        PdfConverter converter;
        const QString made = converter.makePdf({ path }, m_sandbox->filePath(QStringLiteral("import.pdf")));
        QVERIFY2(!made.isEmpty(), qPrintable(converter.failureText()));
        QCOMPARE(pdfPages(made), pages);
        QFile::remove(made);
    }
    QVERIFY(largestHelperBytes() <= PictureBudget::totalBytes);
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

QTEST_MAIN(TestPdfBound)
#include "tst_pdfbound.moc"
