// The other process of the two-process message test. Commands (first argument):
//   receive <answer>                    answers "ready <window id>", then prints
//                                       "arrived\t<name>\t<content>\t<sender>" (UTF-8) for each
//                                       message and answers it with the number; ends when its
//                                       input ends
//   receive-reply <answer>              the same, but from inside its handler it first sends
//                                       "Rueckfrage" with the content back to the sender and
//                                       prints "replied <0|1> <result>"
//   send <application> <name> <content> sends the message (texts taken as code page 1252 after
//                                       conversion from UTF-8), prints "sent <0|1> <result>"
#include "signalpostapiwrapper.h"
#include "signalpostqt.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextCodec>

#include <cstdio>
#include <unistd.h>

namespace {

void answer(const QByteArray& line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

QByteArray toCodePage(const char* utf8)
{
    return QTextCodec::codecForName("Windows-1252")->fromUnicode(QString::fromUtf8(utf8));
}

int receive(QCoreApplication& application, int reply, bool askBack)
{
    SignalpostQT* receiver = SignalpostQT::theInstance();
    QObject::connect(receiver, &SignalpostQT::IpcMessageArrived,
        [reply, askBack](const QString& name, const QString& content, qulonglong sender) {
            answer("arrived\t" + name.toUtf8() + '\t' + content.toUtf8() + '\t' + QByteArray::number(sender, 16));
            if (askBack) {
                long result = 0;
                const bool sent = SignalpostApiWrapper::fireStringMessage(
                    sender, "Rueckfrage", toCodePage(content.toUtf8().constData()).constData(), result);
                answer("replied " + QByteArray::number(sent ? 1 : 0) + ' ' + QByteArray::number(qlonglong(result)));
            }
            return reply;
        });
    const qulonglong window = SignalpostApiWrapper::getApplicationMainWndByThreadID(::getpid());
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&application, &input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            application.quit();
        }
    });
    answer("ready " + QByteArray::number(window, 16));
    return application.exec();
}

int send(const char* application, const char* name, const char* content)
{
    long result = 0;
    const bool sent = SignalpostApiWrapper::fireStringMessageToApplication(
        toCodePage(application).constData(), toCodePage(name).constData(), toCodePage(content).constData(), result);
    answer("sent " + QByteArray::number(sent ? 1 : 0) + ' ' + QByteArray::number(qlonglong(result)));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QByteArray command = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if ((command == "receive" || command == "receive-reply") && argc == 3)
        return receive(application, QByteArray(argv[2]).toInt(), command == "receive-reply");
    if (command == "send" && argc == 5)
        return send(argv[2], argv[3], argv[4]);
    std::fprintf(
        stderr, "usage: relay_testpeer receive|receive-reply <answer> | send <application> <name> <content>\n");
    return 2;
}
