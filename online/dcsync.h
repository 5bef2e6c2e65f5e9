#pragma once

#include "filetransferauthinterface.h"
#include "filetransferitem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class Credentials;
class DcDocManager;
class DcDocument;
class FileTransferManager;
class QAuthenticator;
class QNetworkAccessManager;
class QSaveFile;
class QTemporaryDir;

// Asked by the synchronisation client when the server wants a login: may fill in user and
// password of the record; false cancels.
class DcSyncCredentialsProvider
{
public:
    virtual ~DcSyncCredentialsProvider() = default;
    virtual bool provideCredentials(Credentials& credentials) = 0;
};

// Synchronises the documents of one registry with the user's web account: asks the server for the
// documents changed since the last synchronisation and imports them, sends the locally changed
// documents, and uploads and downloads the stored files of file documents through a file-transfer
// queue. The hub does not start it; an owner constructs it on the registry, configures it with
// the service's base address and starts it with the logged-in account's credentials.
//
// GUI thread only; the steps are chained by network replies and zero-delay timers, and progress is
// reported as a numbered state with a German text. The bearer token goes to the configured base
// address only; a zip download never changes that address. The data of a registry is bound to the
// account that synchronised it first.
class DcSync : public QObject, public FileTransferAuthInterface
{
    Q_OBJECT

public:
    enum State
    {
        NotInitialised = 0,
        Configuring = 1,
        Unavailable = 2,
        Ready = 3,
        CancelledByUser = 4,
        Failed = 5,
        OtherAccount = 6,
        Completed = 7,
        Unused8 = 8,
        RequestingChanges = 9,
        Reconciling = 10,
        Importing = 11,
        Sending = 12,
        Unused13 = 13,
        PreparingFiles = 14,
        TransferringFiles = 15
    };
    Q_ENUM(State)

    DcSync(DcDocManager* manager, DcSyncCredentialsProvider* credentialsProvider, QObject* parent = nullptr);
    ~DcSync() override;

    void configure(const QString& baseUrl, const QString& unavailableText, int maxParallelTransfers, bool available);
    void setProxy(const QNetworkProxy& proxy);
    void setProxy(const QString& host, int port, const QString& user, const QString& password);

    // Starts a synchronisation; false (nothing changes) when not configured or busy, and false in
    // state 6 when the registry belongs to another account.
    bool startSync(const Credentials& credentials, bool withFiles);
    // Lets events run while busy (at most 10 s), aborts running file transfers and waits for them
    // within the same time; true when idle afterwards.
    bool waitForEnd();
    void cancelFileTransfers();
    void startZipDownload(const QString& url, const QString& localPath);
    void cancelZipDownload();

    int state() const { return m_state; }
    QString stateText() const;
    bool isIdle() const { return m_state >= Ready && m_state <= Completed; }
    bool isBusy() const { return m_state >= Unused8 && m_state <= Unused13; }
    bool isTransferringFiles() const { return m_state == TransferringFiles; }
    bool isAvailable() const { return m_available; }
    int remainingDownloads() const;
    int remainingUploads() const;
    bool hasPendingTransfers() const { return remainingDownloads() > 0 || remainingUploads() > 0; }
    bool isTransferring() const;
    QUrl baseUrl() const { return m_baseUrl; }

    void authorize(QNetworkRequest& request) override;
    bool probeDownloadSize() override { return false; }
    bool uploadAsForm() override { return true; }

    // The account a registry is bound to: the subject of the access token, else the user name.
    static QString accountIdOf(const Credentials& credentials);
    // The German text of a network error with its number, as the error messages show it.
    static QString networkErrorText(int error);

Q_SIGNALS:
    void stateChanged(DcSync::State state, const QString& text);
    void beginSyncTransaction();
    void endSyncTransaction();
    void artifactTransferProgress(int remainingDownloads, int remainingUploads);
    void endArtifactTransfer(bool errors);
    void zipDownloadCompleted(const QString& localPath);
    void zipDownloadError();

private Q_SLOTS:
    void requestChangedDocumentsFromServer();
    void synchronizeDocumentLists();
    void sendChangedDocumentsToServer();
    bool importServerChanges();
    void slot_sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void errorRequestChangedDocuments(QNetworkReply::NetworkError error);
    void errorSendingChangedDocuments(QNetworkReply::NetworkError error);
    void changedDocumentsReceived();
    void changedDocumentsSent();
    void artifactTransferFinished(FileTransferItem* fileTransferItem);
    void artifactTransferError(FileTransferItem* fileTransferItem, FileTransferItem::ErrorState state);
    void allArtifactsTransferred(bool errors);
    void slot_authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void zipDownloadFinished(QNetworkReply* reply);

private:
    void setState(int state, const QString& extra = QString());
    bool checkAccount(const QString& accountId, const QString& accountHint);
    void prepare();
    bool checkHttpStatus(QNetworkReply* reply, bool anySuccess);
    void reportErrorBody(const QJsonObject& body);
    // The server's time stamp of the reply, in UTC; now when the reply has none that can be read.
    static QDateTime syncTimeStamp(QNetworkReply* reply);
    // Takes the reply's time stamp as the last synchronisation and stores it at once.
    void setSyncTimeStamp(QNetworkReply* reply);
    // Commits the registry; when that fails, the synchronisation ends as failed with the registry's
    // reason. What could not be written stays pending in the registry for its next commit.
    bool commitChanges();
    void startFileTransfer();
    void collectArtifacts();
    QString downloadPath(const QString& documentName);
    QUrl serviceUrl(const QString& pathAndQuery) const;
    QNetworkRequest serviceRequest(const QString& pathAndQuery);
    void waitWhile(const std::function<bool()>& condition, qint64 deadline);

    QPointer<QNetworkReply> m_zipReply;
    bool m_available = true;
    DcDocManager* m_manager;
    QNetworkAccessManager* m_network;
    std::unique_ptr<FileTransferManager> m_transfers;
    QUrl m_baseUrl;
    int m_state = NotInitialised;
    QString m_unavailableText;
    bool m_withFiles = false;
    DcSyncCredentialsProvider* m_credentialsProvider;
    QJsonObject m_received;
    QList<DcDocument*> m_changed;
    QDateTime m_lastSync;
    // A finished file transfer whose state could not be committed; the end of the transfers tries
    // again.
    bool m_transferNotCommitted = false;
    QString m_pendingAccountId;
    QString m_pendingAccountHint;
    QString m_accessToken;
    // The zip download's own address and file, never the service's base address.
    QUrl m_zipUrl;
    std::unique_ptr<QSaveFile> m_zipFile;
    // A private folder below the temporary folder for downloaded files.
    std::unique_ptr<QTemporaryDir> m_downloadDirectory;
};
