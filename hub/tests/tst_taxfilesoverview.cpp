/*
 * Has the HTML overview of tax cases written into a sandbox folder and checks its name, its bytes
 * and what happens on failure. Case files are written first, then an overview object takes the
 * folder, the paths, a subject and a clock, and its own filePath() is handed to write(). The fixed
 * clock makes file name and footer predictable and gives two overviews of the same subject the
 * same path, on which the full-disk test depends.
 */
#include "filesizelimit.h"
#include "standintaxcasefile.h"
#include "stringfunctions.h"
#include "taxfilesoverview.h"
#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Day, month, minute and second have one digit each, so a missing leading zero would show in the
// file name, which is to read 03.03.2025 14.05.09.
QDateTime fixedTime()
{
    return QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9));
}

TaxFilesOverview::Clock fixedClock()
{
    return [] { return fixedTime(); };
}

// Creates the parent folders as well, so a test can name a path in a folder that does not exist
// yet.
bool writeTaxCase(const QString& path, const QString& person, const QString& comment)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    StandinTaxCaseFile file;
    file.setDataFileValue(QStringLiteral("Person"), person);
    file.setDataFileValue(QStringLiteral("Kommentar"), comment);
    return file.writeFile(path);
}

} // namespace

class TestTaxFilesOverview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void fileIsNamedAfterTheSubjectAndTheTime();
    void writesOneLineOfHtmlInCodePage1252();
    void escapeHtml_data();
    void escapeHtml();
    void pathsAreShownRelativeToTheFolder();
    void rowsOfMissingAndUnreadableFiles();
    void failuresCreateNothing();
    void fullDiskKeepsTheEarlierOverview();

private:
    QString write(const QList<QString>& paths, const QString& name = QStringLiteral("Alle Steuerarten"));

    std::unique_ptr<TestSandbox> m_sandbox;
    QString m_folder;
};

void TestTaxFilesOverview::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_folder = m_sandbox->filePath(QStringLiteral("Daten"));
    QVERIFY(QDir().mkpath(m_folder));
}

void TestTaxFilesOverview::cleanup()
{
    m_sandbox.reset();
}

