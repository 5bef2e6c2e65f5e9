/*
 * Edits the receipt table's filter through four groups of controls (date, categories, persons,
 * links) and shows the filter's state in tab icons and a coloured bar. Data runs both ways: a
 * click slot writes into m_filter, while the filter's filterLoaded signal refills the controls and
 * filterChanged only restyles icons and bar. The constructor builds the widgets; init must follow,
 * as it brings the manager and the filter, attaches the tables and applies the stored layout. Two
 * independent states decide what is visible: whether the panel is open, and whether it shows one
 * tab or all groups.
 */
#include "filterpanel.h"

#include "applicationcolorscheme.h"
#include "belegmanager.h"
#include "bmfilter.h"
#include "bmstyle.h"
#include "dcdocument.h"
#include "dcdocviewmodel.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "qivdateedit.h"
#include "rowselection.h"
#include "stylesheetmanager.h"
#include "tableproxyrowselectioncheckbox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace {

// Replaces the real screen width in screenWidth() when above 0. It is one value for the whole
// process, and init and setExpandedAllowed read it at the time they run, so it has to be set
// before them.
int g_screenWidthForTests = 0;

// The object name is what the style sheet and lookups can address; the parent owns the line.
QFrame* makeLine(const QString& name, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QCheckBox* makeCheckBox(const QString& name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// Builds the common head of a filter group, a title above a line, and hands the group's layout
// back through the reference so that the caller can append its own controls below. The group is
// returned without being placed in any column yet.
QWidget* makeGroup(const QString& name, const QString& titleName, const QString& title, const QString& lineName,
    QWidget* parent, QVBoxLayout*& layout)
{
    auto* group = new QWidget(parent);
    group->setObjectName(name);
    layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, group);
    label->setObjectName(titleName);
    layout->addWidget(label);
    layout->addWidget(makeLine(lineName, group));
    return group;
}

// A date field that takes a date typed as it is written, "01.01.2025". Qt's field moves on to the next
// part by itself once the day or month has two digits, and then took the typed dot as one more step
// (the month was skipped); a dot right after a part's separator is therefore passed over. Typing over
// the whole selected text begins with the day.
class TypedDateEdit : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

protected:
    // Typing "01" moves Qt's field on to the month, which begins at position 3; the character
    // before it is the dot, so a typed "." is swallowed. After a single "1" the character before
    // the cursor is the digit, so the dot goes to Qt, which then moves on itself.
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString typed = event->text();
        QLineEdit* edit = lineEdit();
        // Control keys such as Backspace or Tab either carry no text or no printable one, and keep
        // Qt's own handling.
        if (!typed.isEmpty() && typed.at(0).isPrint()) {
            if (edit->hasSelectedText() && edit->selectedText() == edit->text())
                setSelectedSection(sectionAt(0));
            // Read after the section change above, because that changes the selection. Qt selects
            // a part when it moves to it, so the start of the selection, not the cursor at its
            // end, tells where the typing goes. A start of 0 has no character before it, hence the
            // test before at(start - 1).
            const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
            if (typed == QLatin1String(".") && start > 0 && edit->text().at(start - 1) == QLatin1Char('.')) {
                // Accepting the event keeps the swallowed dot from travelling on to the parent
                // widget.
                event->accept();
                return;
            }
        }
        QDateEdit::keyPressEvent(event);
    }
};

} // namespace

FilterPanel::FilterPanel(QWidget* parent)
    : QWidget(parent)
{
    setupUi();
    // The ids are the tab indexes that idClicked passes to slot_filterTabChanged; they must match
    // the numbers compared there. Without them the group would hand out negative ids of its own.
    m_tabGroup->setId(m_tabDatum, 0);
    m_tabGroup->setId(m_tabKategorien, 1);
    m_tabGroup->setId(m_tabPersonen, 2);
    m_tabGroup->setId(m_tabWeitere, 3);
    BMStyle::styleButton(m_reset, BMStyle::ButtonFilter, QStringLiteral("filterPanel_filter_aufheben"));
    BMStyle::styleButton(m_save, BMStyle::ButtonFilter, QStringLiteral("filterPanel_filter_speichern"));
    m_barTop->setCornerRadius(0);
    m_bar->setCornerRadius(0);
    connect(m_tabGroup, &QButtonGroup::idClicked, this, &FilterPanel::slot_filterTabChanged);
    connect(m_reset, &QAbstractButton::clicked, this, &FilterPanel::slot_filterReset);
    connect(m_save, &QAbstractButton::clicked, this, &FilterPanel::slot_filterSave);
    connect(m_barTop, &QAbstractButton::clicked, this, &FilterPanel::slot_toggleFilterPanelOpen);
    connect(m_bar, &QAbstractButton::clicked, this, &FilterPanel::slot_toggleFilterPanelOpen);
    connect(m_expand, &QAbstractButton::clicked, this, &FilterPanel::slot_toggleCompactExpand);
}

