#pragma once

#include "bannerdescription.h"
#include "inifile.h"

#include <QDir>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QJsonObject;
class QNetworkReply;
class QThreadPool;

// The news banners of the hub: a JSON description, downloaded from [DynamicBanner] `URL` or read
// from [DynamicBanner] `File`, lists banners with relevances, conditions that scale them and a
// selection strategy. The list remembers per banner how often it was shown and whether the user
// closed it ("<COMMONSETTINGS>/BannerStates.ini") and keeps downloaded files in
// "<COMMONSETTINGS>/BannerCache".
//
// GUI thread only. Every `update` starts a new load; replies of an earlier load are aborted and
// ignored, so `active` is emitted once, for the last load. Addresses in a description are accepted
// only for http and https, so a click can never open a local file or start a program. A PDF in the
// cache is drawn beside the window's thread: the load waits for its page, and fetches the picture
// again only where the page could not be drawn.
//
// Files are written beside the window's thread too, since each write waits until the disk holds it,
// which on a busy machine takes long: on one thread for every banner list of the process
// (fileWriter()), one write after another in the order they were asked for. The state file is kept
// in memory, where every change counts at once, and each change is written into the file as it is
// on the disk then (what another program changed in it is read at the next configuration); a
// downloaded description or picture is stored before its load goes on. A list configured anew, and
// one destroyed, waits for the writes asked for before, so a list reads what an earlier one changed
// and nothing is lost when the window closes.
class DynamicBanner : public QObject
{
    Q_OBJECT

public:
    using Condition = BannerCondition;
    using ConditionDateRange = BannerConditionDateRange;
    using ConditionMetaInfo = BannerConditionMetaInfo;
    using ConditionDisabledByUser = BannerConditionDisabledByUser;

    enum Status
    {
        NotConfigured = 0,
        Inactive = 1,
        ConfigurationError = 2,
        CacheError = 3,
        Ready = 4,
        DownloadingDescription = 5,
        DescriptionReceived = 6,
        DescriptionAvailable = 7,
        DescriptionNotFound = 8,
        Parsing = 9,
        DownloadingImages = 10,
        Finished = 11
    };

    DynamicBanner();
    ~DynamicBanner() override;

    // Reads the configuration and prepares proxy, state file, cache folder and description path;
    // status 1, 2, 3 or 4. False for 2 and 3.
    bool startFromConfiguration();
    int status() const { return m_status; }
    void setMetaInfo(const QString& key, const QString& value);
    QString metaInfo(const QString& key) const { return m_metaInfo.value(key); }

    // The best banner whose relevance reaches the minimum (0: the description's minimum), or null.
    BannerDescription* bestBanner(int minimum);
    QList<BannerDescription*> candidates(int minimum);
    QString candidateIds();
    const std::vector<std::unique_ptr<BannerDescription>>& banners() const { return m_banners; }
    BannerDescription* banner(const QString& id) const;

    // Count up in the state file: false where the count could not be taken; it is written beside
    // the window afterwards (a failed write is tried again with the next change).
    bool increaseUseCount(const QString& id);
    bool increaseInteractionCount(const QString& id);
    int useCount(const QString& id);
    int interactionCount(const QString& id);
    void setBannerEnabled(const QString& id, bool enabled);
    // Deletes the state file: every banner is enabled again with zero counts.
    void resetBannerStates();
    // Forgets the downloaded description and the banner states, so that the next update loads the
    // description afresh and shows every banner again.
    void clearCachedFile();
    // Waits until every file write that a banner list of the process asked for is done.
    static void waitForWrites();

    QString lastError() const { return m_lastError; }
    QDir cacheDirectory() const { return m_cacheDirectory; }
    QString descriptionPath() const { return m_descriptionPath; }
    int strategy() const { return m_strategy; }
    int minimumRelevance() const { return m_minimumRelevance; }
    double randomShare() const { return m_randomShare; }
    QString debugString();

    // The description parser on its own: fills the banner list from the bytes; false on any
    // error (the entries that parsed stay).
    bool parseDescription(const QByteArray& bytes);

    // A cache file name from a downloaded name: no separators, no "..".
    static QString safeFileName(const QString& name);

public Q_SLOTS:
    // Starts a new load of the description; false when not configured or when the local description
    // could not be loaded.
    bool update();

Q_SIGNALS:
    void active(int itemCount);

private Q_SLOTS:
    void requestFinished(QNetworkReply* reply);

private:
    bool increaseCount(const QString& id, const QString& key);
    // Takes the value into the state file in memory and has it written beside the window.
    bool storeState(const QString& id, const QString& key, int value);
    // Writes the bytes to the file on the writing thread; done(written) follows on the window's thread
    // (not once the list is gone).
    void writeBeside(const QString& path, const QByteArray& bytes, std::function<void(bool)> done);
    // The thread the banner lists write their files on, one write after another.
    static QThreadPool* fileWriter();
    bool startDescriptionDownload();
    // The downloaded description was stored in the cache, or not (the local one then stands in).
    void descriptionStored(bool written);
    bool loadDescription();
    std::unique_ptr<BannerDescription> parseEntry(const QJsonObject& object, QString& error);
    bool parseConditions(BannerDescription* banner, const QJsonObject& object, QString& error);
    void startImageDownloads();
    void startImageDownload(const BannerDescription& banner);
    // The page of a banner's PDF in the cache was drawn, or not; refused, the picture is fetched again.
    void cachedPdfDrawn(quint64 generation, const QString& id);
    void imageReplyFinished(QNetworkReply* reply);
    // A downloaded picture checked and stored in the cache, or not; the load ends after the last.
    void imageStored(const QString& id, const QString& localPath, bool stored);
    void endLoading();
    QNetworkReply* get(const QUrl& url);
    void abortRunningReplies();

    QString m_lastError;
    int m_strategy = 1;
    int m_minimumRelevance = 1;
    double m_randomShare = 0.0;
    std::vector<std::unique_ptr<BannerDescription>> m_banners;
    // The state file as the window reads it: in memory only, every change at once.
    IniFile m_states;
    // The state file on disk, only ever written on the writing thread; null before configuration.
    std::shared_ptr<IniFile> m_stateFile;
    QMap<QString, QString> m_metaInfo;
    QNetworkAccessManager m_network;
    int m_status = NotConfigured;
    int m_pendingImages = 0;
    QDir m_cacheDirectory;
    QUrl m_descriptionUrl;
    QString m_localDescriptionFile;
    QString m_descriptionPath;
    // Each update starts a new generation; replies of older ones are ignored.
    quint64 m_generation = 0;
    QList<QPointer<QNetworkReply>> m_replies;
};
