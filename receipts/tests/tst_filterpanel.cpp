// ctest-labels: widget
#include "applicationcolorscheme.h"
#include "bmfilter.h"
#include "bmstyle.h"
#include "filterpanel.h"
#include "hoverbutton.h"
#include "pixmapmanager.h"
#include "receiptsfixture.h"
#include "rowselection.h"
#include "tableproxyrowselectioncheckbox.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace ReceiptsFixture;

// The filter panel over a real database and a real filter.
class TestFilterPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void defaults();
    void layoutToggleAndNarrowScreen();
    void dateBoxes();
    void calendarHasTheReceiptManagersLook();
    void typedGermanDate_data();
    void typedGermanDate();
    void categoryBoxes();
    void linkBoxes();
    void resetAll();
    void userDefinedFilter();

private:
    // Gives the test a shown panel bound to the current core and filter. A test that needs a
    // setting or a screen width in place from the start sets it before this call.
    void makePanel();
    // findChild() gives null unless a child has both this object name and this type, and the
    // callers use the result without a check. The names in the tests must therefore match the
    // panel's object names exactly.
    template<typename T> T* child(const char* name) const { return m_panel->findChild<T*>(QString::fromLatin1(name)); }
    QString icon(const char* button) const { return child<HoverButton>(button)->property("iconName").toString(); }
    // Clicks near the top left corner, on the check box's indicator. Without a position the click
    // would go to the middle of the widget, and a check box wider than its text does not react in
    // the empty part.
    void click(const char* name) { QTest::mouseClick(child<QCheckBox>(name), Qt::LeftButton, {}, QPoint(5, 5)); }

    // Declared first and so destroyed last: the core's database folder lies inside the sandbox.
    TestSandbox m_sandbox;
    std::unique_ptr<BelegManager> m_core;
    std::unique_ptr<BMFilter> m_filter;
    std::unique_ptr<FilterPanel> m_panel;
};

// Runs once. If the check fails, Qt Test runs none of the test functions.
void TestFilterPanel::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
}

// Runs before each test function and before each row of a data-driven one. The folder carries the
// function's name, so different tests never share a database folder, while the three rows of
// typedGermanDate() use the same one.
void TestFilterPanel::init()
{
    // A fixed wide screen keeps the layout checks independent of the machine the test runs on.
    FilterPanel::setScreenWidthForTests(1920);
    m_core = openCore(m_sandbox.filePath(QStringLiteral("data/") + QString::fromLatin1(QTest::currentTestFunction())));
    QVERIFY(m_core);
    // Two documents of type 1 and one of type 2. categoryBoxes() selects rows 0 and 1 of the
    // category table and resetAll() selects row 0 of the person table, so both count on these
    // entries.
    addDocument(*m_core, 1, QStringLiteral("Arzt"));
    addDocument(*m_core, 1, QStringLiteral("Bahn"));
    addDocument(*m_core, 2, QStringLiteral("Erika"));
    m_core->docManager()->storage();
    m_filter = std::make_unique<BMFilter>();
}

// The panel got plain pointers to the filter and the core, so it goes first. This also clears up
// after a test that stopped at a failed check.
void TestFilterPanel::cleanup()
{
    m_panel.reset();
    m_filter.reset();
    m_core.reset();
    FilterPanel::setScreenWidthForTests(0);
}

// A second call within one test builds the new panel before the assignment destroys the old one,
// so for a moment both exist on the same core and filter. The wait at the end makes sure that
// clicks and size checks meet a window that is really on the screen.
void TestFilterPanel::makePanel()
{
    m_panel = std::make_unique<FilterPanel>();
    m_panel->init(m_core.get(), m_filter.get());
    m_panel->resize(600, 700);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
}