// Nothing is deleted by hand: the widgets are Qt children of the panel, and the manager and the
// filter are only borrowed.
FilterPanel::~FilterPanel() = default;

// Lays out the frame with the filter controls on the left and the narrow bar on the right. The
// groups sit in two columns, date and categories left, links and persons right; in the compact
// layout one group is visible, so the other column is empty.
void FilterPanel::setupUi()
{
    setObjectName(QStringLiteral("FilterPanel"));
    resize(441, 574);
    setMinimumWidth(30);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame_tabViewFilter"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(m_frame);
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(9, 9, 9, 9);

    auto* title = new QHBoxLayout;
    title->setObjectName(QStringLiteral("hLayout_title"));
    auto* header = new QLabel(QStringLiteral("FILTER"), m_frame);
    header->setObjectName(QStringLiteral("label_filterHeader"));
    title->addWidget(header);
    title->addStretch();
    m_expand = new HoverButton(m_frame);
    m_expand->setObjectName(QStringLiteral("pushButton_expandFilter"));
    title->addWidget(m_expand);
    frameLayout->addLayout(title);
    m_combination = new QComboBox(m_frame);
    m_combination->setObjectName(QStringLiteral("comboBox_filterKombination"));
    frameLayout->addWidget(m_combination);
    frameLayout->addWidget(makeLine(QStringLiteral("line_header"), m_frame));

    m_tabBar = new QWidget(m_frame);
    m_tabBar->setObjectName(QStringLiteral("widget_tabBarContainer"));
    auto* tabColumn = new QVBoxLayout(m_tabBar);
    tabColumn->setContentsMargins(0, 0, 0, 0);
    auto* tabRow = new QHBoxLayout;
    m_tabGroup = new QButtonGroup(this);
    m_tabGroup->setObjectName(QStringLiteral("buttonGroup_panelSelector"));
    // The buttons are not checkable because the current tab is marked by disabling its button,
    // which also keeps it from being clicked again.
    auto tab = [this, tabRow](const QString& name) {
        auto* button = new HoverButton(m_tabBar);
        button->setObjectName(name);
        button->setCheckable(false);
        tabRow->addWidget(button);
        tabRow->addStretch();
        m_tabGroup->addButton(button);
        return button;
    };
    m_tabDatum = tab(QStringLiteral("pushButton_datum"));
    m_tabKategorien = tab(QStringLiteral("pushButton_kategorien"));
    m_tabPersonen = tab(QStringLiteral("pushButton_personen"));
    m_tabWeitere = tab(QStringLiteral("pushButton_weitere"));
    tabColumn->addLayout(tabRow);
    tabColumn->addWidget(makeLine(QStringLiteral("line_activeTabIndicator"), m_tabBar));
    frameLayout->addWidget(m_tabBar);

    auto* columns = new QHBoxLayout;
    columns->setObjectName(QStringLiteral("hLayout_panelColumns"));
    columns->setSpacing(20);
    auto* left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("vLayout_filterPanelLeft"));
    auto* right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("vLayout_filterPanelRight"));
    columns->addLayout(left);
    columns->addLayout(right);
    frameLayout->addLayout(columns, 1);

    // One variable serves all four groups: makeGroup points it at the new group's layout, so the
    // addWidget calls after each makeGroup belong to that group.
    QVBoxLayout* layout = nullptr;
    m_datumTab = makeGroup(QStringLiteral("widget_datumTab"), QStringLiteral("label_titleDatum"),
        QStringLiteral("Datum"), QStringLiteral("line_datum"), m_frame, layout);
    m_withoutDate
        = makeCheckBox(QStringLiteral("checkBox_withoutDate"), QStringLiteral("Belege ohne Datum"), m_datumTab);
    m_dateRange = makeCheckBox(QStringLiteral("checkBox_dateRange"), QStringLiteral("Nach Datum filtern"), m_datumTab);
    layout->addWidget(m_withoutDate);
    layout->addWidget(m_dateRange);
    auto* dateControls = new QWidget(m_datumTab);
    dateControls->setObjectName(QStringLiteral("widget_dateControlsGroup"));
    auto* dateLayout = new QVBoxLayout(dateControls);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(new QLabel(QStringLiteral("von:"), dateControls));
    // Dates are typed and shown as the receipt manager writes them everywhere ("01.01.2025"), with
    // the four-digit year that the locale's short format would cut to two.
    auto dateEdit = [dateControls](const QString& name) {
        auto* edit = new TypedDateEdit(dateControls);
        edit->setObjectName(name);
        edit->setDisplayFormat(QIVDateEdit::displayFormat());
        edit->setCalendarPopup(true);
        return edit;
    };
    m_dateFrom = dateEdit(QStringLiteral("dateEdit_datumVon"));
    dateLayout->addWidget(m_dateFrom);
    dateLayout->addWidget(new QLabel(QStringLiteral("bis:"), dateControls));
    m_dateTo = dateEdit(QStringLiteral("dateEdit_datumBis"));
    dateLayout->addWidget(m_dateTo);
    layout->addWidget(dateControls);
    // Takes up the spare height, so that the controls stay together at the top of the group.
    layout->addStretch();
    left->addWidget(m_datumTab);

    m_kategorienTab = makeGroup(QStringLiteral("widget_kategorienTab"), QStringLiteral("label_titleKategorien"),
        QStringLiteral("Kategorien"), QStringLiteral("line_kategorien"), m_frame, layout);
    m_noKategorie
        = makeCheckBox(QStringLiteral("checkBox_noKategorie"), QStringLiteral("ohne Kategorien"), m_kategorienTab);
    m_alleKategorien = makeCheckBox(QStringLiteral("checkBox_alleKategorien"), QStringLiteral("Alle"), m_kategorienTab);
    m_kategorien = new QTableView(m_kategorienTab);
    m_kategorien->setObjectName(QStringLiteral("tableView_kategorien"));
    layout->addWidget(m_noKategorie);
    layout->addWidget(m_alleKategorien);
    layout->addWidget(m_kategorien, 1);
    left->addWidget(m_kategorienTab);

    m_weitereTab = makeGroup(QStringLiteral("widget_weitereTab"), QStringLiteral("label_titleWeitere"),
        QStringLiteral("Weitere Filter"), QStringLiteral("line_weitere"), m_frame, layout);
    m_nichtVerknuepft
        = makeCheckBox(QStringLiteral("checkBox_nichtVerknuepft"), QStringLiteral("Nicht verknüpft"), m_weitereTab);
    m_mitAktuellem = makeCheckBox(QStringLiteral("checkBox_mitAktuellemDialogVerknuepft"),
        QStringLiteral("Mit aktuellem Dialog verknüpft"), m_weitereTab);
    m_verknuepftMit
        = makeCheckBox(QStringLiteral("checkBox_verknuepftMit"), QStringLiteral("Verknüpft mit"), m_weitereTab);
    m_verknuepftMitCombo = new QComboBox(m_weitereTab);
    m_verknuepftMitCombo->setObjectName(QStringLiteral("comboBox_verknuepftMit"));
    m_ocr = makeCheckBox(
        QStringLiteral("checkBox_ocrMoeglich"), QStringLiteral("Texterkennung (OCR) möglich"), m_weitereTab);
    // The element type is spelled out because the list mixes check boxes and a combo box, from
    // which no common type can be deduced.
    for (QWidget* widget : std::initializer_list<QWidget*> {
             m_nichtVerknuepft, m_mitAktuellem, m_verknuepftMit, m_verknuepftMitCombo, m_ocr })
        layout->addWidget(widget);
    layout->addStretch();
    right->addWidget(m_weitereTab);

    m_personenTab = makeGroup(QStringLiteral("widget_personenTab"), QStringLiteral("label_titlePersonen"),
        QStringLiteral("Personen"), QStringLiteral("line_personen"), m_frame, layout);
    m_noPerson = makeCheckBox(QStringLiteral("checkBox_noPerson"), QStringLiteral("ohne Personen"), m_personenTab);
    m_allePersonen = makeCheckBox(QStringLiteral("checkBox_allePersonen"), QStringLiteral("Alle"), m_personenTab);
    m_personen = new QTableView(m_personenTab);
    m_personen->setObjectName(QStringLiteral("tableView_personen"));
    layout->addWidget(m_noPerson);
    layout->addWidget(m_allePersonen);
    layout->addWidget(m_personen, 1);
    right->addWidget(m_personenTab);
    for (QTableView* view : { m_kategorien, m_personen }) {
        view->setMinimumHeight(150);
        view->setShowGrid(false);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    frameLayout->addWidget(makeLine(QStringLiteral("line_footer"), m_frame));
    auto* footer = new QHBoxLayout;
    footer->setObjectName(QStringLiteral("hLayout_footer"));
    footer->addStretch();
    m_reset = new HoverButton(QStringLiteral("Alle Filter\naufheben"), m_frame);
    m_reset->setObjectName(QStringLiteral("pushButton_filterAufheben"));
    m_reset->setMinimumHeight(30);
    footer->addWidget(m_reset);
    // Kept as a member because init takes the gap away together with the save button: a spacer
    // cannot be hidden, only resized. The footer layout owns it.
    m_footerSpacer = new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Minimum);
    footer->addItem(m_footerSpacer);
    m_save = new HoverButton(QStringLiteral("Filter\nspeichern"), m_frame);
    m_save->setObjectName(QStringLiteral("pushButton_filterSpeichern"));
    m_save->setMinimumHeight(30);
    footer->addWidget(m_save);
    footer->addStretch();
    frameLayout->addLayout(footer);

    auto* bars = new QVBoxLayout;
    bars->setObjectName(QStringLiteral("vLayout_openCloseArea"));
    bars->setSpacing(0);
    // Both bar buttons are children of the panel and not of m_frame, so they stay visible and
    // clickable when the closed panel hides the frame.
    m_barTop = new HoverButton(this);
    m_barTop->setObjectName(QStringLiteral("pushButton_filterBarTop"));
    m_barTop->setMaximumSize(18, 40);
    m_bar = new HoverButton(this);
    m_bar->setObjectName(QStringLiteral("pushButton_filterBar"));
    m_bar->setMaximumWidth(18);
    m_bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    bars->addWidget(m_barTop);
    bars->addWidget(m_bar, 1);
    outer->addLayout(bars);
}

