/*
 * Checks how data files become summaries and how summaries become display text. A summary is read
 * either directly through readNow(), which fills a record and returns a result, or by a worker
 * thread, which takes queued paths and posts its records back as events. The tests write small
 * data files into a fresh sandbox, run the scanner with a substitute for the data manager, and
 * compare the record fields after decoding them from 8-bit text. The worker tests depend on order:
 * the substitute is set up before start(), and stop() returns before the posted events are
 * delivered and counted.
 */
#include "commonextension.h"
#include "fileinfoevent.h"
#include "foliotext.h"
#include "scanfilethread.h"
#include "summaryfixture.h"
#include "testsandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

// Keeps every summary that the worker posts to it.
class SummaryReceiver : public QObject
{
public:
    // Tag and record of each answer, in the order of delivery. The receiver owns the records from
    // then on.
    std::vector<std::pair<int, std::unique_ptr<DataFileSummary>>> answers;

    // Runs in the thread the receiver lives in, here the test thread, when posted events are
    // delivered. The worker therefore never touches the list itself, and it needs no lock.
    bool event(QEvent* event) override
    {
        // The type must be checked before the cast, since other events arrive here too and
        // static_cast checks nothing.
        if (event->type() != FileInfoEvent::eventType)
            return QObject::event(event);
        auto* fileInfoEvent = static_cast<FileInfoEvent*>(event);
        // The record is moved out because Qt deletes a posted event after its delivery.
        answers.emplace_back(fileInfoEvent->tag(), fileInfoEvent->takeRecord());
        return true;
    }
};

// The tests pass bytes(path).c_str() straight into a call. The temporary string lives only until
// the end of that statement, so the pointer must not be used later, for example by a worker that
// gets to the request afterwards.
std::string bytes(const QString& text)
{
    return FolioText::encode(text);
}

QString text(const std::string& bytes)
{
    return FolioText::decode(bytes);
}

// Gives a file a known modification time, so that the expected date texts can be fixed strings.
// The file must be open for setFileTime(), and ReadWrite keeps its content. Returns false if
// either step fails.
bool setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, and init() and cleanup() run around every row.
class TestScanFileThread : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void classifiesByFileType_data();
    void classifiesByFileType();
    void readsTaxCaseSummary();
    void readsUtilityCostStatement();
    void personIsCutOnlyForThePreview();
    void otherFilesGiveShellInformation_data();
    void otherFilesGiveShellInformation();
    void missingFileIsNotRead();
    void readsAllValues();
    void summaryTextOfTaxCase_data();
    void summaryTextOfTaxCase();
    void summaryTextOfOtherKinds();
    void indentsEveryLine();
    void workerAnswersNewestRequest();
    void workerWithoutWindowDropsRequests();
    void workerEndsOnDataManagerError();

private:
    // Writes any set of values, not just those of a tax case: the utility-cost and estate-plan
    // tests use it too. Returns an empty path if writing fails.
    QString writeTaxCase(const QString& name, const QMap<QString, QString>& values);

    // Exists only between init() and cleanup(), so file names can repeat from test to test.
    std::unique_ptr<TestSandbox> m_sandbox;
};

void TestScanFileThread::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    // A failed check in init() keeps the test function from running, so no test works on an
    // unusable sandbox.
    QVERIFY(m_sandbox->isValid());
}

void TestScanFileThread::cleanup()
{
    m_sandbox.reset();
}

QString TestScanFileThread::writeTaxCase(const QString& name, const QMap<QString, QString>& values)
{
    const QString path = m_sandbox->filePath(name);
    if (!writeDataFile(path, values))
        return {};
    return path;
}

