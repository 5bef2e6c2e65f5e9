/*
 * Shows laid-out render units in a scrolling, zooming view and keeps a list model with one row per
 * page. displayDocument drives the rest: it hands root node and units to the scene, lets it lay
 * out and build the pages, then fills the list, reapplies the wanted zoom and scrolls to the top.
 * The wanted zoom, a percentage or a fit code, is stored apart from the percentage in effect, so a
 * resize can compute a fit again. The units of the last successful layout are kept for reRender.
 */
#include "printenginewidget.h"

#include "crossplatformapi.h"
#include "layoutengine.h"
#include "pageitem.h"
#include "pagerenderer.h"
#include "signalpostapiwrapper.h"
#include "stringfunctions.h"
#include "zoominputhandler.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace PeQt {

const int IPrintEngineWidget::_ZOOM_FIT_GAUGE_RECT = -1;
const int IPrintEngineWidget::_ZOOM_FIT_WIDTH = -2;
const int IPrintEngineWidget::_ZOOM_FIT_HEIGHT = -3;

IPrintEngineWidget::IPrintEngineWidget() = default;
IPrintEngineWidget::IPrintEngineWidget(const IPrintEngineWidget&) = default;
IPrintEngineWidget& IPrintEngineWidget::operator=(const IPrintEngineWidget&) = default;
IPrintEngineWidget::~IPrintEngineWidget() = default;
IPrintEngineWidgetEvents::~IPrintEngineWidgetEvents() = default;

namespace {

// One box for the whole process. The QPointer turns null by itself when the box is destroyed, so
// the next message makes a new one.
QPointer<QMessageBox>& queuedBox()
{
    static QPointer<QMessageBox> box;
    return box;
}

void deleteQueuedBox()
{
    delete queuedBox().data();
}

bool isFitCode(int zoom)
{
    return zoom == IPrintEngineWidget::_ZOOM_FIT_WIDTH || zoom == IPrintEngineWidget::_ZOOM_FIT_HEIGHT;
}

} // namespace

// The scene gets this widget as its parent, which it needs to ask for a new display when its
// options change. The view passes to the splitter when it is added there.
PrintEngineWidget::PrintEngineWidget(LinkResolver* resolver, QWidget* parent)
    : QWidget(parent)
    , m_graphicsView(new QGraphicsView(this))
    , m_pageRenderer(new PageRenderer(resolver, this))
    , m_pageListModel(new QStandardItemModel(this))
    , m_linkResolver(resolver)
    , m_inputHandler(new ZoomInputHandler(m_graphicsView))
{
    m_graphicsView->viewport()->installEventFilter(m_inputHandler);
    m_inputHandler->setZoomStep(1.1);

    auto* layout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(this);
    layout->addWidget(splitter, 0);
    splitter->addWidget(m_graphicsView);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    m_graphicsView->grabGesture(Qt::PinchGesture);
    m_graphicsView->setScene(m_pageRenderer);
    m_graphicsView->setFrameStyle(0);
    m_graphicsView->setBackgroundBrush(palette().brush(QPalette::Window));
    m_graphicsView->installEventFilter(this);

    m_pageRenderer->setMargins(500, 500, 500, 500);
    m_pageRenderer->setPageSpacing(500);
    m_pageRenderer->setHoverCursor(QCursor(Qt::PointingHandCursor));
    m_pageRenderer->setHoverBrush(QBrush(QColor(255, 235, 173, 125)));
    m_pageRenderer->setTextEditHoverBrush(QBrush(QColor(192, 192, 255, 125)));

    connect(m_graphicsView->verticalScrollBar(), &QScrollBar::valueChanged, this, &PrintEngineWidget::scrolled);
    connect(m_inputHandler, &ZoomInputHandler::zoomChanged, this, &PrintEngineWidget::zoomChangeRequested);
}

