// ctest-labels: widget
#include "../../printengine/samples/sampledatatree.h"
#include "debuggraphicsrectitem.h"
#include "graphicstextitems.h"
#include "iprintenginewidget.h"
#include "pageitem.h"
#include "pagerenderer.h"
#include "printableitemqt.h"
#include "printenginewidget.h"
#include "printerhelpers.h"
#include "printjobdata.h"
#include "printrecords.h"
#include "recordingprinthost.h"
#include "renderingdeviceqt.h"
#include "rtfexport.h"
#include "yrnfileenvironment.h"
#include "yrnfilename.h"
#include "yrnplatform.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace PeQt;

namespace {

// Path of a sample below the source folder. Without FINORA_SOURCE_DIR it is relative to the
// working directory; initTestCase then fails unless the sample happens to be there.
QString sample(const QString& name)
{
    return QDir(qEnvironmentVariable("FINORA_SOURCE_DIR")).filePath(QStringLiteral("printengine/samples/") + name);
}

// Reads at most the given number of bytes. A shorter file gives fewer, and a file that cannot be
// opened gives none, so a comparison with expected content fails in both cases.
QByteArray head(const QString& path, int size)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

// The members of the RTF export that come from the document processor. The sanitizer's check of
// the object's dynamic type is left out of these calls: it needs the type information of that base
// class, which the library keeps inside.
__attribute__((no_sanitize("vptr"))) int loadIntoRtfExport(
    RtfExport& exporter, Node* root, const PrintEngineDocumentQt& document)
{
    // The root node goes in first, and the document is loaded only if it was accepted. A refusal
    // gives -1, which cannot be mistaken for a page count.
    return exporter.setRootNode(root) ? exporter.loadDocument(document) : -1;
}

} // namespace

// The print engine as the tax-return program uses it: linked as the shared library, through its
// exported classes and functions only, over a data tree and callbacks that the program owns.
class TestPagewrightBoundary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void previewShowsPages();
    void printsToPdfAndPng();
    void printJobsAskPerDocument();
    void cancelKeepsExistingFile();
    void exportsRtf();
    void hostDrivesRtfExport();
    void recordsAndPrinterHelpers();

private:
    FrbPrintResultInfo printTo(const QString& output, FrbUserIFAndAcknowledge& ui);

    // One tree for all tests, lent to the preview and the exporter as a raw pointer. It is
    // declared before the window and so destroyed after it.
    std::unique_ptr<Node> m_root;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child; valid only between init and cleanup.
    PrintEngineWidget* m_preview = nullptr;
    QTemporaryDir m_directory;
};

void TestPagewrightBoundary::initTestCase()
{
    QVERIFY(m_directory.isValid());
    QVERIFY2(QFile::exists(sample(QStringLiteral("ausdruck.frb"))), "FINORA_SOURCE_DIR");
    m_root = std::make_unique<Node>("Daten");
    addSampleData(*m_root);
    // The samples' folder plays the program's folder.
    YRNFileName::getGlobalFileEnvironment().setBaseDir(
        YRNPlatform::encode(QFileInfo(sample(QStringLiteral("ausdruck.frb"))).absolutePath()));
}

void TestPagewrightBoundary::init()
{
    // The window comes first because it is the parent that deletes the preview.
    m_window = std::make_unique<QWidget>();
    m_preview = new PrintEngineWidget(nullptr, m_window.get());
    m_preview->setRootNode(m_root.get());
    // The return value is the number of pages. The tests that print the document shown here build
    // on these 3 pages.
    QCOMPARE(m_preview->displayDocument({ RenderUnit(
                 RenderUnitContext(), sample(QStringLiteral("ausdruck.frb")), QStringLiteral("Ausdruck")) }),
        3);
}

void TestPagewrightBoundary::cleanup()
{
    // Deletes the preview along with its window, so the pointer is cleared to leave nothing
    // dangling for the next test.
    m_window.reset();
    m_preview = nullptr;
}

