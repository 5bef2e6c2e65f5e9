#pragma once

#include "downloadinfo.h"

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>

class InternetSettings;
class LoadFilesBackgroundThread;
class QNetworkReply;

// Downloads a list of files, each from an http or https address into a local target file, as one
// session with progress signals. The default transport asks every file's size with a HEAD request
// and then fetches all files at once; the alternative transport fetches one file after another in
// 4096-byte chunks on a worker thread. Every target file is written atomically: it appears only
// once it arrived completely.
class HttpSession : public QObject
{
    Q_OBJECT

public:
    enum State
    {
        Idle = 0,
        Prepared = 1,
        HeadPhase = 2,
        GetPhase = 3,
        Closing = 4,
        Aborted = 5,
        Finished = 6,
        Failed = 7
    };

    HttpSession();
    ~HttpSession() override;

    // Appends a download; false, nothing added, for an address that is not http or https or an
    // empty target path.
    bool addDownload(const QUrl& url, const QString& targetFile);
    // Takes the proxy (when switched on) and the alternative-download flag of the online
    // settings; answers that flag.
    bool applyInternetSettings(const InternetSettings& settings);
    // An empty host clears the proxy.
    void setProxy(const QString& host, int port, const QString& user, const QString& password);
    void setAlternativeDownload(bool alternative) { m_alternativeDownload = alternative; }
    bool alternativeDownload() const { return m_alternativeDownload; }
    // The largest file accepted; a larger one fails the session.
    void setMaximumFileSize(qint64 bytes) { m_maximumFileSize = bytes; }
    // No data for this long fails a request.
    void setTransferTimeout(int milliseconds) { m_transferTimeout = milliseconds; }

    void start();
    void abort();
    void reset(bool deleteDownloads);
    void clearDownloads();

    int state() const { return m_state.load(); }
    int fileCount() const { return int(m_downloads.size()); }
    const QList<DownloadInfo*>& downloads() const { return m_downloads; }
    qint64 totalBytesRead() const;
    qint64 totalContentLength() const;
    QString currentErrorText() const;
    DownloadInfo* infoForReply(QNetworkReply* reply) const;
    int currentIndex() const;

    // The alternative transport; runs on the worker thread.
    void downloadAlternative();

    static constexpr qint64 defaultMaximumFileSize = 512LL * 1024 * 1024;
    static constexpr int defaultTransferTimeout = 30000;
    static constexpr int chunkSize = 4096;

signals:
    void prepareSession();
    void beginSession(unsigned sessionBytesTotal, unsigned sessionFilesTotal);
    void beginFile(DownloadInfo* pInfo, int sessionFilesCurrent);
    void downloadProgress(DownloadInfo* pInfo, int sessionBytesRead);
    void fileEnd(DownloadInfo* pInfo);
    void fileError(DownloadInfo* pInfo);
    void sessionEnd();
    void sessionError();

protected Q_SLOTS:
    void notifyRequestStarted(QNetworkReply* reply);
    void notifyRequestFinished(QNetworkReply* reply, bool error);
    void notifyDataReadProgress();
    void notifyDone();

private:
    void handleDone(QNetworkReply* reply);
    bool startHeadRequests();
    void startGetRequests();
    bool allRepliesFinished() const;
    void clearReplies();
    QNetworkRequest requestFor(const QUrl& url) const;
    void failDownload(DownloadInfo* info, const QString& text, int code);
    bool downloadFileAlternative(DownloadInfo* info, QNetworkAccessManager& manager);

    QNetworkAccessManager m_manager;
    LoadFilesBackgroundThread* m_thread = nullptr;
    QString m_proxyHost;
    int m_proxyPort = 0;
    QString m_proxyUser;
    QString m_proxyPassword;
    bool m_alternativeDownload = false;
    QList<DownloadInfo*> m_downloads;
    QHash<QNetworkReply*, DownloadInfo*> m_replies;
    DownloadInfo* m_current = nullptr;
    std::atomic<int> m_state { Idle };
    qint64 m_maximumFileSize = defaultMaximumFileSize;
    int m_transferTimeout = defaultTransferTimeout;
};
