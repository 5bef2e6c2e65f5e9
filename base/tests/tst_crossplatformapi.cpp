/*
 * Checks the functions of CrossPlatformApi, which keep the behaviour of Windows calls on Linux:
 * ini files, file patterns, bounded strings, message boxes, program starts, libraries and time
 * zones. Several functions take or return text in code page 1252 while the disk uses UTF-8, so
 * many tests cross that border. TestSandbox gives a test its own folder, and MessageBoxAnswerer
 * and StartRecorder catch boxes and start requests and keep them for inspection. State of the
 * whole process, such as the working directory or TZ, is put back after use.
 */
#include "crossplatformapi.h"
#include "messageboxanswerer.h"
#include "startrecorder.h"
#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <dlfcn.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A folder is read in no fixed order, so results are sorted before the comparison. The order goes
// by byte value: the dot comes first, then capitals, then small letters.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Lets the compiler check the arguments from the fourth on against the format in the third. The
// attribute needs this separate declaration, since GCC does not accept it after the parameters of
// a definition.
int formatted(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Turns a variable argument list into the va_list that vsnprintf expects, so the tests can call it
// like printf.
int formatted(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = CrossPlatformApi::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

} // namespace

class TestCrossPlatformApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Must stay the first slot. Qt Test runs slots in the order of declaration, and an earlier
    // call of msSinceStart() would already have started the clock.
    void msSinceStartBeginsAtZero();
    void profileStringValues_data();
    void profileStringValues();
    void profileStringLengthLimit();
    void profileSectionsAndNames();
    void writeProfileStringKeepsTheRest();
    void listFilesMatchesWindowsPatterns();
    void systemDirectories();
    void driveType();
    void boundedStringFunctions();
    void formattingThatDoesNotFitAnswersMinusOne();
    void mulDivAndRotate_data();
    void mulDivAndRotate();
    void utf8Conversions_data();
    void utf8Conversions();
    void assertionShownOncePerMessage();
    void messageBoxWithoutHandlerRefuses();
    void messageBoxStyles_data();
    void messageBoxStyles();
    void openDocumentHandsOverOnlyAddressesAndDocuments();
    void shellExecutePassesAnArgumentList();
    void waitForProcessExit();
    void dynamicLibraries();
    void fileOperationsUseUtf8Names();
    void timeZone();
    void smallAnswers();
};

void TestCrossPlatformApi::msSinceStartBeginsAtZero()
{
    // The first call of the process fixes the start.
    QCOMPARE(CrossPlatformApi::msSinceStart(), 0);
    CrossPlatformApi::sleepMs(30);
    // Only a lower limit is checked, because a sleep may last longer than asked.
    QVERIFY(CrossPlatformApi::msSinceStart() >= 30);
}

void TestCrossPlatformApi::profileStringValues_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");
    // The value holds an equals sign itself, so the line must be split at the first one only.
    QTest::newRow("plain") << QByteArray("Update") << QByteArray("Url") << QByteArray("http://x/y?a=b");
    QTest::newRow("case of section and key")
        << QByteArray("uPDATE") << QByteArray("URL") << QByteArray("http://x/y?a=b");
    QTest::newRow("trimmed") << QByteArray("Update") << QByteArray("Spaced") << QByteArray("a b");
    // Spaces outside the quotes are trimmed before the quotes are removed, so the spaces inside
    // them remain.
    QTest::newRow("quotes removed") << QByteArray("Update") << QByteArray("Quoted") << QByteArray(" q ");
    QTest::newRow("first of equal keys") << QByteArray("Update") << QByteArray("Twice") << QByteArray("1");
    QTest::newRow("commented key") << QByteArray("Update") << QByteArray("Hidden") << QByteArray("default");
    // The value comes back as the bytes of the file, without conversion to UTF-8.
    QTest::newRow("code page 1252") << QByteArray("Update") << QByteArray("Text") << QByteArray("f\xFCr \x80");
    QTest::newRow("missing key") << QByteArray("Update") << QByteArray("None") << QByteArray("default");
    QTest::newRow("missing section") << QByteArray("Nowhere") << QByteArray("Url") << QByteArray("default");
    // The key exists in [Update] only, and the search must not leave the section that was asked
    // for.
    QTest::newRow("key of another section") << QByteArray("Other") << QByteArray("Url") << QByteArray("default");
}

void TestCrossPlatformApi::profileStringValues()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    TestSandbox sandbox;
    // The rows above read from this one text. It mixes spaces around keys and values, quotes, a
    // repeated key and a commented one to cover the cases.
    QVERIFY(sandbox.writeFile("u.ini",
        "; update information\r\n[Update]\r\nUrl=http://x/y?a=b\r\n  Spaced  =  a b  \r\nQuoted=\" q \"\r\n"
        "Twice=1\r\nTwice=2\r\n;Hidden=1\r\nText=f\xFCr \x80\r\n[Other]\r\nName=x\r\n"));
    const std::string file = sandbox.filePath("u.ini").toStdString();
    QCOMPARE(QByteArray::fromStdString(
                 CrossPlatformApi::getProfileString(section.constData(), key.constData(), "default", file.c_str())),
        expected);
}

