/*
 * Feeds short QIF texts to the import facade and compares what comes out: the result code, the
 * message, the rows in the data tree or the table of a dry run. The tests go through import(),
 * which replaces m_target and m_facade, writes the text to a file and runs it; the checks then
 * read those two members. Data functions supply the texts for the tests of the same name. The date
 * order is kept outside both members, in DateText::s_DateOrder, so replacing them does not reset
 * it.
 */
#include "datetext.h"
#include "importtesthelpers.h"
#include "yrnimporttarget.h"

#include <QTest>

// QIF files through the facade. QIF writes dates month first, so the process learns that order.
class TestGleanerQif : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order of declaration and pairs a slot with its _data
    // function by name, so both must be renamed together.
    void bankRecord();
    void dryRun();
    void stops_data();
    void stops();
    void laterAmountWins();
    void investmentDescription();
    void categoryBudget();
    void skippedSection();
    void headerWithBlanks();
    void unknownCode();
    void monthFirstOption_data();
    void monthFirstOption();
    void fullTable();

private:
    // Into a fresh data tree whose booking table takes at most the given number of rows.
    Import::E_ImortFileResult import(
        const QByteArray& content, bool simulate = false, uint16_t maximumRows = UINT16_MAX);

    QTemporaryDir m_folder;
    std::unique_ptr<Node> m_target;
    ImportExternData m_facade;
};

Import::E_ImortFileResult TestGleanerQif::import(const QByteArray& content, bool simulate, uint16_t maximumRows)
{
    // The old tree is destroyed here, so a Node pointer taken before this call must not be used
    // after it.
    m_target = YRNImportTarget::create();
    // The limit has to be in place before the run, as rows are refused while the file is being
    // read.
    ImportTest::table(m_target.get(), "DataSets")->setMaximumRowCount(maximumRows);
    // A fresh facade keeps messages and counts of an earlier import in the same test out of the
    // next checks.
    m_facade = ImportExternData();
    const std::string path = ImportTest::writeFile(m_folder, "konto.QIF", content);
    return ImportTest::run(m_facade, path, m_target.get(), simulate);
}

void TestGleanerQif::bankRecord()
{
    // 25 cannot be a month, so this date settles the order. The empty first line is passed over,
    // and '05 becomes 2005.
    QCOMPARE(import("\n!Type:Bank\nD12/25'05\nT-12.50\nPShop\nMGroceries\nLFood\n^\n"), Import::eImportDone);
    QCOMPARE(DateText::s_DateOrder, int(DateText::MonthFirst));
    QCOMPARE(ImportTest::text(m_facade.getErrorMsg()), QString());
    Node* root = m_target.get();
    QCOMPARE(ImportTest::rowCount(root), 1);
    QCOMPARE(ImportTest::cell(root, 1, "Kategorie"), QStringLiteral("Bankkonten"));
    QCOMPARE(ImportTest::cell(root, 1, "Datum"), QStringLiteral("25.12.2005"));
    QCOMPARE(ImportTest::cell(root, 1, "Betrag"), QStringLiteral("-12,50"));
    QCOMPARE(ImportTest::cell(root, 1, "Empfaenger"), QStringLiteral("Shop"));
    QCOMPARE(ImportTest::cell(root, 1, "Verwendungszweck"), QStringLiteral("Groceries"));
    QCOMPARE(ImportTest::cell(root, 1, "Unterkategorie"), QStringLiteral("Food"));
    QCOMPARE(ImportTest::cell(root, 1, "ImportTyp", "Importsessions"), QStringLiteral("2"));
    // The file is named konto.QIF; the extension is reported in lower case.
    QCOMPARE(m_facade.getFileExtension(), "qif");
    QCOMPARE(m_facade.getLastImportedDataSetsCount(), 1);
}

void TestGleanerQif::dryRun()
{
    QCOMPARE(import("!Type:CCard\nD01/15/2024\nU1.234,50\nPKaufhaus\n^\n", true), Import::eImportSimulated);
    QCOMPARE(ImportTest::rows(m_facade.getLastSimulatedImport()),
        QStringList({ "H:Kategorie|Verwendungszweck|Datum|Betrag|Empfaenger|Unterkategorie|Buchungstext",
            "Kreditkartenkonten||15.01.2024|1.234,50|Kaufhaus||" }));
    QCOMPARE(ImportTest::rowCount(m_target.get()), 0);
}

