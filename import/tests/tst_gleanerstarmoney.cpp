#include "datetext.h"
#include "importtesthelpers.h"
#include "yrnimporttarget.h"

#include <QTest>

// Star Money exports through the facade: '|'-separated lines of 21 fields, the first line a header.
class TestGleanerStarMoney : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void realRun();
    void dryRun();
    void wrongFieldCount_data();
    void wrongFieldCount();
    void refusedValueStops();
    void quotedFieldOverLines();
    void strayQuotes_data();
    void strayQuotes();
    void inchMarkInsideAField();
    void fullTable();

private:
    static QByteArray line(const QByteArray& date, const QByteArray& payee, const QByteArray& amount,
        const QByteArray& currency = "EUR", const QByteArrayList& purpose = {});
    // Into a fresh data tree whose booking table takes at most the given number of rows.
    Import::E_ImortFileResult import(
        const QByteArray& content, bool simulate = false, uint16_t maximumRows = UINT16_MAX);

    QTemporaryDir m_folder;
    std::unique_ptr<Node> m_target;
    ImportExternData m_facade;
};

QByteArray TestGleanerStarMoney::line(const QByteArray& date, const QByteArray& payee, const QByteArray& amount,
    const QByteArray& currency, const QByteArrayList& purpose)
{
    QByteArrayList fields { date, payee, amount, currency };
    for (int index = 0; index < 14; ++index)
        fields << purpose.value(index);
    fields << "\"Lastschrift\""
           << "Wohnen"
           << "Miete";
    return fields.join('|') + "\r\n";
}

Import::E_ImortFileResult TestGleanerStarMoney::import(const QByteArray& content, bool simulate, uint16_t maximumRows)
{
    m_target = YRNImportTarget::create();
    ImportTest::table(m_target.get(), "DataSets")->setMaximumRowCount(maximumRows);
    m_facade = ImportExternData();
    const std::string path = ImportTest::writeFile(m_folder, "export.ssx", content);
    return ImportTest::run(m_facade, path, m_target.get(), simulate);
}

void TestGleanerStarMoney::initTestCase()
{
    DateText date(false);
    QVERIFY(date.parse("31.12.2024"));
}

void TestGleanerStarMoney::realRun()
{
    const QByteArray header = line("Datum", "Name", "Betrag", "Waehrung", { "Zweck" });
    const QByteArray first
        = line("01.03.2024", "\"Vermieter \"\"Haus\"\"\"", "-750,00", "EUR", { "\"\"\"Miete \"", "\"M\xE4rz\"\"\"" });
    const QByteArray second = line("02.03.2024", "Bank", "12,5", "USD");
    QCOMPARE(import(header + first + second), Import::eImportDone);
    QCOMPARE(ImportTest::text(m_facade.getErrorMsg()), QString());
    Node* root = m_target.get();
    QCOMPARE(ImportTest::rowCount(root), 2);
    QCOMPARE(ImportTest::cell(root, 1, "Datum"), QStringLiteral("01.03.2024"));
    QCOMPARE(ImportTest::cell(root, 1, "Empfaenger"), QStringLiteral("Vermieter \"Haus\""));
    QCOMPARE(ImportTest::cell(root, 1, "Betrag"), QStringLiteral("-750,00"));
    // The purpose lines are joined, then a pair of quotes around the whole goes.
    QCOMPARE(ImportTest::cell(root, 1, "Verwendungszweck"), QString::fromUtf8("Miete März"));
    QCOMPARE(ImportTest::cell(root, 1, "Buchungstext"), QStringLiteral("Lastschrift"));
    QCOMPARE(ImportTest::cell(root, 1, "Kategorie"), QStringLiteral("Wohnen"));
    QCOMPARE(ImportTest::cell(root, 1, "Unterkategorie"), QStringLiteral("Miete"));
    // The currency is not read.
    QCOMPARE(ImportTest::cell(root, 2, "Betrag"), QStringLiteral("12,50"));
    QCOMPARE(ImportTest::cell(root, 1, "ImportTyp", "Importsessions"), QStringLiteral("0"));
    QCOMPARE(m_facade.getFileExtension(), "ssx");
}