void TestCrossPlatformApi::profileStringLengthLimit()
{
    TestSandbox sandbox;
    const QByteArray fits(5000, 'v');
    // 65534 bytes is the longest value that can be read; one byte more gives an empty string.
    const QByteArray longest(65534, 'w');
    const QByteArray tooLong(65535, 'x');
    QVERIFY(sandbox.writeFile(
        "long.ini", "[S]\nfits=" + fits + "\nlongest=" + longest + "\ntooLong=" + tooLong + "\nafter=1\n"));
    const std::string file = sandbox.filePath("long.ini").toStdString();
    QCOMPARE(CrossPlatformApi::getProfileString("S", "fits", "", file.c_str()).size(), size_t(5000));
    QCOMPARE(CrossPlatformApi::getProfileString("S", "longest", "", file.c_str()).size(), size_t(65534));
    // The key exists, so the default "d" is not used, and the value is not cut to the limit
    // either.
    QCOMPARE(CrossPlatformApi::getProfileString("S", "tooLong", "d", file.c_str()), std::string());
    // The overlong line must be passed over as a whole, so that the next key is still found.
    QCOMPARE(CrossPlatformApi::getProfileString("S", "after", "", file.c_str()), std::string("1"));
}

void TestCrossPlatformApi::profileSectionsAndNames()
{
    TestSandbox sandbox;
    QVERIFY(sandbox.writeFile("s.ini", "[Zwei]\na = 1\n;comment\n\nb=2\n[Eins]\n[Drei]\nc=3\n"));
    const std::string file = sandbox.filePath("s.ini").toStdString();
    // The names come in the order of the file and are not sorted.
    QCOMPARE(
        CrossPlatformApi::profileSectionNames(file.c_str()), (std::vector<std::string> { "Zwei", "Eins", "Drei" }));
    // Spaces around the equals sign are removed, and comments and blank lines are left out. The
    // section name is matched without regard to case.
    QCOMPARE(CrossPlatformApi::profileSection("zwei", file.c_str()), (std::vector<std::string> { "a=1", "b=2" }));
    // An empty section and a missing one give the same empty list, so a caller cannot tell them
    // apart this way.
    QVERIFY(CrossPlatformApi::profileSection("Eins", file.c_str()).empty());
    QVERIFY(CrossPlatformApi::profileSection("Vier", file.c_str()).empty());
    const std::string missing = sandbox.filePath("missing.ini").toStdString();
    QVERIFY(CrossPlatformApi::profileSectionNames(missing.c_str()).empty());

    // What does not fit the 32768-byte section buffer is cut.
    QByteArray big = "[Big]\n";
    // An entry takes 105 to 107 bytes and a NUL. 400 of them need 43090 bytes, well beyond the
    // buffer.
    for (int index = 0; index < 400; ++index)
        big += "key" + QByteArray::number(index) + "=" + QByteArray(100, 'v') + "\n";
    QVERIFY(sandbox.writeFile("big.ini", big));
    const std::string bigFile = sandbox.filePath("big.ini").toStdString();
    const std::vector<std::string> entries = CrossPlatformApi::profileSection("Big", bigFile.c_str());
    size_t used = 0;
    // Counts each entry with its closing NUL, as it lies in the buffer.
    for (const std::string& entry : entries)
        used += entry.size() + 1;
    QVERIFY(entries.size() < 400);
    // One of the 32768 bytes is kept for the NUL that ends the whole list.
    QVERIFY(used <= 32767);
    QCOMPARE(entries.front(), "key0=" + std::string(100, 'v'));
}

void TestCrossPlatformApi::writeProfileStringKeepsTheRest()
{
    TestSandbox sandbox;
    QVERIFY(sandbox.writeFile("w.ini", "; Kopf\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"));
    const std::string file = sandbox.filePath("w.ini").toStdString();
    // Section and key are found without regard to case, and the line is rewritten with the
    // caller's spelling: x=1 becomes X=neu.
    QVERIFY(CrossPlatformApi::writeProfileString("a", "X", "neu", file.c_str()) != 0);
    // A new key goes after the last key of its section and before the blank line that follows.
    QVERIFY(CrossPlatformApi::writeProfileString("A", "z", "3", file.c_str()) != 0);
    // A null value removes the key; the section header stays even when nothing is left below it.
    QVERIFY(CrossPlatformApi::writeProfileString("B", "y", nullptr, file.c_str()) != 0);
    // A new section is added at the end, set off by a blank line. The comment at the top of the
    // file is kept through all four calls.
    QVERIFY(CrossPlatformApi::writeProfileString("C", "w", "4", file.c_str()) != 0);
    QCOMPARE(sandbox.readFile("w.ini"), QByteArray("; Kopf\r\n[A]\r\nX=neu\r\nz=3\r\n\r\n[B]\r\n\r\n[C]\r\nw=4\r\n"));

    const std::string created = sandbox.filePath("neu.ini").toStdString();
    // The file does not exist yet and is created by the write.
    QVERIFY(CrossPlatformApi::writeProfileString("S", "k", "v", created.c_str()) != 0);
    QCOMPARE(CrossPlatformApi::getProfileString("S", "k", "", created.c_str()), std::string("v"));
    // A folder that does not exist cannot take the file.
    const std::string unreachable = sandbox.filePath("fehlt/neu.ini").toStdString();
    QCOMPARE(CrossPlatformApi::writeProfileString("S", "k", "v", unreachable.c_str()), 0);
}

