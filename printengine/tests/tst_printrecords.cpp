/*
 * Builds the value types that cross the library's boundary, changes them and reads them back
 * through getters, conversions and comparisons. Where one rule needs several inputs, a slot ending
 * in _data fills a table, and the slot without that ending runs once per row and fetches the
 * columns by name. Many checks pin numbers, such as defaults and the -1 for an open end, because
 * callers on the other side see the values themselves. The last test also sends an event through
 * QVariant and a slot called by name, which works only while the type is known to Qt's meta-object
 * system. The slots share no state, so their order does not matter.
 */
#include "displayoptions.h"
#include "printengineevents.h"
#include "printjobdata.h"
#include "printrecords.h"
#include "renderunit.h"

#include <QObject>
#include <QPrinter>
#include <QTest>
#include <QVariant>

#include <cstring>
#include <memory>

using namespace PeQt;

namespace {

// Takes a hover event through the meta-object system, as the preview's host does.
class HoverReceiver : public QObject
{
    Q_OBJECT
public:
    QString received;
    uint64_t value = 0;
public Q_SLOTS:
    // The parameter is written with its namespace because moc records the type as spelled, and the
    // call by name in events() looks for exactly that spelling.
    void onClickHoverItem(const PeQt::PrintEngineHoverEvent& evt)
    {
        received = evt.text();
        value = evt.value();
    }
};

} // namespace

// The value records at the library boundary: render units, jobs, options, print records, events.
class TestPrintRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renderUnitDefaults();
    void renderUnitEquality_data();
    void renderUnitEquality();
    void printJobData();
    void displayOptionDefaults();
    void optionsFromRecord();
    void displayOptionEquality_data();
    void displayOptionEquality();
    void jobOptionSetters();
    void resultAndDocumentParts();
    void printRange_data();
    void printRange();
    void settingsRecords();
    void events();
};

void TestPrintRecords::renderUnitDefaults()
{
    const RenderUnitContext context;
    QCOMPARE(int(context.getPerson()), 255);
    QCOMPARE(context.getFormNum(), -1);
    QVERIFY(context.getContextNodeName().isEmpty());
    // Naming a person alone also selects form number 1, while a context made without arguments has
    // -1.
    QCOMPARE(RenderUnitContext(RenderUnitContext::Person1).getFormNum(), 1);

    const RenderUnit unit(context, QStringLiteral("a.frb"), QStringLiteral("Anlage"));
    QCOMPARE(unit.getStartPage(), RenderUnit::FIRST_PAGE);
    // The same value as LAST_PAGE below: the unit runs to the end of its document.
    QCOMPARE(unit.getEndPage(), -1);
    QCOMPARE(unit.adjustment(), QPoint(0, 0));
    QCOMPARE(unit.docPageNum(), -1);
    QCOMPARE(unit.formPageNum(), RenderUnit::INVALID_PAGE_NUM);
    QVERIFY(!unit.isFirstUnitInPrintJob());
    QCOMPARE(RenderUnit::LAST_PAGE, -1);
}

void TestPrintRecords::renderUnitEquality_data()
{
    // The number picks a case of the switch in renderUnitEquality(). A new row needs a case there,
    // or the two units stay equal.
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << 0 << true;
    QTest::newRow("person") << 1 << false;
    QTest::newRow("context node") << 2 << false;
    QTest::newRow("file") << 3 << false;
    QTest::newRow("display name") << 4 << false;
    QTest::newRow("end page") << 5 << false;
    QTest::newRow("adjustment y") << 6 << false;
    QTest::newRow("doc page") << 7 << false;
    QTest::newRow("form page") << 8 << false;
    QTest::newRow("first unit") << 9 << false;
}

