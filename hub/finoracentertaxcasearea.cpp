// The tax-case area of the main window: the storages and their managers, the list with its two looks,
// the refresh of the shown list, the data folder and its choice, renaming a file and the HTML overview
// of the listed files.
#include "finoracentertaxcasearea.h"

#include "addnewtaxfilehorizontalwidget.h"
#include "applicationcolorscheme.h"
#include "directorysymbols.h"
#include "filepathparts.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "modeinfos.h"
#include "pixmapmanager.h"
#include "simpleelidedlabel.h"
#include "taxfileiconsitemdelegate.h"
#include "taxfilelistitemdelegate.h"
#include "taxfilesfiltermodel.h"
#include "taxfilestoragerecentfiles.h"
#include "widgetstyling.h"

#include "cconfiguration.h"
#include "crossplatformapi.h"
#include "filefunctions.h"
#include "finoracenterform.h"
#include "newtaxfilenamedialog.h"
#include "sharedmemorysegment.h"
#include "stringfunctions.h"
#include "taxfile.h"
#include "taxfilemanager.h"
#include "taxfilerename.h"
#include "taxfilesettings.h"
#include "taxfilesmodel.h"
#include "taxfilesoverview.h"
#include "taxfilestoragesimplefolder.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QUrl>

#include <cstdlib>

namespace {

// Reads from the section that storeSetting() writes to, so a choice saved by one is found by the
// other. Flags and choices alike travel as long values; callers compare with 0 or cast to int.
long setting(const QString& key, long defaultValue)
{
    return cConfiguration::instance().getLong(startCenterSection(), key, defaultValue);
}

void storeSetting(const QString& key, long value)
{
    cConfiguration::instance().setLong(startCenterSection(), key, value);
}

QString overviewTitle()
{
    return QStringLiteral("\u00dcbersicht der Steuerf\u00e4lle");
}

// Hands a local file or folder to the desktop's opener through the platform layer.
bool openLocalUrl(const QUrl& url)
{
    // The fully encoded form is plain ASCII, so it passes the 8-bit platform call unchanged.
    return CrossPlatformApi::openDocument(url.toString(QUrl::FullyEncoded).toLatin1().constData());
}

// The texts cross the platform layer as 8-bit CP1252, so only characters of that code page arrive
// intact. The converted strings are temporaries that live until the call returns, which keeps both
// pointers valid while the box is open.
void platformMessage(QWidget* owner, const QString& text, const QString& caption, unsigned int style)
{
    CrossPlatformApi::messageBox(
        StringFunctions::toCp1252(text).c_str(), StringFunctions::toCp1252(caption).c_str(), style, owner);
}

QString folderNotOpenedText(const QString& folder)
{
    return QStringLiteral("Der Ordner \u00bb%1\u00ab konnte nicht ge\u00f6ffnet werden.")
        .arg(QDir::toNativeSeparators(folder));
}

// Takes the flag as an argument because the text is needed twice: when the area is set up and
// again when the subfolder check box changes the storage.
QString directoryToolTip(bool recursive)
{
    QString text = QStringLiteral("Alle Steuerf\u00e4lle im ausgew\u00e4hlten Verzeichnis");
    if (recursive)
        text += QStringLiteral(" inkl. Unterverzeichnisse");
    return text;
}

} // namespace

// Storages and managers exist as soon as the object does, but no widget is touched yet. Models,
// delegates and button connections follow in setupTaxFileArea(), which must run before
// setStorageType() or one of the view styles is applied.
FinoraCenterTaxCaseArea::FinoraCenterTaxCaseArea(QWidget* window, FinoraCenterClass* ui)
    : m_window(window)
    , m_ui(ui)
{
    createTaxFileObjects();
}

// Defaulted here, where the headers of the owned types are included: deleting an object through a
// unique_ptr needs its complete type.
FinoraCenterTaxCaseArea::~FinoraCenterTaxCaseArea() = default;

void FinoraCenterTaxCaseArea::applyStoredStorageTypeLater()
{
    // The setting is read now and its value carried into the delayed call; without an entry it is
    // 1, the recent files. With this object as context, the timer call is dropped if the area is
    // destroyed within the half second.
    const int storageType = int(setting(QStringLiteral("StorageType"), 1));
    QTimer::singleShot(500, this, [this, storageType] {
        setStorageType(storageType);
        updateDetailsButton(storageType);
    });
}

