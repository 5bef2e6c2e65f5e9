#pragma once

#include <QString>

class DcDocManager;
class DcDocument;
class QWidget;

// Commits what is pending before a file is imported, so that a file that cannot be stored takes no
// other change with it and its message can tell what became of them. False when that commit failed:
// errorText then says why, that the file chosenFile (the one the user chose) was not added, and that
// the other changes stay pending. saved tells whether the commit wrote anything.
bool commitBeforeImport(DcDocManager* manager, const QString& chosenFile, bool& saved, QString& errorText);

// Hands a PDF made by the import (a file of the receipt manager's own temporary folder) to a new
// file document linked with the receipt, registers it and commits; what was pending before has been
// committed (commitBeforeImport), and othersSaved tells whether that wrote anything. When the commit
// fails, the file document is taken back (unlinked, marked deleted, its handed-over file removed) and
// the receipt keeps its modification time, so that no document points at a file that was not stored
// and nothing of the receipt counts as changed; errorText then names chosenFile, says why (a full
// disk as such), that the file must be imported again and, with othersSaved, that the other changes
// were saved.
bool attachImportedPdf(DcDocManager* manager, DcDocument* receipt, const QString& pdfPath, const QString& assetName,
    const QString& chosenFile, bool othersSaved, QString& errorText);

// Tells the user, on owner's window, which pages of a file imported were not taken, as the import's
// converter said (PdfConverter::notTakenText); nothing where it said nothing.
void tellPagesNotTaken(QWidget* owner, const QString& notTaken);