// Writes the overview over the paths and answers its content as text (code page 1252 decoded).
QString TestTaxFilesOverview::write(const QList<QString>& paths, const QString& name)
{
    const TaxFilesOverview overview(m_folder, paths, name, fixedClock());
    // An empty answer stands for a failure. A test that only checks for the absence of some text
    // would pass on it, so each use also needs a check for text that must be there.
    if (!overview.write(overview.filePath()))
        return QString();
    QFile file(overview.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return StringFunctions::fromCp1252(file.readAll().toStdString());
}

void TestTaxFilesOverview::fileIsNamedAfterTheSubjectAndTheTime()
{
    // The path depends on folder, subject and time only, so an empty list of files will do and
    // nothing has to be written.
    const TaxFilesOverview overview(m_folder, {}, QStringLiteral("Alle Steuerarten"), fixedClock());
    QCOMPARE(overview.filePath(), m_folder + QStringLiteral("/Alle Steuerarten (03.03.2025 14.05.09).html"));
    // A subject that holds a separator stays a name inside the folder.
    const TaxFilesOverview slashed(m_folder, {}, QStringLiteral("Einkommensteuer/Gewerbe"), fixedClock());
    // The slash turns into an underscore. Left as it is, it would make "Einkommensteuer" a
    // subfolder and the file would end up elsewhere.
    QCOMPARE(slashed.filePath(), m_folder + QStringLiteral("/Einkommensteuer_Gewerbe (03.03.2025 14.05.09).html"));
}

void TestTaxFilesOverview::writesOneLineOfHtmlInCodePage1252()
{
    // The umlaut appears in the file name, the person and the comment, so all three cells have to
    // go through the escaping.
    const QString path = m_folder + QStringLiteral("/Anna M\u00fcller.est");
    QVERIFY(
        writeTaxCase(path, QStringLiteral("Anna M\u00fcller"), QStringLiteral("Belege f\u00fcr 100 \u20ac fehlen")));
    const TaxFilesOverview overview(m_folder, { path }, QStringLiteral("Alle Steuerarten"), fixedClock());
    QVERIFY(overview.write(overview.filePath()));
    QFile file(overview.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Checked on the raw bytes, before any decoding: the page has no line break at all, not even
    // at its end.
    QVERIFY(!bytes.contains('\n') && !bytes.contains('\r'));
    QVERIFY(
        bytes.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                         "\"http://www.w3.org/TR/html4/loose.dtd\"><HTML><HEAD>  <TITLE>Datei-&Uuml;bersicht</TITLE>"));
    // The declared character set has to agree with the bytes, since some letters are written as
    // plain code page 1252 bytes and not as entities.
    QVERIFY(bytes.contains("charset=windows-1252"));
    QVERIFY(bytes.contains("<H2>Finora-Center</H2><H3>&Uuml;bersicht: Alle Steuerarten</H3><HR>"));
    // The sandbox path differs between runs and may hold characters that need escaping, so the
    // expected text is built with the same function.
    QVERIFY(bytes.contains("<P><B>Verzeichnis:</B> " + TaxFilesOverview::escapeHtml(m_folder) + "</P>"));
    // The row is checked in two parts, because what stands between the parentheses is not fixed
    // here.
    QVERIFY(bytes.contains("<TR VALIGN=\"top\"><TD>Anna M&uuml;ller.est<BR><FONT SIZE=\"1\">("));
    QVERIFY(bytes.contains(")</FONT></TD><TD>Anna M&uuml;ller</TD><TD>Belege f&uuml;r 100 &euro; fehlen</TD></TR>"));
    // The footer gives the time to the minute, 14:05, while the file name also carries the
    // seconds.
    QVERIFY(bytes.endsWith(
        "</TABLE><P><FONT SIZE=\"1\">Erstellt am 03.03.2025 um 14:05h<br><br>Finora-Center</FONT></P></BODY></HTML>"));
}

void TestTaxFilesOverview::escapeHtml_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("escaped");
    // The ampersand of the text becomes &amp; while those of the new entities stay as they are.
    // Replacing ampersands after the umlauts would spoil this and give &amp;ouml;.
    QTest::newRow("umlauts and ampersand")
        << QStringLiteral("Gr\u00f6\u00dfe & Ma\u00df") << QByteArray("Gr&ouml;&szlig;e &amp; Ma&szlig;");
    QTest::newRow("capital umlauts") << QStringLiteral("\u00c4\u00d6\u00dc") << QByteArray("&Auml;&Ouml;&Uuml;");
    // A carriage return with line feed counts as one break, not two.
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb\nc") << QByteArray("a<BR>b<BR>c");
    QTest::newRow("markup") << QStringLiteral("<b>\"x\"</b>") << QByteArray("&lt;b&gt;&quot;x&quot;&lt;/b&gt;");
    // The euro sign exists in code page 1252 but is still written as an entity.
    QTest::newRow("euro") << QStringLiteral("5 \u20ac") << QByteArray("5 &euro;");
    // A letter of the code page without special treatment stays a single byte, here E9.
    QTest::newRow("other code page 1252 letters") << QStringLiteral("Andr\u00e9") << QByteArray("Andr\xe9");
    // The letter e followed by the combining accent U+0301 has to be joined first. Otherwise the
    // accent, which code page 1252 does not have, would be left on its own.
    QTest::newRow("composed to one letter") << QStringLiteral("Andre\u0301") << QByteArray("Andr\xe9");
    // Characters the code page lacks become decimal references: U+0141 is 321.
    QTest::newRow("outside code page 1252") << QStringLiteral("\u0141ukasz") << QByteArray("&#321;ukasz");
}