void TestPrintRecords::renderUnitEquality()
{
    QFETCH(int, change);
    QFETCH(bool, equal);
    const RenderUnitContext context(RenderUnitContext::Person0, 3, QStringLiteral("Kind1"));
    RenderUnit first(context, QStringLiteral("a.frb"), QStringLiteral("Anlage"));
    first.setAdjustment(QPoint(2, 3));
    RenderUnit second = first;
    // The value 0 matches no case and leaves the plain copy, which must be equal.
    switch (change) {
    case 1:
        second = RenderUnit(RenderUnitContext(RenderUnitContext::Person1, 3, QStringLiteral("Kind1")),
            QStringLiteral("a.frb"), QStringLiteral("Anlage"));
        // A rebuilt unit starts with the adjustment (0, 0). Setting (2, 3) again leaves the person
        // as the one difference; the cases up to 4 do the same.
        second.setAdjustment(QPoint(2, 3));
        break;
    case 2:
        second = RenderUnit(RenderUnitContext(RenderUnitContext::Person0, 3, QStringLiteral("Kind2")),
            QStringLiteral("a.frb"), QStringLiteral("Anlage"));
        second.setAdjustment(QPoint(2, 3));
        break;
    case 3:
        second = RenderUnit(context, QStringLiteral("b.frb"), QStringLiteral("Anlage"));
        second.setAdjustment(QPoint(2, 3));
        break;
    case 4:
        second = RenderUnit(context, QStringLiteral("a.frb"), QStringLiteral("Anlage N"));
        second.setAdjustment(QPoint(2, 3));
        break;
    case 5:
        second.setPageRange(1, 4);
        break;
    case 6:
        second.setAdjustment(QPoint(2, 4));
        break;
    case 7:
        second.setDocPageNum(2);
        break;
    case 8:
        second.setFormPageNum(2);
        break;
    case 9:
        second.setIsFirstUnit(true);
        break;
    }
    QCOMPARE(first == second, equal);
    // The meta type compares with the same equality.
    QCOMPARE(QVariant::fromValue(first) == QVariant::fromValue(second), equal);
    const QVariant stored = QVariant::fromValue(second);
    QVERIFY(*static_cast<const RenderUnit*>(stored.constData()) == second);
}

void TestPrintRecords::printJobData()
{
    PrintJobData job;
    // Clearing an empty job is allowed and leaves it empty.
    job.clear();
    QCOMPARE(job.size(), size_t(0));
    const RenderUnit unit(RenderUnitContext(), QStringLiteral("a.frb"), QString());
    // The same unit three times: a job keeps duplicates and their number.
    for (int count = 0; count < 3; ++count)
        job.append(unit);
    job.setA3Print(true);
    QCOMPARE(job.size(), size_t(3));
    PrintJobData copy(job);
    QVERIFY(copy.isA3Print());
    // The same address means that copying a job shares the list's data instead of duplicating the
    // units. constData() is needed, as it does not detach the list.
    QCOMPARE(copy.getRenderUnitList().constData(), job.getRenderUnitList().constData());
    // Changing the copy must separate it from the original, which still has its three units.
    copy.clear();
    QCOMPARE(job.size(), size_t(3));
    QVERIFY(!PrintJobData().isA3Print());
}

void TestPrintRecords::displayOptionDefaults()
{
    const DisplayOptions display;
    QVERIFY(display.highlightHoverItems());
    QCOMPARE(int(display.imageMode()), 2);
    QVERIFY(!display.renderForPrinter());
    QVERIFY(!display.printer());

    // The device type alone decides several options: an RTF job renders as bitmap, for the printer
    // and without highlighting, though none of this is passed.
    const PrintJobOptions rtf(PrintJobOptions::RtfFile, QStringLiteral("/tmp/a.rtf"));
    QVERIFY(rtf.renderAsBitmap());
    QVERIFY(rtf.renderForPrinter());
    QCOMPARE(int(rtf.imageMode()), 0);
    QVERIFY(!rtf.highlightHoverItems());
    QCOMPARE(rtf.exportFileName(), QStringLiteral("/tmp/a.rtf"));
    QCOMPARE(int(rtf.outputDevice()), 2);
    QCOMPARE(int(rtf.pageSelection()), 2);
    QCOMPARE(rtf.endPage(), -1);
    // Rendering as bitmap belongs to the RTF device and not to every job that ends in a file.
    QVERIFY(!PrintJobOptions(PrintJobOptions::PrinterFile, QString()).renderAsBitmap());

    const PrintJobOptions job(true, true, false, LayoutEngineOptions::Images, true);
    QVERIFY(job.renderForPrinter());
    QVERIFY(!job.highlightHoverItems());
    QVERIFY(job.PrintFormTextAlwaysInBlack());
    QVERIFY(job.BoldFontInForm());
    QVERIFY(job.fillGridBox());
    QCOMPARE(int(job.imageMode()), 1);
}

