#pragma once

#include "displayoptions.h"
#include "renderunit.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsScene>
#include <QList>
#include <QPoint>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

class Node;
class PrintInterface;

namespace PeQt {

class DebugGraphicsRectItem;
class LayoutEngine;
class LinkResolver;
class PageItem;
class PageLayoutQt;
class PrintableHoverItemQt;
class PrintableLineItemQt;
class PrintablePictureItemQt;
class PrintableTextEditItemQt;
class PrintableTextItemQt;
class RenderingDeviceQt;
class PageRenderer;
class TextMeasures;

// For a print run's own scene: takes the layout that the shown scene made last instead of laying the
// same units out again, when it is what the scene would get: the same units and data tree, laid out
// with the same values for the data manager, and not a form (whose texts are black on paper). The
// two scenes then share the layout engine and its pages: each reads them for as long as it holds
// them, the last one frees them, and a scene that lays out again does so in a new engine of its own.
// False, and nothing taken, otherwise.
bool borrowShownLayout(PageRenderer& scene, PageRenderer& shown, const QList<RenderUnit>& units);

// The scene behind the preview and behind printing: lays out render units through the data
// manager's print interface and turns the pages into one page item per page, stacked in one
// column, each holding the graphics items of its printable items. Scene units are 10
// micrometres. It keeps a copy of the render unit of every laid-out page. GUI thread.
class PAGEWRIGHT_EXPORT PageRenderer : public QGraphicsScene
{
    Q_OBJECT
    Q_PROPERTY(Node* rootNode READ rootNode WRITE setRootNode)
    Q_PROPERTY(QCursor hoverCursor READ hoverCursor WRITE setHoverCursor)
    Q_PROPERTY(QBrush hoverBrush READ hoverBrush WRITE setHoverBrush)
    Q_PROPERTY(bool debugMode READ debugMode WRITE setDebugMode)

public:
    explicit PageRenderer(LinkResolver* resolver = nullptr, QObject* parent = nullptr);
    ~PageRenderer() override;

    // Lays the units out; true when there is at least one page. With clearScene a blank
    // placeholder page is shown while the layout runs.
    bool layout(const QList<RenderUnit>& units, bool clearScene);
    // Builds the pages firstPage..lastPage (from 1, inclusive); false when the user cancelled,
    // with the pages built so far kept.
    bool showPages(int firstPage, int lastPage);

    int pageCount() const;
    int pageItemCount() const { return int(m_pages.size()); }
    // Null outside 1..pageItemCount.
    const PageItem* getPage(int page) const;
    // The same page for whoever holds the scene itself: printing shows, hides and marks it.
    PageItem* getPage(int page);
    const PageItem* getPage(QGraphicsItem* item) const;
    // From 1; -1 when absent.
    int indexOf(const PageItem* page) const;
    // The page whose centre is nearest to the point (sum of both distances); the earlier one on a tie.
    const PageItem* pageAt(const QPoint& point) const;
    int getIndexOfFirstPrintableItem(const PageItem* page) const;
    QRectF getPrintableItemsRect(const PageItem* page) const;
    bool currentRenderUnitCanBeExportedToRTF() const;
    // Draws one page from its scene rectangle source into target with the aspect ratio kept, as
    // render() does, but without searching the scene for the items under the source: the page's
    // column is drawn, clipped to target while another page is shown or an item reaches beyond the page.
    void renderPage(QPainter* painter, const QRectF& target, const QRectF& source, PageItem* page);
    // The render unit the page of this 0-based layout index came from; null when none.
    const RenderUnit* renderUnitOfPage(int index) const;

    LayoutEngine* getLayoutEngine() const { return m_layoutEngine.get(); }
    const PrintInterface* getPrintInterface() const;
    RenderingDeviceQt* getRenderingDevice() const { return m_renderingDevice; }

    Node* rootNode() const { return m_rootNode; }
    void setRootNode(Node* node);
    DisplayOptions options() const { return m_options; }
    // Stores the options; asks the parent widget to show the document again when they differ.
    void setOptions(const DisplayOptions& options);
    // Stores the options; true when they differ from the ones held before.
    bool applyNewOptionsNeedRerendering(const DisplayOptions& options);
    void setRenderForPrinter(bool on);

