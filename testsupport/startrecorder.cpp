/*
 * Puts a handler into the platform layer that logs each request and answers a preset result.
 * Handler and accessors share one State on the heap, and its mutex lets starts arrive on other
 * threads.
 */
#include "startrecorder.h"

#include <QMutex>

struct StartRecorder::State
{
    mutable QMutex mutex;
    QList<CrossPlatformApi::StartRequest> requests;
    bool result = true;
};

StartRecorder::StartRecorder(bool result)
    : m_state(new State)
{
    // Needs no lock: the handler is not installed yet.
    m_state->result = result;
    State* state = m_state;
    m_previous = CrossPlatformApi::setStartHandler([state](const CrossPlatformApi::StartRequest& request) {
        const QMutexLocker locker(&state->mutex);
        state->requests.append(request);
        return state->result;
    });
}

StartRecorder::~StartRecorder()
{
    // The handler goes before the state it points to. Recorders that overlap must end newest
    // first, or this puts back a handler whose state is already deleted.
    CrossPlatformApi::setStartHandler(m_previous);
    delete m_state;
}

void StartRecorder::setResult(bool result)
{
    const QMutexLocker locker(&m_state->mutex);
    m_state->result = result;
}

QList<CrossPlatformApi::StartRequest> StartRecorder::requests() const
{
    const QMutexLocker locker(&m_state->mutex);
    return m_state->requests;
}

int StartRecorder::count() const
{
    const QMutexLocker locker(&m_state->mutex);
    return int(m_state->requests.size());
}

CrossPlatformApi::StartRequest StartRecorder::last() const
{
    const QMutexLocker locker(&m_state->mutex);
    return m_state->requests.isEmpty() ? CrossPlatformApi::StartRequest() : m_state->requests.last();
}

void StartRecorder::clear()
{
    const QMutexLocker locker(&m_state->mutex);
    m_state->requests.clear();
}
