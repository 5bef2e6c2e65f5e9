#pragma once

#include <QWidget>

class BelegManager;
class BMFilter;
class HoverButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QSpacerItem;
class QTableView;
class TableProxyRowSelectionCheckbox;

// The filter side panel of the receipt manager: date, categories, persons and link filters edit the
// table filter, and tab icons and the filter bar show which parts are active. The panel opens and
// closes beside a narrow bar, and shows its groups behind tabs (compact) or all at once (expanded).
class FilterPanel : public QWidget
{
    Q_OBJECT

public:
    // The tab index that shows all four groups at once (the expanded layout). It is given to
    // slot_filterTabChanged but never kept as the current tab.
    static constexpr int AllTabs = 10;

    explicit FilterPanel(QWidget* parent = nullptr);
    ~FilterPanel() override;

    void init(BelegManager* belegManager, BMFilter* filter);
    void loadStyleSheet();
    void setPanelOpen(bool open);

    bool isPanelOpen() const { return m_panelOpen; }
    bool isCompactLayout() const { return m_compactLayout; }
    // Where the window has no room for the expanded layout, the panel shows its compact layout
    // without changing the stored choice, and offers no switch until the room is back.
    void setExpandedAllowed(bool allowed);
    bool showsCompactLayout() const { return m_compactLayout || !m_expandedAllowed; }
    // How much wider the panel becomes when it shows the expanded layout, open.
    int widthToExpand() const;
    int currentTab() const { return m_currentTab; }
    // The available width of the primary screen; tests replace it. A width of 0 asks the screen.
    static void setScreenWidthForTests(int width);

public Q_SLOTS:
    void referenceLinkTargetChanged();
    void slot_filterTabChanged(int index);
    void slot_toggleFilterPanelOpen();
    void slot_toggleCompactExpand();
    void slot_filterChanged();
    void slot_readFilterSettings();
    void slot_filterReset();
    void slot_filterSave();
    void slot_dateRangeClicked();
    void slot_datumVonChanged(const QDate& date);
    void slot_datumBisChanged(const QDate& date);
    void slot_withoutDateClicked();
    void slot_alleKategorienClicked();
    void slot_kategorieSelectionChanged();
    void slot_allePersonenClicked();
    void slot_personenSelectionChanged();
    void slot_linkTypeUnlinked();
    void slot_linkTypeCurrentLinkTarget();
    void slot_linkTypeDoc();
    void slot_linkedDocumentChanged();

private:
    void setupUi();
    void setupTable(QTableView* view, TableProxyRowSelectionCheckbox*& proxy, int modelNumber);
    void updateLinkControls(int type);
    void docTypeSelectionChanged(int docType, QTableView* view, QCheckBox* none, QCheckBox* all);
    void allClicked(QTableView* view, QCheckBox* none, QCheckBox* all, void (FilterPanel::*changed)());
    static int screenWidth();

    int m_currentTab = 0;
    bool m_panelOpen = false;
    int m_compactWidth = 240;
    int m_expandedWidth = 450;
    bool m_compactLayout = true;
    bool m_expandedAllowed = true;
    BelegManager* m_belegManager = nullptr;
    BMFilter* m_filter = nullptr;

    QFrame* m_frame = nullptr;
    HoverButton* m_expand = nullptr;
    QComboBox* m_combination = nullptr;
    QWidget* m_tabBar = nullptr;
    QButtonGroup* m_tabGroup = nullptr;
    HoverButton* m_tabDatum = nullptr;
    HoverButton* m_tabKategorien = nullptr;
    HoverButton* m_tabPersonen = nullptr;
    HoverButton* m_tabWeitere = nullptr;
    QWidget* m_datumTab = nullptr;
    QWidget* m_kategorienTab = nullptr;
    QWidget* m_weitereTab = nullptr;
    QWidget* m_personenTab = nullptr;
    QCheckBox* m_withoutDate = nullptr;
    QCheckBox* m_dateRange = nullptr;
    QDateEdit* m_dateFrom = nullptr;
    QDateEdit* m_dateTo = nullptr;
    QCheckBox* m_noKategorie = nullptr;
    QCheckBox* m_alleKategorien = nullptr;
    QTableView* m_kategorien = nullptr;
    TableProxyRowSelectionCheckbox* m_kategorienProxy = nullptr;
    QCheckBox* m_noPerson = nullptr;
    QCheckBox* m_allePersonen = nullptr;
    QTableView* m_personen = nullptr;
    TableProxyRowSelectionCheckbox* m_personenProxy = nullptr;
    QCheckBox* m_nichtVerknuepft = nullptr;
    QCheckBox* m_mitAktuellem = nullptr;
    QCheckBox* m_verknuepftMit = nullptr;
    QComboBox* m_verknuepftMitCombo = nullptr;
    QCheckBox* m_ocr = nullptr;
    HoverButton* m_reset = nullptr;
    HoverButton* m_save = nullptr;
    QSpacerItem* m_footerSpacer = nullptr;
    HoverButton* m_barTop = nullptr;
    HoverButton* m_bar = nullptr;
};
