#pragma once

#include <QString>

// The receipt manager's message boxes, shown through the platform layer (which tests answer).
namespace BMMessage {

constexpr unsigned int Information = 64;
constexpr unsigned int Warning = 48;
constexpr unsigned int Critical = 16;
// A warning with Yes and Cancel.
constexpr unsigned int WarningYesCancel = 48 | 3;
// A question with Yes and No.
constexpr unsigned int QuestionYesNo = 32 | 4;

// The answers (those of the platform layer).
constexpr int Ok = 1;
constexpr int Yes = 6;
constexpr int No = 7;

// The answer code of the platform layer (CrossPlatformApi::answerOk, answerYes, ...).
int show(const QString& title, const QString& text, unsigned int style);

} // namespace BMMessage
