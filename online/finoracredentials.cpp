/*
 * Settles the section and the path of the login record once, in the constructor, then hands each
 * load or save to a CredentialStore made for that call. An empty path marks a folder that cannot
 * be had; load and save then fail with a text and touch no file. Login kind and staging suffix
 * come from the web API settings.
 */
#include "finoracredentials.h"

#include "credentials.h"
#include "credentialstore.h"
#include "finorawebapibase.h"
#include "privatefolder.h"
#include "stringfunctions.h"
#include "yrnfilename.h"

#include <QDir>
#include <QFile>

FinoraCredentials::FinoraCredentials(const QString& group)
{
    setGroup(group);
    setIniPath();
}

FinoraCredentials::~FinoraCredentials() = default;

bool FinoraCredentials::usesPasswordMode()
{
    return FinoraWebApiBase::configuredGrantType() == 1;
}

bool FinoraCredentials::usesStagingTokenUrl()
{
    return FinoraWebApiBase::isStagingTokenUrl();
}

void FinoraCredentials::setGroup(const QString& group)
{
    m_group = group;
    if (m_group.isEmpty())
        m_group = usesPasswordMode() ? QStringLiteral("Credentials") : QStringLiteral("Finora");
    // Added to a given group too; password mode on staging without a group gives
    // "Credentials-STG".
    if (usesStagingTokenUrl())
        m_group += QStringLiteral("-STG");
}

void FinoraCredentials::setIniPath()
{
    // Cleared first, so that every early return leaves the empty path that load and save test for.
    m_iniPath.clear();
    const YRNFileName folderName(std::string("<LOCAL_APPDATA>/<COMPANY>/FinoraCredentials"));
    const QString folderPath = StringFunctions::fromCp1252(folderName.asString());
    // An undefined symbol leaves no path: the file must never land in the current folder instead.
    if (folderPath.isEmpty() || !QDir::isAbsolutePath(folderPath))
        return;
    // Made and taken as every private folder of the user's: one that others may enter or change is
    // refused and left as it is, and nothing is written into it.
    const QByteArray folder
        = PrivateFolder::makeOwnFolder(QFile::encodeName(QDir::cleanPath(folderPath)), &m_folderRefusal);
    if (!folder.isEmpty())
        m_iniPath = QFile::decodeName(folder) + QStringLiteral("/FinoraCredentials.ini");
}

QString FinoraCredentials::folderMissingText() const
{
    return m_folderRefusal.isEmpty() ? QStringLiteral("Der Ordner für die Anmeldedaten ist nicht verfügbar.")
                                     : m_folderRefusal;
}

bool FinoraCredentials::load(Credentials& out)
{
    m_errorString.clear();
    if (m_iniPath.isEmpty()) {
        // The caller's old contents are replaced by an empty record of the right group and login
        // kind.
        out = Credentials(m_group, usesPasswordMode() ? Credentials::AuthPassword : Credentials::AuthCode);
        m_errorString = folderMissingText();
        return false;
    }
    CredentialStore store(m_iniPath, m_group, usesPasswordMode());
    const bool read = store.read(out);
    // Copied because the store ends with this call.
    m_errorString = store.errorString();
    return read;
}

bool FinoraCredentials::save(const Credentials& record)
{
    m_errorString.clear();
    if (m_iniPath.isEmpty()) {
        m_errorString = folderMissingText();
        return false;
    }
    CredentialStore store(m_iniPath, m_group, usesPasswordMode());
    const bool written = store.write(record);
    m_errorString = store.errorString();
    return written;
}