void FilterPanel::setScreenWidthForTests(int width)
{
    g_screenWidthForTests = width;
}

// Without a screen the result is 0, which counts as narrow and leads to the compact layout.
int FilterPanel::screenWidth()
{
    if (g_screenWidthForTests > 0)
        return g_screenWidthForTests;
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 0;
}

// Puts a checkbox proxy, owned by the view, between the manager's model and the view.
// m_belegManager must be set before. From LinkColumn onwards only NameColumn stays visible;
// columns before LinkColumn are left as they are. The hiding comes after the attaching because it
// works on columns the view already has.
void FilterPanel::setupTable(QTableView* view, TableProxyRowSelectionCheckbox*& proxy, int modelNumber)
{
    proxy = new TableProxyRowSelectionCheckbox(view);
    proxy->setSourceModel(m_belegManager->docManager()->viewModel(modelNumber));
    proxy->attachToView(view);
    for (int column = DcDocViewModel::LinkColumn; column < proxy->columnCount(); ++column)
        view->setColumnHidden(column, column != DcDocViewModel::NameColumn);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStretchLastSection(true);
}

// Connects the panel to its data and is meant to run once, since a second run would double the
// connections. The order matters: manager and filter first, then tables and signals, then the
// stored layout, and at the end the filter's values.
void FilterPanel::init(BelegManager* belegManager, BMFilter* filter)
{
    m_belegManager = belegManager;
    connect(belegManager, &BelegManager::referenceLinkTargetChanged, this, &FilterPanel::referenceLinkTargetChanged);
    m_filter = filter;

    // The check boxes are connected by clicked, which setChecked does not emit. The code can
    // therefore set a box from the filter without its slot writing to the filter again.
    connect(m_dateRange, &QCheckBox::clicked, this, &FilterPanel::slot_dateRangeClicked);
    connect(m_withoutDate, &QCheckBox::clicked, this, &FilterPanel::slot_withoutDateClicked);
    connect(m_dateFrom, &QDateEdit::dateChanged, this, &FilterPanel::slot_datumVonChanged);
    connect(m_dateTo, &QDateEdit::dateChanged, this, &FilterPanel::slot_datumBisChanged);

    // A view gets its selection model together with its model, so selectionChanged can be
    // connected only after setupTable. Giving the view another model later would leave these
    // connections on the old selection model.
    setupTable(m_kategorien, m_kategorienProxy, BelegManager::CategoryModel);
    connect(m_kategorien->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &FilterPanel::slot_kategorieSelectionChanged);
    // The "ohne" box uses the same slot as the row selection, because both together decide what
    // the filter receives.
    connect(m_noKategorie, &QCheckBox::clicked, this, &FilterPanel::slot_kategorieSelectionChanged);
    connect(m_alleKategorien, &QCheckBox::clicked, this, &FilterPanel::slot_alleKategorienClicked);
    setupTable(m_personen, m_personenProxy, BelegManager::PersonModel);
    connect(m_personen->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &FilterPanel::slot_personenSelectionChanged);
    connect(m_noPerson, &QCheckBox::clicked, this, &FilterPanel::slot_personenSelectionChanged);
    connect(m_allePersonen, &QCheckBox::clicked, this, &FilterPanel::slot_allePersonenClicked);

    // The model is set before currentIndexChanged is connected, so the combo box choosing its
    // first row at this point does not put a link target into the filter.
    m_verknuepftMitCombo->setModel(m_belegManager->docManager()->viewModel(BelegManager::TaxCaseModel));
    m_verknuepftMitCombo->setModelColumn(DcDocViewModel::NameColumn);
    connect(m_nichtVerknuepft, &QCheckBox::clicked, this, &FilterPanel::slot_linkTypeUnlinked);
    connect(m_mitAktuellem, &QCheckBox::clicked, this, &FilterPanel::slot_linkTypeCurrentLinkTarget);
    connect(m_verknuepftMit, &QCheckBox::clicked, this, &FilterPanel::slot_linkTypeDoc);
    connect(m_verknuepftMitCombo, &QComboBox::currentIndexChanged, this, &FilterPanel::slot_linkedDocumentChanged);
    BmSettings* settings = m_belegManager->settings();
    // A missing setting counts as true, the same default as in updateLinkControls; the two must
    // agree, or the controls hidden here would be enabled there.
    if (!BmSettings::toBool(settings->value(BmSettings::UserDefDataDir, true))) {
        for (QWidget* widget : std::initializer_list<QWidget*> { m_verknuepftMit, m_verknuepftMitCombo }) {
            widget->setEnabled(false);
            widget->hide();
        }
    }
    // Saved filters are off unless the setting turns them on; the selection box, the save button
    // and the gap beside it then go together.
    if (!BmSettings::toBool(settings->value(BmSettings::UserDefFilter, false))) {
        m_combination->hide();
        m_save->hide();
        m_footerSpacer->changeSize(0, 0);
    }
    connect(m_filter, &BMFilter::filterLoaded, this, &FilterPanel::slot_readFilterSettings);
    connect(m_filter, &BMFilter::filterChanged, this, &FilterPanel::slot_filterChanged);

    MetricManager* metrics = MetricManager::instance();
    bool ok = false;
    int value = settings->value(BmSettings::CompactFilterWidth, 240).toInt(&ok);
    // A stored value that is no number makes toInt return 0 with ok false; the default of 240 is
    // used then, as a width of 0 would make the open panel invisible. Scaling comes last, so the
    // settings hold unscaled widths.
    m_compactWidth = metrics->scale(ok ? value : 240);
    value = settings->value(BmSettings::ExpandedFilterWidth, 450).toInt(&ok);
    m_expandedWidth = metrics->scale(ok ? value : 450);
    m_compactLayout = BmSettings::toBool(settings->value(BmSettings::FilterCompactLayout, true));
    // At 1279 the compact layout is forced and the switch disappears; at 1280 the stored choice
    // holds. The forced value is not written to the settings, so a wider screen brings the choice
    // back at the next start.
    if (screenWidth() < 1280) {
        m_compactLayout = true;
        m_expand->hide();
    }
    m_currentTab = 0;
    slot_filterTabChanged(showsCompactLayout() ? 0 : AllTabs);
    // Set to true so that setPanelOpen sees a change: the member starts as false, and closing an
    // already closed panel would skip the update of the icons.
    m_panelOpen = true;
    setPanelOpen(false);
    slot_readFilterSettings();
}

