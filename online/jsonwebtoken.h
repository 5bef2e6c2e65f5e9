#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QVariant>

// Reads an access token in JSON web token form (header.payload.signature, base64url or plain
// JSON) to learn whether it is still usable. The signature is kept but not verified: the token is
// only judged for its expiry here, the server checks it.
class JsonWebToken
{
public:
    explicit JsonWebToken(const QString& token);

    bool parse(const QString& token);
    bool isValid() const { return m_valid; }
    QVariant claim(const QString& name) const;
    // True when not valid, or when the "exp" claim lies less than the margin in the future.
    bool isExpired(int marginSeconds) const;
    // 0 usable, 1 not a valid token, 2 expired.
    int status() const;
    bool isUsable() const { return status() == 0; }

private:
    QJsonDocument m_header;
    QJsonDocument m_payload;
    QByteArray m_signature;
    bool m_valid = false;
};
