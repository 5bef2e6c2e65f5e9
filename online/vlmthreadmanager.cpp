/*
 * Keeps a mutex-protected set of workers, which VLMThread fills and empties from its started and
 * finished slots and its destructor. A shutdown calls stopAll, then waitForAll, with terminateAll
 * for workers that do not return.
 */
#include "vlmthreadmanager.h"

#include "crossplatformapi.h"
#include "stringfunctions.h"
#include "vlmthread.h"

#include <QCoreApplication>
#include <QMutexLocker>

VLMThreadManager* VLMThreadManager::instance()
{
    static VLMThreadManager manager;
    return &manager;
}

void VLMThreadManager::add(VLMThread* thread)
{
    QMutexLocker locker(&m_mutex);
    m_threads.insert(thread);
}

void VLMThreadManager::remove(VLMThread* thread)
{
    QMutexLocker locker(&m_mutex);
    m_threads.remove(thread);
}

QString VLMThreadManager::runningThreadNames()
{
    QString names;
    {
        QMutexLocker locker(&m_mutex);
        const QSet<VLMThread*> threads = m_threads;
        for (VLMThread* thread : threads)
            names += thread->name() + QLatin1Char(',');
    }
    return StringFunctions::trimChar(names, QLatin1Char(','), 1);
}

bool VLMThreadManager::stopAll()
{
    m_timer.restart();
    // Delivers pending started and finished notifications first. This must come before the lock,
    // since their slots take the same non-recursive mutex.
    QCoreApplication::processEvents();
    QMutexLocker locker(&m_mutex);
    if (m_threads.isEmpty())
        return false;
    for (VLMThread* thread : std::as_const(m_threads))
        thread->stop();
    return true;
}

void VLMThreadManager::terminateAll()
{
    QMutexLocker locker(&m_mutex);
    const QSet<VLMThread*> threads = m_threads;
    // Ending a worker does not take it out of the set; its finished notification does.
    for (VLMThread* thread : threads)
        thread->terminate();
}

bool VLMThreadManager::isEmpty()
{
    QMutexLocker locker(&m_mutex);
    return m_threads.isEmpty();
}

bool VLMThreadManager::waitForAll(int limitMs, bool restartTimer)
{
    if (restartTimer || !m_timer.isValid())
        m_timer.restart();
    QCoreApplication::processEvents();
    // The set shrinks only when finished notifications are delivered, so sleeping alone would not
    // empty it. The lock is held just inside isEmpty.
    while (!isEmpty() && !m_timer.hasExpired(limitMs)) {
        QCoreApplication::processEvents();
        CrossPlatformApi::sleepMs(50);
    }
    return isEmpty();
}
