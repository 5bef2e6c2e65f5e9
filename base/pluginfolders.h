#pragma once

#include <QString>

// The program's own plug-in folder: "plugins" beside the program, holding the PDF image plug-in and its
// page helper ("imageformats"). Qt looks plug-ins of a kind up once, at the first use, in the order of
// the library paths then, and takes the first plug-in of a format: so that no other plug-in of the same
// format (Qt's own PDF plug-in of the system, say, which would draw a PDF in the program's process) is
// taken instead of ours, every program that can read a picture puts its folder first before it reads
// the first one.
namespace PluginFolders {

// "<the program's folder>/plugins"; the application object must exist.
QString besideProgram();
// Puts folder first among the library paths (moved there where it was already among them); a folder that
// does not exist is not added. False then.
bool putFirst(const QString& folder);

} // namespace PluginFolders
