#pragma once

#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

// The symbol table of directory symbols, together with the base directory.
//
// Paths name a symbol in angle brackets ("<COMMONSETTINGS>/x.ini"); a symbol's value may hold
// further symbols, which are expanded in turn. "<SYS_BASEDIR>" always names the base directory.
// Symbol names are compared without regard to case. Every text is 8-bit code page 1252.
// All members may be called from any thread.
class YRNFileEnvironment
{
public:
    YRNFileEnvironment() = default;
    YRNFileEnvironment(const YRNFileEnvironment& other);
    YRNFileEnvironment& operator=(const YRNFileEnvironment& other);

    // The name under which paths reach the base directory.
    static const char* baseDirectorySymbol();

    // Answers false for an empty directory, which leaves "<SYS_BASEDIR>" undefined.
    bool setBaseDir(const std::string& directory);
    std::string getBaseDir() const;

    // Defines or replaces a symbol; the name comes without brackets. An empty value is stored
    // as it is (the symbol then expands to nothing).
    void setSymbol(const std::string& name, const std::string& value);
    // The value as it was set (not expanded); empty for an undefined symbol.
    std::string getSymbol(const std::string& name) const;
    bool hasSymbol(const std::string& name) const;
    // The names of all symbols defined now (upper case), with the base directory's name when it is set.
    std::vector<std::string> symbolNames() const;

    // Expands every symbol of the text. Answers false, result empty, when a symbol is undefined,
    // refers to itself (directly or through others), or the expansion grows beyond any path length.
    bool expand(const std::string& text, std::string& result) const;
    // The expanded text, empty on failure.
    std::string expandString(const std::string& text) const;

    // The environment as the file name of its base directory.
    std::string asString() const;
    bool isDir() const;

private:
    bool expandInto(const std::string& text, std::string& result, std::string& activeNames, int depth) const;
    bool lookUp(const std::string& key, std::string& value) const;

    mutable std::shared_mutex m_mutex;
    std::string m_baseDirectory;
    std::map<std::string, std::string> m_symbols;
};
