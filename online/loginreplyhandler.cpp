#include "loginreplyhandler.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QVariantMap>

LoginReplyHandler::LoginReplyHandler(QObject* parent)
    // The default listener of this Qt version takes every interface: only this machine may answer.
    : QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, parent)
{ }

void LoginReplyHandler::networkReplyFinished(QNetworkReply* reply)
{
    QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (contentType.isEmpty())
        contentType = QStringLiteral("text/html");
    const QByteArray body = reply->readAll();
    if (body.isEmpty()) {
        Q_EMIT error(QStringLiteral("Serverantwort ist leer"));
        return;
    }

    QVariantMap values;
    if (contentType.startsWith(QLatin1String("text/html"))
        || contentType.startsWith(QLatin1String("application/x-www-form-urlencoded"))) {
        const QUrlQuery query(QString::fromUtf8(body));
        const auto items = query.queryItems(QUrl::FullyDecoded);
        for (const auto& [key, value] : items)
            values.insert(key, value);
    } else if (contentType.startsWith(QLatin1String("application/json"))
        || contentType.startsWith(QLatin1String("text/javascript"))) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (!document.isObject()) {
            Q_EMIT error(QStringLiteral("json hat ein falsches Format"));
            return;
        }
        if (document.object().isEmpty()) {
            Q_EMIT error(QStringLiteral("json ist leer"));
            return;
        }
        values = document.object().toVariantMap();
    } else {
        Q_EMIT error(QStringLiteral("Unknown Content-type: ") + contentType);
        return;
    }

    if (reply->error() != QNetworkReply::NoError) {
        if (values.value(QStringLiteral("error")).toString() == QLatin1String("invalid_grant"))
            Q_EMIT invalidGrant();
        else
            Q_EMIT error(values.value(QStringLiteral("error_description")).toString());
        return;
    }
    Q_EMIT tokensReceived(values);
}
