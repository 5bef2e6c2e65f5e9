// A large download through the file-transfer queue from a server on 127.0.0.1, with the peak memory
// of the process after a small file (64 MiB, or the large size when that is smaller) and after the
// large one (it must not grow with the file), beside `curl` fetching the same address from the same
// server in the same run.
//
//     bench_filetransfer [size in MiB, default 1024]
#include "benchreport.h"

#include "filetransfermanager.h"
#include "scriptedhttpserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using BenchReport::out;

// Leaves requests untouched and declines the size probe. The answer for uploads has no bearing
// here, because only downloads are queued.
class NoAuth : public FileTransferAuthInterface
{
public:
    void authorize(QNetworkRequest&) override { }
    bool probeDownloadSize() override { return false; }
    bool uploadAsForm() override { return true; }
};

// Peak resident memory of this process in KiB.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Read in one go because files under /proc report a size of 0, which makes a loop on atEnd()
    // stop too early.
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmHWM:   40900 kB" becomes "40900 kB" after mid and trimmed, and its
        // first part 40900.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double downloadThroughQueue(ScriptedHttpServer& server, const QString& path, const QString& target)
{
    QNetworkAccessManager network;
    NoAuth auth;
    // Declared after network and auth, so it is destroyed before the two objects it points to.
    FileTransferManager manager(&network, &auth);
    QEventLoop loop;
    bool failed = false;
    // With loop as the context object the connection ends when loop is destroyed, which happens
    // before manager goes.
    QObject::connect(&manager, &FileTransferManager::finished, &loop, [&](bool errors) {
        failed = errors;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    manager.addTransfer(server.url(path), target, FileTransferItem::Download, QStringLiteral("bench"), false);
    // Only the finished signal ends the loop below, so a queue that did not start must not get
    // there.
    if (!manager.startTransfers())
        qFatal("queue did not start");
    loop.exec();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (failed)
        qFatal("download failed");
    return elapsed;
}

// Waits in an event loop rather than with waitForFinished, which would stop event handling in the
// thread where the server object lives. The time includes starting the curl process.
double downloadWithCurl(const QUrl& url, const QString& target)
{
    QProcess curl;
    QEventLoop loop;
    QObject::connect(&curl, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot be started emits no finished signal; without this connection the loop
    // would wait forever.
    QObject::connect(&curl, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), { QStringLiteral("-s"), QStringLiteral("-o"), target, url.toString() });
    loop.exec();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        qFatal("curl failed");
    return elapsed;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const qint64 mebibytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    QTemporaryDir directory;
    ScriptedHttpServer server;
    // Shifting by 20 turns MiB into bytes. Zero, a negative number or an argument that is not a
    // number ends up as 1 MiB.
    const qint64 largeSize = std::max<qint64>(1, mebibytes) << 20;
    const qint64 smallSize = std::min<qint64>(64LL << 20, largeSize);
    server.setReply(QStringLiteral("/small.bin"), ScriptedHttpServer::Reply::streamed(smallSize));
    server.setReply(QStringLiteral("/large.bin"), ScriptedHttpServer::Reply::streamed(largeSize));

    const QString target = directory.filePath(QStringLiteral("download.bin"));
    downloadThroughQueue(server, QStringLiteral("/small.bin"), target);
    // The peak never falls during the life of a process, so the small file has to be fetched and
    // measured before the large one.
    const qint64 peakSmall = peakResidentKiB();
    const double queue = downloadThroughQueue(server, QStringLiteral("/large.bin"), target);
    const qint64 peakLarge = peakResidentKiB();
    if (QFileInfo(target).size() != largeSize)
        qFatal("incomplete download");
    // Frees the space first, so that the two large files never lie on the disk together.
    QFile::remove(target);
    const QString curlTarget = directory.filePath(QStringLiteral("curl.bin"));
    const double curl = downloadWithCurl(server.url(QStringLiteral("/large.bin")), curlTarget);
    // Without its option to fail on HTTP errors curl exits with 0 even for an error reply, so the
    // size decides.
    if (QFileInfo(curlTarget).size() != largeSize)
        qFatal("curl fetched an incomplete file");

    out() << "download of " << (largeSize >> 20) << " MiB from 127.0.0.1 (server in the same process)" << Qt::endl;
    BenchReport::report(QStringLiteral("FileTransferManager"), queue, QStringLiteral("curl"), curl);
    // The times are in milliseconds: 1024 MiB in 2000 ms gives 512 MiB/s.
    out() << "throughput: queue " << QString::number(double(largeSize) / 1048576.0 / (queue / 1000.0), 'f', 0)
          << " MiB/s, curl " << QString::number(double(largeSize) / 1048576.0 / (curl / 1000.0), 'f', 0) << " MiB/s"
          << Qt::endl;
    // Growth is taken from the KiB values before rounding down, so it can differ from the two
    // printed peaks: 40900 and 41000 KiB print as 39 and 40 MiB with a growth of 0.
    out() << "peak resident memory: after " << (smallSize >> 20) << " MiB " << peakSmall / 1024 << " MiB, after "
          << (largeSize >> 20) << " MiB " << peakLarge / 1024 << " MiB (growth " << (peakLarge - peakSmall) / 1024
          << " MiB)" << Qt::endl;
    return 0;
}
