/*
 * Keeps two waiting lists, one for files and empty directories and one for whole directory trees,
 * and deletes what it can from them. The "OrRegister" methods try the deletion at once and queue
 * only what is left over; cleanUp goes through both lists again and drops each entry that is gone.
 * The destructor runs it a last time, and writeTempFile hands its files to the shared object.
 */
#include "filecleaner.h"

#include "crossplatformapi.h"
#include "filefunctions.h"
#include "filepathparts.h"
#include "stringfunctions.h"

namespace {

YRNFileName fileNameOf(const QString& path)
{
    return YRNFileName(StringFunctions::toCp1252(path), 0);
}

} // namespace

FileCleaner& FileCleaner::instance()
{
    // Made on the first call and destroyed at program exit, which triggers the last cleanUp.
    static FileCleaner cleaner;
    return cleaner;
}

FileCleaner::FileCleaner()
{
    // The clean-up at exit needs these process-wide objects: made first, they are destroyed after us.
    CrossPlatformApi::instance();
    YRNFileName::getGlobalFileEnvironment();
    StringFunctions::cp1252Codec();
}

FileCleaner::~FileCleaner()
{
    cleanUp();
}

void FileCleaner::registerPath(const YRNFileName& name)
{
    // With files in front, cleanUp empties a directory before it tries to remove it. Directories
    // keep their order, so register an inner one before its parent if both are to go in one pass.
    if (name.isDir())
        m_entries.push_back(name);
    else
        m_entries.push_front(name);
}

void FileCleaner::registerPath(const QString& path)
{
    registerPath(fileNameOf(path));
}

void FileCleaner::deleteOrRegister(const YRNFileName& name)
{
    if (!deleteEntry(name))
        registerPath(name);
}

void FileCleaner::deleteOrRegister(const QString& path)
{
    deleteOrRegister(fileNameOf(path));
}

bool FileCleaner::isRemovableTree(const YRNFileName& name)
{
    const std::string expanded = name.asString();
    // The length is that of the expanded path: "/tmp" has 4 characters and is refused.
    if (expanded.size() < 5 || !name.isDir())
        return false;
    return !FileFunctions::isProtectedFromRemoval(StringFunctions::fromCp1252(expanded));
}

bool FileCleaner::registerTree(const YRNFileName& name)
{
    if (!isRemovableTree(name))
        return false;
    m_trees.push_back(name);
    return true;
}

bool FileCleaner::registerTree(const QString& path)
{
    return registerTree(fileNameOf(path));
}

bool FileCleaner::deleteTreeOrRegister(const YRNFileName& name)
{
    if (!isRemovableTree(name))
        return false;
    // True only means that the tree was accepted; it may still be waiting in the list.
    if (!deleteTree(name))
        m_trees.push_back(name);
    return true;
}

bool FileCleaner::deleteTreeOrRegister(const QString& path)
{
    return deleteTreeOrRegister(fileNameOf(path));
}

quint32 FileCleaner::cleanUp()
{
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        const YRNFileName name = *entry;
        if (deleteEntry(name))
            entry = m_entries.erase(entry);
        else
            ++entry;
    }
    for (auto tree = m_trees.begin(); tree != m_trees.end();) {
        const YRNFileName name = *tree;
        if (deleteTree(name))
            tree = m_trees.erase(tree);
        else
            ++tree;
    }
    return quint32(m_entries.size() + m_trees.size());
}

bool FileCleaner::deleteEntry(const YRNFileName& name)
{
    // A path that is already gone counts as deleted, so its entry does not wait forever.
    if (!name.exists(false))
        return true;
    const std::string path = name.asString();
    if (name.isDir())
        CrossPlatformApi::removeDirectory(path);
    else
        CrossPlatformApi::deleteFile(path);
    // Looks at the path again instead of using the results of the calls: a directory that still
    // has content remains, so the answer is false.
    return !name.exists(false);
}

bool FileCleaner::deleteTree(const YRNFileName& name)
{
    return FileFunctions::removeDirectoryRecursive(FilePathParts(StringFunctions::fromCp1252(name.asString())));
}

namespace FileFunctions {

QString writeTempFile(const char* bytes, size_t length, bool registerFile)
{
    // The name is taken by creating the file, so a failed write leaves only our own file behind.
    const QString path = tempFilePath();
    // Without a path no file was created, so there is nothing to register.
    if (path.isEmpty())
        return QString();
    const bool written = writeFile(path, QByteArray(bytes, qsizetype(length)));
    // After a failed write the file that tempFilePath created is still there, and the caller gets
    // no path to delete it by; it is therefore registered even without the flag.
    if (!written || registerFile)
        FileCleaner::instance().registerPath(path);
    return written ? path : QString();
}

QString writeTempFile(const std::string& bytes, bool registerFile)
{
    return writeTempFile(bytes.data(), bytes.size(), registerFile);
}

} // namespace FileFunctions
