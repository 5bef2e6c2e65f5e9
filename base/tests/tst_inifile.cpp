/*
 * Checks IniFile from outside, by comparing what its getters answer with the exact bytes found on
 * disk. Tests that need a file plant one in a fresh TestSandbox or let setString create it, then
 * read it back through the same document or through a second one that has only the file to go by.
 * The order of calls matters: getString and setString pick up a file changed by others before they
 * act, while hasKey answers from memory. Where the disk has to look changed, touchLater moves the
 * time stamp; where writing has to fail, a blocked path, an oversized file or a FileSizeLimit
 * provides the failure.
 */
#include "filesizelimit.h"
#include "inifile.h"
#include "testsandbox.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// Gives the file a modification time in the future, so that a document sees it as changed no
// matter how quickly it was rewritten.
bool touchLater(const QString& path, int seconds)
{
    // setFileTime works only on an open file. ReadWrite leaves the content alone, where WriteOnly
    // by itself would truncate it.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // The offset counts from now, so successive calls on one file need growing values, as 5, 10
    // and 15 in reloadsWhenFileChanges, to make each stamp clearly later than the one before.
    return file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(seconds), QFileDevice::FileModificationTime);
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills a table
// first, and the slot of the same name without the ending then runs once for each row. No state is
// held in the class, so a test can be run alone.
class TestIniFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesLines_data();
    void parsesLines();
    void readsIntegers_data();
    void readsIntegers();
    void writesSortedCrLfCodePage1252();
    void keepsFirstSpellingOfNames();
    void keysBeforeFirstSectionRoundTrip();
    void readsByteOrderMarks_data();
    void readsByteOrderMarks();
    void euroSurvivesWriteAndReload();
    void reloadsWhenFileChanges();
    void nullKeyEmptiesSectionAndEmptyKeyVanishes();
    void emptyPathStaysInMemory();
    void failedWriteAnswersFalseAndKeepsChange();
    void fullDiskLeavesFileAndKeepsChange();
    void neverReplacesFileItCouldNotRead();
    void refusesTextThatWouldAddLines_data();
    void refusesTextThatWouldAddLines();
    void removesKeysAndSections();
    void keepsNamesWithNulAside();
    void keepsValuesWithNul();
    void readsWhileAnotherThreadWrites();
};