void FilterPanel::loadStyleSheet()
{
    setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("FilterPanel.css")));
}

// Shows one group for an index from 0 to 3, or the four of them for AllTabs. With 2, the tab bar
// and the persons group are visible and the persons button is disabled; with AllTabs (10) no index
// matches, so the tab buttons stay enabled but their bar is hidden.
void FilterPanel::slot_filterTabChanged(int index)
{
    // AllTabs is not remembered, so returning to the compact layout finds the tab that was last
    // shown.
    if (index != AllTabs)
        m_currentTab = index;
    if (m_filter)
        slot_filterChanged();
    m_tabDatum->setEnabled(index != 0);
    m_tabKategorien->setEnabled(index != 1);
    m_tabPersonen->setEnabled(index != 2);
    m_tabWeitere->setEnabled(index != 3);
    // Each change of visibility lays the panel out at once: the widgets that go are hidden before
    // the others show, so that the panel never asks, in between, for the height of both and the
    // window grows.
    const std::pair<QWidget*, bool> shown[] = { { m_tabBar, index != AllTabs },
        { m_datumTab, index == 0 || index == AllTabs }, { m_kategorienTab, index == 1 || index == AllTabs },
        { m_personenTab, index == 2 || index == AllTabs }, { m_weitereTab, index == 3 || index == AllTabs } };
    for (const auto& [widget, visible] : shown) {
        if (!visible)
            widget->hide();
    }
    for (const auto& [widget, visible] : shown) {
        if (visible)
            widget->show();
    }
}