// Prints the document the preview currently shows, which after init is ausdruck.frb. The printer
// is set to PDF for every output; printsToPdfAndPng gets images from the same function just by
// passing a name that ends in .png.
FrbPrintResultInfo TestPagewrightBoundary::printTo(const QString& output, FrbUserIFAndAcknowledge& ui)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    // At 72 dots per inch one pixel is one point, so an A4 page measures 595 by 842 pixels. The
    // image size checked in printsToPdfAndPng depends on this and on the page size set next.
    printer.setResolution(72);
    printer.setPageSize(QPageSize(QPageSize::A4));
    PeQtParam param(&printer);
    return m_preview->printActiveDocument(&param, PrintJobOptions(FrbOptionsInfo()), ui);
}

void TestPagewrightBoundary::previewShowsPages()
{
    // The program reaches the preview through the interface it holds, and the scene and its pages.
    IPrintEngineWidget* engine = m_preview;
    // The spy must exist before the window is resized and shown and the zoom is set, or it would
    // miss the signals these steps cause.
    QSignalSpy zoom(m_preview, qOverload<int>(&PrintEngineWidget::zoomFactorChanged));
    m_window->resize(800, 600);
    m_window->show();
    engine->setZoomFactor(IPrintEngineWidget::_ZOOM_FIT_WIDTH);
    // The desired factor stays the symbolic fit-to-width value, while the actual factor is the
    // positive number worked out from it.
    QCOMPARE(engine->getDesiredZoomFactor(), IPrintEngineWidget::_ZOOM_FIT_WIDTH);
    QVERIFY(m_preview->getActualZoomFactor() > 0);
    QVERIFY(!zoom.isEmpty());
    PageRenderer* scene = m_preview->getPageRenderer();
    QCOMPARE(scene->pageItemCount(), 3);
    // Pages count from 1, so page 3 is the last, and asking for page 4 gives null.
    const PageItem* first = scene->getPage(1);
    QVERIFY(first);
    QCOMPARE(first->pageLayout(), Qt::Vertical);
    QCOMPARE(first->property("displayName").toString(), QStringLiteral("Ausdruck"));
    QVERIFY(!scene->getPage(4));
    // The scene's items are the library's own classes, told apart as the program's debug view does.
    int texts = 0;
    const QList<QGraphicsItem*> items = scene->items();
    // The two casts test different things: dynamic_cast needs type information shared between
    // library and program, while qgraphicsitem_cast compares the number that type() returns.
    for (QGraphicsItem* item : items)
        texts += dynamic_cast<GraphicsNormalTextItem*>(item) || qgraphicsitem_cast<GraphicsLineTextItem*>(item) ? 1 : 0;
    QVERIFY(texts >= 3);
    QCOMPARE(debugItemColor(IPrintableItemQt::Text), QColor(Qt::red));
    QVERIFY(engine->currentRenerUnitCanBeExportefToRTF());
}

void TestPagewrightBoundary::printsToPdfAndPng()
{
    RecordingPrintHost host;
    FrbUserIFAndAcknowledge ui { &host, 0 };
    const QString pdf = m_directory.filePath(QStringLiteral("ausdruck.pdf"));
    FrbPrintResultInfo result = printTo(pdf, ui);
    QCOMPARE(result.getReturnCode(), FrbPrintOk);
    QCOMPARE(result.getPrintedPagesCount(), 3);
    QCOMPARE(head(pdf, 4), QByteArray("%PDF"));
    // One call per page with page and job counts, then a closing call under the name "title". The
    // comparison covers the order too.
    QCOMPARE(host.calls,
        (QStringList { "progress Ausdruck 1/3 1/1", "progress Ausdruck 2/3 1/1", "progress Ausdruck 3/3 1/1",
            "progress title 1/1 1/1" }));

    // The target folder is created up front and holds nothing else, so the listing below shows
    // exactly what the print left behind.
    QDir().mkpath(m_directory.filePath(QStringLiteral("bilder")));
    result = printTo(m_directory.filePath(QStringLiteral("bilder/seite.png")), ui);
    QCOMPARE(result.getReturnCode(), FrbPrintOk);
    // The page number goes in before the ending. Hidden files are listed as well, so a leftover
    // temporary file would fail the comparison.
    QCOMPARE(QDir(m_directory.filePath(QStringLiteral("bilder"))).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList { "seite_1.png", "seite_2.png", "seite_3.png" }));
    QCOMPARE(QImage(m_directory.filePath(QStringLiteral("bilder/seite_1.png"))).size(), QSize(595, 842));
}

