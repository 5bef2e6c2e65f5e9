// ctest-labels: widget
#include "documenttext.h"
#include "filesizelimit.h"
#include "frbuserif.h"
#include "graphicstextitems.h"
#include "modalanswerer.h"
#include "otheruser.h"
#include "outputfile.h"
#include "pageitem.h"
#include "pagerenderer.h"
#include "printenginewidget.h"
#include "printerhelpers.h"
#include "printoutput.h"
#include "printrun.h"
#include "recordingprinthost.h"
#include "sampledata.h"
#include "testdescriptions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPluginLoader>
#include <QPrintEngine>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace PeQt;
namespace TD = TestDescriptions;

namespace {

// A printer chosen in the print dialog as the engine meets it, played over a PDF printer. Qt's PDF
// printer keeps no duplex mode (it has no device that offers one), while a printer chosen in the
// dialog reports the user's choice: this one reports the given duplex mode.
class ScriptedPrinter : public QPrinter
{
public:
    ScriptedPrinter(QPrinter& pdf, DuplexMode mode)
        : m_engine(pdf.printEngine(), mode)
    {
        setOutputFormat(pdf.outputFormat());
        setEngines(&m_engine, pdf.paintEngine());
    }

private:
    class Engine : public QPrintEngine
    {
    public:
        Engine(QPrintEngine* pdf, DuplexMode mode)
            : m_pdf(pdf)
            , m_mode(mode)
        { }
        void setProperty(PrintEnginePropertyKey key, const QVariant& value) override
        {
            if (key != PPK_Duplex)
                m_pdf->setProperty(key, value);
        }
        QVariant property(PrintEnginePropertyKey key) const override
        {
            return key == PPK_Duplex ? QVariant(int(m_mode)) : m_pdf->property(key);
        }
        bool newPage() override { return m_pdf->newPage(); }
        bool abort() override { return m_pdf->abort(); }
        int metric(QPaintDevice::PaintDeviceMetric metric) const override { return m_pdf->metric(metric); }
        QPrinter::PrinterState printerState() const override { return m_pdf->printerState(); }

    private:
        QPrintEngine* m_pdf;
        DuplexMode m_mode;
    };

    Engine m_engine;
};

// A value of the data tree that does what the test asks the first time the layout reads it while
// the test waits for that: the moment of an export between its judgement of the name and its end.
class HookNode : public Node
{
public:
    HookNode()
        : Node("Haken")
    { }
    DataType getValue() const override
    {
        if (std::function<void()> hook = std::exchange(m_hook, nullptr))
            hook();
        return DataType("Haken");
    }
    void setHook(std::function<void()> hook) { m_hook = std::move(hook); }
    bool hookWaits() const { return m_hook != nullptr; }

private:
    mutable std::function<void()> m_hook;
};

// A host that does what the test asks when the run reports its second page, once: the moment of a
// run between its first page's file and its end.
struct HookHost : RecordingPrintHost
{
    std::function<void()> hook;
    int reportProgress(const char* name, int page, int pages, int document, int documents) override
    {
        if (page == 2 && hook)
            std::exchange(hook, nullptr)();
        return RecordingPrintHost::reportProgress(name, page, pages, document, documents);
    }
};

} // namespace

// Printing and export: the page loop onto PDF files and PNG images, read back; the RTF export;
// the printer helpers.
class TestPrintDriver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pageRange_data();
    void pageRange();
    void documentPlaces_data();
    void documentPlaces();
    void emptySceneAndWrongParameters();
    void a3TwoUp();
    void acknowledgeByDocument();
    void acknowledgeAndPrintAll_data();
    void acknowledgeAndPrintAll();
    void acknowledgeEachPage_data();
    void acknowledgeEachPage();
    void pngPages();
    void flowingTextIsComplete();
    void editedValueIsPrinted();
    void flowingScriptsOnPaper();
    void printedLinesInPdf_data();
    void printedLinesInPdf();
    void positionsOnPaper_data();
    void positionsOnPaper();
    void pngLandscapePage();
    void existingFileKept_data();
    void existingFileKept();
    void duplexSeparatesDocuments_data();
    void duplexSeparatesDocuments();
    void pngNames_data();
    void pngNames();
    void longNames_data();
    void longNames();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();
    void outputOverLink_data();
    void outputOverLink();
    void earlierFoldersWithLinksRemoved_data();
    void earlierFoldersWithLinksRemoved();
    void linksInSharedFolders_data();
    void linksInSharedFolders();
    void specialFilesLeftAlone_data();
    void specialFilesLeftAlone();
    void linkAfterJudgement_data();
    void linkAfterJudgement();
    void linkPlantedInRunFolder_data();
    void linkPlantedInRunFolder();
    void readOnlyFileKept_data();
    void readOnlyFileKept();
    void pdfFileLeavesPrinterAlone();
    void writeFailures();
    void rtfExport();
    void largeDocuments();
    void printerHelpers();
    void deviceModeRules();

private:
    QString pages(const QString& tag, int count);
    void show(const QString& path, const QString& displayName = QStringLiteral("Anlage"));
    void preparePrinter(QPrinter& printer, const QString& output);
    FrbPrintResultInfo print(QPrinter& printer, const PrintJobOptions& options = PrintJobOptions(FrbOptionsInfo()));
    // Exports the document shown into the file: a PDF file, PNG pages or an RTF file as its name says.
    int exportTo(const QString& output);
    // Exports a document of two pages whose layout or run does what the hook says in the middle:
    // an RTF file's while it is laid out, the PDF file's and PNG pages' when the second page begins.
    int exportWithHook(const QString& output, std::function<void()> hook);
    QStringList pdfTexts(const QString& path);
    int pdfPageCount(const QString& path);
    QImage pdfPage(const QString& path, int page);
    // The first bytes of a PDF file, a PNG image or an RTF file, as the name's suffix says.
    static QByteArray magicOf(const QString& name);
    static QStringList entries(const QString& folder);
    static QStringList entriesBelow(const QString& folder);
    static int inkInside(const QImage& image, const QRect& area);
    static QRect inkBounds(const QImage& image);

    QTemporaryDir m_directory;
    std::unique_ptr<Node> m_root;
    HookNode* m_hookNode = nullptr;
    QObject* m_plugin = nullptr;
    std::unique_ptr<QWidget> m_host;
    PrintEngineWidget* m_widget = nullptr;
};

void TestPrintDriver::initTestCase()
{
    QVERIFY(m_directory.isValid());
    m_root = makeSampleData();
    m_hookNode = static_cast<HookNode*>(m_root->addChild(std::make_unique<HookNode>()));
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
    QPluginLoader loader(QStringLiteral(FINORA_PLUGIN_DIR "/imageformats/libpdf"));
    m_plugin = loader.instance();
    QVERIFY2(m_plugin, qPrintable(loader.errorString()));
}

void TestPrintDriver::init()
{
    m_host = std::make_unique<QWidget>();
    m_widget = new PrintEngineWidget(nullptr, m_host.get());
    m_widget->setRootNode(m_root.get());
}

void TestPrintDriver::cleanup()
{
    m_host.reset();
    m_widget = nullptr;
}

QString TestPrintDriver::pages(const QString& tag, int count)
{
    const QString path = m_directory.filePath(tag + QStringLiteral(".frb"));
    return TD::writePages(path, tag, count) ? path : QString();
}

void TestPrintDriver::show(const QString& path, const QString& displayName)
{
    QVERIFY(m_widget->displayDocument({ RenderUnit(RenderUnitContext(), path, displayName) }) > 0);
}

void TestPrintDriver::preparePrinter(QPrinter& printer, const QString& output)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    printer.setResolution(72);
    printer.setPageSize(QPageSize(QPageSize::A4));
}

// Prints the document shown onto the printer, without a host to ask.
FrbPrintResultInfo TestPrintDriver::print(QPrinter& printer, const PrintJobOptions& options)
{
    PeQtParam param(&printer);
    FrbUserIFAndAcknowledge ui;
    return m_widget->printActiveDocument(&param, options, ui);
}

int TestPrintDriver::exportTo(const QString& output)
{
    if (!output.endsWith(QLatin1String(".rtf"))) {
        QPrinter printer;
        preparePrinter(printer, output);
        return print(printer).getReturnCode();
    }
    ModalAnswerer boxes;
    const QString shown = m_widget->getPageRenderer()->renderUnitOfPage(0)->getFrbFileName();
    PrintEngineRtfParam param(output.toStdString(), PrintEngineDocPartQt(shown.toLocal8Bit().constData()));
    FrbUserIFAndAcknowledge ui;
    const int code = m_widget->printActiveDocument(&param, PrintJobOptions(PrintJobOptions::RtfFile, QString()), ui)
                         .getReturnCode();
    // A failed export says so, once.
    if (boxes.boxCount() != (code == FrbPrintOk ? 0 : 1))
        return -1;
    return code;
}

int TestPrintDriver::exportWithHook(const QString& output, std::function<void()> hook)
{
    const QString description = m_directory.filePath(QStringLiteral("haken.frb"));
    QJsonArray pages;
    for (int page = 0; page < 2; ++page)
        pages.append(
            TD::page(QJsonArray { TD::text(QStringLiteral("{Haken} {page}"), TD::rect(2000, 2000, 12000, 2600)) }));
    if (!TD::write(description, pages))
        return -1;
    show(description);
    if (output.endsWith(QLatin1String(".rtf"))) {
        m_hookNode->setHook(std::move(hook));
        const int code = exportTo(output);
        // The layout read the value in the middle of the export.
        const bool hooked = !m_hookNode->hookWaits();
        m_hookNode->setHook(nullptr);
        return hooked ? code : -1;
    }
    QPrinter printer;
    preparePrinter(printer, output);
    HookHost host;
    host.hook = std::move(hook);
    PeQtParam param(&printer);
    FrbUserIFAndAcknowledge ui { &host, PrintRun::NeverAsk };
    const int code = m_widget->printActiveDocument(&param, PrintJobOptions(FrbOptionsInfo()), ui).getReturnCode();
    return host.hook ? -1 : code;
}

QStringList TestPrintDriver::pdfTexts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
    QMetaObject::invokeMethod(m_plugin, "findText",
        Q_ARG(QRegularExpression, QRegularExpression(QStringLiteral("[A-Za-zß]+ \\d+"))), Q_ARG(QIODevice*, &file),
        Q_ARG(QStringList&, found));
    return found;
}

int TestPrintDriver::pdfPageCount(const QString& path)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return -1;
    return document.pageCount();
}

QImage TestPrintDriver::pdfPage(const QString& path, int page)
{
    QImageReader reader(path, "pdf");
    if (!reader.jumpToImage(page))
        return QImage();
    return reader.read();
}

QByteArray TestPrintDriver::magicOf(const QString& name)
{
    if (name.endsWith(QLatin1String(".pdf")))
        return QByteArrayLiteral("%PDF");
    if (name.endsWith(QLatin1String(".png")))
        return QByteArrayLiteral("\x89PNG");
    return QByteArrayLiteral("{\\rt");
}

// Everything in the folder, hidden entries and folders too.
QStringList TestPrintDriver::entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Everything below the folder, as paths relative to it.
QStringList TestPrintDriver::entriesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator below(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (below.hasNext())
        found.append(QDir(folder).relativeFilePath(below.next()));
    found.sort();
    return found;
}

int TestPrintDriver::inkInside(const QImage& image, const QRect& area)
{
    int ink = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                ++ink;
        }
    }
    return ink;
}

