/*
 * Builds the addresses of two web services, asks one whether it answers and the other for the
 * user's identification, and posts a tax return. The status and identification requests return at
 * once: their replies arrive in slots that store the answer in members and then emit a signal.
 * Sending blocks until the reply is there and hands its JSON to the caller. overallState()
 * condenses the stored members and the delivery mode into one number without any request, so it is
 * as current as the last answers.
 */
#include "elsterversandservicewebapi.h"

#include "cconfiguration.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

QString gateway()
{
    return QStringLiteral("https://api.finora.invalid");
}

// The text as a JSON string literal, quotes and control characters escaped.
QByteArray jsonString(const QString& text)
{
    // A JSON document needs an array or object at its top, so the text is wrapped in an array and
    // the two brackets are cut off again: say "hi" becomes ["hi"] and then "hi" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

ElsterVersandServiceWebApi::ElsterVersandServiceWebApi(QObject* parent)
    : FinoraWebApiBase(parent)
{
    // Registered under the qualified names that the signal declarations use, so that queued
    // connections can carry the values.
    qRegisterMetaType<VersandserviceOnlineStatus>("ElsterVersandServiceWebApi::VersandserviceOnlineStatus");
    qRegisterMetaType<IdentificationStatus>("ElsterVersandServiceWebApi::IdentificationStatus");
    setIdentificationApi(
        webApiSetting(QStringLiteral("UrlIdentificationAPI")), webApiSetting(QStringLiteral("RouteIdent")));
    setDeliveryServiceApi(
        webApiSetting(QStringLiteral("UrlVersandserviceAPI")), webApiSetting(QStringLiteral("RouteSend")));
}

void ElsterVersandServiceWebApi::setIdentificationApi(const QString& url, const QString& route)
{
    m_urlIdentification
        = withoutTrailingSlash(url.isEmpty() ? gateway() + QStringLiteral("/identificationapi/v1") : url)
        + withLeadingSlash(route.isEmpty() ? QStringLiteral("ident") : route);
}

void ElsterVersandServiceWebApi::setDeliveryServiceApi(const QString& url, const QString& route)
{
    // The %1 stays in the stored address and is filled on each read, so a suffix set after
    // construction still takes effect.
    m_urlDeliveryBase
        = withoutTrailingSlash(url.isEmpty() ? gateway() + QStringLiteral("/elsterdeliveryapi/v1-%1") : url);
    m_routeSend = withLeadingSlash(route.isEmpty() ? QStringLiteral("/tax-return/send") : route);
}

QString ElsterVersandServiceWebApi::deliveryBaseUrl() const
{
    // Works on a copy: with the suffix "x", "v1-%1" gives "v1-x" while the member keeps its
    // placeholder for the next suffix.
    QString base = m_urlDeliveryBase;
    return base.replace(QLatin1String("%1"), m_apiSuffix);
}

QString ElsterVersandServiceWebApi::sendUrl() const
{
    return deliveryBaseUrl() + m_routeSend;
}

void ElsterVersandServiceWebApi::checkVersandserviceStatus()
{
    QNetworkReply* reply = networkManager()->get(createRequest(QUrl(deliveryBaseUrl()), true));
    trackReply(reply);
    connect(reply, &QNetworkReply::finished, this, &ElsterVersandServiceWebApi::onCheckVersandserviceFinished);
}

void ElsterVersandServiceWebApi::onCheckVersandserviceFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply == nullptr)
        return;
    // Qt reports HTTP error statuses such as 404 as reply errors too, so an answering server can
    // still count as offline. The body plays no part.
    const bool failed = reply->error() != QNetworkReply::NoError;
    reply->readAll();
    releaseReply(reply);
    m_serviceOnline = !failed;
    Q_EMIT checkVersandserviceStatusFinished(m_serviceOnline ? VersandserviceOnline : VersandserviceOffline, sendUrl());
}

