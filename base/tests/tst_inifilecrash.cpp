// ctest-labels: fault
#include "inifile.h"
#include "testsandbox.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <cstdio>

namespace {

const char* const writerOption = "--write-loop";
constexpr int payloadKeys = 300;

QString counterValue(int counter)
{
    return QString::number(counter) + QLatin1Char('|') + QString(counter % 200, QLatin1Char('x'));
}

// The content every write leaves, apart from the counter.
QString baseContent()
{
    QString text = QStringLiteral("[Data]\n");
    for (int index = 0; index < payloadKeys; ++index)
        text += QStringLiteral("Key%1=Wert %1 \u00e4\u00f6\u00fc \u20ac %2\n")
                    .arg(index, 3, 10, QLatin1Char('0'))
                    .arg(QString(40, QLatin1Char('-')));
    return text;
}

// Child process: rewrites the file as fast as it can until it is killed (or gives up after a while).
int runWriter(const QString& path)
{
    IniFile ini(path);
    for (int counter = 1; counter < 200000; ++counter) {
        if (!ini.setString(QStringLiteral("Data"), QStringLiteral("Counter"), counterValue(counter)))
            return 2;
        if (counter == 1) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

class TestIniFileCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedWriterLeavesOldOrNewFile();
};

void TestIniFileCrash::killedWriterLeavesOldOrNewFile()
{
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("settings.ini"));
    {
        IniFile seed(path);
        seed.loadFromString(baseContent());
        QVERIFY(seed.setString(QStringLiteral("Data"), QStringLiteral("Counter"), counterValue(0)));
    }

    // A fixed number of kills, not as many as fit into a time: on a busy machine each start of a
    // writer takes seconds, and the test must not fail for that.
    constexpr int killCount = 60;
    int lastCounter = 0;
    for (int kill = 0; kill < killCount; ++kill) {
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(writerOption), path });
        QVERIFY2(writer.waitForStarted(30000), qPrintable(writer.errorString()));
        QVERIFY2(writer.waitForReadyRead(60000), "the writer never wrote");
        QThread::usleep(QRandomGenerator::global()->bounded(0, 20000));
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        // The file holds exactly what one complete write produced.
        IniFile reread(path);
        const QString counter = reread.getString(QStringLiteral("Data"), QStringLiteral("Counter"));
        const int number = counter.section(QLatin1Char('|'), 0, 0).toInt();
        QCOMPARE(counter, counterValue(number));
        IniFile expected;
        expected.loadFromString(baseContent());
        QVERIFY(expected.setString(QStringLiteral("Data"), QStringLiteral("Counter"), counter));
        QCOMPARE(reread.toString(), expected.toString());
        lastCounter = number;
    }
    QVERIFY(lastCounter >= 1);
}

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], writerOption) == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]));
    QCoreApplication application(argc, argv);
    TestIniFileCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inifilecrash.moc"