QRect TestPrintDriver::inkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

void TestPrintDriver::pageRange_data()
{
    // The printer's range and the job's selection of odd or even pages.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("selection");
    QTest::addColumn<QStringList>("printed");
    const int all = PrintJobOptions::AllPages;
    QTest::newRow("all") << 0 << 0 << all << QStringList { "Seite 1", "Seite 2", "Seite 3", "Seite 4", "Seite 5" };
    QTest::newRow("3 to 100") << 3 << 100 << all << QStringList { "Seite 3", "Seite 4", "Seite 5" };
    QTest::newRow("2 to 3") << 2 << 3 << all << QStringList { "Seite 2", "Seite 3" };
    QTest::newRow("odd pages") << 0 << 0 << int(PrintJobOptions::OddPages)
                               << QStringList { "Seite 1", "Seite 3", "Seite 5" };
    QTest::newRow("even pages") << 0 << 0 << int(PrintJobOptions::EvenPages) << QStringList { "Seite 2", "Seite 4" };
}

void TestPrintDriver::pageRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, selection);
    QFETCH(QStringList, printed);
    show(pages(QStringLiteral("Seite"), 5));
    const QString output = m_directory.filePath(QStringLiteral("bereich.pdf"));
    QPrinter printer;
    preparePrinter(printer, output);
    printer.setFromTo(from, to);
    PrintJobOptions options(FrbOptionsInfo {});
    options.setPageSelection(PrintJobOptions::PageSelection(selection));
    const FrbPrintResultInfo result = print(printer, options);
    QCOMPARE(result.getReturnCode(), FrbPrintOk);
    QCOMPARE(result.getPrintedPagesCount(), 5);
    QCOMPARE(pdfPageCount(output), printed.size());
    QCOMPARE(pdfTexts(output), printed);
    QPdfDocument document;
    QCOMPARE(document.load(output), QPdfDocument::Error::None);
    QCOMPARE(document.pagePointSize(0).toSize(), QSize(595, 842));
    // The preview gets its own options back.
    QVERIFY(!m_widget->getPageRenderer()->options().renderForPrinter());
    QCOMPARE(m_widget->getPageRenderer()->getPage(2)->pos().y() > 29700, true);
}

void TestPrintDriver::documentPlaces_data()
{
    // Each page of the range as "document page/pages last page of the document".
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QList<int>>("indexes");
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<int>("lastDocument");
    QTest::newRow("one document") << 1 << 3 << QList<int> { 1, 1, 1 } << QStringList { "1 1/3 3", "1 2/3 3", "1 3/3 3" }
                                  << 1;
    // An index that comes back after another begins a document of its own.
    QTest::newRow("an index coming back")
        << 1 << 6 << QList<int> { 1, 1, 2, 1, 1, 1 }
        << QStringList { "1 1/2 2", "1 2/2 2", "2 1/1 3", "3 1/3 6", "3 2/3 6", "3 3/3 6" } << 3;
    // The range counts its own pages only; it ends before the last page of the scene.
    QTest::newRow("pages 4 to 8 of 9") << 4 << 9 << QList<int> { 2, 2, 3, 3, 3 }
                                       << QStringList { "1 1/2 5", "1 2/2 5", "2 1/3 8", "2 2/3 8", "2 3/3 8" } << 0;
    QTest::newRow("pages without an index first")
        << 1 << 4 << QList<int> { -1, -1, 5, 6 } << QStringList { "0 1/2 2", "0 2/2 2", "1 1/1 3", "2 1/1 4" } << 2;
    QTest::newRow("one page") << 7 << 7 << QList<int> { 4 } << QStringList { "1 1/1 7" } << 1;
}

void TestPrintDriver::documentPlaces()
{
    QFETCH(int, from);
    QFETCH(int, pageCount);
    QFETCH(QList<int>, indexes);
    QFETCH(QStringList, places);
    QFETCH(int, lastDocument);
    const int to = from + int(indexes.size()) - 1;
    const DocumentNumbering numbering(from, to, pageCount, indexes);
    QStringList found;
    for (int page = from; page <= to; ++page) {
        const DocumentNumbering::Place place = numbering.placeOf(page);
        found.append(QStringLiteral("%1 %2/%3 %4")
                         .arg(place.document)
                         .arg(place.pageInDocument)
                         .arg(place.pagesOfDocument)
                         .arg(place.lastPageOfDocument));
    }
    QCOMPARE(found, places);
    QCOMPARE(numbering.lastDocument(), lastDocument);
}

void TestPrintDriver::emptySceneAndWrongParameters()
{
    const QString output = m_directory.filePath(QStringLiteral("leer.pdf"));
    QPrinter printer;
    preparePrinter(printer, output);
    PeQtParam param(&printer);
    FrbUserIFAndAcknowledge ui;
    FrbPrintResultInfo result = m_widget->printActiveDocument(&param, PrintJobOptions(FrbOptionsInfo()), ui);
    QCOMPARE(result.getReturnCode(), FrbPrintNoPages);
    QCOMPARE(result.getPrintedPagesCount(), 0);
    QVERIFY(!QFile::exists(output));

    show(pages(QStringLiteral("Falsch"), 2));
    PrintEngineRtfParam rtf("x.rtf", PrintEngineDocPartQt());
    result = m_widget->printActiveDocument(&rtf, PrintJobOptions(FrbOptionsInfo()), ui);
    QCOMPARE(result.getReturnCode(), FrbPrintNotDone);
    result = m_widget->execPrintJob(&rtf, PrintJobOptions(FrbOptionsInfo()), ui, {});
    QCOMPARE(result.getReturnCode(), FrbPrintNotDone);
    result = m_widget->printActiveDocument(&param, PrintJobOptions(PrintJobOptions::RtfFile, QString()), ui);
    QCOMPARE(result.getReturnCode(), FrbPrintNotDone);
    QVERIFY(!QFile::exists(output));
}

void TestPrintDriver::a3TwoUp()
{
    // Each page carries a black bar across its top.
    QJsonArray bars;
    for (int index = 0; index < 6; ++index) {
        bars.append(TD::page(QJsonArray {
            QJsonObject { { "type", "line" }, { "rect", TD::rect(2000, 3000, 19000, 4000) }, { "thickness", 1000 } },
            TD::text(QStringLiteral("Blatt {page}"), TD::rect(2000, 6000, 12000, 6600)) }));
    }
    const QString path = m_directory.filePath(QStringLiteral("a3.frb"));
    QVERIFY(TD::write(path, bars));
    show(path);
    const QString output = m_directory.filePath(QStringLiteral("a3.pdf"));
    QPrinter printer;
    preparePrinter(printer, output);
    printer.setPageSize(QPageSize(QPageSize::A3));
    printer.setFromTo(1, 3);
    QCOMPARE(print(printer).getReturnCode(), FrbPrintOk);
    QCOMPARE(pdfPageCount(output), 2);
    QPdfDocument document;
    QCOMPARE(document.load(output), QPdfDocument::Error::None);
    QCOMPARE(document.pagePointSize(0).toSize(), QSize(1191, 842));
    const QImage first = pdfPage(output, 0);
    const QImage second = pdfPage(output, 1);
    QVERIFY(!first.isNull() && !second.isNull());
    const int half = first.width() / 2;
    const QRect left(0, 0, half, first.height() / 3);
    const QRect right(half, 0, first.width() - half, first.height() / 3);
    QVERIFY(inkInside(first, left) > 100);
    QVERIFY(inkInside(first, right) > 100);
    QVERIFY(inkInside(second, left) > 100);
    QCOMPARE(inkInside(second, right), 0);

    // Front sheets only: pages 1, 2, 5 and 6.
    printer.setFromTo(0, 0);
    PrintJobOptions odd(FrbOptionsInfo {});
    odd.setPageSelection(PrintJobOptions::OddPages);
    QCOMPARE(print(printer, odd).getReturnCode(), FrbPrintOk);
    QCOMPARE(pdfTexts(output), (QStringList { "Blatt 1", "Blatt 2", "Blatt 5", "Blatt 6" }));
}

void TestPrintDriver::acknowledgeByDocument()
{
    PrintJobData first;
    first.append(RenderUnit(RenderUnitContext(), pages(QStringLiteral("Erste"), 2), QStringLiteral("Mantelbogen")));
    PrintJobData second;
    second.append(RenderUnit(RenderUnitContext(), pages(QStringLiteral("Zweite"), 2), QStringLiteral("Anlage N")));
    const QString output = m_directory.filePath(QStringLiteral("jobs.pdf"));
    QPrinter printer;
    preparePrinter(printer, output);
    PeQtParam param(&printer);

    // Every document a job of its own, all printed: one PDF holds both.
    RecordingPrintHost all;
    FrbUserIFAndAcknowledge ui { &all, PrintRun::AskEachDocument };
    FrbPrintResultInfo result
        = m_widget->execPrintJob(&param, PrintJobOptions(FrbOptionsInfo()), ui, { first, second });
    QCOMPARE(result.getReturnCode(), FrbPrintOk);
    QCOMPARE(result.getPrintedPagesCount(), 4);
    QCOMPARE(pdfTexts(output), (QStringList { "Erste 1", "Erste 2", "Zweite 3", "Zweite 4" }));
    QCOMPARE(m_widget->getPageRenderer()->getPage(3)->property("documentIndex").toInt(), 2);

    // Answer 2 on the first document skips it.
    RecordingPrintHost skipping;
    skipping.acknowledgeAnswers = { PrintRun::SkipDocument, PrintRun::PrintPage };
    ui = { &skipping, PrintRun::AskEachDocument };
    result = m_widget->execPrintJob(&param, PrintJobOptions(FrbOptionsInfo()), ui, { first, second });
    QCOMPARE(result.getReturnCode(), FrbPrintOk);
    QCOMPARE(pdfTexts(output), (QStringList { "Zweite 3", "Zweite 4" }));
    QCOMPARE(skipping.calls,
        (QStringList { "progress  0/0 0/0", "progress Mantelbogen 1/2 1/2", "ack Mantelbogen 1/2",
            "progress Anlage N 1/2 2/2", "ack Anlage N 1/2", "progress Anlage N 2/2 2/2", "progress title 1/1 1/1" }));
}

void TestPrintDriver::acknowledgeAndPrintAll_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<int>("modeAfter");
    // Answer 4 switches the host's mode to "never ask" and prints the rest without asking.
    QTest::newRow("asked no more") << int(PrintRun::AskEachPage) << QList<int> { PrintRun::PrintAndStopAsking }
                                   << QStringList { "ack Beleg 1/3" } << int(PrintRun::NeverAsk);
    // A mode the host's field holds that is none of the known ones asks nothing, and the field
    // keeps its value.
    const QList<int> skipAll { PrintRun::SkipPage, PrintRun::SkipPage, PrintRun::SkipPage };
    for (const int mode : { 3, -1, 1000 })
        QTest::addRow("unknown mode %d", mode) << mode << skipAll << QStringList() << mode;
}

void TestPrintDriver::acknowledgeAndPrintAll()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, questions);
    QFETCH(int, modeAfter);
    show(pages(QStringLiteral("Frage"), 3), QStringLiteral("Beleg"));
    const QString output = m_directory.filePath(QStringLiteral("frage.pdf"));
    QPrinter printer;
    preparePrinter(printer, output);
    PeQtParam param(&printer);
    RecordingPrintHost host;
    host.acknowledgeAnswers = answers;
    FrbUserIFAndAcknowledge ui { &host, mode };
    QCOMPARE(m_widget->printActiveDocument(&param, PrintJobOptions(FrbOptionsInfo()), ui).getReturnCode(), FrbPrintOk);
    QCOMPARE(ui.acknowledgeMode, modeAfter);
    QCOMPARE(host.calls.filter(QRegularExpression(QStringLiteral("^ack "))), questions);
    QCOMPARE(pdfTexts(output), (QStringList { "Frage 1", "Frage 2", "Frage 3" }));
}