void TestPagewrightBoundary::printJobsAskPerDocument()
{
    // Two jobs printed as one run, each document a job of its own and asked about once.
    PrintJobData statement;
    statement.append(
        RenderUnit(RenderUnitContext(), sample(QStringLiteral("ausdruck.frb")), QStringLiteral("Bescheid")));
    PrintJobData list;
    list.append(RenderUnit(RenderUnitContext(), sample(QStringLiteral("liste.frb")), QStringLiteral("Liste")));
    RecordingPrintHost host;
    // With 2 as the second value the host is asked for acknowledgement; the calls expected in
    // printsToPdfAndPng, where it is 0, contain progress only.
    FrbUserIFAndAcknowledge ui { &host, 2 };
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_directory.filePath(QStringLiteral("auftraege.pdf")));
    PeQtParam param(&printer);
    const FrbPrintResultInfo result
        = m_preview->execPrintJob(&param, PrintJobOptions(FrbOptionsInfo()), ui, { statement, list });
    QCOMPARE(result.getReturnCode(), FrbPrintOk);
    // 3 pages of ausdruck.frb and 2 of liste.frb.
    QCOMPARE(result.getPrintedPagesCount(), 5);
    // One question per document, with its title and page count: "1/3" for the first, "1/2" for the
    // second. A question per page would give five entries.
    QCOMPARE(host.calls.filter(QStringLiteral("ack")), (QStringList { "ack Bescheid 1/3", "ack Liste 1/2" }));
    QVERIFY(host.calls.contains(QStringLiteral("progress Liste 2/2 2/2")));
}

void TestPagewrightBoundary::cancelKeepsExistingFile()
{
    // The program cancels the export at the second page: the file it had is left as it was.
    const QString output = m_directory.filePath(QStringLiteral("vorhanden.pdf"));
    QFile existing(output);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("%PDF-1.4 bisheriger Inhalt");
    // Closing writes the old content to disk before the print starts on the same path.
    existing.close();
    RecordingPrintHost host;
    // Page 1 has already been reported when the host cancels, so the export is stopped midway
    // rather than before it began.
    host.cancelAtProgress = 2;
    FrbUserIFAndAcknowledge ui { &host, 0 };
    QCOMPARE(printTo(output, ui).getReturnCode(), FrbPrintNotDone);
    // The content has 26 bytes but up to 100 are read, so anything appended would show. Comparing
    // just the start would not do, as a new PDF begins with "%PDF" too.
    QCOMPARE(head(output, 100), QByteArray("%PDF-1.4 bisheriger Inhalt"));
}

void TestPagewrightBoundary::exportsRtf()
{
    // Replaces the document from init, because printActiveDocument exports whatever is on display.
    QCOMPARE(m_preview->displayDocument(
                 { RenderUnit(RenderUnitContext(), sample(QStringLiteral("liste.frb")), QStringLiteral("Liste")) }),
        2);
    const QString output = m_directory.filePath(QStringLiteral("liste.rtf"));
    const QByteArray description = sample(QStringLiteral("liste.frb")).toLocal8Bit();
    PrintEngineRtfParam param(output.toStdString(), PrintEngineDocPartQt(description.constData()));
    FrbUserIFAndAcknowledge ui;
    // The same call as for printing; the RTF parameter and the RtfFile option take the place of
    // the printer.
    const FrbPrintResultInfo result
        = m_preview->printActiveDocument(&param, PrintJobOptions(PrintJobOptions::RtfFile, QString()), ui);
    QCOMPARE(result.getReturnCode(), FrbPrintOk);
    QCOMPARE(result.getPrintedPagesCount(), 2);
    QCOMPARE(head(output, 5), QByteArray("{\\rtf"));
}

