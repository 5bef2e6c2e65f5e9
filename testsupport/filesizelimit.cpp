/*
 * Caps the size of files the process may write while the object lives, with SIGXFSZ ignored so
 * that a write past the cap fails instead of ending the process.
 */
#include "filesizelimit.h"

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    struct sigaction ignore
    { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGXFSZ, &ignore, &m_previousAction) != 0)
        return;
    if (getrlimit(RLIMIT_FSIZE, &m_previous) != 0) {
        sigaction(SIGXFSZ, &m_previousAction, nullptr);
        return;
    }
    rlimit limit = m_previous;
    // Only the soft limit is lowered; the hard one stays, so the destructor may raise it again
    // without privileges.
    limit.rlim_cur = rlim_t(bytes);
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!m_active)
        sigaction(SIGXFSZ, &m_previousAction, nullptr);
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_active)
        return;
    // The limit goes first, while the signal is still ignored.
    setrlimit(RLIMIT_FSIZE, &m_previous);
    sigaction(SIGXFSZ, &m_previousAction, nullptr);
}
