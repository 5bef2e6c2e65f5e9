#pragma once

#include "crossplatformapi.h"

#include <QString>

class DcDocManager;
class QWidget;

// The receipt manager's message boxes, shown through the platform layer (which tests answer).
namespace BMMessage {

constexpr unsigned int Information = 64;
constexpr unsigned int Warning = 48;
constexpr unsigned int Critical = 16;
// A warning with Yes and Cancel.
constexpr unsigned int WarningYesCancel = Warning | CrossPlatformApi::styleYesCancel;
// A question with Yes and No.
constexpr unsigned int QuestionYesNo = 32 | 4;
// A question with Yes and No where Enter answers nothing: Yes destroys something.
constexpr unsigned int QuestionYesNoNoDefault = QuestionYesNo | CrossPlatformApi::styleNoDefaultButton;

// The answers (those of the platform layer).
constexpr int Ok = 1;
constexpr int Yes = 6;
constexpr int No = 7;

// The answer code of the platform layer (CrossPlatformApi::answerOk, answerYes, ...). The box is
// shown on the owner's window; null only for the boxes before any window of the receipt manager.
int show(QWidget* owner, const QString& title, const QString& text, unsigned int style);

// Commits the receipt database for the owner's window and answers whether that worked. A failed
// commit shows one warning on the owner's window: that the changes were not saved, why, what to do,
// and what becomes of them: lost says what this road loses; empty, the box says that they stay and
// the next save writes them again. Further failures before the program's event loop runs again
// (the same click reaching several saves) show no second box.
bool saveChanges(QWidget* owner, DcDocManager* registry, const QString& lost = QString());
// The text of that warning.
QString saveFailedText(DcDocManager* registry, const QString& lost);

} // namespace BMMessage
