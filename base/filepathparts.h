#pragma once

#include <QString>

// A path with its parts: drive, directory, base name and suffix. Each change of a part rebuilds
// the full path. Paths with a drive letter, a UNC path or a backslash keep the Windows form
// (backslashes; "C:\Daten\beleg.pdf"); other paths keep "/" as separator.
class FilePathParts
{
public:
    FilePathParts() = default;
    explicit FilePathParts(const QString& path);

    void setPath(const QString& path);
    void clear();

    QString fullPath() const;
    // Empty for an empty drive, otherwise the drive and, when asked, ":".
    QString drive(bool withColon) const;
    QString directory() const;
    QString baseName() const;
    // Empty for an empty suffix, otherwise the suffix and, when asked, a leading ".".
    QString suffix(bool withDot) const;
    QString fileName() const;
    // "\" for the Windows form, "/" otherwise.
    QChar separator() const;

    void setDrive(const QString& drive);
    void setBaseName(const QString& baseName);
    void setSuffix(const QString& suffix);
    void appendDirectory(const QString& subdirectory);

    // The directory above; an empty record instead of a root.
    FilePathParts parentDirectory() const;
    // The record itself when its path is free (and force is not set), otherwise the first free
    // variant with "_n" appended to the base name; an empty record when none is free.
    FilePathParts uniqueVariant(bool force) const;
    // Completes a relative path with the base record's directory; always true.
    bool makeAbsolute(const FilePathParts& base);
    // Creates "<prefix><uuid>" below the directory and takes it over; false, record unchanged,
    // when it cannot be created.
    bool createUniqueSubdirectory(const QString& prefix, QString& newName);

    // The full paths compared without regard to case.
    bool operator==(const FilePathParts& other) const;

private:
    void split();
    void rebuild();

    QString m_fullPath;
    QString m_drive;
    QString m_directory;
    QString m_baseName;
    QString m_suffix;
};

namespace FileFunctions {

// The drive with colon (not for a UNC path), the directory and one separator.
QString withTrailingSeparator(const FilePathParts& parts);
// Base name and suffix taken from the file name.
void splitFileName(FilePathParts& parts, const QString& fileName);
// Makes the record's directory the current one. Nothing happens for a UNC path.
void changeCurrentDirectory(const FilePathParts& parts);
// Whether a test file can be created and removed in the directory.
bool isWritableDirectory(const QString& directory);
// The path when it is free, otherwise the first free "base (n).suffix"; empty when none is free.
QString uniqueCopyPath(const QString& path);
// Deletes the directory with its content. Symbolic links are removed, never followed; a root,
// the home folder and a path of fewer than two components are refused (false). True for a path
// that is no directory.
bool removeDirectoryRecursive(const FilePathParts& parts);
// The path with the path aliases applied, shortened to at most maximumLength characters by
// "..." after the drive (0 keeps it whole).
QString shortenPath(const FilePathParts& parts, int maximumLength);

} // namespace FileFunctions
