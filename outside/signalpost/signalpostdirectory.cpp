/*
 * Lets processes find each other through files alone: a window is described by a small text file
 * of key=value lines beside its socket. Writing goes through format and commitWhole, reading
 * through readRegistration and parse, and liveRegistrations goes through the whole folder,
 * clearing what ended processes left behind. The folder is asked for anew on each access, and
 * without one nothing is read, written or removed.
 */
#include "signalpostdirectory.h"

#include "privatefolder.h"
#include "signalpostprotocol.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

constexpr qint64 maximumRegistrationSize = 64 * 1024;

// Replaces the file only when the new content is on the disk whole. QSaveFile::commit alone
// answers true after a last write-out of its buffer failed (a full disk), and would put a cut-off
// file in place of the one that was there.
bool commitWhole(QSaveFile& file, const QByteArray& bytes)
{
    // Each step runs only if the one before it succeeded: write may merely fill the buffer, flush
    // hands it to the system, and fsync waits for the disk. Only then may commit replace the old
    // file.
    bool written = file.write(bytes) == bytes.size();
    written = written && file.flush() && file.error() == QFileDevice::NoError;
    written = written && ::fsync(file.handle()) == 0;
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool isRunning(qint64 processId)
{
    // kill takes 0 and negative numbers for process groups, so a registration without a process
    // id, which parses as 0, would otherwise count as running.
    if (processId <= 0)
        return false;
    // Signal 0 only tests that the process exists; EPERM means that it does but may not be
    // signalled.
    return ::kill(pid_t(processId), 0) == 0 || errno == EPERM;
}

} // namespace

QString SignalpostDirectory::path()
{
    return PrivateFolder::folder("signalpost");
}

bool SignalpostDirectory::writeRegistration(const SignalpostRegistration& registration)
{
    const QString folder = path();
    if (folder.isEmpty())
        return false;
    QSaveFile file(folder + QLatin1Char('/') + SignalpostProtocol::registrationFileName(registration.window));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return commitWhole(file, format(registration));
}

std::optional<SignalpostRegistration> SignalpostDirectory::readRegistration(quint64 window)
{
    const QString folder = path();
    if (folder.isEmpty())
        return std::nullopt;
    QFile file(folder + QLatin1Char('/') + SignalpostProtocol::registrationFileName(window));
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumRegistrationSize)
        return std::nullopt;
    SignalpostRegistration registration = parse(file.read(maximumRegistrationSize));
    // An empty or garbled text leaves the parsed window at 0, so this comparison turns it away, as
    // it does a file whose content names another window.
    if (registration.window != window)
        return std::nullopt;
    return registration;
}

QList<SignalpostRegistration> SignalpostDirectory::liveRegistrations()
{
    QList<SignalpostRegistration> registrations;
    const QString folder = path();
    if (folder.isEmpty())
        return registrations;
    const QStringList names = QDir(folder).entryList({ QStringLiteral("*.info") }, QDir::Files);
    for (const QString& name : names) {
        bool valid = false;
        // Without the five characters of ".info" the name is read as a hexadecimal window id:
        // "1f.info" gives 31. Names that are no such number are skipped, and so is 0, which stands
        // for no window.
        const quint64 window = name.chopped(5).toULongLong(&valid, 16);
        if (!valid || window == 0)
            continue;
        // The file may have vanished since the listing, removed by its own process or by another
        // one's clean-up.
        const std::optional<SignalpostRegistration> registration = readRegistration(window);
        if (!registration)
            continue;
        if (!isRunning(registration->processId)) {
            removeWindow(window);
            continue;
        }
        registrations.append(*registration);
    }
    // The newest window first, as the one most recently opened is the one a user expects.
    std::sort(registrations.begin(), registrations.end(),
        [](const SignalpostRegistration& first, const SignalpostRegistration& second) {
            // Windows registered in the same millisecond are ordered by id, so the result does not
            // depend on the listing order.
            if (first.started != second.started)
                return first.started > second.started;
            return first.window > second.window;
        });
    return registrations;
}

void SignalpostDirectory::removeWindow(quint64 window)
{
    const QString folder = path();
    if (folder.isEmpty())
        return;
    QFile::remove(folder + QLatin1Char('/') + SignalpostProtocol::registrationFileName(window));
    QFile::remove(folder + QLatin1Char('/') + SignalpostProtocol::socketFileName(window));
}

// Must stay in step with parse: the window id is written in base 16, the other numbers in base 10,
// and each message name gets a line of its own. A line end inside a value comes back as a space.
QByteArray SignalpostDirectory::format(const SignalpostRegistration& registration)
{
    QByteArray text;
    auto line = [&text](const char* key, const QByteArray& value) {
        // A value never spans lines: line ends in a name would make new keys.
        QByteArray single = value;
        single.replace('\n', ' ').replace('\r', ' ');
        text += key;
        text += '=';
        text += single;
        text += '\n';
    };
    line("window", QByteArray::number(registration.window, 16));
    line("process", QByteArray::number(registration.processId));
    line("thread", QByteArray::number(registration.threadId));
    line("started", QByteArray::number(registration.started));
    line("program", registration.program.toUtf8());
    line("application", registration.application.toUtf8());
    line("display", registration.display.toUtf8());
    for (const QString& message : registration.messages)
        line("message", message.toUtf8());
    return text;
}

SignalpostRegistration SignalpostDirectory::parse(const QByteArray& text)
{
    SignalpostRegistration registration;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& line : lines) {
        // Only the first '=' separates, so "display=a=b" yields the value "a=b". A position of -1
        // or 0 means no separator or no key, which also skips the empty piece after the last line
        // end.
        const qsizetype separator = line.indexOf('=');
        if (separator <= 0)
            continue;
        const QByteArray key = line.left(separator);
        const QByteArray value = line.mid(separator + 1);
        // A repeated key overwrites the earlier value, except message, which adds to the list; an
        // unreadable number becomes 0.
        if (key == "window")
            registration.window = value.toULongLong(nullptr, 16);
        else if (key == "process")
            registration.processId = value.toLongLong();
        else if (key == "thread")
            registration.threadId = value.toLongLong();
        else if (key == "started")
            registration.started = value.toLongLong();
        else if (key == "program")
            registration.program = QString::fromUtf8(value);
        else if (key == "application")
            registration.application = QString::fromUtf8(value);
        else if (key == "display")
            registration.display = QString::fromUtf8(value);
        else if (key == "message")
            registration.messages.append(QString::fromUtf8(value));
    }
    return registration;
}
