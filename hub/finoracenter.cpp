#include "finoracenter.h"

#include "addnewtaxfilehorizontalwidget.h"
#include "applicationcolorscheme.h"
#include "cconfiguration.h"
#include "clickemitter.h"
#include "crossplatformapi.h"
#include "directorysymbols.h"
#include "filefunctions.h"
#include "filepathparts.h"
#include "finoracenterform.h"
#include "hoverbutton.h"
#include "hoverpushbutton.h"
#include "metricmanager.h"
#include "modeinfos.h"
#include "pixmapmanager.h"
#include "simpleelidedlabel.h"
#include "stringfunctions.h"
#include "stylesheetmanager.h"
#include "taxfileiconsitemdelegate.h"
#include "taxfilelistitemdelegate.h"
#include "taxfilemanager.h"
#include "taxfilesettings.h"
#include "taxfilesmodel.h"
#include "taxfilestoragerecentfiles.h"
#include "taxfilestoragesimplefolder.h"
#include "toolboxproxy.h"
#include "vlmskyhop.h"
#include "widgetlayoutsaver.h"
#include "widgetstyling.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QToolBox>
#include <QWindow>

#include <cstdlib>

namespace {

const QString& startCenterSection()
{
    static const QString section = QStringLiteral("StartCenter");
    return section;
}

const QString& imageButtonTemplate()
{
    static const QString text = QStringLiteral(
        "QPushButton{ border-image: @qivPixmapAndSize('%1');}QPushButton::checked{ border-image: "
        "@qivPixmapAndSize('%4');}QPushButton::hover{ border-image: @qivPixmapAndSize('%2');}QPushButton::pressed{ "
        "border-image: @qivPixmapAndSize('%3');}");
    return text;
}

long setting(const QString& key, long defaultValue)
{
    return cConfiguration::instance().getLong(startCenterSection(), key, defaultValue);
}

void storeSetting(const QString& key, long value)
{
    cConfiguration::instance().setLong(startCenterSection(), key, value);
}

} // namespace

bool connectClicked(
    QObject* receiver, const char* slot, QWidget* widget, const QList<QObject*>& objects, QObject* parent)
{
    auto* emitter = new ClickEmitter(widget, 1);
    emitter->setParent(parent);
    for (QObject* object : objects)
        emitter->installOn(object);
    return bool(QObject::connect(emitter, SIGNAL(clicked()), receiver, slot));
}

void styleImageButton(QPushButton* button, const QString& baseName, bool checkable, bool autoExclusive)
{
    if (!button)
        return;
    const QString text = imageButtonTemplate().arg(baseName, baseName + QStringLiteral("_hover"),
        baseName + QStringLiteral("_pressed"), baseName + QStringLiteral("-a"));
    button->setStyleSheet(StylesheetManager::instance()->processStylesheet(text));
    button->setCheckable(checkable);
    button->setAutoExclusive(autoExclusive);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(QIcon());
}

void setNativeWindowTitle(QWidget* widget)
{
    if (!widget)
        return;
    widget->winId();
    if (QWindow* window = widget->windowHandle())
        window->setTitle(QStringLiteral("FinoraCenter31"));
}

void restoreMainWindowGeometry(QWidget* window)
{
    WidgetLayoutSaver saver(window);
    // A window closed maximised comes back maximised.
    if (saver.restore(FinoraCenter::layoutKey(), true, false))
        return;
    const MetricManager* metrics = MetricManager::instance();
    window->resize(metrics->scale(1180), metrics->scale(800));
}

QString FinoraCenter::layoutKey()
{
    return QStringLiteral("FinoraCenterMainWindowPos");
}

