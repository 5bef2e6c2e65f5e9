#pragma once

#include "dynamicbanner.h"
#include "taxfilesfiltermodel.h"

#include <QElapsedTimer>
#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class FinoraCenterClass;
class ModeInfo;
class ModeInfos;
class QAbstractButton;
class TaxFile;
class QAbstractItemDelegate;
class QLabel;
class QObjectBrowser;
class QPushButton;
class TaxFileIconsItemDelegate;
class TaxFileListItemDelegate;
class TaxFileManager;
class TaxFileStorageRecentFiles;
class TaxFileStorageSimpleFolder;
class TaxFilesModel;

// The hub's one main window: the header, the tax-case area with tiles or a table of the user's
// tax-case files from the data folder or the recent-files lists, the add-on and settings page and
// the login page. It owns the product modes, both storages with their managers, the list model with
// its filter and the two item painters. Lives on the GUI thread from start-up until main destroys it.
class FinoraCenter : public QMainWindow
{
    Q_OBJECT

public:
    explicit FinoraCenter(QWidget* parent = nullptr);
    ~FinoraCenter() override;

    // The form's widgets.
    FinoraCenterClass* form() const { return ui.get(); }

    // Navigation levels of the page stack: level 0 clears levels 1 and 2, level 1 clears level 2.
    // Answers 0 for the levels 0 and 1, the level otherwise.
    int setPageLevel(QWidget* page, int level);
    // Shows the highest page stored below the level count; nothing when no level holds a page.
    void returnToPageLevel(int count);
    QWidget* pageAtLevel(int level) const;

    // Refreshes the shown manager now, or once the last open refresh transaction has ended.
    void refreshOrDefer();
    void beginRefreshTransaction();
    bool isRefreshPending() const { return m_refreshPending; }

    void setStorageType(int type);
    void updateDetailsButton(int storageType);
    void applyStoredViewStyle();
    void setupIconView(QAbstractItemDelegate* delegate);
    void setupListView(QAbstractItemDelegate* delegate);
    void updateWindowTitle(int progressCurrent, int progressMax);
    void updateEmptyState();
    QList<ModeInfo> availableModes() const;

    TaxFileManager* currentTaxFileManager() const { return m_currentTaxFileManager; }
    TaxFileManager* directoryTaxFileManager() const { return m_directoryTaxFileManager; }
    TaxFileManager* recentTaxFileManager() const { return m_recentTaxFileManager; }
    TaxFilesFilterModel* taxFilesFilterModel() const { return m_taxFilesFilterModel; }

    // The name under which the window's geometry is stored.
    static QString layoutKey();

    // Header, menu, add-ons and window appearance (finoracenterheader.cpp).
    // Re-applies fonts, sizes, style sheets and icons with the metrics of the window's screen and
    // keeps the window inside the screen's available area.
    void applyScreen();
    void applyFonts();
    void applySizes();
    void applyStyleSheets();
    void updateHeaderIcons();
    void updateVersionLabel();
    void setupAddOnButtons();
    void showLoginPage();

    // The tax-return program (finoracentervlm.cpp): "VLM.exe" in the program folder.
    static QString taxReturnProgramPath();
    // True when the program has the file open; then the user is asked about that window.
    bool isTaxFileOpenElsewhere(const QString& path, QWidget* parent);
    void openTaxFileInProgram(TaxFile* taxFile);
    QStringList buildOpenTaxFileArguments(const TaxFile* taxFile) const;
    bool startVLMWithParam(const QStringList& arguments);
    // True from the start of the program on a file until the program has published that it has the
    // file open, or has ended: one gesture that reaches openTaxFile more than once starts it once.
    bool isTaxFileStarting(const QString& path) const { return m_taxFilesStarting.contains(path); }
    // The started process (owned by the caller until it finishes), or null after the error message.
    QProcess* startVLM(const QStringList& arguments, bool detached);
    // The notice before a forecast; false when the user cancels it.
    bool confirmPrognosisStart(QWidget* parent);
    static QString readVifVersion();
    int runningVlmCount() const { return m_runningVlmCount; }

    // The milliseconds clock of the refresh progress; an empty one restores the steady clock.
    void setRefreshClock(std::function<qint64()> clock) { m_refreshClock = std::move(clock); }

public Q_SLOTS:
    void endRefreshTransaction();
    void activateMainWindow();
    void openFolder(const QString& path);
    void activateTaxFileIconStyle();
    void activateTaxFileListStyle();
    void onStorageTypeRecent();
    void onStorageTypeDirectory();
    void onMenuButtonClicked();
    void onLoginButtonClicked();
    void addTaxFile(const QString& mode);
    void openTaxFile(const QString& taxFileId);
    void renameTaxFile(const QString& taxFileId);
    void onBeginRefreshTaxFileManager();
    void onEndRefreshTaxFileManager();
    void onRefreshTaxFileManagerProgress(int progressCurrent, int progressMax);
    void showRefreshProgress();
    void hideRefreshProgress();
    void updateRefreshProgress(int progressCurrent, int progressMax);
    void updateAddNewFileToCurrentFolderWidget();

    // Banner area and update notice (finoracenterbanner.cpp).
    void checkUpdateResult();
    void onDynamicBannerActive(int bannerCount);
    void onBannerClicked();
    void onUserClosesBanner();
    void onResetBanner();