// The state of a fresh panel: closed, compact, on the first tab, with nothing filtered.
void TestFilterPanel::defaults()
{
    makePanel();
    QVERIFY(!m_panel->isPanelOpen());
    QVERIFY(m_panel->isCompactLayout());
    QCOMPARE(m_panel->currentTab(), 0);
    QCOMPARE(child<QFrame>("frame_tabViewFilter")->width(), 0);
    // The width is read right after the slot without waiting, so the change from 0 to 240 has to
    // be complete when the slot returns.
    m_panel->slot_toggleFilterPanelOpen();
    QCOMPARE(child<QFrame>("frame_tabViewFilter")->width(), 240);
    QCOMPARE(icon("pushButton_filterBarTop"), QStringLiteral("filterBar_close"));
    // The fields already show the filter's dates while they are disabled. They become usable only
    // with the date range box, see dateBoxes().
    QCOMPARE(child<QDateEdit>("dateEdit_datumVon")->date(), m_filter->dateFrom());
    QVERIFY(!child<QDateEdit>("dateEdit_datumVon")->isEnabled());
    QVERIFY(!child<QDateEdit>("dateEdit_datumBis")->isEnabled());
    QVERIFY(child<QCheckBox>("checkBox_alleKategorien")->isChecked());
    QVERIFY(child<QCheckBox>("checkBox_allePersonen")->isChecked());
    // isHidden() asks whether the widget itself was hidden. isVisible() would also depend on its
    // parents, for instance on a closed panel around it.
    QVERIFY(!child<QWidget>("widget_datumTab")->isHidden());
    QVERIFY(child<QWidget>("widget_kategorienTab")->isHidden());
    // These two belong to the user defined filter and stay hidden without its setting, see
    // userDefinedFilter().
    QVERIFY(child<QWidget>("comboBox_filterKombination")->isHidden());
    QVERIFY(child<QWidget>("pushButton_filterSpeichern")->isHidden());
    // Only the name column of the list models is shown.
    auto* categories = child<QTableView>("tableView_kategorien");
    // The two type 1 documents from init() are the minimum; further categories in the database do
    // not disturb the test.
    QCOMPARE(categories->model()->rowCount() >= 2, true);
    QVERIFY(!categories->isColumnHidden(2));
    QVERIFY(categories->isColumnHidden(1));
    QVERIFY(categories->isColumnHidden(3));
}

// Switches from compact to expanded and back, then builds a second panel for a narrow screen.
void TestFilterPanel::layoutToggleAndNarrowScreen()
{
    makePanel();
    m_panel->setPanelOpen(true);
    // Tab 2 is the person tab. It is chosen before expanding so that the way back can show that
    // the choice survives the expanded layout.
    m_panel->slot_filterTabChanged(2);
    m_panel->slot_toggleCompactExpand();
    // The toggle writes the setting at once, not only when the panel is closed.
    QCOMPARE(BmSettings::toBool(m_core->settings()->value(BmSettings::FilterCompactLayout)), false);
    QVERIFY(child<QWidget>("widget_tabBarContainer")->isHidden());
    for (const char* group : { "widget_datumTab", "widget_kategorienTab", "widget_personenTab", "widget_weitereTab" })
        QVERIFY(!child<QWidget>(group)->isHidden());
    QCOMPARE(child<QFrame>("frame_tabViewFilter")->width(), 450);
    m_panel->slot_toggleCompactExpand();
    QCOMPARE(m_panel->currentTab(), 2);
    QVERIFY(!child<QWidget>("widget_personenTab")->isHidden());
    // The button of the current tab is disabled, since there is nothing to switch to.
    QVERIFY(!child<QWidget>("pushButton_personen")->isEnabled());

    // A narrow screen: compact whatever the setting says, and no toggle.
    m_core->settings()->setValue(BmSettings::FilterCompactLayout, false);
    // Set before makePanel() so that the new panel has the narrow width from its construction on.
    // With the stored setting at false, only the width can make it compact.
    FilterPanel::setScreenWidthForTests(1024);
    makePanel();
    QVERIFY(m_panel->isCompactLayout());
    QVERIFY(child<QWidget>("pushButton_expandFilter")->isHidden());
}

