#pragma once

#include <QThread>

class HttpSession;

// The worker of the alternative transport of an HttpSession.
class LoadFilesBackgroundThread : public QThread
{
    Q_OBJECT

public:
    explicit LoadFilesBackgroundThread(HttpSession* session);

protected:
    void run() override;

private:
    HttpSession* m_session;
};