FinoraCenter::FinoraCenter(QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<FinoraCenterClass>())
    , m_searchDelayTimer(new QTimer())
{
    // Update check at start; the notice about its result belongs to the banner area.
    VLMSkyhop* skyhop = VLMSkyhop::instance();
    skyhop->checkAtStart();
    if (skyhop->isNewVersionAvailable()) {
        skyhop->startVersionCheck(0);
        connect(skyhop, &VLMSkyhop::backgroundCheckFinished, this, &FinoraCenter::checkUpdateResult);
    }

    const long lastScreen
        = cConfiguration::instance().getLong(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), 0);
    MetricManager::instance()->updateForScreen(int(lastScreen), true);
    initFonts();
    createTaxFileObjects();
    ui->setupUi(this);
    // The form resets the minimum size; the window's own one holds.
    setMinimumSize(MetricManager::instance()->scale(960), MetricManager::instance()->scale(500));
    ui->m_centralWidget->setWindowTitle(QStringLiteral("FinoraCenter31"));
    ui->m_centralWidget->setObjectName(QStringLiteral("SC_CentralWidget"));

    setupWindowAppearance();
    setupHeader();
    setupBanner();
    setupTaxFileArea();
    setupMenuPage();
    setupLoginPage();
    showTaxFolderContentPage();

    restoreMainWindowGeometry(this);
    applyScreen();
    applyStoredViewStyle();
    setNativeWindowTitle(ui->m_centralWidget);

    const int storageType = int(setting(QStringLiteral("StorageType"), 1));
    QTimer::singleShot(500, this, [this, storageType] {
        setStorageType(storageType);
        updateDetailsButton(storageType);
    });

    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    for (QPushButton* button : buttons)
        button->setFocusPolicy(Qt::NoFocus);
}

FinoraCenter::~FinoraCenter()
{
    delete m_searchDelayTimer;
    // The model and the views let go of the managers before these die.
    if (m_taxFilesModel)
        m_taxFilesModel->setTaxFileManager(nullptr);
    delete m_recentTaxFileManager;
    delete m_recentFilesStorage;
    delete m_directoryTaxFileManager;
    delete m_directoryStorage;
    delete m_modeInfos;
}

