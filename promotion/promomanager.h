#pragma once

#include "promotionexport.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

class PromoContainer;
class PromoProduct;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Fills the caller's offer slots with products. Once per process it downloads the promotion
// configuration, which switches the slot families on and off, and then, when any family is on, the
// product feed. Both are kept in the user settings directory, where a finished download replaces
// the kept copy; without a kept copy the copies shipped in the program folder are read. A failed
// download leaves isOffline set for the rest of the process.
//
// The caller drives the manager from its GUI thread: theInstance, update, later productList, and
// requestTermination before it shuts down. Product pointers handed out stay valid until the process
// ends.
class PROMOTION_EXPORT PromoManager : public QObject
{
    Q_OBJECT

public:
    enum DownloadType
    {
        ConfigDownload = 1,
        FeedDownload = 2
    };

    static PromoManager& theInstance();
    ~PromoManager() override;

    // Starts the configuration download, once per process. False when the manager is disabled or
    // nothing could be started; true, without effect, on every later call.
    bool update();
    QList<PromoProduct*> productList(int count, const QList<QString>& slotIds, int year, const QString& excludeType);
    bool containsAktion(const QList<QString>& slotIds) const;
    bool isAktion(const QString& slotId) const;
    bool isOffline() const;
    // Stops the timeout, aborts the download that runs and lets pending events happen once.
    void requestTermination();

public Q_SLOTS:
    // The end of a download, reached when its reply finished or when it took too long.
    void notifySessionEnd();
    void requestFinished(QNetworkReply* reply);

private:
    PromoManager();

    bool download(DownloadType type);
    // Takes what arrived of the running download; aborts it once its body is beyond the size limit.
    void receive(QNetworkReply* running);
    void initDownload();
    void initPaths();
    bool readConfig();
    bool readXML();
    QString currentProductVersion();
    bool isHandelActive();

    QMutex m_mutex;
    bool m_enabled;
    std::atomic<bool> m_promotionActive;
    std::atomic<bool> m_crossSellingActive;
    std::atomic<bool> m_upSellingActive;
    std::atomic<bool> m_kwkActive;
    QString m_feedName;
    QString m_feedTempName;
    QString m_localFeedPath;
    QString m_localFeedTempPath;
    QString m_fallbackFeedPath;
    QString m_feedUrl;
    QString m_localUrl;
    QString m_remoteUrl;
    QString m_configName;
    QString m_remoteConfigUrl;
    QString m_configTempName;
    QString m_localConfigPath;
    QString m_fallbackConfigPath;
    QString m_localConfigTempPath;
    QString m_configUrl;
    std::atomic<PromoContainer*> m_container;
    bool m_updateStarted;
    std::atomic<bool> m_offline;
    int m_downloadType;
    QNetworkAccessManager* m_networkManager;
    QNetworkReply* m_reply;
    // What arrived so far of the running download's body, in the pieces read, and its size.
    QList<QByteArray> m_body;
    qint64 m_bodySize;
    QTimer* m_timeoutTimer;
};
