/*
 * Declares the two sides of the preview widget as abstract classes: the host drives the widget
 * through IPrintEngineWidget and hears back through IPrintEngineWidgetEvents. Layout and printing
 * results come back as return values, while hovering, clicks, zoom and page changes arrive as
 * events. Neither class holds data, so state belongs to the implementing classes.
 */
#pragma once

#include "displayoptions.h"
#include "printengineevents.h"
#include "printjobdata.h"
#include "printrecords.h"
#include "renderunit.h"

#include <QColor>
#include <QCursor>
#include <QList>

// Declared outside PeQt on purpose: inside the namespace these would name new, different types.
class Node;
struct FrbUserIFAndAcknowledge;

namespace PeQt {

// What the host calls on the preview widget.
class PAGEWRIGHT_EXPORT IPrintEngineWidget
{
public:
    // The values are not given here, so code that sees only this header cannot use them as case
    // labels or template arguments.
    static const int _ZOOM_FIT_GAUGE_RECT;
    static const int _ZOOM_FIT_WIDTH;
    static const int _ZOOM_FIT_HEIGHT;

    IPrintEngineWidget();
    IPrintEngineWidget(const IPrintEngineWidget& other);
    IPrintEngineWidget& operator=(const IPrintEngineWidget& other);
    virtual ~IPrintEngineWidget();

    virtual void setZoomFactor(int zoom) = 0;
    virtual int getDesiredZoomFactor() const = 0;
    virtual void showWaitScreen(bool show) = 0;
    virtual int displayDocument(const QList<RenderUnit>& units) = 0;
    virtual int reRender() = 0;
    virtual void setHoverMouseCursorAndHighlightColor(const QCursor& cursor, const QColor& colour, int alpha) = 0;
    virtual void setEditableItemCursorAndHighlightColor(const QCursor& cursor, const QColor& colour, int alpha) = 0;
    virtual void setEditableItemBackGroundColor(const QColor& colour, int alpha) = 0;
    virtual void setRootNode(Node* node) = 0;
    virtual void setOptions(const DisplayOptions& options) = 0;
    virtual FrbPrintResultInfo printActiveDocument(
        PrintEngineDependendParam* param, const PrintJobOptions& options, FrbUserIFAndAcknowledge& ui)
        = 0;
    virtual void enableDebug(bool on) = 0;
    virtual bool currentRenerUnitCanBeExportefToRTF() const = 0;
    // Unlike printActiveDocument, this takes its jobs from the caller as a list.
    virtual FrbPrintResultInfo execPrintJob(PrintEngineDependendParam* param, const PrintJobOptions& options,
        FrbUserIFAndAcknowledge& ui, const QList<PrintJobData>& jobs)
        = 0;
};

// Callbacks for the host; the widget's own bodies do nothing.
class PAGEWRIGHT_EXPORT IPrintEngineWidgetEvents
{
public:
    virtual ~IPrintEngineWidgetEvents();
    virtual void onMessage(const PrintEngineMessageEvent& event) = 0;
    virtual void onEnterHoverItem(const PrintEngineHoverEvent& event) = 0;
    // A handler that needs the hover event's data on leaving has to keep it from onEnterHoverItem,
    // as this call passes a PrintEngineEvent instead.
    virtual void onLeaveHoverItem(const PrintEngineEvent& event) = 0;
    virtual void onClickHoverItem(const PrintEngineHoverEvent& event) = 0;
    virtual void onShowSourceCode(const PrintEngineDebugInfoEvent& event) = 0;
    virtual void onZoomFactorChanged(const PrintEngineZoomChangeEvent& event) = 0;
    virtual void onPageChanged(const PrintEnginePagehangeEvent& event) = 0;
};

} // namespace PeQt
