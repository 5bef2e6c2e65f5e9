/*
 * Checks what AppErrorLog::write leaves on disk by reading the raw bytes of AppErrors.log back. A
 * test points the COMMONLOGFILES symbol at a folder, writes through the one process-wide instance
 * and then examines the file. Symbol and instance outlive a test, so a test sets the symbol before
 * its first write. The tests also share one sandbox and use differently named folders in it, which
 * keeps the line counts independent of each other.
 */
#include "apperrorlog.h"
#include "testsandbox.h"
#include "yrnfileenvironment.h"
#include "yrnfilename.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

void setLogSymbol(const QString& value)
{
    YRNFileName::getGlobalFileEnvironment().setSymbol("COMMONLOGFILES", value.toStdString());
}

QList<QByteArray> linesOf(const QByteArray& content)
{
    // Only the line feed is cut off, so the carriage return stays for the tests to check.
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty tail.
    QList<QByteArray> lines = content.split('\n');
    // Drops just that one tail; an empty line in the middle survives and fails the pattern.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

const QRegularExpression& linePattern()
{
    // Groups 1 to 7 hold date and time, group 8 the message without the closing carriage return.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d\\d)\\.(\\d\\d)\\.(\\d{4}) - (\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{3}): (.*)\\r$"));
    return pattern;
}

} // namespace

class TestAppErrorLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unresolvedSymbolWritesToUsersOwnFolder();
    void linesHaveStampAndCrLf();
    void concurrentWritersNeverInterleave();
    void deletedFileIsCreatedAgain();
    void plantedLinkIsNotFollowed();
    void missingFolderLosesLineQuietly();

private:
    TestSandbox m_sandbox;
};

void TestAppErrorLog::unresolvedSymbolWritesToUsersOwnFolder()
{
    // A symbol that refers to itself cannot be resolved.
    setLogSymbol(QStringLiteral("<COMMONLOGFILES>"));
    AppErrorLog::instance()->write(QStringLiteral("ohne Ordner"));

    // With no usable symbol the line has to land in the user's cache folder, which must itself lie
    // inside the sandbox.
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/AppErrors.log";
    QVERIFY(expected.startsWith(m_sandbox.root()));
    QFile file(expected);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The stamp varies, so only the end of the content is compared.
    QVERIFY(file.readAll().endsWith(": ohne Ordner\r\n"));
    QVERIFY(!QFile::exists(m_sandbox.tempPath() + "/AppErrors.log"));
}

void TestAppErrorLog::linesHaveStampAndCrLf()
{
    QVERIFY(m_sandbox.makeDirectory("stamp"));
    setLogSymbol(m_sandbox.filePath("stamp"));
    // One millisecond of slack on either side, because the stamp in the file has no finer
    // resolution.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    AppErrorLog::instance()->write(QString());
    AppErrorLog::instance()->write(QStringLiteral("Umlaute äöü €"));
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);

    const QList<QByteArray> lines = linesOf(m_sandbox.readFile("stamp/AppErrors.log"));
    QCOMPARE(lines.size(), 2);
    const QRegularExpressionMatch empty = linePattern().match(QString::fromUtf8(lines.at(0)));
    QVERIFY2(empty.hasMatch(), lines.at(0).constData());
    QCOMPARE(empty.captured(8), QString());
    QVERIFY(lines.at(0).endsWith(": \r"));
    // The stamp takes 25 characters: 10 for the date, 3 for " - " and 12 for the time.
    const QDateTime stamp = QDateTime::fromString(lines.at(0).left(25), QStringLiteral("dd.MM.yyyy - hh:mm:ss.zzz"));
    QVERIFY(stamp >= before && stamp <= after);
    QCOMPARE(linePattern().match(QString::fromUtf8(lines.at(1))).captured(8), QStringLiteral("Umlaute äöü €"));
}

