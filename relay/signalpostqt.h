#pragma once

#include "relayexport.h"

#include <QObject>
#include <QString>

// The receiver of string messages from other processes: one per process, created by the first
// theInstance() call (after the application object exists). A message that the inter-process
// library delivers to the application's native event filter becomes IpcMessageArrived; the value
// of the slot that ran last goes back to the sender as the answer (0 without one).
class RELAY_EXPORT SignalpostQT : public QObject
{
    Q_OBJECT

public:
    static SignalpostQT* theInstance();
    ~SignalpostQT() override;

    // Emits IpcMessageArrived and answers its value; 0 while the inter-process library is
    // unusable or the signals are blocked.
    long processIpcMessage(const QString& msgName, const QString& msgContent, qulonglong senderWinId);
    // Declares two message names to the inter-process library (as Latin-1).
    void addKnownMessages(const QString& first, const QString& second) const;

Q_SIGNALS:
    int IpcMessageArrived(const QString& msgName, const QString& msgContent, qulonglong senderWinId);

public Q_SLOTS:
    void onAboutToQuit();

protected:
    SignalpostQT();

private:
    void init() const;
};