void TestCrossPlatformApi::listFilesMatchesWindowsPatterns()
{
    TestSandbox sandbox;
    for (const char* name : { "d/README", "d/a.TXT", "d/b.txt", "d/.hidden", "d/Unterordner/x.pdf" })
        QVERIFY(sandbox.writeFile(name, "x"));
    QVERIFY(sandbox.writeFile(QStringLiteral("d/Belege f\u00fcr 2025.pdf"), "x"));
    const std::string directory = sandbox.filePath("d").toStdString();
    // As on Windows, *.* also matches names without a dot, such as README. Hidden files and
    // folders are listed too, but not what lies inside a folder, and the names come back in code
    // page 1252.
    QCOMPARE(sorted(CrossPlatformApi::listFiles(directory, "*.*")),
        (std::vector<std::string> { ".hidden", "Belege f\xFCr 2025.pdf", "README", "Unterordner", "a.TXT", "b.txt" }));
    // The pattern ignores case, so a.TXT matches as well.
    QCOMPARE(sorted(CrossPlatformApi::listFiles(directory, "*.txt")), (std::vector<std::string> { "a.TXT", "b.txt" }));
    QCOMPARE(CrossPlatformApi::listFiles(directory, "?EADME"), std::vector<std::string> { "README" });
    QVERIFY(CrossPlatformApi::listFiles(directory, "*.doc").empty());
    // A missing folder, or a file in place of a folder, gives an empty list and no exception.
    QVERIFY(CrossPlatformApi::listFiles(directory + "/fehlt", "*.*").empty());
    QVERIFY(CrossPlatformApi::listFiles(directory + "/Unterordner/x.pdf", "*.*").empty());
}

void TestCrossPlatformApi::systemDirectories()
{
    TestSandbox sandbox;
    // The temporary folder is given with a slash at its end, unlike the documents folder below.
    // Callers that append a file name must know the difference.
    QCOMPARE(QString::fromStdString(CrossPlatformApi::systemDirectory(0)), sandbox.tempPath() + "/");
    const QString documents = QString::fromStdString(CrossPlatformApi::systemDirectory(3));
    QVERIFY(documents.startsWith(sandbox.home()));
    QVERIFY(!documents.endsWith('/'));
    QCOMPARE(QString::fromStdString(CrossPlatformApi::systemDirectory(4)), sandbox.home());
    QVERIFY(QString::fromStdString(CrossPlatformApi::systemDirectory(1)).startsWith(sandbox.home()));
    // The folder for all users comes from the sandbox here, so it can be removed below without
    // touching the real one.
    QCOMPARE(QString::fromStdString(CrossPlatformApi::systemDirectory(2)), sandbox.filePath("common"));
    // Without a usable folder for all users, the user's own data folder serves.
    QVERIFY(QDir(sandbox.filePath("common")).removeRecursively());
    QCOMPARE(CrossPlatformApi::systemDirectory(2), CrossPlatformApi::systemDirectory(1));
    // Numbers outside the known range, negative ones included, give an empty string.
    QCOMPARE(CrossPlatformApi::systemDirectory(7), std::string());
    QCOMPARE(CrossPlatformApi::systemDirectory(-1), std::string());

    // Display names are in code page 1252, where the umlaut is the single byte E4.
    QCOMPARE(CrossPlatformApi::systemDirectoryName(0), std::string("Tempor\xE4res Verzeichnis"));
    QCOMPARE(CrossPlatformApi::systemDirectoryName(3), std::string("Dokumente"));
    QCOMPARE(CrossPlatformApi::systemDirectoryName(7), std::string());
}

void TestCrossPlatformApi::driveType()
{
    TestSandbox sandbox;
    // A bare drive letter, an empty text and null give 0; a Windows path with a folder gives 1.
    QCOMPARE(CrossPlatformApi::driveType("C:"), 0);
    QCOMPARE(CrossPlatformApi::driveType(""), 0);
    QCOMPARE(CrossPlatformApi::driveType(nullptr), 0);
    QCOMPARE(CrossPlatformApi::driveType("C:\\Windows"), 1);
    const int type = CrossPlatformApi::driveType(sandbox.root().toUtf8().constData());
    // The answer depends on where the sandbox lies on this machine, so two values are accepted.
    // The check after it compares with the same value.
    QVERIFY2(type == 3 || type == 6, QByteArray::number(type).constData());
    // A path that does not exist yet lies on the mount of its nearest existing folder.
    QCOMPARE(CrossPlatformApi::driveType((sandbox.root() + "/neu/datei").toUtf8().constData()), type);
}

