#include "bmmainwindow.h"

#include "belegmanager.h"
#include "bmdetailview.h"
#include "bmmainareawidth.h"
#include "bmmaintable.h"
#include "bmmaintableheaderview.h"
#include "bmmaintablesortfilterproxy.h"
#include "bmmaintableview.h"
#include "bmmainwindowfooter.h"
#include "bmmainwindowinfobar.h"
#include "bmmainwindowstartscreen.h"
#include "bmmainwindowtoolbar.h"
#include "bmmessage.h"
#include "bmstyle.h"
#include "dcdocasset.h"
#include "dcdocmanager.h"
#include "dcdocument.h"
#include "dcstoragemanager.h"
#include "dcviewmodelbeleg.h"
#include "detailpagepreview.h"
#include "filterpanel.h"
#include "rowselection.h"
#include "stylesheetmanager.h"
#include "windowblockedshadow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

BMMainWindow::BMMainWindow(BelegManager* core, QWidget* parent)
    : BMDialog(parent, true, true)
    , m_core(core)
{
    m_shadow = std::make_unique<WindowBlockedShadow>(this);
    BMStyle style;
    setupUi();
    setFont(BMStyle::font(2));
    connect(m_core, &BelegManager::referenceLinkTargetChanged, this, &BMMainWindow::referenceLinkTargetChanged);
    connect(m_core, &BelegManager::storageShuttingDown, this, &BMMainWindow::storageShuttingDown);
    m_core->publishInstance();

    m_toolbar->setBelegManager(m_core);
    m_infobar->setBelegManager(m_core);
    connect(&m_filter, &BMFilter::searchTermChanged, m_infobar, &BMMainWindowInfobar::slot_filterSearchTermChanged);

    m_filterPanel->init(m_core, &m_filter);

    m_mainTable = new BMMainTable(m_core, &m_filter, m_tableView, this);
    m_proxy = m_mainTable->proxy();
    m_header = m_mainTable->header();
    m_areaWidth = new BMMainAreaWidth(m_mainArea, m_filterPanel, m_mainTable, m_detailView);
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &BMMainWindow::slot_tableSelectionChanged);
    connect(m_tableView, &QTableView::clicked, this, &BMMainWindow::slot_tableItemActivated);
    // Typed text the detail page does not take keeps the user on the documents it shows: a click that
    // would select others does not happen, and the field's tip says why.
    m_tableView->setPressGuard([this](const QModelIndex& cell) { return tablePressRefused(cell); });
    m_tableView->installEventFilter(this);

    m_footer->setBelegManager(m_core);
    m_startscreen->setBelegManager(m_core);
    m_detailView->setBelegManager(m_core);
    connectCommands();

    // The signal carries whether the panel is closed: "Bearbeiten" opens it.
    connect(m_detailView, &BMDetailView::signal_detailViewIsVisible, m_toolbar, &BMMainWindowToolbar::setEditEnabled);
    // The detail panel closes by its own button too.
    connect(m_detailView, &BMDetailView::signal_detailViewIsVisible, this,
        [this](bool closed) { m_areaWidth->fitFilterPanel(!closed); });

    m_previewPage = new DetailPagePreview(m_core);
    m_detailView->setPreviewWidget(m_previewPage);

    styleSheetChanged();
    connect(&m_filter, &BMFilter::filterChanged, this, &BMMainWindow::slot_filterChanged);
    // The count in the info bar is that of the rows the filter lets through: it follows every change
    // of them, not only the selection.
    const auto recount = [this]() {
        m_infobar->setDocumentCount(int(m_tableView->selectionModel()->selectedRows().size()), m_proxy->rowCount());
        // The rows around the selection change too.
        updateNeighbourButtons();
    };
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, recount);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, recount);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, recount);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, recount);
    slot_tableSelectionChanged();
    m_core->clearReference(false);

    // A process asked to end (QCoreApplication::exit ends this window's modal loop too) must not
    // lose what was typed on the detail page.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this]() { showDetailView(false); });
#ifndef QT_NO_SESSIONMANAGER
    // The desktop session ending may end the process without a quit: what was typed is stored now,
    // and the window stays as it is in case the user cancels the logout.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this]() { m_detailView->saveCurrentPage(); });