// Applies the open state, the width and the icon of the layout switch. Calling it with the
// unchanged state is useful: after a layout change it sets the new width, while the icons of tabs
// and bar are refreshed only when the state really changes.
void FilterPanel::setPanelOpen(bool open)
{
    const bool compact = showsCompactLayout();
    BMStyle::styleButton(m_expand, BMStyle::ButtonTransparent,
        compact ? QStringLiteral("filterPanel_maximize") : QStringLiteral("filterPanel_minimize"));
    // A fixed width sets the minimum as well, and widthToExpand relies on reading the present
    // width from there, 0 when closed.
    m_frame->setFixedWidth(open ? (compact ? m_compactWidth : m_expandedWidth) : 0);
    // The controls of the closed panel are out of sight: they take no focus and no keys (a Tab from
    // the search field and a Space would otherwise change the filter unseen). A control that has the
    // focus gives it up first: hiding it would pass the focus on only where another widget takes it,
    // and every button of the window takes none.
    if (!open) {
        if (QWidget* focus = QApplication::focusWidget(); focus && m_frame->isAncestorOf(focus))
            focus->clearFocus();
    }
    m_frame->setVisible(open);
    if (open != m_panelOpen) {
        m_panelOpen = open;
        slot_filterChanged();
    }
}

void FilterPanel::slot_toggleFilterPanelOpen()
{
    setPanelOpen(!m_panelOpen);
}

