#pragma once

#include "layoutedpagesqt.h"
#include "layoutengineoptions.h"
#include "printinterface.h"
#include "renderunit.h"

#include <QList>
#include <QObject>

class Node;

namespace PeQt {

class RenderingDeviceQt;

class PAGEWRIGHT_EXPORT ILayoutEngine
{
public:
    virtual ~ILayoutEngine();
    virtual int doLayout(const QList<RenderUnit>& units, const LayoutEngineOptions& options, RenderingDeviceQt& device)
        = 0;
};

} // namespace PeQt

Q_DECLARE_INTERFACE(PeQt::ILayoutEngine, "ILayoutEngine")

namespace PeQt {

// Lays out render units one after the other through the data manager's print interface,
// measuring with the given device, and keeps the result as Qt-side pages. GUI thread.
class PAGEWRIGHT_EXPORT LayoutEngine : public QObject, public ILayoutEngine
{
    Q_OBJECT
    Q_INTERFACES(PeQt::ILayoutEngine)

public:
    static const int ERR_INVALID_ARGS;
    static const int ERR_RENDER_FAILED;

    explicit LayoutEngine(QObject* parent = nullptr);
    ~LayoutEngine() override;

    // Pages of the whole layout; -1 when a unit has no print description (no pages then).
    int doLayout(
        const QList<RenderUnit>& units, const LayoutEngineOptions& options, RenderingDeviceQt& device) override;
    // Appends the units' pages to those held; the sum of the pages after each unit, or -2 when a
    // unit fails (pages unchanged).
    virtual int doRtfLayout(
        const QList<RenderUnit>& units, const LayoutEngineOptions& options, RenderingDeviceQt& device);

    const LayoutedPagesQt& getLayoutedPages() const { return m_pages; }
    const PrintInterface& getPrintInterface() const { return m_printInterface; }
    void setRootNode(Node* root);
    void setDebugMode(bool debug) { m_debugMode = debug; }
    bool debugMode() const { return m_debugMode; }

    // The run-time values of a unit as the data manager takes them.
    static PrintInterface::RunTimeVars runTimeVars(const RenderUnit& unit, const LayoutEngineOptions& options);

signals:
    // Zero-based page indices of the unit in the layout result.
    void RenderUnitLayouted(PeQt::RenderUnit ru, int firstPage, int lastPage);

private:
    PrintInterface m_printInterface;
    LayoutedPagesQt m_pages;
    bool m_debugMode;
};

} // namespace PeQt