void TestScanFileThread::classifiesByFileType_data()
{
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<int>("kind");
    // The rows show that case is ignored and that text after the prefix does not matter.
    QTest::newRow("first prefix in lower case") << QStringLiteral("steuererklärung 2024") << 0;
    QTest::newRow("only six letters") << QStringLiteral("Steuer") << 0;
    QTest::newRow("last prefix") << QStringLiteral("EIGENHEIMZULAGE") << 0;
    QTest::newRow("utility-cost statement") << QStringLiteral("Nebenkostenabrechnung") << 1;
    QTest::newRow("estate plan") << QStringLiteral("Erbschaftsplan 2025") << 2;
    // One letter short of the estate-plan prefix, so it falls back to kind 0. That kind is both
    // the tax case and the answer for anything unrecognised, including an empty type.
    QTest::newRow("estate plan cut short") << QStringLiteral("Erbschaftspla") << 0;
    QTest::newRow("empty") << QString() << 0;
}

void TestScanFileThread::classifiesByFileType()
{
    QFETCH(QString, fileType);
    QFETCH(int, kind);
    // Classifying needs neither a data manager nor a receiver, so both may be null.
    ScanFileThread scanner(nullptr, nullptr);
    QCOMPARE(scanner.classifyFileType(bytes(fileType)), kind);
    // The result is also kept in the scanner, where fileKind() returns it.
    QCOMPARE(scanner.fileKind(), kind);
}

void TestScanFileThread::readsTaxCaseSummary()
{
    const QString path = writeTaxCase(QStringLiteral("Müller 2024.vlm"),
        { { QStringLiteral("FileType"), QStringLiteral("Steuererklärung") },
            { QStringLiteral("VJahr"), QStringLiteral("2024") },
            { QStringLiteral("Person"), QStringLiteral("Jürgen Müller") },
            { QStringLiteral("Kommentar"), QStringLiteral("Belege fehlen") },
            { QStringLiteral("LetzteUebernahme"), QStringLiteral("02.03.2025") },
            { QStringLiteral("AnzahlMitElsterVersendet"), QStringLiteral("2") },
            { QStringLiteral("MitElsterVersendetText"), QStringLiteral("versendet") },
            { QStringLiteral("AnzahlBescheideAbgeholt"), QStringLiteral("kaputt") } });
    QVERIFY(!path.isEmpty());
    // The time is local and is expected back as the same clock time, so the test does not depend
    // on the time zone of the machine.
    QVERIFY(setModified(path, QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7))));
    StandinDataFileInfo info;
    ScanFileThread scanner(&info, nullptr);

    DataFileSummary preview;
    preview.mode = DataFileSummary::Preview;
    QVERIFY(scanner.readNow(bytes(path).c_str(), preview));
    QCOMPARE(preview.status, 0);
    QCOMPARE(preview.kind, 0);
    // Joined from two values: the file type, then "für das Jahr" with the year from VJahr.
    QCOMPARE(text(preview.typeText), QStringLiteral("Steuererklärung für das Jahr 2024"));
    // The preview leaves out the takeover date although the file has one, but the line break that
    // would follow it stays in front.
    QCOMPARE(text(preview.datesText), QStringLiteral("\r\nGeändert am:\t04.03.2025 05:06:07"));
    QCOMPARE(text(preview.modifiedText), QStringLiteral("04.03.2025 05:06:07"));
    QCOMPARE(text(preview.person), QStringLiteral("Jürgen Müller"));
    QCOMPARE(text(preview.path), path);
    QCOMPARE(text(preview.filePath), path);
    QCOMPARE(preview.elsterCount, 2);
    QCOMPARE(preview.noticeCount, -1); // the data manager's error on a value that is no number
    QCOMPARE(text(preview.comment), QStringLiteral("Belege fehlen"));

    // The same scanner reads the same file again; only the mode differs. Now 02.03.2025 comes
    // before the line break.
    DataFileSummary prompt;
    prompt.mode = DataFileSummary::OverwritePrompt;
    QVERIFY(scanner.readNow(bytes(path).c_str(), prompt));
    QCOMPARE(
        text(prompt.datesText), QStringLiteral("Datenübernahme am:\t02.03.2025\r\nGeändert am:\t04.03.2025 05:06:07"));
}