// Flips and stores the user's choice, then shows the groups that fit it. The last call keeps the
// panel open or closed as it was and only brings width and switch icon up to date.
void FilterPanel::slot_toggleCompactExpand()
{
    m_compactLayout = !m_compactLayout;
    m_belegManager->settings()->setValue(BmSettings::FilterCompactLayout, m_compactLayout);
    slot_filterTabChanged(showsCompactLayout() ? m_currentTab : AllTabs);
    setPanelOpen(m_panelOpen);
}

void FilterPanel::setExpandedAllowed(bool allowed)
{
    if (allowed == m_expandedAllowed)
        return;
    m_expandedAllowed = allowed;
    // Two conditions hide the switch independently, a window without room and a narrow screen;
    // regained room must not bring it back on a screen below 1280.
    m_expand->setVisible(allowed && screenWidth() >= 1280);
    // With compact as the stored choice nothing visible changes. With expanded stored and tab 1
    // current, losing the room shows the categories alone in the compact width, and regaining it
    // shows all groups again.
    if (!m_compactLayout) {
        slot_filterTabChanged(allowed ? AllTabs : m_currentTab);
        setPanelOpen(m_panelOpen);
        // The window may lay itself out before the posted layout request arrives (a panel beside
        // this one being shown does that at once): the new width counts from now on.
        if (layout())
            layout()->activate();
    }
}

// With unscaled defaults a closed panel gives 450 - 0 = 450, an open compact one 450 - 240 = 210,
// and an open expanded one 0.
int FilterPanel::widthToExpand() const
{
    return m_expandedWidth - m_frame->minimumWidth();
}

// Redraws tab icons, bar icons and bar colour from the filter and m_panelOpen alone, changing
// neither, so it can be called at any time. Before init there is no filter and it does nothing.
void FilterPanel::slot_filterChanged()
{
    if (!m_filter)
        return;
    // An active part takes the icon name with "_fa" appended, for example "filterTab_datum_fa".
    // The name is also kept as a property of the button.
    auto mark = [](HoverButton* button, const QString& icon, bool active) {
        const QString name = active ? icon + QStringLiteral("_fa") : icon;
        button->setProperty("iconName", name);
        BMStyle::styleButton(button, BMStyle::ButtonTransparent, name);
    };
    mark(m_tabDatum, QStringLiteral("filterTab_datum"), m_filter->dateType() != BMFilter::DateTypeNone);
    mark(m_tabKategorien, QStringLiteral("filterTab_kategorien"), m_filter->hasDocTypeFilter(1));
    mark(m_tabPersonen, QStringLiteral("filterTab_personen"), m_filter->hasDocTypeFilter(2));
    mark(m_tabWeitere, QStringLiteral("filterTab_weitere"), m_filter->linkType() != BMFilter::LinkTypeNone);
    const QString topIcon = m_panelOpen ? QStringLiteral("filterBar_close") : QStringLiteral("filterBar_open");
    m_barTop->setProperty("iconName", topIcon);
    BMStyle::styleButton(m_barTop, BMStyle::ButtonTransparent, topIcon);
    const bool active = m_filter->isActive();
    const QString barIcon = active ? QStringLiteral("filterBar_active") : QStringLiteral("filterBar_inactive");
    m_bar->setProperty("iconName", barIcon);
    BMStyle::styleButton(m_bar, BMStyle::ButtonTransparent, barIcon);

    const QColor color = ApplicationColorScheme::instance()->color(
        active ? QStringLiteral("FilterBar-active-bkg") : QStringLiteral("FilterBar-inactive-bkg"));
    QPalette palette = m_bar->palette();
    // The colour goes into all three groups, so that the bar does not change colour when the
    // window loses the focus or the button is disabled.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        for (QPalette::ColorRole role :
            { QPalette::Button, QPalette::Shadow, QPalette::ButtonText, QPalette::BrightText, QPalette::Dark })
            palette.setBrush(group, role, QBrush(color));
    }
    m_bar->setPalette(palette);
    // The upper button gets the same palette, so both parts of the bar share one colour.
    m_barTop->setPalette(palette);
}