PrintEngineWidget::~PrintEngineWidget()
{
    // The view lives in the splitter and outlives the scene among the children: it lets go of
    // the scene first, so that no scroll signal reaches this half-destroyed widget.
    disconnect(m_graphicsView->verticalScrollBar(), nullptr, this, nullptr);
    m_graphicsView->setScene(nullptr);
    delete m_pageRenderer;
    m_renderUnitList.clear();
}

const PrintInterface* PrintEngineWidget::getPrintInterface() const
{
    return m_pageRenderer->getPrintInterface();
}

int PrintEngineWidget::pageCount() const
{
    return m_pageRenderer->pageCount();
}

// Only stored here; the scene receives it at the start of the next displayDocument.
void PrintEngineWidget::setRootNode(Node* node)
{
    m_rootNode = node;
}

// Can lead to an immediate new display, because the scene asks this widget for one when the
// options differ; displayDocumentWithNewOptions stores them without that request.
void PrintEngineWidget::setOptions(const DisplayOptions& options)
{
    m_pageRenderer->setOptions(options);
}

void PrintEngineWidget::enableDebug(bool on)
{
    if (on == m_debugEnabled)
        return;
    m_debugEnabled = on;
    m_pageRenderer->setDebugMode(on);
}

void PrintEngineWidget::setHoverMouseCursorAndHighlightColor(const QCursor& cursor, const QColor& colour, int alpha)
{
    QColor withAlpha = colour;
    withAlpha.setAlpha(alpha);
    m_pageRenderer->setHoverCursor(cursor);
    m_pageRenderer->setHoverBrush(QBrush(withAlpha));
}

void PrintEngineWidget::setEditableItemCursorAndHighlightColor(const QCursor& cursor, const QColor& colour, int alpha)
{
    QColor withAlpha = colour;
    withAlpha.setAlpha(alpha);
    m_pageRenderer->setTextEditCursor(cursor);
    m_pageRenderer->setTextEditBrush(QBrush(withAlpha));
}

void PrintEngineWidget::setEditableItemBackGroundColor(const QColor& colour, int alpha)
{
    QColor withAlpha = colour;
    withAlpha.setAlpha(alpha);
    m_pageRenderer->setTextEditHoverBrush(QBrush(withAlpha));
}

bool PrintEngineWidget::currentRenerUnitCanBeExportefToRTF() const
{
    return m_pageRenderer->currentRenderUnitCanBeExportedToRTF();
}

void PrintEngineWidget::showWaitScreen(bool) { }

void PrintEngineWidget::showQueuedMessageBox(const QString& title, const QString& text)
{
    QPointer<QMessageBox>& box = queuedBox();
    if (!box) {
        box = new QMessageBox;
        qAddPostRoutine(deleteQueuedBox);
    }
    box->setWindowTitle(title);
    box->setText(text);
    // Queued, so that the modal box opens from the event loop after the caller has returned. Two
    // messages in a row share the box, and the later text is the one shown.
    QMetaObject::invokeMethod(box.data(), "exec", Qt::QueuedConnection);
}

