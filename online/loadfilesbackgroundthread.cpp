/*
 * Runs an HttpSession's alternative download on a thread that has the session as parent.
 */
#include "loadfilesbackgroundthread.h"

#include "httpsession.h"

LoadFilesBackgroundThread::LoadFilesBackgroundThread(HttpSession* session)
    : QThread(session)
    , m_session(session)
{ }

void LoadFilesBackgroundThread::run()
{
    m_session->downloadAlternative();
}