// Fills the controls from the filter. Setting a date or selecting rows emits the usual signals, so
// their slots write to the filter while this runs; the check boxes stay silent.
void FilterPanel::slot_readFilterSettings()
{
    m_dateRange->setChecked(m_filter->dateType() == BMFilter::DateTypeRange);
    m_dateFrom->setDate(m_filter->dateFrom());
    m_dateTo->setDate(m_filter->dateTo());
    m_withoutDate->setChecked(m_filter->dateType() == BMFilter::DateTypeWithoutDate);
    selectRowsOfUuids(m_filter->docTypeUuids(1), m_kategorien, false);
    selectRowsOfUuids(m_filter->docTypeUuids(2), m_personen, false);
    m_noKategorie->setChecked(false);
    m_noPerson->setChecked(false);
    updateLinkControls(m_filter->linkType());
    m_dateFrom->setEnabled(m_dateRange->isChecked());
    m_dateTo->setEnabled(m_dateRange->isChecked());
    // Called directly because setChecked triggers no slot and an unchanged selection emits
    // nothing; they bring "Alle" and the enabled state of the lists up to date. They must come
    // after the "ohne" boxes are cleared, since a checked one would send an empty list instead of
    // the selected rows.
    slot_kategorieSelectionChanged();
    slot_personenSelectionChanged();
    slot_filterChanged();
}

// Touches the filter only; the controls follow through slot_readFilterSettings when the filter
// emits filterLoaded.
void FilterPanel::slot_filterReset()
{
    m_filter->reset();
}

void FilterPanel::slot_filterSave() { }

// The filter holds a single date type, so the two date boxes exclude each other and unchecking the
// active one means no date filter. The date fields can be edited only while the range is chosen.
void FilterPanel::slot_dateRangeClicked()
{
    if (m_dateRange->isChecked()) {
        m_withoutDate->setChecked(false);
        m_filter->setDateType(BMFilter::DateTypeRange);
    } else {
        m_filter->setDateType(BMFilter::DateTypeNone);
    }
    m_dateFrom->setEnabled(m_dateRange->isChecked());
    m_dateTo->setEnabled(m_dateRange->isChecked());
}

void FilterPanel::slot_withoutDateClicked()
{
    if (m_withoutDate->isChecked()) {
        m_dateRange->setChecked(false);
        m_filter->setDateType(BMFilter::DateTypeWithoutDate);
    } else {
        m_filter->setDateType(BMFilter::DateTypeNone);
    }
    // Needed here too: choosing "Belege ohne Datum" unchecks the range silently, and its date
    // fields have to be disabled with it.
    m_dateFrom->setEnabled(m_dateRange->isChecked());
    m_dateTo->setEnabled(m_dateRange->isChecked());
}

// Passes the date on without changing the date type, so whether the range applies stays with the
// check box.
void FilterPanel::slot_datumVonChanged(const QDate& date)
{
    m_filter->setDateFrom(date);
}

void FilterPanel::slot_datumBisChanged(const QDate& date)
{
    m_filter->setDateTo(date);
}

// Turns one list and its two boxes into a filter. No rows and "ohne" unchecked sends an empty list
// with true, and "Alle" becomes checked; two rows send both uuids with true and uncheck "Alle";
// "ohne" checked sends an empty list with false. The flag is thus what separates the two empty
// lists.
void FilterPanel::docTypeSelectionChanged(int docType, QTableView* view, QCheckBox* none, QCheckBox* all)
{
    const QList<QUuid> uuids = selectedRowUuids(view);
    if (none->isChecked())
        m_filter->setDocTypeFilter(docType, {}, false);
    else
        m_filter->setDocTypeFilter(docType, uuids, true);
    all->setChecked(!none->isChecked() && uuids.isEmpty());
    // Disabling the list keeps its selection, so unchecking "ohne" makes the same rows count
    // again.
    view->setEnabled(!none->isChecked());
}

// "Alle" cannot be switched off by clicking it: the click has already unchecked it when this runs,
// so it is checked again and the filter stays as it is. Selecting rows or checking "ohne" is what
// ends it.
void FilterPanel::allClicked(QTableView* view, QCheckBox* none, QCheckBox* all, void (FilterPanel::*changed)())
{
    if (!all->isChecked()) {
        all->setChecked(true);
        return;
    }
    view->setEnabled(true);
    // Cleared before the selection, because clearSelection may run the selection slot at once and
    // that slot reads this box. The explicit call at the end covers the case where no row was
    // selected and no signal comes.
    none->setChecked(false);
    view->clearSelection();
    (this->*changed)();
}

