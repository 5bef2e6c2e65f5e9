/*
 * Keeps an ini file in memory as a list of lines without their line ends, filled once by the
 * constructor. Lookups and changes work on that list: findSection gives the range of lines that
 * belongs to a section, and its callers scan that range, passing over blank lines and comments. A
 * write edits the list and then puts the whole of it back into the file, so that comments, order
 * and untouched lines survive.
 */
#include "privateprofilefile.h"

#include "filefunctions.h"
#include "stringfunctions.h"

#include <QFile>

PrivateProfileFile::PrivateProfileFile(const QString& path)
    : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    m_readable = true;
    // A single CR LF decides the line end of the whole file when it is written back; a file that
    // is new gets LF.
    m_crLf = content.contains("\r\n");
    m_lines = content.split('\n');
    // A final line end leaves an empty piece after the split ("a\nb\n" gives "a", "b" and "");
    // kept, it would add a blank line with each write.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    for (QByteArray& line : m_lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
}

bool PrivateProfileFile::isReadable() const
{
    return m_readable;
}

// The result is left as it was when the answer is false. A line without "=" counts as a key with
// an empty value.
bool PrivateProfileFile::value(const std::string& section, const std::string& key, std::string& result) const
{
    int end = 0;
    const int header = findSection(section, end);
    if (header < 0)
        return false;
    for (int index = header + 1; index < end; ++index) {
        const QByteArray line = trimmed(m_lines.at(index));
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        const qsizetype equals = line.indexOf('=');
        const QByteArray name = trimmed(equals < 0 ? line : line.left(equals));
        if (!sameName(name, key))
            continue;
        QByteArray text = equals < 0 ? QByteArray() : trimmed(line.mid(equals + 1));
        // The size test keeps a lone quote from being taken as its own partner. Blanks inside the
        // quotes stay, as the trimming came before.
        if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
            text = text.mid(1, text.size() - 2);
        result = text.toStdString();
        return true;
    }
    return false;
}

// A section that occurs twice is listed twice, though lookups by name reach only the first.
std::vector<std::string> PrivateProfileFile::sectionNames() const
{
    std::vector<std::string> names;
    for (const QByteArray& line : m_lines) {
        QByteArray name;
        if (isHeader(trimmed(line), name))
            names.push_back(name.toStdString());
    }
    return names;
}

// Appends to the entries without clearing them. Values keep their quotes here, unlike in value().
bool PrivateProfileFile::section(const std::string& name, std::vector<std::string>& entries) const
{
    int end = 0;
    const int header = findSection(name, end);
    if (header < 0)
        return false;
    for (int index = header + 1; index < end; ++index) {
        const QByteArray line = trimmed(m_lines.at(index));
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            entries.push_back(line.toStdString());
        else
            entries.push_back((trimmed(line.left(equals)) + '=' + trimmed(line.mid(equals + 1))).toStdString());
    }
    return true;
}

bool PrivateProfileFile::write(const char* section, const char* key, const char* value)
{
    if (!section)
        return false;
    int end = 0;
    const int header = findSection(section, end);
    if (!key) {
        if (header >= 0)
            m_lines.erase(m_lines.begin() + header, m_lines.begin() + end);
    } else {
        const QByteArray newLine = QByteArray(key) + '=' + QByteArray(value ? value : "");
        int keyLine = -1;
        // The last line that is not blank, comments included: a new key goes right after it and so
        // before the blank lines that part the section from the next. With the header at 0, "a=1"
        // at 1 and a blank line at 2, the key is inserted at 2.
        int lastContent = header;
        for (int index = header + 1; header >= 0 && index < end; ++index) {
            const QByteArray line = trimmed(m_lines.at(index));
            if (line.isEmpty())
                continue;
            lastContent = index;
            if (line.startsWith(';'))
                continue;
            const qsizetype equals = line.indexOf('=');
            if (sameName(trimmed(equals < 0 ? line : line.left(equals)), key)) {
                keyLine = index;
                break;
            }
        }
        if (keyLine >= 0) {
            if (value)
                m_lines[keyLine] = newLine;
            else
                m_lines.removeAt(keyLine);
        } else if (value && header >= 0) {
            m_lines.insert(lastContent + 1, newLine);
        } else if (value) {
            if (!m_lines.isEmpty() && !trimmed(m_lines.last()).isEmpty())
                m_lines.append(QByteArray());
            m_lines.append('[' + QByteArray(section) + ']');
            m_lines.append(newLine);
        }
    }
    const QByteArray lineEnd = m_crLf ? QByteArray("\r\n") : QByteArray("\n");
    QByteArray content;
    for (const QByteArray& line : std::as_const(m_lines)) {
        content += line;
        content += lineEnd;
    }
    return FileFunctions::writeFile(m_path, content);
}

// The section ends at the next header, whatever its name, so a repeated section is not merged into
// the first. With headers at 0 and 4, the first gives 0 and end 4; the last section ends at the
// number of lines.
int PrivateProfileFile::findSection(const std::string& name, int& end) const
{
    int header = -1;
    for (int index = 0; index < m_lines.size(); ++index) {
        QByteArray found;
        if (!isHeader(trimmed(m_lines.at(index)), found))
            continue;
        if (header >= 0) {
            end = index;
            return header;
        }
        if (sameName(found, name))
            header = index;
    }
    end = int(m_lines.size());
    return header;
}

QByteArray PrivateProfileFile::trimmed(const QByteArray& line)
{
    return line.trimmed();
}

bool PrivateProfileFile::isHeader(const QByteArray& trimmedLine, QByteArray& name)
{
    // Text after the "]" is ignored, and without a "]" the rest of the line is the name: "[ Main ]
    // x" and "[Main" both give "Main".
    if (!trimmedLine.startsWith('['))
        return false;
    const qsizetype closing = trimmedLine.indexOf(']');
    name = trimmed(closing < 0 ? trimmedLine.mid(1) : trimmedLine.mid(1, closing - 1));
    return true;
}

bool PrivateProfileFile::sameName(const QByteArray& left, const std::string& right)
{
    // Decoded before comparing, so that case is also ignored for letters beyond ASCII. Only the
    // right side is trimmed here; the callers pass the left one trimmed.
    return StringFunctions::fromCp1252(left.toStdString())
               .compare(StringFunctions::fromCp1252(right).trimmed(), Qt::CaseInsensitive)
        == 0;
}
