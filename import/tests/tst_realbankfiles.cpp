/*
 * Pushes whole import files through ImportExternData, or in the last test through a CSV reader
 * itself, and compares the status, the stored rows and the error text with fixed expectations.
 * Each test builds its own target tree and a new importer per run, so neither rows nor messages of
 * one run can satisfy the checks of another. The order of day and month is the exception: DateText
 * keeps it in a static, and two tests check how that state behaves. The two helper classes near
 * the end replace the opened file by a device that fails partway.
 */
#include "datetext.h"
#include "gleanercsv.h"
#include "importinputparams.h"
#include "importtesthelpers.h"
#include "yrnimporttarget.h"

#include <QBuffer>
#include <QTest>

// Bank files as banks and finance tools write them: text before the header row and a balance line
// after the bookings, quoted amounts with commas, CR CR LF line ends, year-first dates, QIF files
// with account blocks, price lists and splits, a file that cannot be read to its end. Every run
// learns the order of day and month from its own file.
class TestRealBankFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dateOrderPerRun();
    void refusedRows();
    void wrongDelimiter();
    void quotedCommasAndDoubleCarriageReturns();
    void yearFirstDates();
    void qifSectionsWithoutBookings();
    void lineNumbersOfRefusedValues();
    void longBookingTexts();
    void readErrorMidway();

private:
    static ColumnAssignment bankColumns();
    static std::string fixture(const char* name);
};

ColumnAssignment TestRealBankFiles::bankColumns()
{
    // Positions count from 0 and must match the column order of girokonto-export.csv, the one file
    // this assignment is used with.
    return ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eEmpfaenger }, { 2, Import::eVerwendungszweck },
        { 3, Import::eBetrag } });
}

std::string TestRealBankFiles::fixture(const char* name)
{
    return StringFunctions::toCp1252(ImportTest::fixturePath(QString::fromLatin1(name)));
}

void TestRealBankFiles::dateOrderPerRun()
{
    // German, then US, then German again: no file changes how the next one is read.
    for (int round = 0; round < 2; ++round) {
        // A new target per round keeps the expected counts at 3 and 2; with a shared one the rows
        // of both rounds would add up.
        auto target = YRNImportTarget::create();
        ImportExternData csv;
        ColumnAssignment columns = bankColumns();
        QCOMPARE(ImportTest::run(csv, fixture("girokonto-export.csv"), target.get(), false, ';', &columns, true),
            Import::eImportDone);
        QCOMPARE(ImportTest::rowCount(target.get()), 3);
        // 11.12.2025 can be read in both orders. If the month-first order of the QIF file survived
        // into the second round, this cell could turn into 12.11.2025, while 17.12.2025 has only
        // one reading.
        QCOMPARE(ImportTest::cell(target.get(), 1, "Datum"), QStringLiteral("11.12.2025"));
        QCOMPARE(ImportTest::cell(target.get(), 2, "Datum"), QStringLiteral("17.12.2025"));
        QCOMPARE(ImportTest::cell(target.get(), 3, "Datum"), QStringLiteral("01.12.2025"));

        auto qifTarget = YRNImportTarget::create();
        ImportExternData qif;
        QCOMPARE(ImportTest::run(qif, fixture("us-dated.qif"), qifTarget.get(), false), Import::eImportDone);
        QCOMPARE(ImportTest::text(qif.getErrorMsg()), QString());
        QCOMPARE(ImportTest::rowCount(qifTarget.get()), 2);
        QCOMPARE(ImportTest::cell(qifTarget.get(), 1, "Datum"), QStringLiteral("19.12.2018"));
        // The counterpart for the QIF file: 02.01.2019 is a valid date either way round, so it
        // comes out right only if this run took its order from its own file and not from the
        // German one before it.
        QCOMPARE(ImportTest::cell(qifTarget.get(), 2, "Datum"), QStringLiteral("02.01.2019"));
        QCOMPARE(ImportTest::cell(qifTarget.get(), 2, "Betrag"), QStringLiteral("1.200,00"));
    }
}

