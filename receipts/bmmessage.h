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
// A warning with Yes and No where Enter answers No: Yes gives something up.
constexpr unsigned int WarningYesNoDefaultNo
    = Warning | CrossPlatformApi::styleYesNo | CrossPlatformApi::styleDefaultButton2;

// The answers (those of the platform layer).
constexpr int Ok = 1;
constexpr int Yes = 6;
constexpr int No = 7;

// The answer code of the platform layer (CrossPlatformApi::answerOk, answerYes, ...). The box is
// shown on the owner's window; null only for the boxes before any window of the receipt manager.
int show(QWidget* owner, const QString& title, const QString& text, unsigned int style);

// One action of the user that may reach several saves (a deletion saves the detail page it closes
// and then itself). While it lives, a failed save of the action shows its box once; with
// CallerReports none, and the action's owner tells the user itself (failed() says whether one
// failed). An action begun inside another one joins it. Nothing of it outlives the action.
class SaveAction
{
public:
    enum Report
    {
        ReportOnce,
        CallerReports
    };

    explicit SaveAction(Report report = ReportOnce);
    ~SaveAction();
    SaveAction(const SaveAction&) = delete;
    SaveAction& operator=(const SaveAction&) = delete;

    // Whether a save failed while this action (or the one it joined) lived.
    bool failed() const;
    // Notes a failed save in the action that lives now; answers whether its box is to be shown
    // (always, between actions).
    static bool noteFailure();

private:
    SaveAction* m_joined = nullptr;
    Report m_report = ReportOnce;
    bool m_failed = false;
};

// Commits the receipt database for the owner's window and answers whether that worked. A failed
// commit shows one warning on the owner's window: that the changes were not saved, why, what to do,
// and what becomes of them: lost says what this road loses; empty, the box says that they stay and
// the next save writes them again. Within one SaveAction the box comes once, or not at all when the
// action's owner reports.
bool saveChanges(QWidget* owner, DcDocManager* registry, const QString& lost = QString());
// The text of that warning.
QString saveFailedText(DcDocManager* registry, const QString& lost);

// Asks, after the save of a closing window failed, whether to close it without saving: the reason,
// what closing then loses, and that "Nein" keeps the window open with the changes, to be saved at
// the next close. notTaken, when typed text was not taken either, says so first (the field's tip).
// True for closing without saving.
bool closeWithoutSaving(QWidget* owner, DcDocManager* registry, const QString& notTaken = QString());
// The text of that question.
QString closeWithoutSavingText(DcDocManager* registry, const QString& notTaken = QString());
// Asks, when the changes of a closing window were saved but typed text was not taken (notTaken, the
// field's tip, says why), whether to close without it; "Nein" keeps the window open to correct it.
// True for closing.
bool closeWithoutTypedText(QWidget* owner, const QString& notTaken);
// The text of that question.
QString closeWithoutTypedTextText(const QString& notTaken);

} // namespace BMMessage
