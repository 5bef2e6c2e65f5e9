#include "csvreference.h"

#include <QTest>

// The reference reader of bank files on the shapes its rule is about: each part of the rule (a
// column only one row fills, an amount only one row writes in its form, how rows end, balances
// that run, the fewest exceptions deciding between the readings) decides at least one row here.
// Each file in LF and CR LF.
class TestCsvReference : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verdicts_data();
    void verdicts();
};

void TestCsvReference::verdicts_data()
{
    // The lines of a file (the delimiter ';' unless told) and the verdict of each line, one letter a
    // line: '-' not judged (the titles, their repeats, lines above them), 'B' booked, 'L' refused
    // for what it lacks, 'J' refused with its joined reading, '2' refused with both readings.
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<QByteArray>("verdicts");
    const struct
    {
        const char* name;
        QByteArrayList lines;
        const char* verdicts;
        char delimiter = ';';
    } files[] = {
        // A moved row as wide as the others: as it stands, its column and its whole piece are
        // each a fact no other row gives; read joined it costs one.
        { "moved row as wide as the others, mandate after the amount",
            { "Datum;Text;Betrag;Mandatsreferenz", "01.03.2024;Miete;-700,00;000001322985",
                "02.03.2024;Schrauben;15;-30,40", "03.03.2024;Brot;-3,50;000001322987" },
            "-BJB" },
        { "moved row as wide as the others, currency then balance",
            { "Datum;Text;Betrag;Waehrung;Saldo", "01.03.2024;Miete;-700,00;EUR;1.300,00",
                "02.03.2024;Schrauben;15,50;-5,05;EUR", "03.03.2024;Brot;-3,50;EUR;1.291,45" },
            "-BJB" },
        { "moved row as wide as the others, balance then mandate",
            { "Datum;Text;Betrag;Saldo;Mandat", "01.03.2024;Miete;-700,00;;", "02.03.2024;Schrauben;15;-5,05;",
                "03.03.2024;Brot;-3,50;;" },
            "-BJB" },
        { "a word in the credit column, tab and point decimals",
            { "Datum\tText\tSoll\tHaben\tSaldo\t\t", "01.03.2024\tMiete\t700.00\t\t1300.00\t\t",
                "02.03.2024\tSchrauben 29\t15\tlang\t-56.40\t\t", "03.03.2024\tGehalt\t\t2000.00\t3356.40\t\t",
                "04.03.2024\tBrot\t3.50\t\t3352.90\t\t" },
            "-BJLB", '\t' },
        // Balances on some rows that follow from each other through the amounts between.
        { "balances that follow, every field written",
            { "Datum;Text;Betrag;Saldo;Mandat", "01.03.2024;Miete;-27,00;;", "02.03.2024;Strom;-34,00;3353,00;",
                "03.03.2024;Gehalt;41,00;;000001322995", "04.03.2024;Brot;-48,00;3346,00;" },
            "-BBBB" },
        { "balances that follow, empty fields at the end left out",
            { "Datum;Text;Betrag;Saldo;Mandat", "01.03.2024;Miete;-27,00", "02.03.2024;Strom;-34,00;3353,00",
                "03.03.2024;Gehalt;41,00;;000001322995", "04.03.2024;Brot;-48,00;3346,00" },
            "-BBBB" },
        { "balances that follow, a delimiter after the last field",
            { "Datum;Text;Betrag;Saldo;Mandat;", "01.03.2024;Miete;-27,00;;;", "02.03.2024;Strom;-34,00;3353,00;;",
                "03.03.2024;Gehalt;41,00;;000001322995;", "04.03.2024;Brot;-48,00;3346,00;;" },
            "-BBBB" },
        { "a day's closing balance after the titles repeated",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "01.03.2024;Brot;-3,50;1.246,50",
                "Datum;Text;Betrag;Saldo", "02.03.2024;Wasser;-20,00;", "02.03.2024;Gas;-30,00;1.196,50" },
            "-BB-BB" },
        // The moved row between two day-end balances: read joined, the balances run through it.
        { "day-end balances running through a moved row",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "01.03.2024;Strom;-50,00;1.250,00",
                "02.03.2024;Schrauben;15;-30,40;", "02.03.2024;Brot;-3,50;1.216,10", "03.03.2024;Gas;-30,00;",
                "03.03.2024;Wasser;-20,00;1.166,10" },
            "-BBJBBB" },
        // A filtered export: a balance on every third row that does not run is the file's column.
        { "balance on every third row, not running",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;5.000,00", "02.03.2024;Strom;-50,00;",
                "03.03.2024;Gas;-30,00;", "04.03.2024;Brot;-3,50;812,30", "05.03.2024;Wasser;-20,00;",
                "06.03.2024;Kino;-12,00;" },
            "-BBBBBB" },
        { "balance on every third row, not running, without its delimiter",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;5.000,00", "02.03.2024;Strom;-50,00",
                "03.03.2024;Gas;-30,00", "04.03.2024;Brot;-3,50;812,30", "05.03.2024;Wasser;-20,00",
                "06.03.2024;Kino;-12,00" },
            "-BBBBBB" },
        { "balance on every third row, not running, a moved whole piece",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;5.000,00", "02.03.2024;Strom;-50,00;",
                "03.03.2024;Gas;-30,00;", "04.03.2024;Brot;-3,50;812,30", "05.03.2024;Schrauben;15;-30,40;",
                "06.03.2024;Kino;-12,00;" },
            "-BBBBJB" },
        { "balance on every third row, not running, a moved whole piece, without its delimiter",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;5.000,00", "02.03.2024;Strom;-50,00",
                "03.03.2024;Gas;-30,00", "04.03.2024;Brot;-3,50;812,30", "05.03.2024;Schrauben;15;-30,40",
                "06.03.2024;Kino;-12,00" },
            "-BBBB2B" },
        // The only row carrying a balance: as it stands it alone fills the column, read joined it
        // costs one: refused, with its joined reading where it is also the only row as wide as it
        // is (the other rows leave their empty fields out).
        { "the only balance, empty fields left out",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00", "02.03.2024;Strom;-50,00;1.250,00",
                "03.03.2024;Brot;-3,50" },
            "-BJB" },
        { "the only balance, every field written",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "02.03.2024;Strom;-50,00;1.250,00",
                "03.03.2024;Brot;-3,50;" },
            "-B2B" },
        // Read joined, the only balance would put the mandate after it into the balance column,
        // where no row holds a reference: a moved row would be wider.
        { "the only balance, a mandate after it on every row",
            { "Datum;Text;Betrag;Saldo;Mandat", "01.03.2024;Miete;-27,00;;000001322985",
                "02.03.2024;Gehalt;41,00;3353,00;000001322986", "03.03.2024;Brot;-48,00;;000001322987" },
            "-BBB" },
        // Balance-only lines fill the balance column too: the booking carrying a balance is not
        // alone in it.
        { "balance-only lines beside the only booking carrying a balance",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Kontostand;;1.000,00", "02.03.2024;Miete;-700,00",
                "03.03.2024;Gehalt;2.500,00;2.750,00", "04.03.2024;Strom;-50,00", "05.03.2024;Kontostand;;3.100,00" },
            "-LBBBL" },
        // A balance on every row that runs: every row as it stands; a moved row there with a piece
        // with cents breaks the run twice, once more than its joined reading costs.
        { "a running balance on every row",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Strom;-50,00;1.250,00",
                "03.03.2024;Brot;-3,50;1.246,50", "04.03.2024;Gas;-30,00;1.216,50" },
            "-BBBB" },
        { "a running balance on every row, a moved piece with cents",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Strom;-50,00;1.250,00",
                "03.03.2024;Schrauben;12,50;-30,40", "03.03.2024;Brot;-3,50;1.216,10",
                "04.03.2024;Gas;-30,00;1.186,10" },
            "-BBJBB" },
        { "a running balance on every row, newest first, a moved piece with cents",
            { "Datum;Text;Betrag;Saldo", "04.03.2024;Gas;-30,00;1.186,10", "03.03.2024;Brot;-3,50;1.216,10",
                "03.03.2024;Schrauben;12,50;-30,40", "02.03.2024;Strom;-50,00;1.250,00",
                "01.03.2024;Miete;-700,00;1.300,00" },
            "-BBJBB" },
        // Where it cannot tell: two moved rows alike, as they stand, give each fact together (a
        // balance column, whole amounts), and a file whose rows all write every field may carry a
        // balance on any of them.
        { "two moved rows alike vouch for each other",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "02.03.2024;Schrauben;15;-30,40",
                "03.03.2024;Duebel;15;-29,09", "04.03.2024;Strom;-50,00;" },
            "-BBBB" },
        // Whole amounts throughout: a whole piece is no fact of its own.
        { "whole amounts, a moved whole piece wider than the rows",
            { "Datum;Text;Betrag", "01.03.2024;Miete;-700", "02.03.2024;Schrauben;15;-30", "03.03.2024;Brot;-4" },
            "-BJB" },
        // A credit under debit and credit: a moved row whose joined reading is a credit.
        { "a moved credit under debit and credit",
            { "Datum;Text;Soll;Haben", "01.03.2024;Miete;700,00;", "02.03.2024;Gehalt;;2.000,00",
                "03.03.2024;Schrauben;4;;30,40", "04.03.2024;Brot;3,50;" },
            "-BLJB" },
        // Lines that are no bookings, and lines above the titles.
        { "an owner line, a balance-only line and a footer",
            { "Kontoinhaber;Max Mustermann", "Datum;Text;Betrag;Saldo", "01.03.2024;Kontostand;;1.000,00",
                "02.03.2024;Miete;-700,00;300,00", "03.03.2024;Brot;-3,50;296,50", "Summe;Anzahl;Betrag;Ende" },
            "--LBBL" },
    };
    const struct
    {
        const char* name;
        QByteArray end;
    } ends[] = { { "LF", "\n" }, { "CR LF", "\r\n" } };
    for (const auto& file : files) {
        for (const auto& end : ends) {
            QByteArrayList lines;
            for (const QByteArray& line : file.lines)
                lines << line + end.end;
            QTest::addRow("%s, %s", file.name, end.name) << lines << file.delimiter << QByteArray(file.verdicts);
        }
    }
}

void TestCsvReference::verdicts()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(char, delimiter);
    QFETCH(QByteArray, verdicts);
    QByteArray read;
    for (const CsvReference::Line& line : CsvReference::read(lines.join(), delimiter)) {
        static const char letters[] = { '-', 'B', 'L', 'J', '2' };
        read += letters[int(line.verdict)];
    }
    QCOMPARE(read, verdicts);
}

QTEST_GUILESS_MAIN(TestCsvReference)

#include "tst_csvreference.moc"
