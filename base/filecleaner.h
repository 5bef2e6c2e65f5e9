#pragma once

#include "yrnfilename.h"

#include <QString>

#include <list>
#include <string>

// Deletes files and directories whose deletion failed when the program was done with them: a
// registered path is tried again by cleanUp, on request and when the object is destroyed at
// program exit. An entry stays until its deletion succeeds; nothing is kept across runs.
class FileCleaner
{
public:
    // The process-wide object; the program uses this one.
    static FileCleaner& instance();

    // An object of its own, for tools and tests.
    FileCleaner();
    // Runs cleanUp once more.
    virtual ~FileCleaner();

    FileCleaner(const FileCleaner&) = delete;
    FileCleaner& operator=(const FileCleaner&) = delete;

    // Files (and paths that do not exist) are tried first, the newest registration first;
    // directories afterwards, in the order of their registration.
    void registerPath(const YRNFileName& name);
    void registerPath(const QString& path);
    void deleteOrRegister(const YRNFileName& name);
    void deleteOrRegister(const QString& path);
    // Registers a directory for deletion with all its content. Refused (false): a path shorter
    // than 5 characters, a root, the home folder, a path of fewer than two components, and
    // anything that is no existing directory.
    bool registerTree(const YRNFileName& name);
    bool registerTree(const QString& path);
    // Deletes the directory with its content now, or registers it when that fails; the same
    // refusals as registerTree, otherwise true.
    bool deleteTreeOrRegister(const YRNFileName& name);
    bool deleteTreeOrRegister(const QString& path);

    // Tries every entry and answers how many are still waiting.
    quint32 cleanUp();

    // Deletes a file or an empty directory; true when nothing is left at the path.
    bool deleteEntry(const YRNFileName& name);
    bool deleteTree(const YRNFileName& name);

private:
    static bool isRemovableTree(const YRNFileName& name);

    std::list<YRNFileName> m_entries;
    std::list<YRNFileName> m_trees;
};

namespace FileFunctions {

// Writes the bytes to a new file in the temporary folder and answers its path; empty when the
// write failed. The file is registered with the process-wide FileCleaner when the flag asks for it
// or when the write failed (then only the file this call created, never someone else's).
QString writeTempFile(const char* bytes, size_t length, bool registerFile);
QString writeTempFile(const std::string& bytes, bool registerFile);

} // namespace FileFunctions