// The two date boxes exclude each other, and each click is written to the filter at once.
void TestFilterPanel::dateBoxes()
{
    makePanel();
    m_panel->setPanelOpen(true);
    click("checkBox_withoutDate");
    QCOMPARE(m_filter->dateType(), int(BMFilter::DateTypeWithoutDate));
    click("checkBox_dateRange");
    QVERIFY(!child<QCheckBox>("checkBox_withoutDate")->isChecked());
    QVERIFY(child<QDateEdit>("dateEdit_datumVon")->isEnabled());
    QCOMPARE(m_filter->dateType(), int(BMFilter::DateTypeRange));
    // While a tab's group filters, its button carries the icon name ending in "_fa".
    // categoryBoxes() and linkBoxes() check the same for their tabs.
    QCOMPARE(icon("pushButton_datum"), QStringLiteral("filterTab_datum_fa"));
    click("checkBox_withoutDate");
    QVERIFY(!child<QCheckBox>("checkBox_dateRange")->isChecked());
    QVERIFY(!child<QDateEdit>("dateEdit_datumVon")->isEnabled());
    // The field is disabled here, yet a date set from code still reaches the filter. The date type
    // stays as it was, so the end date is kept without being in use.
    child<QDateEdit>("dateEdit_datumBis")->setDate(QDate(2024, 12, 31));
    QCOMPARE(m_filter->dateTo(), QDate(2024, 12, 31));
    // States set from code do not call the slots.
    child<QCheckBox>("checkBox_dateRange")->setChecked(true);
    // setChecked() emits toggled() but not clicked(). The filter therefore keeps the type from the
    // last real click, and the panel can set its boxes from code without writing to the filter.
    QCOMPARE(m_filter->dateType(), int(BMFilter::DateTypeWithoutDate));
}

// Opens the calendar by a real click and compares what is painted, not the style sheet's text.
void TestFilterPanel::calendarHasTheReceiptManagersLook()
{
    // The calendar that opens from a date field has the receipt manager's header and month arrows.
    BMStyle::ensureResources();
    makePanel();
    m_panel->loadStyleSheet();
    m_panel->setPanelOpen(true);
    click("checkBox_dateRange");
    auto* from = child<QDateEdit>("dateEdit_datumVon");
    // Five pixels from the right edge at half height is where the field's drop-down arrow lies. A
    // click further left would only place the cursor in the text.
    QTest::mouseClick(from, Qt::LeftButton, {}, QPoint(from->width() - 5, from->height() / 2));
    QCalendarWidget* calendar = from->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    // Qt gives the parts of its calendar these object names. They are not part of its documented
    // interface, hence the null checks before use.
    auto* header = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    QVERIFY(header);
    // The pixel in the corner shows the plain background, away from the arrows and the month's
    // name.
    QCOMPARE(header->grab().toImage().pixelColor(1, 1),
        ApplicationColorScheme::instance()->color(QStringLiteral("Calendar-header")));
    auto* previous = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
    QVERIFY(previous);
    const QImage arrow(PixmapManager::instance(1)->pixmapFilePath(QStringLiteral("datePicker_month_prev")));
    QVERIFY(!arrow.isNull());
    // Images of different formats never compare equal, even with the same pixels, so both are
    // converted first. Asking the icon for the file's own size avoids scaling, which would change
    // pixels.
    QCOMPARE(previous->icon().pixmap(arrow.size()).toImage().convertToFormat(QImage::Format_ARGB32),
        arrow.convertToFormat(QImage::Format_ARGB32));
    // The calendar sits in a popup window of its own, so that window is closed and not just the
    // calendar widget.
    calendar->window()->close();
}

void TestFilterPanel::typedGermanDate_data()
{
    QTest::addColumn<QLocale>("defaultLocale");
    // The hub makes German the default; the fields must not depend on it (a C or English system
    // locale would show "14 Dec 2026", German's short format cuts the year to two digits).
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
}

void TestFilterPanel::typedGermanDate()
{
    QFETCH(QLocale, defaultLocale);
    // A default constructed QLocale is a copy of the current default, so it must be taken before
    // setDefault().
    const QLocale previous;
    // Changed before the panel is built, so that the date fields are created under the locale of
    // the row.
    QLocale::setDefault(defaultLocale);
    makePanel();
    m_panel->setPanelOpen(true);
    click("checkBox_dateRange");
    auto* from = child<QDateEdit>("dateEdit_datumVon");
    QVERIFY(from->isEnabled());
    // A click into the day, then the date as it is written (Qt's field skipped the month after the
    // day's two digits and the dot); over the whole text selected it is the same.
    QTest::mouseClick(from, Qt::LeftButton, {}, QPoint(8, from->height() / 2));
    QTest::keyClicks(from, QStringLiteral("01.01.2025"));
    QTest::keyClick(from, Qt::Key_Return);
    const QDate clicked = m_filter->dateFrom();
    from->selectAll();
    QTest::keyClicks(from, QStringLiteral("02.03.2024"));
    QTest::keyClick(from, Qt::Key_Return);
    const QDate typed = m_filter->dateFrom();
    const QString shown = from->text();
    QLocale::setDefault(previous);
    // The values are collected first and compared only after the default locale is restored. A
    // failing QCOMPARE leaves the function at once and would otherwise pass the changed default on
    // to the next row.
    QCOMPARE(clicked, QDate(2025, 1, 1));
    // Day and month differ here on purpose: read with the month first, "02.03.2024" would be 3
    // February instead of 2 March. "01.01.2025" above could not show that.
    QCOMPARE(typed, QDate(2024, 3, 2));
    QCOMPARE(shown, QStringLiteral("02.03.2024"));
}