    QCursor hoverCursor() const { return m_hoverCursor; }
    void setHoverCursor(const QCursor& cursor) { m_hoverCursor = cursor; }
    QBrush hoverBrush() const { return m_hoverBrush; }
    void setHoverBrush(const QBrush& brush) { m_hoverBrush = brush; }
    QCursor textEditCursor() const { return m_textEditCursor; }
    void setTextEditCursor(const QCursor& cursor) { m_textEditCursor = cursor; }
    QBrush textEditBrush() const { return m_textEditBrush; }
    void setTextEditBrush(const QBrush& brush) { m_textEditBrush = brush; }
    QBrush textEditHoverBrush() const { return m_textEditHoverBrush; }
    void setTextEditHoverBrush(const QBrush& brush) { m_textEditHoverBrush = brush; }

    void setMargins(double left, double top, double right, double bottom);
    void setPageSpacing(double spacing);
    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool on);
    int getTestMode() const { return m_testMode; }
    // 1 draws texts as their outlines only.
    void setTestMode(int mode) { m_testMode = mode; }
    // For a scene built only to print, whose pages are each built, drawn once and dropped (a print
    // run's): a one-line text keeps its shaped line from its building to its drawing instead of being
    // shaped again, and one over the paper (unturned, unclipped, not underlined) stands alone on its
    // page, without the boxes that place it and lie behind it.
    void setPrintOnly(bool on) { m_printOnly = on; }

    const QList<DebugGraphicsRectItem*>& debugRects() const { return m_debugRects; }
    void debugOutputPages() const;
    // Writes the item and its children to the debug output.
    void debugOutputChilds(const QGraphicsItem* item) const;

protected Q_SLOTS:
    void RenderUnitLayouted(PeQt::RenderUnit ru, int firstPage, int lastPage);

private Q_SLOTS:
    void callTovraEditWithDebugInfo();
    void callCopyTextToClipboard();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

    void createTextItem(const PrintableTextItemQt* item, QGraphicsItem* page);
    void placePrintedPages();
    void createWebLinkItem(const PrintableTextItemQt* item, QGraphicsItem* page);
    void createLineItem(const PrintableLineItemQt* item, QGraphicsItem* page);
    void createPictureItem(const PrintablePictureItemQt* item, QGraphicsItem* page, bool forPrinter, bool asBitmap);
    void createHoverItem(const PrintableHoverItemQt* item, QGraphicsItem* page);
    void createTextEditItem(const PrintableTextEditItemQt* item, QGraphicsItem* page, const PageLayoutQt& pageLayout);

private:
    // Removes every item of the scene.
    void clearItems();
    void clearPages();
    void createPageItems(PageItem* page, const PageLayoutQt& pageLayout);
    bool isForm() const;

    // Makes the engine this scene lays out in one that no other scene reads.
    void layOutAlone();
    // Holds engine from now on; the one held before hears no more from this scene.
    void setLayoutEngine(std::shared_ptr<LayoutEngine> engine);

    friend bool borrowShownLayout(PageRenderer& scene, PageRenderer& shown, const QList<RenderUnit>& units);

    // Shared with the scenes that read its pages (a print run's): see borrowShownLayout.
    std::shared_ptr<LayoutEngine> m_layoutEngine;
    // What the last layout that succeeded was made of: its units, data tree and options.
    QList<RenderUnit> m_laidOutUnits;
    Node* m_laidOutRoot = nullptr;
    std::optional<LayoutEngineOptions> m_laidOutWith;
    Node* m_rootNode = nullptr;
    RenderingDeviceQt* m_renderingDevice;
    // What the texts of this scene's pages keep from one to the next while they are built.
    std::unique_ptr<TextMeasures> m_textMeasures;
    QList<PageItem*> m_pages;
    std::vector<std::optional<RenderUnit>> m_pageUnits;
    int m_marginLeft = 0;
    int m_marginTop = 0;
    int m_marginBottom = 0;
    int m_marginRight = 0;
    double m_pageSpacing = 0;
    QCursor m_hoverCursor;
    QBrush m_hoverBrush;
    QCursor m_textEditCursor;
    QBrush m_textEditHoverBrush;
    QBrush m_textEditBrush;
    LinkResolver* m_linkResolver;
    bool m_debugMode = false;
    QList<DebugGraphicsRectItem*> m_debugRects;
    DisplayOptions m_options;
    int m_testMode = 0;
    bool m_printOnly = false;
};

} // namespace PeQt
