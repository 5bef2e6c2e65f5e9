#pragma once

#include <QByteArrayList>
#include <QString>

#include <string>
#include <vector>

// An ini file read and written the way the platform layer's profile operations promise:
// sections and keys compared without regard to case, the first of equal sections and keys
// counts, whole lines starting with ";" are comments, keys and values are trimmed and a value
// in matching quotes loses them. Bytes are code page 1252 and pass through unchanged.
class PrivateProfileFile
{
public:
    // Reads the file; a missing or unreadable file reads as empty.
    explicit PrivateProfileFile(const QString& path);

    bool isReadable() const;
    // False when the section or the key is missing.
    bool value(const std::string& section, const std::string& key, std::string& result) const;
    std::vector<std::string> sectionNames() const;
    // The section's lines as "key=value", comments and empty lines left out; false when the
    // section is missing.
    bool section(const std::string& name, std::vector<std::string>& entries) const;

    // Sets a key (a null value removes it; a null key removes the whole section) and writes the
    // file back atomically. Answers false when the file cannot be written.
    bool write(const char* section, const char* key, const char* value);

private:
    // Index of the first line of the section's header, -1 when missing; end is the index after
    // the section's last line.
    int findSection(const std::string& name, int& end) const;
    static QByteArray trimmed(const QByteArray& line);
    static bool isHeader(const QByteArray& trimmedLine, QByteArray& name);
    static bool sameName(const QByteArray& left, const std::string& right);

    QString m_path;
    QByteArrayList m_lines;
    bool m_readable = false;
    bool m_crLf = false;
};
