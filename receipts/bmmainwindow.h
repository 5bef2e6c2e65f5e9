#pragma once

#include "bmdialog.h"
#include "bmfilter.h"
#include "bmmaintableview.h"

#include <QList>
#include <QModelIndex>
#include <QPointer>

#include <memory>

class BelegManager;
class BMDetailView;
class BMImportProgress;
class BMMainAreaWidth;
class BMMainTable;
class BMMainTableHeaderView;
class BMMainTableSortFilterProxy;
class BMMainWindowFooter;
class BMMainWindowInfobar;
class BMMainWindowStartscreen;
class BMMainWindowToolbar;
class DcDocAsset;
class DcDocBeleg;
class DcDocument;
class DetailPagePreview;
class FilterPanel;
class QHBoxLayout;
class QStackedWidget;
class QTableView;
class WindowBlockedShadow;

// The receipt manager's window: the start screen and the main page (info bar, tool bar, filter
// panel, receipt table, detail panel) in a stack, with the footer under both. It keeps the table's
// selection, the detail panel and the bars in step; its commands create, import, delete, link,
// print and export receipts and end the modal run with or without the links made.
class BMMainWindow : public BMDialog
{
    Q_OBJECT

public:
    BMMainWindow(BelegManager* core, QWidget* parent);
    ~BMMainWindow() override;

    void setCurrentPage(int index);
    int currentPage() const;
    void updateWindowTitle();
    void showDetailView(bool show);
    void resetMainPage();
    QList<DcDocument*> selectedDocuments() const;
    QList<DcDocAsset*> selectedAssets() const;
    bool selectedRowRange(int& first, int& last) const;
    bool selectRow(int row);
    void selectDocument(DcDocument* document);
    void selectDocuments(const QList<DcDocument*>& documents);
    void sortTable(bool newFirst);
    bool isDetailViewVisible() const;
    void setCompactLayout(bool compact);

    DcDocBeleg* createReceipt();
    // Imports the file for the receipt, or without one for a new receipt made for it, and answers
    // that receipt; null, after a warning, when the file could not be taken (the receipt then has no
    // file, and one made for it is taken back).
    DcDocBeleg* importFile(DcDocBeleg* receipt, const QString& path);
    DcDocument* findUntouchedNewReceipt() const;
    void setSelectedLinked(bool linked);

    // Ends the modal run; every end but the one of a close without saving saves first (see
    // saveBeforeClose) and stays open when the user wants to keep the changes.
    void done(int result) override;

    BelegManager* core() const { return m_core; }
    BMFilter* filter() { return &m_filter; }
    QTableView* table() const { return m_tableView; }
    BMMainTable* mainTable() const { return m_mainTable; }
    BMMainTableSortFilterProxy* proxy() const { return m_proxy; }
    BMDetailView* detailView() const { return m_detailView; }
    DetailPagePreview* previewPage() const { return m_previewPage; }
    FilterPanel* filterPanel() const { return m_filterPanel; }
    BMMainWindowInfobar* infobar() const { return m_infobar; }
    BMMainWindowToolbar* toolbar() const { return m_toolbar; }
    BMMainWindowFooter* footer() const { return m_footer; }
    BMMainWindowStartscreen* startscreen() const { return m_startscreen; }

public Q_SLOTS:
    void referenceLinkTargetChanged();
    void styleSheetChanged();
    void slot_startscreenNeuerBeleg();
    void slot_startscreenNeueBelege();
    void slot_startscreenAlleBelegeAnzeigen();
    void slot_belegVerknuepfen();
    void slot_belegEntknuepfen();
    void slot_belegNeuEiner();
    void slot_belegNeuEinerAction();
    void slot_belegNeuMehrereAction();
    void slot_belegBearbeiten();
    void slot_belegLoeschen();
    void slot_belegDrucken();
    void slot_belegExportieren();
    void slot_home();
    void slot_startSearch(const QString& searchTerm);
    void slot_help();
    void slot_settings();
    void slot_applyManageLinks();
    void slot_cancelModalRequest();
    void slot_filterChanged();
    void slot_tableSelectionChanged();
    void slot_tableItemActivated(const QModelIndex& index);
    void slot_selectNextDocument();
    void slot_selectPrevDocument();
    void storageShuttingDown();
    void exportAsJson();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    // Connects the commands of the bars, the start screen and the detail panel: those that leave the
    // detail page through the gate (leavingPage), the rest plainly.
    void connectCommands();
    // Wires a command that changes what the detail page shows through the one gate, as a wizard
    // validates its page before it goes on: the command runs only when validateDetailPage() lets it.
    // While a typed date the page did not take waits, the user stays on the page with the field's
    // tip, and the next try goes on. Commands that leave the page as it is connect plainly.
    template<typename Sender>
    void leavingPage(Sender* sender, void (Sender::*signal)(), void (BMMainWindow::*command)())
    {
        connect(sender, signal, this, [this, command]() {
            if (validateDetailPage())
                (this->*command)();
        });
    }
    // The gate: true when the detail page may be left. While typed text that is no date waits
    // (BMDetailView::typingWaits), it gives the text up, puts the focus into the field, shows why
    // there and answers false.
    bool validateDetailPage();
    // "Detailansicht schließen".
    void closeDetailView();
    // Saves the detail page's edits and every other pending change while the window is still open.
    // When that fails, one box gives the reason and asks: closing drops the changes (true), "Nein"
    // keeps the window and them (false). Typed text the page did not take is not saved; the box (or,
    // when the save worked, one of its own) says so first, and "Nein" shows the field's tip again.
    bool saveBeforeClose();
    // The table view's guard: whether a press on the cell (an invalid one: the select-all box) must
    // not go on, as it would change the rows selected while the detail page does not let go (the
    // user is then told why, over the field).
    bool tablePressRefused(const QModelIndex& cell);
    // The neighbour buttons of the detail panel, for the rows around the selection.
    void updateNeighbourButtons();
    // The user chose to close without saving: the detail page lets go unsaved and nothing stays
    // pending for the storage's last commit.
    void dropChanges();
    void dropPendingChanges();
    // What goes with every close: the views let go of the documents, the column width is kept.
    void finishClose();

    BelegManager* m_core = nullptr;
    BMFilter m_filter;
    std::unique_ptr<WindowBlockedShadow> m_shadow;
    BMMainTable* m_mainTable = nullptr;
    BMMainAreaWidth* m_areaWidth = nullptr;
    BMMainTableHeaderView* m_header = nullptr;
    BMMainTableSortFilterProxy* m_proxy = nullptr;
    DetailPagePreview* m_previewPage = nullptr;
    QStackedWidget* m_stack = nullptr;
    BMMainWindowStartscreen* m_startscreen = nullptr;
    BMMainWindowInfobar* m_infobar = nullptr;
    BMMainWindowToolbar* m_toolbar = nullptr;
    FilterPanel* m_filterPanel = nullptr;
    QHBoxLayout* m_mainArea = nullptr;
    BMMainTableView* m_tableView = nullptr;
    BMDetailView* m_detailView = nullptr;
    BMMainWindowFooter* m_footer = nullptr;
    // The user chose to close without saving; until the window has closed nothing is saved.
    bool m_changesDropped = false;
    // While several files are imported: the progress that each file's conversion moves.
    QPointer<BMImportProgress> m_importProgress;
};