void TestPrintDriver::acknowledgeEachPage_data()
{
    // The pages of the documents are numbered on through the run; "1|2" is a sheet that carries
    // page 1 on its left half and page 2 on its right half, "1,3|" one with pages 1 and 3 printed
    // over each other on its left half.
    QTest::addColumn<bool>("a3");
    QTest::addColumn<QList<int>>("documents");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<int>("modeAfter");
    const int asking = PrintRun::AskEachPage;
    QTest::newRow("A4, every page asked")
        << false << QList<int> { 3 } << QList<int>()
        << QStringList { "ack Erste 1/3", "ack Erste 2/3", "ack Erste 3/3" } << QStringList { "1", "2", "3" } << asking;
    // On A3 the left half is printed without asking; the host is asked about the right half.
    QTest::newRow("A3, the right halves asked")
        << true << QList<int> { 5 } << QList<int>() << QStringList { "ack Erste 2/5", "ack Erste 4/5" }
        << QStringList { "1|2", "3|4", "5|" } << asking;
    QTest::newRow("A3, a right half skipped")
        << true << QList<int> { 5 } << QList<int> { PrintRun::SkipPage }
        << QStringList { "ack Erste 2/5", "ack Erste 4/5" } << QStringList { "1|", "3|4", "5|" } << asking;
    QTest::newRow("A3, a document of odd length")
        << true << QList<int> { 3, 2 } << QList<int>() << QStringList { "ack Erste 2/3", "ack Zweite 2/2" }
        << QStringList { "1|2", "3|", "4|5" } << asking;
    QTest::newRow("A3, the rest of a document skipped")
        << true << QList<int> { 3, 2 } << QList<int> { PrintRun::SkipDocument }
        << QStringList { "ack Erste 2/3", "ack Zweite 2/2" } << QStringList { "1|", "4|5" } << asking;
    QTest::newRow("A3, asked no more") << true << QList<int> { 5 } << QList<int> { PrintRun::PrintAndStopAsking }
                                       << QStringList { "ack Erste 2/5" } << QStringList { "1|2", "3|4", "5|" }
                                       << int(PrintRun::NeverAsk);
}

void TestPrintDriver::acknowledgeEachPage()
{
    QFETCH(bool, a3);
    QFETCH(QList<int>, documents);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, sheets);
    QFETCH(int, modeAfter);
    // Page n carries a black bar across the n-th band from the top.
    auto bandTop = [](int page) { return 2000 + (page - 1) * 3000; };
    QList<PrintJobData> jobs;
    int pageCount = 0;
    for (qsizetype index = 0; index < documents.size(); ++index) {
        const QString name = index == 0 ? QStringLiteral("Erste") : QStringLiteral("Zweite");
        QJsonArray pages;
        for (int page = 0; page < documents.at(index); ++page) {
            const int top = bandTop(++pageCount);
            pages.append(TD::page(QJsonArray { QJsonObject {
                { "type", "line" }, { "rect", TD::rect(2000, top, 19000, top + 1000) }, { "thickness", 1000 } } }));
        }
        const QString path = m_directory.filePath(name + QStringLiteral("-seiten.frb"));
        QVERIFY(TD::write(path, pages));
        PrintJobData job;
        job.append(RenderUnit(RenderUnitContext(), path, name));
        jobs.append(job);
    }
    const QString output = m_directory.filePath(QStringLiteral("jeseite.pdf"));
    QPrinter printer;
    preparePrinter(printer, output);
    if (a3)
        printer.setPageSize(QPageSize(QPageSize::A3));
    PeQtParam param(&printer);
    RecordingPrintHost host;
    host.acknowledgeAnswers = answers;
    FrbUserIFAndAcknowledge ui { &host, PrintRun::AskEachPage };
    const FrbPrintResultInfo result = m_widget->execPrintJob(&param, PrintJobOptions(FrbOptionsInfo()), ui, jobs);
    QCOMPARE(result.getReturnCode(), FrbPrintOk);
    QCOMPARE(result.getPrintedPagesCount(), pageCount);
    QCOMPARE(host.calls.filter(QRegularExpression(QStringLiteral("^ack "))), questions);
    QCOMPARE(ui.acknowledgeMode, modeAfter);

    QStringList printed;
    for (int sheet = 0; sheet < pdfPageCount(output); ++sheet) {
        const QImage image = pdfPage(output, sheet);
        QVERIFY(!image.isNull());
        QCOMPARE(image.width() > image.height(), a3);
        const int halves = a3 ? 2 : 1;
        const int halfWidth = image.width() / halves;
        QStringList halfPages;
        for (int half = 0; half < halves; ++half) {
            QStringList onHalf;
            for (int page = 1; page <= pageCount; ++page) {
                const int y = int((bandTop(page) + 500) / 29700.0 * image.height());
                if (inkInside(image, QRect(half * halfWidth + halfWidth / 3, y - 2, halfWidth / 3, 4)) > 0)
                    onHalf.append(QString::number(page));
            }
            halfPages.append(onHalf.join(QLatin1Char(',')));
        }
        printed.append(halfPages.join(QLatin1Char('|')));
    }
    QCOMPARE(printed.join(QStringLiteral(" / ")), sheets.join(QStringLiteral(" / ")));
}

void TestPrintDriver::pngPages()
{
    QJsonArray bars;
    for (int index = 0; index < 3; ++index) {
        const int top = 3000 + index * 8000;
        bars.append(TD::page(QJsonArray { QJsonObject {
            { "type", "line" }, { "rect", TD::rect(2000, top, 19000, top + 1000) }, { "thickness", 1000 } } }));
    }
    const QString path = m_directory.filePath(QStringLiteral("balken.frb"));
    QVERIFY(TD::write(path, bars));
    show(path);
    QDir().mkpath(m_directory.filePath(QStringLiteral("png")));
    const QString output = m_directory.filePath(QStringLiteral("png/seite.png"));
    QPrinter printer;
    preparePrinter(printer, output);
    QCOMPARE(print(printer).getReturnCode(), FrbPrintOk);
    QVERIFY(!QFile::exists(output));
    const QSize pageSize = printer.pageLayout().fullRectPixels(printer.resolution()).size();
    for (int page = 1; page <= 3; ++page) {
        const QImage image(m_directory.filePath(QStringLiteral("png/seite_%1.png").arg(page)));
        QCOMPARE(image.size(), pageSize);
        // Only this page's bar: no ink of an earlier page.
        for (int bar = 0; bar < 3; ++bar) {
            const int y = int((3500 + bar * 8000) / 29700.0 * image.height());
            const QRect probe(image.width() / 2 - 5, y - 2, 10, 4);
            QCOMPARE(inkInside(image, probe) > 0, bar == page - 1);
        }
    }
}

void TestPrintDriver::editedValueIsPrinted()
{
    // A field edited in the preview asks for the pages to be laid out again, queued. A print that
    // comes before that has happened prints the new value all the same.
    const QString path = m_directory.filePath(QStringLiteral("stand.frb"));
    QVERIFY(TD::write(path,
        QJsonArray { TD::page(QJsonArray {
            TD::text(QStringLiteral("Stand {Steuerpflichtiger/Stand}"), TD::rect(2000, 2000, 12000, 2600)) }) }));
    show(path);
    Node* stand = m_root->getNode("Steuerpflichtiger")->getNode("Stand");
    const DataType before = stand->getValue();
    const auto restore = qScopeGuard([stand, before] { stand->setValue(before); });
    QVERIFY(stand->setValue(DataType("2027")));
    QMetaObject::invokeMethod(m_widget, "reRender", Qt::QueuedConnection);
    const QString output = m_directory.filePath(QStringLiteral("stand.pdf"));
    QCOMPARE(exportTo(output), int(FrbPrintOk));
    QCOMPARE(pdfTexts(output), QStringList { QStringLiteral("Stand 2027") });
}

void TestPrintDriver::flowingTextIsComplete()
{
    // A text that flows over several pages, each line of its source wrapping to two printed lines:
    // every source line must be on paper exactly once, in order, as the preview shows it.
    QStringList source;
    for (int line = 1; line <= 48; ++line) {
        source.append(QStringLiteral("Anfang%1 einer Zeile, die lang genug ist, um im Kasten auf zwei gedruckte "
                                     "Zeilen umzubrechen, und die mit dem Wort Ende%1 schließt.")
                          .arg(line));
    }
    const QString path = m_directory.filePath(QStringLiteral("fluss.frb"));
    QVERIFY(TD::write(path,
        QJsonArray { TD::page(QJsonArray { TD::text(source.join(QLatin1Char('\n')), TD::rect(2000, 3000, 19000, 15000),
            QJsonObject { { "size", 100 }, { "flow", true }, { "breakAt", "line" } }) }) }));
    show(path);
    const int pageCount = m_widget->pageCount();
    QVERIFY(pageCount >= 3);

    const QString output = m_directory.filePath(QStringLiteral("fluss.pdf"));
    QPrinter printer;
    preparePrinter(printer, output);
    QCOMPARE(print(printer).getReturnCode(), FrbPrintOk);
    QPdfDocument document;
    QCOMPARE(document.load(output), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), pageCount);
    QString printed;
    for (int page = 0; page < document.pageCount(); ++page)
        printed += document.getAllText(page).text() + QLatin1Char(' ');
    printed = printed.simplified();
    qsizetype previous = -1;
    for (const QString& line : std::as_const(source)) {
        QVERIFY2(printed.count(line) == 1, qPrintable(line));
        const qsizetype at = printed.indexOf(line);
        QVERIFY2(at > previous, qPrintable(line));
        previous = at;
    }

    // In the PNG images the last line that the preview shows of each page carries ink.
    QDir().mkpath(m_directory.filePath(QStringLiteral("fluss")));
    preparePrinter(printer, m_directory.filePath(QStringLiteral("fluss/seite.png")));
    QCOMPARE(print(printer).getReturnCode(), FrbPrintOk);
    for (int page = 1; page <= pageCount; ++page) {
        const PageItem* pageItem = m_widget->getPageRenderer()->getPage(page);
        const GraphicsNormalTextItem* flowing = nullptr;
        const QList<QGraphicsItem*> items = m_widget->getPageRenderer()->items();
        for (QGraphicsItem* item : items) {
            auto* text = dynamic_cast<GraphicsNormalTextItem*>(item);
            if (text && m_widget->getPageRenderer()->getPage(item) == pageItem)
                flowing = text;
        }
        QVERIFY(flowing);
        // The last line that holds text (a page may end with the line feed of a paragraph).
        QRectF band;
        for (QTextBlock block = flowing->document()->lastBlock(); block.isValid() && band.isNull();
             block = block.previous()) {
            const QTextLayout* layout = block.layout();
            for (int index = layout->lineCount() - 1; index >= 0 && band.isNull(); --index) {
                const QTextLine line = layout->lineAt(index);
                if (line.naturalTextWidth() > 0)
                    band = QRectF(layout->position().x(), layout->position().y() + line.y(), line.naturalTextWidth(),
                        line.height());
            }
        }
        QVERIFY(!band.isNull());
        band = flowing->mapRectToItem(pageItem, band);
        const QImage image(m_directory.filePath(QStringLiteral("fluss/seite_%1.png").arg(page)));
        QVERIFY(!image.isNull());
        const double scale = image.width() / 21000.0;
        const QRect pixels(
            int(band.left() * scale), int(band.top() * scale), int(band.width() * scale), int(band.height() * scale));
        QVERIFY2(inkInside(image, pixels) > 20, qPrintable(QStringLiteral("Seite %1").arg(page)));
    }
}