void TestCrossPlatformApi::boundedStringFunctions()
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // With size 1 only the closing NUL fits. The x behind it shows that nothing is written beyond
    // the given size.
    CrossPlatformApi::strcnpy(buffer, "abc", 1);
    QCOMPARE(buffer[0], '\0');
    QCOMPARE(buffer[1], 'x');
    // Eight bytes take seven characters and the NUL; the rest of the text is cut without an error.
    QCOMPARE(QByteArray(CrossPlatformApi::strcnpy(buffer, "abcdefghij", sizeof buffer)), QByteArray("abcdefg"));
    try {
        // With size 0 there is no room even for the NUL, so the call throws and leaves the buffer
        // as it was.
        CrossPlatformApi::strcnpy(buffer, "abc", 0);
        QFAIL("no exception");
    } catch (const std::range_error& error) {
        QCOMPARE(
            QByteArray(error.what()), QByteArray("CrossPlatformApi::strcnpy: Destination must have minimum size 1"));
    }
    QCOMPARE(QByteArray(buffer), QByteArray("abcdefg"));

    char joined[8] = "abc";
    // 3 + 4 characters and the NUL fill the eight bytes exactly.
    QCOMPARE(QByteArray(CrossPlatformApi::strncat(joined, "defg", sizeof joined)), QByteArray("abcdefg"));
    // The joined text with its NUL would not fit: the destination stays as it was.
    QCOMPARE(QByteArray(CrossPlatformApi::strncat(joined, "h", sizeof joined)), QByteArray("abcdefg"));

    // Room for the longest text below, the 16 hexadecimal digits of a 64-bit number and the NUL.
    char number[17];
    QCOMPARE(QByteArray(CrossPlatformApi::formatInt(-42, number, sizeof number)), QByteArray("-42"));
    QCOMPARE(QByteArray(CrossPlatformApi::formatHex(0xBEEFu, number, sizeof number)), QByteArray("beef"));
    QCOMPARE(QByteArray(CrossPlatformApi::formatHex64(0x1234567890ABCDEFull, number, sizeof number)),
        QByteArray("1234567890abcdef"));
    // The result is the length without the NUL.
    QCOMPARE(CrossPlatformApi::sprintf(number, sizeof number, "%s-%d", "a", 7), 3);
    QCOMPARE(QByteArray(number), QByteArray("a-7"));
}

void TestCrossPlatformApi::formattingThatDoesNotFitAnswersMinusOne()
{
    char buffer[6];
    // Five characters and the NUL fill the buffer exactly.
    QCOMPARE(formatted(buffer, sizeof buffer, "%s", "12345"), 5);
    // Six characters would need seven bytes. The call answers -1 and empties the buffer, where the
    // C function would leave a cut text and return the length needed.
    QCOMPARE(formatted(buffer, sizeof buffer, "%s", "123456"), -1);
    QCOMPARE(buffer[0], '\0');
    // Even an empty text needs one byte for its NUL.
    QCOMPARE(formatted(buffer, 0, "%s", ""), -1);
    QCOMPARE(CrossPlatformApi::sprintf(buffer, sizeof buffer, "%d", 1234567), -1);
    // "42" needs three bytes, so the number is given up as a whole and not shown as "4".
    char tiny[2];
    QCOMPARE(QByteArray(CrossPlatformApi::formatInt(42, tiny, sizeof tiny)), QByteArray());
}

void TestCrossPlatformApi::mulDivAndRotate_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << 10 << 3 << 2 << 15;
    // 1 * 1 / 2 is 0.5 and gives 1; the next row has -0.5 and gives -1, so halves go away from
    // zero on both sides.
    QTest::newRow("half rounds up") << 1 << 1 << 2 << 1;
    QTest::newRow("negative half rounds away") << -1 << 1 << 2 << -1;
    QTest::newRow("below half") << 1 << 1 << 3 << 0;
    // The product 6000000000 does not fit 32 bits, though the quotient does, so the multiplication
    // must use a wider type.
    QTest::newRow("product beyond 32 bits") << 2000000000 << 3 << 4 << 1500000000;
    QTest::newRow("zero denominator") << 5 << 5 << 0 << -1;
    // The quotient 8000000000 does not fit an int. The error value -1 is also a correct result in
    // the third row, so a caller cannot tell the two apart.
    QTest::newRow("overflow") << 2000000000 << 4 << 1 << -1;
}

void TestCrossPlatformApi::mulDivAndRotate()
{
    QFETCH(int, number);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(int, expected);
    QCOMPARE(CrossPlatformApi::mulDiv(number, numerator, denominator), expected);
    // The top bit leaves on the left and comes back as the lowest: 2 from the shifted low bit and
    // 1 from the top bit give 3.
    QCOMPARE(CrossPlatformApi::rotateLeft(0x80000001u, 1), 0x00000003u);
    // The distance counts modulo 32, so 36 turns by 4 bits, which is one hexadecimal digit.
    QCOMPARE(CrossPlatformApi::rotateLeft(0x12345678u, 36), 0x23456781u);
}

void TestCrossPlatformApi::utf8Conversions_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("cp1252");
    // The dropped characters as "place:code point" in hexadecimal.
    QTest::addColumn<QStringList>("dropped");
    QTest::newRow("euro") << QByteArray("\xE2\x82\xAC") << QByteArray("\x80") << QStringList();
    QTest::newRow("umlauts") << QByteArray("f\xC3\xBCr \xC3\x84") << QByteArray("f\xFCr \xC4") << QStringList();
    // The arrow has no byte in the code page. It is left out and reported, and no question mark
    // takes its place.
    QTest::newRow("outside the code page")
        << QByteArray("a\xE2\x86\x92z") << QByteArray("az") << QStringList { "1:2192" };
    QTest::newRow("four bytes") << QByteArray("a\xF0\x9F\x98\x80z") << QByteArray("az") << QStringList { "1:1f600" };
    QTest::newRow("C1 control") << QByteArray("a\xC2\x81z") << QByteArray("az") << QStringList { "1:81" };
    // The place counts bytes of the result and not of the source, so characters dropped in a row
    // share one place: the last three stand at 6, the length of "1234,5". The literal is split
    // because a digit right after a hexadecimal escape would be read as part of it.
    QTest::newRow("several, at both ends")
        << QByteArray("\xE2\x88\x92"
                      "1\xE2\x80\xAF"
                      "234,5\xD0\x9C\xD0\xBE\xE2\x88\x92")
        << QByteArray("1234,5") << QStringList { "0:2212", "1:202f", "6:41c", "6:43e", "6:2212" };
    // Bytes that do not form a character are left out without an entry, since there is no code
    // point to report.
    QTest::newRow("stray continuation") << QByteArray("a\x80z") << QByteArray("az") << QStringList();
    QTest::newRow("cut sequence") << QByteArray("a\xC3") << QByteArray("a") << QStringList();
}