void TestScanFileThread::readsUtilityCostStatement()
{
    const QString path = writeTaxCase(QStringLiteral("nk.vlm"),
        { { QStringLiteral("FileType"), QStringLiteral("Nebenkostenabrechnung") },
            { QStringLiteral("NK_Version"), QStringLiteral("3") },
            { QStringLiteral("NK_ZeitraumAnfang"), QStringLiteral("01.01.2024") },
            { QStringLiteral("NK_ZeitraumEndeStandart"), QStringLiteral("31.12.2024") },
            { QStringLiteral("NK_ObjectCount"), QStringLiteral("4") },
            { QStringLiteral("AnzahlMitElsterVersendet"), QStringLiteral("5") } });
    StandinDataFileInfo info;
    ScanFileThread scanner(&info, nullptr);
    DataFileSummary record;
    record.mode = DataFileSummary::DetailsBox;
    QVERIFY(scanner.readNow(bytes(path).c_str(), record));
    QCOMPARE(record.kind, 1);
    // No year is added for this kind, yet the space after the type stays. The summary text is
    // expected to carry it as well.
    QCOMPARE(text(record.typeText), QStringLiteral("Nebenkostenabrechnung "));
    QCOMPARE(text(record.version), QStringLiteral("3"));
    QCOMPARE(text(record.periodStart), QStringLiteral("01.01.2024"));
    QCOMPARE(text(record.periodEnd), QStringLiteral("31.12.2024"));
    QCOMPARE(record.objectCount, 4);
    QCOMPARE(record.elsterCount, -1); // only read for tax cases
}

void TestScanFileThread::personIsCutOnlyForThePreview()
{
    const QString path = writeTaxCase(QStringLiteral("paar.vlm"),
        { { QStringLiteral("FileType"), QStringLiteral("Steuerfall") },
            { QStringLiteral("Person"), QStringLiteral("Max Muster\r\nErika Muster") } });
    StandinDataFileInfo info;
    ScanFileThread scanner(&info, nullptr);
    // Mode 0 is left out because it collects all values instead of single fields. Mode 1 cuts "Max
    // Muster\r\nErika Muster" at the line break; modes 2 and 3 keep both lines.
    for (int mode : { 1, 2, 3 }) {
        DataFileSummary record;
        record.mode = mode;
        QVERIFY(scanner.readNow(bytes(path).c_str(), record));
        QCOMPARE(text(record.person),
            mode == 1 ? QStringLiteral("Max Muster") : QStringLiteral("Max Muster\r\nErika Muster"));
    }
}

void TestScanFileThread::otherFilesGiveShellInformation_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << QStringLiteral("text");
    QTest::newRow("stand-in without values") << QStringLiteral("empty");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("pipe") << QStringLiteral("pipe");
}