// Each row is one file content and one question about it. "held" is the answer expected from
// hasKey; an empty "value" means that getString is expected to fall back to its default.
void TestIniFile::parsesLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("keepSemicolons");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("value");

    // The value ends at the semicolon and is trimmed afterwards: " b ; note" becomes " b " and
    // then "b". The next row reads the same bytes with keepSemicolons and gets "b ; note".
    QTest::newRow("comment cuts value") << QByteArray("[S]\na = b ; note\n") << false << "S"
                                        << "a" << true << "b";
    QTest::newRow("semicolons kept") << QByteArray("[S]\na = b ; note\n") << true << "S"
                                     << "a" << true << "b ; note";
    QTest::newRow("comment line") << QByteArray("[S]\n;x=1\n") << false << "S"
                                  << "x" << false << "";
    QTest::newRow("comment inside value") << QByteArray("[S]\nx=1;2\n") << false << "S"
                                          << "x" << true << "1";
    QTest::newRow("hash is no comment") << QByteArray("[S]\n#x=1\n") << false << "S"
                                        << "#x" << true << "1";
    QTest::newRow("text after header") << QByteArray("[Main] trailing\nk=v\n") << false << "Main"
                                       << "k" << true << "v";
    // Blanks inside the brackets belong to the name, unlike blanks around keys and values. This
    // row finds the key under " Main " and the next one shows that "Main" is a different section.
    QTest::newRow("blanks in header kept") << QByteArray("[ Main ]\nk=v\n") << false << " Main "
                                           << "k" << true << "v";
    QTest::newRow("blanks in header distinct") << QByteArray("[ Main ]\nk=v\n") << false << "Main"
                                               << "k" << false << "";
    QTest::newRow("empty value held") << QByteArray("[S]\nkey=\n") << false << "S"
                                      << "key" << true << "";
    QTest::newRow("empty key ignored") << QByteArray("[S]\n=value\n") << false << "S"
                                       << "" << false << "";
    QTest::newRow("no equals ignored") << QByteArray("[S]\nnovalue\n") << false << "S"
                                       << "novalue" << false << "";
    // Names compare without regard to case, so both lines fill one entry and the later value
    // stays. The question uses a third spelling, "Key", to show that lookup follows the same rule.
    QTest::newRow("last value wins any case") << QByteArray("[S]\nKEY=1\nkey=2\n") << false << "S"
                                              << "Key" << true << "2";
    QTest::newRow("header parts merge") << QByteArray("[S]\na=1\n[s]\nb=2\n") << false << "S"
                                        << "a" << true << "1";
    // Without a closing bracket the line is no header. It is split at the equals sign like other
    // lines and gives the key "[x" in the section already open.
    QTest::newRow("open bracket is key line") << QByteArray("[S]\n[x=1\n") << false << "S"
                                              << "[x" << true << "1";
    // Only spaces are trimmed from this value, not tabs: " \ta\tb " loses its first and last
    // character and keeps both tabs.
    QTest::newRow("tab inside value stays") << QByteArray("[S]\nk= \ta\tb \n") << false << "S"
                                            << "k" << true << "\ta\tb";
    QTest::newRow("crlf lines") << QByteArray("[S]\r\nk=v\r\nj=w\r\n") << false << "S"
                                << "j" << true << "w";
    QTest::newRow("runs of empty crlf lines")
        << QByteArray("\r\n\r\n[S]\r\n\r\n\r\n \t\r\nk = v \r\n\r\n") << false << "S"
        << "k" << true << "v";
    // Lines end at LF only. Everything up to the single LF is one line here, a header "[S]"
    // followed by text that is ignored, so neither "k" nor "j" comes into being.
    QTest::newRow("bare cr ends no line") << QByteArray("[S]\rk=v\r\rj=w\n") << false << "S"
                                          << "k" << false << "";
    // The CR directly before the LF belongs to the line end and goes, then the trailing space is
    // trimmed. The CR between "a" and "b" is ordinary text and stays.
    QTest::newRow("bare cr inside value kept") << QByteArray("[S]\nk=a\rb \r\n") << false << "S"
                                               << "k" << true << "a\rb";
    // The length 14 has to be given because the content starts with a NUL, at which a plain C
    // string would end. The garbage line takes 7 bytes with its LF, "[S]" and its LF 4, and "k=v"
    // 3. The last line has no line end and still counts.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff[\x01=\x02\n[S]\nk=v", 14) << false << "S"
                                    << "k" << true << "v";
}

void TestIniFile::parsesLines()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, keepSemicolons);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, held);
    QFETCH(QString, value);

    TestSandbox sandbox;
    QVERIFY(sandbox.writeFile(QStringLiteral("a.ini"), content));
    IniFile ini(sandbox.filePath(QStringLiteral("a.ini")), keepSemicolons);
    QVERIFY(ini.exists());
    QCOMPARE(ini.hasKey(section, key), held);
    // A key held with an empty value reads as if it were missing: for "key=" hasKey answers true,
    // yet getString returns "default". Only hasKey tells the two cases apart.
    QCOMPARE(ini.getString(section, key, QStringLiteral("default")), value.isEmpty() ? "default" : value);

    // The text parser follows the same rules.
    IniFile fromText(QString(), keepSemicolons);
    // fromLatin1 turns each byte into one character, so the text parser gets the same lines
    // without any decoding of its own. The empty path keeps this second document away from the
    // disk.
    fromText.loadFromString(QString::fromLatin1(content));
    QCOMPARE(fromText.hasKey(section, key), held);
}

// The test asks with 99 as the default, so 99 in a row means that the text was not accepted as a
// number. "12abc" is refused as a whole and not read as 12.
void TestIniFile::readsIntegers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("blanks around") << "n" << 7;
    QTest::newRow("negative") << "m" << -3;
    QTest::newRow("trailing letters") << "bad" << 99;
    QTest::newRow("empty value") << "empty" << 99;
    QTest::newRow("missing") << "none" << 99;
}

void TestIniFile::readsIntegers()
{
    QFETCH(QString, key);
    QFETCH(int, expected);
    IniFile ini;
    ini.loadFromString(QStringLiteral("[S]\nn =  7\nm=-3\nbad=12abc\nempty=\n"));
    QCOMPARE(ini.getInt(QStringLiteral("S"), key, 99), expected);
}

