#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a process tells the others about one of its windows: written to "<window>.info" beside the
// window's socket in the shared folder.
struct SignalpostRegistration
{
    quint64 window = 0;
    qint64 processId = 0;
    qint64 threadId = 0;
    qint64 started = 0;
    QString program;
    QString application;
    QString display;
    QStringList messages;
};

// The folder that the processes of one user share: "signalpost" in the user's runtime folder
// (PrivateFolder::folder), which only its owner may enter. Every function works on the folder of the
// current environment.
class SignalpostDirectory
{
public:
    // The folder, created when missing; empty when it is not a folder of our own that only we can
    // enter.
    static QString path();

    static bool writeRegistration(const SignalpostRegistration& registration);
    static std::optional<SignalpostRegistration> readRegistration(quint64 window);
    // The registrations of processes that still run; those of ended processes are removed.
    static QList<SignalpostRegistration> liveRegistrations();
    static void removeWindow(quint64 window);

    // The text form of a registration; parsing never fails, unknown lines are skipped.
    static QByteArray format(const SignalpostRegistration& registration);
    static SignalpostRegistration parse(const QByteArray& text);
};
