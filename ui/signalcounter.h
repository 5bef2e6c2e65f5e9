#pragma once

class QSignalMapper;

// A counter of one signal's emissions: the mapper that the signal is routed through, and the count.
class SignalCounter
{
public:
    // Takes the mapper over; it is deleted with the counter.
    explicit SignalCounter(QSignalMapper* mapper);
    ~SignalCounter();
    SignalCounter(const SignalCounter&) = delete;
    SignalCounter& operator=(const SignalCounter&) = delete;

    QSignalMapper* mapper() const { return m_mapper; }
    int count() const { return m_count; }
    void increment() { ++m_count; }

private:
    QSignalMapper* m_mapper = nullptr;
    int m_count = 0;
};
