#pragma once

#include "yrnfileenvironment.h"

#include <QString>
#include <QThread>

#include <atomic>

// Base of background work on a thread of its own. Each worker has a name, a cooperative stop flag
// and a copy of its creator's directory-symbol environment, and is listed in the process-wide
// VLMThreadManager from its started notification until its finished notification.
class VLMThread : public QThread
{
    Q_OBJECT

public:
    explicit VLMThread(const QString& name, QObject* parent = nullptr);
    ~VLMThread() override;

    QString name() const { return m_name; }
    bool isStopRequested() const { return m_stopRequested.load() != 0; }
    // The directory symbols as they were when the worker was created.
    const YRNFileEnvironment& fileEnvironment() const { return m_fileEnvironment; }

    // Asks the worker to return; nothing is interrupted.
    virtual void stop();
    // Ends a running worker by force; nothing happens while no worker runs. QThread::terminate is no
    // virtual function: called through a QThread pointer it ends the worker all the same, and the
    // finished notification then does the bookkeeping and emits terminated.
    void terminate();

signals:
    void terminated();

protected:
    void run() override;
    virtual void worker() = 0;
    // Called by stop, possibly under the registry's lock: must not call back into the registry.
    virtual void onStopRequested() { }

protected Q_SLOTS:
    void slStart();
    void slEnd();

private:
    QString m_name;
    std::atomic<int> m_stopRequested { 0 };
    std::atomic<Qt::HANDLE> m_workerThreadId { nullptr };
    // The worker function returned (it was not ended by force).
    std::atomic<bool> m_workerReturned { false };
    Qt::HANDLE m_creatorThreadId = nullptr;
    YRNFileEnvironment m_fileEnvironment;
};
