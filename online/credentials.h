#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <string>

// The login data of the web account: user name and password of the password grant, the OAuth 2
// token set, a state value and the kind of authentication, with its JSON record.
//
// State as callers see it (state()): 9 with a refresh token; otherwise 0 without user name, 1
// without password, else the stored state raised to at least 5.
class Credentials
{
public:
    enum AuthType
    {
        AuthNotSet = 0,
        AuthPassword = 1,
        AuthCode = 2
    };

    explicit Credentials(const QString& contextId = QString(), int authType = AuthNotSet);
    explicit Credentials(const QByteArray& json);
    explicit Credentials(const std::string& json);
    Credentials(const Credentials& other);
    // Copies every field; the context id only when the other record has one.
    Credentials& operator=(const Credentials& other);

    // Equal user name and password.
    bool operator==(const Credentials& other) const;
    bool operator!=(const Credentials& other) const { return !(*this == other); }

    QString contextId() const { return m_contextId; }
    // The user name, or the refresh token when there is no user name.
    QString user() const;
    // The user name alone: what a user-name field may show.
    QString userName() const { return m_user; }
    QString password() const { return m_password; }
    QString accessToken() const { return m_accessToken; }
    QString refreshToken() const { return m_refreshToken; }
    QDateTime validUntil() const { return m_validUntil; }
    int authType() const { return m_authType; }
    bool rememberPassword() const { return m_rememberPassword; }
    // The stored state value, before computeState.
    int storedState() const { return m_state; }

    int computeState(int candidate) const;
    int state() const { return computeState(m_state); }
    bool isLoggedIn() const;
    bool hasUserAndPassword() const;
    bool hasValidAccessToken() const;
    qint64 secondsToExpiry() const;
    // Whether the record holds nothing worth keeping: no user name, password or token.
    bool isEmpty() const;

    // Nothing happens when both equal the stored ones; otherwise the tokens are dropped.
    void setUserAndPassword(const QString& user, const QString& password);
    void setAccessToken(const QString& token, const QDateTime& validUntil);
    void setRefreshToken(const QString& token) { m_refreshToken = token; }
    void setState(int state) { m_state = state; }
    void setRememberPassword(bool remember) { m_rememberPassword = remember; }
    // Keeps the user name and the kind of authentication.
    void clear();
    void clearAccessToken();

    // Takes "access_token" and "expires_in" of a token-endpoint reply; false when the reply has no
    // usable access token or an "expires_in" that is no number (the stored token is then dropped).
    bool setFromTokenReply(const QJsonObject& reply);

    // Whether a token may travel in an "Authorization: Bearer" header: visible ASCII, no blanks.
    static bool isBearerToken(const QString& token);
    // The seconds of an "expires_in" value (a number or a text of one), kept between 0 and a day;
    // valid is false for anything that is no number.
    static qint64 tokenLifetime(const QVariant& expiresIn, bool* valid);

    QByteArray toJson() const;
    // False, record unchanged, when the bytes are no JSON object.
    bool fromJson(const QByteArray& json);

private:
    QString m_contextId;
    int m_authType = AuthNotSet;
    int m_state = 0;
    QString m_user;
    QString m_refreshToken;
    QString m_accessToken;
    QDateTime m_validUntil;
    QString m_password;
    bool m_rememberPassword = true;
};

Q_DECLARE_METATYPE(Credentials)
