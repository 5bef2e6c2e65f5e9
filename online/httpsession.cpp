/*
 * Downloads a list of files in one session, by one of two routes. The usual one is driven by
 * signals: HEAD requests for the files, then, once these are finished, the GET requests side by
 * side, with handleDone moving the session from phase to phase. The alternative starts a
 * background thread, and downloadAlternative fetches the files one after another with blocking
 * reads. Both share m_downloads and the atomic m_state, through which a running transfer learns
 * that it has to stop. start works only from Idle, so a further run needs reset first.
 */
#include "httpsession.h"

#include "internetsettings.h"
#include "loadfilesbackgroundthread.h"
#include "replycompleteness.h"
#include "webaddress.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

namespace {

QString tooLargeText()
{
    return QStringLiteral("Die Datei ist zu groß.");
}

QString notWritableText()
{
    return QStringLiteral("Die Zieldatei kann nicht geschrieben werden.");
}

QString incompleteText()
{
    return QStringLiteral("Die Verbindung wurde vor dem Ende der Datei unterbrochen.");
}

} // namespace

HttpSession::HttpSession()
{
    // Signals that carry a DownloadInfo* across threads are queued, and a queued argument needs a
    // registered type.
    qRegisterMetaType<DownloadInfo*>("DownloadInfo*");
}

HttpSession::~HttpSession()
{
    // The thread works on the entries of m_downloads, so it has to end before they are deleted.
    // Unlike abort, this emits no sessionError.
    if (m_thread) {
        m_state.store(Aborted);
        m_thread->wait();
    }
    clearReplies();
    clearDownloads();
}

// The session owns the new entry until clearDownloads deletes it. The same address or target may
// be added twice; nothing here filters duplicates.
bool HttpSession::addDownload(const QUrl& url, const QString& targetFile)
{
    if (!WebAddress::isWebAddress(url) || targetFile.isEmpty())
        return false;
    m_downloads.append(new DownloadInfo(url, targetFile));
    return true;
}

// The result tells whether the alternative route is chosen, not whether the settings could be
// applied.
bool HttpSession::applyInternetSettings(const InternetSettings& settings)
{
    if (settings.m_useProxy)
        setProxy(settings.m_proxyServer, settings.m_proxyPort, settings.m_proxyUser, settings.m_proxyPassword);
    else
        setProxy(QString(), 0, QString(), QString());
    m_alternativeDownload = settings.m_alternativeDownload;
    return m_alternativeDownload;
}

// An empty host means no proxy and also sets the port to 0, which is what start tests.
void HttpSession::setProxy(const QString& host, int port, const QString& user, const QString& password)
{
    if (host.isEmpty()) {
        m_proxyHost.clear();
        m_proxyPort = 0;
        m_proxyUser.clear();
        m_proxyPassword.clear();
        return;
    }
    m_proxyHost = host;
    m_proxyPort = port;
    m_proxyUser = user;
    m_proxyPassword = password;
}

void HttpSession::start()
{
    if (m_state.load() != Idle)
        return;
    if (m_downloads.isEmpty()) {
        m_state.store(Finished);
        emit sessionEnd();
        return;
    }
    if (m_alternativeDownload) {
        m_state.store(GetPhase);
        m_thread = new LoadFilesBackgroundThread(this);
        m_thread->start(QThread::InheritPriority);
        return;
    }
    // prepareSession goes out before the proxy fields are read, so a directly connected receiver
    // can still change them through setProxy.
    m_state.store(Prepared);
    emit prepareSession();
    if (m_proxyPort != 0)
        m_manager.setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, m_proxyHost, quint16(m_proxyPort), m_proxyUser, m_proxyPassword));
    else
        m_manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    if (!startHeadRequests() && m_replies.isEmpty()) {
        // Not one target file could be opened: nothing is under way that could end the session.
        m_state.store(Failed);
        emit sessionError();
    }
}

