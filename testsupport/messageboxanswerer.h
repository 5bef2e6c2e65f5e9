#pragma once

#include "crossplatformapi.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// Answers every platform message box while it lives, instead of showing it, and records what
// was asked. The answers queued with answerNext are used first, in order; then the default
// answer (OK unless set). The handler in place before comes back on destruction. Each box is
// recorded with what a user would see: its buttons, icon, default button and owner window.
class MessageBoxAnswerer
{
public:
    struct Box
    {
        QString text;
        QString caption;
        unsigned int style = 0;
        // The answer codes of the buttons, in the order shown.
        QList<int> buttons;
        // 0, or CrossPlatformApi::styleIconCritical ... styleIconInformation.
        unsigned int icon = 0;
        // The answer of the default button; 0 when Enter answers nothing.
        int defaultAnswer = 0;
        // The window the box was shown on (null: none, or gone since).
        QPointer<QObject> owner;
        bool hadOwner = false;
        // The class of that window, and whether it was shown then (it may be gone since).
        QString ownerClass;
        bool ownerShown = false;
    };

    explicit MessageBoxAnswerer(int defaultAnswer = CrossPlatformApi::answerOk);
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    void setDefaultAnswer(int answer);
    void answerNext(int answer);

    QList<Box> boxes() const;
    int count() const;
    // The last box; an empty one when none was shown.
    Box last() const;
    void clear();

private:
    struct State;
    State* m_state;
    CrossPlatformApi::MessageBoxHandler m_previous;
};
