/*
 * Splits a token into header, payload and signature and judges from the payload whether it can
 * still be used. Parsing fills the two JSON documents and sets m_valid last, and the expiry and
 * status checks build on that flag.
 */
#include "jsonwebtoken.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <cmath>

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
    // Cleared first, so that a failure at any later step leaves the token invalid even if it held
    // a good one before.
    m_valid = false;
    if (token.isEmpty())
        return false;
    // Keeping empty parts lets a token with an empty signature through: "a.b." still splits into
    // three.
    const QStringList parts = token.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 3)
        return false;
    // A brace is no base64url character, so one in the header shows that the parts are plain JSON.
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
    // A time outside 1970 to 9999 is no expiry time: such a token counts as expired. The bounds
    // also keep the difference below from overflowing.
    constexpr double latestExpiry = 253402300799.0; // 9999-12-31 23:59:59 UTC
    bool isNumber = false;
    const double exp = m_payload.object().value(QStringLiteral("exp")).toVariant().toDouble(&isNumber);
    if (!isNumber || !std::isfinite(exp) || exp < 0.0 || exp > latestExpiry)
        return true;
    // With 30 seconds left and a margin of 60 the token counts as expired; with margin 0 it is
    // still usable in the very second of its expiry.
    const qint64 remaining = qint64(exp) - QDateTime::currentSecsSinceEpoch();
    return remaining < qint64(marginSeconds);
}

int JsonWebToken::status() const
{
    if (!m_valid)
        return 1;
    // Validity has to be asked first, because isExpired is also true for an invalid token.
    if (isExpired(0))
        return 2;
    return 0;
}