void FinoraCenterTaxCaseArea::createTaxFileObjects()
{
    const QString productYear = DirectorySymbols::symbol(QStringLiteral("PRODUCT_YEAR"));
    // Everything created below takes a raw pointer to these mode infos or depends on an object
    // that does, so they come first and must stay alive as long as the storages.
    m_modeInfos = std::make_unique<ModeInfos>(ModeInfos::iniFileName(productYear, false), false);
    if (m_modeInfos->taxFolderPrefix().isEmpty()) {
        CrossPlatformApi::messageBox(
            StringFunctions::toCp1252(QStringLiteral("In der ModeInfos_XXXX.ini fehlt der Eintrag: TaxFolderPrefix"))
                .c_str(),
            "Assertion (intern)", CrossPlatformApi::styleWarningOk);
        // Ends the process with status 0 once the message is answered, so no storage is ever
        // opened with an empty folder prefix.
        std::exit(0);
    }
    const bool recursive = setting(QStringLiteral("StorageRecursive"), 0) != 0;
    // The storage is created and opened before its manager, which only receives a pointer to it.
    // The same order holds for the recent files below.
    m_directoryStorage = std::make_unique<TaxFileStorageSimpleFolder>(m_modeInfos.get(), recursive);
    m_directoryStorage->open(homeDataDir(), false);
    m_directoryTaxFileManager = std::make_unique<TaxFileManager>(productYear, m_directoryStorage.get());
    // Only the directory manager is connected to the begin and progress slots. The recent files
    // report just their end, so the time estimate and the progress display belong to directory
    // refreshes.
    connect(m_directoryTaxFileManager.get(), &TaxFileManager::beginRefresh, this,
        &FinoraCenterTaxCaseArea::onBeginRefreshTaxFileManager);
    connect(m_directoryTaxFileManager.get(), &TaxFileManager::endRefresh, this,
        &FinoraCenterTaxCaseArea::onEndRefreshTaxFileManager);
    connect(m_directoryTaxFileManager.get(), &TaxFileManager::refreshProgress, this,
        &FinoraCenterTaxCaseArea::onRefreshTaxFileManagerProgress);
    m_recentFilesStorage = std::make_unique<TaxFileStorageRecentFiles>(m_modeInfos.get());
    m_recentFilesStorage->open(homeDataDir(), false);
    m_recentTaxFileManager = std::make_unique<TaxFileManager>(productYear, m_recentFilesStorage.get());
    connect(m_recentTaxFileManager.get(), &TaxFileManager::endRefresh, this,
        &FinoraCenterTaxCaseArea::onEndRefreshTaxFileManager);
    // Valid until setStorageType() picks a view. The list model is built with this pointer, so it
    // must not be null by then.
    m_currentTaxFileManager = m_directoryTaxFileManager.get();
}

