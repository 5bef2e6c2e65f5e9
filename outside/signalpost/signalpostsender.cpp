#include "signalpostsender.h"

#include "privatefolder.h"
#include "signalpostdirectory.h"
#include "signalpostmanager.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include <cerrno>
#include <vector>

#include <poll.h>

namespace {

// Waits until the connection or a request to one of the thread's own windows can go on (at most
// the given time, -1 for no limit), and serves those requests.
void waitAndServe(QLocalSocket& socket, bool writing, int timeoutMilliseconds)
{
    const QList<SignalpostManager*> managers = SignalpostManager::servedByCurrentThread();
    std::vector<pollfd> descriptors;
    std::vector<QPointer<SignalpostManager>> owners;
    const short events = short(POLLIN | (writing ? POLLOUT : 0));
    descriptors.push_back({ int(socket.socketDescriptor()), events, 0 });
    owners.emplace_back();
    for (SignalpostManager* manager : managers) {
        for (const int descriptor : manager->requestDescriptors()) {
            descriptors.push_back({ descriptor, POLLIN, 0 });
            owners.emplace_back(manager);
        }
    }
    const int ready = ::poll(descriptors.data(), nfds_t(descriptors.size()), timeoutMilliseconds);
    if (ready <= 0)
        return;
    const short connectionEvents = descriptors.front().revents;
    if ((connectionEvents & POLLOUT) != 0 && socket.bytesToWrite() > 0)
        socket.waitForBytesWritten(0);
    if ((connectionEvents & (POLLIN | POLLHUP | POLLERR)) != 0 && socket.state() == QLocalSocket::ConnectedState)
        socket.waitForReadyRead(0);
    for (std::size_t index = 1; index < descriptors.size(); ++index) {
        if (descriptors[index].revents != 0 && owners[index])
            owners[index]->serveDescriptor(descriptors[index].fd);
    }
}

} // namespace

bool SignalpostSender::send(
    quint64 window, SignalpostProtocol::Request request, qint64& result, int timeoutMilliseconds)
{
    if (window == 0 || !SignalpostProtocol::isAcceptable(request.kind, request.name, request.content))
        return false;
    request.senderWindow = SignalpostManager::firstWindow();
    if (SignalpostManager* local = SignalpostManager::findByWindow(window)) {
        if (local->thread() == QThread::currentThread()) {
            result = local->answer(request);
            return true;
        }
    }
    const QString folder = SignalpostDirectory::path();
    if (folder.isEmpty())
        return false;
    // Reached through a short name where the folder's path leaves no room for the socket's name.
    const PrivateFolder::SocketName socketName(folder, SignalpostProtocol::socketFileName(window));
    if (socketName.path().isEmpty() || !QFileInfo::exists(socketName.filePath()))
        return false;

    const QDeadlineTimer deadline(timeoutMilliseconds);
    auto remaining = [&deadline] { return int(qMax<qint64>(0, deadline.remainingTime())); };
    QLocalSocket socket;
    socket.connectToServer(socketName.path());
    if (!socket.waitForConnected(remaining()))
        return false;
    if (!PrivateFolder::peerIsUser(socket.socketDescriptor()))
        return false;
    socket.write(SignalpostProtocol::encodeRequest(request));
    // Giving up closes the connection: a receiver that reads the request later drops it unrun.
    auto giveUp = [&socket] {
        socket.abort();
        return false;
    };
    const bool answeredAtOnce = request.kind != SignalpostProtocol::Kind::StringMessage;
    bool taken = false;
    QByteArray answer;
    for (;;) {
        if (!taken && socket.bytesAvailable() > 0) {
            char byte = 0;
            if (socket.read(&byte, 1) != 1 || byte != SignalpostProtocol::takenByte)
                return giveUp();
            // From here on the receiver may run the request; it counts as sent once the answer is in.
            taken = true;
            socket.write(&SignalpostProtocol::goOnByte, 1);
            socket.flush();
        }
        if (taken && socket.bytesAvailable() > 0)
            answer.append(socket.read(SignalpostProtocol::answerSize - answer.size()));
        if (answer.size() >= SignalpostProtocol::answerSize)
            return SignalpostProtocol::parseAnswer(answer, result);
        if (socket.state() != QLocalSocket::ConnectedState)
            return false;
        // Until the receiver has said that it took the request whole, the time is limited; then a
        // string message waits however long its handler runs.
        const bool limited = !taken || answeredAtOnce;
        if (limited && deadline.hasExpired())
            return giveUp();
        waitAndServe(socket, socket.bytesToWrite() > 0, limited ? remaining() : -1);
    }
}