void TestGleanerQif::stops_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("no header") << QByteArray("\nD12/25'05\n!Type:Bank\n")
                               << QString::fromUtf8("(Zeile 2):Keine gültige QIF-Datei");
    QTest::newRow("header in lower case")
        << QByteArray("!type:bank\nD12/25'05\n") << QString::fromUtf8("(Zeile 1):Keine gültige QIF-Datei");
    // The payee has been read by then, but the date stops the run before "^" ends the record, so
    // no row is written.
    QTest::newRow("bad date") << QByteArray("!Type:Bank\nPShop\nD2024-13-45\n^\n")
                              << QString::fromUtf8("(Zeile 3):Ungültiges Datumsformat");
}

void TestGleanerQif::stops()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QCOMPARE(import(content), Import::eImportFailed);
    QCOMPARE(ImportTest::text(m_facade.getErrorMsg()), message);
    QCOMPARE(ImportTest::rowCount(m_target.get()), 0);
    // A run stopped this way leaves no session entry either.
    QCOMPARE(ImportTest::rowCount(m_target.get(), "Importsessions"), 0);
}

void TestGleanerQif::laterAmountWins()
{
    // T and U set the same amount and the last one read counts: 10 then 20 gives 20,00, and 30
    // then 40 gives 40,00.
    QCOMPARE(import("!Type:Cash\nT10,00\nU20,00\n^\nU30,00\nT40,00\n^\n"), Import::eImportDone);
    QCOMPARE(ImportTest::cell(m_target.get(), 1, "Betrag"), QStringLiteral("20,00"));
    QCOMPARE(ImportTest::cell(m_target.get(), 2, "Betrag"), QStringLiteral("40,00"));
    QCOMPARE(ImportTest::cell(m_target.get(), 1, "Kategorie"), QStringLiteral("Bargeldkonten"));
}

void TestGleanerQif::investmentDescription()
{
    QCOMPARE(import("!Type:Invst\nD1/2'24\nYACME\nQ10\nI12,50\nO5,00\nT-130,00\n^\nYBETA\nMeigener Text\n^\n"),
        Import::eImportDone);
    QCOMPARE(ImportTest::cell(m_target.get(), 1, "Verwendungszweck"),
        QString::fromUtf8("ACME   10 Stück  a 12,50  Nebenkosten: 5,00"));
    QCOMPARE(ImportTest::cell(m_target.get(), 1, "Kategorie"), QStringLiteral("Wertpapierkonten"));
    QCOMPARE(ImportTest::cell(m_target.get(), 2, "Verwendungszweck"), QStringLiteral("eigener Text"));
}

void TestGleanerQif::categoryBudget()
{
    // In a category list D is a description, not a date, and the B lines are summed: 100 - 20 =
    // 80. Food has no B line and gives no row.
    QCOMPARE(import("!Type:Cat\nNRent\nDWohnung\nB100\nB-20\nE\n^\nNFood\n^\n"), Import::eImportDone);
    Node* root = m_target.get();
    QCOMPARE(ImportTest::rowCount(root), 1);
    QCOMPARE(ImportTest::cell(root, 1, "Kategorie"), QStringLiteral("Andere Einnahmen/Ausgaben"));
    QCOMPARE(ImportTest::cell(root, 1, "Unterkategorie"), QStringLiteral("Rent"));
    QCOMPARE(ImportTest::cell(root, 1, "Verwendungszweck"), QStringLiteral("Wohnung"));
    QCOMPARE(ImportTest::cell(root, 1, "Betrag"), QStringLiteral("80,00"));
    QCOMPARE(ImportTest::cell(root, 1, "Buchungstext"), QStringLiteral("Summe aus:100,00-20,00"));
    QCOMPARE(ImportTest::cell(root, 1, "Datum"), QString());

    // This import replaces the tree, so root is no longer valid from here on.
    QCOMPARE(import("!Type:Cat\nNRent\nB100\nB20\n^\n", true), Import::eImportSimulated);
    // Row 0 is the first record, and column 6 is Buchungstext in the header that dryRun() checks.
    // A positive part is joined with " + ", a negative one just with its own sign.
    QCOMPARE(
        ImportTest::text(m_facade.getLastSimulatedImport().getValue(0, 6)), QStringLiteral("Summe aus:100,00 + 20,00"));
}

