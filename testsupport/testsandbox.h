#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <utility>

// A private file-system world for one test: a temporary HOME with its own XDG folders and
// temporary folder, a private runtime folder, and QStandardPaths in test mode (QSettings follows
// it), so a test never touches a real profile. The sandbox removes everything it made when it is
// destroyed, and the environment variables come back as they were before the first sandbox;
// QStandardPaths stays in test mode for the rest of the process.
//
// Sandboxes may overlap (a test that makes the next one before it drops the last): each lies in the
// temporary folder the process had before any sandbox, never inside another one, and the environment
// names the newest sandbox alive.
//
// The runtime folder (XDG_RUNTIME_DIR) lies apart from the root, in a short folder below /tmp, so
// that local socket names below it stay within the platform's 107 bytes whatever the temporary folder
// is. A child process that makes a sandbox of its own puts its runtime folder into the sandbox runtime
// folder it inherited: short as well, and removed with its parent's should the child not end cleanly.
//
// A sandbox holds the lock of a file in its runtime folder while it lives. A process that ends
// without removing its sandboxes (a crash, or a kill at the test's time-out) lets go of the lock, and
// the next sandbox of the same user below /tmp removes that folder together with the root it names;
// a folder whose lock is held, or that holds the folder of a sandbox alive, is never touched.
class TestSandbox
{
public:
    TestSandbox();
    ~TestSandbox();
    TestSandbox(const TestSandbox&) = delete;
    TestSandbox& operator=(const TestSandbox&) = delete;

    bool isValid() const;
    QString root() const;
    QString home() const;
    QString tempPath() const;
    // The runtime folder, for the owner only (mode 0700); outside the root.
    QString runtimePath() const;

    // Absolute path of a file or folder below the sandbox root.
    QString filePath(const QString& relativePath) const;
    // Writes a file below the root, creating missing folders; answers false on failure.
    bool writeFile(const QString& relativePath, const QByteArray& content) const;
    QByteArray readFile(const QString& relativePath) const;
    bool makeDirectory(const QString& relativePath) const;

private:
    void applyEnvironment() const;

    std::unique_ptr<QTemporaryDir> m_directory;
    QString m_runtime;
    // The descriptor that holds the runtime folder's lock; -1 without one.
    int m_runtimeLock = -1;
    QList<std::pair<QByteArray, QString>> m_variables;
};
