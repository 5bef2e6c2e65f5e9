#include "filesizelimit.h"
#include "quickviewinfo.h"
#include "standintaxcasefile.h"
#include "yrndatafileinfo.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// QtTest runs the private slots in the order of declaration and feeds a slot from the one of the
// same name with "_data" added, so such a pair has to be renamed together.
class TestStandinTaxCaseFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripsValues();
    void rejectsOtherContent_data();
    void rejectsOtherContent();
    void readsHandWrittenFile();
    void aFileCutShortIsUnreadable();
    void quickViewItemsAreCp1252();
    void dataFileInfoReadsByRealPath();
    void writeFailureIsReported();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
};

void TestStandinTaxCaseFile::roundTripsValues()
{
    StandinTaxCaseFile file;
    // These texts hold what a line format can lose: the separator "=", a backslash, real line
    // breaks next to a literal backslash and "n", and blanks at the end of a value.
    file.setQuickViewItem(QStringLiteral("DisplayID"), QStringLiteral("Jürgen = Müller\\Meier"));
    file.setQuickViewItem(QStringLiteral("Kommentar"), QStringLiteral("zwei\nZeilen\r\nund \\n wörtlich  "));
    file.setQuickViewTime(QStringLiteral("ElsterTransferTime"), QDateTime(QDate(2023, 4, 5), QTime(10, 15, 7)));
    // An invalid time must leave no item at all, as the hasQuickViewItem check below expects,
    // rather than an item with empty text.
    file.setQuickViewTime(QStringLiteral("ElsterBescheidTime"), QDateTime());
    file.setDataFileValue(QStringLiteral("Person"), QStringLiteral("Ægir 😀"));
    // A key that begins with "[" would read as a section line, so it is expected as "_Kommentar".
    // Both maps compare equal below, so the key is already changed when the value is set, not on
    // writing.
    file.setDataFileValue(QStringLiteral("[Kommentar"), QStringLiteral("x"));

    QByteArray bytes = file.toBytes();
    QVERIFY(bytes.startsWith("VLMSTANDIN 2\n"));
    QVERIFY(bytes.endsWith("\n[Ende]\n"));
    // QBuffer works on the array it is given and does not copy it, so the array has to outlive the
    // buffer.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    StandinTaxCaseFile copy;
    QVERIFY(copy.read(&buffer));
    QCOMPARE(copy.quickView(), file.quickView());
    QCOMPARE(copy.dataFileInfo(), file.dataFileInfo());
    QCOMPARE(copy.quickViewItem(QStringLiteral("ElsterTransferTime")), QStringLiteral("05.04.2023 10:15:07"));
    QVERIFY(!copy.hasQuickViewItem(QStringLiteral("ElsterBescheidTime")));
    QVERIFY(copy.hasDataFileValue(QStringLiteral("_Kommentar")));
}

void TestStandinTaxCaseFile::rejectsOtherContent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // Apart from its number this content is well formed, with an end line, so the unknown version
    // alone must lead to the refusal.
    QTest::newRow("other marker") << QByteArray("VLMSTANDIN 3\n[QuickView]\nDisplayID=x\n[Ende]\n");
    // Version 2 ends with its end line: anything short of it was cut off.
    QTest::newRow("version 2 without end line") << QByteArray("VLMSTANDIN 2\n[QuickView]\nDisplayID=x\n");
    QTest::newRow("version 2 cut in the end line") << QByteArray("VLMSTANDIN 2\n[QuickView]\nDisplayID=x\n[End");
    // The end line is present but not last, so finding it somewhere in the file must not be
    // enough.
    QTest::newRow("version 2, lines after the end line")
        << QByteArray("VLMSTANDIN 2\n[QuickView]\n[Ende]\nDisplayID=x\n");
    QTest::newRow("marker not first") << QByteArray("\nVLMSTANDIN 1\n[QuickView]\nDisplayID=x\n");
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end: 3 bytes and the 12 of the marker make 15.
    QTest::newRow("binary") << QByteArray("\x00\x01\x02VLMSTANDIN 1", 15);
    QTest::newRow("ini without marker") << QByteArray("[QuickView]\nDisplayID=x\n");
    // Version 1 needs no end line, so these lines would be readable by themselves. The padding
    // alone has the maximum size, and the 37 bytes before it put the whole above the limit.
    QTest::newRow("over 1 MiB") << QByteArray("VLMSTANDIN 1\n[QuickView]\nDisplayID=x\n")
            + QByteArray(StandinTaxCaseFile::maximumSize, ' ');
}

