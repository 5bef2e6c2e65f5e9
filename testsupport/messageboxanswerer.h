#pragma once

#include "crossplatformapi.h"

#include <QList>
#include <QString>

// Answers every platform message box while it lives, instead of showing it, and records what
// was asked. The answers queued with answerNext are used first, in order; then the default
// answer (OK unless set). The handler in place before comes back on destruction.
class MessageBoxAnswerer
{
public:
    struct Box
    {
        QString text;
        QString caption;
        unsigned int style = 0;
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
