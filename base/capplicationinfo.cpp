/*
 * Answers questions about the running program from two kinds of source. The executable's path is
 * read from /proc/self/exe behind a locked cache and split once, in the constructor of the single
 * instance, so the path accessors work on members that no longer change. The other answers hold no
 * state here and are asked again at each call from the settings store, the directory symbols, the
 * platform layer or Qt.
 */
#include "capplicationinfo.h"

#include "crossplatformapi.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "stringfunctions.h"
#include "yrnfilename.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>

#include <climits>
#include <unistd.h>

namespace {

// The executable's path, asked of the system once per process (kept once it is known).
QString executablePath()
{
    static QString cache;
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    if (!cache.isEmpty())
        return cache;
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink writes no terminating NUL, so its length bounds the text. A result that fills the
    // buffer may have been cut off and counts as no path; the cache then stays empty and a later
    // call asks again.
    if (length > 0 && size_t(length) < sizeof buffer)
        cache = QFile::decodeName(QByteArray(buffer, length));
    return cache;
}

} // namespace

cApplicationInfo& cApplicationInfo::instance()
{
    static cApplicationInfo information;
    return information;
}

cApplicationInfo::cApplicationInfo()
    : m_applicationFilePath(executablePath())
{
    // The cut keeps the separator: "/opt/app/tool" has its last one at index 8, so the directory
    // is the first 9 characters, "/opt/app/".
    const qsizetype separator = m_applicationFilePath.lastIndexOf(QLatin1Char('/'));
    if (separator >= 0)
        m_applicationDir = m_applicationFilePath.left(separator + 1);
}

cApplicationInfo::~cApplicationInfo() = default;

QString cApplicationInfo::applicationFilePath() const
{
    return m_applicationFilePath;
}

QString cApplicationInfo::applicationDir() const
{
    return m_applicationDir;
}

QString cApplicationInfo::applicationDirPath() const
{
    if (m_applicationDir.isEmpty())
        return QString();
    const YRNFileName name(StringFunctions::toCp1252(m_applicationDir), 0);
    return StringFunctions::fromCp1252(YRNFileName::addTrailingDirSeparator(name.getFullPath()));
}

bool cApplicationInfo::isAppStoreVersion() const
{
    return CrossPlatformApi::isAppStoreEdition();
}

QString cApplicationInfo::operatingSystemName() const
{
    return QSysInfo::prettyProductName();
}

QString cApplicationInfo::tallyscopeFileName() const
{
    return QStringLiteral("Tallyscope.exe");
}

QString cApplicationInfo::tallyscopePath() const
{
    return DirectorySymbols::applicationPath(tallyscopeFileName());
}

QString cApplicationInfo::userSettingsDirectory() const
{
    return cSettingsStore::instance().userSettingsDirectory();
}

QString cApplicationInfo::userSettingsPath(const QString& relativePath) const
{
    return userSettingsDirectory() + relativePath;
}
