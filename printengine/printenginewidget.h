#pragma once

#include "iprintenginewidget.h"

#include <QItemSelection>
#include <QTransform>
#include <QWidget>

#include <memory>

class QAction;
class QGraphicsView;
class QPainter;
class QPrinter;
class QStandardItemModel;
class PrintInterface;
class ZoomInputHandler;

namespace PeQt {

class LinkResolver;
class PageRenderer;

// The preview the host embeds: a zoomable view over the page scene. The host hands it render
// units; the widget has them laid out and shown, keeps the zoom (a percentage 10..500 or a fit
// mode) in step with the view size and reports the page in view. It also prints the shown
// document or a set of print jobs onto a printer, into a PDF file, PNG files or an RTF file, and
// in debug mode opens the print script behind an item in the source editor. GUI thread.
class PAGEWRIGHT_EXPORT PrintEngineWidget : public QWidget, public IPrintEngineWidget, public IPrintEngineWidgetEvents
{
    Q_OBJECT
    Q_PROPERTY(bool debugMode READ debugMode WRITE enableDebug)

public:
    explicit PrintEngineWidget(LinkResolver* resolver = nullptr, QWidget* parent = nullptr);
    ~PrintEngineWidget() override;

    PageRenderer* getPageRenderer() const { return m_pageRenderer; }
    const PrintInterface* getPrintInterface() const;
    QGraphicsView* graphicsView() const { return m_graphicsView; }
    QStandardItemModel* pageListModel() const { return m_pageListModel; }
    int pageCount() const;
    QList<RenderUnit> rul() const { return m_renderUnitList; }
    virtual Node* getRootNode() const { return m_rootNode; }
    bool debugMode() const { return m_debugEnabled; }

    void setZoomFactor(int zoom) override;
    int getDesiredZoomFactor() const override { return m_desiredZoomFactor; }
    virtual int getActualZoomFactor() const { return m_actualZoomFactor; }
    void showWaitScreen(bool show) override;
    int displayDocument(const QList<RenderUnit>& units) override;
    virtual int displayDocumentWithNewOptions(const QList<RenderUnit>& units, const PrintJobOptions& options);
    void setHoverMouseCursorAndHighlightColor(const QCursor& cursor, const QColor& colour, int alpha) override;
    void setEditableItemCursorAndHighlightColor(const QCursor& cursor, const QColor& colour, int alpha) override;
    void setEditableItemBackGroundColor(const QColor& colour, int alpha) override;
    void setRootNode(Node* node) override;
    void setOptions(const DisplayOptions& options) override;
    FrbPrintResultInfo printActiveDocument(
        PrintEngineDependendParam* param, const PrintJobOptions& options, FrbUserIFAndAcknowledge& ui) override;
    void enableDebug(bool on) override;
    bool currentRenerUnitCanBeExportefToRTF() const override;
    FrbPrintResultInfo execPrintJob(PrintEngineDependendParam* param, const PrintJobOptions& options,
        FrbUserIFAndAcknowledge& ui, const QList<PrintJobData>& jobs) override;

    // Opens the file at the line in the source editor (debug mode only).
    void callTovraEditWithDebugInfo(const QString& file, int line);
    void callTovraEditWithDebugInfo(QAction* action);

    void onMessage(const PrintEngineMessageEvent& event) override;
    void onEnterHoverItem(const PrintEngineHoverEvent& event) override;
    void onLeaveHoverItem(const PrintEngineEvent& event) override;
    void onShowSourceCode(const PrintEngineDebugInfoEvent& event) override;
    void onZoomFactorChanged(const PrintEngineZoomChangeEvent& event) override;
    void onPageChanged(const PrintEnginePagehangeEvent& event) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void zoomFactorChanged(int factor, int internalFactor);
    void zoomFactorChanged(int factor);
    void currentPageChanged(int page, int pageCount);

public Q_SLOTS:
    int reRender() override;
    void showPage(int page);
    void showPage(QItemSelection index, QItemSelection lastIndex);
    void onClickHoverItem(const PrintEngineHoverEvent& event) override;

protected Q_SLOTS:
    void scrolled();
    void zoomChangeRequested(QTransform transform);

protected:
    virtual FrbPrintResultInfo printActiveDocumentToOutputDevice(PrintEngineDependendParam* param,
        const PrintJobOptions& options, FrbUserIFAndAcknowledge& ui, bool restoreDisplayOptions, bool useDocumentIndex);

private:
    static void showQueuedMessageBox(const QString& title, const QString& text);
    // A scene of its own holding the shown units laid out with the given options; without pages
    // when the layout fails (the error is reported as the display reports it).
    std::unique_ptr<PageRenderer> layoutForPrinter(const DisplayOptions& options);

    int m_desiredZoomFactor = 0;
    int m_actualZoomFactor = 0;
    Node* m_rootNode = nullptr;
    QGraphicsView* m_graphicsView;
    PageRenderer* m_pageRenderer;
    QList<RenderUnit> m_renderUnitList;
    QStandardItemModel* m_pageListModel;
    LinkResolver* m_linkResolver;
    bool m_debugEnabled = false;
    ZoomInputHandler* m_inputHandler;
};

} // namespace PeQt
