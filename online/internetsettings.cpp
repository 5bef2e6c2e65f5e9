/*
 * Reads the online options from an INI file into public fields, writes them back and builds an
 * HTTP proxy from them. Construction loads at once, and callers then change the fields directly,
 * so nothing reaches the file until save runs. The proxy password is deciphered on loading and
 * enciphered on saving, both times with the pass phrase that configuredPassphrase fetches. Load
 * remembers a stored password that it could not decipher, so that save can put it back unchanged.
 */
#include "internetsettings.h"

#include "cconfiguration.h"
#include "filefunctions.h"
#include "inifile.h"
#include "ownerfile.h"
#include "stringcipher.h"
#include "stringfunctions.h"

#include <QRegularExpression>

namespace {

QString internetSettingsSection()
{
    return QStringLiteral("InternetSettings");
}

// Salt, encrypted key check and MAC of the legacy cipher make every ciphertext at least this many
// hexadecimal digits long; a password typed into the file in plain text never looks like that.
constexpr qsizetype minimumCipherTextLength = 56;

bool looksLikeCipherText(const QString& text)
{
    // The pattern asks for whole pairs: 56 digits stand for 28 bytes and pass, while 57 digits
    // fail although they are long enough.
    static const QRegularExpression hexDigits(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
    return text.size() >= minimumCipherTextLength && hexDigits.match(text).hasMatch();
}

} // namespace

InternetSettings::InternetSettings(const QString& iniPath)
    : m_path(iniPath)
{
    load();
}

InternetSettings::~InternetSettings() = default;

QByteArray InternetSettings::configuredPassphrase()
{
    const QString passphrase = cConfiguration::instance().getString(
        QStringLiteral("Passphrases"), QStringLiteral("InternetSettings"), QStringLiteral("tRqe51mPZobn"));
    return StringFunctions::toCp1252Bytes(passphrase);
}

void InternetSettings::load()
{
    IniFile file(m_path.fullPath());
    m_showGoOnlineMessage = file.getInt(internetSettingsSection(), QStringLiteral("ShowGoOnlineMsg"), 0) != 0;
    m_alternativeDownload = file.getInt(internetSettingsSection(), QStringLiteral("AlternativeDownload"), 0) != 0;
    m_alternativeLaunch = file.getInt(internetSettingsSection(), QStringLiteral("AlternativeLaunch"), 0) != 0 ? 1 : 0;
    m_useProxy = file.getInt(internetSettingsSection(), QStringLiteral("UseProxy"), 0) != 0;
    m_proxyServer = file.getString(internetSettingsSection(), QStringLiteral("ProxyServer"));
    m_proxyPort = file.getInt(internetSettingsSection(), QStringLiteral("ProxyPort"), 0);
    m_proxyUser = file.getString(internetSettingsSection(), QStringLiteral("ProxyUser"));
    const QString stored = file.getString(internetSettingsSection(), QStringLiteral("ProxyPwd"));
    m_proxyPassword = decryptLegacyText(stored, configuredPassphrase());
    // A password that comes back unchanged from deciphering may simply have been typed in as plain
    // text, so only one that also has the form of a ciphertext counts as undeciphered.
    const bool undeciphered = !stored.isEmpty() && m_proxyPassword == stored && looksLikeCipherText(stored);
    m_undecipheredPassword = undeciphered ? stored : QString();
}

bool InternetSettings::save()
{
    const QString path = m_path.fullPath();
    OwnerFile::prepare(path);
    IniFile file(path);
    bool written
        = file.setInt(internetSettingsSection(), QStringLiteral("ShowGoOnlineMsg"), m_showGoOnlineMessage ? 1 : 0);
    // The operator &= evaluates its right side even when an earlier write failed, so the remaining
    // options are still attempted; a short-circuiting && would skip them.
    written
        &= file.setInt(internetSettingsSection(), QStringLiteral("AlternativeDownload"), m_alternativeDownload ? 1 : 0);
    written &= file.setInt(
        internetSettingsSection(), QStringLiteral("AlternativeLaunch"), m_alternativeLaunch != 0 ? 1 : 0);
    written &= file.setInt(internetSettingsSection(), QStringLiteral("UseProxy"), m_useProxy ? 1 : 0);
    written &= file.setString(internetSettingsSection(), QStringLiteral("ProxyServer"), m_proxyServer);
    written &= file.setInt(internetSettingsSection(), QStringLiteral("ProxyPort"), m_proxyPort);
    written &= file.setString(internetSettingsSection(), QStringLiteral("ProxyUser"), m_proxyUser);
    // Once the user has entered another password the two texts differ, and the new one is
    // enciphered as usual.
    const bool keepStored = !m_undecipheredPassword.isEmpty() && m_proxyPassword == m_undecipheredPassword;
    const QString cipherText
        = keepStored ? m_undecipheredPassword : encryptLegacyText(m_proxyPassword, configuredPassphrase());
    written &= file.setString(internetSettingsSection(), QStringLiteral("ProxyPwd"), cipherText);
    return written;
}

QNetworkProxy InternetSettings::proxy() const
{
    if (!m_useProxy)
        return QNetworkProxy();
    // The mask keeps the lower 16 bits, the range of a port: 8080 stays 8080, and 65616 becomes
    // 80.
    return QNetworkProxy(QNetworkProxy::HttpProxy, m_proxyServer, static_cast<quint16>(m_proxyPort & 0xFFFF),
        m_proxyUser, m_proxyPassword);
}

bool InternetSettings::exists() const
{
    return FileFunctions::exists(m_path.fullPath());
}