QNetworkRequest HttpSession::requestFor(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_transferTimeout);
    // Redirects stay on the same host and scheme.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

// False when at least one target file could not be opened. The other files still get their HEAD
// request, and startGetRequests tries to open the missing ones again.
bool HttpSession::startHeadRequests()
{
    m_state.store(HeadPhase);
    clearReplies();
    bool result = true;
    for (DownloadInfo* info : std::as_const(m_downloads)) {
        if (!info->openFile()) {
            result = false;
            continue;
        }
        QNetworkReply* reply = m_manager.head(requestFor(info->url()));
        connect(reply, &QNetworkReply::finished, this, &HttpSession::notifyDone);
        m_replies.insert(reply, info);
        info->m_reply = reply;
        notifyRequestStarted(reply);
    }
    return result;
}

// Runs once the HEAD replies are finished, so that beginSession can announce the summed content
// lengths before the first file begins.
void HttpSession::startGetRequests()
{
    m_state.store(GetPhase);
    clearReplies();
    emit beginSession(unsigned(totalContentLength()), unsigned(m_downloads.size()));
    for (DownloadInfo* info : std::as_const(m_downloads)) {
        // Files opened for the HEAD phase are used further. One that cannot be opened now ends the
        // whole session, including GET requests already started in this loop.
        if (!info->file() && !info->openFile()) {
            failDownload(info, notWritableText(), 0);
            return;
        }
        QNetworkReply* reply = m_manager.get(requestFor(info->url()));
        connect(reply, &QNetworkReply::finished, this, &HttpSession::notifyDone);
        connect(reply, &QNetworkReply::readyRead, this, &HttpSession::notifyDataReadProgress);
        m_replies.insert(reply, info);
        info->m_reply = reply;
        notifyRequestStarted(reply);
        // A receiver of beginFile may have aborted the session; going on would start requests that
        // nobody stops any more.
        if (m_state.load() != GetPhase)
            return;
    }
}

// Copies the session's phase into the entry. notifyRequestFinished relies on it to tell a GET,
// whose body has to be checked, from a HEAD.
void HttpSession::notifyRequestStarted(QNetworkReply* reply)
{
    DownloadInfo* info = infoForReply(reply);
    if (!info)
        return;
    info->m_state = m_state.load();
    if (m_state.load() == GetPhase)
        emit beginFile(info, currentIndex());
}

void HttpSession::notifyDataReadProgress()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    DownloadInfo* info = infoForReply(reply);
    if (!info || m_state.load() != GetPhase)
        return;
    const QByteArray data = reply->readAll();
    // Checked before writing, so the file never grows past the limit: with a limit of 100 and 90
    // bytes read, 10 more are accepted, 11 fail the download.
    if (info->bytesRead() + data.size() > m_maximumFileSize) {
        failDownload(info, tooLargeText(), 0);
        return;
    }
    if (!info->appendData(data)) {
        failDownload(info, notWritableText(), 0);
        return;
    }
    emit downloadProgress(info, int(totalBytesRead()));
}

void HttpSession::notifyDone()
{
    handleDone(qobject_cast<QNetworkReply*>(sender()));
}

// Advances the session after a finished reply; a null reply only runs the step for the current
// state. When notifyRequestFinished fails a download for its size or content, the state is already
// Aborted and the switch does nothing.
void HttpSession::handleDone(QNetworkReply* reply)
{
    if (reply) {
        const bool error = reply->error() != QNetworkReply::NoError;
        notifyRequestFinished(reply, error);
        if (error)
            return;
    }
    switch (m_state.load()) {
    case HeadPhase:
        if (allRepliesFinished())
            startGetRequests();
        return;
    case GetPhase:
        if (!allRepliesFinished())
            return;
        m_state.store(Closing);
        for (QNetworkReply* open : m_replies.keys())
            open->close();
        // Goes straight on to the Closing case, which ends the session, as no further reply will
        // call in.
        handleDone(nullptr);
        return;
    case Closing:
        m_state.store(Finished);
        emit sessionEnd();
        return;
    case Aborted:
        return;
    default:
        abort();
        return;
    }
}

