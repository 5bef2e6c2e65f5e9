#pragma once

#include <QString>

class Credentials;

// The web account's credentials between runs: "FinoraCredentials.ini" in
// "<LOCAL_APPDATA>/<COMPANY>/FinoraCredentials", one section per kind of login, every value
// enciphered by a CredentialStore. The folder is had as every private folder of the user's
// (PrivateFolder::makeOwnFolder). Built for one load or save.
class FinoraCredentials
{
public:
    // An empty group takes the section that the configured login kind uses.
    explicit FinoraCredentials(const QString& group = QString());
    virtual ~FinoraCredentials();

    // Answers false, out then empty, when the stored record cannot be deciphered or the folder
    // of the file cannot be had; errorString() tells why (for a folder that others may enter or
    // change: which, and what to do).
    bool load(Credentials& out);
    // True when every value was written.
    bool save(const Credentials& record);

    QString iniPath() const { return m_iniPath; }
    QString group() const { return m_group; }
    QString errorString() const { return m_errorString; }

    // Whether the password grant is configured ([WebAPI] `ROPC` not 0).
    static bool usesPasswordMode();
    // Whether the configured token address ([WebAPI] `UrlToken`) is a staging address.
    static bool usesStagingTokenUrl();

private:
    void setGroup(const QString& group);
    void setIniPath();
    // Why there is no file: the folder's refusal where it was refused, else that it cannot be had.
    QString folderMissingText() const;

    QString m_iniPath;
    QString m_group;
    QString m_errorString;
    QString m_folderRefusal;
};
