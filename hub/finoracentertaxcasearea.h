#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>

class FinoraCenterClass;
class ModeInfo;
class ModeInfos;
class QAbstractItemDelegate;
class QWidget;
class TaxFileIconsItemDelegate;
class TaxFileListItemDelegate;
class TaxFileManager;
class TaxFileStorageRecentFiles;
class TaxFileStorageSimpleFolder;
class TaxFilesFilterModel;
class TaxFilesModel;

// The tax-case area of the main window: the tiles or the table of the user's tax-case files from the
// data folder or the recent-files lists, the choice between the two, the data folder, renaming and the
// overview of the listed files. It owns the product modes, both storages with their managers, the list
// model with its filter and the two item painters; the widgets are the window's form's.
class FinoraCenterTaxCaseArea : public QObject
{
    Q_OBJECT

public:
    // Reads the product modes and opens both storages; the form is set up later (setupTaxFileArea).
    FinoraCenterTaxCaseArea(QWidget* window, FinoraCenterClass* ui);
    ~FinoraCenterTaxCaseArea() override;

    // Connects and styles the widgets of the area and fills the view.
    void setupTaxFileArea();
    // Shows the stored choice of recent files or data folder a moment after the start.
    void applyStoredStorageTypeLater();

    // Refreshes the shown manager now, or once the last open refresh transaction has ended.
    void refreshOrDefer();
    void beginRefreshTransaction();
    bool isRefreshPending() const { return m_refreshPending; }

    void applyStoredViewStyle();
    void updateEmptyState();
    // AddNewTaxFileWidget::setModes with the modes on offer.
    void offerNewFileModes();

    ModeInfos* modeInfos() const { return m_modeInfos.get(); }
    TaxFileStorageSimpleFolder* directoryStorage() const { return m_directoryStorage.get(); }
    TaxFileManager* currentTaxFileManager() const { return m_currentTaxFileManager; }
    TaxFileManager* directoryTaxFileManager() const { return m_directoryTaxFileManager.get(); }
    TaxFileManager* recentTaxFileManager() const { return m_recentTaxFileManager.get(); }
    TaxFilesFilterModel* taxFilesFilterModel() const { return m_taxFilesFilterModel.get(); }

    // The milliseconds clock of the refresh progress; an empty one restores the steady clock.
    void setRefreshClock(std::function<qint64()> clock) { m_refreshClock = std::move(clock); }

Q_SIGNALS:
    // A tile or a row asks to open the file in the tax-return program.
    void openTaxFileRequested(const QString& taxFileId);
    // The window title shows the progress of a long refresh; 0, 0 when none is shown.
    void refreshProgressChanged(int progressCurrent, int progressMax);
    // A refresh of the shown manager has ended.
    void refreshEnded();

public Q_SLOTS:
    void endRefreshTransaction();
    void openFolder(const QString& path);
    void activateTaxFileIconStyle();
    void activateTaxFileListStyle();
    void onStorageTypeRecent();
    void renameTaxFile(const QString& taxFileId);
    void onBeginRefreshTaxFileManager();
    void onEndRefreshTaxFileManager();
    void onRefreshTaxFileManagerProgress(int progressCurrent, int progressMax);

    // The data folder, renaming and the overview.
    bool changeDataDir();
    void openDataDir();
    void onDataDirRecursiveCheckBoxStateChanged(int state);
    void onOpenTaxFilesOverviewClicked();

private Q_SLOTS:
    void onStorageTypeDirectory();
    void showRefreshProgress();
    void hideRefreshProgress();
    void updateRefreshProgress(int progressCurrent, int progressMax);
    void updateAddNewFileToCurrentFolderWidget();
    void exportTaxFilesOverview();

private:
    void setStorageType(int type);
    void updateDetailsButton(int storageType);
    void setupIconView(QAbstractItemDelegate* delegate);
    void setupListView(QAbstractItemDelegate* delegate);
    QList<ModeInfo> availableModes() const;
    void createTaxFileObjects();
    void updateDataDirLabel();
    void showEmptyStateReason();
    qint64 refreshElapsed() const;

    QWidget* m_window;
    FinoraCenterClass* m_ui;
    // Destroyed from the bottom up: the painters and the models let go of the managers, the managers
    // of their storages, and the storages of the modes.
    std::unique_ptr<ModeInfos> m_modeInfos;
    std::unique_ptr<TaxFileStorageSimpleFolder> m_directoryStorage;
    std::unique_ptr<TaxFileManager> m_directoryTaxFileManager;
    std::unique_ptr<TaxFileStorageRecentFiles> m_recentFilesStorage;
    std::unique_ptr<TaxFileManager> m_recentTaxFileManager;
    TaxFileManager* m_currentTaxFileManager = nullptr;
    std::unique_ptr<TaxFilesModel> m_taxFilesModel;
    std::unique_ptr<TaxFilesFilterModel> m_taxFilesFilterModel;
    std::unique_ptr<TaxFileIconsItemDelegate> m_iconsItemDelegate;
    std::unique_ptr<TaxFileListItemDelegate> m_listItemDelegate;
    int m_refreshTransactionCount = 0;
    bool m_refreshPending = false;
    int m_lastProgressUpdate = 0;
    QElapsedTimer m_refreshTimer;
    std::function<qint64()> m_refreshClock;
    qint64 m_refreshStart = 0;
    bool m_refreshProgressShown = false;
};