void TestPrintRecords::optionsFromRecord()
{
    // The record is filled by byte position and not by member name, so a shifted layout fails
    // here. Bytes left at 0 read as options that are off.
    unsigned char bytes[16] = {};
    bytes[0] = 1; // image mode 1
    bytes[5] = 1;
    bytes[7] = 0;
    bytes[8] = 1;
    bytes[9] = 1;
    FrbOptionsInfo info;
    // Copies as many bytes as the record has, so it must stay trivially copyable and no larger
    // than the 16 bytes of the array.
    std::memcpy(&info, bytes, sizeof info);
    const DisplayOptions display(info);
    QCOMPARE(int(display.imageMode()), 1);
    QVERIFY(display.PrintFormTextAlwaysInBlack());
    QVERIFY(!display.BoldFontInForm());
    QVERIFY(!display.highlightHoverItems());
    QVERIFY(display.renderAsBitmap());
    QVERIFY(display.fillGridBox());
    QVERIFY(!display.renderForPrinter());
    const PrintJobOptions job(info);
    // The same record read as job options still has no printer, so rendering for the printer stays
    // off.
    QVERIFY(!job.renderForPrinter());
    QCOMPARE(int(job.outputDevice()), 0);
}

void TestPrintRecords::displayOptionEquality_data()
{
    QTest::addColumn<bool>("leftForPrinter");
    QTest::addColumn<bool>("bitmapDiffers");
    QTest::addColumn<bool>("highlightDiffers");
    QTest::addColumn<bool>("equal");
    // The equality is not a comparison field by field. A different bitmap flag alone does not
    // count, a different highlight flag alone counts on the screen but not for the printer, and
    // both together count for the printer as well.
    QTest::newRow("bitmap only, screen") << false << true << false << true;
    QTest::newRow("bitmap only, printer") << true << true << false << true;
    QTest::newRow("highlight only, printer") << true << false << true << true;
    QTest::newRow("highlight only, screen") << false << false << true << false;
    QTest::newRow("both, printer") << true << true << true << false;
}

void TestPrintRecords::displayOptionEquality()
{
    QFETCH(bool, leftForPrinter);
    QFETCH(bool, bitmapDiffers);
    QFETCH(bool, highlightDiffers);
    QFETCH(bool, equal);
    const DisplayOptions left(true, false, false, false, leftForPrinter, LayoutEngineOptions::PreviewImages, false);
    // The first argument is the highlight flag and the fourth the bitmap flag. The left side has
    // true and false there, so each column flips one of them on the right.
    const DisplayOptions right(
        !highlightDiffers, false, false, bitmapDiffers, leftForPrinter, LayoutEngineOptions::PreviewImages, false);
    QCOMPARE(left == right, equal);
    const DisplayOptions otherMode(true, false, false, false, leftForPrinter, LayoutEngineOptions::Images, false);
    // A different image mode makes the options unequal in each row, whatever the target is.
    QVERIFY(!(left == otherMode));
}

void TestPrintRecords::jobOptionSetters()
{
    PrintJobOptions job(PrintJobOptions::Printer, QStringLiteral("x.pdf"));
    // Lives on the stack and is handed over by address, so the options must not delete it.
    QPrinter printer;
    job.setPrinter(&printer);
    // Follows from the printer: setting one turns rendering for the printer on, and setting null
    // further down turns it off again.
    QVERIFY(job.renderForPrinter());
    PrintJobOptions copy(job);
    QCOMPARE(copy.printer(), &printer);
    QCOMPARE(copy.exportFileName(), QStringLiteral("x.pdf"));
    job.setPrinter(nullptr);
    QVERIFY(!job.renderForPrinter());
    QVERIFY(!job.printer());
    // Stored as given, even with the end before the start. PrintEngineDocPartQt::setPrintRange()
    // treats such a pair differently, see printRange().
    job.setPageRange(5, 2);
    QCOMPARE(job.startPage(), 5);
    QCOMPARE(job.endPage(), 2);
    job.setFormMargins(QMargins(1, 2, 3, 4));
    QCOMPARE(job.userMarginFormPrint(), QMargins(1, 2, 3, 4));
}

