#include "testsandbox.h"

#include "folderlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

#include <optional>
#include <tuple>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names the runtime folder of the sandbox for the processes started from it.
constexpr char sandboxRuntimeVariable[] = "FINORA_TEST_SANDBOX_RUNTIME";

// The variables a sandbox sets.
const char* const sandboxVariables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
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

// Where the runtime folders of sandboxes that no sandbox runtime folder was handed down to lie.
constexpr char topRuntimeFolder[] = "/tmp";
constexpr char topRuntimePrefix[] = "finora-run-";
// The runtime folder of a sandbox inside the one its process inherited.
constexpr char nestedRuntimePrefix[] = "run-";
// The file in a runtime folder whose lock the sandbox holds while it lives. The system lets go of it
// when the process ends, however it ends; it is not handed to started programs (close on exec).
constexpr char lockFileName[] = ".finora-sandbox.lock";
// The file in a runtime folder that names the sandbox's root, which lies in the temporary folder of
// its process: whoever removes the runtime folder of a process that ended removes the root with it.
constexpr char rootFileName[] = ".finora-sandbox.root";

// The lock of a runtime folder when no one else holds it (see FolderLock): its descriptor, or -1
// (also for a folder without a lock file: one being made just now, or made before sandboxes held
// locks).
int tryLockFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(lockFileName));
    return FolderLock::openLocked(AT_FDCWD, path.constData(), O_RDONLY);
}

// Takes the locks of the folder and of every sandbox runtime folder nested in it (a sandbox of a
// process started from the one that made the folder): the descriptors of all of them, or none when
// one of them may be alive. The folders locked are added to the list given.
QList<int> lockWholeFolder(const QString& folder, QStringList& lockedFolders)
{
    QList<int> locks;
    QStringList pending { folder };
    while (!pending.isEmpty()) {
        const QString path = pending.takeFirst();
        const int descriptor = tryLockFolder(path);
        if (descriptor < 0) {
            for (const int taken : std::as_const(locks))
                ::close(taken);
            return {};
        }
        locks.append(descriptor);
        lockedFolders.append(path);
        const QFileInfoList nested = QDir(path).entryInfoList(
            { QLatin1String(nestedRuntimePrefix) + QLatin1Char('*') }, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : nested) {
            if (!entry.isSymLink())
                pending.append(entry.filePath());
        }
    }
    return locks;
}

// Removes the root of the sandbox whose runtime folder (locked by the caller) names it, when it is
// still this user's folder.
void removeRootNamedIn(const QString& runtimeFolder)
{
    QFile file(runtimeFolder + QLatin1Char('/') + QLatin1String(rootFileName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString root = QFile::decodeName(file.read(4096));
    struct stat status = {};
    if (!QDir::isAbsolutePath(root) || ::lstat(QFile::encodeName(root).constData(), &status) != 0
        || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return;
    QDir(root).removeRecursively();
}

// Removes the runtime folders of this user's sandboxes that no process holds any more (one that
// crashed, or was killed at its time-out). A folder whose lock is held, or that holds the folder of a
// sandbox that may be alive, is left alone: a process id would prove nothing (ids are reused), a lock
// is let go only when its process has ended.
void removeAbandonedRuntimeFolders()
{
    const QFileInfoList entries = QDir(QLatin1String(topRuntimeFolder))
                                      .entryInfoList({ QLatin1String(topRuntimePrefix) + QLatin1Char('*') },
                                          QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        struct stat status = {};
        if (::lstat(QFile::encodeName(entry.filePath()).constData(), &status) != 0 || !S_ISDIR(status.st_mode)
            || status.st_uid != ::geteuid())
            continue;
        QStringList folders;
        const QList<int> locks = lockWholeFolder(entry.filePath(), folders);
        if (locks.isEmpty())
            continue;
        for (const QString& folder : std::as_const(folders))
            removeRootNamedIn(folder);
        QDir(entry.filePath()).removeRecursively();
        for (const int descriptor : locks)
            ::close(descriptor);
    }
}

// Makes the folder's lock file, already locked: it gets its name only once it is locked, so that no
// other sandbox takes it for the file of a folder given up. The descriptor, or -1.
int makeLockFile(const QByteArray& folder)
{
    const QByteArray made = folder + "/.finora-sandbox.new";
    const int descriptor = FolderLock::openLocked(AT_FDCWD, made.constData(), O_RDWR | O_CREAT | O_EXCL);
    if (descriptor < 0)
        return -1;
    if (::rename(made.constData(), (folder + '/' + lockFileName).constData()) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// A new folder for the owner only, locked by the descriptor it answers: inside the sandbox runtime
// folder this process inherited, when it has one, otherwise below /tmp. Empty when it could not be
// made.
std::pair<QString, int> makeRuntimeFolder(const SandboxRegistry& sandboxes)
{
    const QByteArray inherited = sandboxes.originalEnvironment.value(sandboxRuntimeVariable).value_or(QByteArray());
    const bool nested = !inherited.isEmpty() && QFileInfo(QFile::decodeName(inherited)).isDir();
    if (!nested)
        removeAbandonedRuntimeFolders();
    QByteArray path = nested ? inherited + '/' + nestedRuntimePrefix + "XXXXXX"
                             : QByteArray(topRuntimeFolder) + '/' + topRuntimePrefix + "XXXXXX";
    if (!::mkdtemp(path.data()))
        return { QString(), -1 };
    const int lock = makeLockFile(path);
    if (lock < 0) {
        QDir(QFile::decodeName(path)).removeRecursively();
        return { QString(), -1 };
    }
    return { QFile::decodeName(path), lock };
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
    std::tie(m_runtime, m_runtimeLock) = makeRuntimeFolder(sandboxes);
    if (m_runtime.isEmpty())
        return;
    const QString rootPath = m_directory->path();
    QFile rootFile(m_runtime + QLatin1Char('/') + QLatin1String(rootFileName));
    if (!rootFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || rootFile.write(QFile::encodeName(rootPath)) != QFile::encodeName(rootPath).size()) {
        m_runtime.clear();
        return;
    }
    rootFile.close();
    for (const char* folder :
        { "home", "home/.config", "home/.local/share", "home/.local/state", "home/.cache", "tmp", "common" })
        QDir(rootPath).mkpath(QString::fromLatin1(folder));

    m_variables = {
        { "HOME", home() },
        { "XDG_CONFIG_HOME", filePath(QStringLiteral("home/.config")) },
        { "XDG_DATA_HOME", filePath(QStringLiteral("home/.local/share")) },
        { "XDG_CACHE_HOME", filePath(QStringLiteral("home/.cache")) },
        { "XDG_STATE_HOME", filePath(QStringLiteral("home/.local/state")) },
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
    if (m_runtimeLock >= 0)
        ::close(m_runtimeLock);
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