void TestScanFileThread::otherFilesGiveShellInformation()
{
    // The row name decides what is created under the same path: a text file, a data file without
    // values, a folder or a pipe.
    QFETCH(QString, kind);
    const QString path = m_sandbox->filePath(QStringLiteral("andere"));
    if (kind == QLatin1String("text")) {
        QVERIFY(m_sandbox->writeFile(QStringLiteral("andere"), "Nur ein Text\n"));
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(writeDataFile(path, {}));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(m_sandbox->makeDirectory(QStringLiteral("andere")));
    } else {
        // Reading a pipe would wait for a writer that never comes.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    StandinDataFileInfo info;
    ScanFileThread scanner(&info, nullptr);
    DataFileSummary record;
    record.mode = DataFileSummary::OverwritePrompt;
    // Such files still count as read, so the result is true. Status 1 with kind 3 tells the caller
    // that there are only general file details.
    QVERIFY(scanner.readNow(bytes(path).c_str(), record));
    QCOMPARE(record.status, 1);
    QCOMPARE(record.kind, 3);
    // Here a space follows the colon, where the dates of a data file have a tab.
    QVERIFY(text(record.datesText).startsWith(QStringLiteral("Geändert am: ")));
    QVERIFY(!record.modifiedText.empty());
    QVERIFY(CommonExtension::buildSummaryText(record).empty());
}

void TestScanFileThread::missingFileIsNotRead()
{
    const QString path
        = writeTaxCase(QStringLiteral("weg.vlm"), { { QStringLiteral("FileType"), QStringLiteral("Steuerfall") } });
    // The file is written first and then removed, so that only its absence can make the read fail.
    QVERIFY(QFile::remove(path));
    StandinDataFileInfo info;
    ScanFileThread scanner(&info, nullptr);
    DataFileSummary record;
    record.mode = DataFileSummary::Preview;
    QVERIFY(!scanner.readNow(bytes(path).c_str(), record));
    QCOMPARE(record.status, 2);
    // A null path is refused with false.
    QVERIFY(!scanner.readNow(nullptr, record));
    // Without a data manager an existing path, here the sandbox folder, still gives the general
    // details with status 1.
    ScanFileThread withoutInfo(nullptr, nullptr);
    QVERIFY(withoutInfo.readNow(bytes(m_sandbox->root()).c_str(), record));
    QCOMPARE(record.status, 1);
}

void TestScanFileThread::readsAllValues()
{
    const QString path = writeTaxCase(QStringLiteral("alle.vlm"),
        { { QStringLiteral("Person"), QStringLiteral("Anna") },
            { QStringLiteral("FileType"), QStringLiteral("Steuerfall") } });
    StandinDataFileInfo info;
    ScanFileThread scanner(&info, nullptr);
    DataFileSummary record;
    // A new record starts in mode 0, which asks for all values as one text.
    QCOMPARE(record.mode, 0);
    QVERIFY(scanner.readNow(bytes(path).c_str(), record));
    QCOMPARE(record.status, 0);
    // One "key:value" line for each value, ordered by key. The initializer names Person first, but
    // QMap sorts its keys, so FileType leads.
    QCOMPARE(text(record.allValues), QStringLiteral("FileType:Steuerfall\r\nPerson:Anna\r\n"));
    // In this mode the single fields stay unfilled.
    QVERIFY(record.typeText.empty());
}

void TestScanFileThread::summaryTextOfTaxCase_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<int>("elsterCount");
    QTest::addColumn<QString>("expected");
    // The comment "Notiz" is the only line without the indent of four spaces. The filing text is
    // in the file for every row, so the count alone decides whether it is shown: 0 hides it, 2
    // shows it.
    QTest::newRow("not filed") << QStringLiteral("2024") << 0
                               << QStringLiteral("    Steuererklärung für das Jahr 2024\r\n\r\n"
                                                 "    Geändert am:\t04.03.2025 05:06:07\r\n    Jürgen\r\nNotiz");
    QTest::newRow("filed twice") << QStringLiteral("2024") << 2
                                 << QStringLiteral("    Steuererklärung für das Jahr 2024\r\n\r\n"
                                                   "    Geändert am:\t04.03.2025 05:06:07\r\n    Jürgen\r\n"
                                                   "    zweimal versendet\r\nNotiz");
    // INVALID stands for a value that is not there. The year is left out, and the space before it
    // remains.
    QTest::newRow("year missing") << QStringLiteral("INVALID") << 0
                                  << QStringLiteral("    Steuererklärung für das Jahr \r\n\r\n"
                                                    "    Geändert am:\t04.03.2025 05:06:07\r\n    Jürgen\r\nNotiz");
}

void TestScanFileThread::summaryTextOfTaxCase()
{
    QFETCH(QString, year);
    QFETCH(int, elsterCount);
    QFETCH(QString, expected);
    const QString path = writeTaxCase(QStringLiteral("fall.vlm"),
        { { QStringLiteral("FileType"), QStringLiteral("Steuererklärung") }, { QStringLiteral("VJahr"), year },
            { QStringLiteral("Person"), QStringLiteral("Jürgen") },
            { QStringLiteral("Kommentar"), QStringLiteral("Notiz") },
            { QStringLiteral("AnzahlMitElsterVersendet"), QString::number(elsterCount) },
            { QStringLiteral("MitElsterVersendetText"), QStringLiteral("zweimal versendet") } });
    QVERIFY(setModified(path, QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7))));
    StandinDataFileInfo info;
    ScanFileThread scanner(&info, nullptr);
    DataFileSummary record;
    record.mode = DataFileSummary::DetailsBox;
    QVERIFY(scanner.readNow(bytes(path).c_str(), record));
    QCOMPARE(text(CommonExtension::buildSummaryText(record)), expected);
}

