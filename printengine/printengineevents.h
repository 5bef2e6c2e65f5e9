#pragma once

#include "pagewrightglobal.h"

#include <QMetaType>
#include <QString>

#include <cstdint>

// Event records that the preview widget hands to the host's callbacks. Plain values.
namespace PeQt {

class PAGEWRIGHT_EXPORT PrintEngineEvent
{
public:
    PrintEngineEvent() = default;
    virtual ~PrintEngineEvent();
};

class PAGEWRIGHT_EXPORT PrintEngineMouseMoveEvent : public PrintEngineEvent
{
public:
    // An opaque value of the host (the engine never fills it in), copied bit for bit.
    explicit PrintEngineMouseMoveEvent(const uint64_t& value);
    const uint64_t& value() const { return m_value; }

private:
    uint64_t m_value;
};

class PAGEWRIGHT_EXPORT PrintEngineHoverEvent : public PrintEngineMouseMoveEvent
{
public:
    PrintEngineHoverEvent(const uint64_t& value, const QString& text);
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

class PAGEWRIGHT_EXPORT PrintEngineMessageEvent : public PrintEngineEvent
{
public:
    explicit PrintEngineMessageEvent(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

class PAGEWRIGHT_EXPORT PrintEngineDebugInfoEvent : public PrintEngineEvent
{
public:
    PrintEngineDebugInfoEvent(const QString& fileName, int line);
    const QString& fileName() const { return m_fileName; }
    int line() const { return m_line; }

private:
    QString m_fileName;
    int m_line;
};

class PAGEWRIGHT_EXPORT PrintEngineZoomChangeEvent : public PrintEngineEvent
{
public:
    explicit PrintEngineZoomChangeEvent(int zoomFactor);
    int zoomFactor() const { return m_zoomFactor; }

private:
    int m_zoomFactor;
};

class PAGEWRIGHT_EXPORT PrintEnginePagehangeEvent : public PrintEngineEvent
{
public:
    PrintEnginePagehangeEvent(int page, int pageCount);
    int page() const { return m_page; }
    int pageCount() const { return m_pageCount; }

private:
    int m_page;
    int m_pageCount;
};

} // namespace PeQt

// Copy, move and destruction only: the record travels as the argument of onClickHoverItem.
Q_DECLARE_METATYPE(PeQt::PrintEngineHoverEvent)