void TestPrintRecords::resultAndDocumentParts()
{
    const FrbPrintResultInfo result;
    QCOMPARE(int(result.getReturnCode()), 3);
    // The conversion to the plain result code gives the same value as the getter.
    QCOMPARE(int(E_FrbPrintResult(result)), 3);
    QCOMPARE(result.getPrintedPagesCount(), 0);

    const PrintEngineDocPartQt empty;
    QCOMPARE(std::string(empty.getFrbFileName()), std::string());
    QCOMPARE(int(empty.getSex()), 0);
    // The suffix matters: QCOMPARE wants the same type on both sides, and the getter returns a
    // long.
    QCOMPARE(empty.getStartPage(), 1L);
    QCOMPARE(empty.getEndPage(), -1L);
    QCOMPARE(empty.getDocPageNum(), -1);
    QCOMPARE(empty.getFormPageNum(), -1);
    // A part made from a file name starts with 255 here, a part made without arguments with 0.
    QCOMPARE(int(PrintEngineDocPartQt("a.frb").getSex()), 255);
    QCOMPARE(int(PrintEngineDocPartQt(nullptr, RenderUnitContext(), SexPerson1).getSex()), 0);

    const PrintEngineDocPartQt first("a.frb", RenderUnitContext(), SexPerson1, "A");
    const PrintEngineDocPartQt second("a.frb", RenderUnitContext(), SexPerson1, "A");
    QVERIFY(first == first);
    // Two parts built from the same values are still unequal, because equality means the same
    // object. A copy is thus not equal to its original, and a search by value finds nothing.
    QVERIFY(!(first == second));
    // The order follows the addresses as well, so it says nothing about the contents.
    QCOMPARE(first < second, &first < &second);

    PrintEngineDocumentQt document("Steuererklärung");
    document.push_back(first);
    document.setA3Print(true);
    // Null leaves the name from the constructor in place, as the copy shows below.
    document.setDocDisplayName(nullptr);
    const PrintEngineDocumentQt copy(document);
    QCOMPARE(copy.size(), size_t(1));
    QVERIFY(copy.isA3Print());
    QCOMPARE(std::string(copy.getDocDisplayName()), std::string("Steuererklärung"));
    // Held through the base type, as a caller passes it on. The cast back to the RTF type works
    // only while the base has a virtual function.
    std::unique_ptr<PrintEngineDependendParam> param = std::make_unique<PrintEngineRtfParam>("/tmp/a.rtf", first);
    QVERIFY(dynamic_cast<PrintEngineRtfParam*>(param.get()));
    QCOMPARE(std::string(dynamic_cast<PrintEngineRtfParam*>(param.get())->doc().getDisplayName()), std::string("A"));
}

void TestPrintRecords::printRange_data()
{
    QTest::addColumn<long>("start");
    QTest::addColumn<long>("end");
    QTest::addColumn<long>("expectedStart");
    QTest::addColumn<long>("expectedEnd");
    // The rows start from the range 2 to 9 set in printRange(). A start of 0 keeps the old start,
    // so 0 and 5 give 2 to 5.
    QTest::newRow("keep start") << 0L << 5L << 2L << 5L;
    // An end before the start is ignored and the old one stays: 3 and 2 give 3 to 9.
    QTest::newRow("end before start") << 3L << 2L << 3L << 9L;
    // -1 is also smaller than the start but means the end of the document, so it is stored.
    QTest::newRow("to the end") << 3L << -1L << 3L << -1L;
}

void TestPrintRecords::printRange()
{
    QFETCH(long, start);
    QFETCH(long, end);
    QFETCH(long, expectedStart);
    QFETCH(long, expectedEnd);
    PrintEngineDocPartQt part("a.frb");
    part.setPrintRange(2, 9);
    part.setPrintRange(start, end);
    QCOMPARE(part.getStartPage(), expectedStart);
    QCOMPARE(part.getEndPage(), expectedEnd);
}

