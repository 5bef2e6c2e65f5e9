/*
 * Runs the updater's check command in worker() and leaves its status, or statusException if it
 * throws, in an atomic that result() reads as 0 until then.
 */
#include "checkversionbackgroundthread.h"

#include "apperrorlog.h"
#include "vlmskyhop.h"

CheckVersionBackgroundThread::CheckVersionBackgroundThread(VLMSkyhop* owner)
    : VLMThread(QStringLiteral("CheckVersionBackgroundThread"), owner)
    , m_owner(owner)
{ }

void CheckVersionBackgroundThread::worker()
{
    try {
        m_result.store(m_owner->runUpdaterCommand(QStringLiteral("-check -auto -h"), true, false));
    } catch (...) {
        AppErrorLog::instance()->write(QStringLiteral("Exception in CheckVersionBackgroundThread::run"));
        m_result.store(VLMSkyhop::statusException);
    }
}
