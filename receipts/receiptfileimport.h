#pragma once

#include <QString>

class DcDocManager;
class DcDocument;

// Hands a PDF made by the import (a file of the receipt manager's own temporary folder) to a new
// file document linked with the receipt, registers it and commits. When the commit fails, the file
// document is taken back (unlinked, marked deleted, its handed-over file removed), so that no
// document points at a file that was not stored; errorText then says why, that the file must be
// imported again, and what became of the other changes of the commit.
bool attachImportedPdf(
    DcDocManager* manager, DcDocument* receipt, const QString& pdfPath, const QString& assetName, QString& errorText);

// The warning when the storage did not take the file.
QString importStoreErrorText();