void TestGleanerQif::skippedSection()
{
    // Nothing of the "!Account" block reaches a booking.
    QCOMPARE(import("!Account\nNGirokonto\nTBank\n^\n!Type:Bank\nD1/2'24\nT5\n^\n!Type:Bank\nT6\nNeigen\n^\n"),
        Import::eImportDone);
    Node* root = m_target.get();
    QCOMPARE(ImportTest::rowCount(root), 2);
    // N fills this column in a bank section, as "eigen" shows in row 2, so a leaked "Girokonto"
    // would appear here.
    QCOMPARE(ImportTest::cell(root, 1, "Buchungstext"), QString());
    QCOMPARE(ImportTest::cell(root, 1, "Betrag"), QStringLiteral("5,00"));
    QCOMPARE(ImportTest::cell(root, 2, "Buchungstext"), QStringLiteral("eigen"));
}

void TestGleanerQif::headerWithBlanks()
{
    // Blanks and tabs around a header are ignored, while the blank inside "Oth A" belongs to the
    // type.
    QCOMPARE(import("!Type:Bank  \r\nT1\r\n^\r\n  !Type:Oth A\t\r\nT2\r\n^\r\n"), Import::eImportDone);
    QCOMPARE(ImportTest::rowCount(m_target.get()), 2);
    QCOMPARE(ImportTest::cell(m_target.get(), 2, "Kategorie"), QString::fromUtf8("Vermögenskonten"));
}

void TestGleanerQif::unknownCode()
{
    // Once a valid header has been read, a lower case one is merely an unknown entry that is
    // reported and skipped; as the first line it fails the import, see stops_data().
    QCOMPARE(import("!Type:Bank\nT1\nX123\n^\n!type:bank\n"), Import::eImportDone);
    QCOMPARE(ImportTest::text(m_facade.getErrorMsg()),
        "(Zeile 3):Unbekannter Eintrag:X123 wird ignoriert\r\n(Zeile 5):Unbekannter Eintrag:!type:bank wird "
        "ignoriert\r\n");
    QCOMPARE(ImportTest::rowCount(m_target.get()), 1);
}

void TestGleanerQif::monthFirstOption_data()
{
    QTest::addColumn<QByteArray>("content");
    // Neither date teaches the order: only the option says month first.
    QTest::newRow("CR LF") << QByteArray(
        "!Option:MDY\r\n!Type:Bank\r\nD1/5'25\r\nT-10,00\r\n^\r\nD2/3'25\r\nT5\r\n^\r\n");
    QTest::newRow("blank lines, option with blanks")
        << QByteArray("\n\n!Option:MDY  \n\n!Type:Bank\nD1/5'25\n\nT-10,00\n^\nD2/3'25\nT5\n^\n");
}

void TestGleanerQif::monthFirstOption()
{
    QFETCH(QByteArray, content);
    QCOMPARE(import(content), Import::eImportDone);
    QCOMPARE(ImportTest::text(m_facade.getErrorMsg()), QString());
    QCOMPARE(ImportTest::rowCount(m_target.get()), 2);
    // Read day first, 1/5'25 would give 01.05.2025.
    QCOMPARE(ImportTest::cell(m_target.get(), 1, "Datum"), QStringLiteral("05.01.2025"));
    QCOMPARE(ImportTest::cell(m_target.get(), 2, "Datum"), QStringLiteral("03.02.2025"));

    QCOMPARE(import(content, true), Import::eImportSimulated);
    QCOMPARE(ImportTest::text(m_facade.getLastSimulatedImport().getValue(0, 2)), QStringLiteral("05.01.2025"));
}

void TestGleanerQif::fullTable()
{
    // Two rows fit; the three records after them are counted once instead of being lost silently.
    QCOMPARE(import("!Type:Bank\nT1\n^\nT2\n^\nT3\n^\nT4\n^\nX\nT5\n^\n", false, 2), Import::eImportFailed);
    QCOMPARE(ImportTest::text(m_facade.getErrorMsg()),
        QString::fromUtf8("(Zeile 10):Unbekannter Eintrag:X wird ignoriert\r\n<br>Die Buchungstabelle ist mit 2 "
                          "Buchungen voll: 3 Buchungen der Importdatei wurden nicht übernommen."));
    // The rows that fitted stay along with their session, although the result is a failure.
    QCOMPARE(ImportTest::rowCount(m_target.get()), 2);
    QCOMPARE(ImportTest::cell(m_target.get(), 2, "Betrag"), QStringLiteral("2,00"));
    QCOMPARE(m_facade.getLastImportedDataSetsCount(), 2);
    QCOMPARE(ImportTest::rowCount(m_target.get(), "Importsessions"), 1);
}

QTEST_GUILESS_MAIN(TestGleanerQif)
#include "tst_gleanerqif.moc"