// The entries are set in the order b/X, A/k, A/J, so the expected file can only come about by
// sorting both sections and keys. Each setString has already written the file when it returns,
// which is why the bytes can be compared without a separate save.
void TestIniFile::writesSortedCrLfCodePage1252()
{
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("w.ini"));
    IniFile ini(path);
    QVERIFY(!ini.exists());
    QVERIFY(ini.setString(QStringLiteral("b"), QStringLiteral("X"), QStringLiteral("1")));
    QVERIFY(ini.setString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v")));
    QVERIFY(ini.setString(QStringLiteral("A"), QStringLiteral("J"), QStringLiteral("2")));
    QCOMPARE(sandbox.readFile(QStringLiteral("w.ini")), QByteArray("[A]\r\nJ=2\r\nk=v\r\n\r\n[b]\r\nX=1\r\n\r\n"));

    // Keys and values in code page 1252, normalised first; a character it lacks becomes "?".
    QVERIFY(ini.setString(QStringLiteral("b"), QStringLiteral("Gr\u00f6\u00dfe"), QStringLiteral("a\u0308 \u4e2d")));
    // The literal is split after \xDF because a hex escape takes in as many hex digits as follow,
    // and the "e" of the key would become part of it. The "a" with its combining diaeresis arrives
    // as the single byte E4.
    QCOMPARE(sandbox.readFile(QStringLiteral("w.ini")),
        QByteArray("[A]\r\nJ=2\r\nk=v\r\n\r\n[b]\r\nGr\xF6\xDF"
                   "e=\xE4 ?\r\nX=1\r\n\r\n"));
    // toString returns characters and not bytes, but with the same "?" in place of the character
    // the code page lacks. It shows the text as the file holds it, line ends included.
    QCOMPARE(ini.toString(),
        QString::fromLatin1("[A]\r\nJ=2\r\nk=v\r\n\r\n[b]\r\nGr\xF6\xDF"
                            "e=\xE4 ?\r\nX=1\r\n\r\n"));

    // A document without sections is still a valid one to save: saveAs succeeds and leaves a file
    // of zero bytes. The existence check comes first, so that an empty read cannot hide a file
    // that was not created.
    IniFile empty;
    QCOMPARE(empty.toString(), QString());
    QVERIFY(empty.saveAs(sandbox.filePath(QStringLiteral("empty.ini"))));
    QVERIFY(QFile::exists(sandbox.filePath(QStringLiteral("empty.ini"))));
    QCOMPARE(sandbox.readFile(QStringLiteral("empty.ini")), QByteArray());
}

void TestIniFile::keepsFirstSpellingOfNames()
{
    // Four spellings of two names meet here. The first ones read, "Main" and "KEY", stay in the
    // output, and setString with "main" and "Key" changes only the value, from 2 to 3.
    IniFile ini;
    ini.loadFromString(QStringLiteral("[Main]\nKEY=1\n[MAIN]\nkey=2\n"));
    QVERIFY(ini.setString(QStringLiteral("main"), QStringLiteral("Key"), QStringLiteral("3")));
    QCOMPARE(ini.toString(), QStringLiteral("[Main]\r\nKEY=3\r\n\r\n"));
    QCOMPARE(ini.sectionNames(), QStringList { QStringLiteral("Main") });
}

void TestIniFile::keysBeforeFirstSectionRoundTrip()
{
    // A key above the first header belongs to the section with the empty name. The write triggered
    // by setString gives that section an explicit "[]" header, and reading "[]" must lead back to
    // the same section.
    TestSandbox sandbox;
    QVERIFY(sandbox.writeFile(QStringLiteral("a.ini"), "top=1\n[S]\nk=v\n"));
    IniFile ini(sandbox.filePath(QStringLiteral("a.ini")));
    QCOMPARE(ini.getString(QString(), QStringLiteral("top")), QStringLiteral("1"));
    QVERIFY(ini.setString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("w")));
    QCOMPARE(sandbox.readFile(QStringLiteral("a.ini")), QByteArray("[]\r\ntop=1\r\n\r\n[S]\r\nk=w\r\n\r\n"));

    IniFile reread(sandbox.filePath(QStringLiteral("a.ini")));
    // Asked with an empty string here and with a null one above: for a section name the two mean
    // the same. For a key they differ, see nullKeyEmptiesSectionAndEmptyKeyVanishes.
    QCOMPARE(reread.getString(QStringLiteral(""), QStringLiteral("top")), QStringLiteral("1"));
    QCOMPARE(reread.sectionNames().size(), 2);
}