#endif

    QWidget* parentWidget = parent;
    const int width = int(parentWidget->width() * 0.9);
    const int height = int(parentWidget->height() * 0.9);
    resize(width, height);
    move(parentWidget->mapToGlobal(
        QPoint(x() + (parentWidget->width() - width) / 2, y() + (parentWidget->height() - height) / 2)));
    updateWindowTitle();
    setCurrentPage(0);
}

BMMainWindow::~BMMainWindow() = default;

void BMMainWindow::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("BMMainWindow"));
    setWindowModality(Qt::WindowModal);
    resize(989, 610);
    setWindowTitle(QStringLiteral("BMMainWindow"));
    QWidget* content = contentWidget();
    auto* outer = new QVBoxLayout(content);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    auto* frame = new QFrame(content);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setLineWidth(0);
    outer->addWidget(frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(frame);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_stack->setFrameShadow(QFrame::Sunken);
    m_stack->setLineWidth(0);
    frameLayout->addWidget(m_stack);

    auto* startPage = new QWidget(m_stack);
    startPage->setObjectName(QStringLiteral("page_startscreen"));
    auto* startLayout = new QVBoxLayout(startPage);
    startLayout->setObjectName(QStringLiteral("vLayout_pageStartscreen"));
    startLayout->setSpacing(0);
    startLayout->setContentsMargins(0, 0, 0, 0);
    m_startscreen = new BMMainWindowStartscreen(startPage);
    m_startscreen->setObjectName(QStringLiteral("widget_mainWindowStartscreen"));
    startLayout->addWidget(m_startscreen);
    m_stack->addWidget(startPage);

    auto* mainPage = new QWidget(m_stack);
    mainPage->setObjectName(QStringLiteral("page_mainTable"));
    auto* mainLayout = new QVBoxLayout(mainPage);
    mainLayout->setObjectName(QStringLiteral("vLayout_pageMainTable"));
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    m_infobar = new BMMainWindowInfobar(mainPage);
    m_infobar->setObjectName(QStringLiteral("widget_mainWindowInfoBar"));
    m_infobar->setMaximumSize(16777215, 16777215);
    m_infobar->setAutoFillBackground(true);
    mainLayout->addWidget(m_infobar);
    m_toolbar = new BMMainWindowToolbar(mainPage);
    m_toolbar->setObjectName(QStringLiteral("widget_mainWindowToolbar"));
    m_toolbar->setMaximumSize(16777215, 16777215);
    m_toolbar->setAutoFillBackground(true);
    mainLayout->addWidget(m_toolbar);
    auto* area = new QHBoxLayout;
    m_mainArea = area;
    area->setObjectName(QStringLiteral("hLayout_mainArea"));
    m_filterPanel = new FilterPanel(mainPage);
    m_filterPanel->setObjectName(QStringLiteral("widget_filterPanel"));
    m_filterPanel->setMinimumSize(0, 0);
    area->addWidget(m_filterPanel);
    m_tableView = new BMMainTableView(mainPage);
    m_tableView->setObjectName(QStringLiteral("tableWidget_mainTabel"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setLineWidth(0);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setShowGrid(false);
    m_tableView->setGridStyle(Qt::NoPen);
    m_tableView->setSortingEnabled(true);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->setVisible(false);
    // The table takes the width that the filter and detail panels leave.
    area->addWidget(m_tableView, 1);
    m_detailView = new BMDetailView(mainPage);
    m_detailView->setObjectName(QStringLiteral("widget_detailPanel"));
    m_detailView->setMinimumSize(30, 0);
    m_detailView->setBaseSize(0, 0);
    area->addWidget(m_detailView);
    mainLayout->addLayout(area);
    m_stack->addWidget(mainPage);

    m_footer = new BMMainWindowFooter(frame);
    m_footer->setObjectName(QStringLiteral("widget_mainWindowFooter"));
    frameLayout->addWidget(m_footer);
    m_toolbar->raise();
    m_infobar->raise();
    m_stack->setCurrentIndex(0);
}

void BMMainWindow::connectCommands()
{
    // The commands that change what the detail page shows, all through the one gate: a typed date
    // the page did not take keeps the user on it (see leavingPage).
    leavingPage(m_detailView, &BMDetailView::nextDocument, &BMMainWindow::slot_selectNextDocument);
    leavingPage(m_detailView, &BMDetailView::prevDocument, &BMMainWindow::slot_selectPrevDocument);
    leavingPage(m_detailView, &BMDetailView::closeRequested, &BMMainWindow::closeDetailView);
    leavingPage(m_toolbar, &BMMainWindowToolbar::belegNewOne, &BMMainWindow::slot_belegNeuEiner);
    leavingPage(m_toolbar, &BMMainWindowToolbar::belegNewOneAction, &BMMainWindow::slot_belegNeuEinerAction);
    leavingPage(m_toolbar, &BMMainWindowToolbar::belegNewMoreAction, &BMMainWindow::slot_belegNeuMehrereAction);
    leavingPage(m_toolbar, &BMMainWindowToolbar::belegEdit, &BMMainWindow::slot_belegBearbeiten);
    leavingPage(m_toolbar, &BMMainWindowToolbar::belegExport, &BMMainWindow::slot_belegExportieren);
    leavingPage(m_infobar, &BMMainWindowInfobar::showStartscreen, &BMMainWindow::slot_home);
    leavingPage(m_infobar, &BMMainWindowInfobar::settings, &BMMainWindow::slot_settings);
    leavingPage(m_footer, &BMMainWindowFooter::applyClicked, &BMMainWindow::slot_applyManageLinks);
    leavingPage(
        m_startscreen, &BMMainWindowStartscreen::signal_neuenBelegAnlegen, &BMMainWindow::slot_startscreenNeuerBeleg);
    leavingPage(
        m_startscreen, &BMMainWindowStartscreen::signal_neueBelegeAnlegen, &BMMainWindow::slot_startscreenNeueBelege);
    // Roads out of the page that ask their own question before they leave it. "Löschen": "Ja" takes
    // the receipt with its typed date, "Nein" keeps the user with the tip. The footer's cancel, the
    // close cross and Escape end the window through saveBeforeClose(), whose box names the date.
    // The table's presses and its select-all box ask the same gate through the view's guard
    // (tablePressRefused); a filter or a search that takes the shown receipt out of the table
    // leaves the page on it (slot_tableSelectionChanged).
    connect(m_toolbar, &BMMainWindowToolbar::belegDelete, this, &BMMainWindow::slot_belegLoeschen);
    connect(m_footer, &BMMainWindowFooter::cancelClicked, this, &BMMainWindow::slot_cancelModalRequest);
    connect(m_infobar, &BMMainWindowInfobar::searchFilterTriggered, this, &BMMainWindow::slot_startSearch);
    connect(m_startscreen, &BMMainWindowStartscreen::startSearch, this, &BMMainWindow::slot_startSearch);
    // Commands that leave the page as it is.
    connect(m_toolbar, &BMMainWindowToolbar::belegLink, this, &BMMainWindow::slot_belegVerknuepfen);
    connect(m_toolbar, &BMMainWindowToolbar::belegUnlink, this, &BMMainWindow::slot_belegEntknuepfen);
    connect(m_toolbar, &BMMainWindowToolbar::belegPrint, this, &BMMainWindow::slot_belegDrucken);
    connect(m_infobar, &BMMainWindowInfobar::help, this, &BMMainWindow::slot_help);
    connect(m_startscreen, &BMMainWindowStartscreen::signal_alleBelegeAnzeigen, this,
        &BMMainWindow::slot_startscreenAlleBelegeAnzeigen);
}

void BMMainWindow::setCurrentPage(int index)
{
    m_stack->setCurrentIndex(index);
}

int BMMainWindow::currentPage() const
{
    return m_stack->currentIndex();
}

void BMMainWindow::updateWindowTitle()
{
    setWindowTitle(m_core->windowTitle());
}

void BMMainWindow::referenceLinkTargetChanged() { }

void BMMainWindow::slot_filterChanged() { }

void BMMainWindow::styleSheetChanged()
{
    m_tableView->setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("BelegMainTable.css")));
    m_infobar->loadStyleSheet();
    m_toolbar->loadStyleSheet();
    m_footer->loadStyleSheet();
    m_filterPanel->loadStyleSheet();
    m_detailView->loadStyleSheet();
    m_startscreen->loadStyleSheet();
}

