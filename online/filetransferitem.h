#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <vector>

class FileTransferAuthInterface;
class QNetworkAccessManager;

// One download (GET into a local file) or upload (multipart POST or PUT of a local file) of the
// file-transfer queue. Lives on the thread of its network access manager.
//
// A download is written to "<localPath>.part" and renamed to the local path only when the reply
// has ended without error; a failed or aborted download leaves no file behind and an existing
// file at the local path untouched. Files are streamed in both directions, never held whole in
// memory.
class FileTransferItem : public QObject
{
    Q_OBJECT

public:
    enum Direction
    {
        Download = 0,
        Upload = 1
    };
    Q_ENUM(Direction)

    enum State
    {
        Idle = 0,
        Preparing = 1,
        Ready = 2,
        Transferring = 3,
        Aborting = 4,
        Done = 5,
        Failed = 6
    };
    Q_ENUM(State)

    enum ErrorState
    {
        LocalFileError = 1,
        NetworkFailure = 2,
        Aborted = 3
    };
    Q_ENUM(ErrorState)

    FileTransferItem(const QUrl& url, const QString& localPath, int direction, const QString& id,
        FileTransferAuthInterface* auth, bool startWhenReady);
    ~FileTransferItem() override;

    bool prepare(QNetworkAccessManager* manager);
    bool start(QNetworkAccessManager* manager);
    void abort();

    // Same non-empty id; otherwise same local path (uploads) or same URL (downloads).
    bool isSameTransfer(const FileTransferItem& other) const;
    // Same URL, local path and direction.
    bool operator==(const FileTransferItem& other) const;

    QString id() const { return m_id; }
    QUrl url() const { return m_url; }
    QString localPath() const { return m_localPath; }
    int direction() const { return m_direction; }
    State state() const { return m_state; }
    qint64 bytesTotal() const { return m_bytesTotal; }
    qint64 bytesDone() const { return m_bytesDone; }
    int networkError() const { return m_networkError; }
    bool startWhenReady() const { return m_startWhenReady; }
    void setStartWhenReady(bool startWhenReady) { m_startWhenReady = startWhenReady; }
    void setRemoveFileOnDestroy() { m_removeFileOnDestroy = true; }

    // The file a download is written to until it is complete.
    QString partialPath() const { return m_localPath + QStringLiteral(".part"); }

    // Escapes a value for a quoted Content-Disposition parameter: quotation marks, CR and LF.
    static QByteArray quotedParameter(const QString& value);

Q_SIGNALS:
    void preparing();
    void readyForTransfer();
    void transferStarted();
    void transferProgress();
    void transferFinished();
    void transferError(FileTransferItem::ErrorState state);

protected Q_SLOTS:
    void notifyDone();
    void notifyError(QNetworkReply::NetworkError code);
    void notifyDataReadProgress();
    void notifyUploadProgress(qlonglong bytesSent, qlonglong bytesTotal);

private:
    bool beginTransfer(QNetworkAccessManager* manager);
    QNetworkReply* sendForm(QNetworkAccessManager* manager);
    QNetworkReply* sendPut(QNetworkAccessManager* manager);
    void setReady();
    void releaseReply();
    void fail(ErrorState state);
    bool finishDownload();

    FileTransferAuthInterface* m_auth;
    QString m_id;
    QUrl m_url;
    QString m_localPath;
    int m_direction;
    bool m_startWhenReady;
    qint64 m_bytesTotal = 0;
    qint64 m_bytesDone = 0;
    State m_state = Idle;
    QPointer<QNetworkReply> m_reply;
    int m_networkError = 0;
    QFile m_file;
    bool m_removeFileOnDestroy = false;
    std::vector<char> m_buffer;
    // This item created the partial file of its download.
    bool m_partialCreated = false;
};
