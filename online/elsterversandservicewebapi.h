#pragma once

#include "finorawebapibase.h"

#include <QDate>
#include <QString>

// Client of the e-filing delivery service on the API gateway at Finora: whether the service answers,
// the state of the user's identification, the start of an identification and the sending of a
// tax return. The last answers stay in members and condense into one state number.
//
// Settings [WebAPI]: `UrlIdentificationAPI` with `RouteIdent` (default "ident"),
// `UrlVersandserviceAPI` (its "%1" takes the API suffix) with `RouteSend` (default "/tax-return/send").
class ElsterVersandServiceWebApi : public FinoraWebApiBase
{
    Q_OBJECT

public:
    enum VersandserviceOnlineStatus
    {
        VersandserviceOffline = 0,
        VersandserviceOnline = 1
    };
    Q_ENUM(VersandserviceOnlineStatus)
    // The "status" number of an identification answer as the service sends it. The underlying type is
    // fixed, so that every number the service sends is a value of the type, not only the named ones.
    enum IdentificationStatus : int
    {
        IdentificationUnknown = 0,
        IdentificationStarted = 20,
        IdentificationConfirmed = 30
    };
    Q_ENUM(IdentificationStatus)

    explicit ElsterVersandServiceWebApi(QObject* parent = nullptr);

    void setIdentificationApi(const QString& url, const QString& route);
    void setDeliveryServiceApi(const QString& url, const QString& route);
    void setApiSuffix(const QString& suffix) { m_apiSuffix = suffix; }
    void setDeliveryMode(int mode) { m_deliveryMode = mode; }
    void setBusy(bool busy) { m_busy = busy; }

    void checkVersandserviceStatus();
    void getIdentStatus();
    void startIdentification();
    // Sends the tax return and waits for the answer: the answer's JSON (indented) or a JSON error
    // with status 1 and the German network error text; empty when the login failed.
    QByteArray sendTaxReturn(const QByteArray& body);
    int overallState() const;

    QString identificationUrl() const { return m_urlIdentification; }
    QString deliveryBaseUrl() const;
    QString sendUrl() const;
    int identStatus() const { return m_identStatus; }
    QString identUrl() const { return m_identUrl; }
    bool identificationPossible() const { return m_identificationPossible; }
    QDate identificationValidUntil() const { return m_identificationValidUntil; }
    bool serviceOnline() const { return m_serviceOnline; }
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    void checkVersandserviceStatusFinished(
        ElsterVersandServiceWebApi::VersandserviceOnlineStatus onlineStatus, const QString& url);
    void getIdentStatusFinished(ElsterVersandServiceWebApi::IdentificationStatus status, const QString& url);
    void identificationStarted(ElsterVersandServiceWebApi::IdentificationStatus status, const QString& url);

private Q_SLOTS:
    void onCheckVersandserviceFinished();
    void parseIdentStatus(bool notifyStarted);
    void onIdentStatusFinished();
    void onIdentificationStarted();

private:
    QString m_urlIdentification;
    QString m_urlDeliveryBase;
    QString m_routeSend;
    QString m_apiSuffix;
    bool m_busy = false;
    int m_deliveryMode = 1;
    int m_identStatus = 0;
    QString m_identUrl;
    bool m_identificationPossible = false;
    QDate m_identificationValidUntil;
    bool m_serviceOnline = true;
};