void TestScanFileThread::summaryTextOfOtherKinds()
{
    // Filled by hand, so this test covers the text building alone, without files or a scanner.
    DataFileSummary record;
    record.status = 0;
    record.kind = 1;
    record.typeText = "Nebenkostenabrechnung ";
    record.version = "3";
    // The bytes are code page 1252, where e4 is "ä". The escape ends before the "n", which is no
    // hex digit. The leading line break produces the blank line after the version.
    record.datesText = "\r\nGe\xe4ndert am:\t01.02.2025 10:00:00";
    record.person = "Vermieterin";
    record.statementPeriod = "2024";
    record.objectList = "Haus A";
    record.comment = "Notiz";
    QCOMPARE(text(CommonExtension::buildSummaryText(record)),
        QStringLiteral("    Dateityp: Nebenkostenabrechnung \r\n    Version: 3\r\n\r\n"
                       "    Geändert am:\t01.02.2025 10:00:00\r\n    Vermieter: Vermieterin\r\n    2024\r\n\r\n"
                       "    Haus A\r\nNotiz"));
    // The same record as another kind: the person is now labelled "Erblasser" instead of
    // "Vermieter", nothing is indented, and version, period, objects and comment are left out
    // although they are still set.
    record.kind = 2;
    record.typeText = "Erbschaftsplan";
    QCOMPARE(text(CommonExtension::buildSummaryText(record)),
        QStringLiteral("Dateityp: Erbschaftsplan\r\n\r\nGeändert am:\t01.02.2025 10:00:00\r\n"
                       "Erblasser: Vermieterin"));
    // Kind 3 gives no text even with status 0, and status 1 gives none even for kind 0.
    record.kind = 3;
    QVERIFY(CommonExtension::buildSummaryText(record).empty());
    record.kind = 0;
    record.status = 1;
    QVERIFY(CommonExtension::buildSummaryText(record).empty());
}

void TestScanFileThread::indentsEveryLine()
{
    // The indent goes in front of a line's first character, so the empty line between "a" and "b"
    // gets no spaces.
    QCOMPARE(CommonExtension::indentLines("a\r\n\r\nb", 4), std::string("    a\r\n\r\n    b"));
    QCOMPARE(CommonExtension::indentLines("", 4), std::string());
    // A lone "\n" or "\r" ends a line just as the pair does.
    QCOMPARE(CommonExtension::indentLines("\nx\ry", 2), std::string("\n  x\r  y"));
}