void TestRealBankFiles::refusedRows()
{
    // Lines before the column titles, a booking without an amount and the balance line are refused,
    // each with its own file line; the titles are the header, and the bookings are imported.
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns = bankColumns();
    // Refused rows do not make the run fail: it still ends with eImportDone as long as bookings
    // remain.
    QCOMPARE(ImportTest::run(facade, fixture("girokonto-export.csv"), target.get(), false, ';', &columns, true),
        Import::eImportDone);
    const QString errors = ImportTest::text(facade.getErrorMsg());
    QVERIFY2(errors.startsWith("Fehler beim Analysieren der Daten aus der Importdatei.<br>"), qPrintable(errors));
    QStringList refused;
    // The first piece is the general heading, so mid(1) drops it. From each other piece the text
    // before the first colon is kept, which gives "Zeile 11" even though that message quotes a
    // value containing a colon.
    for (const QString& line : errors.split("<br>", Qt::SkipEmptyParts).mid(1))
        refused << line.section(QLatin1Char(':'), 0, 0);
    QCOMPARE(refused, QStringList({ "Zeile 1", "Zeile 2", "Zeile 3", "Zeile 9", "Zeile 11" }));
    QVERIFY(errors.contains(QString::fromUtf8("Zeile 9: kein gültiger Betrag \"\", die Zeile wird nicht übernommen.")));
    QVERIFY(errors.contains(QString::fromUtf8("Zeile 11: kein gültiges Datum \"Kontostand vom 19.12.2025:\"")));
    QCOMPARE(facade.getLastImportedDataSetsCount(), 3);
    Node* root = target.get();
    QCOMPARE(ImportTest::rowCount(root), 3);
    // The name contains the delimiter of this file and the purpose below contains quotes, so both
    // cells show that quoted fields are neither split nor stripped of their inner quotes.
    QCOMPARE(ImportTest::cell(root, 2, "Empfaenger"), QString::fromUtf8("Müller; Hans"));
    QCOMPARE(ImportTest::cell(root, 2, "Verwendungszweck"), QStringLiteral("Miete \"Dezember\""));
    QCOMPARE(ImportTest::cell(root, 3, "Betrag"), QStringLiteral("2.500,00"));

    // The dry run shows what the real run would book.
    ImportExternData dry;
    // This has to follow the real run, because its messages are compared with the errors collected
    // there. The simulated rows are counted in the record set, as the target already holds the
    // three booked ones.
    QCOMPARE(ImportTest::run(dry, fixture("girokonto-export.csv"), target.get(), true, ';', &columns, true),
        Import::eImportSimulated);
    QCOMPARE(dry.getLastSimulatedImport().getRowCount(), 3);
    QCOMPARE(ImportTest::text(dry.getErrorMsg()), errors);
}

void TestRealBankFiles::wrongDelimiter()
{
    // Both modes must fail alike, so that a dry run does not promise bookings the real run cannot
    // deliver.
    for (const bool simulate : { false, true }) {
        auto target = YRNImportTarget::create();
        ImportExternData facade;
        ColumnAssignment columns = bankColumns();
        QCOMPARE(ImportTest::run(facade, fixture("girokonto-export.csv"), target.get(), simulate, ',', &columns, true),
            Import::eImportFailed);
        QVERIFY(ImportTest::text(facade.getErrorMsg())
                    .endsWith(
                        QString::fromUtf8("<br>Die Importdatei enthält keine Buchung, die übernommen werden konnte.")));
        QCOMPARE(ImportTest::rowCount(target.get()), 0);
        // A failed run must not leave a session entry behind either, not just no bookings.
        QCOMPARE(ImportTest::rowCount(target.get(), "Importsessions"), 0);
    }
}