bool BMMainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        updateWindowTitle();
        m_startscreen->refresh();
    }
    return BMDialog::event(event);
}

bool BMMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tableView && event->type() == QEvent::Resize && m_areaWidth)
        m_areaWidth->tableResized();
    return BMDialog::eventFilter(watched, event);
}

void BMMainWindow::closeEvent(QCloseEvent* event)
{
    // A close by the window system; the dialog's own ends (close button, Escape, the footer) come
    // through done().
    if (!saveBeforeClose()) {
        event->ignore();
        return;
    }
    finishClose();
    event->accept();
}

void BMMainWindow::done(int result)
{
    if (!saveBeforeClose())
        return;
    finishClose();
    BMDialog::done(result);
}

bool BMMainWindow::saveBeforeClose()
{
    DcDocManager* manager = m_core->docManager();
    if (m_changesDropped || !manager->storageManager())
        return true;
    // Typed text the detail page did not take is not stored: the user decides in the same box.
    const QString notTaken = validateDetailPage() ? QString() : m_detailView->rejectedTypingHint();
    bool close = true;
    {
        // One box for the whole close: the page's save would tell that the changes stay.
        BMMessage::SaveAction action(BMMessage::SaveAction::CallerReports);
        if (m_detailView->saveCurrentPage())
            BMMessage::saveChanges(this, manager);
        if (!action.failed()) {
            if (notTaken.isEmpty() || BMMessage::closeWithoutTypedText(this, notTaken))
                return true;
            close = false;
        }
    }
    if (close && BMMessage::closeWithoutSaving(this, manager, notTaken)) {
        dropChanges();
        return true;
    }
    // The box closed the field's tip.
    if (!notTaken.isEmpty())
        m_detailView->showRejectedTypingHint();
    return false;
}

