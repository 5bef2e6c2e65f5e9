// The other process of the base library's multi-process tests. Commands (first argument):
//   publish <name> <payload>   publishes a block, answers "published" or "failed", holds the block
//                              until its input ends
//   testsettings <json>        publishes the test settings block the same way; the input line
//                              "withdraw" withdraws it and answers "withdrawn"
//   exit <code>                ends with that exit code
//   sleep <milliseconds>       sleeps, then ends with 0
//   record <file> <arguments>  writes the arguments to the file, one a line, then ends with 0
//   tempfile <content>         writes a temporary file registered for clean-up, answers its path,
//                              then ends with 0 (the clean-up at exit deletes the file)
//   unattached <name>          creates the segment of a block, answers "created" and ends
//                              through its own SIGKILL before it ever attaches to the segment
//   crash                      ends through its own SIGKILL
//   look <name> <count>        asks count times whether the block exists, each time through a block
//                              object of its own, then answers "looked" and ends with 0
//   holdlock                   takes the lock of the blocks' folder past the block code, answers
//                              "locked" and holds it until its input ends (or it is killed)
#include "blocktesting.h"
#include "filecleaner.h"
#include "sharedmemorysegment.h"
#include "systemwideinfo.h"
#include "testsettingsexchanger.h"
#include "validatedbuffer.h"

#include <QByteArray>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

void answer(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

int publish(const QByteArray& name, const QByteArray& payload)
{
    ValidatedBuffer buffer(quint32(payload.size()));
    buffer.copyFrom(payload.constData(), quint32(payload.size()));
    SystemWideInfo info(QString::fromUtf8(name));
    answer(info.publish(buffer) ? "published" : "failed");
    std::string line;
    while (std::getline(std::cin, line)) { }
    return 0;
}

int publishTestsettings(const QByteArray& json)
{
    TestsettingsExchanger exchanger(true);
    answer(exchanger.writeBlock(json) ? "published" : "failed");
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "withdraw") {
            exchanger.withdraw();
            answer("withdrawn");
        }
    }
    return 0;
}

// Stops where a publisher stops that is killed between creating its segment and attaching to it.
int createUnattached(const QByteArray& name)
{
    const QByteArray keyFile
        = QFile::encodeName(SharedMemorySegment::keyFilePath(SystemWideInfo::makeKey(QString::fromUtf8(name))));
    // On a system key that no other program of the machine holds.
    if (!BlockTesting::makeFileOnAFreeKey(keyFile))
        return 1;
    const key_t systemKey = SharedMemorySegment::systemKeyOf(keyFile);
    if (systemKey == -1 || shmget(systemKey, 4, IPC_CREAT | IPC_EXCL | 0600) == -1)
        return 1;
    answer("created");
    raise(SIGKILL);
    return 1;
}

// Holds the lock of the blocks as a process of the user that stopped inside it would.
int holdLock()
{
    pthread_mutex_t* mutex = BlockTesting::lockOfTheBlocks();
    if (!mutex || pthread_mutex_lock(mutex) != 0)
        return 1;
    answer("locked");
    std::string line;
    while (std::getline(std::cin, line)) { }
    pthread_mutex_unlock(mutex);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const QByteArray command(argv[1]);
    if (command == "publish" && argc == 4)
        return publish(argv[2], argv[3]);
    if (command == "testsettings" && argc == 3)
        return publishTestsettings(argv[2]);
    if (command == "exit" && argc == 3)
        return std::atoi(argv[2]);
    if (command == "sleep" && argc == 3) {
        QThread::msleep(std::strtoul(argv[2], nullptr, 10));
        return 0;
    }
    if (command == "record" && argc >= 3) {
        QFile file(QFile::decodeName(argv[2]));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int index = 3; index < argc; ++index)
            file.write(QByteArray(argv[index]) + '\n');
        return 0;
    }
    if (command == "tempfile" && argc == 3) {
        const QString path = FileFunctions::writeTempFile(std::string(argv[2]), true);
        answer(path.isEmpty() ? "failed" : QFile::encodeName(path).constData());
        return 0;
    }
    if (command == "unattached" && argc == 3)
        return createUnattached(argv[2]);
    if (command == "look" && argc == 4) {
        const int count = std::atoi(argv[3]);
        for (int time = 0; time < count; ++time)
            SystemWideInfo(QString::fromUtf8(argv[2])).presence();
        std::puts("looked");
        return 0;
    }
    if (command == "holdlock" && argc == 2)
        return holdLock();
    if (command == "crash")
        raise(SIGKILL);
    return 2;
}
