#pragma once

#include "inifile.h"

#include <QByteArray>
#include <QString>

class Credentials;

// Reads and writes one credentials record in one section of the credential file. Every value is
// enciphered. In password mode the section holds `State`, `Username` and `Password`; otherwise
// the whole JSON record under `Credentials`. Built for one read or write.
//
// The pass phrase is the setting [Passphrases] `CredentialStore`; its default is the phrase that
// earlier versions used, so their files stay readable. The file is kept readable by its owner only.
class CredentialStore
{
public:
    CredentialStore(const QString& iniPath, const QString& group, bool passwordMode);
    virtual ~CredentialStore();
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    // Fills out with the stored record; a missing file or section gives an empty record. Answers
    // false, out then empty, when a stored value could not be deciphered (another pass phrase or a
    // damaged file); errorString() tells why.
    bool read(Credentials& out);
    // True when every value was written. Refused (false, file untouched): an empty record over a
    // stored one that cannot be deciphered, which would otherwise be lost for good.
    bool write(const Credentials& record);

    void setGroup(const QString& group, bool passwordMode);
    // An empty text restores the configured pass phrase.
    void setPassphrase(const QString& passphrase);

    QString errorString() const { return m_errorString; }

    // The pass phrase from the settings, in code page 1252 bytes.
    static QByteArray configuredPassphrase();

private:
    bool writesPasswordForm(const Credentials& record) const;
    // Whether the section holds a value that the pass phrase does not open.
    bool holdsUndecipherableValue();
    bool prepareFile();

    IniFile m_iniFile;
    QByteArray m_passphrase;
    QString m_group;
    bool m_passwordMode = false;
    QString m_errorString;
};
