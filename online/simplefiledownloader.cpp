/*
 * Turns an asynchronous download into a blocking wait. download() starts the request and tags the
 * reply with its target path, requestFinished() checks the answer, writes the file and sets the
 * state, and waitForFinished() runs short event loops until the state leaves Running. download()
 * therefore has to come first. The cancel flag is shared by all objects of the class; it ends the
 * waits but does not abort a request.
 */
#include "simplefiledownloader.h"

#include "filefunctions.h"
#include "internetsettings.h"
#include "replycompleteness.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>

std::atomic_bool SimpleFileDownloader::s_cancelled { false };

namespace {

const char* const fileProperty = "SimpleFileDownloader::fileUrlPropertyName";

} // namespace

SimpleFileDownloader::SimpleFileDownloader(const QString& internetSettingsPath)
    : m_networkManager(new QNetworkAccessManager(this))
{
    m_networkManager->setProxy(InternetSettings(internetSettingsPath).proxy());
    connect(m_networkManager, &QNetworkAccessManager::finished, this, &SimpleFileDownloader::requestFinished);
}

SimpleFileDownloader::~SimpleFileDownloader() = default;

void SimpleFileDownloader::cancelAll()
{
    s_cancelled = true;
}

void SimpleFileDownloader::download(const QUrl& url, const QString& filePath)
{
    m_state = Running;
    QNetworkReply* reply = m_networkManager->get(QNetworkRequest(url));
    // The finished signal hands over only the reply, so the path travels with it.
    reply->setProperty(fileProperty, filePath);
}

bool SimpleFileDownloader::waitForFinished(int seconds)
{
    const QDeadlineTimer deadline(qint64(seconds) * 1000);
    while (m_state == Running && !deadline.hasExpired() && !s_cancelled) {
        QEventLoop loop;
        // A pass lasts at most 50 ms, because setting the cancel flag wakes no loop. With 20 ms
        // left the timer takes 20.
        QTimer::singleShot(int(std::clamp<qint64>(deadline.remainingTime(), 1, 50)), &loop, &QEventLoop::quit);
        connect(this, &SimpleFileDownloader::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
    }
    return m_state == Succeeded;
}

void SimpleFileDownloader::requestFinished(QNetworkReply* reply)
{
    // Failure is assumed until the file has been written, so each unmet condition below ends as
    // Failed.
    m_state = Failed;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant path = reply->property(fileProperty);
    // Only a complete answer with content replaces the file: an empty 204, a partial 206 or a
    // redirect that was not followed would destroy a good copy.
    if (reply->error() == QNetworkReply::NoError && status == 200 && path.canConvert<QString>()
        && !path.toString().isEmpty()) {
        const QByteArray body = reply->readAll();
        if (ReplyCompleteness::receivedWhole(reply, body.size()) && FileFunctions::writeFile(path.toString(), body))
            m_state = Succeeded;
    }
    reply->deleteLater();
    Q_EMIT finished();
}