void TestPrintRecords::settingsRecords()
{
    int device = 0;
    // The variable only supplies an address that is not null. The record does not take over the
    // pointers, the page order 1 or the final flag: they read as null, 0 and off. The pages 2 and
    // 7 arrive as passed.
    const FrbPrintDocInfo2Qt info(&device, &device, FrbEvenPages, E_FrbPrintPageOrder(1), 2, 7, true);
    QVERIFY(!info.device);
    QVERIFY(!info.secondDevice);
    QCOMPARE(int(info.pageSelection), 2);
    QCOMPARE(int(info.pageOrder), 0);
    QVERIFY(!info.flag1 && !info.flag2 && !info.flag3);
    QCOMPARE(info.firstPage, 2L);
    QCOMPARE(info.lastPage, 7L);

    FrbPrintSettingsBase settings(FrbOddPages);
    QCOMPARE(int(settings.pageSelection), 2);
    settings.setExportToFile(FrbPrintSettingsBase::PdfFile, "a.pdf");
    QVERIFY(settings.isPrintToPDFEnabled() && !settings.isPrintToRTFEnabled());
    // Choosing one format switches the other off, so at most one of the two is active after these
    // calls.
    settings.setExportToFile(FrbPrintSettingsBase::RtfFile, "a.rtf");
    QVERIFY(!settings.isPrintToPDFEnabled() && settings.isPrintToRTFEnabled());
    settings.setExportToFile(FrbPrintSettingsBase::NoFileExport, "a.rtf");
    QVERIFY(!settings.isPrintToPDFEnabled() && !settings.isPrintToRTFEnabled());
    FrbPrintSettingsBase moved(std::move(settings));
    QCOMPARE(moved.getExportFileName(), std::string("a.rtf"));
    // Read on purpose after the move: the name must have gone over to the new object and not been
    // copied.
    QVERIFY(settings.getExportFileName().empty());

    const std::list<PrintEngineDocumentQt> documents;
    // The record points to the caller's list and holds no copy, so the list has to outlive it.
    QCOMPARE(FrbPrintJobInfo2Qt(&documents).documents, &documents);
    QVERIFY(!FrbPrintDeviceInfoQt(&device).device);
    // Differs from RenderUnitContext, whose default form number is -1.
    QCOMPARE(FrbContext().getFormNum(), 1);
    QCOMPARE(FrbContext(4, "Kind").getContextNodeName(), std::string("Kind"));
}

void TestPrintRecords::events()
{
    // The value needs all 64 bits. Cut to 32 bits on the way it would arrive as 0x55667788.
    const PrintEngineHoverEvent hover(0x1122334455667788ULL, QStringLiteral("Zeile 12"));
    const QVariant variant = QVariant::fromValue(hover);
    // Finding the type by its name requires that it was registered under exactly this spelling;
    // otherwise fromName() gives an invalid type.
    QCOMPARE(QMetaType::fromName("PeQt::PrintEngineHoverEvent"), QMetaType::fromType<PrintEngineHoverEvent>());
    const PrintEngineHoverEvent copy = *static_cast<const PrintEngineHoverEvent*>(variant.constData());
    QCOMPARE(copy.value(), 0x1122334455667788ULL);
    QCOMPARE(copy.text(), QStringLiteral("Zeile 12"));
    QCOMPARE(PrintEnginePagehangeEvent(3, 10).page(), 3);
    QCOMPARE(PrintEnginePagehangeEvent(3, 10).pageCount(), 10);
    // A negative number is passed on unchanged; the event does not clamp it to a percentage.
    QCOMPARE(PrintEngineZoomChangeEvent(-2).zoomFactor(), -2);
    QCOMPARE(PrintEngineDebugInfoEvent(QStringLiteral("a.frs"), 9).line(), 9);

    // Destroyed through the base, the derived strings are released (checked by the sanitizer).
    std::unique_ptr<PrintEngineEvent> event
        = std::make_unique<PrintEngineMessageEvent>(QStringLiteral("Eine längere Meldung, die Speicher braucht"));
    event.reset();

    HoverReceiver receiver;
    // The slot is looked up at run time, so a name or type that does not match makes the call
    // return false. Both objects live in this thread, so the slot has run when the call returns.
    QVERIFY(QMetaObject::invokeMethod(&receiver, "onClickHoverItem", Q_ARG(PeQt::PrintEngineHoverEvent, hover)));
    QCOMPARE(receiver.received, QStringLiteral("Zeile 12"));
    QCOMPARE(receiver.value, 0x1122334455667788ULL);
}

// Creates the application object first, which the QPrinter in jobOptionSetters() needs.
QTEST_MAIN(TestPrintRecords)
#include "tst_printrecords.moc"