// Categories are document type 1 and persons type 2; slot_filterChanged and
// slot_readFilterSettings use the same numbers.
void FilterPanel::slot_kategorieSelectionChanged()
{
    docTypeSelectionChanged(1, m_kategorien, m_noKategorie, m_alleKategorien);
}

void FilterPanel::slot_alleKategorienClicked()
{
    allClicked(m_kategorien, m_noKategorie, m_alleKategorien, &FilterPanel::slot_kategorieSelectionChanged);
}

void FilterPanel::slot_personenSelectionChanged()
{
    docTypeSelectionChanged(2, m_personen, m_noPerson, m_allePersonen);
}

void FilterPanel::slot_allePersonenClicked()
{
    allClicked(m_personen, m_noPerson, m_allePersonen, &FilterPanel::slot_personenSelectionChanged);
}

// The filter has one link type, so the three link boxes exclude each other; updateLinkControls
// unchecks the other two.
void FilterPanel::slot_linkTypeUnlinked()
{
    const int type = m_nichtVerknuepft->isChecked() ? BMFilter::LinkTypeUnlinked : BMFilter::LinkTypeNone;
    m_filter->setLinkType(type);
    updateLinkControls(type);
}

// The target is taken from the manager at the moment of the click. updateLinkControls runs last
// because it may withdraw the type again if the manager has no usable target.
void FilterPanel::slot_linkTypeCurrentLinkTarget()
{
    const int type = m_mitAktuellem->isChecked() ? BMFilter::LinkTypeCurrentLinkTarget : BMFilter::LinkTypeNone;
    m_filter->setLinkType(type);
    m_filter->setLinkTarget(m_belegManager->referenceTarget());
    updateLinkControls(type);
}

void FilterPanel::slot_linkTypeDoc()
{
    const int type = m_verknuepftMit->isChecked() ? BMFilter::LinkTypeDoc : BMFilter::LinkTypeNone;
    m_filter->setLinkType(type);
    // Called by hand because the combo box did not change: the document already shown in it has to
    // become the target now.
    slot_linkedDocumentChanged();
    updateLinkControls(type);
}

// An empty combo box has row -1 and leads to an empty link target. The document is read from
// LinkColumn although the box displays NameColumn, because the lookup asks that column for
// DocumentRole.
void FilterPanel::slot_linkedDocumentChanged()
{
    const int row = m_verknuepftMitCombo->currentIndex();
    DcDocument* document = nullptr;
    if (QAbstractItemModel* model = m_verknuepftMitCombo->model(); model && row >= 0)
        document
            = model->index(row, DcDocViewModel::LinkColumn).data(DcDocViewModel::DocumentRole).value<DcDocument*>();
    m_filter->setLinkTarget(document ? DcLinkTarget(document, QString(), QString()) : DcLinkTarget());
}

void FilterPanel::referenceLinkTargetChanged()
{
    // init connects this slot before it stores the filter, so the filter may still be null here.
    if (m_filter)
        updateLinkControls(m_filter->linkType());
}

// Brings the link controls in line with the given type and with what is possible at present. It
// can also change the filter, so callers pass the type they have just set and need not check it
// first.
void FilterPanel::updateLinkControls(int type)
{
    const int state = m_belegManager->referenceTargetState();
    const int count = m_verknuepftMitCombo->count();
    // A type that cannot work falls back to none: the current target needs state 2, a chosen
    // document needs at least one row. With LinkTypeDoc and a count of 0, the filter and the local
    // type both become LinkTypeNone, so the boxes below are drawn unchecked.
    if ((type == BMFilter::LinkTypeCurrentLinkTarget && state != 2) || (type == BMFilter::LinkTypeDoc && count == 0)) {
        m_filter->setLinkType(BMFilter::LinkTypeNone);
        type = BMFilter::LinkTypeNone;
    }
    m_nichtVerknuepft->setChecked(type == BMFilter::LinkTypeUnlinked);
    m_mitAktuellem->setEnabled(state == 2);
    m_mitAktuellem->setChecked(type == BMFilter::LinkTypeCurrentLinkTarget);
    const bool userDir = BmSettings::toBool(m_belegManager->settings()->value(BmSettings::UserDefDataDir, true));
    m_verknuepftMit->setEnabled(userDir && count > 0);
    m_verknuepftMit->setChecked(type == BMFilter::LinkTypeDoc);
    // The document list is open for a choice only while its own box is the active link type;
    // otherwise a change in it would have no visible effect on the kind of link filter.
    m_verknuepftMitCombo->setEnabled(userDir && count > 0 && type == BMFilter::LinkTypeDoc);
}
