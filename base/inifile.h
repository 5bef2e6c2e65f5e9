#pragma once

#include "caseinsensitiveless.h"

#include <QByteArray>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

// One ini file in memory: sections of key/value pairs, names compared without regard to letter case.
// The document reads its file when it gets a path, reads it again whenever the file on disk has
// changed since the last load, and writes the whole file back (atomically) after every change.
//
// Lines whose key or section name holds a NUL character cannot be addressed: they are kept aside as
// they were read (a section header with a NUL together with the lines under it) and written back
// unchanged, never merged into the key or section that their name would read as up to the NUL.
//
// Text on disk is code page 1252 (a file that starts with a UTF-8, UTF-16 or UTF-32 byte-order mark
// is read in that encoding). Every operation holds the document's lock, so one document may be used
// from several threads.
class IniFile
{
public:
    using KeyMap = std::map<QString, QString, CaseInsensitiveLess>;
    using SectionMap = std::map<QString, KeyMap, CaseInsensitiveLess>;

    IniFile();
    explicit IniFile(const QString& path, bool keepSemicolons = false);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Takes the new path and loads it; the previous content is dropped without being written.
    void setPath(const QString& path);
    QString path() const;
    // Whether the file existed at the last load.
    bool exists() const;

    // The stored value, or the default when the section or key is missing or the value is empty.
    QString getString(const QString& section, const QString& key, const QString& defaultValue = QString());
    int getInt(const QString& section, const QString& key, int defaultValue = 0);
    unsigned int getUInt(const QString& section, const QString& key, unsigned int defaultValue = 0);

    // These three answer from memory without looking at the file.
    bool hasKey(const QString& section, const QString& key) const;
    std::optional<KeyMap> findSection(const QString& section) const;
    QStringList sectionNames() const;

    // Stores the value and writes the file. A null key empties the section. Answers false, and keeps
    // the change in memory only, when the file cannot be written. Refused (false, nothing changed):
    // a line break in the section, key or value, a NUL character in the section or key, a "]" in
    // the section, a "=" in the key, and a key that would read back as a section header.
    bool setString(const QString& section, const QString& key, const QString& value);
    bool setInt(const QString& section, const QString& key, int value);

    // Remove and write the file when there was something to remove; false when the write failed.
    bool removeKey(const QString& section, const QString& key);
    bool removeSection(const QString& section);
    // Empties the document in memory; nothing is written.
    void clear();
    // Takes the new path and writes the current content there; false when the write failed.
    bool saveAs(const QString& path);
    // Writes the whole document when force is set (every change does so); false when that failed,
    // and false without writing while the file on disk exists but could not be read.
    bool flush(bool force = true);

    // The document in its written form, decoded from code page 1252.
    QString toString() const;
    // Replaces the content by the parse of the text; path and load state stay.
    void loadFromString(const QString& text);

    // Files larger than this are not read: no settings file comes near it.
    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

    // One line of an ini file (without its line end) as the reader takes it: blanks around the line,
    // the name and the value do not count, and unless semicolons are kept a ";" starts a comment.
    struct Line
    {
        enum Kind
        {
            Empty,
            Section,
            Entry,
            // Neither a section header nor a "key=value" pair.
            Other,
        };
        Kind kind = Empty;
        // The section's or the key's name.
        QString name;
        // Where the entry's value lies in the line that was read.
        qsizetype valueStart = 0;
        qsizetype valueEnd = 0;
    };
    static Line parseLine(const QString& line, bool keepSemicolons);

private:
    // What identifies one state of the file on disk.
    struct FileStamp
    {
        qint64 modifiedNanoseconds = 0;
        qint64 size = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void load();
    void reloadIfNewer();
    void parse(const QString& text);
    void store(const QString& section, const QString& key, const QString& value);
    QByteArray serialize() const;
    void clearContent();
    static bool isStorable(const QString& section, const QString& key, const QString& value);
    static std::optional<FileStamp> stampOfPath(const QString& path);
    static FileStamp stampOf(const struct stat& status);

    mutable QRecursiveMutex m_mutex;
    QString m_path;
    SectionMap m_sections;
    // Unreadable key lines by the section they stand in, and unreadable sections with their lines.
    std::map<QString, QStringList, CaseInsensitiveLess> m_asideLines;
    QStringList m_asideSections;
    std::optional<FileStamp> m_lastLoad;
    bool m_keepSemicolons = false;
    bool m_exists = false;
    // The file exists but could not be read: writing the (empty) document would replace it.
    bool m_unreadable = false;
};