void TestIniFile::readsByteOrderMarks_data()
{
    // The rows hold one text in four encodings, and the test expects the same two characters from
    // each of them.
    QTest::addColumn<QByteArray>("content");
    const QString text = QStringLiteral("[S]\nk=\u00e4\u20ac\n");
    QTest::newRow("utf-8") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // WriteBom puts the mark in front of the encoded text; without it the bytes would carry no
    // sign of their encoding.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("utf-16le") << QByteArray(utf16.encode(text));
    QStringEncoder utf32(QStringConverter::Utf32BE, QStringConverter::Flag::WriteBom);
    QTest::newRow("utf-32be") << QByteArray(utf32.encode(text));
    // With no mark in front, the bytes are read as code page 1252, where E4 is the a with
    // diaeresis and 80 the euro sign. In Latin-1 the byte 80 would be a control character, so this
    // row tells the two apart.
    QTest::newRow("code page 1252") << QByteArray("[S]\nk=\xE4\x80\n");
}

void TestIniFile::readsByteOrderMarks()
{
    QFETCH(QByteArray, content);
    TestSandbox sandbox;
    QVERIFY(sandbox.writeFile(QStringLiteral("a.ini"), content));
    IniFile ini(sandbox.filePath(QStringLiteral("a.ini")));
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("\u00e4\u20ac"));
}

void TestIniFile::euroSurvivesWriteAndReload()
{
    // The euro sign and the typographic quotes lie in the range 80 to 9F, where code page 1252
    // differs from Latin-1: they are written as the bytes 80, 84 and 93.
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("e.ini"));
    {
        // The writing document ends with this block, so the value checked further down can come
        // only from the file.
        IniFile ini(path);
        QVERIFY(
            ini.setString(QStringLiteral("Geld"), QStringLiteral("Betrag"), QStringLiteral("12 \u20ac \u201ea\u201c")));
    }
    QCOMPARE(sandbox.readFile(QStringLiteral("e.ini")),
        QByteArray("[Geld]\r\nBetrag=12 \x80 \x84"
                   "a\x93\r\n\r\n"));
    IniFile reread(path);
    QCOMPARE(
        reread.getString(QStringLiteral("Geld"), QStringLiteral("Betrag")), QStringLiteral("12 \u20ac \u201ea\u201c"));
    // A second write of the reloaded value keeps the bytes.
    QVERIFY(reread.setString(QStringLiteral("Geld"), QStringLiteral("Andere"), QStringLiteral("1")));
    QVERIFY(sandbox.readFile(QStringLiteral("e.ini"))
                .contains("Betrag=12 \x80 \x84"
                          "a\x93\r\n"));
}

void TestIniFile::reloadsWhenFileChanges()
{
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("late.ini"));
    // The document is made before its file exists. That is no error: getString answers with the
    // default and keeps looking for the file on later calls.
    IniFile ini(path);
    QVERIFY(!ini.exists());
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));

    // Created after the document: read at the next getString.
    QVERIFY(sandbox.writeFile(QStringLiteral("late.ini"), "[S]\nk=1\n"));
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("1"));
    QVERIFY(ini.exists());

    // Rewritten by someone else with the same size: the later time stamp is enough.
    QVERIFY(sandbox.writeFile(QStringLiteral("late.ini"), "[S]\nk=2\n"));
    // Both contents are 8 bytes long, so the size gives no hint of the change. Without the later
    // stamp, two writes in quick succession might look like the same file.
    QVERIFY(touchLater(path, 5));
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("2"));

    // A change keeps what another process wrote in the meantime.
    QVERIFY(sandbox.writeFile(QStringLiteral("late.ini"), "[S]\nk=3\nother=x\n"));
    QVERIFY(touchLater(path, 10));
    // setString loads the changed file first, adds its own key and then writes the whole document.
    // So k=3 and other=x survive beside mine=y; writing from the old memory would have restored
    // k=2 and lost "other".
    QVERIFY(ini.setString(QStringLiteral("S"), QStringLiteral("mine"), QStringLiteral("y")));
    QCOMPARE(sandbox.readFile(QStringLiteral("late.ini")), QByteArray("[S]\r\nk=3\r\nmine=y\r\nother=x\r\n\r\n"));

    // hasKey answers from memory without looking at the disk.
    QVERIFY(sandbox.writeFile(QStringLiteral("late.ini"), "[S]\nfresh=1\n"));
    QVERIFY(touchLater(path, 15));
    // This check has to come before the getString below, since that call reloads the file and
    // makes hasKey answer true from then on.
    QVERIFY(!ini.hasKey(QStringLiteral("S"), QStringLiteral("fresh")));
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("fresh")), QStringLiteral("1"));
    QVERIFY(ini.hasKey(QStringLiteral("S"), QStringLiteral("fresh")));
}