void TestGleanerStarMoney::dryRun()
{
    // The first line is always the header, even when it is a booking.
    const QByteArray content = line("01.03.2024", "Erster", "1,00") + line("5.3.24", "Zweiter", "1.234,5");
    QCOMPARE(import(content, true), Import::eImportSimulated);
    QCOMPARE(ImportTest::rows(m_facade.getLastSimulatedImport()),
        QStringList({ "H:Erster|Wohnen|Miete||Lastschrift|01.03.2024|1,00",
            "Zweiter|Wohnen|Miete||Lastschrift|05.03.2024|1.234,50" }));
    QCOMPARE(m_facade.getLastImportedDataSetsCount(), 1);
    QCOMPARE(ImportTest::rowCount(m_target.get()), 0);
}

void TestGleanerStarMoney::wrongFieldCount_data()
{
    QTest::addColumn<QByteArray>("badLine");
    QTest::addColumn<int>("found");
    QTest::newRow("20 fields") << QByteArray("a|").repeated(19) + "a\n" << 20;
    QTest::newRow("22 fields") << QByteArray("a|").repeated(21) + "a\n" << 22;
    QTest::newRow("many fields") << QByteArray("a|").repeated(80) + "a\n" << 22;
}

void TestGleanerStarMoney::wrongFieldCount()
{
    QFETCH(QByteArray, badLine);
    QFETCH(int, found);
    const QByteArray content = line("Datum", "Name", "Betrag") + line("01.03.2024", "Gut", "1,00") + "\n" + badLine
        + line("02.03.2024", "Danach", "2,00");
    QCOMPARE(import(content), Import::eImportFailed);
    QCOMPARE(ImportTest::text(m_facade.getErrorMsg()),
        QStringLiteral("Fehler beim Analysieren der Daten aus der Importdatei.\nZeile 4: Erwartete Werte:21    "
                       "Vorhandene Werte %1")
            .arg(found));
    QCOMPARE(ImportTest::rowCount(m_target.get()), 1);
    QCOMPARE(ImportTest::cell(m_target.get(), 1, "Empfaenger"), QStringLiteral("Gut"));
}

void TestGleanerStarMoney::refusedValueStops()
{
    const QByteArray tooLong(int(YRNImportTarget::maximumTextLength) + 1, 'z');
    const QByteArray content
        = line("Datum", "Name", "Betrag") + line("01.03.2024", tooLong, "1,00") + line("02.03.2024", "Danach", "2,00");
    QCOMPARE(import(content), Import::eImportFailed);
    QCOMPARE(ImportTest::text(m_facade.getErrorMsg()),
        "Fehler beim Analysieren der Daten aus der Importdatei.<br>Zeile 2: " + QString::fromLatin1(tooLong) + "<br>");
    QCOMPARE(ImportTest::rowCount(m_target.get()), 0);
}

void TestGleanerStarMoney::quotedFieldOverLines()
{
    const QByteArray content = line("Datum", "Name", "Betrag")
        + line("01.03.2024", "\"Stadtwerke\r\nAbt. Strom\"", "-50,00", "EUR", { "Abschlag" })
        + line("02.03.2024", "Danach", "12,00-");
    QCOMPARE(import(content), Import::eImportDone);
    QCOMPARE(ImportTest::text(m_facade.getErrorMsg()), QString());
    QCOMPARE(ImportTest::rowCount(m_target.get()), 2);
    QCOMPARE(ImportTest::cell(m_target.get(), 1, "Empfaenger"), QStringLiteral("Stadtwerke\nAbt. Strom"));
    QCOMPARE(ImportTest::cell(m_target.get(), 1, "Verwendungszweck"), QStringLiteral("Abschlag"));
    QCOMPARE(ImportTest::cell(m_target.get(), 2, "Betrag"), QStringLiteral("-12,00"));
}

