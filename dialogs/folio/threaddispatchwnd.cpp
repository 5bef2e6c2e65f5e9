/*
 * Filters the events posted to it by type: a file-info event is always consumed here, even when
 * its tag differs or the target is null; others go to QObject.
 */
#include "threaddispatchwnd.h"

#include "fileinfoevent.h"
#include "ifileinfoready.h"

ThreadDispatchWnd::ThreadDispatchWnd(IFileInfoReady* target, QObject* parent)
    : QObject(parent)
    , m_target(target)
{
    setObjectName(QStringLiteral("oops"));
}

bool ThreadDispatchWnd::event(QEvent* event)
{
    if (event->type() != FileInfoEvent::eventType)
        return QObject::event(event);
    auto* fileInfoEvent = static_cast<FileInfoEvent*>(event);
    if (m_target && fileInfoEvent->tag() == previewTag)
        m_target->onFileInfoReady(fileInfoEvent->takeRecord());
    return true;
}
