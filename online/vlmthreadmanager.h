#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QSet>
#include <QString>

class VLMThread;

// The process-wide registry of running workers, with bulk operations for an orderly shutdown.
class VLMThreadManager
{
public:
    static VLMThreadManager* instance();
    virtual ~VLMThreadManager() = default;

    void add(VLMThread* thread);
    void remove(VLMThread* thread);

    // The names of the registered workers joined by ","; empty when none runs.
    QString runningThreadNames();
    // Asks every registered worker to stop; true when there was at least one.
    bool stopAll();
    void terminateAll();
    // Waits, processing events, until no worker is registered or the limit has passed (measured
    // from the last stopAll unless restartTimer); true when none is left.
    bool waitForAll(int limitMs, bool restartTimer);

private:
    VLMThreadManager() = default;
    bool isEmpty();

    QElapsedTimer m_timer;
    QSet<VLMThread*> m_threads;
    QMutex m_mutex;
};
