#pragma once

#include "filepathparts.h"
#include "inifile.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QNetworkReply;

// Client base of a downloadable update information file. The remote configuration, stored in the
// download folder by the updater, names the information file; the client fetches it (or takes a
// cached copy that is still valid) and selects its sections by query items. A concrete client
// decides which sections it accepts and what it records of them.
//
// The downloaded file is data only: it is stored under its plain file name in the common settings
// folder, written atomically and bounded in size, and only http and https addresses are fetched.
class OnlineInformationSystem : public QObject
{
    Q_OBJECT

public:
    enum State
    {
        Cleared = 0,
        NoConfiguration = 2,
        NoInformationUrl = 3,
        InformationUrlKnown = 4,
        NoInformationFile = 5,
        Downloading = 6,
        Outdated = 7,
        Ready = 8
    };

    using Condition = QPair<QString, QString>;
    using ConditionList = QList<Condition>;

    OnlineInformationSystem();
    ~OnlineInformationSystem() override;

    void init();
    bool update();
    bool startLocal(const QString& path);
    bool waitForInfo(int milliseconds);
    int evaluate(const QString& name, const ConditionList& extraConditions = {});
    bool findSection(const QString& name, const ConditionList& extraConditions = {});

    void addQueryItem(const QString& key, const QString& value);
    void clearQuery();
    void setOnline(bool online) { m_online = online; }
    bool isOnline() const { return m_online && m_active; }
    bool isActive() const { return m_active; }
    int state() const { return m_state; }
    int readyCount() const { return m_readyCount; }
    int minutesSinceTimestamp();
    QString infoValue(const QString& section, const QString& key, const QString& defaultValue = QString());
    QString informationFilePath() const { return m_informationFile.fullPath(); }
    QUrl informationUrl() const { return m_informationUrl; }
    ConditionList query() const { return m_query; }

    static QString nextSectionName(const QString& name);
    static constexpr qint64 maximumFileSize = 4 * 1024 * 1024;
    static constexpr int transferTimeout = 30000;

public Q_SLOTS:
    void notifyFileEnd();
    void notifySessionError();

protected:
    virtual void addDefaultQueryItems();
    virtual bool acceptSection(const QString& section) = 0;
    virtual void sectionFound(const QString& section) = 0;
    virtual void infoReady(int readyCount) { Q_UNUSED(readyCount); }

    bool readConfiguration();
    void addVersionQuery(const QString& versionInfoName);
    void download(const QUrl& url, const QString& targetPath);
    bool checkValidity();
    void setReady();
    bool sectionMatches(const IniFile::KeyMap& section, const Condition& condition) const;
    bool sectionMatchesAll(const IniFile::KeyMap& section, const ConditionList& conditions) const;

private Q_SLOTS:
    void requestFinished(QNetworkReply* reply);

private:
    QNetworkAccessManager m_manager;
    int m_state = Cleared;
    int m_readyCount = 0;
    bool m_online = false;
    bool m_active = true;
    bool m_versionAdded = false;
    QString m_downloadDirectory;
    QUrl m_remoteConfUrl;
    QUrl m_informationUrl;
    FilePathParts m_remoteConfiguration;
    FilePathParts m_informationFile;
    bool m_localFile = false;
    IniFile m_information;
    ConditionList m_query;
};
