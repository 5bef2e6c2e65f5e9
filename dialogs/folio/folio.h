#pragma once

#include "folio_global.h"

#include <string>

class IYRNDataFileInfo;
class QWidget;

// The open and save dialog for the tax-return program. Texts are 8-bit, code page 1252.
//
// parent owns the dialog (may be null); open chooses the open dialog, else the save dialog; filter holds
// pairs of description and pattern separated by "|" ("Steuerfälle (*.vlm)|*.vlm|Alle Dateien (*.*)|*.*||");
// fileName is the initial name and receives the chosen full path; defaultExt is added to a name typed
// without extension (empty: none); title is the dialog's title and the caption of its messages.
// Both answer true only when the user confirmed a file; otherwise fileName stays as it was.

// The plain dialog; extra is not used.
FOLIO_EXPORT bool showFolio(QWidget* parent, bool open, const std::string& filter, const std::string& initialDir,
    std::string& fileName, const std::string& defaultExt, const std::string& title, const std::string& extra);

// The dialog with a preview of the selected tax data file, read through dataFileInfo on a worker thread.
// dataFileInfo stays the caller's and must stay valid during the call.
FOLIO_EXPORT bool showPreviewFolio(QWidget* parent, bool open, const std::string& filter, const std::string& initialDir,
    std::string& fileName, const std::string& defaultExt, const std::string& title, const std::string& extra,
    IYRNDataFileInfo* dataFileInfo);