void FinoraCenterTaxCaseArea::setupTaxFileArea()
{
    MetricManager* metrics = MetricManager::instance();
    const QSize smallIcon = metrics->semanticSize(QStringLiteral("Icon_S"), true);
    ApplicationColorScheme* colors = ApplicationColorScheme::instance();
    m_ui->m_buttonResetFilter->setSecondIcon(
        QIcon(*hubPixmapManager()->pixmap(QStringLiteral("sc_filter_zuruecksetzen"), true)), false);
    m_ui->m_buttonResetFilter->setIconSize(smallIcon);
    colors->applyColorSet(m_ui->m_buttonResetFilter, QStringLiteral("TertiaryButton"));
    m_ui->m_buttonDetails->setToolTip(
        QStringLiteral("Detaillierte \u00dcbersicht der angezeigten Steuerf\u00e4lle erstellen"));
    m_ui->m_buttonDetails->setSecondIcon(
        QIcon(*hubPixmapManager()->pixmap(QStringLiteral("sc_detaillierte_uebersicht"), true)), false);
    m_ui->m_buttonDetails->setIconSize(smallIcon);
    colors->applyColorSet(m_ui->m_buttonDetails, QStringLiteral("TertiaryButton"));
    connect(m_ui->m_buttonDetails, &QAbstractButton::clicked, this,
        &FinoraCenterTaxCaseArea::onOpenTaxFilesOverviewClicked);
    // A null pixmap has the size 0 x 0 and would shrink the button to nothing; in that case the
    // button keeps the size it already has.
    const QPixmap* folderPicture = hubPixmapManager()->pixmap(QStringLiteral("sc_selectDataFolder"), true);
    if (!folderPicture->isNull())
        m_ui->m_selectDataFolderPushButton->setFixedSize(folderPicture->size());
    m_ui->m_selectDataFolderPushButton->setContentsMargins(0, 0, 0, 0);
    m_ui->m_selectDataFolderPushButton->setToolTip(QStringLiteral("Datenverzeichnis ausw\u00e4hlen"));
    m_ui->m_selectDataFolderPushButton->setText(QString());
    styleImageButton(m_ui->m_selectDataFolderPushButton, QStringLiteral("sc_selectDataFolder"), false, false);

    // Both delegates get no parent because the smart pointers own them; a parent would delete them
    // a second time. The view does not take ownership either, so the delegates can be swapped
    // freely when the look changes.
    m_iconsItemDelegate = std::make_unique<TaxFileIconsItemDelegate>(nullptr, m_modeInfos.get());
    connect(m_iconsItemDelegate.get(), &TaxFileIconsItemDelegate::openTaxFile, this,
        &FinoraCenterTaxCaseArea::openTaxFileRequested);
    connect(m_iconsItemDelegate.get(), &TaxFileIconsItemDelegate::renameTaxFile, this,
        &FinoraCenterTaxCaseArea::renameTaxFile);
    // The column headers of the table follow the zoom.
    for (QWidget* header : std::initializer_list<QWidget*> { m_ui->m_nameSortIndicatorLabel, m_ui->m_fileTypeLabel,
             m_ui->m_fileTypeSortIndicatorLabel, m_ui->m_lastModifiedDateLabel,
             m_ui->m_lastModifiedDateSortIndicatorLabel, m_ui->m_sendStateLabel, m_ui->m_sendStateSortIndicatorLabel,
             m_ui->m_actionsLabel })
        scaleWidgetGeometry(header);
    // This list and the roles below run in parallel: the third widget, the modified date column,
    // goes with the third entry, ModifiedRole. A new column has to be added to both at the same
    // position.
    std::vector<QWidget*> columnWidgets { m_ui->m_nameColumWidget, m_ui->m_fileTypeColumnWidget,
        m_ui->m_lastModifiedDateColumnWidget, m_ui->m_sendStateColumnWidget, m_ui->m_taxFileCommentWidget,
        m_ui->m_actionsColumnWidget };
    std::vector<int> columnRoles { TaxFilesModel::DisplayNameRole, TaxFilesModel::ModeNameRole,
        TaxFilesModel::ModifiedRole, TaxFilesModel::ElsterTransferTimeRole, TaxFilesModel::CommentRole,
        TaxFilesModel::MoreColumnRole };
    m_listItemDelegate
        = std::make_unique<TaxFileListItemDelegate>(nullptr, m_modeInfos.get(), columnWidgets, columnRoles);
    connect(m_listItemDelegate.get(), &TaxFileListItemDelegate::openTaxFile, this,
        &FinoraCenterTaxCaseArea::openTaxFileRequested);
    connect(m_listItemDelegate.get(), &TaxFileListItemDelegate::renameTaxFile, this,
        &FinoraCenterTaxCaseArea::renameTaxFile);
    connect(m_listItemDelegate.get(), &TaxFileListItemDelegate::openTaxFileFolder, this,
        &FinoraCenterTaxCaseArea::openFolder);
    connect(m_iconsItemDelegate.get(), &TaxFileIconsItemDelegate::openTaxFileFolder, this,
        &FinoraCenterTaxCaseArea::openFolder);

    // Data flows from the current manager through this model and the filter model into the view.
    // Row counts differ along the way: this model counts the files of the manager, the filter
    // model only those that pass the search and mode filter.
    m_taxFilesModel = std::make_unique<TaxFilesModel>(m_currentTaxFileManager, m_modeInfos.get());
    m_taxFilesFilterModel = std::make_unique<TaxFilesFilterModel>();
    m_taxFilesFilterModel->setSourceModel(m_taxFilesModel.get());
    QListView* view = m_ui->m_taxFilesView;
    view->setModel(m_taxFilesFilterModel.get());
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setLayoutMode(QListView::SinglePass);
    view->setResizeMode(QListView::Adjust);
    view->setAttribute(Qt::WA_MacShowFocusRect, false);

    connect(
        m_ui->m_buttonStorageRecent, &QAbstractButton::clicked, this, &FinoraCenterTaxCaseArea::onStorageTypeRecent);
    connect(m_ui->m_buttonStorageDirectory, &QAbstractButton::clicked, this,
        &FinoraCenterTaxCaseArea::onStorageTypeDirectory);
    // The group makes the two buttons exclude each other, so setStorageType() only has to check
    // the chosen one. The window owns the group.
    auto* storageButtons = new QButtonGroup(m_window);
    storageButtons->setExclusive(true);
    storageButtons->addButton(m_ui->m_buttonStorageRecent);
    storageButtons->addButton(m_ui->m_buttonStorageDirectory);
    m_ui->m_buttonStorageRecent->setToolTip(
        QStringLiteral("Alle zuletzt verwendeten Steuerf\u00e4lle, unabh\u00e4ngig vom Speicherort"));
    m_ui->m_buttonStorageDirectory->setToolTip(directoryToolTip(m_directoryStorage->isRecursive()));

    styleImageButton(m_ui->m_activateTaxFilesIconListButton, QStringLiteral("sc_ansicht_cards"), true, true);
    styleImageButton(m_ui->m_activateTaxFilesListViewButton, QStringLiteral("sc_ansicht_list"), true, true);
    connect(m_ui->m_activateTaxFilesIconListButton, &QAbstractButton::clicked, this,
        &FinoraCenterTaxCaseArea::activateTaxFileIconStyle);
    connect(m_ui->m_activateTaxFilesListViewButton, &QAbstractButton::clicked, this,
        &FinoraCenterTaxCaseArea::activateTaxFileListStyle);
    m_ui->m_currentDataPathLabel->setContentsMargins(0, 0, 0, metrics->scale(6));
    ApplicationColorScheme::setForegroundColor(
        m_ui->m_currentDataPathLabel, colors->color(QStringLiteral("Default-txt")));

    // The buttons for new files come from the mode infos loaded in the constructor. They are built
    // again by updateAddNewFileToCurrentFolderWidget() whenever that is called with the content
    // page in front.
    offerNewFileModes();
    connect(
        m_ui->m_selectDataFolderPushButton, &QAbstractButton::clicked, this, &FinoraCenterTaxCaseArea::changeDataDir);
    ApplicationColorScheme::setBackgroundColor(m_ui->m_footer, colors->color(QStringLiteral("Layout-bkg")));
    updateDataDirLabel();
}