void TestIniFile::nullKeyEmptiesSectionAndEmptyKeyVanishes()
{
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("n.ini"));
    IniFile ini(path);
    QVERIFY(ini.setString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("1")));
    QVERIFY(ini.setString(QStringLiteral("T"), QStringLiteral("b"), QStringLiteral("2")));
    // A null key stands for the whole section: its keys go, but its header stays in memory and in
    // the written file until the next load.
    QVERIFY(ini.setString(QStringLiteral("S"), QString(), QString()));
    QCOMPARE(sandbox.readFile(QStringLiteral("n.ini")), QByteArray("[S]\r\n\r\n[T]\r\nb=2\r\n\r\n"));
    QCOMPARE(ini.sectionNames(), (QStringList { QStringLiteral("S"), QStringLiteral("T") }));
    // A null key on a missing section creates nothing; the reload before it drops the header that
    // has no keys.
    QVERIFY(ini.setString(QStringLiteral("U"), QString(), QString()));
    QCOMPARE(ini.sectionNames(), QStringList { QStringLiteral("T") });

    // An empty key that is not null is an ordinary key to setString and is written as "=x". The
    // reader ignores lines with an empty key, so the entry is gone as soon as the file is loaded
    // again.
    QVERIFY(ini.setString(QStringLiteral("T"), QStringLiteral(""), QStringLiteral("x")));
    QCOMPARE(sandbox.readFile(QStringLiteral("n.ini")), QByteArray("[T]\r\n=x\r\nb=2\r\n\r\n"));
    IniFile reread(path);
    QCOMPARE(reread.toString(), QStringLiteral("[T]\r\nb=2\r\n\r\n"));
}

void TestIniFile::emptyPathStaysInMemory()
{
    TestSandbox sandbox;
    IniFile ini;
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    // Without a path there is nothing to write, and setInt still answers true. The value can be
    // read back as signed and as unsigned, while exists stays false.
    QVERIFY(ini.setInt(QStringLiteral("S"), QStringLiteral("k"), 42));
    QCOMPARE(ini.getInt(QStringLiteral("S"), QStringLiteral("k"), 0), 42);
    QCOMPARE(ini.getUInt(QStringLiteral("S"), QStringLiteral("k"), 0), 42u);
    QVERIFY(!ini.exists());
    QCOMPARE(QDir(sandbox.root()).entryList(QDir::Files), QStringList());
}

void TestIniFile::failedWriteAnswersFalseAndKeepsChange()
{
    TestSandbox sandbox;
    // A folder that is a file cannot hold the ini file, even for root.
    QVERIFY(sandbox.writeFile(QStringLiteral("blocker"), "x"));
    IniFile ini(sandbox.filePath(QStringLiteral("blocker/settings.ini")));
    // False means that the change did not reach the disk, not that it was dropped. The next line
    // reads the new value from memory.
    QVERIFY(!ini.setString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("v"));
    // saveAs does not create missing folders. Its failure leaves the content of the document as it
    // was.
    QVERIFY(!ini.saveAs(sandbox.filePath(QStringLiteral("missing/folder/x.ini"))));
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("v"));
}

void TestIniFile::fullDiskLeavesFileAndKeepsChange()
{
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("recent.ini"));
    {
        IniFile first(path);
        QVERIFY(first.setString(QStringLiteral("Zuletzt"), QStringLiteral("Datei1"), QStringLiteral("2024.ste")));
        QVERIFY(first.setString(QStringLiteral("Zuletzt"), QStringLiteral("Datei2"), QStringLiteral("2023.ste")));
    }
    const QByteArray before = sandbox.readFile(QStringLiteral("recent.ini"));
    // This document is made while the file still holds its two entries, so the failing write below
    // starts from a complete list.
    IniFile ini(path);
    {
        // The disk is full: the new file cannot be written whole.
        FileSizeLimit fullDisk(16);
        // If the limit cannot be put in place, the test stops here instead of blaming setString
        // for a write that had no reason to fail.
        QVERIFY(fullDisk.isActive());
        // The new text would need 64 bytes: 11 for the header line, 17 for each of the three
        // entries and 2 for the empty line. That is well past the limit of 16, so the write breaks
        // off partway.
        QVERIFY(!ini.setString(QStringLiteral("Zuletzt"), QStringLiteral("Datei3"), QStringLiteral("2022.ste")));
    }
    QCOMPARE(sandbox.readFile(QStringLiteral("recent.ini")), before);
    // Hidden files are listed too, so that a partly written helper file left beside the original
    // would be noticed.
    QCOMPARE(QDir(sandbox.root()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("recent.ini") });
    // Nothing of the list is lost, and the change waits in memory for the next write.
    QCOMPARE(ini.getString(QStringLiteral("Zuletzt"), QStringLiteral("Datei1")), QStringLiteral("2024.ste"));
    QCOMPARE(ini.getString(QStringLiteral("Zuletzt"), QStringLiteral("Datei3")), QStringLiteral("2022.ste"));
    // The limit ended with the block above. This write carries the waiting Datei3 along with
    // Datei4, so the reread section holds 4 entries.
    QVERIFY(ini.setString(QStringLiteral("Zuletzt"), QStringLiteral("Datei4"), QStringLiteral("2021.ste")));
    IniFile reread(path);
    QCOMPARE(reread.findSection(QStringLiteral("Zuletzt"))->size(), std::size_t(4));
    QCOMPARE(reread.getString(QStringLiteral("Zuletzt"), QStringLiteral("Datei3")), QStringLiteral("2022.ste"));
}

