#pragma once

#include "filepathparts.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QString>

// The online options of the installation, section [InternetSettings] of
// "<COMPANYSETTINGS>/InternetSettings.ini": a small value object that each user builds on the
// stack, reads, changes and writes back. The proxy password is plain text in memory only; the file
// holds it enciphered with the pass phrase of the setting [Passphrases] `InternetSettings` (its
// default is the phrase that the other programs of the installation use).
class InternetSettings
{
public:
    // The path must already be absolute; the file is read at once.
    explicit InternetSettings(const QString& iniPath);
    virtual ~InternetSettings();

    void load();
    // Writes every option; false when the file could not be written.
    bool save();
    // The name the main window knows the write-back by; it applies no proxy anywhere.
    bool applyProxySettings() { return save(); }
    // An HTTP proxy when the proxy is switched on, else the default proxy.
    QNetworkProxy proxy() const;
    bool exists() const;

    static QByteArray configuredPassphrase();

    FilePathParts m_path;
    bool m_showGoOnlineMessage = false;
    bool m_alternativeDownload = false;
    int m_alternativeLaunch = 0;
    bool m_useProxy = false;
    QString m_proxyServer;
    int m_proxyPort = 0;
    QString m_proxyUser;
    QString m_proxyPassword;

private:
    // The stored ProxyPwd when it is a ciphertext that the pass phrase does not open, so that a
    // save keeps it as it stands instead of enciphering the ciphertext; empty otherwise.
    QString m_undecipheredPassword;
};