void TestStandinTaxCaseFile::rejectsOtherContent()
{
    QFETCH(QByteArray, bytes);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QuickViewInfo info;
    QVERIFY(!info.read(&buffer));
    QVERIFY(!info.getItem("DisplayID").valid());
    QVERIFY(!info.read(nullptr));
}

void TestStandinTaxCaseFile::readsHandWrittenFile()
{
    // Only two items may come out of this. Lines in another section, without "=" or with an empty
    // key are skipped, the later DisplayID replaces the earlier one, and "12/345=6" shows that a
    // line is split at its first "=" only. The section line without its closing bracket opens no
    // section, and the Person line after it counts for neither map.
    QByteArray bytes("VLMSTANDIN 1\r\n"
                     "[Other]\r\nDisplayID=wrong\r\n"
                     "[QuickView]\r\nno separator\r\n=empty key\r\nDisplayID= Anna \r\nDisplayID=Berta\r\n"
                     "Steuernummer=12/345=6\r\n[DataFileInfo\r\nPerson=ignored\r\n");
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    StandinTaxCaseFile file;
    QVERIFY(file.read(&buffer));
    QCOMPARE(file.quickView().size(), 2);
    QCOMPARE(file.quickViewItem(QStringLiteral("DisplayID")), QStringLiteral("Berta"));
    QCOMPARE(file.quickViewItem(QStringLiteral("Steuernummer")), QStringLiteral("12/345=6"));
    QVERIFY(file.dataFileInfo().isEmpty());
}

void TestStandinTaxCaseFile::aFileCutShortIsUnreadable()
{
    StandinTaxCaseFile file;
    // Both sections get a value, since the isEmpty comparisons in the loop expect the complete
    // file to fill both maps.
    file.setQuickViewItem(QStringLiteral("DisplayID"), QStringLiteral("Anna"));
    file.setQuickViewTime(QStringLiteral("ElsterTransferTime"), QDateTime(QDate(2024, 4, 5), QTime(10, 15)));
    file.setDataFileValue(QStringLiteral("Person"), QStringLiteral("Anna"));
    const QByteArray whole = file.toBytes();
    // Only the last line break may go: every shorter piece of the file is refused, with no values.
    for (qsizetype size = 0; size <= whole.size(); ++size) {
        QByteArray bytes = whole.left(size);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        StandinTaxCaseFile copy;
        // For a file of 100 bytes, sizes 99 and 100 are complete and 0 to 98 are not. The two
        // comparisons after the read catch a reader that reports failure but keeps what it had
        // parsed so far.
        const bool complete = size >= whole.size() - 1;
        QVERIFY2(copy.read(&buffer) == complete, qPrintable(QString::number(size)));
        QCOMPARE(copy.quickView().isEmpty(), !complete);
        QCOMPARE(copy.dataFileInfo().isEmpty(), !complete);
    }
    // Written by hand with CR LF, the end line counts the same.
    QByteArray crlf("VLMSTANDIN 2\r\n[QuickView]\r\nDisplayID=Anna\r\n[Ende]\r\n");
    QBuffer buffer(&crlf);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVERIFY(file.read(&buffer));
    QCOMPARE(file.quickViewItem(QStringLiteral("DisplayID")), QStringLiteral("Anna"));
}

void TestStandinTaxCaseFile::quickViewItemsAreCp1252()
{
    StandinTaxCaseFile file;
    file.setQuickViewItem(QStringLiteral("Firmenname"), QStringLiteral("Müller € GmbH"));
    file.setQuickViewItem(QStringLiteral("Kommentar"), QString());
    QByteArray bytes = file.toBytes();
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QuickViewInfo info;
    QVERIFY(info.read(&buffer));
    QVERIFY(info.getItem("Firmenname").valid());
    // In code page 1252 "ü" is the single byte FC and the euro sign the single byte 80, where
    // UTF-8 takes two and three bytes.
    QCOMPARE(info.getItem("Firmenname").asString(false, 2), std::string("M\xFCller \x80 GmbH"));
    // An item set to a null text still exists and reads as empty. DisplayID was not set and must
    // be invalid, so callers can tell the two apart.
    QVERIFY(info.getItem("Kommentar").valid());
    QCOMPARE(info.getItem("Kommentar").asString(), std::string());
    QVERIFY(!info.getItem("DisplayID").valid());
}

