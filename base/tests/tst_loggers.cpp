/*
 * Tests how log text travels from a caller to its destination: through a Logger to a replaceable
 * delegate, through a FileLogger into a file, and through logToDebugOutput to stderr. A recording
 * delegate stands at the end of the first path; the other two are checked by reading back files in
 * a TestSandbox created afresh in each test. The expected values fix the format: UTF-8 text, each
 * entry closed by CR LF, and in log files a date and time in front.
 */
#include "filelogger.h"
#include "logger.h"
#include "testsandbox.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes through pointers to the test's own variables, so texts and deletions can still be read
// after the Logger has deleted this object. Those variables must outlive it.
class RecordingLogger : public ILogger
{
public:
    RecordingLogger(QStringList* texts, int* deletions)
        : m_texts(texts)
        , m_deletions(deletions)
    { }
    ~RecordingLogger() override { ++*m_deletions; }
    void log(const QString& text) override { m_texts->append(text); }

private:
    QStringList* m_texts;
    int* m_deletions;
};

} // namespace

class TestLoggers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loggerForwardsToDelegate();
    void fileLoggerCreatesFileAndAppendsLines();
    void fileLoggerWithoutUsableFileWritesNothing_data();
    void fileLoggerWithoutUsableFileWritesNothing();
    void fileLoggerKeepsWholeLinesFromThreads();
    void logsToDebugOutput();
};

void TestLoggers::loggerForwardsToDelegate()
{
    QStringList first;
    QStringList second;
    int deletions = 0;
    Logger logger;
    logger.log(QStringLiteral("ohne Ziel"));

    logger.setLogger(new RecordingLogger(&first, &deletions));
    logger.log(QStringLiteral("eins"));
    logger.setLogger(new RecordingLogger(&second, &deletions));
    // Installing a delegate deletes the one before it, so the Logger owns what it is given.
    QCOMPARE(deletions, 1);
    logger.log(QStringLiteral("zwei"));
    // Setting the delegate already in place must not delete it, or the Logger would keep a
    // dangling pointer.
    logger.setLogger(logger.logger());
    QCOMPARE(deletions, 1);
    logger.setLogger(nullptr);
    QCOMPARE(deletions, 2);
    logger.log(QStringLiteral("verloren"));

    QCOMPARE(first, QStringList { QStringLiteral("eins") });
    QCOMPARE(second, QStringList { QStringLiteral("zwei") });
}

void TestLoggers::fileLoggerCreatesFileAndAppendsLines()
{
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("protokoll.log"));

    FileLogger logger(path);
    QCOMPARE(logger.path(), path);
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);

    logger.log(QStringLiteral("Beleg geöffnet"));
    logger.log(QStringLiteral("zweite Zeile"));
    const QByteArray content = sandbox.readFile(QStringLiteral("protokoll.log"));
    const QStringList lines = QString::fromUtf8(content).split(QStringLiteral("\r\n"));
    // Two entries give three parts, because the CR LF after the second leaves an empty string at
    // the end.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(2).isEmpty());
    const QRegularExpression format(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} - \\d\\d:\\d\\d:\\d\\d\\.\\d{3}: (.*)$"));
    const QRegularExpressionMatch first = format.match(lines.at(0));
    QVERIFY2(first.hasMatch(), qPrintable(lines.at(0)));
    QCOMPARE(first.captured(1), QStringLiteral("Beleg geöffnet"));
    QCOMPARE(format.match(lines.at(1)).captured(1), QStringLiteral("zweite Zeile"));
    // Checks the raw bytes for UTF-8. The literal is split because the hex escape would otherwise
    // take the following "ff" as further digits.
    QVERIFY(content.contains("Beleg ge\xC3\xB6"
                             "ffnet"));
}

void TestLoggers::fileLoggerWithoutUsableFileWritesNothing_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("empty path") << QString();
    QTest::newRow("missing folder") << QStringLiteral("fehlt/protokoll.log");
    QTest::newRow("parent is a file") << QStringLiteral("datei/protokoll.log");
    QTest::newRow("path is a folder") << QStringLiteral("ordner");
}

void TestLoggers::fileLoggerWithoutUsableFileWritesNothing()
{
    QFETCH(QString, relativePath);
    TestSandbox sandbox;
    QVERIFY(sandbox.writeFile(QStringLiteral("datei"), "x"));
    QVERIFY(sandbox.makeDirectory(QStringLiteral("ordner")));
    // The empty row has to reach FileLogger as an empty path, not as one resolved against the
    // sandbox.
    const QString path = relativePath.isEmpty() ? QString() : sandbox.filePath(relativePath);

    FileLogger logger(path);
    QVERIFY(logger.path().isEmpty());
    logger.log(QStringLiteral("verloren"));
    // Asks for a file rather than for existence, since "ordner" does exist, as a folder.
    if (!path.isEmpty())
        QVERIFY(!QFileInfo(path).isFile());
    QCOMPARE(sandbox.readFile(QStringLiteral("datei")), QByteArray("x"));
}

void TestLoggers::fileLoggerKeepsWholeLinesFromThreads()
{
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("threads.log"));
    FileLogger logger(path);
    const int threadCount = 4;
    const int linesPerThread = 50;
    QList<QThread*> threads;
    for (int index = 0; index < threadCount; ++index) {
        // The index is copied because the loop changes it, while the logger is shared by reference
        // and must outlive the threads.
        threads.append(QThread::create([&logger, index] {
            for (int line = 0; line < linesPerThread; ++line)
                logger.log(QStringLiteral("Faden %1 Zeile %2").arg(index).arg(line));
        }));
        threads.last()->start();
    }
    for (QThread* thread : threads) {
        // Waiting comes first: a QThread must not be deleted while running, and the file is
        // complete only once all four have ended.
        QVERIFY(thread->wait());
        delete thread;
    }
    const QStringList lines
        = QString::fromUtf8(sandbox.readFile(QStringLiteral("threads.log"))).split(QStringLiteral("\r\n"));
    // 4 * 50 entries plus the empty part after the last CR LF make 201. The order between threads
    // is left open.
    QCOMPARE(lines.size(), threadCount * linesPerThread + 1);
    const QRegularExpression format(QStringLiteral("^[0-9.]{10} - [0-9:.]{12}: Faden \\d Zeile \\d+$"));
    for (int index = 0; index < lines.size() - 1; ++index)
        QVERIFY2(format.match(lines.at(index)).hasMatch(), qPrintable(lines.at(index)));
}

void TestLoggers::logsToDebugOutput()
{
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("stderr.txt"));
    // Sends out what is still buffered, so that it doesn't land in the captured file.
    std::fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    QVERIFY(savedError != -1);
    const int captured = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(captured != -1);
    // From here until stderr is restored no check may stand, as a failing one returns at once and
    // would leave stderr pointing at the file.
    dup2(captured, STDERR_FILENO);
    close(captured);
    logToDebugOutput(QStringLiteral("Beleg f\u00fcr 2025"));
    // Must precede the restore, or buffered text would go to the real stderr and be missing from
    // the file.
    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    QCOMPARE(
        QString::fromUtf8(sandbox.readFile(QStringLiteral("stderr.txt"))), QStringLiteral("Beleg f\u00fcr 2025\r\n"));
}

QTEST_GUILESS_MAIN(TestLoggers)
#include "tst_loggers.moc"