void TestIniFile::neverReplacesFileItCouldNotRead()
{
    TestSandbox sandbox;
    const QByteArray content("[S]\r\nk=v\r\n\r\n");
    QVERIFY(sandbox.writeFile(QStringLiteral("settings.ini"), content));
    const QString path = sandbox.filePath(QStringLiteral("settings.ini"));
    // Too large to be read (sparse: costs no disk space).
    QVERIFY(QFile::resize(path, IniFile::maximumFileSize + 1));
    // The file is one byte over the limit and still starts with the valid "[S]" lines, but nothing
    // of it is used. exists answers true while getString gives the default.
    IniFile ini(path);
    QVERIFY(ini.exists());
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("none")), QStringLiteral("none"));
    // Writing now would replace content the document has not seen, so setString refuses. The
    // unchanged size on the next line shows that the file was left alone.
    QVERIFY(!ini.setString(QStringLiteral("S"), QStringLiteral("other"), QStringLiteral("1")));
    QCOMPARE(QFileInfo(path).size(), IniFile::maximumFileSize + 1);

    // Readable again: the document loads it and writes beside what the file holds.
    QVERIFY(QFile::resize(path, content.size()));
    // Cutting the file back to its old length brings back the original bytes. setString loads them
    // before it writes, which is why "k" is there again beside "other".
    QVERIFY(ini.setString(QStringLiteral("S"), QStringLiteral("other"), QStringLiteral("1")));
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("v"));
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("other")), QStringLiteral("1"));

    // Saving under another name is no write over the unread file.
    QVERIFY(QFile::resize(path, IniFile::maximumFileSize + 1));
    // The document notices that the file has grown past the limit again and no longer answers with
    // the "v" it had read before.
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("none")), QStringLiteral("none"));
    QVERIFY(ini.saveAs(sandbox.filePath(QStringLiteral("copy.ini"))));

    // Once the unread file is gone, writing creates it afresh.
    QVERIFY(QFile::resize(path, IniFile::maximumFileSize + 1));
    // This document meets the unreadable file first and loses it only afterwards. The refusal must
    // not outlast the file, so the next setString creates a new one.
    IniFile other(path);
    QVERIFY(QFile::remove(path));
    QVERIFY(other.setString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("w")));
    QCOMPARE(IniFile(path).getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("w"));
}

