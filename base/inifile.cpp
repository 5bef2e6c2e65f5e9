/*
 * Keeps an ini file as sorted maps in memory and writes it back as a whole. Loading decodes the
 * bytes, parses them line by line and stores the pairs; writing serializes the maps again, so
 * comments and lines without a key are gone after the next write. Reading a value, setting one and
 * removing first compare the file's stamp with that of the last load and read the file again if it
 * differs. The mutex is recursive because locked methods call others that lock it again.
 */
#include "inifile.h"

#include "filefunctions.h"
#include "stringfunctions.h"

#include <QFile>
#include <QMutexLocker>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextCodec>
#include <QTextStream>

#include <sys/stat.h>

namespace {

// Keys and values are trimmed by the same call when a line is read and when setString stores them,
// so both ways lead to the same name.
QString trimBlanks(const QString& text)
{
    return StringFunctions::trimChar(text, QLatin1Char(' '), 2);
}

QString withoutTrailing(QString text, const QString& characters)
{
    qsizetype end = text.size();
    while (end > 0 && characters.contains(text.at(end - 1)))
        --end;
    text.truncate(end);
    return text;
}

// Every character, a NUL in a value included: a value is written back as it was read.
QByteArray encode(const QString& text)
{
    // Composing first lets a letter followed by a combining mark fit the code page: "a" with
    // U+0308 becomes the single character "ä", which code page 1252 has.
    return StringFunctions::toCp1252Bytes(text.normalized(QString::NormalizationForm_C));
}

// Code page 1252 unless the bytes begin with a Unicode byte-order mark.
QString decodeFileContent(const QByteArray& bytes)
{
    // The encoding found here is not remembered: serialize writes code page 1252 without a mark.
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (encoding) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    return StringFunctions::cp1252Codec()->toUnicode(bytes);
}

bool hasLineBreak(const QString& text)
{
    // One entry is one line on disk, so a break inside a name or value would read back as two
    // lines.
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

bool hasNul(const QString& text)
{
    return text.contains(QChar(u'\0'));
}

} // namespace

IniFile::IniFile() = default;

IniFile::IniFile(const QString& path, bool keepSemicolons)
    : m_keepSemicolons(keepSemicolons)
{
    setPath(path);
}

IniFile::~IniFile() = default;

void IniFile::setPath(const QString& path)
{
    // Held across the change of path and the load, so no other thread sees the new path with the
    // old content.
    QMutexLocker locker(&m_mutex);
    m_path = path;
    load();
}

QString IniFile::path() const
{
    QMutexLocker locker(&m_mutex);
    return m_path;
}

bool IniFile::exists() const
{
    QMutexLocker locker(&m_mutex);
    return m_exists;
}

QString IniFile::getString(const QString& section, const QString& key, const QString& defaultValue)
{
    QMutexLocker locker(&m_mutex);
    reloadIfNewer();
    const auto sectionIt = m_sections.find(section);
    if (sectionIt == m_sections.end())
        return defaultValue;
    const auto keyIt = sectionIt->second.find(key);
    // An entry with an empty value gives the default as well; hasKey tells it apart from a missing
    // one.
    if (keyIt == sectionIt->second.end() || keyIt->second.isEmpty())
        return defaultValue;
    return keyIt->second;
}

int IniFile::getInt(const QString& section, const QString& key, int defaultValue)
{
    const QString text = getString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // The whole text must be a decimal number in range: "12" gives 12, while "12x", "0x10" and
    // "3000000000" give the default.
    return ok ? value : defaultValue;
}

unsigned int IniFile::getUInt(const QString& section, const QString& key, unsigned int defaultValue)
{
    const QString text = getString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    const unsigned int value = text.toUInt(&ok, 10);
    // A negative number such as "-1" does not convert and gives the default.
    return ok ? value : defaultValue;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    if (section.isEmpty() || key.isEmpty())
        return false;
    QMutexLocker locker(&m_mutex);
    const auto sectionIt = m_sections.find(section);
    return sectionIt != m_sections.end() && sectionIt->second.count(key) > 0;
}

std::optional<IniFile::KeyMap> IniFile::findSection(const QString& section) const
{
    QMutexLocker locker(&m_mutex);
    const auto sectionIt = m_sections.find(section);
    if (sectionIt == m_sections.end())
        return std::nullopt;
    // A copy, so the caller can go through it without the lock while other threads change the
    // document.
    return sectionIt->second;
}

QStringList IniFile::sectionNames() const
{
    QMutexLocker locker(&m_mutex);
    QStringList names;
    for (const auto& entry : m_sections)
        names.append(entry.first);
    return names;
}

bool IniFile::setString(const QString& section, const QString& key, const QString& value)
{
    if (!isStorable(section, key, value))
        return false;
    QMutexLocker locker(&m_mutex);
    // Before the change, so that the write below keeps what another process has put into the file
    // since the last load.
    reloadIfNewer();
    if (key.isNull()) {
        // Only the keys go: the section's header and its lines kept aside are still written.
        const auto sectionIt = m_sections.find(section);
        if (sectionIt != m_sections.end())
            sectionIt->second.clear();
    } else {
        store(section, trimBlanks(key), trimBlanks(value));
    }
    return flush(true);
}

bool IniFile::setInt(const QString& section, const QString& key, int value)
{
    return setString(section, key, QString::number(value));
}

bool IniFile::removeKey(const QString& section, const QString& key)
{
    QMutexLocker locker(&m_mutex);
    // Another process may have written the file since it was read: remove from its latest state.
    reloadIfNewer();
    const auto sectionIt = m_sections.find(section);
    if (sectionIt == m_sections.end())
        return true;
    if (sectionIt->second.erase(key) == 0)
        return true;
    return flush(true);
}

bool IniFile::removeSection(const QString& section)
{
    QMutexLocker locker(&m_mutex);
    reloadIfNewer();
    if (m_sections.erase(section) == 0)
        return true;
    // Lines left here would come back as soon as a section of this name is created again.
    m_asideLines.erase(section);
    return flush(true);
}

void IniFile::clear()
{
    QMutexLocker locker(&m_mutex);
    clearContent();
}

// Does not lock; its callers hold the mutex already. Path, stamp and the unreadable mark stay as
// they are.
void IniFile::clearContent()
{
    m_sections.clear();
    m_asideLines.clear();
    m_asideSections.clear();
}

bool IniFile::saveAs(const QString& path)
{
    QMutexLocker locker(&m_mutex);
    // The mark belongs to the file at the old path. With the same path it stays, and flush goes on
    // refusing to replace that file.
    if (path != m_path)
        m_unreadable = false;
    m_path = path;
    return flush(true);
}

bool IniFile::flush(bool force)
{
    if (!force)
        return true;
    QMutexLocker locker(&m_mutex);
    // A document without a path lives in memory only, so there is nothing that could fail.
    if (m_path.isEmpty())
        return true;
    // Every settings file holds more than the one change: never replace a file whose content is unknown.
    if (m_unreadable)
        return false;
    // Written beside the file and renamed over it: a crash or a full disk leaves the old or the new file,
    // and a failed write leaves the change in memory for the next one.
    return FileFunctions::writeFile(m_path, serialize());
}

QString IniFile::toString() const
{
    QMutexLocker locker(&m_mutex);
    // Taking the way through the bytes shows characters as the file would hold them, after
    // composing and conversion to the code page.
    return StringFunctions::cp1252Codec()->toUnicode(serialize());
}

void IniFile::loadFromString(const QString& text)
{
    QMutexLocker locker(&m_mutex);
    clearContent();
    parse(text);
}

void IniFile::load()
{
    // Emptied first, so a load that fails leaves an empty document and not the content of an
    // earlier file.
    clearContent();
    m_unreadable = false;
    if (m_path.isEmpty())
        return;
    m_exists = QFile::exists(m_path);
    if (!m_exists)
        return;
    // Assumed until the parse is done: each early return below leaves the mark set, and flush then
    // writes nothing.
    m_unreadable = true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The stamp of the file that is actually read: a file replaced while it is read is loaded again.
    struct stat status
    { };
    if (::fstat(file.handle(), &status) != 0)
        return;
    const FileStamp stamp = stampOf(status);
    if (stamp.size > maximumFileSize)
        return;
    parse(decodeFileContent(file.readAll()));
    // Stored only after a complete read. After a failure the older stamp remains, and a file that
    // differs from it is tried again at the next access.
    m_lastLoad = stamp;
    m_unreadable = false;
}

void IniFile::reloadIfNewer()
{
    if (m_path.isEmpty())
        return;
    // Our own writes change the stamp too, so the first access after a write reads the file again.
    const std::optional<FileStamp> current = stampOfPath(m_path);
    if (!current) {
        // Gone: there is nothing left on disk that a write could replace.
        m_unreadable = false;
        return;
    }
    // Any change counts, not only a later time: a file put back from a backup is read as well.
    if (!m_lastLoad || *m_lastLoad != *current)
        load();
}

std::optional<IniFile::FileStamp> IniFile::stampOfPath(const QString& path)
{
    struct stat status
    { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return stampOf(status);
}

IniFile::FileStamp IniFile::stampOf(const struct stat& status)
{
    // Time and size alone could agree for two files; device and inode also reveal one that was
    // renamed into place. The cast comes before the multiplication so that it is done in 64 bits:
    // 2 s and 5 ns give 2000000005.
    return FileStamp { qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, qint64(status.st_size),
        std::uint64_t(status.st_dev), std::uint64_t(status.st_ino) };
}

// Narrows the range from start to end step by step and reports the value as positions in the given
// line. In "Key = abc ;x" the comment at 10 and the blank before it bring the end to 9; the "=" at
// 4 puts the value start at 5, and skipping the blank moves it to 6, so the value is "abc".
IniFile::Line IniFile::parseLine(const QString& line, bool keepSemicolons)
{
    Line result;
    qsizetype start = 0;
    while (start < line.size() && line.at(start).isSpace())
        ++start;
    qsizetype end = line.size();
    while (end > start && line.at(end - 1).isSpace())
        --end;
    if (!keepSemicolons) {
        const qsizetype comment = line.indexOf(QLatin1Char(';'), start);
        if (comment >= 0 && comment < end)
            end = comment;
    }
    // Cutting off a comment can expose blanks that stood before the ";".
    while (end > start && (line.at(end - 1) == QLatin1Char(' ') || line.at(end - 1) == QLatin1Char('\t')))
        --end;
    // Blank lines and lines holding only a comment end here as Empty.
    if (end == start)
        return result;
    const QStringView content = QStringView(line).mid(start, end - start);
    if (content.startsWith(QLatin1Char('['))) {
        // The first "]" closes the name, and text after it is ignored: "[A] x" is section "A".
        const qsizetype close = content.indexOf(QLatin1Char(']'));
        if (close > 0) {
            result.kind = Line::Section;
            result.name = content.mid(1, close - 1).toString();
            return result;
        }
    }
    // Only the first "=" divides, so a value may contain more: "a=b=c" is key "a" with value
    // "b=c". A line beginning with "=" has no name and counts as Other.
    const qsizetype equals = content.indexOf(QLatin1Char('='));
    if (equals <= 0) {
        result.kind = Line::Other;
        return result;
    }
    result.kind = Line::Entry;
    result.name = trimBlanks(content.left(equals).toString());
    result.valueStart = start + equals + 1;
    result.valueEnd = end;
    while (result.valueEnd > result.valueStart && line.at(result.valueEnd - 1) == QLatin1Char('\r'))
        --result.valueEnd;
    while (result.valueEnd > result.valueStart && line.at(result.valueEnd - 1) == QLatin1Char(' '))
        --result.valueEnd;
    while (result.valueStart < result.valueEnd && line.at(result.valueStart) == QLatin1Char(' '))
        ++result.valueStart;
    return result;
}

void IniFile::parse(const QString& text)
{
    QString section;
    // The current section header held a NUL: it and its lines are kept aside.
    bool sectionAside = false;
    QString content = text;
    QTextStream stream(&content, QIODevice::ReadOnly);
    while (!stream.atEnd()) {
        // readLine takes off "\n" or "\r\n"; this removes further carriage returns, as in a line
        // ending "\r\r\n".
        const QString rawLine = withoutTrailing(stream.readLine(), QStringLiteral("\r"));
        const Line line = parseLine(rawLine, m_keepSemicolons);
        if (line.kind == Line::Empty)
            continue;
        if (line.kind == Line::Section) {
            section = line.name;
            sectionAside = hasNul(section);
            if (sectionAside)
                m_asideSections.append(rawLine);
            continue;
        }
        // Comes before the entry check, so lines without "=" under such a header are kept too.
        if (sectionAside) {
            m_asideSections.append(rawLine);
            continue;
        }
        if (line.kind != Line::Entry)
            continue;
        if (hasNul(line.name)) {
            // serialize finds lines kept aside through their section, so the section must exist
            // even if it has no readable key.
            m_sections.try_emplace(section);
            m_asideLines[section].append(rawLine);
            continue;
        }
        store(section, line.name, rawLine.mid(line.valueStart, line.valueEnd - line.valueStart));
    }
}

// A section that occurs twice in the file becomes one: the keys of both blocks are merged, and for
// a repeated key the last value counts.
void IniFile::store(const QString& section, const QString& key, const QString& value)
{
    // The first spelling of a name stays; a later one that differs only in case assigns the value.
    KeyMap& keys = m_sections.try_emplace(section).first->second;
    keys.insert_or_assign(key, value);
}

QByteArray IniFile::serialize() const
{
    QByteArray content;
    // Sections and keys come out in the order of the maps, not as they stood in the file. Entries
    // read before the first header belong to the section without a name, written as "[]".
    for (const auto& [section, keys] : m_sections) {
        content += '[';
        content += encode(section);
        content += "]\r\n";
        for (const auto& [key, value] : keys) {
            content += encode(key);
            content += '=';
            content += encode(value);
            content += "\r\n";
        }
        // Byte for byte as read, NUL characters included.
        if (const auto aside = m_asideLines.find(section); aside != m_asideLines.end()) {
            for (const QString& line : aside->second)
                content += StringFunctions::toCp1252Bytes(line) + "\r\n";
        }
        content += "\r\n";
    }
    // Each group starts with its own header, so on the next read these lines are kept aside again
    // and join no section above.
    for (const QString& line : m_asideSections)
        content += StringFunctions::toCp1252Bytes(line) + "\r\n";
    return content;
}

bool IniFile::isStorable(const QString& section, const QString& key, const QString& value)
{
    if (hasLineBreak(section) || hasNul(section) || section.contains(QLatin1Char(']')))
        return false;
    // A null key asks setString to empty the section, so key and value play no part.
    if (key.isNull())
        return true;
    // A NUL in the value is allowed, since parse sets aside only lines whose name holds one.
    if (hasLineBreak(key) || hasNul(key) || hasLineBreak(value) || key.contains(QLatin1Char('=')))
        return false;
    // A key such as "[Other]" would read back as a section header.
    const QString trimmedKey = trimBlanks(key);
    return !(trimmedKey.startsWith(QLatin1Char('[')) && trimmedKey.contains(QLatin1Char(']')));
}
