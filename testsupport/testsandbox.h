#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A private file-system world for one test: a temporary HOME with its own XDG folders and
// temporary folder, and QStandardPaths in test mode, so a test never touches a real profile.
// The previous environment comes back when the sandbox is destroyed.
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

    // Absolute path of a file or folder below the sandbox root.
    QString filePath(const QString& relativePath) const;
    // Writes a file below the root, creating missing folders; answers false on failure.
    bool writeFile(const QString& relativePath, const QByteArray& content) const;
    QByteArray readFile(const QString& relativePath) const;
    bool makeDirectory(const QString& relativePath) const;

private:
    void setVariable(const char* name, const QString& value);

    QTemporaryDir m_directory;
    QHash<QByteArray, std::optional<QByteArray>> m_savedEnvironment;
};
