/*
 * Puts the file, folder, print and open requests behind replaceable functions. A request looks
 * into one process-wide set of handlers and runs the one found there, or the built-in version when
 * that entry is empty. setHandlers replaces entries singly and returns the former ones;
 * resetHandlers empties the whole set.
 */
#include "bmdesktop.h"

#include "crossplatformapi.h"
#include "stringfunctions.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

namespace BMDesktop {
namespace {

QStringList builtInOpenFiles(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter, bool multiple)
{
    if (multiple)
        return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
    const QString file = QFileDialog::getOpenFileName(parent, caption, folder, filter);
    // A cancelled dialog gives an empty name, which must become an empty list and not a list
    // holding one empty name.
    return file.isEmpty() ? QStringList() : QStringList { file };
}

QString builtInFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(
        parent, caption, folder, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

QString builtInSaveFile(QWidget* parent)
{
    return QFileDialog::getSaveFileName(parent, QString(), QString(), QString());
}

bool builtInPrint(QPrinter* printer, int fromPage, int toPage, bool offerPageRange)
{
    QPrintDialog dialog(printer, nullptr);
    // Qt counts pages from 1; 0 would mean "all pages".
    dialog.setMinMax(1, qMax(1, toPage));
    // Set before the dialog runs, so that it opens with this range. Pages 2 to 5 allow 1 to 5 and
    // preset 2 to 5; 0 to 0 becomes page 1.
    printer->setFromTo(qMax(1, fromPage), qMax(1, toPage));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, offerPageRange);
    return dialog.exec() == QDialog::Accepted;
}

bool builtInOpenFile(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    // Converted there and back to detect lost characters: a name with a Greek omega comes back
    // changed and takes the direct route, one with an umlaut survives.
    const std::string encoded = StringFunctions::toCp1252(native);
    // The platform layer takes code page 1252; a name it cannot carry goes to the desktop directly.
    if (StringFunctions::fromCp1252(encoded) != native)
        return QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return CrossPlatformApi::openFile(encoded.c_str());
}

Handlers& current()
{
    static Handlers handlers;
    return handlers;
}

template<typename Handler> void replace(Handler& target, const Handler& source, Handler& previous)
{
    previous = target;
    if (source)
        target = source;
}

} // namespace

// An empty entry in the argument leaves the active one alone. Handing the returned set back
// therefore restores former handlers, but does not empty an entry that was empty before;
// resetHandlers does that.
Handlers setHandlers(const Handlers& handlers)
{
    Handlers previous;
    Handlers& active = current();
    replace(active.openFiles, handlers.openFiles, previous.openFiles);
    replace(active.folder, handlers.folder, previous.folder);
    replace(active.saveFile, handlers.saveFile, previous.saveFile);
    replace(active.print, handlers.print, previous.print);
    replace(active.openFile, handlers.openFile, previous.openFile);
    return previous;
}

void resetHandlers()
{
    current() = Handlers();
}

QStringList openFiles(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter, bool multiple)
{
    const Handlers& handlers = current();
    return handlers.openFiles ? handlers.openFiles(parent, caption, folder, filter, multiple)
                              : builtInOpenFiles(parent, caption, folder, filter, multiple);
}

QString folder(QWidget* parent, const QString& caption, const QString& startFolder)
{
    const Handlers& handlers = current();
    return handlers.folder ? handlers.folder(parent, caption, startFolder)
                           : builtInFolder(parent, caption, startFolder);
}

QString saveFile(QWidget* parent)
{
    const Handlers& handlers = current();
    return handlers.saveFile ? handlers.saveFile(parent) : builtInSaveFile(parent);
}

bool print(QPrinter* printer, int fromPage, int toPage, bool offerPageRange)
{
    const Handlers& handlers = current();
    return handlers.print ? handlers.print(printer, fromPage, toPage, offerPageRange)
                          : builtInPrint(printer, fromPage, toPage, offerPageRange);
}

bool openFile(const QString& path)
{
    const Handlers& handlers = current();
    return handlers.openFile ? handlers.openFile(path) : builtInOpenFile(path);
}

QString documentFilter()
{
    // Qt reads the patterns between the parentheses, separated by spaces, so a further file type
    // belongs inside them.
    return QStringLiteral("Dokument (*.jpg *.tiff *.bmp *.png *.gif *.xpm *.tif *.pdf )");
}

} // namespace BMDesktop