    // Header, menu, add-ons and window appearance (finoracenterheader.cpp).
    void openProgramFolder();
    void onLinkActivated(const QString& link);
    void updateLoginIcon(int currentWidgetIndex);
    void updateAdditionalFunctionsIcon(int currentWidgetIndex);
    void onOpenSteuerBeraterButtonClicked();
    void onOpenBelegManagerButtonClicked();
    void onOpenBruttoNettoGehaltsrechnerButtonClicked();
    void onOpenLohnsteuerRechnerButtonClicked();
    void onOpenSteuerklassenRechnerButtonClicked();
    void onOpenSupportPageButtonClicked();
    void onOpenTeamViewerButtonClicked();
    void onOpenSkyhopButtonClicked();
    void onCheckLoginButtonClicked();
    void onVersionCheckCheckBoxStateChanged(int state);
    void onSecureStartCheckBoxStateChanged(int state);
    void onAlternativeDownloadMethodCheckBoxStateChanged(int state);
    void changeProxySettings();
    void onCancelSecondLevel();
    void onToolBoxCurrentItemChanged(int index);
    void onShowObjectBrowser();

    // Search, filter and sort of the tax-case list (finoracentersearch.cpp).
    void onTaxFileFilterChanged(const QString& filterName);
    void onTaxFileSortChanged();
    void onSortNameColumnClicked();
    void onSortFileTypeColumnClicked();
    void onSortModifiedDateColumnClicked();
    void onSortSendStateColumnClicked();
    void toggleSortDirection(
        TaxFilesFilterModel::SortType defaultSortType, TaxFilesFilterModel::SortType toggledSortType);
    void updateColumnSortIndicator();
    void onSearchTextEdited(const QString& searchText);
    void onResetSearchFilter();
    void updateSearchTextFilter();

    // The data folder, renaming and the overview (finoracentertaxfiles.cpp).
    bool changeDataDir();
    void openDataDir();
    void onDataDirRecursiveCheckBoxStateChanged(int state);
    void exportTaxFilesOverview();
    void onOpenTaxFilesOverviewClicked();

    // The tax-return program (finoracentervlm.cpp).
    bool createNewTaxFileInFolder(const QString& mode, bool convert);
    void vlmFinished(int exitCode, QProcess::ExitStatus exitStatus);
    QProcess* startCountedVLM(const QStringList& arguments);
    void guardTaxFileStart(const QString& path, QProcess* process);

public:
    DynamicBanner& dynamicBanner() { return m_dynamicBanner; }
    // The copy of the banner shown, null when none is.
    const BannerDescription* currentBanner() const { return m_currentBanner.get(); }
    void showBestBanner();
    void showBanner(std::unique_ptr<BannerDescription> banner);
    void closeBanner();
    // Asks whether to update now; on acceptance starts the updater and ends the event loop with 0.
    void askForUpdate(QWidget* parent);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initFonts();
    void createTaxFileObjects();
    void setupWindowAppearance();
    void setupHeader();
    void setupBanner();
    void updateBannerContent();
    void updateBannerCloseIcon();
    // AddNewTaxFileWidget::setModes with the modes on offer.
    void offerNewFileModes();
    void setupTaxFileArea();
    void setupMenuPage();
    void setupLoginPage();
    void showTaxFolderContentPage();
    void updateDataDirLabel();
    void showEmptyStateReason();
    qint64 refreshElapsed() const;
    void showPage(QWidget* page, int level);
    // Header and search (finoracenterheader.cpp, finoracentersearch.cpp).
    void applyScreenWhenMouseReleased();
    void setupSearchAndSort();
    void setupColumnHeaderClicks();

    std::unique_ptr<FinoraCenterClass> ui;
    bool m_screenChanged = false;
    ModeInfos* m_modeInfos = nullptr;
    TaxFileStorageSimpleFolder* m_directoryStorage = nullptr;
    TaxFileManager* m_directoryTaxFileManager = nullptr;
    TaxFileStorageRecentFiles* m_recentFilesStorage = nullptr;
    TaxFileManager* m_recentTaxFileManager = nullptr;
    TaxFileManager* m_currentTaxFileManager = nullptr;
    int m_refreshTransactionCount = 0;
    bool m_refreshPending = false;
    int m_lastProgressUpdate = 0;
    TaxFilesModel* m_taxFilesModel = nullptr;
    TaxFilesFilterModel* m_taxFilesFilterModel = nullptr;
    TaxFileIconsItemDelegate* m_iconsItemDelegate = nullptr;
    TaxFileListItemDelegate* m_listItemDelegate = nullptr;
    std::array<QWidget*, 3> m_pageLevels {};
    int m_runningVlmCount = 0;
    QSet<QString> m_taxFilesStarting;
    QElapsedTimer m_refreshTimer;
    std::function<qint64()> m_refreshClock;
    qint64 m_refreshStart = 0;
    bool m_refreshProgressShown = false;
    QTimer* m_searchDelayTimer = nullptr;
    QPointer<QObjectBrowser> m_objectBrowser;
    DynamicBanner m_dynamicBanner;
    std::unique_ptr<BannerDescription> m_currentBanner;
};

// Makes the button an image button whose pictures come from its style sheet alone: "<name>",
// "<name>_hover", "<name>_pressed" and, checked, "<name>-a".
void styleImageButton(QPushButton* button, const QString& baseName, bool checkable, bool autoExclusive);
// Gives the native window of the widget the title "FinoraCenter31"; nothing without one.
void setNativeWindowTitle(QWidget* widget);
// Restores the window's stored geometry, or gives it the default size.
void restoreMainWindowGeometry(QWidget* window);
// A font of the family [Fonts] `Family` (read once per process) with the weight and the pixel size
// scaled down to whole pixels.
QFont standardFont(int pixelSize, int weight);
// Clicks on the widget and on the further objects call the receiver's slot.
bool connectClicked(
    QObject* receiver, const char* slot, QWidget* widget, const QList<QObject*>& objects, QObject* parent);
