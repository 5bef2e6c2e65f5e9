#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

#include <sys/types.h>

class QFile;

// Writing to a name the user gave (a save dialog's answer, a printer's output file): the one road
// for it. The name is judged once by FileFunctions::fileToReplace; the file is written in a folder
// of the writer's own beside the file the name leads to and renamed onto that file only when all
// its bytes are on the disk. A link or anything else that comes to a name after it was judged, or
// into the folder, is never written through. The program's own files, whose names nobody else
// chooses, go through FileFunctions::writeFile.

// A folder of a run's own beside the files it writes, where the run writes them before they go
// onto their names: private to the user whatever the umask (0700), named ".<owner>-" followed by
// eight hex digits of the output name's hash and a random part, so that a later run of the same
// owner over the same output finds what a killed run left. Before it is made, the folders that such
// runs of the user's left there are removed; a folder whose run is still going on is locked (flock,
// let go however the process ends) and stays, and so does a folder of another user's. A folder is
// emptied through the descriptor that locked it and goes only while its name still leads to it. A
// run thus leaves at most this one folder behind in each place, and only when it is killed.
class RunFolder
{
public:
    RunFolder(const QString& directory, const QString& outputName, const QString& owner);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool isValid() const { return m_lock >= 0; }
    const QString& directory() const { return m_directory; }
    QString filePath(int number, const char* kind) const;

    // The folder that holds the file; the path is taken as the system takes it, without folding "..".
    static QString folderOf(const QString& file);

private:
    const QString m_directory;
    // The directory, open: the run's folder is made and removed in it.
    int m_parent = -1;
    QByteArray m_name;
    QString m_path;
    int m_lock = -1;
};

// A file that is written in the run's folder and moved onto its target only by commit: until then
// a file at the target stays as it was, whether the run is cancelled, fails or is killed. A commit
// keeps the file it replaces in the run's folder, so that a later failure can put it back.
class PendingFile
{
public:
    PendingFile(const RunFolder& folder, int number, const QString& target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const QString& target() const { return m_target; }

    // Creates the file in the run's folder and opens it for writing; false, the file closed, when
    // anything is at its name already (a link is not followed).
    bool open(QFile& file);
    // Moves the written file onto the target in one step; a file that was there keeps its
    // permissions. False when the file in the run's folder is no longer the one that was opened,
    // or when what is at the target now is no file the user may write.
    bool commit();
    // Undoes a commit: the file that was at the target is back, or the target is gone again.
    void rollBack();

private:
    void restore();

    QString m_target;
    QString m_temporary;
    QString m_replaced;
    // The file that open() made.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_opened = false;
    bool m_keptReplaced = false;
    bool m_committed = false;
};

// One file written whole to a name the user gave (the receipts' JSON export, the RTF export).
// Until the commit, and after a failed one, the file that was there stays as it was.
class OutputFile
{
public:
    // Judges the name and makes the folder beside its file; the owner names the folder (RunFolder).
    OutputFile(const QString& name, const QString& owner);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Whether the name may be written and a folder could be made beside its file.
    bool isOpen() const { return m_file != nullptr; }
    // Writes the bytes, has them put on the disk and moves the file into place; false when any
    // step fails. The folder is gone afterwards, whatever the answer.
    bool commit(QByteArrayView bytes);

private:
    std::unique_ptr<RunFolder> m_folder;
    std::unique_ptr<PendingFile> m_file;
};
