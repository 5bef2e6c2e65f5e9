/*
 * Holds one login record, fills it from a password entry, a token reply or JSON, and derives the
 * login state from what is present. The stored state is only a candidate: state() passes it
 * through computeState(), where a refresh token or a missing name or password overrides it. A
 * changed login drops the tokens, while a token reply replaces the access token and leaves the
 * refresh token to setRefreshToken(). The JSON form carries the fields except the
 * remember-password flag.
 */
#include "credentials.h"

#include "jsonwebtoken.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace {

int registerMetaType()
{
    return qRegisterMetaType<Credentials>("Credentials");
}

} // namespace

Credentials::Credentials(const QString& contextId, int authType)
    : m_contextId(contextId)
    , m_authType(authType)
{
    // The local static registers the type once, when the first record is built, however many
    // threads build records.
    static const int metaTypeId = registerMetaType();
    Q_UNUSED(metaTypeId)
}

Credentials::Credentials(const QByteArray& json)
    : Credentials()
{
    fromJson(json);
}

Credentials::Credentials(const std::string& json)
    : Credentials(QByteArray(json.data(), static_cast<qsizetype>(json.size())))
{ }

// Starts from a default record because the assignment skips an empty context id and then needs a
// defined one to keep.
Credentials::Credentials(const Credentials& other)
    : Credentials()
{
    *this = other;
}

Credentials& Credentials::operator=(const Credentials& other)
{
    if (this == &other)
        return *this;
    if (!other.m_contextId.isEmpty())
        m_contextId = other.m_contextId;
    m_authType = other.m_authType;
    m_state = other.m_state;
    m_user = other.m_user;
    m_refreshToken = other.m_refreshToken;
    m_accessToken = other.m_accessToken;
    m_validUntil = other.m_validUntil;
    m_password = other.m_password;
    m_rememberPassword = other.m_rememberPassword;
    return *this;
}

bool Credentials::operator==(const Credentials& other) const
{
    return m_user == other.user() && m_password == other.password();
}

QString Credentials::user() const
{
    if (m_user.isEmpty())
        return m_refreshToken;
    return m_user;
}

// The order decides: a refresh token gives 9 even without a user name. With name and password, a
// candidate of 0 becomes 5, while 7 stays 7.
int Credentials::computeState(int candidate) const
{
    if (!m_refreshToken.isEmpty())
        return 9;
    if (m_user.isEmpty())
        return 0;
    if (m_password.isEmpty())
        return 1;
    return qMax(candidate, 5);
}

// Name and password alone are enough for 5; no server reply is needed. A stored state such as 7
// passes computeState() unchanged and does not count as logged in.
bool Credentials::isLoggedIn() const
{
    const int current = state();
    return current == 5 || current == 9;
}

bool Credentials::hasUserAndPassword() const
{
    return !m_user.isEmpty() && !m_password.isEmpty();
}

// The verdict rests on the token's own content; m_validUntil is not consulted.
bool Credentials::hasValidAccessToken() const
{
    return JsonWebToken(m_accessToken).isUsable();
}

// Negative once the expiry has passed; 0 also stands for no expiry being set.
qint64 Credentials::secondsToExpiry() const
{
    if (m_validUntil.isNull())
        return 0;
    return QDateTime::currentDateTime().secsTo(m_validUntil);
}

bool Credentials::isEmpty() const
{
    return m_user.isEmpty() && m_password.isEmpty() && m_refreshToken.isEmpty() && m_accessToken.isEmpty();
}

void Credentials::setUserAndPassword(const QString& user, const QString& password)
{
    if (user == m_user && password == m_password)
        return;
    m_user = user;
    m_password = password;
    m_refreshToken.clear();
    m_accessToken.clear();
    m_validUntil = QDateTime();
    // Must follow the clearing of the refresh token, which would otherwise force 9. The result is
    // 0 without a name, 1 without a password and 5 with both.
    m_state = computeState(5);
    m_authType = AuthPassword;
}

void Credentials::setAccessToken(const QString& token, const QDateTime& validUntil)
{
    m_accessToken = token;
    m_validUntil = validUntil;
}