void TestTaxFilesOverview::escapeHtml()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, escaped);
    QCOMPARE(TaxFilesOverview::escapeHtml(text), escaped);
}

void TestTaxFilesOverview::pathsAreShownRelativeToTheFolder()
{
    const QString inside = m_folder + QStringLiteral("/Archiv/x.est");
    const QString elsewhere = m_sandbox->filePath(QStringLiteral("Anderswo/y.est"));
    const QString sibling = m_sandbox->filePath(QStringLiteral("Daten2/z.est"));
    QString otherCase = m_folder;
    otherCase.replace(QStringLiteral("/Daten"), QStringLiteral("/DATEN"));
    // Where the file system tells case apart this makes a second folder, otherwise it finds the
    // data folder again. The expected result is the same in both cases.
    QVERIFY(QDir().mkpath(otherCase));
    const QString caseDiffers = otherCase + QStringLiteral("/w.est");
    for (const QString& path : { inside, elsewhere, sibling, caseDiffers })
        QVERIFY(writeTaxCase(path, QStringLiteral("P"), QStringLiteral("K")));

    const QString html = write({ inside, elsewhere, sibling, caseDiffers });
    QVERIFY(html.contains(QStringLiteral("<TD>Archiv/x.est<BR>")));
    // A file outside the folder is shown with its full path. The path is compared unescaped, so it
    // must not hold characters that the escaping would change.
    QVERIFY(html.contains(QStringLiteral("<TD>") + elsewhere + QStringLiteral("<BR>")));
    // A folder whose name merely begins like the data folder is not inside it.
    QVERIFY(html.contains(QStringLiteral("<TD>") + sibling + QStringLiteral("<BR>")));
    // The folder part is compared without regard to case, so DATEN/w.est counts as inside Daten
    // and loses its folder.
    QVERIFY(html.contains(QStringLiteral("<TD>w.est<BR>")));
}

void TestTaxFilesOverview::rowsOfMissingAndUnreadableFiles()
{
    const QString missing = m_folder + QStringLiteral("/weg.est");
    const QString unreadable = m_folder + QStringLiteral("/kaputt.est");
    QVERIFY(m_sandbox->writeFile(QStringLiteral("Daten/kaputt.est"), "kein Steuerfall\n"));
    // A question mark as person and an empty comment both stand for no data; each is replaced by
    // its own sentence in the row.
    const QString unknown = m_folder + QStringLiteral("/leer.est");
    QVERIFY(writeTaxCase(unknown, QStringLiteral("?"), QString()));
    const QString last = m_folder + QStringLiteral("/zuletzt.est");
    QVERIFY(writeTaxCase(last, QStringLiteral("Zoe"), QStringLiteral("Ende")));

    const QString html = write({ missing, unreadable, unknown, last });
    QVERIFY(!html.contains(QStringLiteral("weg.est")));
    // The unreadable file keeps its first cell only; the next row follows directly.
    const int unreadableRow = int(html.indexOf(QStringLiteral("<TD>kaputt.est<BR>")));
    QVERIFY(unreadableRow > 0);
    // The search starts inside the row of the unreadable file, behind its own opening tag, so it
    // finds the row that follows.
    const int nextRow = int(html.indexOf(QStringLiteral("<TR VALIGN=\"top\">"), unreadableRow));
    QVERIFY(nextRow > 0);
    QVERIFY(html.mid(unreadableRow, nextRow - unreadableRow).endsWith(QStringLiteral(")</FONT></TD>")));
    QVERIFY(html.contains(QStringLiteral("<TD>Keine Angaben zur Person vorhanden.</TD><TD>Keine weiteren Angaben "
                                         "vorhanden.</TD></TR>")));
    // The file after the broken ones is still listed in full, and the table closes right behind
    // it.
    QVERIFY(html.contains(QStringLiteral("<TD>Zoe</TD><TD>Ende</TD></TR></TABLE>")));
}