void TestRealBankFiles::quotedCommasAndDoubleCarriageReturns()
{
    auto target = YRNImportTarget::create();
    ImportExternData dry;
    // With the wrong delimiter and no column assignment the run ends with eImportNotAssigned, yet
    // it still has to find out that a comma fits better.
    QCOMPARE(ImportTest::run(dry, fixture("paypal-export.csv"), target.get(), true, ';', nullptr, true),
        Import::eImportNotAssigned);
    QCOMPARE(dry.getBestDelimiter(), ',');

    ImportExternData preview;
    QCOMPARE(ImportTest::run(preview, fixture("paypal-export.csv"), target.get(), true, ',', nullptr, true),
        Import::eImportNotAssigned);
    const ImportRecordSet& records = preview.getLastSimulatedImport();
    // Ten columns mean that the commas inside quoted amounts did not split them; otherwise Netto
    // would not be found at index 9, the last one.
    QCOMPARE(records.getColumnCount(), 10);
    QCOMPARE(records.getRowCount(), 3);
    QCOMPARE(ImportTest::text(records.getHeader(9)), QStringLiteral("Netto"));
    // Row and column count from 0 here, while ImportTest::cell counts rows from 1.
    QCOMPARE(ImportTest::text(records.getValue(0, 9)), QStringLiteral("-100,00"));

    ColumnAssignment columns
        = ImportTest::assignment({ { 0, Import::eDatum }, { 3, Import::eEmpfaenger }, { 9, Import::eBetrag } });
    ImportExternData real;
    QCOMPARE(ImportTest::run(real, fixture("paypal-export.csv"), target.get(), false, ',', &columns, true),
        Import::eImportDone);
    QCOMPARE(ImportTest::text(real.getErrorMsg()), QString());
    QCOMPARE(ImportTest::rowCount(target.get()), 3);
    QCOMPARE(ImportTest::cell(target.get(), 2, "Betrag"), QStringLiteral("-1.234,91"));
    QCOMPARE(ImportTest::cell(target.get(), 3, "Datum"), QStringLiteral("08.12.2025"));
}

void TestRealBankFiles::yearFirstDates()
{
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eEmpfaenger }, { 2, Import::eBetrag } });
    QCOMPARE(
        ImportTest::run(facade, fixture("year-first.csv"), target.get(), false, ';', &columns), Import::eImportDone);
    QCOMPARE(ImportTest::text(facade.getErrorMsg()), QString());
    QCOMPARE(ImportTest::cell(target.get(), 1, "Datum"), QStringLiteral("06.12.2018"));
    QCOMPARE(ImportTest::cell(target.get(), 2, "Datum"), QStringLiteral("19.04.2019"));
    // A year-first date teaches nothing: the next date of the file is still read day first.
    DateText::resetDateOrder();
    DateText date(false);
    QVERIFY(date.parse("2018-12-06"));
    // The order was reset just before the parse, so any value other than OrderUnknown could only
    // come from this date.
    QCOMPARE(DateText::s_DateOrder, int(DateText::OrderUnknown));
    QCOMPARE(date.toText(), std::string("2018-12-06"));
}

void TestRealBankFiles::qifSectionsWithoutBookings()
{
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    QCOMPARE(ImportTest::run(facade, fixture("portfolio.qif"), target.get(), false), Import::eImportDone);
    // Skipped sections are reported with their file line but do not count as a failure. These
    // messages end in CR LF, unlike the ones joined by <br> in the CSV tests.
    QCOMPARE(ImportTest::text(facade.getErrorMsg()),
        QString::fromUtf8("(Zeile 27):Abschnitt !Type:Security enthält keine Buchungen und wird übersprungen\r\n"
                          "(Zeile 32):Abschnitt !Type:Prices enthält keine Buchungen und wird übersprungen\r\n"));
    Node* root = target.get();
    QCOMPARE(ImportTest::rowCount(root), 3);
    // The split's date does not replace the booking's; the account name reaches no booking.
    QCOMPARE(ImportTest::cell(root, 1, "Datum"), QStringLiteral("19.12.2018"));
    QCOMPARE(ImportTest::cell(root, 1, "Betrag"), QStringLiteral("-100,00"));
    QCOMPARE(ImportTest::cell(root, 1, "Buchungstext"), QString());
    QCOMPARE(ImportTest::cell(root, 1, "Unterkategorie"), QStringLiteral("Versicherungen"));
    QCOMPARE(ImportTest::cell(root, 2, "Empfaenger"), QStringLiteral("Erstattung"));
    QCOMPARE(ImportTest::cell(root, 2, "Datum"), QStringLiteral("21.12.2018"));
    // A booking without an amount keeps it empty instead of 0,00.
    QCOMPARE(ImportTest::cell(root, 3, "Empfaenger"), QStringLiteral("Kiosk"));
    QCOMPARE(ImportTest::cell(root, 3, "Kategorie"), QStringLiteral("Bankkonten"));
    // getNodeAt counts from 0, so index 2 is the Kiosk row that cell addresses as 3. The node is
    // asked directly because the check is about whether a value exists, not about its text.
    QVERIFY(!target->getNode("DataSets")->getNodeAt(2)->get("Betrag").valid());
}