void TestPagewrightBoundary::hostDrivesRtfExport()
{
    // The program drives the RTF export itself, as the preview's export does: root node, document,
    // text. It gets the same document as the preview writes.
    const QByteArray description = sample(QStringLiteral("liste.frb")).toLocal8Bit();
    PrintEngineDocumentQt document("");
    document.push_back(PrintEngineDocPartQt(description.constData()));
    // Declared outside the block because the exporter works with a pointer to it and must be gone
    // first. The text stays outside too, as it is checked after the exporter's end.
    RenderingDeviceQt device(1);
    std::string text;
    {
        RtfExport exporter(&device);
        // 2 is the page count of liste.frb, the same number that displayDocument returns for it.
        QCOMPARE(loadIntoRtfExport(exporter, m_root.get(), document), 2);
        QVERIFY(exporter.isRtfDone());
        QVERIFY(exporter.getRtfText(text));
    }
    QVERIFY(QByteArray::fromStdString(text).startsWith("{\\rtf"));
    QVERIFY(QByteArray::fromStdString(text).contains("Summe"));

    QCOMPARE(m_preview->displayDocument(
                 { RenderUnit(RenderUnitContext(), sample(QStringLiteral("liste.frb")), QStringLiteral("Liste")) }),
        2);
    const QString output = m_directory.filePath(QStringLiteral("vergleich.rtf"));
    PrintEngineRtfParam param(output.toStdString(), PrintEngineDocPartQt(description.constData()));
    FrbUserIFAndAcknowledge ui;
    QCOMPARE(m_preview->printActiveDocument(&param, PrintJobOptions(PrintJobOptions::RtfFile, QString()), ui)
                 .getReturnCode(),
        FrbPrintOk);
    // Asks for one byte more than the text has. If the text had 1000 bytes, a file of 1001 or more
    // would give 1001 and fail, instead of passing because its beginning matches.
    QCOMPARE(head(output, int(text.size()) + 1), QByteArray::fromStdString(text));
}

void TestPagewrightBoundary::recordsAndPrinterHelpers()
{
    PeQt::FrbPrintSettingsBase settings;
    settings.setExportToFile(PeQt::FrbPrintSettingsBase::PdfFile, "steuer.pdf");
    QVERIFY(settings.isPrintToPDFEnabled() && !settings.isPrintToRTFEnabled());
    // Moves the record across the library boundary; the file name must arrive in the new object.
    PeQt::FrbPrintSettingsBase moved(std::move(settings));
    QCOMPARE(moved.getExportFileName(), std::string("steuer.pdf"));
    const FrbPrintDocInfo2Qt pages(2, 7);
    QCOMPARE(pages.firstPage, 2L);
    QCOMPARE(pages.lastPage, 7L);
    PrintEngineDocumentQt document("Bescheid");
    document.push_back(PrintEngineDocPartQt("anlage.frb"));
    document.back().setPrintRange(3, 2);
    QCOMPARE(document.back().getStartPage(), 3L);
    // A result that nobody has filled in reads as not done, so it cannot pass for a successful
    // print.
    QCOMPARE(FrbPrintResultInfo().getReturnCode(), FrbPrintNotDone);

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // A plain PDF printer reports the neutral values: one-sided, one page per sheet and no device
    // mode structure.
    QCOMPARE(qiv_getDuplex(printer), QPrinter::DuplexNone);
    QCOMPARE(qiv_getNup(printer), 1ul);
    QVERIFY(!qiv_win_getDevModeW(printer));
}

// Starts a full QApplication, which the widgets of these tests need.
QTEST_MAIN(TestPagewrightBoundary)
#include "tst_pagewrightboundary.moc"
