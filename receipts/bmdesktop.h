#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;

// The receipt manager's doorway to the desktop: file and folder choosers, the print dialog and the
// opening of a stored file with its associated program. The program uses Qt's dialogs and the
// platform layer's opener; a test replaces the handlers so that nothing is shown or started.
namespace BMDesktop {

struct Handlers
{
    // Files chosen for opening; empty when the user cancelled.
    std::function<QStringList(
        QWidget* parent, const QString& caption, const QString& folder, const QString& filter, bool multiple)>
        openFiles;
    // A folder; empty when the user cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& folder)> folder;
    // A file name for saving; empty when the user cancelled.
    std::function<QString(QWidget* parent)> saveFile;
    // The print dialog on the printer with the page range from..to preset; answers whether the user
    // accepted. offerPageRange tells whether the page-range choice is offered.
    std::function<bool(QPrinter* printer, int fromPage, int toPage, bool offerPageRange)> print;
    // Opens a local file with its associated program; false when that failed.
    std::function<bool(const QString& path)> openFile;
};

// Replaces every handler that is set in the argument; answers the handlers in place before. An
// empty handler keeps the built-in one.
Handlers setHandlers(const Handlers& handlers);
// Puts the built-in handlers back.
void resetHandlers();

QStringList openFiles(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter, bool multiple);
QString folder(QWidget* parent, const QString& caption, const QString& folder);
QString saveFile(QWidget* parent);
bool print(QPrinter* printer, int fromPage, int toPage, bool offerPageRange);
bool openFile(const QString& path);

// The filter of the receipt file choosers.
QString documentFilter();

} // namespace BMDesktop