void TestPrintDriver::flowingScriptsOnPaper()
{
    // A flowing text of wide Cyrillic letters stays in its boxes: no ink outside them, the PDF holds
    // every word once, and the rule and the label under the first box look as under the same box
    // of wide Latin letters.
    auto printPdf = [this](const QString& name) {
        show(fixturePath(name));
        const QString output = m_directory.filePath(name + QStringLiteral(".pdf"));
        QPrinter printer;
        preparePrinter(printer, output);
        return print(printer).getReturnCode() == FrbPrintOk ? output : QString();
    };
    auto text = [](const QString& pdf) {
        QString all;
        QPdfDocument document;
        document.load(pdf);
        for (int page = 0; page < document.pageCount(); ++page)
            all += document.getAllText(page).text() + QLatin1Char(' ');
        return all;
    };
    // 20 layout units to a pixel, on white paper.
    auto paper = [](const QString& pdf) {
        QList<QImage> pages;
        QPdfDocument document;
        document.load(pdf);
        for (int page = 0; page < document.pageCount(); ++page) {
            QImage sheet(1050, 1485, QImage::Format_RGB32);
            sheet.fill(Qt::white);
            QPainter(&sheet).drawImage(0, 0, document.render(page, sheet.size()));
            pages.append(sheet);
        }
        return pages;
    };
    auto pixels
        = [](int x1, int y1, int x2, int y2) { return QRect(QPoint(x1 / 20, y1 / 20), QPoint(x2 / 20, y2 / 20)); };
    auto inkOutside = [](const QImage& image, const QRect& box) {
        return inkInside(image, image.rect()) - inkInside(image, box.adjusted(-2, -2, 2, 2));
    };

    const QString cyrillic = printPdf(QStringLiteral("wide-cyrillic-box.frb"));
    const QString latin = printPdf(QStringLiteral("wide-latin-box.frb"));
    QVERIFY(!cyrillic.isEmpty() && !latin.isEmpty());
    QCOMPARE(text(cyrillic).count(QStringLiteral("Шщжыю")), 80);
    QCOMPARE(text(cyrillic).count(QStringLiteral("UNTER DEM FELD")), 1);
    QCOMPARE(text(latin).count(QStringLiteral("Wwmmw")), 80);
    const QList<QImage> cyrillicPages = paper(cyrillic);
    QVERIFY(cyrillicPages.size() > 1);
    // Below the first box, whose bottom is at 3860.
    const QRect below = pixels(0, 3900, 21000, 29700);
    QVERIFY(inkInside(cyrillicPages.first(), below) > 0);
    QVERIFY(cyrillicPages.first().copy(below) == paper(latin).first().copy(below));
    for (int page = 1; page < cyrillicPages.size(); ++page)
        QCOMPARE(inkOutside(cyrillicPages.at(page), pixels(2000, 2000, 7500, 3860)), 0);
}

void TestPrintDriver::printedLinesInPdf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonObject>("extra");
    QTest::newRow("descenders") << QStringLiteral("Werbungskosten 1.234,56 €") << QJsonObject();
    QTest::newRow("italic overhang on the left") << QStringLiteral("jäh fließt") << QJsonObject { { "italic", true } };
    QTest::newRow("italic overhang on the right")
        << QStringLiteral("Schriftkopf") << QJsonObject { { "italic", true }, { "align", "right" } };
}

void TestPrintDriver::printedLinesInPdf()
{
    // In a PDF a printed one-line text draws the same as through its document, whose drawing
    // clips it to its box.
    QFETCH(QString, text);
    QFETCH(QJsonObject, extra);
    extra.insert(QStringLiteral("size"), 300);
    const QString path = m_directory.filePath(QStringLiteral("zeile.frb"));
    QVERIFY(TD::write(
        path, QJsonArray { TD::page(QJsonArray { TD::text(text, TD::rect(2000, 2000, 19000, 3500), extra) }) }));
    auto firstText = [this, &path](PageRenderer& scene, const DisplayOptions& options) -> QGraphicsItem* {
        scene.setRootNode(m_root.get());
        scene.applyNewOptionsNeedRerendering(options);
        if (!scene.layout({ RenderUnit(RenderUnitContext(), path, QStringLiteral("Anlage")) }, true)
            || !scene.showPages(1, scene.pageCount()))
            return nullptr;
        const QList<QGraphicsItem*> items = scene.items();
        for (QGraphicsItem* item : items) {
            if (DocumentText::drawsOwnLine(item) || dynamic_cast<GraphicsNormalTextItem*>(item))
                return item;
        }
        return nullptr;
    };
    PageRenderer printed;
    QGraphicsItem* line = firstText(
        printed, DisplayOptions(true, false, false, false, true, LayoutEngineOptions::PreviewImages, false));
    QVERIFY(line);
    QVERIFY(DocumentText::drawsOwnLine(line));
    const PrintableTextItemQt* item = DocumentText::firstLaidOutText(printed);
    QVERIFY(item);
    const std::unique_ptr<GraphicsNormalTextItem> document = DocumentText::throughDocument(*item, *line);

    // One scene unit is one PDF device unit.
    auto draw = [this](QGraphicsItem* item, const QString& name) {
        const QString file = m_directory.filePath(name);
        {
            QPdfWriter writer(file);
            writer.setResolution(2540);
            writer.setPageMargins(QMarginsF());
            writer.setPageSize(QPageSize(QSizeF(180, 30), QPageSize::Millimeter));
            QPainter painter(&writer);
            painter.translate(500, 500);
            QStyleOptionGraphicsItem option;
            option.exposedRect = item->boundingRect();
            item->paint(&painter, &option, nullptr);
        }
        QPdfDocument pdf;
        if (pdf.load(file) != QPdfDocument::Error::None)
            return QImage();
        return pdf.render(0, QSize(4252, 709));
    };
    const QImage expected = draw(document.get(), QStringLiteral("dokument.pdf"));
    QVERIFY(!expected.isNull());
    QCOMPARE(draw(line, QStringLiteral("zeile.pdf")), expected);
}

void TestPrintDriver::positionsOnPaper_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("pdf") << "lage.pdf";
    QTest::newRow("png") << "lage.png";
}

void TestPrintDriver::positionsOnPaper()
{
    // A PDF file and an image are the paper: a bar stands where the layout puts it, not shifted by
    // the margins of a printer.
    QFETCH(QString, output);
    const QString path = m_directory.filePath(QStringLiteral("lage.frb"));
    QVERIFY(TD::write(path,
        QJsonArray { TD::page(QJsonArray { QJsonObject {
            { "type", "line" }, { "rect", TD::rect(5000, 8000, 16000, 9000) }, { "thickness", 1000 } } }) }));
    show(path);
    QTemporaryDir folder;
    QPrinter printer;
    preparePrinter(printer, folder.filePath(output));
    QCOMPARE(print(printer).getReturnCode(), FrbPrintOk);
    const QImage page = output.endsWith(QLatin1String(".pdf"))
        ? pdfPage(folder.filePath(output), 0)
        : QImage(folder.filePath(output).replace(QLatin1String(".png"), QLatin1String("_1.png")));
    QVERIFY(!page.isNull());
    const QRect bar = inkBounds(page);
    const QRectF expected(5000.0 / 21000 * page.width(), 8000.0 / 29700 * page.height(), 11000.0 / 21000 * page.width(),
        1000.0 / 29700 * page.height());
    const qreal tolerance = 1.5 + page.width() / 1000.0;
    QVERIFY2(std::abs(bar.left() - expected.left()) <= tolerance, qPrintable(QString::number(bar.left())));
    QVERIFY2(std::abs(bar.top() - expected.top()) <= tolerance, qPrintable(QString::number(bar.top())));
    QVERIFY2(std::abs(bar.right() + 1 - expected.right()) <= tolerance, qPrintable(QString::number(bar.right())));
    QVERIFY2(std::abs(bar.bottom() + 1 - expected.bottom()) <= tolerance, qPrintable(QString::number(bar.bottom())));
}

void TestPrintDriver::pngLandscapePage()
{
    // A portrait page and a landscape page whose bar lies right of 210 mm: each image has its
    // page's size and shows the bar.
    const QJsonObject bar { { "type", "line" }, { "rect", TD::rect(22000, 10000, 29000, 11000) },
        { "thickness", 1000 } };
    const QString path = m_directory.filePath(QStringLiteral("quer.frb"));
    QVERIFY(TD::write(path,
        QJsonArray { TD::page(QJsonArray { TD::text(QStringLiteral("Hoch"), TD::rect(2000, 2000, 9000, 2600)) }),
            TD::page(QJsonArray { bar }, QStringLiteral("landscape")) }));
    show(path);
    QTemporaryDir folder;
    QPrinter printer;
    preparePrinter(printer, folder.filePath(QStringLiteral("quer.png")));
    QCOMPARE(print(printer).getReturnCode(), FrbPrintOk);
    const QImage portrait(folder.filePath(QStringLiteral("quer_1.png")));
    const QImage landscape(folder.filePath(QStringLiteral("quer_2.png")));
    QCOMPARE(portrait.size(), QSize(595, 842));
    QCOMPARE(landscape.size(), QSize(842, 595));
    const QRect ink = inkBounds(landscape);
    QVERIFY2(std::abs(ink.left() - 22000.0 / 29700 * 842) <= 2, qPrintable(QString::number(ink.left())));
    QVERIFY2(std::abs(ink.right() + 1 - 29000.0 / 29700 * 842) <= 2, qPrintable(QString::number(ink.right())));
    QVERIFY2(std::abs(ink.top() - 10000.0 / 21000 * 595) <= 2, qPrintable(QString::number(ink.top())));
}

void TestPrintDriver::existingFileKept_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("selection");
    QTest::addColumn<int>("cancelAt");
    // A full disk: no file may grow past this many bytes (0: no limit).
    QTest::addColumn<int>("fileSizeLimit");
    // A folder that is not empty at the name of an output file, which the run cannot replace.
    QTest::addColumn<QString>("folderInTheWay");
    const int all = PrintJobOptions::AllPages;
    QTest::newRow("empty document") << "vorhanden.pdf" << 0 << all << 0 << 0 << QString();
    QTest::newRow("no page selected") << "vorhanden.pdf" << 1 << int(PrintJobOptions::EvenPages) << 0 << 0 << QString();
    QTest::newRow("cancelled before the first page") << "vorhanden.pdf" << 1 << all << 1 << 0 << QString();
    QTest::newRow("cancel at page 2") << "vorhanden.pdf" << 3 << all << 2 << 0 << QString();
    QTest::newRow("cancel at the end") << "vorhanden.pdf" << 3 << all << 4 << 0 << QString();
    QTest::newRow("disk full") << "vorhanden.pdf" << 3 << all << 0 << 64 << QString();
    QTest::newRow("png, disk full") << "vorhanden.png" << 3 << all << 0 << 64 << QString();
    QTest::newRow("png, cancel at page 2") << "vorhanden.png" << 3 << all << 2 << 0 << QString();
    QTest::newRow("png, cancel at the end") << "vorhanden.png" << 3 << all << 4 << 0 << QString();
    QTest::newRow("png, page 3 cannot be replaced") << "vorhanden.png" << 3 << all << 0 << 0 << "vorhanden_3.png";
    QTest::newRow("png, page 1 cannot be replaced") << "vorhanden.png" << 3 << all << 0 << 0 << "vorhanden_1.png";
}