void BMMainWindow::dropChanges()
{
    m_detailView->closeViewWithoutSaving();
    dropPendingChanges();
    m_changesDropped = true;
}

void BMMainWindow::dropPendingChanges()
{
    if (DcStorageManager* storage = m_core->docManager()->storageManager())
        storage->discardPending();
}

void BMMainWindow::finishClose()
{
    Q_EMIT m_core->storageShuttingDown();
    m_mainTable->saveOnClose();
    // A window opened again saves again.
    m_changesDropped = false;
}

void BMMainWindow::setCompactLayout(bool compact)
{
    m_mainTable->setCompactLayout(compact);
}

void BMMainWindow::showDetailView(bool show)
{
    if (!show) {
        m_detailView->closeView();
        return;
    }
    if (m_detailView->isVisible())
        return;
    m_detailView->setDocuments(selectedDocuments());
    m_areaWidth->fitFilterPanel(true);
    m_detailView->openView();
}

void BMMainWindow::closeDetailView()
{
    showDetailView(false);
}

bool BMMainWindow::validateDetailPage()
{
    return !m_detailView->rejectTypingAndShowWhy();
}

bool BMMainWindow::isDetailViewVisible() const
{
    return m_detailView->isVisible();
}

QList<DcDocument*> BMMainWindow::selectedDocuments() const
{
    return selectedRowDocuments(m_tableView);
}

QList<DcDocAsset*> BMMainWindow::selectedAssets() const
{
    QList<DcDocAsset*> assets;
    for (DcDocument* document : selectedDocuments()) {
        const QList<DcDocument*> files = document->linkedDocuments(DcDocument::DocTypeAsset);
        if (!files.isEmpty())
            if (auto* asset = qobject_cast<DcDocAsset*>(files.first()))
                assets.append(asset);
    }
    return assets;
}

bool BMMainWindow::selectedRowRange(int& first, int& last) const
{
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return false;
    first = rows.first().row();
    last = first;
    for (const QModelIndex& index : rows) {
        first = qMin(first, index.row());
        last = qMax(last, index.row());
    }
    return true;
}

bool BMMainWindow::selectRow(int row)
{
    const QModelIndex index = m_proxy->index(row, 0);
    if (!index.isValid())
        return false;
    // One change of the selection: an open detail page goes straight on to the row's receipt.
    m_tableView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_tableView->scrollTo(index);
    return true;
}