int PrintEngineWidget::displayDocument(const QList<RenderUnit>& units)
{
    // A scene turns active through its view's window activation. When the window was already
    // active before the scene came to it, that event is missing and is sent by hand.
    if (m_graphicsView->window() == QApplication::activeWindow() && !m_pageRenderer->isActive()) {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(m_pageRenderer, &activate);
    }
    m_pageRenderer->setRootNode(m_rootNode);
    bool changed = false;
    const qsizetype common = std::min(units.size(), m_renderUnitList.size());
    for (qsizetype index = 0; index < common; ++index) {
        if (!(units.at(index) == m_renderUnitList.at(index))) {
            changed = true;
            break;
        }
    }
    if (!m_pageRenderer->layout(units, changed)) {
        // The scene no longer holds the old pages.
        m_pageListModel->clear();
        const std::string error = m_pageRenderer->getLayoutEngine()->getPrintInterface().getLastError();
        if (!error.empty()) {
            showQueuedMessageBox(QStringLiteral("Fehler beim Rendern"),
                QStringLiteral("Es ist ein Fehler aufgetreten:\n") + StringFunctions::fromCp1252(error));
        }
        return 0;
    }
    // Kept only after a layout that succeeded, so after a failure reRender still works on the last
    // good units. When reRender is the caller, units is this very list.
    m_renderUnitList = units;
    m_pageListModel->clear();
    // On cancelling, the page list stays empty and the zoom untouched, though the scene keeps the
    // pages already built.
    if (!m_pageRenderer->showPages(1, m_pageRenderer->pageCount()))
        return 0;
    m_pageListModel->insertColumn(0);
    // Row n stands for page n + 1, which showPage(QItemSelection) relies on. The model takes
    // ownership of the item.
    for (int index = 0; index < m_pageRenderer->pageItemCount(); ++index) {
        auto* item = new QStandardItem(QStringLiteral("Seite %1").arg(index + 1));
        item->setEditable(false);
        m_pageListModel->insertRow(index);
        m_pageListModel->setItem(index, 0, item);
    }
    if (m_desiredZoomFactor != 0)
        setZoomFactor(m_desiredZoomFactor);
    // The view goes to the top after the zoom: a new scale keeps the view's centre, which would
    // otherwise move the first page's top out of sight.
    m_graphicsView->verticalScrollBar()->setValue(0);
    return m_pageRenderer->pageCount();
}

int PrintEngineWidget::displayDocumentWithNewOptions(const QList<RenderUnit>& units, const PrintJobOptions& options)
{
    m_pageRenderer->applyNewOptionsNeedRerendering(options);
    return static_cast<IPrintEngineWidget*>(this)->displayDocument(units);
}

// The positions are read first because displayDocument moves the view to the top. A scroll bar
// limits the value to its range, so a document grown shorter ends at its last position.
int PrintEngineWidget::reRender()
{
    const int vertical = m_graphicsView->verticalScrollBar()->value();
    const int horizontal = m_graphicsView->horizontalScrollBar()->value();
    const int result = displayDocument(m_renderUnitList);
    m_graphicsView->horizontalScrollBar()->setValue(horizontal);
    m_graphicsView->verticalScrollBar()->setValue(vertical);
    return result;
}

// zoom is a percentage of the paper's physical size or a fit code. Percentages are held between 10
// and 500: 5 becomes 10, 800 becomes 500. Fit codes are stored as they are, so that a later resize
// fits again.
void PrintEngineWidget::setZoomFactor(int zoom)
{
    if (!isFitCode(zoom))
        zoom = std::clamp(zoom, 10, 500);
    m_desiredZoomFactor = zoom;

    // The outline in millimetres grows with the orientations met: upright pages alone give 210 x
    // 297, a mix with others gives 297 x 297.
    double width = 210;
    double height = 210;
    for (int page = 1; page <= pageCount(); ++page) {
        const PageItem* item = m_pageRenderer->getPage(page);
        if (item && item->pageLayout() == Qt::Vertical)
            height = 297;
        else
            width = 297;
    }
    const QRectF sceneRect(0, 0, width * 100, height * 100);
    QScreen* screen = QGuiApplication::primaryScreen();
    const double dpiX = screen ? screen->physicalDotsPerInchX() : 96.0;
    const double dpiY = screen ? screen->physicalDotsPerInchY() : 96.0;
    // Pixels the paper covers at true size: at 96 dpi, 210 mm are 793.7 pixels against 21000 scene
    // units. The paper size cancels out of the scale below and matters only for the fits.
    const QRectF screenRect(0, 0, dpiX * width / 25.4, dpiY * height / 25.4);

    int actual = zoom;
    // Room of 75 pixels is added: at 793.7 pixels of paper, a view 900 pixels wide gives 900 /
    // 868.7, so 103 percent after cutting the fraction. The view's own width counts, scroll bar
    // included, so a bar that comes or goes does not alter the fit.
    if (zoom == _ZOOM_FIT_WIDTH)
        actual = int(m_graphicsView->width() / (screenRect.width() + 75) * 100);
    else if (zoom == _ZOOM_FIT_HEIGHT)
        actual = int(m_graphicsView->height() / (screenRect.height() + 50) * 100);
    // A fit into a tiny view would give a zoom of 0 and a view that shows nothing.
    if (isFitCode(zoom))
        actual = std::max(actual, 10);

    QTransform transform = QTransform::fromScale(actual / 100.0, actual / 100.0);
    transform
        *= QTransform::fromScale(screenRect.width() / sceneRect.width(), screenRect.height() / sceneRect.height());
    // The new scale keeps what is at the top of the view at its top (the view's own anchor would keep
    // the centre and push a page's top out of sight when the zoom grows, as a fit does on a resize).
    const qreal top = m_graphicsView->mapToScene(QPoint(0, 0)).y();
    // false replaces the old transform; combining would multiply this zoom onto the last one.
    m_graphicsView->setTransform(transform, false);
    QScrollBar* vertical = m_graphicsView->verticalScrollBar();
    // The old top now lies at some viewport height, and the bar moves by just that: found at 120,
    // it moves on by 120 pixels.
    vertical->setValue(vertical->value() + m_graphicsView->mapFromScene(QPointF(0, top)).y());
    m_actualZoomFactor = actual;
    // Both overloads go out after the new state is stored, so receivers that ask back see it. The
    // desired value can be a negative fit code.
    emit zoomFactorChanged(m_actualZoomFactor, m_desiredZoomFactor);
    emit zoomFactorChanged(m_actualZoomFactor);
}