void TestGleanerStarMoney::strayQuotes_data()
{
    QTest::addColumn<QByteArray>("badLine");
    QTest::addColumn<QString>("message");
    // A field that begins with a quote and is closed only by the quote before a later delimiter
    // (that of the quoted booking text) stays on its line and takes the fields up to there.
    QTest::newRow("quote opened at a field's start")
        << line("02.03.2024", "\"Stadtwerke", "-50,00")
        << QStringLiteral("Fehler beim Analysieren der Daten aus der Importdatei.\nZeile 3: Erwartete Werte:21    "
                          "Vorhandene Werte 4");
    // Never closed on its line, it goes on over the line end up to the quoted booking text of the
    // next line, which the splitter reads otherwise: the line where it opened is refused.
    QTest::newRow("quote never closed") << "02.03.2024|\"Stadtwerke|-50,00|EUR" + QByteArray(17, '|')
            + "\r\n" << QString::fromUtf8("(Zeile 3):Ein Anführungszeichen in der Zeile wird nicht geschlossen.\n");
}

void TestGleanerStarMoney::strayQuotes()
{
    // As any other refused line of these files, the line stops the run; the bookings before it stay.
    QFETCH(QByteArray, badLine);
    QFETCH(QString, message);
    const QByteArray content = line("Datum", "Name", "Betrag") + line("01.03.2024", "Gut", "1,00") + badLine
        + line("03.03.2024", "Danach", "2,00") + line("04.03.2024", "Zuletzt", "3,00");
    QCOMPARE(import(content), Import::eImportFailed);
    QCOMPARE(ImportTest::text(m_facade.getErrorMsg()), message);
    QCOMPARE(ImportTest::rowCount(m_target.get()), 1);
    QCOMPARE(ImportTest::cell(m_target.get(), 1, "Empfaenger"), QStringLiteral("Gut"));
}

void TestGleanerStarMoney::inchMarkInsideAField()
{
    // A quote inside a field that began otherwise is a character of it: the delimiters after it
    // still part the fields, and the line is booked as written.
    const QByteArray content = line("Datum", "Name", "Betrag") + line("01.03.2024", "Gut", "1,00")
        + line("02.03.2024", "Versand", "-199,00", "EUR", { "Monitor 27\" Zoll" })
        + line("03.03.2024", "Danach", "2,00");
    QCOMPARE(import(content), Import::eImportDone);
    QCOMPARE(ImportTest::text(m_facade.getErrorMsg()), QString());
    QCOMPARE(ImportTest::rowCount(m_target.get()), 3);
    QCOMPARE(ImportTest::cell(m_target.get(), 2, "Verwendungszweck"), QStringLiteral("Monitor 27\" Zoll"));
    QCOMPARE(ImportTest::cell(m_target.get(), 2, "Betrag"), QStringLiteral("-199,00"));
    QCOMPARE(ImportTest::cell(m_target.get(), 3, "Empfaenger"), QStringLiteral("Danach"));
}

void TestGleanerStarMoney::fullTable()
{
    const QByteArray content = line("Datum", "Name", "Betrag") + line("01.03.2024", "Eins", "1,00")
        + line("02.03.2024", "Zwei", "2,00") + line("03.03.2024", "Drei", "3,00");
    QCOMPARE(import(content, false, 1), Import::eImportFailed);
    QCOMPARE(ImportTest::text(m_facade.getErrorMsg()),
        QString::fromUtf8("Die Buchungstabelle ist mit 1 Buchung voll: 2 Buchungen der Importdatei wurden nicht "
                          "übernommen."));
    QCOMPARE(ImportTest::rowCount(m_target.get()), 1);
    QCOMPARE(ImportTest::cell(m_target.get(), 1, "Empfaenger"), QStringLiteral("Eins"));
    QCOMPARE(m_facade.getLastImportedDataSetsCount(), 1);
}

QTEST_GUILESS_MAIN(TestGleanerStarMoney)
#include "tst_gleanerstarmoney.moc"
