#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

class QNetworkReply;
class QSaveFile;

// One file of an HttpSession: where it comes from, where it goes and how far it got. The target
// file is written through a QSaveFile, so it appears complete or not at all.
class DownloadInfo
{
public:
    enum State
    {
        New = 0,
        HeadRunning = 2,
        GetRunning = 3,
        Done = 6,
        Failed = 7
    };

    DownloadInfo(const QUrl& url, const QString& targetFile);
    virtual ~DownloadInfo();
    DownloadInfo(const DownloadInfo&) = delete;
    DownloadInfo& operator=(const DownloadInfo&) = delete;

    QUrl url() const { return m_url; }
    QString targetFile() const { return m_targetFile; }
    qint64 contentLength() const { return m_contentLength; }
    qint64 bytesRead() const { return m_bytesRead.load(); }
    int state() const { return m_state; }
    QString errorText() const { return m_errorText; }
    int errorCode() const { return m_errorCode; }

    // Content length 0, state new; an unfinished target file is dropped.
    void reset();

private:
    friend class HttpSession;

    // The pending target file, created on first use; null when it cannot be opened.
    QSaveFile* file();
    bool openFile();
    bool appendData(const QByteArray& data);
    // Commits the target file; false when that failed.
    bool commitFile();
    void discardFile();
    void finish(QNetworkReply* reply, bool error);

    QUrl m_url;
    QString m_targetFile;
    qint64 m_contentLength = 0;
    // Written by the alternative transport's worker, read on the session's thread.
    std::atomic<qint64> m_bytesRead { 0 };
    int m_state = New;
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<QSaveFile> m_file;
    QString m_errorText;
    int m_errorCode = 0;
};

Q_DECLARE_METATYPE(DownloadInfo*)