void FinoraCenterTaxCaseArea::offerNewFileModes()
{
    AddNewTaxFileWidget* widget = m_ui->m_addNewTaxFileToCurrentTaxFolderWidget;
    widget->setModes(availableModes());
    // The buttons are new each time; like every button of the window they never take the focus.
    const QList<QPushButton*> buttons = widget->findChildren<QPushButton*>();
    for (QPushButton* button : buttons)
        button->setFocusPolicy(Qt::NoFocus);
}

// Rebuilds the buttons only while the content page is the current one of the stack; with another
// page in front the call does nothing.
void FinoraCenterTaxCaseArea::updateAddNewFileToCurrentFolderWidget()
{
    if (m_ui->m_taxFolderWidgetStack->currentWidget() == m_ui->m_taxFolderContentPage)
        offerNewFileModes();
}

QList<ModeInfo> FinoraCenterTaxCaseArea::availableModes() const
{
    return m_modeInfos ? m_modeInfos->modes() : QList<ModeInfo>();
}

void FinoraCenterTaxCaseArea::updateDataDirLabel()
{
    const QString folder = homeDataDir();
    const FilePathParts parts(QDir::toNativeSeparators(folder));
    // The text made with limit 0 stands for the full path and serves as the yardstick: the tool
    // tip is filled only if the limit of 60 changed the text, and is cleared otherwise, so no old
    // path lingers after a folder change.
    const QString full = FileFunctions::shortenPath(parts, 0);
    const QString shortened = FileFunctions::shortenPath(parts, 60);
    m_ui->m_currentDataPathLabel->setText(shortened);
    m_ui->m_currentDataPathLabel->setToolTip(shortened != full ? full : QString());
    m_ui->m_currentDataPathLabel->setElidePosition(0.2);
}

// With no transaction open the current manager refreshes at once. Inside a transaction the wish is
// only noted, so three calls during one dialog lead to a single refresh after it.
void FinoraCenterTaxCaseArea::refreshOrDefer()
{
    if (m_refreshTransactionCount < 1) {
        if (m_currentTaxFileManager)
            m_currentTaxFileManager->refresh();
        m_refreshPending = false;
        return;
    }
    m_refreshPending = true;
}

// Transactions nest by counting, and each call needs its own endRefreshTransaction(). A missing
// end would keep the count above 0 and hold back every later refreshOrDefer().
void FinoraCenterTaxCaseArea::beginRefreshTransaction()
{
    ++m_refreshTransactionCount;
}

void FinoraCenterTaxCaseArea::endRefreshTransaction()
{
    // The old count tells whether this call closed the outermost transaction. Going from 2 to 1
    // starts nothing; going from 1 to 0 starts the noted refresh. A surplus call finds 0, leaves
    // it there and starts nothing.
    const int previous = m_refreshTransactionCount;
    if (m_refreshTransactionCount > 0)
        --m_refreshTransactionCount;
    if (previous == 1 && m_refreshPending)
        QTimer::singleShot(50, this, [this] {
            // Another transaction may have begun during the 50 ms. Then the pending mark stays
            // set, and the end of that transaction schedules the refresh again.
            if (m_refreshTransactionCount < 1)
                refreshOrDefer();
        });
}

// Flow, wrapping, spacing, scroll mode and scroll bar policy stay as they were set when the view
// mode changes. Each look therefore sets all of them itself; a property set in only one of the two
// functions would leak into the other look.
void FinoraCenterTaxCaseArea::setupIconView(QAbstractItemDelegate* delegate)
{
    if (!delegate)
        return;
    QListView* view = m_ui->m_taxFilesView;
    view->setViewMode(QListView::IconMode);
    view->setItemDelegate(delegate);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    view->setSpacing(MetricManager::instance()->scale(20));
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Asked with an invalid index and an empty style option, so sizeHint() of the delegate must
    // cope with both and cannot depend on a particular file.
    const int tileHeight = m_iconsItemDelegate
        ? m_iconsItemDelegate->sizeHint(QStyleOptionViewItem(), QModelIndex()).height()
        : delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()).height();
    // One wheel or arrow step moves an eighth of a tile: a height of 240 gives 30 pixels. Heights
    // below 8 divide to 0, which the lower bound lifts to 1 so that the list can still scroll.
    view->verticalScrollBar()->setSingleStep(std::max(1, tileHeight / 8));
}