// Each row is a call that setString must refuse, because the text would not stay within the one
// line or name it is meant for.
void TestIniFile::refusesTextThatWouldAddLines_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("LF in value") << "S"
                                 << "k"
                                 << "v\nInjected=1";
    QTest::newRow("CR LF in value") << "S"
                                    << "k"
                                    << "v\r\n[Other]\r\nInjected=1";
    // The reader takes a bare CR as part of a value, as parsesLines shows, but setString refuses
    // to write one.
    QTest::newRow("CR in value") << "S"
                                 << "k"
                                 << "v\rInjected=1";
    QTest::newRow("LF in key") << "S"
                               << "Injected=1\nk"
                               << "v";
    QTest::newRow("equals in key") << "S"
                                   << "Injected=1"
                                   << "v";
    // The line would be written as "[Other]=v". The reader takes that as the header of a section
    // "Other" and ignores the text after the bracket.
    QTest::newRow("key as header") << "S"
                                   << "[Other]"
                                   << "v";
    // Put between brackets this name becomes three lines, "[S]", "Injected=1" and "[S]", and so
    // adds a key to a real section.
    QTest::newRow("LF in section") << "S]\nInjected=1\n[S"
                                   << "k"
                                   << "v";
    QTest::newRow("bracket in section") << "S]x"
                                        << "k"
                                        << "v";
    // A null key writes no key line, but the section name is still checked before anything is
    // emptied.
    QTest::newRow("LF in section of null key") << "S\n[Other]" << QString() << QString();
    // Written, the name would end at the NUL and overwrite "k" or "S" on the next load.
    QTest::newRow("NUL in key") << "S" << QString::fromUtf16(u"k\0x", 3) << "v";
    // fromUtf16 gets the length 3, for the S, the NUL and the x. Without it the string would end
    // at the NUL and be a plain "S", which is allowed.
    QTest::newRow("NUL in section") << QString::fromUtf16(u"S\0x", 3) << "k"
                                    << "v";
    QTest::newRow("NUL in section of null key") << QString::fromUtf16(u"S\0x", 3) << QString() << QString();
}

void TestIniFile::refusesTextThatWouldAddLines()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("i.ini"));
    IniFile ini(path);
    // A genuine entry goes in first, so that a refused call has something to damage; the
    // comparisons below would notice a changed byte as well as a changed value.
    QVERIFY(ini.setString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("keep")));
    const QByteArray before = sandbox.readFile(QStringLiteral("i.ini"));

    QVERIFY(!ini.setString(section, key, value));
    QCOMPARE(sandbox.readFile(QStringLiteral("i.ini")), before);
    IniFile reread(path);
    QCOMPARE(reread.sectionNames(), QStringList { QStringLiteral("S") });
    QVERIFY(!reread.hasKey(QStringLiteral("S"), QStringLiteral("Injected")));
    QCOMPARE(reread.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("keep"));
}

void TestIniFile::removesKeysAndSections()
{
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("r.ini"));
    IniFile ini(path);
    QVERIFY(ini.setString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("1")));
    QVERIFY(ini.setString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("2")));
    QVERIFY(ini.setString(QStringLiteral("T"), QStringLiteral("c"), QStringLiteral("3")));
    // Removal ignores case like lookup does: "s" and "A" take out the key set as "S" and "a".
    QVERIFY(ini.removeKey(QStringLiteral("s"), QStringLiteral("A")));
    QVERIFY(ini.removeSection(QStringLiteral("t")));
    QCOMPARE(sandbox.readFile(QStringLiteral("r.ini")), QByteArray("[S]\r\nb=2\r\n\r\n"));
    // Removing what is not there counts as success, so callers need not ask first.
    QVERIFY(ini.removeKey(QStringLiteral("Nope"), QStringLiteral("x")));

    // clear empties memory only; the next change writes what memory then holds.
    ini.clear();
    QVERIFY(!ini.hasKey(QStringLiteral("S"), QStringLiteral("b")));
    QCOMPARE(sandbox.readFile(QStringLiteral("r.ini")), QByteArray("[S]\r\nb=2\r\n\r\n"));
    // For a missing section the result is an empty optional and not an empty map, so it must be
    // checked before it is used.
    const std::optional<IniFile::KeyMap> section = ini.findSection(QStringLiteral("S"));
    QVERIFY(!section);
}

void TestIniFile::readsWhileAnotherThreadWrites()
{
    TestSandbox sandbox;
    IniFile ini(sandbox.filePath(QStringLiteral("t.ini")));
    // The reader only raises this flag, and the test thread checks it after the end of the reader.
    // A QVERIFY inside the lambda would return from the lambda only, not from the test.
    std::atomic<bool> failed = false;
    QThread* reader = QThread::create([&ini, &failed] {
        for (int round = 0; round < 300; ++round) {
            // The writer stores 0 to 299 and the default is 0, so a negative number cannot come
            // from a proper read.
            const int value = ini.getInt(QStringLiteral("S"), QStringLiteral("n"), 0);
            if (value < 0)
                failed = true;
            // The results are not used. The calls are there to go through the sections while the
            // other thread changes them.
            ini.findSection(QStringLiteral("S"));
            ini.sectionNames();
        }
    });
    reader->start();
    for (int round = 0; round < 300; ++round)
        QVERIFY(ini.setInt(QStringLiteral("S"), QStringLiteral("n"), round));
    // The wait has to come before the delete, since a running QThread must not be destroyed, and
    // before the flag is read, so that it covers all 300 rounds.
    QVERIFY(reader->wait());
    delete reader;
    QVERIFY(!failed);
    // The default of -1 would show a lost key, and 299 is the value of the last round.
    QCOMPARE(ini.getInt(QStringLiteral("S"), QStringLiteral("n"), -1), 299);
}

