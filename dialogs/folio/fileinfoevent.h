#pragma once

#include "datafilesummary.h"

#include <QEvent>

#include <memory>

// Carries a finished summary from the worker to the dialog's thread. The event owns the record until
// the receiver takes it, so a record whose receiver is gone dies with the event.
class FileInfoEvent : public QEvent
{
public:
    static constexpr QEvent::Type eventType = static_cast<QEvent::Type>(QEvent::User + 404);

    FileInfoEvent(int tag, std::unique_ptr<DataFileSummary> record)
        : QEvent(eventType)
        , m_tag(tag)
        , m_record(std::move(record))
    { }

    int tag() const { return m_tag; }
    std::unique_ptr<DataFileSummary> takeRecord() { return std::move(m_record); }

private:
    int m_tag;
    std::unique_ptr<DataFileSummary> m_record;
};