// Completes one file. A network error in either phase aborts the session, since the first error
// text found empty leads to abort. Replies cancelled by that abort come back here too, where the
// second abort returns at once.
void HttpSession::notifyRequestFinished(QNetworkReply* reply, bool error)
{
    DownloadInfo* info = infoForReply(reply);
    if (!info)
        return;
    if (error) {
        if (info->errorText().isEmpty()) {
            info->m_errorText = reply->errorString();
            info->m_errorCode = int(reply->error());
            abort();
        } else {
            emit fileError(info);
        }
        return;
    }
    if (info->m_state == DownloadInfo::GetRunning) {
        // What the last ready-read left behind.
        const QByteArray rest = reply->readAll();
        if (info->bytesRead() + rest.size() > m_maximumFileSize) {
            failDownload(info, tooLargeText(), 0);
            return;
        }
        if (!rest.isEmpty() && !info->appendData(rest)) {
            failDownload(info, notWritableText(), 0);
            return;
        }
        // A connection that breaks off early can look like a normal end, so the number of bytes is
        // checked before the file is finished.
        if (!ReplyCompleteness::receivedWhole(reply, info->bytesRead())) {
            failDownload(info, incompleteText(), int(QNetworkReply::RemoteHostClosedError));
            return;
        }
    }
    info->finish(reply, false);
    if (info->m_state == DownloadInfo::Failed) {
        failDownload(info, notWritableText(), 0);
        return;
    }
    info->m_reply = nullptr;
    if (info->m_state == DownloadInfo::Done) {
        emit fileEnd(info);
        m_replies.remove(reply);
        // This runs inside the reply's own finished signal, so the reply may only be deleted
        // later.
        reply->deleteLater();
    }
}

// An error text already set is kept, so that the first cause is the one reported.
void HttpSession::failDownload(DownloadInfo* info, const QString& text, int code)
{
    if (info->m_errorText.isEmpty()) {
        info->m_errorText = text;
        info->m_errorCode = code;
    }
    info->discardFile();
    info->m_state = DownloadInfo::Failed;
    // Set before abort, because receivers of sessionError may ask for currentErrorText.
    m_current = info;
    abort();
}

// True for an empty map as well: completed GET replies are removed from it, so after the last file
// nothing may be left.
bool HttpSession::allRepliesFinished() const
{
    for (auto it = m_replies.cbegin(); it != m_replies.cend(); ++it) {
        if (!it.key()->isFinished())
            return false;
    }
    return true;
}

