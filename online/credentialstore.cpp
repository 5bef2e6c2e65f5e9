/*
 * Keeps a login record in one group of an ini file, in one of two forms: a state with separately
 * encrypted name and password, or the whole JSON record encrypted as one hex text. For reading,
 * the store's mode picks the form; for writing, the record's authentication type does, and the
 * mode counts only if that type is unset. Reading needs the passphrase that was used for writing.
 * A failed read or write returns false and leaves a message in m_errorString.
 */
#include "credentialstore.h"

#include "cconfiguration.h"
#include "credentials.h"
#include "ownerfile.h"
#include "stringcipher.h"
#include "stringfunctions.h"

namespace {

QString stateKey()
{
    return QStringLiteral("State");
}

QString userKey()
{
    return QStringLiteral("Username");
}

QString passwordKey()
{
    return QStringLiteral("Password");
}

QString recordKey()
{
    return QStringLiteral("Credentials");
}

QString undecipherableText()
{
    return QStringLiteral("Die gespeicherten Anmeldedaten können nicht entschlüsselt werden.");
}

} // namespace

CredentialStore::CredentialStore(const QString& iniPath, const QString& group, bool passwordMode)
    : m_iniFile(iniPath, false)
    , m_passphrase(configuredPassphrase())
    , m_group(group)
    , m_passwordMode(passwordMode)
{ }

CredentialStore::~CredentialStore() = default;

QByteArray CredentialStore::configuredPassphrase()
{
    const QString passphrase = cConfiguration::instance().getString(QStringLiteral("Passphrases"),
        QStringLiteral("CredentialStore"), QStringLiteral("7E0R0B74J6H00rc7F67Q18S8D05F2J82"));
    return StringFunctions::toCp1252Bytes(passphrase);
}

// File and passphrase stay as they are. The mode has to fit the group, since read() looks only at
// the keys of that form.
void CredentialStore::setGroup(const QString& group, bool passwordMode)
{
    m_group = group;
    m_passwordMode = passwordMode;
}

void CredentialStore::setPassphrase(const QString& passphrase)
{
    if (passphrase.isEmpty()) {
        m_passphrase = configuredPassphrase();
        return;
    }
    // The bytes form the key, so the encoding matters: "ü" is one byte in Windows-1252 but two in
    // UTF-8.
    m_passphrase = StringFunctions::toCp1252Bytes(passphrase);
}

// True with an empty record means that nothing is stored; false means that something is stored but
// cannot be decrypted.
bool CredentialStore::read(Credentials& out)
{
    m_errorString.clear();
    if (m_passwordMode) {
        const int storedState = m_iniFile.getInt(m_group, stateKey(), 0);
        const QString storedUser = m_iniFile.getString(m_group, userKey());
        const QString storedPassword = m_iniFile.getString(m_group, passwordKey());
        const QString user = decryptText(storedUser, m_passphrase);
        const QString password = decryptText(storedPassword, m_passphrase);
        Credentials record(m_group, Credentials::AuthPassword);
        // A stored text that decrypts to nothing points to another passphrase or damaged data,
        // whereas a value that is simply absent is no error.
        if ((!storedUser.isEmpty() && user.isEmpty()) || (!storedPassword.isEmpty() && password.isEmpty())) {
            m_errorString = undecipherableText();
            out = record;
            return false;
        }
        record.setUserAndPassword(user, password);
        // Has to come after setUserAndPassword(), which computes a state of its own and would
        // overwrite this one.
        record.setState(storedState);
        out = record;
        return true;
    }

    Credentials record(m_group, Credentials::AuthCode);
    const QString stored = m_iniFile.getString(m_group, recordKey());
    if (stored.isEmpty()) {
        out = record;
        return true;
    }
    const QString json = decryptText(stored, m_passphrase);
    if (json.isEmpty()) {
        m_errorString = undecipherableText();
        out = record;
        return false;
    }
    record.fromJson(json.toUtf8());
    out = record;
    return true;
}

// AuthCode selects the JSON form even in password mode, and AuthPassword the three values even
// outside it.
bool CredentialStore::writesPasswordForm(const Credentials& record) const
{
    if (record.authType() == Credentials::AuthCode)
        return false;
    return record.authType() != Credentials::AuthNotSet || m_passwordMode;
}

bool CredentialStore::holdsUndecipherableValue()
{
    // Checks the keys of both forms, whatever the mode, because the group may hold either.
    for (const QString& key : { userKey(), passwordKey(), recordKey() }) {
        const QString stored = m_iniFile.getString(m_group, key);
        if (!stored.isEmpty() && decryptHexToBytes(stored, m_passphrase).isEmpty())
            return true;
    }
    return false;
}

bool CredentialStore::prepareFile()
{
    if (OwnerFile::prepare(m_iniFile.path()))
        return true;
    m_errorString = QStringLiteral("Die Datei der Anmeldedaten kann nicht angelegt werden.");
    return false;
}

bool CredentialStore::write(const Credentials& record)
{
    m_errorString.clear();
    // An empty record can stem from a failed read. Writing it would replace values that the right
    // passphrase could still decrypt.
    if (record.isEmpty() && holdsUndecipherableValue()) {
        m_errorString = undecipherableText();
        return false;
    }
    if (!prepareFile())
        return false;

    bool written = false;
    if (writesPasswordForm(record)) {
        const QString userText = encryptText(record.user(), m_passphrase);
        QString passwordText;
        // Without a remembered password the state is only 0 (no name) or 1 (name without
        // password), and the empty password text replaces one stored earlier.
        int state = userText.isEmpty() ? 0 : 1;
        if (record.rememberPassword()) {
            passwordText = encryptText(record.password(), m_passphrase);
            state = record.state();
        }
        // The three values reach the disk in one write: a process ended in between must not leave
        // one user's name with another's password.
        m_iniFile.getString(m_group, stateKey());
        // The changes are gathered in a copy in memory; if one of them fails, saveAs() is not
        // reached.
        IniFile staged;
        staged.loadFromString(m_iniFile.toString());
        const bool stored = staged.setInt(m_group, stateKey(), state) && staged.setString(m_group, userKey(), userText)
            && staged.setString(m_group, passwordKey(), passwordText);
        written = stored && staged.saveAs(m_iniFile.path());
        m_iniFile.setPath(m_iniFile.path());
    } else {
        // Hex keeps the binary cipher within characters an ini value can hold, at two per byte.
        // Being a single value, it needs no staged copy.
        const QByteArray cipher = encryptBytes(record.toJson(), m_passphrase);
        written = m_iniFile.setString(m_group, recordKey(), QString::fromLatin1(cipher.toHex()));
    }
    if (!written)
        m_errorString = QStringLiteral("Die Anmeldedaten konnten nicht gespeichert werden.");
    return written;
}
