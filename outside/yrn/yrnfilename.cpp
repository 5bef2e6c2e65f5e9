/*
 * Keeps a path in its unexpanded form and resolves its symbols through one shared environment each
 * time it is asked for. A later change of a symbol therefore shows in every existing file name.
 * The conversions to absolute or symbol form compute the new text completely before they assign
 * m_path, which is how a failure leaves the path as it was. An empty expansion serves as the sign
 * of failure throughout.
 */
#include "yrnfilename.h"

#include "yrnfileenvironment.h"
#include "yrnplatform.h"

#include <QDir>

YRNFileName::YRNFileName(const std::string& path, int /*pathType*/)
    : m_path(path)
{ }

YRNFileEnvironment& YRNFileName::getGlobalFileEnvironment()
{
    // Created on the first call, so it is ready even when static objects of other files use it
    // during start-up.
    static YRNFileEnvironment environment;
    return environment;
}

std::string YRNFileName::addTrailingDirSeparator(const std::string& text)
{
    if (text.empty() || YRNPlatform::isSeparator(text.back()))
        return text;
    return text + "/";
}

bool YRNFileName::isAbsolute(const std::string& text)
{
    if (text.empty())
        return false;
    return YRNPlatform::isSeparator(text.front()) || (text.size() > 1 && text[1] == ':');
}

void YRNFileName::setFullPath(const std::string& path)
{
    m_path = path;
}

std::string YRNFileName::rawPath() const
{
    return m_path;
}

bool YRNFileName::isEmpty() const
{
    return m_path.empty();
}

std::string YRNFileName::asString() const
{
    return getGlobalFileEnvironment().expandString(m_path);
}

std::string YRNFileName::asPlatformEncodedString() const
{
    return asString();
}

std::string YRNFileName::getFullPath() const
{
    const YRNFileEnvironment& environment = getGlobalFileEnvironment();
    std::string expanded;
    // A failed expansion leaves the text empty, so this return covers failure, an empty path and a
    // path that needs no base.
    if (!environment.expand(m_path, expanded) || expanded.empty() || isAbsolute(expanded))
        return expanded;
    std::string base = environment.asString();
    if (base.empty())
        base = YRNPlatform::encode(QDir::currentPath());
    // A base that is still relative, such as "data", cannot complete the path, so the answer is
    // empty.
    if (!isAbsolute(base))
        return {};
    return addTrailingDirSeparator(base) + expanded;
}

bool YRNFileName::makeAbsPath(bool /*flag*/)
{
    const std::string fullPath = getFullPath();
    // An empty path stays empty and counts as success. A path whose symbols expand to nothing is
    // refused like one with an undefined symbol.
    if (fullPath.empty() && !m_path.empty())
        return false;
    m_path = fullPath;
    return true;
}

bool YRNFileName::makeRelPath(const std::string& base)
{
    const YRNFileEnvironment& environment = getGlobalFileEnvironment();
    std::string path;
    std::string expandedBase;
    if (!environment.expand(m_path, path) || !environment.expand(base, expandedBase) || expandedBase.empty())
        return false;
    // Trimming makes "C:/data/" and "C:/data" the same base; the last character stays so that "/"
    // remains usable.
    while (expandedBase.size() > 1 && YRNPlatform::isSeparator(expandedBase.back()))
        expandedBase.pop_back();
    // The comparison is by bytes, so a difference in case or between "/" and "\" means the path is
    // not in the base.
    if (path.compare(0, expandedBase.size(), expandedBase) != 0)
        return false;
    if (path.size() == expandedBase.size()) {
        m_path.clear();
        return true;
    }
    // A base of "/" already ends with its separator.
    size_t start = expandedBase.size();
    if (!YRNPlatform::isSeparator(expandedBase.back())) {
        // Keeps "C:/database/x" out of the base "C:/data": the character at index 7 is "b", no
        // separator. For "C:/data/x.ini" it is "/", and "x.ini" remains.
        if (!YRNPlatform::isSeparator(path[start]))
            return false;
        ++start;
    }
    m_path = path.substr(start);
    return true;
}

bool YRNFileName::makeRelPath()
{
    const YRNFileEnvironment& environment = getGlobalFileEnvironment();
    std::string path;
    if (!environment.expand(m_path, path) || !isAbsolute(path))
        return false;

    // The longest folder wins. With one symbol for "C:/data" and FORMS for "C:/data/forms", the
    // path "C:/data/forms/x" matches lengths 7 and 13 and becomes "<FORMS>/x". Among equal folders
    // the first name listed stays, and symbolNames lists the base directory first.
    std::string bestName;
    size_t bestLength = 0;
    for (const std::string& name : environment.symbolNames()) {
        std::string folder;
        if (!environment.expand("<" + name + ">", folder) || !isAbsolute(folder))
            continue;
        while (!folder.empty() && YRNPlatform::isSeparator(folder.back()))
            folder.pop_back();
        // "/" and "C:" would claim every path.
        if (folder.size() <= 2 || folder.size() <= bestLength)
            continue;
        if (path.compare(0, folder.size(), folder) != 0)
            continue;
        if (path.size() > folder.size() && !YRNPlatform::isSeparator(path[folder.size()]))
            continue;
        bestName = name;
        bestLength = folder.size();
    }
    if (bestName.empty())
        return false;
    // The folder length was taken without trailing separators, so the rest is empty or begins with
    // its own separator.
    m_path = "<" + bestName + ">" + path.substr(bestLength);
    return true;
}

bool YRNFileName::exists(bool /*flag*/) const
{
    return YRNPlatform::exists(asString());
}

bool YRNFileName::isDir() const
{
    return YRNPlatform::isDirectory(asString());
}
