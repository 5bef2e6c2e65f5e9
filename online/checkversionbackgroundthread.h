#pragma once

#include "vlmthread.h"

#include <atomic>

class VLMSkyhop;

// Asks the updater for the version on a thread of its own.
class CheckVersionBackgroundThread : public VLMThread
{
    Q_OBJECT

public:
    explicit CheckVersionBackgroundThread(VLMSkyhop* owner);

    VLMSkyhop* owner() const { return m_owner; }
    int result() const { return m_result.load(); }

protected:
    void worker() override;

private:
    VLMSkyhop* m_owner;
    std::atomic<int> m_result { 0 };
};
