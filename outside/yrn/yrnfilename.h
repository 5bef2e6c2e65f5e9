#pragma once

#include <string>

class YRNFileEnvironment;

// A path that may hold directory symbols in angle brackets, as 8-bit code page 1252 text.
// The symbols are expanded through the process-wide file environment when the path is read.
// An undefined symbol makes the expanded forms empty.
class YRNFileName
{
public:
    YRNFileName() = default;
    // Path type 0 is an ordinary path, the only type there is.
    explicit YRNFileName(const std::string& path, int pathType = 0);

    // The environment whose symbols every file name expands.
    static YRNFileEnvironment& getGlobalFileEnvironment();
    // The text with "/" appended when it ends with neither "/" nor "\"; an empty text stays empty.
    static std::string addTrailingDirSeparator(const std::string& text);
    // Whether the text is an absolute path: it starts with "/" or "\", or holds a drive colon
    // at index 1 ("C:\...").
    static bool isAbsolute(const std::string& text);

    void setFullPath(const std::string& path);
    // The path as it was set, symbols not expanded.
    std::string rawPath() const;
    bool isEmpty() const;

    // The path with its symbols expanded; empty when a symbol is undefined.
    std::string asString() const;
    // The expanded path in the 8-bit encoding of the base library's file calls, which is code
    // page 1252 on every platform of this system; empty when a symbol is undefined.
    std::string asPlatformEncodedString() const;
    // The expanded path, a relative one completed with the base directory (the current
    // directory when no base directory is set); empty when a symbol is undefined.
    std::string getFullPath() const;

    // Replaces the path by its full path (see getFullPath). The flag is accepted for the callers
    // that pass it and changes nothing. Answers false, path unchanged, when a symbol is undefined.
    bool makeAbsPath(bool flag = false);
    // Replaces the path by its part below the base directory given (symbols allowed in both).
    // Answers false, path unchanged, when the path does not lie in the base or cannot be expanded.
    bool makeRelPath(const std::string& base);
    // Replaces the path by its stored form: the directory symbol whose folder is the longest one
    // holding the path, followed by the rest ("<MYDOCUMENTS>/x.est"). Drive and file-system roots
    // count as no folder. Answers false, path unchanged, when no symbol's folder holds the path or
    // the path cannot be expanded.
    bool makeRelPath();

    // Whether the expanded path names an existing file or directory (one trailing separator is
    // ignored). The flag is accepted for the callers that pass it and changes nothing.
    bool exists(bool flag = false) const;
    bool isDir() const;

private:
    std::string m_path;
};