// The step adds percentage points instead of multiplying: a transform with m11 = 1.1 takes 100 to
// 110 and 200 to 210. The result is a plain percentage, so a step ends a fit mode.
void PrintEngineWidget::zoomChangeRequested(QTransform transform)
{
    // In a fit mode the step starts from the zoom in effect.
    const int base = isFitCode(m_desiredZoomFactor) ? m_actualZoomFactor : m_desiredZoomFactor;
    if (base <= 0)
        return;
    setZoomFactor(int((transform.m11() - 1) * 100 + base));
}

bool PrintEngineWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A fit depends on the view's size and is computed again; a plain percentage comes out the
    // same. Returning false lets the view handle the event itself.
    if (watched == m_graphicsView && event->type() == QEvent::Resize && m_graphicsView->isVisible()
        && m_desiredZoomFactor != 0)
        setZoomFactor(m_desiredZoomFactor);
    return false;
}

void PrintEngineWidget::scrolled()
{
    const int count = pageCount();
    const QPointF centre = m_graphicsView->mapToScene(m_graphicsView->viewport()->rect().center());
    const PageItem* page = m_pageRenderer->pageAt(centre.toPoint());
    const int index = page ? m_pageRenderer->indexOf(page) : -1;
    emit currentPageChanged(index, count);
}

void PrintEngineWidget::showPage(int page)
{
    const PageItem* item = m_pageRenderer->getPage(page);
    if (!item)
        return;
    // A page larger than the view is shown from its top left corner: only as much of it as the
    // view holds is asked to be visible, so the view does not run on to the page's bottom.
    QRectF rect = item->sceneBoundingRect();
    const QRectF visible = m_graphicsView->mapToScene(m_graphicsView->viewport()->rect()).boundingRect();
    rect.setWidth(std::min(rect.width(), visible.width()));
    rect.setHeight(std::min(rect.height(), visible.height()));
    m_graphicsView->ensureVisible(rect, 0, 0);
}

// Only the first selected row counts: row 0 is page 1. An empty selection leaves the view alone.
void PrintEngineWidget::showPage(QItemSelection index, QItemSelection)
{
    const QModelIndexList indexes = index.indexes();
    if (indexes.isEmpty())
        return;
    showPage(indexes.constFirst().row() + 1);
}

