/*
 * Sets up Qt's file dialog from the caller's 8-bit texts and vets a choice before the dialog
 * closes. The constructor turns filter, folder, suffix and name into dialog settings; accept then
 * asks the virtual fileNameOk, and pathName encodes the result for the caller.
 */
#include "modernfolio.h"

#include "foliotext.h"

#include <QFileInfo>
#include <QMessageBox>

ModernFolio::ModernFolio(QWidget* parent, bool open, const std::string& filter, const std::string& initialDir,
    const std::string& fileName, const std::string& defaultExt, const std::string& title, bool overwritePrompt)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = nameFiltersFrom(filter);
    if (!filters.isEmpty())
        setNameFilters(filters);
    QString suffix = FolioText::decode(defaultExt);
    // ".vlm" and "vlm" both end up as "vlm".
    while (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    setDefaultSuffix(suffix);
    setWindowTitle(FolioText::decode(title));

    const QFileInfo directory(FolioText::decode(initialDir));
    if (!initialDir.empty() && directory.isDir()) {
        m_initialDirectory = directory.absoluteFilePath();
        setDirectory(m_initialDirectory);
    }
    // Comes after setDirectory, so that a name without a folder is taken from the starting folder.
    if (!fileName.empty())
        selectFile(FolioText::decode(fileName));
}

std::string ModernFolio::pathName() const
{
    // Without a selection value(0) is an empty string, which runDialog takes as no choice.
    return FolioText::encode(selectedFiles().value(0));
}

QStringList ModernFolio::nameFiltersFrom(const std::string& filter)
{
    const QStringList parts = FolioText::decode(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Walks in pairs and ignores a last part without a partner. "A|*.a||" splits into "A", "*.a",
    // "" and "": the first pair gives "A (*.a)", the second is empty and skipped.
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2) {
        const QString description = parts.at(index).trimmed();
        QStringList patterns;
        for (QString pattern : parts.at(index + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            // For Qt "*.*" matches only names with a dot, so files without an extension would be
            // left out.
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
            if (!pattern.isEmpty())
                patterns.append(pattern);
        }
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        filters.append(QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' '))));
    }
    return filters;
}

void ModernFolio::accept()
{
    // A folder goes to the base class unchecked, since accepting one can mean opening it.
    // Returning without the base call keeps the dialog open for another choice.
    const QString path = selectedFiles().value(0);
    if (!path.isEmpty() && !QFileInfo(path).isDir() && !fileNameOk(path))
        return;
    QFileDialog::accept();
}

bool ModernFolio::fileNameOk(const QString& path)
{
    // The caller receives the name as 8-bit text: a name it cannot hold would name another file.
    if (FolioText::canEncode(path))
        return true;
    QMessageBox::warning(this, windowTitle(),
        QStringLiteral("Der Dateiname\n%1\nenthält Zeichen, die hier nicht verwendet werden "
                       "können.\nBitte wählen Sie einen anderen Namen.")
            .arg(path));
    return false;
}