void FinoraCenterTaxCaseArea::setupListView(QAbstractItemDelegate* delegate)
{
    if (!delegate)
        return;
    QListView* view = m_ui->m_taxFilesView;
    view->setViewMode(QListView::ListMode);
    view->setItemDelegate(delegate);
    view->setFlow(QListView::TopToBottom);
    view->setWrapping(false);
    view->setSpacing(0);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // In this scroll mode the step counts rows, not pixels. Without the reset a step of 30 left
    // over from the tiles would jump 30 rows at a time.
    view->verticalScrollBar()->setSingleStep(1);
    // A row is painted to the viewport's width, so the table never scrolls sideways. Right after the
    // window narrows the rows still report their old width until the list lays itself out again: a
    // bar shown for that moment would take a row's height from the list.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FinoraCenterTaxCaseArea::activateTaxFileIconStyle()
{
    m_ui->m_taxFolderContentListHeaderLayoutWidget->hide();
    setupIconView(m_iconsItemDelegate.get());
    // Needed when the look comes from the stored setting instead of a click. setChecked() does not
    // emit clicked(), so this does not call the slot again.
    m_ui->m_activateTaxFilesIconListButton->setChecked(true);
    storeSetting(QStringLiteral("FileViewIconStyle"), 1);
}

void FinoraCenterTaxCaseArea::activateTaxFileListStyle()
{
    m_ui->m_taxFolderContentListHeaderLayoutWidget->show();
    setupListView(m_listItemDelegate.get());
    m_ui->m_activateTaxFilesListViewButton->setChecked(true);
    storeSetting(QStringLiteral("FileViewIconStyle"), 0);
}

// Any value other than 0 means tiles, which are also the default. The chosen function stores its
// own value again, so a stored 2 becomes 1.
void FinoraCenterTaxCaseArea::applyStoredViewStyle()
{
    if (setting(QStringLiteral("FileViewIconStyle"), 1) != 0)
        activateTaxFileIconStyle();
    else
        activateTaxFileListStyle();
}

// Switches the shown list. Type 1 means the recent files, any other value the data folder; the
// buttons pass 1 and 2. The model is dereferenced without a check, so setupTaxFileArea() must have
// run.
void FinoraCenterTaxCaseArea::setStorageType(int type)
{
    const bool recent = type == 1;
    m_currentTaxFileManager = recent ? m_recentTaxFileManager.get() : m_directoryTaxFileManager.get();
    // More than looks: updateEmptyState() takes the hidden state of this box as the sign that the
    // recent files are shown.
    m_ui->m_dataDirGroupBox->setVisible(!recent);
    (recent ? m_ui->m_buttonStorageRecent : m_ui->m_buttonStorageDirectory)->setChecked(true);
    storeSetting(QStringLiteral("StorageType"), type);
    m_currentTaxFileManager->refresh();
    // Only the manager behind the model is exchanged. Model, filter model and view stay connected,
    // so search text and sort order survive the switch.
    m_taxFilesModel->setTaxFileManager(m_currentTaxFileManager);
    // The end of a refresh schedules this as well, but 50 ms later; calling it here puts the right
    // page in front at once.
    updateEmptyState();
}

void FinoraCenterTaxCaseArea::onStorageTypeRecent()
{
    setStorageType(1);
    // updateEmptyState() leaves the details button alone while the folder box is hidden, so the
    // switch to the recent files has to hide it here.
    updateDetailsButton(1);
}

void FinoraCenterTaxCaseArea::onStorageTypeDirectory()
{
    setStorageType(2);
    updateDetailsButton(2);
}

void FinoraCenterTaxCaseArea::updateDetailsButton(int storageType)
{
    // Asks the manager, not the filter model: a search that hides every row leaves the button
    // visible as long as the folder holds tax cases.
    const bool visible = storageType != 1 && m_directoryTaxFileManager && m_directoryTaxFileManager->hasTaxFiles();
    m_ui->m_buttonDetails->setVisible(visible);
}

void FinoraCenterTaxCaseArea::updateEmptyState()
{
    // Counts the rows left after filtering, so a search without a match also brings up the empty
    // page; showEmptyStateReason() then tells the two cases apart.
    const bool empty = !m_taxFilesFilterModel || m_taxFilesFilterModel->rowCount() == 0;
    m_ui->m_itemViewLayoutStackedWidget->setCurrentWidget(
        empty ? m_ui->m_emptyStatePage : m_ui->m_itemViewLayoutStackedWidgetPage);
    if (empty)
        showEmptyStateReason();
    // isHidden() reports only an explicit hide. isVisible() would also be false while the window
    // itself is not shown yet, and the button would then miss its update during start-up.
    if (!m_ui->m_dataDirGroupBox->isHidden())
        updateDetailsButton(2);
}

void FinoraCenterTaxCaseArea::showEmptyStateReason()
{
    // Say why the view is empty: a data folder that cannot be listed is not the same as no files.
    const QString folder = homeDataDir();
    // The folder is examined only for the directory view. Recent files do not depend on it, so a
    // missing data folder must not be given as the reason there.
    const bool folderShown = m_currentTaxFileManager == m_directoryTaxFileManager.get();
    const QFileInfo info(folder);
    QLabel* label = m_ui->m_emptyDataFolderLabel;
    // Existence is tested before readability, because a missing folder is not readable either and
    // would otherwise get the wrong message.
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
    // The manager still holding files means the filter hid them all. A picture is preferred and
    // the text is the fallback; a QLabel shows one or the other, so setting either replaces what
    // an earlier call left.
    const QPixmap* picture = hubPixmapManager()->pixmap(
        hidden ? QStringLiteral("sc_empty_state_suche") : QStringLiteral("sc_empty_state"), true);
    if (!picture->isNull()) {
        label->setPixmap(*picture);
        return;
    }
    label->setText(hidden ? QStringLiteral("Kein Steuerfall passt zur Suche.")
                          : QStringLiteral("Die aktuelle Ansicht enth\u00e4lt keine Steuerf\u00e4lle."));
}

void FinoraCenterTaxCaseArea::onBeginRefreshTaxFileManager()
{
    m_refreshTimer.start();
    // A clock function, when set, replaces the elapsed timer for all measurements of the refresh.
    // It has no start of its own, so its first reading is kept and subtracted in refreshElapsed().
    m_refreshStart = m_refreshClock ? m_refreshClock() : 0;
    m_lastProgressUpdate = 0;
}

qint64 FinoraCenterTaxCaseArea::refreshElapsed() const
{
    return m_refreshClock ? m_refreshClock() - m_refreshStart : m_refreshTimer.elapsed();
}

void FinoraCenterTaxCaseArea::onRefreshTaxFileManagerProgress(int progressCurrent, int progressMax)
{
    // Waits for five steps before estimating, which also keeps 0 out of the division below.
    if (progressCurrent < 5)
        return;
    if (!m_refreshProgressShown) {
        // Average time per step multiplied by the steps left. At step 10 of 110 after 200 ms that
        // is 20 * 100 = 2000 ms, more than 1500, so progress is shown. The division is done in
        // whole milliseconds: 4 ms for 5 steps counts as 0.
        const qint64 rest = (refreshElapsed() / progressCurrent) * (progressMax - progressCurrent);
        if (rest > 1500)
            showRefreshProgress();
    }
    updateRefreshProgress(progressCurrent, progressMax);
}

// Only sets the mark; the signal comes from updateRefreshProgress(). Once set, it stays until the
// refresh ends, even if the estimate drops below the limit, so the display does not flicker.
void FinoraCenterTaxCaseArea::showRefreshProgress()
{
    m_refreshProgressShown = true;
}

void FinoraCenterTaxCaseArea::hideRefreshProgress()
{
    m_refreshProgressShown = false;
    // Sent at the end of every refresh, even if no progress was shown, so receivers must accept 0,
    // 0 as the end without a preceding start.
    Q_EMIT refreshProgressChanged(0, 0);
}

void FinoraCenterTaxCaseArea::updateRefreshProgress(int progressCurrent, int progressMax)
{
    if (!m_refreshProgressShown)
        return;
    const qint64 elapsed = refreshElapsed();
    // At most one signal per 500 ms: after one at 700 ms the next comes no earlier than 1200. The
    // last update starts at 0, so the first is not sent before 500 ms either.
    if (elapsed - m_lastProgressUpdate < 500)
        return;
    Q_EMIT refreshProgressChanged(progressCurrent, progressMax);
    // Lets the window repaint while the refresh is still running. Waiting clicks and timers run
    // here too, so other slots of this class can be entered in the middle of a refresh.
    QCoreApplication::processEvents();
    m_lastProgressUpdate = int(elapsed);
}

void FinoraCenterTaxCaseArea::onEndRefreshTaxFileManager()
{
    m_ui->m_filterGroupBox->hide();
    Q_EMIT refreshEnded();
    hideRefreshProgress();
    // The delay lets the other direct receivers of endRefresh finish before the rows are counted.
    QTimer::singleShot(50, this, &FinoraCenterTaxCaseArea::updateEmptyState);
}

// Answers true only if another folder was really set. Cancelling, choosing the same folder, a
// folder without access and the key shortcut all answer false.
bool FinoraCenterTaxCaseArea::changeDataDir()
{
    // With Ctrl and Shift held, the folder button writes the overview of the current list instead,
    // without the check for the directory view that the details button makes.
    if (CrossPlatformApi::isKeyDown(CrossPlatformApi::keyControl)
        && CrossPlatformApi::isKeyDown(CrossPlatformApi::keyShift)) {
        exportTaxFilesOverview();
        return false;
    }
    const QString chosen = QFileDialog::getExistingDirectory(
        m_window, QStringLiteral("Datenverzeichnis \u00e4ndern"), homeDataDir(), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return false;
    // Compared as QDir objects and not as text, so "/data" and "/data/" count as the same folder.
    if (QDir(chosen) == QDir(homeDataDir()))
        return false;
    if (!CrossPlatformApi::isPathAccessible(StringFunctions::toCp1252(chosen).c_str())) {
        QMessageBox::information(m_window, QStringLiteral("Datenverzeichnis"),
            QStringLiteral("F\u00fcr das aktuelle Datenverzeichnis fehlen Berechtigungen.<br>"), QMessageBox::Ok);
        return false;
    }
    m_directoryStorage->setDirectory(chosen, true);
    // Stored as a clean absolute path: "/data/x/../y" becomes "/data/y". This must come before the
    // label update, which reads the folder back through homeDataDir().
    setHomeDataDir(QDir::cleanPath(QDir(chosen).absolutePath()));
    updateDataDirLabel();
    return true;
}

void FinoraCenterTaxCaseArea::openDataDir()
{
    const QString folder = homeDataDir();
    // No folder set, a folder that is gone and an opener that reports failure all end in the same
    // message.
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && openLocalUrl(QUrl::fromLocalFile(folder)))
        return;
    QMessageBox::critical(
        m_window, QStringLiteral("Steuerfallordner \u00f6ffnen"), folderNotOpenedText(folder), QMessageBox::Ok);
}

void FinoraCenterTaxCaseArea::openFolder(const QString& path)
{
    // Takes the path of a file and opens the folder around it. The file itself need not exist any
    // more, only its folder.
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir() && openLocalUrl(QUrl::fromLocalFile(folder)))
        return;
    QMessageBox::critical(m_window, QStringLiteral("Ordner \u00f6ffnen"), folderNotOpenedText(folder), QMessageBox::Ok);
}