void TestIniFile::keepsNamesWithNulAside()
{
    // A key and a section whose names hold a NUL: unreadable, and still so after the file was
    // written again for an unrelated change; the genuine "a" of "[S]" keeps its value.
    TestSandbox sandbox;
    // The length 61 covers the whole literal including its two NULs. Cut at the NUL, "a\0b" would
    // become "a" and "[S\0x]" would become "S", so "first" or "third" could take the place of
    // "second".
    const QByteArray content("[S]\r\na\0b=first\r\na=second\r\n\r\n[S\0x]\r\na=third\r\nc=1\r\n\r\n[T]\r\nk=v\r\n", 61);
    QVERIFY(sandbox.writeFile(QStringLiteral("nul.ini"), content));
    const QString path = sandbox.filePath(QStringLiteral("nul.ini"));
    IniFile ini(path);
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("a")), QStringLiteral("second"));
    QCOMPARE(ini.sectionNames(), QStringList({ QStringLiteral("S"), QStringLiteral("T") }));
    QVERIFY(!ini.hasKey(QStringLiteral("S"), QStringLiteral("c")));
    // The change concerns only "T", but it writes the whole file again, and with it the lines that
    // could not be read.
    QVERIFY(ini.setString(QStringLiteral("T"), QStringLiteral("other"), QStringLiteral("1")));

    const QByteArray written = sandbox.readFile(QStringLiteral("nul.ini"));
    QVERIFY(written.contains(QByteArray("a\0b=first\r\n", 11)));
    // The section with the NUL in its name is kept with its keys as one block. If only the header
    // were lost, "a=third" and "c=1" would fall to the section before it.
    QVERIFY(written.contains(QByteArray("[S\0x]\r\na=third\r\nc=1\r\n", 21)));
    IniFile reread(path);
    QCOMPARE(reread.getString(QStringLiteral("S"), QStringLiteral("a")), QStringLiteral("second"));
    QVERIFY(!reread.hasKey(QStringLiteral("S"), QStringLiteral("c")));
    QCOMPARE(reread.getString(QStringLiteral("T"), QStringLiteral("other")), QStringLiteral("1"));
    // Removing the section takes its unreadable lines along.
    QVERIFY(reread.removeSection(QStringLiteral("S")));
    QVERIFY(!sandbox.readFile(QStringLiteral("nul.ini")).contains(QByteArray("a\0b", 3)));
}

void TestIniFile::keepsValuesWithNul()
{
    TestSandbox sandbox;
    // The 14 bytes are 5 for the header line and 9 for the key line. In contrast to names, a value
    // with a NUL is read in full and can be asked for.
    QVERIFY(sandbox.writeFile(QStringLiteral("nul.ini"), QByteArray("[S]\r\nk=ab\0cd\r\n", 14)));
    const QString path = sandbox.filePath(QStringLiteral("nul.ini"));
    const QString withNul = QString::fromUtf16(u"ab\0cd", 5);
    IniFile ini(path);
    QCOMPARE(ini.getString(QStringLiteral("S"), QStringLiteral("k")), withNul);
    // An unrelated change writes the value back byte for byte.
    QVERIFY(ini.setString(QStringLiteral("T"), QStringLiteral("other"), QStringLiteral("1")));
    QVERIFY(sandbox.readFile(QStringLiteral("nul.ini")).contains(QByteArray("k=ab\0cd\r\n", 9)));
    IniFile reread(path);
    QCOMPARE(reread.getString(QStringLiteral("S"), QStringLiteral("k")), withNul);
    // So does a value that was set with a NUL.
    const QString setWithNul = QString::fromUtf16(u"x\0\u00e4\u20ac", 4);
    // setString accepts a NUL in a value although it refuses one in a key or section. The
    // characters after it must also pass through code page 1252 and back, here as the bytes E4 and
    // 80.
    QVERIFY(reread.setString(QStringLiteral("S"), QStringLiteral("n"), setWithNul));
    QCOMPARE(IniFile(path).getString(QStringLiteral("S"), QStringLiteral("n")), setWithNul);
}

// The guiless variant starts a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
