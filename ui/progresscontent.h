#pragma once

class HoverButton;
class QLabel;
class QProgressBar;
class QString;

// What the progress window and the progress overlay show, made in one place: the logo of pixmap
// manager 0, the message, a progress bar without text and the optional "&Abbrechen" button, which
// neither takes focus by the keyboard nor acts as default button. The owner lays the parts out and
// connects the button.
struct ProgressContent
{
    QLabel* logo = nullptr;
    QLabel* message = nullptr;
    QProgressBar* progressBar = nullptr;
    // Null without a cancel button.
    HoverButton* cancel = nullptr;

    static ProgressContent make(const QString& message, const QString& logoName, bool cancelButton);
    // Sets the value and delivers pending events, so a long loop stays responsive.
    static void setProgress(QProgressBar* progressBar, int value);
};