void TestAppErrorLog::concurrentWritersNeverInterleave()
{
    QVERIFY(m_sandbox.makeDirectory("threads"));
    setLogSymbol(m_sandbox.filePath("threads"));
    constexpr int threadCount = 4;
    constexpr int linesPerThread = 300;
    QList<QThread*> threads;
    for (int number = 0; number < threadCount; ++number) {
        // The loop variable is captured by value, since the lambda runs after the loop has moved
        // on.
        threads.append(QThread::create([number] {
            for (int line = 0; line < linesPerThread; ++line)
                AppErrorLog::instance()->write(
                    QStringLiteral("Thread %1 Zeile %2 %3").arg(number).arg(line).arg(QString(40, 'x')));
        }));
    }
    // Started only once all are created, so that their writes overlap as much as possible.
    for (QThread* thread : threads)
        thread->start();
    for (QThread* thread : threads) {
        // A thread must have finished before its object is deleted.
        QVERIFY(thread->wait(60000));
        delete thread;
    }

    const QList<QByteArray> lines = linesOf(m_sandbox.readFile("threads/AppErrors.log"));
    QCOMPARE(lines.size(), threadCount * linesPerThread);
    QSet<QString> seen;
    for (const QByteArray& line : lines) {
        const QRegularExpressionMatch match = linePattern().match(QString::fromUtf8(line));
        QVERIFY2(match.hasMatch(), line.constData());
        // The run of 40 x at the end exposes a line that was cut short.
        QVERIFY(match.captured(8).endsWith(QString(40, 'x')));
        seen.insert(match.captured(8));
    }
    // Thread and line number make each message unique, so 1200 distinct texts rule out a lost line
    // hidden by a doubled one.
    QCOMPARE(seen.size(), threadCount * linesPerThread);
}

void TestAppErrorLog::deletedFileIsCreatedAgain()
{
    QVERIFY(m_sandbox.makeDirectory("recreate"));
    setLogSymbol(m_sandbox.filePath("recreate"));
    AppErrorLog::instance()->write(QStringLiteral("eins"));
    // On Unix a handle kept open would go on writing to the removed file, and "zwei" would never
    // show up under the path.
    QVERIFY(QFile::remove(m_sandbox.filePath("recreate/AppErrors.log")));
    AppErrorLog::instance()->write(QStringLiteral("zwei"));
    const QList<QByteArray> lines = linesOf(m_sandbox.readFile("recreate/AppErrors.log"));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.at(0).endsWith(": zwei\r"));
}

void TestAppErrorLog::plantedLinkIsNotFollowed()
{
    QVERIFY(m_sandbox.makeDirectory("link"));
    QVERIFY(m_sandbox.writeFile("victim.txt", "unberuehrt"));
    QVERIFY(QFile::link(m_sandbox.filePath("victim.txt"), m_sandbox.filePath("link/AppErrors.log")));
    setLogSymbol(m_sandbox.filePath("link"));
    AppErrorLog::instance()->write(QStringLiteral("darf nicht ankommen"));
    QCOMPARE(m_sandbox.readFile("victim.txt"), QByteArray("unberuehrt"));

    // A pipe in its place does not block the writer either.
    QVERIFY(m_sandbox.makeDirectory("pipe"));
    // Nobody reads from this pipe, and a plain blocking open for writing would wait for a reader.
    // Returning from write is the whole check.
    QVERIFY(::mkfifo(QFile::encodeName(m_sandbox.filePath("pipe/AppErrors.log")).constData(), 0600) == 0);
    setLogSymbol(m_sandbox.filePath("pipe"));
    AppErrorLog::instance()->write(QStringLiteral("auch nicht"));
}

void TestAppErrorLog::missingFolderLosesLineQuietly()
{
    setLogSymbol(m_sandbox.filePath("fehlt/gar"));
    AppErrorLog::instance()->write(QStringLiteral("verloren"));
    // Looks at the upper folder, so creating even a part of the missing path counts as a failure.
    QVERIFY(!QFile::exists(m_sandbox.filePath("fehlt")));
}

QTEST_GUILESS_MAIN(TestAppErrorLog)
#include "tst_apperrorlog.moc"