// Afterwards state() gives 1 if a user name remains and 0 otherwise.
void Credentials::clear()
{
    m_contextId.clear();
    m_password.clear();
    m_refreshToken.clear();
    m_accessToken.clear();
    m_validUntil = QDateTime();
    m_state = 0;
}

void Credentials::clearAccessToken()
{
    m_accessToken.clear();
    m_validUntil = QDateTime();
}

bool Credentials::setFromTokenReply(const QJsonObject& reply)
{
    const QString token = reply.value(QStringLiteral("access_token")).toString();
    bool lifetimeValid = true;
    // A missing "expires_in" is accepted and counts as 0 seconds, so the expiry becomes the
    // current time; one that is present but no number rejects the reply.
    const qint64 expiresIn = reply.contains(QStringLiteral("expires_in"))
        ? tokenLifetime(reply.value(QStringLiteral("expires_in")).toVariant(), &lifetimeValid)
        : 0;
    if (token.isEmpty() || !isBearerToken(token) || !lifetimeValid) {
        // Only the access token goes. A refresh token survives a failed reply, and the state is
        // then still 9.
        clearAccessToken();
        m_state = computeState(5);
        return false;
    }
    m_accessToken = token;
    m_validUntil = QDateTime::currentDateTime().addSecs(expiresIn);
    m_state = 9;
    return true;
}

bool Credentials::isBearerToken(const QString& token)
{
    if (token.isEmpty())
        return false;
    // Both bounds are excluded, so "!" to "~" pass. A line break fails, which keeps a token from
    // starting a new header line.
    return std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

qint64 Credentials::tokenLifetime(const QVariant& expiresIn, bool* valid)
{
    constexpr double day = 24 * 60 * 60;
    double seconds = 0;
    bool isNumber = false;
    switch (expiresIn.typeId()) {
    case QMetaType::QString:
        seconds = expiresIn.toString().trimmed().toDouble(&isNumber);
        break;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        seconds = expiresIn.toDouble(&isNumber);
        break;
    default:
        break;
    }
    // A text such as "inf" or "nan" can parse as a double, but has no defined conversion to an
    // integer.
    isNumber = isNumber && std::isfinite(seconds);
    if (valid != nullptr)
        *valid = isNumber;
    // For example "3600" gives 3600, -5 gives 0, 59.9 gives 59 and 100000 is held at 86400.
    return isNumber ? qint64(std::clamp(seconds, 0.0, day)) : 0;
}

QByteArray Credentials::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("context_id"), m_contextId);
    object.insert(QStringLiteral("user"), m_user);
    if (!m_password.isEmpty())
        object.insert(QStringLiteral("pwd"), m_password);
    if (!m_refreshToken.isEmpty())
        object.insert(QStringLiteral("refresh_token"), m_refreshToken);
    if (!m_accessToken.isEmpty())
        object.insert(QStringLiteral("access_token"), m_accessToken);
    if (m_validUntil.isValid())
        object.insert(QStringLiteral("valid_until"), m_validUntil.toString(Qt::ISODate));
    object.insert(QStringLiteral("state"), m_state);
    object.insert(QStringLiteral("auth_type"), m_authType);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool Credentials::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    // From here on a missing key empties its field instead of keeping the old value.
    m_contextId = object.value(QStringLiteral("context_id")).toString();
    m_user = object.value(QStringLiteral("user")).toString();
    m_password = object.value(QStringLiteral("pwd")).toString();
    m_refreshToken = object.value(QStringLiteral("refresh_token")).toString();
    m_accessToken = object.value(QStringLiteral("access_token")).toString();
    m_validUntil = QDateTime::fromString(object.value(QStringLiteral("valid_until")).toString(), Qt::ISODate);
    m_state = object.value(QStringLiteral("state")).toInt(0);
    const int authType = object.value(QStringLiteral("auth_type")).toInt(0);
    // A record without a known type gets one from its tokens: AuthCode with a refresh token, else
    // AuthPassword. The refresh token must therefore be read before this.
    if (authType == AuthPassword || authType == AuthCode)
        m_authType = authType;
    else
        m_authType = m_refreshToken.isEmpty() ? AuthPassword : AuthCode;
    return true;
}
