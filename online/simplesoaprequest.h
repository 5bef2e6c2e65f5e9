#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>

#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;

// Calls one operation of a SOAP 1.2 service and waits for the answer on the calling thread, whose
// events keep running meanwhile. The result is the text of the element "<method>Result"; errors
// are collected in responseText(). Certificate errors are never ignored.
class SimpleSoapRequest : public QObject
{
    Q_OBJECT

public:
    // With a path, the proxy of the online settings in that file.
    explicit SimpleSoapRequest(const QString& internetSettingsPath = QString());
    ~SimpleSoapRequest() override;

    // sslMode 1 or -1: https (-1 once meant "ignore certificate errors"; they are checked all the
    // same); any other value: plain http.
    void setServer(const QString& host, int port, const QString& path, const QString& namespaceUri,
        const QString& soapAction, int sslMode);
    void setProxy(const QString& host, quint16 port, const QString& user, const QString& password);
    void setProxyFromSettings(const QString& internetSettingsPath);
    void setTimeout(int seconds);

    QString call(const QString& method);
    QString call(const QString& method, const QString& paramName, const QString& paramValue);
    // Sends the body as it is; the method names the result element.
    QString callRaw(const QString& method, const QString& body);
    QString responseText() const { return m_responseText; }
    QString baseUrl() const { return m_baseUrl; }

    // The request bodies: false when a name is no XML name.
    static bool envelope(const QString& method, const QString& namespaceUri, QByteArray& body);
    static bool envelope(const QString& method, const QString& namespaceUri, const QString& paramName,
        const QString& paramValue, QByteArray& body);

    // Ends every wait of this class at once, for the rest of the process.
    static void cancelAll();

private Q_SLOTS:
    void sslErrors(const QList<QSslError>& errors);
    void requestFinished(QNetworkReply* reply);

private:
    QString send(const QString& method, const QByteArray& body);
    QString resultOf(const QString& method) const;

    QNetworkAccessManager* m_networkManager = nullptr;
    bool m_running = false;
    bool m_inCall = false;
    QPointer<QNetworkReply> m_currentReply;
    QString m_responseText;
    QString m_methodName;
    QString m_host;
    int m_port = 0;
    bool m_useSsl = false;
    QString m_baseUrl;
    QString m_path;
    QString m_namespaceUri;
    QString m_soapAction;
    int m_timeoutMs = 60000;

    static std::atomic_bool s_cancelled;
};
