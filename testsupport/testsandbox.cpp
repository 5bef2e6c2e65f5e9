#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

TestSandbox::TestSandbox()
{
    if (!m_directory.isValid())
        return;
    const QString rootPath = m_directory.path();
    for (const char* folder :
        { "home", "home/.config", "home/.local/share", "home/.cache", "tmp", "runtime", "common" })
        QDir(rootPath).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(
        filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    setVariable("HOME", home());
    setVariable("XDG_CONFIG_HOME", filePath(QStringLiteral("home/.config")));
    setVariable("XDG_DATA_HOME", filePath(QStringLiteral("home/.local/share")));
    setVariable("XDG_CACHE_HOME", filePath(QStringLiteral("home/.cache")));
    setVariable("XDG_RUNTIME_DIR", filePath(QStringLiteral("runtime")));
    setVariable("TMPDIR", tempPath());
    // The platform layer's folder for data of all users.
    setVariable("FINORA_COMMON_APPDATA", filePath(QStringLiteral("common")));
    QStandardPaths::setTestModeEnabled(true);
}

TestSandbox::~TestSandbox()
{
    for (auto it = m_savedEnvironment.cbegin(); it != m_savedEnvironment.cend(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
}

bool TestSandbox::isValid() const
{
    return m_directory.isValid();
}

QString TestSandbox::root() const
{
    return m_directory.path();
}

QString TestSandbox::home() const
{
    return filePath(QStringLiteral("home"));
}

QString TestSandbox::tempPath() const
{
    return filePath(QStringLiteral("tmp"));
}

QString TestSandbox::filePath(const QString& relativePath) const
{
    return m_directory.filePath(relativePath);
}

bool TestSandbox::writeFile(const QString& relativePath, const QByteArray& content) const
{
    const QString path = filePath(relativePath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

QByteArray TestSandbox::readFile(const QString& relativePath) const
{
    QFile file(filePath(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TestSandbox::makeDirectory(const QString& relativePath) const
{
    return QDir().mkpath(filePath(relativePath));
}

void TestSandbox::setVariable(const char* name, const QString& value)
{
    if (!m_savedEnvironment.contains(name)) {
        if (qEnvironmentVariableIsSet(name))
            m_savedEnvironment.insert(name, qgetenv(name));
        else
            m_savedEnvironment.insert(name, std::nullopt);
    }
    qputenv(name, QFile::encodeName(value));
}
