/*
 * Constructors of the event records copy their arguments into members that can then only be read;
 * the hover record passes its value on to the mouse-move base and keeps just the text itself.
 */
#include "printengineevents.h"

namespace PeQt {

// Defined out of line, so the vtable has its home here.
PrintEngineEvent::~PrintEngineEvent() = default;

PrintEngineMouseMoveEvent::PrintEngineMouseMoveEvent(const uint64_t& value)
    : m_value(value)
{ }

PrintEngineHoverEvent::PrintEngineHoverEvent(const uint64_t& value, const QString& text)
    : PrintEngineMouseMoveEvent(value)
    , m_text(text)
{ }

PrintEngineMessageEvent::PrintEngineMessageEvent(const QString& message)
    : m_message(message)
{ }

PrintEngineDebugInfoEvent::PrintEngineDebugInfoEvent(const QString& fileName, int line)
    : m_fileName(fileName)
    , m_line(line)
{ }

PrintEngineZoomChangeEvent::PrintEngineZoomChangeEvent(int zoomFactor)
    : m_zoomFactor(zoomFactor)
{ }

PrintEnginePagehangeEvent::PrintEnginePagehangeEvent(int page, int pageCount)
    : m_page(page)
    , m_pageCount(pageCount)
{ }

} // namespace PeQt