void FinoraCenterTaxCaseArea::onDataDirRecursiveCheckBoxStateChanged(int state)
{
    // A partly checked box counts as off. If the storage already has this value the slot returns,
    // so setting the box from code to match the storage neither writes the setting nor touches the
    // storage.
    const bool recursive = state == Qt::Checked;
    if (!m_directoryStorage || recursive == m_directoryStorage->isRecursive())
        return;
    cConfiguration::instance().setLong(startCenterSection(), QStringLiteral("StorageRecursive"), recursive ? 1 : 0);
    m_directoryStorage->setRecursive(recursive);
    m_ui->m_buttonStorageDirectory->setToolTip(directoryToolTip(recursive));
}

void FinoraCenterTaxCaseArea::renameTaxFile(const QString& taxFileId)
{
    if (!m_currentTaxFileManager)
        return;
    TaxFile* taxFile = m_currentTaxFileManager->taxFile(taxFileId);
    if (!taxFile)
        return;
    // Holds back refreshes asked for through refreshOrDefer() while the boxes below are open. The
    // guard closes the transaction on every return path, and a noted refresh then runs from the
    // event loop, after this function has let go of the file object.
    beginRefreshTransaction();
    const auto endTransaction = qScopeGuard([this] { endRefreshTransaction(); });

    // A file the tax-return program may have open is not renamed under it: not when it has, and not
    // when nobody can tell (the lock of the blocks is held too long, or there is no folder for them).
    const auto refusedAsOpen = [this](const TaxFile* file) {
        // May wait for the lock up to the given time. Only the answer Missing allows the rename;
        // Present and the undecided answer both refuse it, each with its own text.
        const SharedMemorySegment::Presence open = file->openElsewhere(SharedMemorySegment::lockWaitMs);
        if (open == SharedMemorySegment::Presence::Missing)
            return false;
        platformMessage(m_window,
            open == SharedMemorySegment::Presence::Present
                ? QStringLiteral("Der Steuerfall kann nicht umbenannt werden, da die Datei aktuell ge\u00f6ffnet ist.")
                : TaxFile::cannotTellWhetherOpenText(QStringLiteral(
                    "Damit er nicht umbenannt wird, w\u00e4hrend er bearbeitet wird, beh\u00e4lt er jetzt "
                    "seinen Namen.")),
            QStringLiteral("Umbenennen nicht m\u00f6glich"), CrossPlatformApi::styleWarningOk);
        return true;
    };
    if (refusedAsOpen(taxFile))
        return;
    const QString oldName = taxFile->displayName();
    const QString oldPath = taxFile->path(false);
    // A refresh while the dialog is open may delete the object: only these copies outlive it.
    const QString oldFileName = taxFile->name();
    {
        NewTaxFileNameDialog dialog(m_window);
        dialog.setFileName(oldName, oldPath);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Cleaned before the comparison, so a name that equals the old one only after replacement
        // counts as unchanged. Empty and unchanged names end without a message.
        const QString newName = FileFunctions::replaceInvalidChars(dialog.fileName(), QLatin1Char('_'));
        if (newName.isEmpty() || newName == oldFileName)
            return;

        // While the dialog was open the file may have left the list or been opened in the program.
        TaxFileRenameResult result;
        // Looked up again by its id, since the earlier pointer may be dangling after the dialog;
        // the check for an open file is repeated on the new object.
        taxFile = m_currentTaxFileManager->taxFile(taxFileId);
        if (taxFile && refusedAsOpen(taxFile))
            return;
        if (taxFile) {
            result = renameTaxFileOnDisk(taxFile, newName, m_modeInfos.get());
        } else {
            // A file gone from the list is reported like one gone from the disk, with the path
            // copied before the dialog opened.
            result.status = TaxFileRenameResult::RenameSourceMissing;
            result.oldPath = oldPath;
        }
        if (result.status == TaxFileRenameResult::RenameOk) {
            // Where the window system does not activate the window again after the dialog, nothing else
            // would bring the list up to date; the open transaction runs this once afterwards.
            refreshOrDefer();
            return;
        }

        // Any other failure shows just this first sentence. The paths added below are escaped
        // because the text contains a line break tag and is shown as rich text, where "&" or "<"
        // in a file name would be misread.
        QString text = QStringLiteral("Der Steuerfall kann nicht umbenannt werden.");
        const QString namePart = QStringLiteral(" Ein Steuerfall mit dem Namen:<br>");
        if (result.status == TaxFileRenameResult::RenameSourceMissing)
            text += namePart + QLatin1Char('"') + QDir::toNativeSeparators(result.oldPath).toHtmlEscaped()
                + QLatin1Char('"') + QStringLiteral(" existiert nicht.");
        else if (result.status == TaxFileRenameResult::RenameTargetExists)
            text += namePart + QLatin1Char('"') + QDir::toNativeSeparators(result.newPath).toHtmlEscaped()
                + QLatin1Char('"') + QStringLiteral(" existiert bereits.");
        QMessageBox::critical(m_window, QStringLiteral("Umbenennen nicht m\u00f6glich"), text, QMessageBox::Ok);
    }
}