void TestTaxFilesOverview::failuresCreateNothing()
{
    // No files: nothing is written.
    const TaxFilesOverview empty(m_folder, {}, QStringLiteral("Alle Steuerarten"), fixedClock());
    QVERIFY(!empty.write(empty.filePath()));
    QVERIFY(!QFileInfo::exists(empty.filePath()));

    const QString path = m_folder + QStringLiteral("/a.est");
    QVERIFY(writeTaxCase(path, QStringLiteral("A"), QString()));
    // A folder that is a file cannot take the overview.
    QVERIFY(m_sandbox->writeFile(QStringLiteral("eine-datei"), "x"));
    // The folder given here is a plain file, so no path below it can be created. The file itself
    // has to keep its content.
    const TaxFilesOverview blocked(
        m_sandbox->filePath(QStringLiteral("eine-datei")), { path }, QStringLiteral("Alle"), fixedClock());
    QVERIFY(!blocked.write(blocked.filePath()));
    QCOMPARE(m_sandbox->readFile(QStringLiteral("eine-datei")), QByteArray("x"));

    // A directory in the place of the file is not replaced.
    const TaxFilesOverview taken(m_folder, { path }, QStringLiteral("Belegt"), fixedClock());
    // The fixed clock makes the path known beforehand, so a directory can be put exactly where the
    // overview would go.
    QVERIFY(QDir().mkpath(taken.filePath()));
    QVERIFY(!taken.write(taken.filePath()));
    QVERIFY(QFileInfo(taken.filePath()).isDir());
}

void TestTaxFilesOverview::fullDiskKeepsTheEarlierOverview()
{
    const QString first = m_folder + QStringLiteral("/a.est");
    const QString second = m_folder + QStringLiteral("/b.est");
    QVERIFY(writeTaxCase(first, QStringLiteral("Anna"), QString()));
    QVERIFY(writeTaxCase(second, QStringLiteral("Bert"), QString()));
    // Written at the same time, the two overviews share their name.
    const TaxFilesOverview earlier(m_folder, { first }, QStringLiteral("Alle Steuerarten"), fixedClock());
    QVERIFY(earlier.write(earlier.filePath()));
    QFile file(earlier.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // Closed here because the same object is opened again for the comparison after the failed
    // attempt.
    file.close();

    const TaxFilesOverview overview(m_folder, { first, second }, QStringLiteral("Alle Steuerarten"), fixedClock());
    // The attempt is aimed at the existing file. With different names the comparison of its
    // content would prove nothing.
    QCOMPARE(overview.filePath(), earlier.filePath());
    bool written = true;
    {
        // The disk is full: the overview cannot be written whole.
        FileSizeLimit fullDisk(16);
        // If the limit were not in force, the write would succeed and the test would say nothing
        // about a full disk.
        QVERIFY(fullDisk.isActive());
        written = overview.write(overview.filePath());
    }
    // The result is carried out of the block and checked once the limit object is gone. It starts
    // as true, so only a write that reports failure can satisfy the check.
    QVERIFY(!written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    // The pattern also covers names with something added behind .html, and hidden files count too,
    // so a temporary file left by the failed write would be found. Only the earlier overview may
    // remain.
    QCOMPARE(QDir(m_folder).entryList({ QStringLiteral("*.html*") }, QDir::Files | QDir::Hidden),
        QStringList { QFileInfo(overview.filePath()).fileName() });

    // Without an earlier overview nothing is left either.
    QVERIFY(QFile::remove(overview.filePath()));
    {
        FileSizeLimit fullDisk(16);
        QVERIFY(fullDisk.isActive());
        written = overview.write(overview.filePath());
    }
    QVERIFY(!written);
    QVERIFY(QDir(m_folder).entryList({ QStringLiteral("*.html*") }, QDir::Files | QDir::Hidden).isEmpty());
}

QTEST_GUILESS_MAIN(TestTaxFilesOverview)
#include "tst_taxfilesoverview.moc"