void FinoraCenter::initFonts()
{
    const char* const faces[] = { "FiraSans-Light.ttf", "FiraSans-LightItalic.ttf", "FiraSans-Regular.ttf",
        "FiraSans-Italic.ttf", "FiraSans-Medium.ttf", "FiraSans-MediumItalic.ttf", "FiraSans-SemiBold.ttf",
        "FiraSans-SemiBoldItalic.ttf" };
    for (const char* face : faces) {
        const QString path = QStringLiteral(":/fonts/") + QString::fromLatin1(face);
        if (QFile::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
    StylesheetManager::instance()->appendMode(0);
    QApplication::setFont(standardFont(14, 400));
    const MetricManager* metrics = MetricManager::instance();
    setMinimumSize(metrics->scale(960), metrics->scale(500));
}

void FinoraCenter::createTaxFileObjects()
{
    const QString productYear = DirectorySymbols::symbol(QStringLiteral("PRODUCT_YEAR"));
    delete m_modeInfos;
    m_modeInfos = new ModeInfos(ModeInfos::iniFileName(productYear, false), false);
    if (m_modeInfos->taxFolderPrefix().isEmpty()) {
        CrossPlatformApi::messageBox(
            StringFunctions::toCp1252(QStringLiteral("In der ModeInfos_XXXX.ini fehlt der Eintrag: TaxFolderPrefix"))
                .c_str(),
            "Assertion (intern)", CrossPlatformApi::styleWarningOk);
        std::exit(0);
    }
    const bool recursive = setting(QStringLiteral("StorageRecursive"), 0) != 0;
    m_directoryStorage = new TaxFileStorageSimpleFolder(m_modeInfos, recursive);
    m_directoryStorage->open(homeDataDir(), false);
    m_directoryTaxFileManager = new TaxFileManager(productYear, m_directoryStorage);
    connect(
        m_directoryTaxFileManager, &TaxFileManager::beginRefresh, this, &FinoraCenter::onBeginRefreshTaxFileManager);
    connect(m_directoryTaxFileManager, &TaxFileManager::endRefresh, this, &FinoraCenter::onEndRefreshTaxFileManager);
    connect(m_directoryTaxFileManager, &TaxFileManager::refreshProgress, this,
        &FinoraCenter::onRefreshTaxFileManagerProgress);
    m_recentFilesStorage = new TaxFileStorageRecentFiles(m_modeInfos);
    m_recentFilesStorage->open(homeDataDir(), false);
    m_recentTaxFileManager = new TaxFileManager(productYear, m_recentFilesStorage);
    connect(m_recentTaxFileManager, &TaxFileManager::endRefresh, this, &FinoraCenter::onEndRefreshTaxFileManager);
    m_currentTaxFileManager = m_directoryTaxFileManager;
}

void FinoraCenter::setupTaxFileArea()
{
    MetricManager* metrics = MetricManager::instance();
    const QSize smallIcon = metrics->semanticSize(QStringLiteral("Icon_S"), true);
    ApplicationColorScheme* colors = ApplicationColorScheme::instance();
    ui->m_buttonResetFilter->setSecondIcon(
        QIcon(*hubPixmapManager()->pixmap(QStringLiteral("sc_filter_zuruecksetzen"), true)), false);
    ui->m_buttonResetFilter->setIconSize(smallIcon);
    colors->applyColorSet(ui->m_buttonResetFilter, QStringLiteral("TertiaryButton"));
    ui->m_buttonDetails->setToolTip(
        QStringLiteral("Detaillierte \u00dcbersicht der angezeigten Steuerf\u00e4lle erstellen"));
    ui->m_buttonDetails->setSecondIcon(
        QIcon(*hubPixmapManager()->pixmap(QStringLiteral("sc_detaillierte_uebersicht"), true)), false);
    ui->m_buttonDetails->setIconSize(smallIcon);
    colors->applyColorSet(ui->m_buttonDetails, QStringLiteral("TertiaryButton"));
    connect(ui->m_buttonDetails, &QAbstractButton::clicked, this, &FinoraCenter::onOpenTaxFilesOverviewClicked);
    const QPixmap* folderPicture = hubPixmapManager()->pixmap(QStringLiteral("sc_selectDataFolder"), true);
    if (!folderPicture->isNull())
        ui->m_selectDataFolderPushButton->setFixedSize(folderPicture->size());
    ui->m_selectDataFolderPushButton->setContentsMargins(0, 0, 0, 0);
    ui->m_selectDataFolderPushButton->setToolTip(QStringLiteral("Datenverzeichnis ausw\u00e4hlen"));
    ui->m_selectDataFolderPushButton->setText(QString());
    styleImageButton(ui->m_selectDataFolderPushButton, QStringLiteral("sc_selectDataFolder"), false, false);

    m_iconsItemDelegate = new TaxFileIconsItemDelegate(this, m_modeInfos);
    connect(m_iconsItemDelegate, &TaxFileIconsItemDelegate::openTaxFile, this, &FinoraCenter::openTaxFile);
    connect(m_iconsItemDelegate, &TaxFileIconsItemDelegate::renameTaxFile, this, &FinoraCenter::renameTaxFile);
    // The column headers of the table follow the zoom.
    for (QWidget* header : std::initializer_list<QWidget*> { ui->m_nameSortIndicatorLabel, ui->m_fileTypeLabel,
             ui->m_fileTypeSortIndicatorLabel, ui->m_lastModifiedDateLabel, ui->m_lastModifiedDateSortIndicatorLabel,
             ui->m_sendStateLabel, ui->m_sendStateSortIndicatorLabel, ui->m_actionsLabel })
        scaleWidgetGeometry(header);
    std::vector<QWidget*> columnWidgets { ui->m_nameColumWidget, ui->m_fileTypeColumnWidget,
        ui->m_lastModifiedDateColumnWidget, ui->m_sendStateColumnWidget, ui->m_taxFileCommentWidget,
        ui->m_actionsColumnWidget };
    std::vector<int> columnRoles { TaxFilesModel::DisplayNameRole, TaxFilesModel::ModeNameRole,
        TaxFilesModel::ModifiedRole, TaxFilesModel::ElsterTransferTimeRole, TaxFilesModel::CommentRole,
        TaxFilesModel::MoreColumnRole };
    m_listItemDelegate = new TaxFileListItemDelegate(this, m_modeInfos, columnWidgets, columnRoles);
    connect(m_listItemDelegate, &TaxFileListItemDelegate::openTaxFile, this, &FinoraCenter::openTaxFile);
    connect(m_listItemDelegate, &TaxFileListItemDelegate::renameTaxFile, this, &FinoraCenter::renameTaxFile);
    connect(m_listItemDelegate, &TaxFileListItemDelegate::openTaxFileFolder, this, &FinoraCenter::openFolder);
    connect(m_iconsItemDelegate, &TaxFileIconsItemDelegate::openTaxFileFolder, this, &FinoraCenter::openFolder);

    m_taxFilesModel = new TaxFilesModel(m_currentTaxFileManager, m_modeInfos, this);
    m_taxFilesFilterModel = new TaxFilesFilterModel(this);
    m_taxFilesFilterModel->setSourceModel(m_taxFilesModel);
    QListView* view = ui->m_taxFilesView;
    view->setModel(m_taxFilesFilterModel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setLayoutMode(QListView::SinglePass);
    view->setResizeMode(QListView::Adjust);
    view->setAttribute(Qt::WA_MacShowFocusRect, false);

    connect(ui->m_buttonStorageRecent, &QAbstractButton::clicked, this, &FinoraCenter::onStorageTypeRecent);
    connect(ui->m_buttonStorageDirectory, &QAbstractButton::clicked, this, &FinoraCenter::onStorageTypeDirectory);
    auto* storageButtons = new QButtonGroup(this);
    storageButtons->setExclusive(true);
    storageButtons->addButton(ui->m_buttonStorageRecent);
    storageButtons->addButton(ui->m_buttonStorageDirectory);
    ui->m_buttonStorageRecent->setToolTip(
        QStringLiteral("Alle zuletzt verwendeten Steuerf\u00e4lle, unabh\u00e4ngig vom Speicherort"));
    QString directoryTip = QStringLiteral("Alle Steuerf\u00e4lle im ausgew\u00e4hlten Verzeichnis");
    if (m_directoryStorage->isRecursive())
        directoryTip += QStringLiteral(" inkl. Unterverzeichnisse");
    ui->m_buttonStorageDirectory->setToolTip(directoryTip);

    styleImageButton(ui->m_activateTaxFilesIconListButton, QStringLiteral("sc_ansicht_cards"), true, true);
    styleImageButton(ui->m_activateTaxFilesListViewButton, QStringLiteral("sc_ansicht_list"), true, true);
    connect(
        ui->m_activateTaxFilesIconListButton, &QAbstractButton::clicked, this, &FinoraCenter::activateTaxFileIconStyle);
    connect(
        ui->m_activateTaxFilesListViewButton, &QAbstractButton::clicked, this, &FinoraCenter::activateTaxFileListStyle);
    ui->m_currentDataPathLabel->setContentsMargins(0, 0, 0, metrics->scale(6));
    ApplicationColorScheme::setForegroundColor(
        ui->m_currentDataPathLabel, colors->color(QStringLiteral("Default-txt")));
    setupSearchAndSort();

    offerNewFileModes();
    connect(ui->m_addNewTaxFileToCurrentTaxFolderWidget, &AddNewTaxFileWidget::buttonClicked, this,
        &FinoraCenter::addTaxFile);
    connect(ui->m_selectDataFolderPushButton, &QAbstractButton::clicked, this, &FinoraCenter::changeDataDir);
    ApplicationColorScheme::setBackgroundColor(ui->m_footer, colors->color(QStringLiteral("Layout-bkg")));
    setupColumnHeaderClicks();
    updateDataDirLabel();
}

void FinoraCenter::showTaxFolderContentPage()
{
    ui->m_taxFolderWidgetStack->setCurrentWidget(ui->m_taxFolderContentPage);
    setPageLevel(ui->m_taxFolderContentPage, 0);
    offerNewFileModes();
}

void FinoraCenter::updateAddNewFileToCurrentFolderWidget()
{
    if (ui->m_taxFolderWidgetStack->currentWidget() == ui->m_taxFolderContentPage)
        offerNewFileModes();
}

void FinoraCenter::offerNewFileModes()
{
    AddNewTaxFileWidget* widget = ui->m_addNewTaxFileToCurrentTaxFolderWidget;
    widget->setModes(availableModes());
    // The buttons are new each time; like every button of the window they never take the focus.
    const QList<QPushButton*> buttons = widget->findChildren<QPushButton*>();
    for (QPushButton* button : buttons)
        button->setFocusPolicy(Qt::NoFocus);
}

QList<ModeInfo> FinoraCenter::availableModes() const
{
    return m_modeInfos ? m_modeInfos->modes() : QList<ModeInfo>();
}

void FinoraCenter::updateDataDirLabel()
{
    const QString folder = homeDataDir();
    const FilePathParts parts(QDir::toNativeSeparators(folder));
    const QString full = FileFunctions::shortenPath(parts, 0);
    const QString shortened = FileFunctions::shortenPath(parts, 60);
    ui->m_currentDataPathLabel->setText(shortened);
    ui->m_currentDataPathLabel->setToolTip(shortened != full ? full : QString());
    ui->m_currentDataPathLabel->setElidePosition(0.2);
}

int FinoraCenter::setPageLevel(QWidget* page, int level)
{
    if (level < 0 || level > 2)
        return 0;
    m_pageLevels[size_t(level)] = page;
    for (int above = level + 1; above < 3 && level < 2; ++above)
        m_pageLevels[size_t(above)] = nullptr;
    return level == 2 ? 2 : 0;
}

QWidget* FinoraCenter::pageAtLevel(int level) const
{
    return level >= 0 && level < 3 ? m_pageLevels[size_t(level)] : nullptr;
}

void FinoraCenter::returnToPageLevel(int count)
{
    for (int level = std::min(count, 3) - 1; level >= 0; --level) {
        QWidget* page = m_pageLevels[size_t(level)];
        if (!page)
            continue;
        ui->m_taxFolderWidgetStack->setCurrentWidget(page);
        setPageLevel(page, level);
        return;
    }
}

void FinoraCenter::showPage(QWidget* page, int level)
{
    ui->m_taxFolderWidgetStack->setCurrentWidget(page);
    setPageLevel(page, level);
}

void FinoraCenter::refreshOrDefer()
{
    if (m_refreshTransactionCount < 1) {
        if (m_currentTaxFileManager)
            m_currentTaxFileManager->refresh();
        m_refreshPending = false;
        return;
    }
    m_refreshPending = true;
}

void FinoraCenter::beginRefreshTransaction()
{
    ++m_refreshTransactionCount;
}

void FinoraCenter::endRefreshTransaction()
{
    const int previous = m_refreshTransactionCount;
    if (m_refreshTransactionCount > 0)
        --m_refreshTransactionCount;
    if (previous == 1 && m_refreshPending)
        QTimer::singleShot(50, this, [this] {
            if (m_refreshTransactionCount < 1)
                refreshOrDefer();
        });
}

void FinoraCenter::activateMainWindow()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void FinoraCenter::setupIconView(QAbstractItemDelegate* delegate)
{
    if (!delegate)
        return;
    QListView* view = ui->m_taxFilesView;
    view->setViewMode(QListView::IconMode);
    view->setItemDelegate(delegate);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    view->setSpacing(MetricManager::instance()->scale(20));
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    const int tileHeight = m_iconsItemDelegate
        ? m_iconsItemDelegate->sizeHint(QStyleOptionViewItem(), QModelIndex()).height()
        : delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()).height();
    view->verticalScrollBar()->setSingleStep(std::max(1, tileHeight / 8));
}

void FinoraCenter::setupListView(QAbstractItemDelegate* delegate)
{
    if (!delegate)
        return;
    QListView* view = ui->m_taxFilesView;
    view->setViewMode(QListView::ListMode);
    view->setItemDelegate(delegate);
    view->setFlow(QListView::TopToBottom);
    view->setWrapping(false);
    view->setSpacing(0);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->verticalScrollBar()->setSingleStep(1);
}

void FinoraCenter::activateTaxFileIconStyle()
{
    ui->m_taxFolderContentListHeaderLayoutWidget->hide();
    setupIconView(m_iconsItemDelegate);
    ui->m_activateTaxFilesIconListButton->setChecked(true);
    storeSetting(QStringLiteral("FileViewIconStyle"), 1);
}

void FinoraCenter::activateTaxFileListStyle()
{
    ui->m_taxFolderContentListHeaderLayoutWidget->show();
    setupListView(m_listItemDelegate);
    ui->m_activateTaxFilesListViewButton->setChecked(true);
    storeSetting(QStringLiteral("FileViewIconStyle"), 0);
}

void FinoraCenter::applyStoredViewStyle()
{
    if (setting(QStringLiteral("FileViewIconStyle"), 1) != 0)
        activateTaxFileIconStyle();
    else
        activateTaxFileListStyle();
}

void FinoraCenter::setStorageType(int type)
{
    const bool recent = type == 1;
    m_currentTaxFileManager = recent ? m_recentTaxFileManager : m_directoryTaxFileManager;
    ui->m_dataDirGroupBox->setVisible(!recent);
    (recent ? ui->m_buttonStorageRecent : ui->m_buttonStorageDirectory)->setChecked(true);
    storeSetting(QStringLiteral("StorageType"), type);
    m_currentTaxFileManager->refresh();
    m_taxFilesModel->setTaxFileManager(m_currentTaxFileManager);
    updateEmptyState();
}

void FinoraCenter::onStorageTypeRecent()
{
    setStorageType(1);
    updateDetailsButton(1);
}

void FinoraCenter::onStorageTypeDirectory()
{
    setStorageType(2);
    updateDetailsButton(2);
}

void FinoraCenter::updateDetailsButton(int storageType)
{
    const bool visible = storageType != 1 && m_directoryTaxFileManager && m_directoryTaxFileManager->hasTaxFiles();
    ui->m_buttonDetails->setVisible(visible);
}

void FinoraCenter::updateEmptyState()
{
    const bool empty = !m_taxFilesFilterModel || m_taxFilesFilterModel->rowCount() == 0;
    ui->m_itemViewLayoutStackedWidget->setCurrentWidget(
        empty ? ui->m_emptyStatePage : ui->m_itemViewLayoutStackedWidgetPage);
    if (empty)
        showEmptyStateReason();
    if (!ui->m_dataDirGroupBox->isHidden())
        updateDetailsButton(2);
}

void FinoraCenter::showEmptyStateReason()
{
    // Say why the view is empty: a data folder that cannot be listed is not the same as no files.
    const QString folder = homeDataDir();
    const bool folderShown = m_currentTaxFileManager == m_directoryTaxFileManager;
    const QFileInfo info(folder);
    QLabel* label = ui->m_emptyDataFolderLabel;
    if (folderShown && (folder.isEmpty() || !info.isDir())) {
        label->setText(QStringLiteral("Das Datenverzeichnis \u00bb%1\u00ab existiert nicht.")
                           .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    if (folderShown && !info.isReadable()) {
        label->setText(QStringLiteral("Das Datenverzeichnis \u00bb%1\u00ab kann nicht gelesen werden.")
                           .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // Files that the search hides all, or no files at all.
    const bool hidden = m_currentTaxFileManager && m_currentTaxFileManager->hasTaxFiles();
    const QPixmap* picture = hubPixmapManager()->pixmap(
        hidden ? QStringLiteral("sc_empty_state_suche") : QStringLiteral("sc_empty_state"), true);
    if (!picture->isNull()) {
        label->setPixmap(*picture);
        return;
    }
    label->setText(hidden ? QStringLiteral("Kein Steuerfall passt zur Suche.")
                          : QStringLiteral("Die aktuelle Ansicht enth\u00e4lt keine Steuerf\u00e4lle."));
}

void FinoraCenter::updateWindowTitle(int progressCurrent, int progressMax)
{
    QString title = QStringLiteral("Finora-Center");
    if (progressCurrent > 0 && progressMax > 0)
        title += QStringLiteral(" - (aktualisiere ... %1%)").arg(progressCurrent * 100 / progressMax);
    setWindowTitle(title);
}

void FinoraCenter::onBeginRefreshTaxFileManager()
{
    m_refreshTimer.start();
    m_refreshStart = m_refreshClock ? m_refreshClock() : 0;
    m_lastProgressUpdate = 0;
}

qint64 FinoraCenter::refreshElapsed() const
{
    return m_refreshClock ? m_refreshClock() - m_refreshStart : m_refreshTimer.elapsed();
}

void FinoraCenter::onRefreshTaxFileManagerProgress(int progressCurrent, int progressMax)
{
    if (progressCurrent < 5)
        return;
    if (!m_refreshProgressShown) {
        const qint64 rest = (refreshElapsed() / progressCurrent) * (progressMax - progressCurrent);
        if (rest > 1500)
            showRefreshProgress();
    }
    updateRefreshProgress(progressCurrent, progressMax);
}

void FinoraCenter::showRefreshProgress()
{
    m_refreshProgressShown = true;
}

void FinoraCenter::hideRefreshProgress()
{
    m_refreshProgressShown = false;
    updateWindowTitle(0, 0);
}

void FinoraCenter::updateRefreshProgress(int progressCurrent, int progressMax)
{
    if (!m_refreshProgressShown)
        return;
    const qint64 elapsed = refreshElapsed();
    if (elapsed - m_lastProgressUpdate < 500)
        return;
    updateWindowTitle(progressCurrent, progressMax);
    QCoreApplication::processEvents();
    m_lastProgressUpdate = int(elapsed);
}

void FinoraCenter::onEndRefreshTaxFileManager()
{
    ui->m_filterGroupBox->hide();
    updateSearchTextFilter();
    hideRefreshProgress();
    QTimer::singleShot(50, this, &FinoraCenter::updateEmptyState);
}

void FinoraCenter::closeEvent(QCloseEvent* event)
{
    WidgetLayoutSaver(this).save(layoutKey(), true);
    cConfiguration::instance().setLong(
        QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), MetricManager::screenIndex(this));
    event->accept();
}

void FinoraCenter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}
