#include "jsonwebtoken.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

namespace {

bool parseObject(const QByteArray& bytes, QJsonDocument& document)
{
    QJsonParseError error;
    QJsonDocument parsed = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject())
        return false;
    document = parsed;
    return true;
}

QByteArray fromBase64Url(const QString& part)
{
    return QByteArray::fromBase64(part.toLatin1(), QByteArray::Base64UrlEncoding);
}

} // namespace

JsonWebToken::JsonWebToken(const QString& token)
{
    parse(token);
}

bool JsonWebToken::parse(const QString& token)
{
    m_valid = false;
    if (token.isEmpty())
        return false;
    const QStringList parts = token.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 3)
        return false;
    const bool plainJson = parts.at(0).contains(QLatin1Char('{'));
    const QByteArray header = plainJson ? parts.at(0).toUtf8() : fromBase64Url(parts.at(0));
    if (!parseObject(header, m_header))
        return false;
    const QByteArray payload = plainJson ? parts.at(1).toUtf8() : fromBase64Url(parts.at(1));
    if (!parseObject(payload, m_payload))
        return false;
    m_signature = plainJson ? parts.at(2).toUtf8() : fromBase64Url(parts.at(2));
    m_valid = true;
    return true;
}

QVariant JsonWebToken::claim(const QString& name) const
{
    return m_payload.object().value(name).toVariant();
}

bool JsonWebToken::isExpired(int marginSeconds) const
{
    if (!m_valid)
        return true;
    const qint64 expiry = m_payload.object().value(QStringLiteral("exp")).toVariant().toLongLong();
    const qint64 remaining = expiry - QDateTime::currentSecsSinceEpoch();
    return remaining < marginSeconds;
}

int JsonWebToken::status() const
{
    if (!m_valid)
        return 1;
    if (isExpired(0))
        return 2;
    return 0;
}