void ElsterVersandServiceWebApi::getIdentStatus()
{
    if (!ensureLoggedIn(true))
        return;
    QNetworkReply* reply = networkManager()->get(createRequest(QUrl(m_urlIdentification), true));
    trackReply(reply);
    connect(reply, &QNetworkReply::finished, this, &ElsterVersandServiceWebApi::onIdentStatusFinished);
}

void ElsterVersandServiceWebApi::startIdentification()
{
    if (!ensureLoggedIn(true))
        return;
    QNetworkReply* reply = networkManager()->post(createRequest(QUrl(m_urlIdentification), true), QByteArray());
    trackReply(reply);
    connect(reply, &QNetworkReply::finished, this, &ElsterVersandServiceWebApi::onIdentificationStarted);
}

void ElsterVersandServiceWebApi::onIdentStatusFinished()
{
    parseIdentStatus(false);
}

void ElsterVersandServiceWebApi::onIdentificationStarted()
{
    parseIdentStatus(true);
}

// Runs inside the two slots above, where sender() still names the reply. A failed or unreadable
// reply gives an empty object, which resets the fields to status 0, no address, not possible and
// an invalid date, so nothing of an earlier answer survives.
void ElsterVersandServiceWebApi::parseIdentStatus(bool notifyStarted)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply == nullptr)
        return;
    QJsonDocument document;
    const QJsonObject answer = readJsonReply(reply, document) == 0 ? document.object() : QJsonObject();
    m_identStatus = answer.value(QStringLiteral("status")).toInt();
    m_identUrl = answer.value(QStringLiteral("url")).toString();
    const QJsonValue possible = answer.value(QStringLiteral("identification_possible"));
    // The service may send a number or a JSON boolean.
    m_identificationPossible = possible.isBool() ? possible.toBool() : possible.toDouble() != 0;
    m_identificationValidUntil = QDate::fromString(
        answer.value(QStringLiteral("identification_valid_until")).toString(), QStringLiteral("dd.MM.yyyy"));
    // Cleared before the signals, so a receiver that asks overallState() sees the new answer and
    // not the busy state.
    m_busy = false;
    releaseReply(reply);
    const auto status = IdentificationStatus(m_identStatus);
    // A start request answered with another status than 20 is reported as an ordinary status
    // result.
    if (notifyStarted && m_identStatus == IdentificationStarted)
        Q_EMIT identificationStarted(status, m_identUrl);
    else
        Q_EMIT getIdentStatusFinished(status, m_identUrl);
}

QByteArray ElsterVersandServiceWebApi::sendTaxReturn(const QByteArray& body)
{
    if (!ensureLoggedIn(true))
        return QByteArray();
    QNetworkRequest request = createRequest(QUrl(sendUrl()), true);
    request.setRawHeader("Content-Type", "application/json");
    QNetworkReply* reply = networkManager()->post(request, body);
    QJsonDocument document;
    // The reply must end before the document is read; any code but 0 becomes a JSON error of the
    // same outer form.
    const int code = waitForReply(reply, document, 0);
    if (code == 0)
        return document.toJson(QJsonDocument::Indented);
    return "{ \"status\": 1, \"status_message\": " + jsonString(networkErrorText(code)) + " }";
}

// The order of the tests is the priority: mode 0 hides everything else, and busy hides an offline
// service. For example, mode 2, online, status 10 and identification not possible passes the
// earlier tests and gives 3; in mode 1 the same values give 5.
int ElsterVersandServiceWebApi::overallState() const
{
    if (m_deliveryMode == 0)
        return 2;
    if (m_busy)
        return 4;
    if (!m_serviceOnline)
        return 1;
    if (m_identStatus == 0)
        return 0;
    if (m_identStatus == IdentificationConfirmed)
        return 7;
    if (m_identStatus == IdentificationStarted)
        return 6;
    if (m_deliveryMode == 1)
        return 5;
    if (m_deliveryMode == 2)
        return m_identificationPossible ? 5 : 3;
    return 0;
}