void TestStandinTaxCaseFile::dataFileInfoReadsByRealPath()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // Code page 1252 lacks two of these letters, U+0141 and U+017A, so the name would be damaged
    // if the path went through that encoding on its way to the disk.
    const QString path = directory.filePath(QStringLiteral("Steuerfall \u0141\u00f3d\u017a.est"));
    StandinTaxCaseFile file;
    file.setDataFileValue(QStringLiteral("Person"), QStringLiteral("Anna Öz"));
    QString error;
    QVERIFY2(file.writeFile(path, &error), qPrintable(error));

    YRNDataFileInfo info;
    QVERIFY(info.readFile(path));
    QCOMPARE(info.getStringValue("Person"), std::string("Anna \xD6z"));
    QCOMPARE(info.getStringValue("Kommentar"), std::string());
    QVERIFY(!info.readFile(directory.filePath(QStringLiteral("missing.est"))));
    // A failed read also drops the values of the successful one before it, so data of one file
    // cannot pass for that of another.
    QCOMPARE(info.getStringValue("Person"), std::string());

    const QString plain = directory.filePath(QStringLiteral("plain.est"));
    QVERIFY(file.writeFile(plain));
    QVERIFY(info.readFile(plain.toStdString()));
    QCOMPARE(info.getStringValue("Person"), std::string("Anna \xD6z"));

    // Folders and pipes are no tax-case files; a pipe is not opened (that would wait for a writer).
    const QString pipe = directory.filePath(QStringLiteral("pipe.est"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(!info.readFile(pipe));
    QVERIFY(!info.readFile(directory.path()));
    QCOMPARE(info.getStringValue("Person"), std::string());
}

void TestStandinTaxCaseFile::writeFailureIsReported()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // A plain file in the place of a folder makes the save fail for every user, even for root,
    // whom missing write permission would not stop.
    const QString blocker = directory.filePath(QStringLiteral("blocker"));
    QFile plainFile(blocker);
    QVERIFY(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();

    StandinTaxCaseFile file;
    QString error;
    QVERIFY(!file.writeFile(blocker + QStringLiteral("/x.est"), &error));
    QVERIFY(!error.isEmpty());
}

void TestStandinTaxCaseFile::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("commentSize");
    // A few bytes wait in the file's buffer until the last flush; more than the buffer holds are
    // written at once.
    QTest::newRow("a few bytes") << 10;
    QTest::newRow("more than a buffer") << 100000;
}

void TestStandinTaxCaseFile::fullDiskKeepsTheOldFile()
{
    QFETCH(int, commentSize);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("fall.est"));
    StandinTaxCaseFile old;
    old.setDataFileValue(QStringLiteral("Person"), QStringLiteral("Anna"));
    QVERIFY(old.writeFile(path));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray before = written.readAll();
    written.close();

    StandinTaxCaseFile changed;
    changed.setDataFileValue(QStringLiteral("Person"), QStringLiteral("Bert"));
    // "Bert" is as long as "Anna", so this value alone makes the file grow: key and text take at
    // least 19 bytes even in the short row, more than the 8 bytes of room allowed below.
    changed.setDataFileValue(QStringLiteral("Kommentar"), QString(commentSize, QLatin1Char('k')));
    QString error;
    bool saved = true;
    {
        // The block bounds the life of the limit, so it applies to this one save and is gone when
        // the file is read and written again.
        FileSizeLimit fullDisk(before.size() + 8);
        QVERIFY(fullDisk.isActive());
        saved = changed.writeFile(path, &error);
    }
    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), before);
    written.close();
    // Hidden files are listed too, so a temporary file left by the failed save would show up even
    // with a leading dot.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("fall.est") });
    // With room again the change is written.
    QVERIFY(changed.writeFile(path));
    StandinTaxCaseFile reread;
    QVERIFY(reread.readFile(path));
    QCOMPARE(reread.dataFileValue(QStringLiteral("Person")), QStringLiteral("Bert"));
}

QTEST_GUILESS_MAIN(TestStandinTaxCaseFile)
#include "tst_standintaxcasefile.moc"
