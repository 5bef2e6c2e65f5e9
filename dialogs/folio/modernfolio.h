#pragma once

#include <QFileDialog>

#include <string>

// The file dialog of the library: Qt's own (not the desktop's) open or save dialog, set up from the
// caller's 8-bit texts.
class ModernFolio : public QFileDialog
{
    Q_OBJECT

public:
    // overwritePrompt: the dialog's standard question before a save replaces an existing file.
    ModernFolio(QWidget* parent, bool open, const std::string& filter, const std::string& initialDir,
        const std::string& fileName, const std::string& defaultExt, const std::string& title, bool overwritePrompt);

    // The starting folder taken from initialDir; empty when initialDir named no folder.
    QString initialDirectory() const { return m_initialDirectory; }
    // The chosen file, 8-bit.
    std::string pathName() const;

    // "Description|pattern;pattern|..." as name filters; "*.*" means every file.
    static QStringList nameFiltersFrom(const std::string& filter);

    void accept() override;

protected:
    // Whether the chosen (not yet existing or existing) file may be taken; may ask the user.
    virtual bool fileNameOk(const QString& path);

private:
    QString m_initialDirectory;
};