void TestScanFileThread::workerAnswersNewestRequest()
{
    const QString first
        = writeTaxCase(QStringLiteral("eins.vlm"), { { QStringLiteral("FileType"), QStringLiteral("Steuerfall") } });
    const QString second
        = writeTaxCase(QStringLiteral("zwei.vlm"), { { QStringLiteral("FileType"), QStringLiteral("Steuerfall") } });
    const QString third = writeTaxCase(
        QStringLiteral("drei.vlm"), { { QStringLiteral("FileType"), QStringLiteral("Erbschaftsplan") } });
    // The gate and the receiver are declared before the scanner that points to them, so they are
    // destroyed after it.
    GatedDataFileInfo info;
    // Closed before the worker starts, so the first read is sure to be held.
    info.gateClosed = true;
    SummaryReceiver receiver;
    ScanFileThread scanner(&info, &receiver);
    QVERIFY(scanner.start());
    // A second start is refused while the worker runs.
    QVERIFY(!scanner.start());

    scanner.requestScan(bytes(first).c_str(), 1);
    // Waits until the worker is inside the first read. Without this the later requests could
    // replace the first one before it was taken, and only one answer would come.
    QVERIFY(info.entered.tryAcquire(1, 10000));
    // While the first read waits, two more requests come: only the newest is read.
    scanner.requestScan(bytes(second).c_str(), 7);
    // Replaces the waiting request with tag 7, which is then never read. It reuses tag 1, so below
    // only the path tells the two answers apart.
    scanner.requestScan(bytes(third).c_str(), 1);
    info.open();
    // Confirms that a second read has begun before the worker is told to stop.
    QVERIFY(info.entered.tryAcquire(1, 10000));
    QVERIFY(scanner.stop(50));
    QVERIFY(!scanner.isRunning());
    // The worker has only queued its answers; this delivers them in the test thread.
    QCoreApplication::sendPostedEvents(&receiver);

    // Three requests, two answers: the first, already being read, and the newest.
    QCOMPARE(receiver.answers.size(), size_t(2));
    QCOMPARE(receiver.answers[0].first, 1);
    QCOMPARE(text(receiver.answers[0].second->path), first);
    QCOMPARE(receiver.answers[0].second->mode, 1);
    QCOMPARE(receiver.answers[1].first, 1);
    QCOMPARE(text(receiver.answers[1].second->path), third);
    QCOMPARE(receiver.answers[1].second->kind, 2);
}

void TestScanFileThread::workerWithoutWindowDropsRequests()
{
    const QString path
        = writeTaxCase(QStringLiteral("eins.vlm"), { { QStringLiteral("FileType"), QStringLiteral("Steuerfall") } });
    GatedDataFileInfo info;
    SummaryReceiver receiver;
    ScanFileThread scanner(&info, nullptr);
    QVERIFY(scanner.start());
    scanner.requestScan(bytes(path).c_str(), 1);
    QVERIFY(scanner.stop(50));
    // Nothing was read at all: with no receiver the request is dropped before the data manager is
    // asked.
    QCOMPARE(info.entered.available(), 0);

    // A vanished file is not answered either.
    ScanFileThread answering(&info, &receiver);
    QVERIFY(answering.start());
    answering.requestScan(bytes(m_sandbox->filePath(QStringLiteral("fehlt.vlm"))).c_str(), 1);
    // This request may replace the one before it or follow it. Either way exactly one answer is
    // expected, and stop() must let the pending request finish.
    answering.requestScan(bytes(path).c_str(), 1);
    QVERIFY(answering.stop(50));
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.answers.size(), size_t(1));
    for (const auto& answer : receiver.answers)
        QCOMPARE(text(answer.second->path), path);
}

void TestScanFileThread::workerEndsOnDataManagerError()
{
    const QString path
        = writeTaxCase(QStringLiteral("eins.vlm"), { { QStringLiteral("FileType"), QStringLiteral("Steuerfall") } });
    GatedDataFileInfo info;
    info.failing = true;
    SummaryReceiver receiver;
    ScanFileThread scanner(&info, &receiver);
    QVERIFY(scanner.start());
    scanner.requestScan(bytes(path).c_str(), 1);
    QVERIFY(info.entered.tryAcquire(1, 10000));
    // The worker ends some time after it has entered the read, so its state is polled.
    QTRY_VERIFY(!scanner.isRunning());
    // Changed only once the worker has ended, so no other thread reads the flag at that moment.
    // The next request would now succeed if anyone took it, which shows that an ended worker stays
    // ended.
    info.failing = false;
    scanner.requestScan(bytes(path).c_str(), 1);
    // Stopping a worker that has already ended also succeeds.
    QVERIFY(scanner.stop(50));
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.answers.size(), size_t(0));

    // The synchronous read lets the error through to its caller.
    info.failing = true;
    DataFileSummary record;
    record.mode = DataFileSummary::DetailsBox;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, scanner.readNow(bytes(path).c_str(), record));
}

// Creates a QCoreApplication without a GUI, for the tests that deliver posted events.
QTEST_GUILESS_MAIN(TestScanFileThread)
#include "tst_scanfilethread.moc"