void BMMainWindow::selectDocument(DcDocument* document)
{
    selectDocuments(document ? QList<DcDocument*> { document } : QList<DcDocument*>());
}

void BMMainWindow::selectDocuments(const QList<DcDocument*>& documents)
{
    selectRowsOfDocuments(documents, m_tableView, true);
}

void BMMainWindow::sortTable(bool newFirst)
{
    if (newFirst)
        m_proxy->sortNewFirst(m_tableView);
    else
        m_proxy->sort(m_header->sortIndicatorSection(), m_header->sortIndicatorOrder());
}

bool BMMainWindow::tablePressRefused(const QModelIndex& cell)
{
    // Asked on every press: nothing waits in the usual case, and nothing else is looked at then.
    if (!m_detailView->typingWaits())
        return false;
    // While linking, a click in the link column changes a link, not the rows selected; a click on the
    // row of the one receipt shown keeps it selected (a click on its box would untick it). The
    // select-all box (an invalid cell) and the rows' boxes change the rows selected.
    if (cell.isValid() && cell.column() != DcViewModelBeleg::SelectColumn) {
        if (cell.column() == DcViewModelBeleg::LinkColumn && m_core->isLinking())
            return false;
        const QList<DcDocument*> shown = m_detailView->shownDocuments();
        if (shown.size() == 1 && shown.first() == cell.data(DcDocViewModel::DocumentRole).value<DcDocument*>())
            return false;
    }
    return !validateDetailPage();
}

void BMMainWindow::slot_tableSelectionChanged()
{
    const int count = int(m_tableView->selectionModel()->selectedRows().size());
    const int rows = m_proxy->rowCount();
    m_toolbar->setSelectionCount(count);
    m_infobar->setDocumentCount(count, rows);
    updateNeighbourButtons();
    // The user's own roads to other rows stop before they change the selection while a typed date
    // waits; a filter that takes the shown receipt out of the table leaves the detail page on it,
    // where the field's tip tells why.
    if (!validateDetailPage())
        return;
    const QList<DcDocument*> documents = selectedDocuments();
    m_previewPage->setDocuments(documents);
    if (documents.isEmpty())
        showDetailView(false);
    else if (m_detailView->isVisible())
        m_detailView->setDocuments(documents);
}

void BMMainWindow::updateNeighbourButtons()
{
    const int rows = m_proxy->rowCount();
    int first = 0;
    int last = 0;
    const bool any = selectedRowRange(first, last);
    m_detailView->setPrevEnabled(rows >= 2 && any && first > 0);
    m_detailView->setNextEnabled(rows >= 2 && any && last < rows - 1);
}

void BMMainWindow::slot_tableItemActivated(const QModelIndex& index)
{
    if (!index.isValid() || index.column() == DcViewModelBeleg::SelectColumn
        || (index.column() == DcViewModelBeleg::LinkColumn && m_core->isLinking()))
        return;
    // The row clicked, found without looking at the others.
    selectRow(index.row());
    showDetailView(true);
}

void BMMainWindow::slot_selectNextDocument()
{
    int first = 0;
    int last = 0;
    bool selected = false;
    if (selectedRowRange(first, last))
        selected = selectRow(last + 1) || selectRow(last);
    if (!selected)
        selected = selectRow(0);
    showDetailView(selected);
}

void BMMainWindow::slot_selectPrevDocument()
{
    int first = 0;
    int last = 0;
    bool selected = false;
    if (selectedRowRange(first, last) && first > 0)
        selected = selectRow(first - 1);
    if (!selected)
        selected = selectRow(0);
    showDetailView(selected);
}

void BMMainWindow::resetMainPage()
{
    showDetailView(false);
    m_filterPanel->setPanelOpen(false);
    m_filter.reset();
    selectDocuments({});
}

void BMMainWindow::storageShuttingDown()
{
    resetMainPage();
}

void BMMainWindow::slot_home()
{
    setCurrentPage(0);
    showDetailView(false);
}

void BMMainWindow::slot_startSearch(const QString& searchTerm)
{
    setCurrentPage(1);
    m_filter.setSearchTerm(searchTerm);
}