void TestPrintDriver::existingFileKept()
{
    // A run that does not end well leaves the files that are already at its output names as they
    // were, and nothing beside them.
    QFETCH(QString, output);
    QFETCH(int, pages);
    QFETCH(int, selection);
    QFETCH(int, cancelAt);
    QFETCH(int, fileSizeLimit);
    QFETCH(QString, folderInTheWay);
    if (pages > 0)
        show(this->pages(QStringLiteral("Vorhanden"), pages));
    QTemporaryDir folder;
    QStringList existing { output };
    if (output.endsWith(QLatin1String(".png")))
        existing = QStringList { "vorhanden_1.png", "vorhanden_2.png", "vorhanden_3.png" };
    if (!folderInTheWay.isEmpty()) {
        existing.removeAll(folderInTheWay);
        QVERIFY(QDir(folder.path()).mkpath(folderInTheWay + QStringLiteral("/darin")));
    }
    for (const QString& name : std::as_const(existing)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bisheriger Inhalt von " + name.toLatin1());
    }
    QPrinter pdf;
    preparePrinter(pdf, folder.filePath(output));
    ScriptedPrinter printer(pdf, QPrinter::DuplexNone);
    PeQtParam param(&printer);
    PrintJobOptions options(FrbOptionsInfo {});
    options.setPageSelection(PrintJobOptions::PageSelection(selection));
    RecordingPrintHost host;
    host.cancelAtProgress = cancelAt;
    FrbUserIFAndAcknowledge ui { &host, PrintRun::NeverAsk };
    FrbPrintResultInfo result;
    {
        std::optional<FileSizeLimit> fullDisk;
        if (fileSizeLimit > 0) {
            fullDisk.emplace(fileSizeLimit);
            QVERIFY(fullDisk->isActive());
        }
        result = m_widget->printActiveDocument(&param, options, ui);
    }
    if (cancelAt > 0 || fileSizeLimit > 0 || !folderInTheWay.isEmpty())
        QCOMPARE(result.getReturnCode(), FrbPrintNotDone);
    QStringList left = existing;
    if (!folderInTheWay.isEmpty())
        left.append(folderInTheWay);
    left.sort();
    QCOMPARE(entries(folder.path()), left);
    if (!folderInTheWay.isEmpty())
        QCOMPARE(entries(folder.filePath(folderInTheWay)), QStringList { "darin" });
    for (const QString& name : std::as_const(existing)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "bisheriger Inhalt von " + name.toLatin1());
    }
    QCOMPARE(printer.outputFileName(), folder.filePath(output));
}

void TestPrintDriver::duplexSeparatesDocuments_data()
{
    QTest::addColumn<int>("duplex");
    QTest::addColumn<int>("acknowledgeMode");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("sheets");
    const int never = PrintRun::NeverAsk;
    QTest::newRow("simplex") << int(QPrinter::DuplexNone) << never << QList<int>()
                             << QStringList { "Erste 1", "Erste 2", "Erste 3", "Zweite 4", "Zweite 5" };
    QTest::newRow("long side") << int(QPrinter::DuplexLongSide) << never << QList<int>()
                               << QStringList { "Erste 1", "Erste 2", "Erste 3", "", "Zweite 4", "Zweite 5" };
    QTest::newRow("automatic") << int(QPrinter::DuplexAuto) << never << QList<int>()
                               << QStringList { "Erste 1", "Erste 2", "Erste 3", "", "Zweite 4", "Zweite 5" };
    // Asked page by page, the host wants no more questions on the last page of the first document:
    // from that page on the run is one that never asks.
    QTest::newRow("long side, asked no more at the end of a document")
        << int(QPrinter::DuplexLongSide) << int(PrintRun::AskEachPage)
        << QList<int> { PrintRun::PrintPage, PrintRun::PrintPage, PrintRun::PrintAndStopAsking }
        << QStringList { "Erste 1", "Erste 2", "Erste 3", "", "Zweite 4", "Zweite 5" };
}

void TestPrintDriver::duplexSeparatesDocuments()
{
    // Printed on both sides, the second document begins on a sheet of its own: a blank page
    // follows the odd last page of the first; none follows the last document.
    QFETCH(int, duplex);
    QFETCH(int, acknowledgeMode);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, sheets);
    PrintJobData first;
    first.append(RenderUnit(RenderUnitContext(), pages(QStringLiteral("Erste"), 3), QStringLiteral("Mantelbogen")));
    PrintJobData second;
    second.append(RenderUnit(RenderUnitContext(), pages(QStringLiteral("Zweite"), 2), QStringLiteral("Anlage N")));
    const QString output = m_directory.filePath(QStringLiteral("duplex.pdf"));
    QPrinter printer;
    preparePrinter(printer, output);
    ScriptedPrinter duplexPrinter(printer, QPrinter::DuplexMode(duplex));
    QCOMPARE(duplexPrinter.duplex(), QPrinter::DuplexMode(duplex));
    PeQtParam param(&duplexPrinter);
    RecordingPrintHost host;
    host.acknowledgeAnswers = answers;
    FrbUserIFAndAcknowledge ui { &host, acknowledgeMode };
    QCOMPARE(m_widget->execPrintJob(&param, PrintJobOptions(FrbOptionsInfo()), ui, { first, second }).getReturnCode(),
        FrbPrintOk);
    QCOMPARE(host.calls.filter(QStringLiteral("ack ")).size(), answers.size());
    QPdfDocument document;
    QCOMPARE(document.load(output), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), sheets.size());
    for (int page = 0; page < document.pageCount(); ++page) {
        // A blank page is looked at, not read: the PDF library leaks the text of an empty page.
        if (sheets.at(page).isEmpty())
            QVERIFY(inkBounds(pdfPage(output, page)).isNull());
        else
            QCOMPARE(document.getAllText(page).text().simplified(), sheets.at(page));
    }
}

void TestPrintDriver::pngNames_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<bool>("pdf");
    // Files of the user that the run leaves as they are.
    QTest::addColumn<QStringList>("others");
    QTest::newRow("without suffix") << "bild" << QStringList { "bild_1.png", "bild_2.png" } << false << QStringList();
    QTest::newRow("upper-case png") << "Bild.PNG" << QStringList { "Bild_1.PNG", "Bild_2.PNG" } << false
                                    << QStringList();
    // Only a name ending in "pdf" as spelt here is a PDF file; its pages are PNG images named as
    // every name without ".png".
    QTest::newRow("upper-case pdf") << "Bericht.PDF" << QStringList { "Bericht_1.PDF", "Bericht_2.PDF" } << false
                                    << QStringList();
    QTest::newRow("lower-case pdf") << "Bericht.pdf" << QStringList { "Bericht.pdf" } << true << QStringList();
    // Only the file name is numbered: folders whose names the numbers would make are not looked at.
    QTest::newRow("png in a folder name")
        << "scans.png.d/seite.png" << QStringList { "scans.png.d/seite_1.png", "scans.png.d/seite_2.png" } << false
        << QStringList { "scans_1.png.d/seite_1.png", "scans_2.png.d/notiz.txt" };
    QTest::newRow("png in a folder name only")
        << "scans.png.d/bild" << QStringList { "scans.png.d/bild_1.png", "scans.png.d/bild_2.png" } << false
        << QStringList { "scans_1.png.d/bild", "scans_2.png.d/bild" };
}

void TestPrintDriver::pngNames()
{
    QFETCH(QString, output);
    QFETCH(QStringList, written);
    QFETCH(bool, pdf);
    QFETCH(QStringList, others);
    show(pages(QStringLiteral("Name"), 2));
    QTemporaryDir folder;
    QStringList expected = written + others;
    for (const QString& name : written + others) {
        // The folders on the way are there before.
        for (qsizetype slash = name.indexOf(QLatin1Char('/')); slash > 0;
             slash = name.indexOf(QLatin1Char('/'), slash + 1)) {
            QVERIFY(QDir(folder.path()).mkpath(name.left(slash)));
            if (!expected.contains(name.left(slash)))
                expected.append(name.left(slash));
        }
    }
    for (const QString& name : std::as_const(others)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bisheriger Inhalt");
    }
    expected.sort();
    QPrinter printer;
    preparePrinter(printer, folder.filePath(output));
    QCOMPARE(print(printer).getReturnCode(), FrbPrintOk);
    QCOMPARE(entriesBelow(folder.path()), expected);
    for (const QString& name : written) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(4), pdf ? QByteArray("%PDF") : QByteArray("\x89PNG"));
    }
    for (const QString& name : std::as_const(others)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("bisheriger Inhalt"));
    }
}

void TestPrintDriver::longNames_data()
{
    // Names as long as the file system allows (255 bytes): a page's name adds "_<n>".
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("written");
    const QString pdf = QString(251, QLatin1Char('p')) + QStringLiteral(".pdf");
    QTest::newRow("pdf of 255 bytes") << pdf << 2 << QStringList { pdf };
    QTest::newRow("pdf of 250 bytes") << pdf.mid(5) << 2 << QStringList { pdf.mid(5) };
    const QString rtf = QString(251, QLatin1Char('r')) + QStringLiteral(".rtf");
    QTest::newRow("rtf of 255 bytes") << rtf << 2 << QStringList { rtf };
    const QString png = QString(249, QLatin1Char('b'));
    QTest::newRow("png, pages of 255 bytes") << png + QStringLiteral(".png") << 3
                                             << QStringList { png + QStringLiteral("_1.png"),
                                                    png + QStringLiteral("_2.png"), png + QStringLiteral("_3.png") };
    // The tenth page's name is one byte too long: none of the pages is written.
    QTest::newRow("png, page 10 of 256 bytes") << png + QStringLiteral(".png") << 10 << QStringList();
}

void TestPrintDriver::longNames()
{
    QFETCH(QString, output);
    QFETCH(int, pages);
    QFETCH(QStringList, written);
    show(this->pages(QStringLiteral("Lang"), pages));
    QTemporaryDir folder;
    // Files of an earlier run at the pages' names stay when the run cannot write all of its pages.
    QStringList earlier;
    if (written.isEmpty()) {
        earlier = QStringList { PngOutput::pageFileName(output, 1), PngOutput::pageFileName(output, 2) };
        for (const QString& name : std::as_const(earlier)) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("bisheriger Inhalt");
        }
    }
    QCOMPARE(exportTo(folder.filePath(output)), int(written.isEmpty() ? FrbPrintNotDone : FrbPrintOk));
    QCOMPARE(entries(folder.path()), written.isEmpty() ? earlier : written);
    for (const QString& name : std::as_const(written)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(4), magicOf(name));
    }
    for (const QString& name : std::as_const(earlier)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("bisheriger Inhalt"));
    }
}

void TestPrintDriver::cancelLeavesNoFile_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("cancelAt");
    QTest::newRow("pdf, second page") << "abbruch.pdf" << 2;
    QTest::newRow("pdf, at the end") << "abbruch.pdf" << 4;
    QTest::newRow("png, second page") << "abbruch.png" << 2;
}