void TestCrossPlatformApi::utf8Conversions()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, cp1252);
    QFETCH(QStringList, dropped);
    QCOMPARE(QByteArray::fromStdString(CrossPlatformApi::utf8ToCp1252(utf8.toStdString())), cp1252);
    std::vector<CrossPlatformApi::DroppedCharacter> characters;
    // The overload that reports the dropped characters must give the same bytes as the one that
    // does not.
    QCOMPARE(QByteArray::fromStdString(CrossPlatformApi::utf8ToCp1252(utf8.toStdString(), characters)), cp1252);
    QStringList places;
    for (const CrossPlatformApi::DroppedCharacter& character : characters)
        places << QString::number(character.position) + ':' + QString::number(uint(character.code), 16);
    QCOMPARE(places, dropped);
    // The five undefined bytes vanish here, whereas StringFunctions::fromCp1252 keeps 0x81 and
    // 0x9D as control characters.
    QCOMPARE(QByteArray::fromStdString(CrossPlatformApi::cp1252ToUtf8("\x81\x8D\x8F\x90\x9D")), QByteArray());
    QCOMPARE(QByteArray::fromStdString(CrossPlatformApi::cp1252ToUtf8("\x80 f\xFCr \x9F")),
        QByteArray("\xE2\x82\xAC f\xC3\xBCr \xC5\xB8"));
    // A lead byte without its continuation, a continuation without a lead byte, and a five-byte
    // form, which UTF-8 does not allow.
    QVERIFY(!CrossPlatformApi::isValidUtf8("\xC3"));
    QVERIFY(!CrossPlatformApi::isValidUtf8("\x80"));
    QVERIFY(!CrossPlatformApi::isValidUtf8("\xF8\x80\x80\x80\x80"));
    QVERIFY(CrossPlatformApi::isValidUtf8(""));
    QVERIFY(CrossPlatformApi::isValidUtf8("f\xC3\xBCr \xE2\x82\xAC \xF0\x9F\x98\x80"));
}

void TestCrossPlatformApi::assertionShownOncePerMessage()
{
    MessageBoxAnswerer answerer(CrossPlatformApi::answerOk);
    QCOMPARE(CrossPlatformApi::assertionFailed("e", "file", 12), CrossPlatformApi::answerOk);
    // The same expression, file and line were shown before, so the call answers without a second
    // box and the count stays 1.
    QCOMPARE(CrossPlatformApi::assertionFailed("e", "file", 12), 1);
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.last().caption, QStringLiteral("Assertion!"));
    QCOMPARE(answerer.last().text, QStringLiteral("Expression: e\nfile(12)\n"));
    QCOMPARE(answerer.last().style, 48u);
    answerer.answerNext(CrossPlatformApi::answerCancel);
    // Another line number makes another message, so this one is shown again.
    QCOMPARE(CrossPlatformApi::assertionFailed("e", "file", 13), CrossPlatformApi::answerCancel);
    QCOMPARE(answerer.count(), 2);
}

void TestCrossPlatformApi::messageBoxWithoutHandlerRefuses()
{
    {
        // The answerer serves only inside this block; once it is destroyed, the calls below find
        // no handler.
        MessageBoxAnswerer answerer(CrossPlatformApi::answerYes);
        QCOMPARE(CrossPlatformApi::messageBox("Frage", "Titel", 3), CrossPlatformApi::answerYes);
        QCOMPARE(answerer.last().text, QStringLiteral("Frage"));
    }
    // Nobody to ask: an OK box answers OK, a question is not confirmed.
    QCOMPARE(CrossPlatformApi::messageBox("Hinweis", "Test", 0), CrossPlatformApi::answerOk);
    QCOMPARE(CrossPlatformApi::messageBox("Frage", "Test", 3), CrossPlatformApi::answerCancel);
}

void TestCrossPlatformApi::messageBoxStyles_data()
{
    using namespace CrossPlatformApi;
    // Each row gives a style and the four things read from it: the buttons in order, the icon, the
    // answer of the preselected button, and the answer when nobody can be asked.
    QTest::addColumn<unsigned int>("style");
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<unsigned int>("icon");
    QTest::addColumn<int>("defaultAnswer");
    QTest::addColumn<int>("unanswered");
    QTest::newRow("ok") << styleOk << QList<int> { answerOk } << 0u << answerOk << answerOk;
    QTest::newRow("warning ok") << styleWarningOk << QList<int> { answerOk } << styleIconWarning << answerOk
                                << answerOk;
    // Without a Cancel button, an unanswered question counts as No, although Yes is the
    // preselected button.
    QTest::newRow("question yes no") << (styleIconQuestion | styleYesNo) << QList<int> { answerYes, answerNo }
                                     << styleIconQuestion << answerYes << answerNo;
    // The answer 0 stands for no preselected button.
    QTest::newRow("question without default")
        << (styleIconQuestion | styleYesNo | styleNoDefaultButton) << QList<int> { answerYes, answerNo }
        << styleIconQuestion << 0 << answerNo;
    QTest::newRow("warning yes cancel") << (styleIconWarning | styleYesCancel) << QList<int> { answerYes, answerCancel }
                                        << styleIconWarning << answerYes << answerCancel;
    QTest::newRow("second is default") << (styleIconInformation | styleOkCancel | styleDefaultButton2)
                                       << QList<int> { answerOk, answerCancel } << styleIconInformation << answerCancel
                                       << answerCancel;
    QTest::newRow("critical yes no cancel")
        << (styleIconCritical | styleYesNoCancel) << QList<int> { answerYes, answerNo, answerCancel }
        << styleIconCritical << answerYes << answerCancel;
    // A style that names the third button of a box with just one falls back to the first.
    QTest::newRow("default beyond the buttons")
        << (styleOk | styleDefaultButton3) << QList<int> { answerOk } << 0u << answerOk << answerOk;
}

