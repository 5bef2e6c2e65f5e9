#pragma once

#include <QString>
#include <QStringList>

// Writes a demo data set of stand-in tax-case files: a data folder with files of several product modes
// (some in subfolders), their recent-files lists and the mode-information ini. The same seed gives the
// same data. The demo start and the benchmarks use it.
struct DemoDataOptions
{
    // The folder that receives the tax-case files; created when missing.
    QString dataFolder;
    // Where the recent-files lists "<mode>.user.ini" go; none are written when empty. Their entries
    // are stored as the tax-return program keeps them: with the directory symbols of the process
    // (DirectorySymbols) in place of their folders, a path that no symbol's folder holds as it is.
    QString settingsFolder;
    // Where the mode-information ini goes; none is written when empty.
    QString modeInfosPath;
    int fileCount = 100;
    // Entries per recent-files list (the newest files of the mode).
    int recentFilesPerMode = 10;
    // Every n-th file goes to a subfolder ("Archiv/<year>"); 0 keeps all files in the data folder.
    int subfolderEvery = 4;
    unsigned int seed = 1;
};

class DemoDataGenerator
{
public:
    // The demo's product modes as mode-information ini text.
    static QString modeInfosText();
    static QStringList modeSuffixes();

    // Answers false with a German message in errorString when a file cannot be written.
    static bool generate(const DemoDataOptions& options, QString* errorString = nullptr);
};