void TestPrintDriver::cancelLeavesNoFile()
{
    QFETCH(QString, output);
    QFETCH(int, cancelAt);
    show(pages(QStringLiteral("Abbruch"), 3));
    QTemporaryDir folder;
    QPrinter printer;
    preparePrinter(printer, folder.filePath(output));
    PeQtParam param(&printer);
    RecordingPrintHost host;
    host.cancelAtProgress = cancelAt;
    FrbUserIFAndAcknowledge ui { &host, PrintRun::NeverAsk };
    const FrbPrintResultInfo result = m_widget->printActiveDocument(&param, PrintJobOptions(FrbOptionsInfo()), ui);
    QCOMPARE(result.getReturnCode(), FrbPrintNotDone);
    QCOMPARE(result.getPrintedPagesCount(), cancelAt - 1);
    QVERIFY(entries(folder.path()).isEmpty());
    QVERIFY(!m_widget->getPageRenderer()->options().renderForPrinter());
}

void TestPrintDriver::outputOverLink_data()
{
    // A symbolic link at an output name (the PDF file's, a PNG page's or the RTF file's) that names a file in
    // another folder, "ziel/datei", which holds an earlier output, holds nothing yet, or is a
    // folder; or a link that names itself.
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("kind");
    for (const QString& kind : { QStringLiteral("file"), QStringLiteral("nothing"), QStringLiteral("folder") }) {
        QTest::addRow("pdf, relative link to %s", qPrintable(kind)) << "ausgabe.pdf"
                                                                    << "ausgabe.pdf"
                                                                    << "ziel/datei.pdf" << kind;
        QTest::addRow("png page, absolute link to %s", qPrintable(kind)) << "seite.png"
                                                                         << "seite_1.png"
                                                                         << "/ziel/bild.png" << kind;
        QTest::addRow("rtf, relative link to %s", qPrintable(kind)) << "ausgabe.rtf"
                                                                    << "ausgabe.rtf"
                                                                    << "ziel/datei.rtf" << kind;
    }
    QTest::newRow("pdf, link to a link to a file") << "ausgabe.pdf"
                                                   << "ausgabe.pdf"
                                                   << "zwischen.pdf" << QStringLiteral("file");
    QTest::newRow("pdf, link to itself") << "ausgabe.pdf"
                                         << "ausgabe.pdf"
                                         << "ausgabe.pdf" << QStringLiteral("loop");
}

void TestPrintDriver::outputOverLink()
{
    // The link stays, and the file it names gets the output, as it would from a program that
    // writes the name: an earlier file keeps its permissions, a new file gets those a program's
    // new file gets. A link to a folder fails as a folder at the name does. Nothing else is left.
    namespace fs = std::filesystem;
    QFETCH(QString, output);
    QFETCH(QString, link);
    QFETCH(QString, named);
    QFETCH(QString, kind);
    const auto native = [](const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); };
    show(pages(QStringLiteral("Verweis"), 2));
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("ziel")));
    // A link whose text begins with "/" names its file from the temporary folder.
    const QString linkText = named.startsWith(QLatin1Char('/')) ? folder.path() + named : named;
    QString file = folder.filePath(named.startsWith(QLatin1Char('/')) ? named.mid(1) : named);
    QStringList before { link, QStringLiteral("ziel") };
    if (named == QLatin1String("zwischen.pdf")) {
        // One link further on to the file.
        before.append(named);
        file = folder.filePath(QStringLiteral("ziel/datei.pdf"));
        fs::create_symlink("ziel/datei.pdf", native(folder.filePath(named)));
    }
    const QString fileName = QDir(folder.path()).relativeFilePath(file);
    if (kind == QLatin1String("file")) {
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("bisheriger Inhalt");
        earlier.close();
        fs::permissions(native(file), fs::perms(0640));
        before.append(fileName);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(folder.path()).mkpath(fileName + QStringLiteral("/darin")));
        before += QStringList { fileName, fileName + QStringLiteral("/darin") };
    }
    fs::create_symlink(native(linkText), native(folder.filePath(link)));
    // The permissions of a file that this process makes anew.
    const QString fresh = m_directory.filePath(QStringLiteral("frisch"));
    QFile::remove(fresh);
    QFile freshFile(fresh);
    QVERIFY(freshFile.open(QIODevice::WriteOnly));
    const fs::perms freshPermissions = fs::status(native(fresh)).permissions();

    const bool written = kind == QLatin1String("file") || kind == QLatin1String("nothing");
    QCOMPARE(exportTo(folder.filePath(output)), int(written ? FrbPrintOk : FrbPrintNotDone));

    QStringList after = before;
    if (written && !before.contains(fileName))
        after.append(fileName);
    // The second page of the PNG images has no link at its name.
    if (written && output.endsWith(QLatin1String(".png")))
        after.append(QStringLiteral("seite_2.png"));
    after.sort();
    QCOMPARE(entriesBelow(folder.path()), after);
    std::error_code error;
    QCOMPARE(QFile::decodeName(fs::read_symlink(native(folder.filePath(link)), error).c_str()), linkText);
    if (kind == QLatin1String("folder"))
        QCOMPARE(entries(file), QStringList { "darin" });
    if (!written)
        return;
    QFile outputFile(file);
    QVERIFY(outputFile.open(QIODevice::ReadOnly));
    QCOMPARE(outputFile.read(4), magicOf(output));
    QCOMPARE(int(fs::status(native(file), error).permissions()),
        int(kind == QLatin1String("file") ? fs::perms(0640) : freshPermissions));
}

void TestPrintDriver::earlierFoldersWithLinksRemoved_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("pdf") << "rest.pdf";
    QTest::newRow("rtf") << "rest.rtf";
}

void TestPrintDriver::earlierFoldersWithLinksRemoved()
{
    // A killed run (or export) of an earlier version left its folder beside the output, holding
    // the links it kept: one to a folder, one to nothing. The next run over the output removes
    // the folder and the links, not what a link names.
    QFETCH(QString, output);
    show(pages(QStringLiteral("Rest"), 1));
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("ordner/darin")));
    const QString left = folder.filePath(QStringLiteral(".pagewright-")
        + QString::fromLatin1(QCryptographicHash::hash(output.toUtf8(), QCryptographicHash::Sha1).toHex().left(8))
        + QStringLiteral("-0badf00d"));
    QVERIFY(QDir().mkdir(left));
    namespace fs = std::filesystem;
    fs::create_directory_symlink(QFile::encodeName(folder.filePath(QStringLiteral("ordner"))).toStdString(),
        QFile::encodeName(left + QStringLiteral("/1.alt")).toStdString());
    fs::create_symlink(QFile::encodeName(folder.filePath(QStringLiteral("fehlt"))).toStdString(),
        QFile::encodeName(left + QStringLiteral("/2.alt")).toStdString());
    QFile pending(left + QStringLiteral("/2.neu"));
    QVERIFY(pending.open(QIODevice::WriteOnly));
    pending.close();
    QCOMPARE(exportTo(folder.filePath(output)), int(FrbPrintOk));
    QCOMPARE(entriesBelow(folder.path()), (QStringList { "ordner", "ordner/darin", output }));
}

namespace {

// The file type and device of what is at the path, the link itself for a link.
std::pair<mode_t, dev_t> typeAt(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return { 0, 0 };
    return { mode_t(status.st_mode & S_IFMT), S_ISCHR(status.st_mode) ? status.st_rdev : 0 };
}

} // namespace

void TestPrintDriver::linksInSharedFolders_data()
{
    // A link in the folder "geteilt" leads to the user's file in "privat", a folder of the user's
    // own. "geteilt" is sticky and writable by all, as /tmp is, or not; it and the link belong to
    // the user or to another user. The link lies on one of these routes to the user's file:
    // - "name": it is at the output name (the PDF file's, the first PNG page's, the RTF file's) and
    //   names "privat/datei";
    // - "name, chain": the name is a link of the user's own in "privat" that names such a link;
    // - "folder": it names the folder "privat", and the output name is in it ("geteilt/berichte/…");
    // - "folder, chain": the name is in a link of the user's own, "eigen/ablage", that names it;
    // - "name through folder": the name is a link of the user's own in "eigen" whose text goes
    //   through it ("geteilt/berichte/…");
    // - "folder, up": it names "privat/unten", and the name goes up from there ("…/berichte/../…").
    // A link is followed where the system's guard for links in shared folders would follow it,
    // whether that guard is on or not, on every part of the name.
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("atName");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("folderOfOther");
    QTest::addColumn<bool>("linkOfOther");
    QTest::addColumn<bool>("written");
    // The link names no file yet ("privat/datei" is not there).
    QTest::addColumn<bool>("dangling");
    const QList<std::pair<QString, QString>> outputs { { "ausgabe.pdf", "ausgabe.pdf" }, { "seite.png", "seite_1.png" },
        { "export.rtf", "export.rtf" } };
    for (const auto& [output, atName] : outputs) {
        const QByteArray kind = output.section(QLatin1Char('.'), -1).toLatin1();
        for (const char* route : { "name", "name, chain", "folder", "folder, chain", "name through folder" }) {
            QTest::addRow("%s, %s, shared folder, link of another user", kind.constData(), route)
                << output << atName << QString::fromLatin1(route) << 01777 << false << true << false << false;
        }
        for (const char* route : { "name", "folder" }) {
            QTest::addRow("%s, %s, shared folder, own link", kind.constData(), route)
                << output << atName << QString::fromLatin1(route) << 01777 << false << false << true << false;
        }
        QTest::addRow("%s, name, shared folder, dangling link of another user", kind.constData())
            << output << atName << QStringLiteral("name") << 01777 << false << true << false << true;
        QTest::addRow("%s, name, shared folder, own dangling link", kind.constData())
            << output << atName << QStringLiteral("name") << 01777 << false << false << true << true;
    }
    for (const char* route : { "name", "folder" }) {
        QTest::addRow("pdf, %s, shared folder of another user, link of that user", route)
            << "ausgabe.pdf"
            << "ausgabe.pdf" << QString::fromLatin1(route) << 01777 << true << true << true << false;
        QTest::addRow("pdf, %s, folder not writable by others, link of another user", route)
            << "ausgabe.pdf"
            << "ausgabe.pdf" << QString::fromLatin1(route) << 0755 << false << true << true << false;
        QTest::addRow("pdf, %s, shared folder of another user, own link", route)
            << "ausgabe.pdf"
            << "ausgabe.pdf" << QString::fromLatin1(route) << 01777 << true << false << true << false;
    }
    QTest::newRow("png, folder, chain, shared folder, own links")
        << "seite.png"
        << "seite_1.png" << QStringLiteral("folder, chain") << 01777 << false << false << true << false;
    QTest::newRow("rtf, name through folder, shared folder, own links")
        << "export.rtf"
        << "export.rtf" << QStringLiteral("name through folder") << 01777 << false << false << true << false;
    QTest::newRow("pdf, folder, up, shared folder, own link")
        << "ausgabe.pdf"
        << "ausgabe.pdf" << QStringLiteral("folder, up") << 01777 << false << false << true << false;
    QTest::newRow("pdf, folder, up, shared folder, link of another user")
        << "ausgabe.pdf"
        << "ausgabe.pdf" << QStringLiteral("folder, up") << 01777 << false << true << false << false;
}