void HttpSession::clearReplies()
{
    const QList<QNetworkReply*> replies = m_replies.keys();
    m_replies.clear();
    for (QNetworkReply* reply : replies) {
        // Aborting emits finished at once; still connected, it would reach notifyDone and count as
        // a failed download.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void HttpSession::abort()
{
    if (m_state.load() == Aborted)
        return;
    // Set before anything is stopped: it ends the thread's read loop and keeps the handlers called
    // by reply->abort() from aborting again.
    m_state.store(Aborted);
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    } else {
        // Works on a copy of the keys, as the handlers run during the loop.
        const QList<QNetworkReply*> replies = m_replies.keys();
        for (QNetworkReply* reply : replies)
            reply->abort();
    }
    for (DownloadInfo* info : std::as_const(m_downloads))
        info->discardFile();
    emit sessionError();
}

// Stops what is running without sessionError and returns to Idle. Aborted is only set in between,
// to make the thread leave its loop; Idle may follow only after the wait.
void HttpSession::reset(bool deleteDownloads)
{
    if (m_thread) {
        m_state.store(Aborted);
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    clearReplies();
    m_current = nullptr;
    m_state.store(Idle);
    if (deleteDownloads) {
        clearDownloads();
        return;
    }
    for (DownloadInfo* info : std::as_const(m_downloads))
        info->reset();
}

void HttpSession::clearDownloads()
{
    m_current = nullptr;
    qDeleteAll(m_downloads);
    m_downloads.clear();
}

qint64 HttpSession::totalBytesRead() const
{
    qint64 total = 0;
    for (const DownloadInfo* info : m_downloads)
        total += info->bytesRead();
    return total;
}

qint64 HttpSession::totalContentLength() const
{
    qint64 total = 0;
    for (const DownloadInfo* info : m_downloads)
        total += info->contentLength();
    return total;
}

QString HttpSession::currentErrorText() const
{
    return m_current ? m_current->errorText() : QString();
}

DownloadInfo* HttpSession::infoForReply(QNetworkReply* reply) const
{
    return m_replies.value(reply, nullptr);
}

int HttpSession::currentIndex() const
{
    return int(m_downloads.size()) - int(m_replies.size()) + 1;
}

// The manager is local because a QNetworkAccessManager has to be used in the thread it lives in.
// Without HEAD requests no length is known, hence the 0 in beginSession. After an abort nothing is
// emitted here, as abort itself reports the end.
void HttpSession::downloadAlternative()
{
    QNetworkAccessManager manager;
    emit beginSession(0, unsigned(m_downloads.size()));
    for (DownloadInfo* info : std::as_const(m_downloads)) {
        m_current = info;
        emit beginFile(info, currentIndex());
        const bool loaded = downloadFileAlternative(info, manager);
        if (m_state.load() == Aborted)
            return;
        // Also emitted for a file that failed; sessionError follows then.
        emit fileEnd(info);
        if (!loaded) {
            m_state.store(Failed);
            emit sessionError();
            return;
        }
    }
    if (m_state.load() == Aborted)
        return;
    m_state.store(Finished);
    emit sessionEnd();
}

bool HttpSession::downloadFileAlternative(DownloadInfo* info, QNetworkAccessManager& manager)
{
    // The system's proxy configuration for this address.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(info->url()));
    // The proxy given to setProxy plays no part on this route. Of the system's proxies only the
    // first, the preferred one, is tried.
    manager.setProxy(proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.constFirst());
    if (!info->openFile())
        return false;
    QNetworkRequest request = requestFor(info->url());
    QNetworkReply* reply = manager.get(request);
    // Bounds what Qt holds in memory while the file is written more slowly than it arrives.
    reply->setReadBufferSize(chunkSize);
    QEventLoop loop;
    QTimer poll;
    // A change of m_state by another thread wakes no event loop, so the wait ends at least every
    // 50 ms to look at it.
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    poll.start();
    qint64 fileBytes = 0;
    bool ok = true;
    char buffer[chunkSize];
    while (m_state.load() != Aborted) {
        const qint64 count = reply->read(buffer, chunkSize);
        if (count > 0) {
            if (fileBytes + count > m_maximumFileSize || !info->appendData(QByteArray(buffer, int(count)))) {
                ok = false;
                break;
            }
            fileBytes += count;
            // Counts the bytes of this file alone, whereas the other route reports the sum over
            // all files.
            emit downloadProgress(info, int(fileBytes));
            continue;
        }
        if (count < 0 || reply->isFinished()) {
            if (reply->bytesAvailable() > 0)
                continue;
            // A finished reply answers -1 once its body is read: that is its end, not an error.
            ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
            break;
        }
        loop.exec();
    }
    poll.stop();
    reply->abort();
    delete reply;
    if (m_state.load() == Aborted) {
        info->discardFile();
        return false;
    }
    // The target is committed only after a complete, error-free read; otherwise what was written
    // is discarded.
    if (!ok || !info->commitFile()) {
        info->discardFile();
        return false;
    }
    return true;
}