void TestRealBankFiles::lineNumbersOfRefusedValues()
{
    // Refused values name the file line of their booking, blank lines counted.
    QTemporaryDir folder;
    // One character above the limit is the shortest text that must be refused.
    const QByteArray tooLong(int(YRNImportTarget::maximumTextLength) + 1, 'x');
    const std::string path = ImportTest::writeFile(
        folder, "refused.csv", "a;1\nb;2\n\nc;3\nd;4\n" + tooLong + ";6\n" + tooLong + ";7\n" + tooLong + ";8\n");
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns = ImportTest::assignment({ { 0, Import::eEmpfaenger }, { 1, Import::eBetrag } });
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns), Import::eImportDone);
    const QString errors = ImportTest::text(facade.getErrorMsg());
    QVERIFY2(errors.contains("<br>Zeile 6: xxx") && errors.contains("<br>Zeile 7: xxx")
            && errors.contains("<br>Zeile 8: xxx"),
        qPrintable(errors.left(200)));
    QCOMPARE(ImportTest::rowCount(target.get()), 4);
}

void TestRealBankFiles::longBookingTexts()
{
    QTemporaryDir folder;
    // 17 characters plus 700 make a text of 717, which must arrive uncut and without a message.
    const QByteArray purpose = "SEPA-Lastschrift " + QByteArray(700, 'p');
    const std::string path = ImportTest::writeFile(folder, "lang.csv", "01.12.2025;" + purpose + ";-5,00\n");
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eBuchungstext }, { 2, Import::eBetrag } });
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns), Import::eImportDone);
    QCOMPARE(ImportTest::text(facade.getErrorMsg()), QString());
    QCOMPARE(ImportTest::cell(target.get(), 1, "Buchungstext"), QString::fromLatin1(purpose));
}

namespace {

// A device that answers a read error once the first bytes were read, as a failing disk does.
class FailingDevice : public QBuffer
{
public:
    FailingDevice(const QByteArray& content, qint64 failAt)
        : m_failAt(failAt)
    {
        // QBuffer takes new data only while it is closed, so the content is set before anyone
        // opens the device.
        setData(content);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Up to m_failAt bytes are delivered normally, with the last read cut short at that
        // offset; the next one gets -1, which QIODevice treats as an error.
        if (pos() >= m_failAt)
            return -1;
        return QBuffer::readData(data, qMin(maxSize, m_failAt - pos()));
    }

private:
    qint64 m_failAt;
};

// Hands the reader a failing device in place of the file, whatever path it is given.
class UnreadableCsv : public GleanerCSV
{
protected:
    std::unique_ptr<QIODevice> openFile(const QString& /*path*/) override
    {
        // Each line is 15 bytes long, so failing at 30 delivers exactly two complete bookings and
        // breaks off before the third.
        auto device
            = std::make_unique<FailingDevice>(QByteArray("01.12.2025;a;1\n02.12.2025;b;2\n03.12.2025;c;3\n"), 30);
        if (!device->open(QIODevice::ReadOnly))
            return nullptr;
        return device;
    }
};

} // namespace

void TestRealBankFiles::readErrorMidway()
{
    QTemporaryDir folder;
    auto target = YRNImportTarget::create();
    // The reader is driven directly, since the replaced openFile only takes effect on this very
    // object.
    UnreadableCsv reader;
    reader.setColumnAssignment(
        ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eEmpfaenger }, { 2, Import::eBetrag } }));
    reader.setDelimiter(';');
    ImportInputParams params;
    params.m_FileName = ImportTest::writeFile(folder, "kaputt.csv", "wird nicht gelesen\n");
    params.m_TargetNode = target.get();
    // Two bookings were read completely, yet the whole import must fail, and the row count below
    // shows that none of them was stored.
    QCOMPARE(reader.importFile(params), int(Import::eImportFailed));
    QCOMPARE(ImportTest::text(reader.getErrorMessage()),
        QString::fromUtf8("(Zeile 3):Die Importdatei konnte nicht vollständig gelesen werden.\n"));
    QCOMPARE(ImportTest::rowCount(target.get()), 0);
}

// Runs on a QCoreApplication without a GUI. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRealBankFiles)
#include "tst_realbankfiles.moc"
