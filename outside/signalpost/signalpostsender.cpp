#include "signalpostsender.h"

#include "signalpostdirectory.h"
#include "signalpostmanager.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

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
    const QString socketPath = SignalpostDirectory::socketPath(window);
    if (socketPath.isEmpty() || !QFileInfo::exists(socketPath))
        return false;

    const QDeadlineTimer deadline(timeoutMilliseconds);
    auto remaining = [&deadline] { return int(qMax<qint64>(0, deadline.remainingTime())); };
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(remaining()))
        return false;
    if (!SignalpostDirectory::isSameUser(socket.socketDescriptor()))
        return false;
    socket.write(SignalpostProtocol::encodeRequest(request));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining()))
            return false;
    }
    QByteArray answer;
    while (answer.size() < SignalpostProtocol::answerSize) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remaining()))
            return false;
        answer.append(socket.read(SignalpostProtocol::answerSize - answer.size()));
    }
    return SignalpostProtocol::parseAnswer(answer, result);
}