void TestFilterPanel::categoryBoxes()
{
    makePanel();
    m_panel->setPanelOpen(true);
    m_panel->slot_filterTabChanged(1);
    click("checkBox_noKategorie");
    QVERIFY(!child<QTableView>("tableView_kategorien")->isEnabled());
    QVERIFY(!child<QCheckBox>("checkBox_alleKategorien")->isChecked());
    // "No category" is a filter of its own: one exists for type 1, it is not of the "with" kind
    // and its list is empty. "Alle" on the other hand means that there is no filter for the type
    // at all.
    QVERIFY(m_filter->hasDocTypeFilter(1));
    QVERIFY(!m_filter->docTypeFilterWith(1));
    QVERIFY(m_filter->docTypeUuids(1).isEmpty());
    click("checkBox_alleKategorien");
    QVERIFY(!m_filter->hasDocTypeFilter(1));
    QVERIFY(child<QCheckBox>("checkBox_alleKategorien")->isChecked());
    // Clicking the checked "Alle" changes nothing.
    click("checkBox_alleKategorien");
    QVERIFY(child<QCheckBox>("checkBox_alleKategorien")->isChecked());
    QVERIFY(!m_filter->hasDocTypeFilter(1));

    auto* categories = child<QTableView>("tableView_kategorien");
    // The cast is unchecked, so the view's model must be this proxy itself. Row numbers are
    // therefore those of the table as shown.
    auto* proxy = static_cast<TableProxyRowSelectionCheckbox*>(categories->model());
    // Unlike setChecked() on a box, selecting rows from code does reach the filter, and it also
    // takes the check mark from "Alle".
    proxy->setRowSelected(0, true);
    proxy->setRowSelected(1, true);
    QCOMPARE(m_filter->docTypeUuids(1).size(), 2);
    QVERIFY(!child<QCheckBox>("checkBox_alleKategorien")->isChecked());
    QCOMPARE(icon("pushButton_kategorien"), QStringLiteral("filterTab_kategorien_fa"));
    // One active group is enough to mark the whole filter bar, by its icon and by its background
    // colour.
    QCOMPARE(icon("pushButton_filterBar"), QStringLiteral("filterBar_active"));
    QCOMPARE(child<QWidget>("pushButton_filterBar")->palette().color(QPalette::Button),
        ApplicationColorScheme::instance()->color(QStringLiteral("FilterBar-active-bkg")));
}

void TestFilterPanel::linkBoxes()
{
    makePanel();
    // No reference is set yet, so the two boxes that need one are off, while the unlinked filter
    // works without it.
    QVERIFY(!child<QCheckBox>("checkBox_mitAktuellemDialogVerknuepft")->isEnabled());
    QVERIFY(!child<QCheckBox>("checkBox_verknuepftMit")->isEnabled());
    click("checkBox_nichtVerknuepft");
    QCOMPARE(m_filter->linkType(), int(BMFilter::LinkTypeUnlinked));

    // A reference with info enables the dialog filter; losing it falls back to none.
    DcDocument* reference = addDocument(*m_core, 7, QStringLiteral("Steuer 2024"));
    m_core->docManager()->storage();
    m_core->setReferenceTarget(DcLinkTarget(reference, QStringLiteral("Spende"), QStringLiteral("Spende")), QString());
    // The panel was built before the reference was set, so these boxes are enabled only if it
    // follows changes in the core.
    QVERIFY(child<QCheckBox>("checkBox_mitAktuellemDialogVerknuepft")->isEnabled());
    QVERIFY(child<QCheckBox>("checkBox_verknuepftMit")->isEnabled());
    m_panel->setPanelOpen(true);
    m_panel->slot_filterTabChanged(3);
    click("checkBox_mitAktuellemDialogVerknuepft");
    QCOMPARE(m_filter->linkType(), int(BMFilter::LinkTypeCurrentLinkTarget));
    QVERIFY(!child<QCheckBox>("checkBox_nichtVerknuepft")->isChecked());
    QCOMPARE(icon("pushButton_weitere"), QStringLiteral("filterTab_weitere_fa"));
    // The same document, now with empty info: the dialog filter is dropped and its box disabled.
    // The document alone is still enough for the filter clicked next.
    m_core->setReferenceTarget(DcLinkTarget(reference, QString(), QString()), QString());
    QCOMPARE(m_filter->linkType(), int(BMFilter::LinkTypeNone));
    QVERIFY(!child<QCheckBox>("checkBox_mitAktuellemDialogVerknuepft")->isEnabled());

    click("checkBox_verknuepftMit");
    QCOMPARE(m_filter->linkType(), int(BMFilter::LinkTypeDoc));
    QCOMPARE(m_filter->linkTarget().document(), reference);
    QVERIFY(child<QComboBox>("comboBox_verknuepftMit")->isEnabled());
}

