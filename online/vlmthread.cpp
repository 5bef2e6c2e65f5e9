#include "vlmthread.h"

#include "vlmthreadmanager.h"
#include "yrnfilename.h"

VLMThread::VLMThread(const QString& name, QObject* parent)
    : QThread(parent)
    , m_name(name)
    , m_creatorThreadId(QThread::currentThreadId())
    , m_fileEnvironment(YRNFileName::getGlobalFileEnvironment())
{
    setObjectName(QStringLiteral("VLMThread"));
    connect(this, &QThread::started, this, &VLMThread::slStart);
    connect(this, &QThread::finished, this, &VLMThread::slEnd);
}

VLMThread::~VLMThread()
{
    // A worker deleted without its finished notification must not stay listed.
    VLMThreadManager::instance()->remove(this);
}

void VLMThread::run()
{
    m_workerReturned.store(false);
    m_workerThreadId.store(QThread::currentThreadId());
    // The directory symbols live in one process-wide environment here, which every thread already
    // sees; the copy taken at construction stays available through fileEnvironment() and is not
    // written back, so a worker never undoes changes the creator made meanwhile.
    worker();
    m_workerReturned.store(true);
}

void VLMThread::stop()
{
    m_stopRequested.store(1);
    onStopRequested();
}

void VLMThread::terminate()
{
    if (m_workerThreadId.load() == nullptr || !isRunning())
        return;
    QThread::terminate();
    if (!QThread::wait(5000))
        return;
    if (m_workerThreadId.exchange(nullptr) != nullptr)
        emit terminated();
}

void VLMThread::slStart()
{
    VLMThreadManager::instance()->add(this);
}

void VLMThread::slEnd()
{
    // A worker ended by force through QThread::terminate (this terminate hides it only for callers
    // that know the class) is reported here, once.
    const bool recorded = m_workerThreadId.exchange(nullptr) != nullptr;
    VLMThreadManager::instance()->remove(this);
    if (recorded && !m_workerReturned.load())
        emit terminated();
}
