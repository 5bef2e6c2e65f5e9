/*
 * Stores directory symbols and replaces them in paths by recursive expansion. Names are folded to
 * upper case on the way in and on every lookup, so the map needs no special comparison. The public
 * methods take the shared mutex, shared for reading and exclusive for writing, while lookUp and
 * expandInto rely on a lock their caller already holds. The base directory is kept apart from the
 * map but is found through the same lookUp, so expansion treats it like any other symbol.
 */
#include "yrnfileenvironment.h"

#include "yrnplatform.h"

#include <mutex>

namespace {

// Deeper nesting than any configuration uses; together with the length bound it keeps a
// symbol that refers to itself, or a table that doubles at every level, from running away.
constexpr int maximumDepth = 32;
// Counted in bytes and checked at every level of the recursion, so no intermediate value can grow
// far beyond it.
constexpr size_t maximumExpandedLength = 32768;

std::string symbolKey(const std::string& name)
{
    std::string key = name;
    for (char& character : key) {
        if (character >= 'a' && character <= 'z')
            character = char(character - 'a' + 'A');
    }
    return key;
}

// Decides both which names setSymbol accepts and which bracketed texts expandInto treats as
// symbols. The two must agree, or a stored symbol could not be reached from a path.
bool isSymbolName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char character : name) {
        const bool letterOrDigit = (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z')
            || (character >= '0' && character <= '9');
        if (!letterOrDigit && character != '_')
            return false;
    }
    return true;
}

} // namespace

YRNFileEnvironment::YRNFileEnvironment(const YRNFileEnvironment& other)
{
    // Only the source needs a lock, because no other thread can know the object under construction
    // yet.
    std::shared_lock lock(other.m_mutex);
    m_baseDirectory = other.m_baseDirectory;
    m_symbols = other.m_symbols;
}

YRNFileEnvironment& YRNFileEnvironment::operator=(const YRNFileEnvironment& other)
{
    if (this == &other)
        return *this;
    // The values go through locals so that the two locks are never held together. With both held,
    // one thread assigning a to b and another assigning b to a could wait for each other forever.
    std::string baseDirectory;
    std::map<std::string, std::string> symbols;
    {
        std::shared_lock lock(other.m_mutex);
        baseDirectory = other.m_baseDirectory;
        symbols = other.m_symbols;
    }
    std::unique_lock lock(m_mutex);
    m_baseDirectory = std::move(baseDirectory);
    m_symbols = std::move(symbols);
    return *this;
}

const char* YRNFileEnvironment::baseDirectorySymbol()
{
    return "SYS_BASEDIR";
}

bool YRNFileEnvironment::setBaseDir(const std::string& directory)
{
    std::unique_lock lock(m_mutex);
    m_baseDirectory = directory;
    return !directory.empty();
}

std::string YRNFileEnvironment::getBaseDir() const
{
    std::shared_lock lock(m_mutex);
    return m_baseDirectory;
}

void YRNFileEnvironment::setSymbol(const std::string& name, const std::string& value)
{
    // An invalid name is dropped without notice to the caller; hasSymbol tells whether the symbol
    // exists afterwards.
    if (!isSymbolName(name))
        return;
    std::unique_lock lock(m_mutex);
    m_symbols[symbolKey(name)] = value;
}

std::string YRNFileEnvironment::getSymbol(const std::string& name) const
{
    std::shared_lock lock(m_mutex);
    std::string value;
    lookUp(symbolKey(name), value);
    return value;
}

bool YRNFileEnvironment::hasSymbol(const std::string& name) const
{
    std::shared_lock lock(m_mutex);
    std::string value;
    return lookUp(symbolKey(name), value);
}

std::vector<std::string> YRNFileEnvironment::symbolNames() const
{
    std::shared_lock lock(m_mutex);
    std::vector<std::string> names;
    names.reserve(m_symbols.size() + 1);
    if (!m_baseDirectory.empty())
        names.emplace_back(baseDirectorySymbol());
    for (const auto& symbol : m_symbols)
        names.push_back(symbol.first);
    return names;
}

bool YRNFileEnvironment::expand(const std::string& text, std::string& result) const
{
    // One shared lock covers the whole recursion, so all symbols come from the same state of the
    // table. Code called below must not use the public methods that lock, since a thread may not
    // lock a std::shared_mutex it already holds.
    std::shared_lock lock(m_mutex);
    result.clear();
    std::string activeNames;
    if (expandInto(text, result, activeNames, 0))
        return true;
    result.clear();
    return false;
}

std::string YRNFileEnvironment::expandString(const std::string& text) const
{
    std::string result;
    expand(text, result);
    return result;
}

std::string YRNFileEnvironment::asString() const
{
    // The base directory may hold symbols itself. One that names "<SYS_BASEDIR>" is a loop and
    // gives an empty text.
    return expandString(getBaseDir());
}

bool YRNFileEnvironment::isDir() const
{
    return YRNPlatform::isDirectory(asString());
}

// The caller must hold m_mutex and pass a key already folded by symbolKey. The base directory is
// answered before the map is searched, so a map entry of that name has no effect here.
bool YRNFileEnvironment::lookUp(const std::string& key, std::string& value) const
{
    if (key == baseDirectorySymbol()) {
        value = m_baseDirectory;
        return !m_baseDirectory.empty();
    }
    const auto found = m_symbols.find(key);
    if (found == m_symbols.end())
        return false;
    value = found->second;
    return true;
}

// activeNames holds "|NAME|" for every symbol being expanded on the way down, so a symbol
// met again inside its own value is recognised as a loop.
bool YRNFileEnvironment::expandInto(
    const std::string& text, std::string& result, std::string& activeNames, int depth) const
{
    if (depth > maximumDepth)
        return false;
    size_t position = 0;
    while (position < text.size()) {
        if (result.size() > maximumExpandedLength)
            return false;
        // Without a closing bracket the name stays empty, which isSymbolName refuses, so the "<"
        // is copied as ordinary text.
        const size_t closing = text[position] == '<' ? text.find('>', position + 1) : std::string::npos;
        const std::string name
            = closing == std::string::npos ? std::string() : text.substr(position + 1, closing - position - 1);
        // Only one character is copied before looking again. In "<a<B>" the first "<" is taken
        // literally because "a<B" is no symbol name, and "<B>" is still found and expanded.
        if (!isSymbolName(name)) {
            result += text[position];
            ++position;
            continue;
        }
        const std::string key = symbolKey(name);
        // The bars keep a name from matching part of another: "|A|" does not occur in "|AB|", and
        // no symbol name can contain a bar.
        const std::string marker = "|" + key + "|";
        if (activeNames.find(marker) != std::string::npos)
            return false;
        std::string value;
        if (!lookUp(key, value))
            return false;
        activeNames += marker;
        std::string expanded;
        if (!expandInto(value, expanded, activeNames, depth + 1))
            return false;
        // Taking the marker off again allows a symbol to occur twice side by side, as in "<A><A>";
        // only nesting within itself is a loop. The failing returns can skip this because expand
        // then discards activeNames.
        activeNames.resize(activeNames.size() - marker.size());
        result += expanded;
        position = closing + 1;
        // "<BASE>/x" with a base that already ends with a separator gives one separator.
        if (!expanded.empty() && YRNPlatform::isSeparator(expanded.back()) && position < text.size()
            && YRNPlatform::isSeparator(text[position]))
            ++position;
    }
    // The check in the loop runs before each append, so the last append is tested here.
    return result.size() <= maximumExpandedLength;
}