void TestCrossPlatformApi::messageBoxStyles()
{
    QFETCH(unsigned int, style);
    // QTEST compares the result with the column of that name in the current row.
    QTEST(CrossPlatformApi::messageBoxButtons(style), "buttons");
    QTEST(CrossPlatformApi::messageBoxIcon(style), "icon");
    QTEST(CrossPlatformApi::messageBoxDefaultAnswer(style), "defaultAnswer");
    QTEST(CrossPlatformApi::unansweredMessageBoxAnswer(style), "unanswered");
    // The answerer records the same, and the owner the caller named.
    QObject owner;
    MessageBoxAnswerer answerer;
    // The box is shown for real this time, to check that the answerer records what the four
    // functions worked out.
    CrossPlatformApi::messageBox("Text", "Titel", style, &owner);
    QTEST(answerer.last().buttons, "buttons");
    QTEST(answerer.last().icon, "icon");
    QTEST(answerer.last().defaultAnswer, "defaultAnswer");
    QCOMPARE(answerer.last().owner.data(), &owner);
}

void TestCrossPlatformApi::openDocumentHandsOverOnlyAddressesAndDocuments()
{
    TestSandbox sandbox;
    // Takes the start requests in place of the desktop, so the test opens no program.
    StartRecorder recorder;
    QVERIFY(sandbox.writeFile("beleg.pdf", "%PDF"));
    QVERIFY(sandbox.writeFile("programm", "#!/bin/sh\n"));
    // The execute permission is what marks this file as a program, since its name has no
    // extension.
    QVERIFY(QFile::setPermissions(sandbox.filePath("programm"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QVERIFY(sandbox.writeFile("start.desktop", "[Desktop Entry]\nExec=x\n"));
    const QByteArray document = sandbox.filePath("beleg.pdf").toUtf8();

    QVERIFY(CrossPlatformApi::openDocument("https://www.example.org/hilfe?x=1"));
    QCOMPARE(recorder.last().kind, CrossPlatformApi::StartRequest::OpenDocument);
    QCOMPARE(recorder.last().target, QStringLiteral("https://www.example.org/hilfe?x=1"));
    QVERIFY(CrossPlatformApi::openDocument(document.constData()));
    QCOMPARE(recorder.last().target, sandbox.filePath("beleg.pdf"));
    // A file address is accepted for a document just like its plain path.
    QVERIFY(CrossPlatformApi::openDocument(("file://" + document).constData()));
    QCOMPARE(recorder.count(), 3);

    // Other address schemes, a program by path and by file address, a desktop entry, a missing
    // file and an empty text must all be turned down before a request is made, so the recorder
    // still counts 3.
    for (const QByteArray& refused : { QByteArray("javascript:alert(1)"), QByteArray("smb://server/share"),
             sandbox.filePath("programm").toUtf8(), "file://" + sandbox.filePath("programm").toUtf8(),
             sandbox.filePath("start.desktop").toUtf8(), sandbox.filePath("fehlt.pdf").toUtf8(), QByteArray("") })
        QVERIFY2(!CrossPlatformApi::openDocument(refused.constData()), refused.constData());
    QCOMPARE(recorder.count(), 3);

    QVERIFY(CrossPlatformApi::openPath(sandbox.root().toUtf8().constData()));
    // A folder is opened with the same kind of request as a file.
    QCOMPARE(recorder.last().kind, CrossPlatformApi::StartRequest::OpenFile);
    QVERIFY(!CrossPlatformApi::openFile(sandbox.filePath("fehlt.pdf").toUtf8().constData()));
    // From here on the recorder reports failure. The request still reaches it, and openFile must
    // hand the failure on.
    recorder.setResult(false);
    QVERIFY(!CrossPlatformApi::openFile(document.constData()));
    // Three documents, the folder and the failed file; the missing file was refused before any
    // request.
    QCOMPARE(recorder.count(), 5);
}

void TestCrossPlatformApi::shellExecutePassesAnArgumentList()
{
    TestSandbox sandbox;
    StartRecorder recorder;
    QVERIFY(sandbox.writeFile("Skyhop", "#!/bin/sh\n"));
    QVERIFY(QFile::setPermissions(sandbox.filePath("Skyhop"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QByteArray program = sandbox.filePath("Skyhop").toUtf8();
    // The parameters arrive as one text and are split into a list. The last argument becomes the
    // working directory of the request.
    QVERIFY(CrossPlatformApi::shellExecuteWithArgs(program.constData(), "-update -auto", sandbox.root().toUtf8()));
    QCOMPARE(recorder.last().kind, CrossPlatformApi::StartRequest::ShellExecute);
    QCOMPARE(recorder.last().target, sandbox.filePath("Skyhop"));
    QCOMPARE(recorder.last().arguments, QStringList({ "-update", "-auto" }));
    QCOMPARE(recorder.last().workingDirectory, sandbox.root());

    // Shell syntax in the parameters stays text inside single arguments.
    QVERIFY(CrossPlatformApi::shellExecuteWithArgs(program.constData(), "\"a b\"; rm -rf $HOME", nullptr));
    // The semicolon follows the closing quote directly, so it joins the same argument as "a b;".
    // $HOME is not replaced.
    QCOMPARE(recorder.last().arguments, QStringList({ "a b;", "rm", "-rf", "$HOME" }));

    // A missing program and an empty name are refused before a request is made, so the count stays
    // 2.
    QVERIFY(!CrossPlatformApi::shellExecuteWithArgs(sandbox.filePath("fehlt").toUtf8().constData(), "", nullptr));
    QVERIFY(!CrossPlatformApi::shellExecuteWithArgs("", "", nullptr));
    QCOMPARE(recorder.count(), 2);
}

void TestCrossPlatformApi::waitForProcessExit()
{
    // To system calls such as kill() these numbers mean a group or all processes, so they must not
    // be taken for a single process.
    QVERIFY(!CrossPlatformApi::waitForProcessExit(0));
    QVERIFY(!CrossPlatformApi::waitForProcessExit(-1));
    // The highest process number the kernel hands out is far below this.
    QVERIFY(!CrossPlatformApi::waitForProcessExit(2147483000));

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child ends with _exit, so it does not run the exit handlers or flush the output buffers
    // it inherited from the test.
    if (child == 0) {
        ::usleep(100000);
        ::_exit(0);
    }
    // Nobody has collected the child yet, so after its end it remains as a zombie. The wait must
    // see that as an exit, or it would never return.
    QVERIFY(CrossPlatformApi::waitForProcessExit(child));
    int status = 0;
    // The wait above must not have collected the child itself; otherwise waitpid would find none
    // and return -1.
    QCOMPARE(::waitpid(child, &status, 0), child);
}

void TestCrossPlatformApi::dynamicLibraries()
{
    TestSandbox sandbox;
    const QString missing = sandbox.filePath("fehlt/libx.so");
    try {
        // A path whose file does not exist throws, with the path appended to the message. A file
        // that cannot be loaded gives null instead, as below.
        CrossPlatformApi::loadLibrary(missing.toStdWString().c_str());
        QFAIL("no exception");
    } catch (const std::runtime_error& error) {
        QCOMPARE(QString::fromUtf8(error.what()), "Die dynamische Biblothek existiert nicht." + missing);
    }

    // A name without its folder is not searched for.
    QVERIFY(sandbox.writeFile("libplain.so", "not a library"));
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(sandbox.root()));
    QCOMPARE(CrossPlatformApi::loadLibrary(L"libplain.so"), nullptr);
    QVERIFY(QDir::setCurrent(previous));
    // The full path is found here, but the text inside is no library, so the result is null and no
    // exception.
    QCOMPARE(CrossPlatformApi::loadLibrary(sandbox.filePath("libplain.so").toStdWString().c_str()), nullptr);

    Dl_info info {};
    // Asks the loader which file holds getpid. This gives the path of a library that can be
    // loaded, without a fixed path that differs between systems.
    QVERIFY(::dladdr(reinterpret_cast<void*>(&::getpid), &info) != 0);
    const QString libraryPath = QFileInfo(QString::fromUtf8(info.dli_fname)).canonicalFilePath();
    CrossPlatformApi::ModuleHandle module = CrossPlatformApi::loadLibrary(libraryPath.toStdWString().c_str());
    QVERIFY(module);
    QVERIFY(CrossPlatformApi::getProcAddress(module, "getpid"));
    // An unknown name gives null and leaves the module usable.
    QVERIFY(!CrossPlatformApi::getProcAddress(module, "keineFunktion"));
    QVERIFY(CrossPlatformApi::freeLibrary(module));
}

void TestCrossPlatformApi::fileOperationsUseUtf8Names()
{
    TestSandbox sandbox;
    const QString name = QStringLiteral("Belege f\u00fcr 2025 \u20ac.txt");
    QVERIFY(sandbox.writeFile(name, "12345"));
    // The same name in code page 1252, with one byte each for the umlaut and the euro sign. The
    // functions must convert it to the UTF-8 name on the disk.
    const std::string path = sandbox.root().toStdString() + "/Belege f\xFCr 2025 \x80.txt";
    QCOMPARE(CrossPlatformApi::fileSize(path.c_str()), 5u);
    QCOMPARE(CrossPlatformApi::fileModificationTime(path.c_str()),
        QFileInfo(sandbox.filePath(name)).lastModified().toSecsSinceEpoch());
    std::FILE* file = CrossPlatformApi::fopen(path.c_str(), "rb");
    QVERIFY(file);
    std::fclose(file);
    // A missing file gives 0, just as an empty file would.
    QCOMPARE(CrossPlatformApi::fileSize((path + "x").c_str()), 0u);
    QCOMPARE(CrossPlatformApi::fileModificationTime(nullptr), 0);

    QVERIFY(sandbox.makeDirectory(QStringLiteral("Ordner \u00e4/innen")));
    const std::string folder = sandbox.root().toStdString() + "/Ordner \xE4";
    // The folder still holds another one. Only empty folders are removed, so the inner one has to
    // go first.
    QVERIFY(!CrossPlatformApi::removeDirectory(folder));
    QVERIFY(CrossPlatformApi::removeDirectory(folder + "/innen"));
    QVERIFY(CrossPlatformApi::removeDirectory(folder));
    // deleteFile refuses a folder, so a wrong path cannot take the sandbox with it.
    QVERIFY(!CrossPlatformApi::deleteFile(sandbox.root().toStdString()));
    QVERIFY(CrossPlatformApi::deleteFile(path));
    QVERIFY(!QFile::exists(sandbox.filePath(name)));

    QCOMPARE(CrossPlatformApi::toNativePath("f\xFCr"), std::string("f\xC3\xBCr"));
    QCOMPARE(CrossPlatformApi::fromNativePath("f\xC3\xBCr"), std::string("f\xFCr"));
}

void TestCrossPlatformApi::timeZone()
{
    // Kept to be put back at the end, since TZ applies to the whole process.
    const QByteArray previous = qgetenv("TZ");
    // A complete rule, so the test does not need the time zone files of the system. The sign
    // counts hours west of Greenwich, hence -1 for Central Europe and -3600 seconds below.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    QCOMPARE(CrossPlatformApi::timezone(), -3600L);
    // Tells that the zone has a summer time at all, not that it applies now.
    QCOMPARE(CrossPlatformApi::daylight(), 1);
    std::tm broken {};
    // Time 0 is midnight UTC on 1 January 1970, which is one o'clock in this zone. tm_year counts
    // from 1900, hence 70.
    QCOMPARE(CrossPlatformApi::localTime(&broken, 0), 0);
    QCOMPARE(broken.tm_hour, 1);
    QCOMPARE(broken.tm_year, 70);
    qputenv("TZ", "UTC0");
    // The changed variable must take effect at once, so the zone may not be remembered from the
    // first call.
    QCOMPARE(CrossPlatformApi::timezone(), 0L);
    // A null array means the variable was not set. Setting it to an empty text instead would
    // select UTC and not the zone of the system.
    if (previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    QVERIFY(CrossPlatformApi::primeLocalTime());
}

void TestCrossPlatformApi::smallAnswers()
{
    QCOMPARE(CrossPlatformApi::platformName(), std::string("Linux"));
    const std::string uuid = CrossPlatformApi::createUuidString();
    // 32 hexadecimal digits and four hyphens.
    QCOMPARE(uuid.size(), size_t(36));
    QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                .match(QString::fromStdString(uuid))
                .hasMatch());
    QVERIFY(uuid != CrossPlatformApi::createUuidString());

    // Without a handler no key counts as pressed.
    QVERIFY(!CrossPlatformApi::isKeyDown(CrossPlatformApi::keyShift));
    // The call returns the handler it replaces, which is set again below so that this one does not
    // stay in force.
    const auto previous
        = CrossPlatformApi::setKeyStateHandler([](int key) { return key == CrossPlatformApi::keyControl; });
    QVERIFY(CrossPlatformApi::isKeyDown(CrossPlatformApi::keyControl));
    QVERIFY(!CrossPlatformApi::isKeyDown(CrossPlatformApi::keyShift));
    CrossPlatformApi::setKeyStateHandler(previous);

    const std::string executable = CrossPlatformApi::moduleFileName();
    QCOMPARE(QString::fromStdString(executable), QCoreApplication::applicationFilePath());
    // The folder keeps its closing slash: "/opt/x/app" gives "/opt/x/".
    QCOMPARE(CrossPlatformApi::applicationDirectory(), executable.substr(0, executable.rfind('/') + 1));

    // The folder name inside the path decides, so a Windows path is recognised here too.
    QVERIFY(CrossPlatformApi::isICloudDrivePath("C:\\Users\\x\\iCloudDrive\\a"));
    QVERIFY(!CrossPlatformApi::isICloudDrivePath("/home/x/a"));
    QVERIFY(CrossPlatformApi::isPathAccessible("/"));
    // A path that does not exist counts as accessible; the locked folder below gives false for
    // missing rights.
    QVERIFY(CrossPlatformApi::isPathAccessible("/gibt/es/nicht"));
    {
        QTemporaryDir locked;
        // With write permission alone the folder can be neither listed nor entered.
        QVERIFY(QFile::setPermissions(locked.path(), QFileDevice::WriteOwner));
        // The owner of every right (root) may still work in it.
        QCOMPARE(CrossPlatformApi::isPathAccessible(QFile::encodeName(locked.path()).constData()), ::geteuid() == 0);
        // The rights must come back before the block ends, or QTemporaryDir could not remove the
        // folder.
        QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QVERIFY(!CrossPlatformApi::isAppStoreEdition());
    QVERIFY(CrossPlatformApi::storedText().empty());
    qputenv("FINORA_TEST_VALUE", "wert");
    QCOMPARE(CrossPlatformApi::getEnvironmentVariable("FINORA_TEST_VALUE"), std::string("wert"));
    // A variable that is not set gives an empty string.
    QCOMPARE(CrossPlatformApi::getEnvironmentVariable("FINORA_TEST_UNSET_VALUE"), std::string());
}

// Creates the QCoreApplication that applicationFilePath() needs, without a display.
QTEST_GUILESS_MAIN(TestCrossPlatformApi)
#include "tst_crossplatformapi.moc"
