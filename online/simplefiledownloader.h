#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches one address into a local file and lets the caller wait for it on its own thread. The
// file is replaced only by a complete answer with the status 200: a failed or cut download leaves
// the old file as it was.
class SimpleFileDownloader : public QObject
{
    Q_OBJECT

public:
    enum State
    {
        NotStarted = 0,
        Running = 1,
        Failed = 2,
        Succeeded = 3
    };

    // Always takes the proxy of the online settings in that file (also for an empty path).
    explicit SimpleFileDownloader(const QString& internetSettingsPath = QString());
    ~SimpleFileDownloader() override;

    void download(const QUrl& url, const QString& filePath);
    // True when the file was written.
    bool waitForFinished(int seconds);
    int state() const { return m_state; }

    // Ends every wait of this class at once, for the rest of the process.
    static void cancelAll();

Q_SIGNALS:
    void finished();

private Q_SLOTS:
    void requestFinished(QNetworkReply* reply);

private:
    int m_state = NotStarted;
    QNetworkAccessManager* m_networkManager = nullptr;

    static std::atomic_bool s_cancelled;
};