void TestPrintDriver::linksInSharedFolders()
{
    namespace fs = std::filesystem;
    QFETCH(QString, output);
    QFETCH(QString, atName);
    QFETCH(QString, route);
    QFETCH(int, folderMode);
    QFETCH(bool, folderOfOther);
    QFETCH(bool, linkOfOther);
    QFETCH(bool, written);
    QFETCH(bool, dangling);
    if ((folderOfOther || linkOfOther) && ::geteuid() != 0)
        QSKIP("Only root can give a link or a folder to another user");
    const auto native = [](const QString& path) { return QFile::encodeName(path).toStdString(); };
    show(pages(QStringLiteral("Geteilt"), 1));
    QTemporaryDir folder;
    QDir root(folder.path());
    QVERIFY(root.mkdir(QStringLiteral("geteilt")) && root.mkpath(QStringLiteral("privat/unten"))
        && root.mkdir(QStringLiteral("eigen")));
    const QString suffix = output.section(QLatin1Char('.'), -1);
    const bool overFolder = route.startsWith(QLatin1String("folder")) || route == QLatin1String("name through folder");
    const QString file = root.filePath(QStringLiteral("privat/") + (overFolder ? atName : "datei." + suffix));
    if (!dangling) {
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("bisheriger Inhalt");
    }
    // The link in "geteilt", and the user's own links that lead to it.
    QString link;
    QString outputPath;
    if (route == QLatin1String("name")) {
        link = root.filePath(QStringLiteral("geteilt/") + atName);
        fs::create_symlink(native(file), native(link));
        outputPath = root.filePath(QStringLiteral("geteilt/") + output);
    } else if (route == QLatin1String("name, chain")) {
        link = root.filePath(QStringLiteral("geteilt/verweis"));
        fs::create_symlink(native(file), native(link));
        fs::create_symlink(native(link), native(root.filePath(QStringLiteral("privat/") + atName)));
        outputPath = root.filePath(QStringLiteral("privat/") + output);
    } else {
        link = root.filePath(QStringLiteral("geteilt/berichte"));
        const bool up = route == QLatin1String("folder, up");
        fs::create_directory_symlink(native(root.filePath(up ? "privat/unten" : "privat")), native(link));
        outputPath = link + QLatin1Char('/') + (up ? "../" : "") + output;
        if (route == QLatin1String("folder, chain")) {
            fs::create_directory_symlink(native(link), native(root.filePath(QStringLiteral("eigen/ablage"))));
            outputPath = root.filePath(QStringLiteral("eigen/ablage/") + output);
        } else if (route == QLatin1String("name through folder")) {
            fs::create_symlink(
                native(link + QLatin1Char('/') + atName), native(root.filePath(QStringLiteral("eigen/") + atName)));
            outputPath = root.filePath(QStringLiteral("eigen/") + output);
        }
    }
    const OtherUser other = otherUser();
    if (linkOfOther)
        QVERIFY(::lchown(native(link).c_str(), other.uid, other.gid) == 0);
    if (folderOfOther)
        QVERIFY(::chown(native(root.filePath(QStringLiteral("geteilt"))).c_str(), other.uid, other.gid) == 0);
    QVERIFY(::chmod(native(root.filePath(QStringLiteral("geteilt"))).c_str(), mode_t(folderMode)) == 0);
    const QStringList before = entriesBelow(folder.path());

    QCOMPARE(exportTo(outputPath), int(written ? FrbPrintOk : FrbPrintNotDone));
    // Nothing is left beside the names; the links stay.
    QStringList after = before;
    if (dangling && written) {
        after.append(QDir(folder.path()).relativeFilePath(file));
        after.sort();
    }
    QCOMPARE(entriesBelow(folder.path()), after);
    QVERIFY(QFileInfo(link).isSymLink());
    if (dangling && !written)
        return;
    QFile result(file);
    QVERIFY(result.open(QIODevice::ReadOnly));
    const QByteArray content = result.readAll();
    if (!written) {
        QCOMPARE(content, QByteArray("bisheriger Inhalt"));
        return;
    }
    QVERIFY2(content.startsWith(magicOf(file)), content.left(16).constData());
}

void TestPrintDriver::specialFilesLeftAlone_data()
{
    // What is at an output name, or what a link of the user's own at the name names in another
    // folder, is no file: a pipe, a socket or a device (one like /dev/null; as another user than
    // root, /dev/null itself, which only a link can reach).
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("atName");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("overLink");
    const QList<std::pair<QString, QString>> outputs { { "ausgabe.pdf", "ausgabe.pdf" }, { "seite.png", "seite_1.png" },
        { "export.rtf", "export.rtf" } };
    for (const auto& [output, atName] : outputs) {
        const QByteArray suffix = output.section(QLatin1Char('.'), -1).toLatin1();
        for (const char* kind : { "pipe", "socket", "device" }) {
            QTest::addRow("%s, %s", suffix.constData(), kind) << output << atName << QString::fromLatin1(kind) << false;
            QTest::addRow("%s, link to a %s", suffix.constData(), kind)
                << output << atName << QString::fromLatin1(kind) << true;
        }
    }
}

void TestPrintDriver::specialFilesLeftAlone()
{
    // The export is not done and leaves the thing and the link as they were, with nothing beside them.
    QFETCH(QString, output);
    QFETCH(QString, atName);
    QFETCH(QString, kind);
    QFETCH(bool, overLink);
    const bool root = ::geteuid() == 0;
    if (kind == QLatin1String("device") && !root && !overLink)
        QSKIP("Only root can make a device node");
    show(pages(QStringLiteral("Ding"), 1));
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("dinge")));
    QString thing = folder.filePath(overLink ? QStringLiteral("dinge/ding") : atName);
    const QByteArray path = QFile::encodeName(thing);
    if (kind == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(path.constData(), 0666) == 0);
    } else if (kind == QLatin1String("socket")) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socket >= 0);
        const bool bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(socket);
        QVERIFY(bound);
    } else if (root) {
        QVERIFY(::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);
    } else {
        thing = QStringLiteral("/dev/null");
    }
    const QString link = folder.filePath(atName);
    if (overLink)
        std::filesystem::create_symlink(QFile::encodeName(thing).toStdString(), QFile::encodeName(link).toStdString());
    const auto thingBefore = typeAt(thing);
    QVERIFY(thingBefore.first != 0);
    const QStringList before = entriesBelow(folder.path());

    QCOMPARE(exportTo(folder.filePath(output)), int(FrbPrintNotDone));
    QCOMPARE(entriesBelow(folder.path()), before);
    QCOMPARE(typeAt(thing), thingBefore);
    if (overLink)
        QCOMPARE(QFileInfo(link).symLinkTarget(), thing);
}

void TestPrintDriver::linkAfterJudgement_data()
{
    // What another user swaps in at an exported file's name once the name was judged, as a loop
    // that swaps a file and a link in a shared folder does: a link to the user's file, a link to
    // a file the user does not have yet, a folder. It comes while the RTF export lays the document
    // out, or between an output file's judgement and its commit.
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("arrival");
    for (const char* road : { "rtf export", "output file" }) {
        for (const char* arrival : { "link to a file", "link to nothing", "folder" })
            QTest::addRow("%s, %s", road, arrival) << QString::fromLatin1(road) << QString::fromLatin1(arrival);
    }
}

void TestPrintDriver::linkAfterJudgement()
{
    // The file goes onto the judged name, never through what came there since: it is not written,
    // and what the link names stays as it was.
    QFETCH(QString, road);
    QFETCH(QString, arrival);
    QTemporaryDir folder;
    const QDir root(folder.path());
    QVERIFY(root.mkdir(QStringLiteral("geteilt")) && root.mkdir(QStringLiteral("privat")));
    const QString name = root.filePath(QStringLiteral("geteilt/export.rtf"));
    const QString file = root.filePath(QStringLiteral("privat/datei.rtf"));
    const QString missing = root.filePath(QStringLiteral("privat/neu.rtf"));
    {
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("bisheriger Inhalt");
    }
    bool arrived = false;
    const auto arrive = [&] {
        if (arrival == QLatin1String("folder"))
            arrived = root.mkdir(QStringLiteral("geteilt/export.rtf"));
        else
            arrived = QFile::link(arrival == QLatin1String("link to a file") ? file : missing, name);
    };
    if (road == QLatin1String("rtf export")) {
        QCOMPARE(exportWithHook(name, arrive), int(FrbPrintNotDone));
    } else {
        OutputFile output(name, runFolderOwner());
        QVERIFY(output.isOpen());
        arrive();
        QVERIFY(!output.commit("{\\rtf1 neu}"));
    }
    QVERIFY(arrived);
    QCOMPARE(
        entriesBelow(folder.path()), (QStringList { "geteilt", "geteilt/export.rtf", "privat", "privat/datei.rtf" }));
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("bisheriger Inhalt"));
    QCOMPARE(typeAt(name).first, mode_t(arrival == QLatin1String("folder") ? S_IFDIR : S_IFLNK));
}

void TestPrintDriver::linkPlantedInRunFolder_data()
{
    // Under the umask 000 someone plants links to the user's file in the folder that an export
    // writes in, at the names of the files it writes there, while it runs: another user, who may
    // reach the output's folder, or a process of the user's own.
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("byOtherUser");
    for (const char* output : { "ausgabe.pdf", "seite.png", "export.rtf" }) {
        const QByteArray kind = QString::fromLatin1(output).section(QLatin1Char('.'), -1).toLatin1();
        QTest::addRow("%s, another user", kind.constData()) << QString::fromLatin1(output) << true;
        QTest::addRow("%s, own process", kind.constData()) << QString::fromLatin1(output) << false;
    }
}

void TestPrintDriver::linkPlantedInRunFolder()
{
    // The folder is the user's alone whatever the umask: another user cannot put anything into it,
    // and the export is done. What the user's own process puts there is never written through: the
    // export is not done. The user's file stays as it was, and the output's name holds no link.
    QFETCH(QString, output);
    QFETCH(bool, byOtherUser);
    if (byOtherUser && ::geteuid() != 0)
        QSKIP("Only root can act as another user");
    QTemporaryDir folder;
    const QDir root(folder.path());
    QVERIFY(root.mkdir(QStringLiteral("ablage")) && root.mkdir(QStringLiteral("privat")));
    // Another user may reach the output's folder and write into nothing of the user's there.
    QVERIFY(QFile::setPermissions(root.filePath(QStringLiteral("ablage")),
        QFile::permissions(root.filePath(QStringLiteral("ablage"))) | QFile::ExeOther | QFile::ReadOther));
    const QString victim = root.filePath(QStringLiteral("privat/datei"));
    {
        QFile earlier(victim);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("bisheriger Inhalt");
    }
    const QString outputPath = root.filePath(QStringLiteral("ablage/") + output);
    int planted = 0;
    const auto plant = [&] {
        const QDir outputFolder(root.filePath(QStringLiteral("ablage")));
        for (const QString& run : outputFolder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            // The run's own files, one written and one to come, replaced by links or made as links.
            for (const char* name : { "1.neu", "2.neu", "1.alt" }) {
                const QByteArray path = QFile::encodeName(outputFolder.filePath(run + QLatin1Char('/') + name));
                ::unlink(path.constData());
                if (::symlink(QFile::encodeName(victim).constData(), path.constData()) == 0)
                    ++planted;
            }
        }
    };
    const mode_t umaskBefore = ::umask(0);
    const auto umaskBack = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    const int code = exportWithHook(outputPath, [&] {
        if (byOtherUser)
            QVERIFY(asOtherUser(plant));
        else
            plant();
    });
    ::umask(umaskBefore);
    QCOMPARE(planted, byOtherUser ? 0 : 3);
    QCOMPARE(code, int(byOtherUser ? FrbPrintOk : FrbPrintNotDone));
    QFile kept(victim);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("bisheriger Inhalt"));
    const QString atName = output == QLatin1String("seite.png") ? QStringLiteral("seite_1.png") : output;
    const QStringList written
        = output == QLatin1String("seite.png") ? QStringList { "seite_1.png", "seite_2.png" } : QStringList { output };
    QCOMPARE(entries(root.filePath(QStringLiteral("ablage"))), byOtherUser ? written : QStringList());
    if (byOtherUser)
        QCOMPARE(typeAt(root.filePath(QStringLiteral("ablage/") + atName)).first, mode_t(S_IFREG));
}

