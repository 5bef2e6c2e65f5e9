/*
 * Runs the file dialogs modally and hands the chosen path back to the caller. Both entry points
 * build their dialog on the stack and pass it to runDialog, which touches fileName only after an
 * accepted, non-empty choice. The preview variant falls back to the plain dialog when building or
 * running its own one throws.
 */
#include "folio.h"

#include "modernfolio.h"
#include "vistafoliowithpreview.h"

#include <exception>
#include <memory>

namespace {

bool runDialog(ModernFolio& dialog, std::string& fileName)
{
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const std::string path = dialog.pathName();
    if (path.empty())
        return false;
    fileName = path;
    return true;
}

} // namespace

bool showFolio(QWidget* parent, bool open, const std::string& filter, const std::string& initialDir,
    std::string& fileName, const std::string& defaultExt, const std::string& title, const std::string&)
{
    ModernFolio dialog(parent, open, filter, initialDir, fileName, defaultExt, title, true);
    return runDialog(dialog, fileName);
}

bool showPreviewFolio(QWidget* parent, bool open, const std::string& filter, const std::string& initialDir,
    std::string& fileName, const std::string& defaultExt, const std::string& title, const std::string&,
    IYRNDataFileInfo* dataFileInfo)
{
    // The try covers construction as well as exec. Unwinding destroys the preview dialog, so it is
    // gone before the plain one opens with the still unchanged fileName.
    try {
        VistaFolioWithPreview dialog(parent, open, filter, initialDir, fileName, defaultExt, title, dataFileInfo);
        return runDialog(dialog, fileName);
    } catch (const std::exception& error) {
        qWarning("showPreviewFolio: the preview dialog failed (%s), showing the plain one", error.what());
    } catch (...) {
        qWarning("showPreviewFolio: the preview dialog failed, showing the plain one");
    }
    // The plain dialog, without title, starting folder and preview.
    ModernFolio dialog(parent, open, filter, std::string(), fileName, defaultExt, std::string(), true);
    return runDialog(dialog, fileName);
}
