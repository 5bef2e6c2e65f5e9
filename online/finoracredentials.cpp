#include "finoracredentials.h"

#include "credentials.h"
#include "credentialstore.h"
#include "finorawebapibase.h"
#include "ownerfile.h"
#include "stringfunctions.h"
#include "yrnfilename.h"

#include <QDir>

namespace {

QString folderMissingText()
{
    return QStringLiteral("Der Ordner für die Anmeldedaten ist nicht verfügbar.");
}

} // namespace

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
    if (usesStagingTokenUrl())
        m_group += QStringLiteral("-STG");
}

void FinoraCredentials::setIniPath()
{
    m_iniPath.clear();
    const YRNFileName folderName(std::string("<LOCAL_APPDATA>/<COMPANY>/FinoraCredentials"));
    const QString folderPath = StringFunctions::fromCp1252(folderName.asString());
    // An undefined symbol leaves no path: the file must never land in the current folder instead.
    if (folderPath.isEmpty() || !QDir::isAbsolutePath(folderPath))
        return;
    const QDir folder(folderPath);
    if (!folder.mkpath(QStringLiteral(".")))
        return;
    OwnerFile::restrictDirectory(folder.absolutePath());
    m_iniPath = folder.absoluteFilePath(QStringLiteral("FinoraCredentials.ini"));
}

bool FinoraCredentials::load(Credentials& out)
{
    m_errorString.clear();
    if (m_iniPath.isEmpty()) {
        out = Credentials(m_group, usesPasswordMode() ? Credentials::AuthPassword : Credentials::AuthCode);
        m_errorString = folderMissingText();
        return false;
    }
    CredentialStore store(m_iniPath, m_group, usesPasswordMode());
    const bool read = store.read(out);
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