void FinoraCenterTaxCaseArea::onOpenTaxFilesOverviewClicked()
{
    if (m_currentTaxFileManager == m_directoryTaxFileManager.get()) {
        exportTaxFilesOverview();
        return;
    }
    QMessageBox::information(m_window, overviewTitle(),
        QStringLiteral("Wechseln Sie bitte zu \"Verzeichnis\", um eine vollst\u00e4ndige \u00dcbersicht exportieren zu "
                       "k\u00f6nnen."),
        QMessageBox::Ok);
}

void FinoraCenterTaxCaseArea::exportTaxFilesOverview()
{
    // Counts and reads the rows of the source model, not of the filter model, so files hidden by
    // the search are part of the overview.
    const int rows = m_taxFilesModel ? m_taxFilesModel->rowCount() : 0;
    if (rows == 0) {
        QMessageBox::information(m_window, overviewTitle(),
            QStringLiteral("Die aktuelle Ansicht enth\u00e4lt keine Steuerf\u00e4lle."), QMessageBox::Ok);
        return;
    }
    QList<QString> paths;
    paths.reserve(rows);
    for (int row = 0; row < rows; ++row)
        paths.append(m_taxFilesModel->index(row, 0).data(TaxFilesModel::FilePathRole).toString());

    const QComboBox* filter = m_ui->m_filterTaxFilesComboBox;
    // Index 0 is the entry for all kinds and -1 means nothing is chosen; both get the general
    // caption.
    const QString caption = filter->currentIndex() <= 0 ? QStringLiteral("Alle Steuerarten") : filter->currentText();
    const TaxFilesOverview overview(homeDataDir(), paths, caption);
    // Writing and opening can fail separately, and each failure has its own message.
    if (!overview.write(overview.filePath())) {
        QMessageBox::information(m_window, overviewTitle(),
            QStringLiteral("Die \u00dcbersicht der Steuerf\u00e4lle konnte nicht erstellt werden."), QMessageBox::Ok);
        return;
    }
    if (openLocalUrl(QUrl::fromLocalFile(overview.filePath())))
        return;
    // The file is there; only no program could show it. Saying it was not made would be wrong.
    QMessageBox::information(m_window, overviewTitle(),
        QStringLiteral("Die \u00dcbersicht der Steuerf\u00e4lle wurde gespeichert, konnte aber nicht ge\u00f6ffnet "
                       "werden.<br>Sie finden sie unter:<br>%1")
            .arg(QDir::toNativeSeparators(overview.filePath()).toHtmlEscaped()),
        QMessageBox::Ok);
}