// The action carries file and line as dynamic properties; a line that is no number becomes 0.
void PrintEngineWidget::callTovraEditWithDebugInfo(QAction* action)
{
    if (!m_debugEnabled || !action)
        return;
    callTovraEditWithDebugInfo(
        action->property("dbgSource").toString(), action->property("dbgLine").toString().toInt());
}

void PrintEngineWidget::callTovraEditWithDebugInfo(const QString& file, int line)
{
    if (!m_debugEnabled)
        return;
    const std::string configuration
        = StringFunctions::toCp1252(QCoreApplication::applicationDirPath() + QStringLiteral("/VLMKonf.ini"));
    const std::string command
        = CrossPlatformApi::getProfileString("Debug", "SourceEditorCommand", "KelmoEdit2.exe", configuration.c_str());
    const std::string pattern
        = CrossPlatformApi::getProfileString("Debug", "SourceEditorParameters", "\"%f\" -# %l", configuration.c_str());
    const std::string mode
        = CrossPlatformApi::getProfileString("Debug", "SourceEditorParameters", "1", configuration.c_str());

    const QString lineText = QString::number(line);
    bool success = false;
    // Here the file and line travel as one message to another application, and the answer 10 alone
    // counts as success.
    if (mode == "1") {
        QString parameters = StringFunctions::fromCp1252(pattern);
        StringFunctions::replaceAll(parameters, QStringLiteral("%f"), file);
        StringFunctions::replaceAll(parameters, QStringLiteral("%l"), lineText);
        long answer = 0;
        SignalpostApiWrapper::fireStringMessageToApplication(
            command.c_str(), "ShowFile", StringFunctions::toCp1252(parameters).c_str(), answer);
        success = answer == 10;
    } else {
        // The pattern is split into arguments before the file and line go in, and the editor is
        // started without a shell: a file name with quotes or blanks stays one argument.
        QStringList arguments = QProcess::splitCommand(StringFunctions::fromCp1252(pattern));
        for (QString& argument : arguments) {
            StringFunctions::replaceAll(argument, QStringLiteral("%f"), file);
            StringFunctions::replaceAll(argument, QStringLiteral("%l"), lineText);
        }
        QString program = StringFunctions::fromCp1252(command);
        // A command that is not itself a file is looked up in the system's search path; if nothing
        // is found, program is empty and the start is skipped.
        if (!program.isEmpty() && !QFileInfo(program).isFile())
            program = QStandardPaths::findExecutable(program);
        if (!program.isEmpty() && QFileInfo(program).isExecutable()) {
            if (const CrossPlatformApi::StartHandler handler = CrossPlatformApi::currentStartHandler())
                success = handler({ CrossPlatformApi::StartRequest::ShellExecute, program, arguments, QString() });
            else
                success = QProcess::startDetached(program, arguments);
        }
    }
    if (success)
        return;
    // All three values go in with one arg call, which replaces the markers in one pass: a file
    // name that holds %3 is not filled in again.
    QMessageBox::warning(nullptr, QStringLiteral("Warnung"),
        QStringLiteral("Das Programm <%1> konnte nicht gestartet werden!\nDie Datei <%2:%3> konnte nicht geöffnet "
                       "werden.\n\n")
            .arg(StringFunctions::fromCp1252(command), file, lineText),
        QMessageBox::Ok, QMessageBox::NoButton);
}

void PrintEngineWidget::onMessage(const PrintEngineMessageEvent&) { }
void PrintEngineWidget::onEnterHoverItem(const PrintEngineHoverEvent&) { }
void PrintEngineWidget::onLeaveHoverItem(const PrintEngineEvent&) { }
void PrintEngineWidget::onClickHoverItem(const PrintEngineHoverEvent&) { }
void PrintEngineWidget::onShowSourceCode(const PrintEngineDebugInfoEvent&) { }
void PrintEngineWidget::onZoomFactorChanged(const PrintEngineZoomChangeEvent&) { }
void PrintEngineWidget::onPageChanged(const PrintEnginePagehangeEvent&) { }

} // namespace PeQt