// Sets a date, a link, a person and a search filter, then clears them all with one click.
void TestFilterPanel::resetAll()
{
    makePanel();
    m_panel->setPanelOpen(true);
    click("checkBox_dateRange");
    click("checkBox_nichtVerknuepft");
    static_cast<TableProxyRowSelectionCheckbox*>(child<QTableView>("tableView_personen")->model())
        ->setRowSelected(0, true);
    // Set on the filter directly and not through the panel. The reset has to clear it all the
    // same, or isActive() would stay true.
    m_filter->setSearchTerm(QStringLiteral("Arzt"));
    QVERIFY(m_filter->isActive());
    QTest::mouseClick(child<HoverButton>("pushButton_filterAufheben"), Qt::LeftButton);
    QVERIFY(!child<QCheckBox>("checkBox_dateRange")->isChecked());
    QVERIFY(!child<QCheckBox>("checkBox_nichtVerknuepft")->isChecked());
    QVERIFY(selectedRowUuids(child<QTableView>("tableView_personen")).isEmpty());
    QVERIFY(child<QCheckBox>("checkBox_allePersonen")->isChecked());
    QVERIFY(m_filter->searchTerm().isEmpty());
    QVERIFY(!m_filter->isActive());
    QCOMPARE(icon("pushButton_filterBar"), QStringLiteral("filterBar_inactive"));
}

void TestFilterPanel::userDefinedFilter()
{
    m_core->settings()->setValue(BmSettings::UserDefFilter, true);
    // The setting is on only while the panel is built and initialised. It is off again before the
    // panel opens, and the combo box and button must still appear, so the value has to be taken up
    // by then.
    makePanel();
    m_core->settings()->setValue(BmSettings::UserDefFilter, false);
    m_panel->slot_toggleFilterPanelOpen();
    m_panel->resize(600, 700);
    auto* combination = child<QComboBox>("comboBox_filterKombination");
    auto* save = child<QWidget>("pushButton_filterSpeichern");
    auto* reset = child<QWidget>("pushButton_filterAufheben");
    QTRY_VERIFY(combination->isVisible() && save->isVisible());
    // The combo box stays empty: there are no stored combinations yet.
    QCOMPARE(combination->count(), 0);
    // Both buttons side by side in the footer, the spacer between them kept, neither cut.
    const QRect resetArea(reset->mapTo(m_panel.get(), QPoint(0, 0)), reset->size());
    // Both areas are mapped to the panel, since a widget's own position is relative to its parent
    // and could not be compared across different parents.
    const QRect saveArea(save->mapTo(m_panel.get(), QPoint(0, 0)), save->size());
    QCOMPARE(saveArea.top(), resetArea.top());
    // QRect::right() is left + width - 1, hence the extra 1. A reset button from 10 with width 100
    // has right() 109; a save button at 120 then leaves 120 - 109 - 1 = 10 free pixels, which just
    // passes.
    QVERIFY(saveArea.left() - resetArea.right() - 1 >= 10);
    QVERIFY(save->width() >= save->sizeHint().width());
    QVERIFY(combination->width() > 0 && combination->height() > 0);
    QVERIFY(m_panel->rect().contains(saveArea));
}

QTEST_MAIN(TestFilterPanel)
#include "tst_filterpanel.moc"
