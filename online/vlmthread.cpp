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
    m_workerThreadId.store(QThread::currentThreadId());
    // The directory symbols live in one process-wide environment here, which every thread already
    // sees; the copy taken at construction stays available through fileEnvironment() and is not
    // written back, so a worker never undoes changes the creator made meanwhile.
    worker();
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
    m_workerThreadId.store(nullptr);
    emit terminated();
}

void VLMThread::slStart()
{
    VLMThreadManager::instance()->add(this);
}

void VLMThread::slEnd()
{
    m_workerThreadId.store(nullptr);
    VLMThreadManager::instance()->remove(this);
}
