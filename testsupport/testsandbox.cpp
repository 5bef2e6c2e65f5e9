#include "testsandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

#include <stdlib.h>

namespace {

// Names the runtime folder of the sandbox for the processes started from it.
constexpr char sandboxRuntimeVariable[] = "FINORA_TEST_SANDBOX_RUNTIME";

// The variables a sandbox sets.
const char* const sandboxVariables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
    "XDG_RUNTIME_DIR", "TMPDIR", "FINORA_COMMON_APPDATA", sandboxRuntimeVariable };

// The sandboxes of this process that are alive, oldest first, and what was there before them.
struct SandboxRegistry
{
    QList<const TestSandbox*> alive;
    QHash<QByteArray, std::optional<QByteArray>> originalEnvironment;
    QString originalTempPath;
};

SandboxRegistry& registry()
{
    static SandboxRegistry instance;
    return instance;
}

void rememberOriginalEnvironment(SandboxRegistry& sandboxes)
{
    sandboxes.originalEnvironment.clear();
    for (const char* name : sandboxVariables) {
        sandboxes.originalEnvironment.insert(
            name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    }
    sandboxes.originalTempPath = QDir::tempPath();
}

// QSettings reads its folder for the user's files once per process: it follows the environment.
void followUserSettingsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
        QSettings::setPath(format, QSettings::UserScope, folder);
}

void restoreOriginalEnvironment(const SandboxRegistry& sandboxes)
{
    for (auto it = sandboxes.originalEnvironment.cbegin(); it != sandboxes.originalEnvironment.cend(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
    followUserSettingsFolder();
}

// A new folder for the owner only: inside the sandbox runtime folder this process inherited, when it
// has one, otherwise below /tmp. Empty when it could not be made.
QString makeRuntimeFolder(const SandboxRegistry& sandboxes)
{
    const QByteArray inherited = sandboxes.originalEnvironment.value(sandboxRuntimeVariable).value_or(QByteArray());
    QByteArray path = !inherited.isEmpty() && QFileInfo(QFile::decodeName(inherited)).isDir()
        ? inherited + "/run-XXXXXX"
        : QByteArray("/tmp/finora-run-XXXXXX");
    if (!::mkdtemp(path.data()))
        return QString();
    return QFile::decodeName(path);
}

} // namespace

TestSandbox::TestSandbox()
{
    SandboxRegistry& sandboxes = registry();
    if (sandboxes.alive.isEmpty())
        rememberOriginalEnvironment(sandboxes);
    const QString name = QCoreApplication::applicationName();
    m_directory = std::make_unique<QTemporaryDir>(sandboxes.originalTempPath + QLatin1Char('/')
        + (name.isEmpty() ? QStringLiteral("sandbox") : name) + QStringLiteral("-XXXXXX"));
    if (!m_directory->isValid())
        return;
    m_runtime = makeRuntimeFolder(sandboxes);
    if (m_runtime.isEmpty())
        return;
    const QString rootPath = m_directory->path();
    for (const char* folder : { "home", "home/.config", "home/.local/share", "home/.cache", "tmp", "common" })
        QDir(rootPath).mkpath(QString::fromLatin1(folder));

    m_variables = {
        { "HOME", home() },
        { "XDG_CONFIG_HOME", filePath(QStringLiteral("home/.config")) },
        { "XDG_DATA_HOME", filePath(QStringLiteral("home/.local/share")) },
        { "XDG_CACHE_HOME", filePath(QStringLiteral("home/.cache")) },
        { "XDG_RUNTIME_DIR", m_runtime },
        { "TMPDIR", tempPath() },
        // The platform layer's folder for data of all users.
        { "FINORA_COMMON_APPDATA", filePath(QStringLiteral("common")) },
        { sandboxRuntimeVariable, m_runtime },
    };
    sandboxes.alive.append(this);
    QStandardPaths::setTestModeEnabled(true);
    applyEnvironment();
}

TestSandbox::~TestSandbox()
{
    SandboxRegistry& sandboxes = registry();
    if (sandboxes.alive.removeOne(this)) {
        if (sandboxes.alive.isEmpty())
            restoreOriginalEnvironment(sandboxes);
        else
            sandboxes.alive.constLast()->applyEnvironment();
    }
    if (!m_runtime.isEmpty())
        QDir(m_runtime).removeRecursively();
    // The root goes with m_directory.
}

bool TestSandbox::isValid() const
{
    return m_directory->isValid() && !m_runtime.isEmpty();
}

QString TestSandbox::root() const
{
    return m_directory->path();
}

QString TestSandbox::home() const
{
    return filePath(QStringLiteral("home"));
}

QString TestSandbox::tempPath() const
{
    return filePath(QStringLiteral("tmp"));
}

QString TestSandbox::runtimePath() const
{
    return m_runtime;
}

QString TestSandbox::filePath(const QString& relativePath) const
{
    return m_directory->filePath(relativePath);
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

void TestSandbox::applyEnvironment() const
{
    for (const auto& [name, value] : m_variables)
        qputenv(name.constData(), QFile::encodeName(value));
    followUserSettingsFolder();
}