void TestPrintDriver::readOnlyFileKept_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("atName");
    QTest::newRow("pdf") << "lesen.pdf"
                         << "lesen.pdf";
    QTest::newRow("png, second page") << "lesen.png"
                                      << "lesen_2.png";
    QTest::newRow("rtf") << "lesen.rtf"
                         << "lesen.rtf";
}

void TestPrintDriver::readOnlyFileKept()
{
    // A file that the user may not write stays, as it would for a program that opens its name: the
    // export is not done. Root, who may write every file, meets it as an ordinary user here.
    QFETCH(QString, output);
    QFETCH(QString, atName);
    show(pages(QStringLiteral("Lesen"), 2));
    QTemporaryDir folder;
    const QString file = folder.filePath(atName);
    {
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("bisheriger Inhalt");
    }
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    {
        OrdinaryFileAccess ordinary;
        QVERIFY(ordinary.isOrdinary());
        QCOMPARE(exportTo(folder.filePath(output)), int(FrbPrintNotDone));
    }
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("bisheriger Inhalt"));
    QCOMPARE(entries(folder.path()), QStringList { atName });
}

void TestPrintDriver::pdfFileLeavesPrinterAlone()
{
    // The PDF file is painted by a writer of the run's own: the host's printer keeps its output
    // name all through the run, no thread of the process's own is started for it, and the file
    // has the printer's title and creator.
    struct WatchingHost : RecordingPrintHost
    {
        const QPrinter* printer = nullptr;
        QStringList outputNames;
        QList<int> threads;
        int reportProgress(const char* name, int page, int pages, int document, int documents) override
        {
            outputNames.append(printer->outputFileName());
            threads.append(threadsLikeMain());
            return RecordingPrintHost::reportProgress(name, page, pages, document, documents);
        }
        // The threads named as the main thread is: those the process started without naming them.
        static int threadsLikeMain()
        {
            const auto nameOf = [](const QString& task) {
                QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
                return comm.open(QIODevice::ReadOnly) ? comm.readAll() : QByteArray();
            };
            const QByteArray main = nameOf(QString::number(::getpid()));
            int count = 0;
            for (const QString& task :
                QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                count += nameOf(task) == main ? 1 : 0;
            return count;
        }
    };
    show(pages(QStringLiteral("Eigen"), 3));
    const QString output = m_directory.filePath(QStringLiteral("eigen.pdf"));
    QPrinter printer;
    preparePrinter(printer, output);
    printer.setDocName(QStringLiteral("Einkommensteuer 2025"));
    printer.setCreator(QStringLiteral("Steuerprogramm"));
    WatchingHost host;
    host.printer = &printer;
    const int threadsBefore = WatchingHost::threadsLikeMain();
    PeQtParam param(&printer);
    FrbUserIFAndAcknowledge ui { &host, PrintRun::NeverAsk };
    QCOMPARE(m_widget->printActiveDocument(&param, PrintJobOptions(FrbOptionsInfo()), ui).getReturnCode(), FrbPrintOk);
    // Three pages and the end of the run.
    QCOMPARE(host.outputNames, QStringList(4, output));
    QCOMPARE(host.threads, QList<int>(4, threadsBefore));
    QPdfDocument document;
    QCOMPARE(document.load(output), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), 3);
    QCOMPARE(document.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Einkommensteuer 2025"));
    QCOMPARE(document.metaData(QPdfDocument::MetaDataField::Creator).toString(), QStringLiteral("Steuerprogramm"));
}

void TestPrintDriver::writeFailures()
{
    show(pages(QStringLiteral("Fehler"), 2));
    for (const QString& name : { QStringLiteral("fehlt/ausgabe.pdf"), QStringLiteral("fehlt/ausgabe.png") }) {
        QPrinter printer;
        preparePrinter(printer, m_directory.filePath(name));
        QCOMPARE(print(printer).getReturnCode(), FrbPrintNotDone);
    }
    QVERIFY(!QFile::exists(m_directory.filePath(QStringLiteral("fehlt"))));
}

void TestPrintDriver::rtfExport()
{
    const QString path = pages(QStringLiteral("Export"), 2);
    show(path);
    FrbUserIFAndAcknowledge ui;
    const PrintJobOptions options(PrintJobOptions::RtfFile, QString());
    {
        ModalAnswerer boxes;
        const std::string missing = m_directory.filePath(QStringLiteral("fehlt/export.rtf")).toStdString();
        PrintEngineRtfParam param(missing, PrintEngineDocPartQt(path.toLocal8Bit().constData()));
        QCOMPARE(m_widget->printActiveDocument(&param, options, ui).getReturnCode(), FrbPrintNotDone);
        QCOMPARE(boxes.boxCount(), 1);
        QCOMPARE(boxes.lastBox().title, QStringLiteral("Fehler beim Exportieren"));
        QCOMPARE(boxes.lastBox().text,
            QStringLiteral("Die Ausgabedatei: %1 kann nicht geschrieben werden.").arg(QString::fromStdString(missing)));
    }
    const QString output = m_directory.filePath(QStringLiteral("export.rtf"));
    PrintEngineRtfParam param(output.toStdString(), PrintEngineDocPartQt(path.toLocal8Bit().constData()));
    const FrbPrintResultInfo result = m_widget->printActiveDocument(&param, options, ui);
    QCOMPARE(result.getReturnCode(), FrbPrintOk);
    QCOMPARE(result.getPrintedPagesCount(), 2);
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("{\\rtf"));
    QVERIFY(text.contains("Export 2"));
    file.close();

    // On a full disk the export says so, and the file of the last export stays as it was.
    ModalAnswerer boxes;
    FrbPrintResultInfo full;
    {
        FileSizeLimit fullDisk(16);
        QVERIFY(fullDisk.isActive());
        full = m_widget->printActiveDocument(&param, options, ui);
    }
    QCOMPARE(full.getReturnCode(), FrbPrintNotDone);
    QCOMPARE(boxes.boxCount(), 1);
    QCOMPARE(boxes.lastBox().text, QStringLiteral("Die Ausgabedatei: %1 kann nicht geschrieben werden.").arg(output));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), text);
    QCOMPARE(QDir(m_directory.path()).entryList({ QStringLiteral("export.rtf*") }, QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("export.rtf") });
}

void TestPrintDriver::largeDocuments()
{
    // A thousand pages, and one page with thousands of items.
    const QString many = m_directory.filePath(QStringLiteral("viele.frb"));
    QVERIFY(TD::writePages(many, QStringLiteral("Blatt"), 1000));
    QCOMPARE(m_widget->displayDocument({ RenderUnit(RenderUnitContext(), many, QStringLiteral("Viele")) }), 1000);
    QCOMPARE(m_widget->pageListModel()->rowCount(), 1000);
    const QString output = m_directory.filePath(QStringLiteral("viele.pdf"));
    QPrinter printer;
    preparePrinter(printer, output);
    printer.setFromTo(999, 1000);
    FrbPrintResultInfo result = print(printer);
    QCOMPARE(result.getReturnCode(), FrbPrintOk);
    QCOMPARE(result.getPrintedPagesCount(), 1000);
    QCOMPARE(pdfTexts(output), (QStringList { "Blatt 999", "Blatt 1000" }));

    QJsonArray items;
    for (int index = 0; index < 2000; ++index) {
        const int x = 1000 + (index % 30) * 600;
        const int y = 1000 + (index / 30) * 270;
        items.append(
            TD::text(QString::number(index), TD::rect(x, y, x + 550, y + 250), QJsonObject { { "size", 60 } }));
    }
    const QString dense = m_directory.filePath(QStringLiteral("dicht.frb"));
    QVERIFY(TD::write(dense, QJsonArray { TD::page(items) }));
    show(dense);
    printer.setFromTo(0, 0);
    result = print(printer);
    QCOMPARE(result.getReturnCode(), FrbPrintOk);
    QCOMPARE(pdfPageCount(output), 1);
}

void TestPrintDriver::printerHelpers()
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setDuplex(QPrinter::DuplexLongSide);
    QCOMPARE(qiv_getDuplex(printer), QPrinter::DuplexNone);
    QCOMPARE(qiv_getNup(printer), 1ul);
    QVERIFY(!qiv_win_getDevModeW(printer));
    qiv_setDuplex(printer, QPrinter::DuplexShortSide);
    qiv_setNup(printer, 4);
    DEVMODEA source;
    qiv_win_setDriverExtraData(printer, &source);
    QCOMPARE(qiv_getDuplex(printer), QPrinter::DuplexNone);
    QCOMPARE(qiv_getNup(printer), 1ul);
    QVERIFY(!qiv_win_set_printer_dc(printer, &source));
}

void TestPrintDriver::deviceModeRules()
{
    DEVMODEW mode;
    uint32_t flags = 0;
    // Without the duplex field nothing is written.
    mode.dmDuplex = 1;
    QVERIFY(!DeviceMode::setDuplex(&mode, QPrinter::DuplexLongSide, flags));
    QCOMPARE(flags, 0u);
    QCOMPARE(DeviceMode::duplex(&mode), QPrinter::DuplexNone);
    mode.dmFields = DeviceMode::duplexField;
    mode.dmOrientation = 2;
    QVERIFY(DeviceMode::setDuplex(&mode, QPrinter::DuplexAuto, flags));
    QCOMPARE(mode.dmDuplex, int16_t(1));
    QCOMPARE(flags, DeviceMode::flagModeChanged);
    mode.dmOrientation = 1;
    QVERIFY(DeviceMode::setDuplex(&mode, QPrinter::DuplexAuto, flags));
    QCOMPARE(DeviceMode::duplex(&mode), QPrinter::DuplexLongSide);
    QVERIFY(DeviceMode::setDuplex(&mode, QPrinter::DuplexShortSide, flags));
    QCOMPARE(DeviceMode::duplex(&mode), QPrinter::DuplexShortSide);

    QCOMPARE(DeviceMode::nup(&mode), 1ul);
    mode.dmFields |= DeviceMode::nupField;
    QVERIFY(DeviceMode::setNup(&mode, 2, flags));
    QCOMPARE(DeviceMode::nup(&mode), 2ul);

    // Driver bytes are copied only between records that carry the same count.
    struct WithExtra
    {
        DEVMODEW mode;
        unsigned char extra[4] = {};
    } target;
    struct SourceWithExtra
    {
        DEVMODEA mode;
        unsigned char extra[4] = { 1, 2, 3, 4 };
    } source;
    target.mode.dmDriverExtra = 4;
    source.mode.dmDriverExtra = 3;
    QVERIFY(!DeviceMode::copyDriverExtra(&target.mode, &source.mode));
    QCOMPARE(target.extra[0], 0);
    source.mode.dmDriverExtra = 4;
    QVERIFY(DeviceMode::copyDriverExtra(&target.mode, &source.mode));
    QCOMPARE(target.extra[3], 4);
}

QTEST_MAIN(TestPrintDriver)
#include "tst_printdriver.moc"
