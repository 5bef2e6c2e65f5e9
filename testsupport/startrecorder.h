#pragma once

#include "crossplatformapi.h"

#include <QList>

// Records every start of a document, folder, web address or program that the platform layer
// would hand to the system while it lives, and starts nothing. Each start answers the chosen
// result (true unless set). The handler in place before comes back on destruction.
class StartRecorder
{
public:
    explicit StartRecorder(bool result = true);
    ~StartRecorder();
    StartRecorder(const StartRecorder&) = delete;
    StartRecorder& operator=(const StartRecorder&) = delete;

    void setResult(bool result);
    QList<CrossPlatformApi::StartRequest> requests() const;
    int count() const;
    // The last request; an empty one when there was none.
    CrossPlatformApi::StartRequest last() const;
    void clear();

private:
    struct State;
    State* m_state;
    CrossPlatformApi::StartHandler m_previous;
};
