// ctest-labels: widget
#include "cconfiguration.h"
#include "finoracenter.h"
#include "finoracenterform.h"
#include "finoracentersearchbar.h"
#include "finoracentertaxcasearea.h"
#include "hoverbutton.h"
#include "hubinstallationfixture.h"
#include "pixmapmanager.h"
#include "screenfixture.h"
#include "taxfilemanager.h"
#include "taxfilesettings.h"
#include "taxfilesfiltermodel.h"
#include "taxfilesmodel.h"
#include "widgetstyling.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Brings both sides of a comparison to one pixel format, because QImage's == treats images of
// different formats as unequal even when they look the same.
QImage imageOf(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Dereferences the manager's result at once, so the name has to be one that the mapping loaded in
// initTestCase() can resolve.
QImage namedImage(const QString& name)
{
    return imageOf(*hubPixmapManager()->pixmap(name, true));
}

} // namespace

// Drives the search field, the sort box, the column captions and the mode filter of the start
// window, and checks each step against the filter model, the arrow labels and the stored setting.
// One installation with three tax cases is built once and shared by all tests. The settings
// outlive a window, so init() puts them back before every test and data row; the test then makes
// its window, and cleanup() destroys it.
class TestFinoraCenterSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void sortBoxOffersEveryOrder();
    void storedOrderIsRestored_data();
    void storedOrderIsRestored();
    void columnClicksToggleTheOrder();
    void searchWaitsForTheLastChange();
    void searchBarFiltersWithoutTheWindow();
    void searchMatchingNothingShowsTheEmptyState();
    void modeFilterFollowsTheDisplayName_data();
    void modeFilterFollowsTheDisplayName();
    void searchFieldLooks();

private:
    // The window after its deferred choice of the data folder, which refreshes the list.
    std::unique_ptr<FinoraCenter> makeReadyWindow();
    QStringList shownNames() const;
    // The fallback -1 is no number of the sort box, so a missing entry can't pass for a stored
    // order.
    long storedSort() const
    {
        return cConfiguration::instance().getLong(QStringLiteral("StartCenter"), QStringLiteral("Sort"), -1);
    }
    // Which indicator shows which arrow: one letter per column (name, module, date, Elster), "-" for
    // none, "o" for up, "u" for down.
    QString indicators() const { return indicatorsOf(*m_window->form()); }
    // Static and fed with the form, so that searchBarFiltersWithoutTheWindow(), which has no
    // m_window, can use it too.
    static QString indicatorsOf(const FinoraCenterClass& ui);

    TestSandbox m_sandbox;
    // Declared after the sandbox and therefore destroyed before it, should a window still exist at
    // the end.
    std::unique_ptr<FinoraCenter> m_window;
};

// Lays down the data that the expected lists of all later tests are built on; a fourth file or
// another date changes row counts and orders throughout.
void TestFinoraCenterSearch::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    const QString program = HubInstallationFixture::install(m_sandbox);
    QVERIFY(!program.isEmpty());
    QVERIFY(HubInstallationFixture::open(program));
    // Has to be loaded before the first namedImage() call, which looks up the arrows and the clear
    // icon by name.
    QVERIFY(hubPixmapManager()->loadImageMapping(
        HubInstallationFixture::sourceFolder() + QStringLiteral("/media/images/images.xml")));
    const QString folder = homeDataDir() + QLatin1Char('/');
    using TaxCaseFixture::dateTime;
    // The last date decides the order by change: Bernd 10 March, Carla 20 February, Anna 10
    // January. Newest first is thus Bernd, Carla, Anna and oldest first Anna, Carla, Bernd.
    // Neither matches the order by name in either direction, so a wrong sort can't yield the right
    // list by chance.
    QVERIFY(TaxCaseFixture::writeTaxCase(folder + QStringLiteral("Anna M\u00fcller.est"),
        { QStringLiteral("Anna M\u00fcller"), {}, {}, {}, dateTime(2025, 3, 1), {}, dateTime(2025, 1, 10) }));
    // The only case with a comment, which lets the search for "KOMMENTAR bernd" single it out.
    QVERIFY(TaxCaseFixture::writeTaxCase(folder + QStringLiteral("Bernd Weber.est"),
        { QStringLiteral("Bernd Weber"), {}, {}, QStringLiteral("Kommentar zu Bernd"), {}, {},
            dateTime(2025, 3, 10) }));
    // The only .vor file: the mode filter rows expect one hit for "vorweg" and two for "est".
    QVERIFY(TaxCaseFixture::writeTaxCase(folder + QStringLiteral("Carla Koch.vor"),
        { QStringLiteral("Carla Koch"), {}, {}, {}, dateTime(2025, 4, 1), {}, dateTime(2025, 2, 20) }));
}

// Runs before each data row as well. Tests change the stored order by clicking, so without the
// reset to 1 (newest first) the next test would start from whatever the last one left behind.
void TestFinoraCenterSearch::init()
{
    cConfiguration& configuration = cConfiguration::instance();
    configuration.setString(FinoraCenter::layoutKey(), QStringLiteral("MinMax"), QString());
    configuration.setLong(QStringLiteral("StartCenter"), QStringLiteral("StorageType"), 2);
    configuration.setLong(QStringLiteral("StartCenter"), QStringLiteral("FileViewIconStyle"), 0);
    configuration.setLong(QStringLiteral("StartCenter"), QStringLiteral("Sort"), 1);
}

void TestFinoraCenterSearch::cleanup()
{
    // Done here and not at the end of the tests, because a failed check returns early from the
    // test function while cleanup() still runs.
    m_window.reset();
}

// Runs the event loop until the button of the data folder is checked. On a timeout it answers
// null, which is why callers check m_window before using it. Tests that only look at what the
// constructor leaves behind make the window directly instead.
std::unique_ptr<FinoraCenter> TestFinoraCenterSearch::makeReadyWindow()
{
    auto window = std::make_unique<FinoraCenter>(nullptr);
    const FinoraCenterClass* ui = window->form();
    if (!QTest::qWaitFor([&] { return ui->m_buttonStorageDirectory->isChecked(); }))
        return nullptr;
    return window;
}

// Reads the filter model and not its source, so the names come in sorted order and without the
// rows that the search or mode filter hides.
QStringList TestFinoraCenterSearch::shownNames() const
{
    QStringList names;
    const QAbstractItemModel* model = m_window->taxCaseArea()->taxFilesFilterModel();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data(TaxFilesModel::DisplayNameRole).toString());
    return names;
}

// Compares the pictures pixel by pixel, with the labels in the column order of the result: "--o-"
// means an up arrow at the date and nothing elsewhere. A picture that is neither arrow becomes
// "?", which no expected string contains, so it fails the comparison instead of passing for an
// empty label.
QString TestFinoraCenterSearch::indicatorsOf(const FinoraCenterClass& ui)
{
    const QImage up = namedImage(QStringLiteral("sc_arrow_primary_blue_oben"));
    const QImage down = namedImage(QStringLiteral("sc_arrow_primary_blue_unten"));
    QString shown;
    for (const QLabel* label : { ui.m_nameSortIndicatorLabel, ui.m_fileTypeSortIndicatorLabel,
             ui.m_lastModifiedDateSortIndicatorLabel, ui.m_sendStateSortIndicatorLabel }) {
        const QImage image = imageOf(label->pixmap());
        shown += label->pixmap().isNull() ? QLatin1Char('-')
            : image == up                 ? QLatin1Char('o')
            : image == down               ? QLatin1Char('u')
                                          : QLatin1Char('?');
    }
    return shown;
}

void TestFinoraCenterSearch::sortBoxOffersEveryOrder()
{
    m_window = std::make_unique<FinoraCenter>(nullptr);
    const QComboBox* sort = m_window->form()->m_sortTaxFilesComboBox;
    const QStringList texts = { QStringLiteral("\u00c4nderungsdatum (neu-alt)"),
        QStringLiteral("\u00c4nderungsdatum (alt-neu)"), "Name (A-Z)", "Name (Z-A)", "Programmmodul (A-Z)",
        "Programmmodul (Z-A)", "Elster (neu-alt)", "Elster (alt-neu)" };
    // The numbers don't follow the positions: the module orders 9 and 10 stand at indexes 4 and 5,
    // ahead of the Elster orders 5 and 6. Code that needs an entry must therefore search by data
    // and not compute the index.
    const QList<int> data = { 1, 2, 3, 4, 9, 10, 5, 6 };
    QCOMPARE(sort->count(), texts.size());
    for (int index = 0; index < sort->count(); ++index) {
        QCOMPARE(sort->itemText(index), texts.at(index));
        QCOMPARE(sort->itemData(index, Qt::UserRole).toInt(), data.at(index));
    }
}

// A stored number without an entry in the box falls back to the first one: 7 and -3 both give
// index 0 and order 1. A known number selects its entry, so 10 gives index 5 and 6 gives index 7.
void TestFinoraCenterSearch::storedOrderIsRestored_data()
{
    QTest::addColumn<long>("stored");
    QTest::addColumn<int>("currentIndex");
    QTest::addColumn<long>("written");
    QTest::newRow("newest first") << 1L << 0 << 1L;
    QTest::newRow("no entry has it") << 7L << 0 << 1L;
    QTest::newRow("not a sort type") << -3L << 0 << 1L;
    QTest::newRow("name A-Z") << 3L << 2 << 3L;
    QTest::newRow("module Z-A") << 10L << 5 << 10L;
    QTest::newRow("Elster oldest first") << 6L << 7 << 6L;
}

void TestFinoraCenterSearch::storedOrderIsRestored()
{
    QFETCH(long, stored);
    QFETCH(int, currentIndex);
    QFETCH(long, written);
    // Has to come before the window is made. The checks follow the constructor without an event
    // loop in between, so the order must be restored during construction.
    cConfiguration::instance().setLong(QStringLiteral("StartCenter"), QStringLiteral("Sort"), stored);
    m_window = std::make_unique<FinoraCenter>(nullptr);
    QCOMPARE(m_window->form()->m_sortTaxFilesComboBox->currentIndex(), currentIndex);
    // The fallback is written back too: after a start with 7 the setting holds 1.
    QCOMPARE(storedSort(), written);
    QCOMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->sortType(), int(written));
}

// One continuous sequence: every click starts from the order the previous step left, so a step
// can't be moved or dropped without changing the expectations after it.
void TestFinoraCenterSearch::columnClicksToggleTheOrder()
{
    m_window = makeReadyWindow();
    QVERIFY(m_window);
    m_window->show();
    // The simulated clicks go to real widgets, which should be on screen and laid out before they
    // get mouse events.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const FinoraCenterClass* ui = m_window->form();
    QComboBox* sort = ui->m_sortTaxFilesComboBox;
    QCOMPARE(indicators(), QStringLiteral("--o-"));
    QCOMPARE(shownNames(), QStringList({ "Bernd Weber", "Carla Koch", QStringLiteral("Anna M\u00fcller") }));

    // "Geändert" while sorted newest first: oldest first, and back.
    QTest::mouseClick(ui->m_lastModifiedDateLabel, Qt::LeftButton);
    QCOMPARE(sort->currentData().toInt(), 2);
    QCOMPARE(storedSort(), 2L);
    QCOMPARE(indicators(), QStringLiteral("--u-"));
    QCOMPARE(shownNames(), QStringList({ QStringLiteral("Anna M\u00fcller"), "Carla Koch", "Bernd Weber" }));
    // The arrow's label reacts like the caption next to it, here turning 2 back into 1.
    QTest::mouseClick(ui->m_lastModifiedDateSortIndicatorLabel, Qt::LeftButton);
    QCOMPARE(sort->currentData().toInt(), 1);
    QCOMPARE(indicators(), QStringLiteral("--o-"));

    // Another column starts with its first order; the box and the setting follow.
    QTest::mouseClick(ui->m_nameLabel, Qt::LeftButton);
    // The direction isn't carried over from the date column; a newly clicked column begins with
    // its own first order, 3 for the name.
    QCOMPARE(sort->currentText(), QStringLiteral("Name (A-Z)"));
    QCOMPARE(storedSort(), 3L);
    QCOMPARE(indicators(), QStringLiteral("o---"));
    QCOMPARE(shownNames(), QStringList({ QStringLiteral("Anna M\u00fcller"), "Bernd Weber", "Carla Koch" }));
    QTest::mouseClick(ui->m_nameSortIndicatorLabel, Qt::LeftButton);
    QCOMPARE(sort->currentText(), QStringLiteral("Name (Z-A)"));
    QCOMPARE(indicators(), QStringLiteral("u---"));
    // A refresh keeps the order.
    m_window->taxCaseArea()->currentTaxFileManager()->refresh();
    QCOMPARE(shownNames(), QStringList({ "Carla Koch", "Bernd Weber", QStringLiteral("Anna M\u00fcller") }));

    QTest::mouseClick(ui->m_fileTypeLabel, Qt::LeftButton);
    QCOMPARE(sort->currentData().toInt(), 9);
    QCOMPARE(indicators(), QStringLiteral("-o--"));
    QTest::mouseClick(ui->m_sendStateLabel, Qt::LeftButton);
    QCOMPARE(sort->currentData().toInt(), 5);
    // The up arrow marks a column's first order, not an ascending one: Elster newest first (5)
    // shows it just as Name A-Z does.
    QCOMPARE(indicators(), QStringLiteral("---o"));
    QTest::mouseClick(ui->m_sendStateLabel, Qt::LeftButton);
    QCOMPARE(sort->currentData().toInt(), 6);
    QCOMPARE(indicators(), QStringLiteral("---u"));

    // Choosing in the box moves the arrow as well.
    sort->setCurrentIndex(sort->findData(10));
    QCOMPARE(storedSort(), 10L);
    QCOMPARE(indicators(), QStringLiteral("-u--"));

    // All four keep one width, whether they show an arrow or not.
    const int width = ui->m_nameSortIndicatorLabel->maximumWidth();
    // Rules out that the comparisons below succeed merely because all widths are zero.
    QVERIFY(width > 0);
    for (const QLabel* label : { ui->m_fileTypeSortIndicatorLabel, ui->m_lastModifiedDateSortIndicatorLabel,
             ui->m_sendStateSortIndicatorLabel }) {
        // Equal minimum and maximum fix the width, so the header doesn't shift when an arrow moves
        // to another column.
        QCOMPARE(label->minimumWidth(), width);
        QCOMPARE(label->maximumWidth(), width);
    }
    // The comment column sorts nothing.
    QTest::mouseClick(ui->m_taxFileCommentLabel, Qt::LeftButton);
    QCOMPARE(sort->currentData().toInt(), 10);
}

void TestFinoraCenterSearch::searchWaitsForTheLastChange()
{
    m_window = makeReadyWindow();
    QVERIFY(m_window);
    const FinoraCenterClass* ui = m_window->form();
    QLineEdit* search = ui->m_searchTaxFilesLineEdit;
    // Needs the ready window: the deferred refresh is over, so it can't add signals to the count
    // that starts below.
    QCOMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 3);
    // The window is never shown in this test, so isVisible() would be false regardless;
    // isVisibleTo() tells whether the button itself is hidden.
    QVERIFY(!ui->m_buttonResetFilter->isVisibleTo(m_window.get()));
    // Each search re-sorts the list once.
    QSignalSpy searches(m_window->taxCaseArea()->taxFilesFilterModel(), &QAbstractItemModel::layoutChanged);

    search->insert(QStringLiteral("a"));
    search->insert(QStringLiteral("b"));
    search->backspace();
    search->backspace();
    // No event loop has run since the first edit, so a zero here shows that typing alone doesn't
    // start a search.
    QCOMPARE(searches.count(), 0);
    QTRY_COMPARE(searches.count(), 1);
    // Waits another 300 ms for a second signal and expects none: four edits lead to one search,
    // even though the text ends up empty as it began.
    QVERIFY(!searches.wait(300));
    QCOMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 3);
    QVERIFY(!ui->m_buttonResetFilter->isVisibleTo(m_window.get()));

    // Every word must be found, in any of the visible texts, without regard to case.
    search->setText(QStringLiteral("KOMMENTAR bernd"));
    // Still all three rows, since the new text is applied only after the delay.
    QCOMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 3);
    QTRY_COMPARE(shownNames(), QStringList { QStringLiteral("Bernd Weber") });
    QCOMPARE(searches.count(), 2);
    QVERIFY(ui->m_buttonResetFilter->isVisibleTo(m_window.get()));

    ui->m_buttonResetFilter->click();
    QCOMPARE(search->text(), QString());
    QTRY_COMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 3);
    QVERIFY(!ui->m_buttonResetFilter->isVisibleTo(m_window.get()));
    // The reset empties the field at once, but the list follows through the same delay and is
    // searched once, not twice.
    QCOMPARE(searches.count(), 3);
}

void TestFinoraCenterSearch::searchBarFiltersWithoutTheWindow()
{
    // The bar needs no more than the form and a filter model: a plain list stands in for the files.
    QMainWindow window;
    FinoraCenterClass ui;
    ui.setupUi(&window);
    QStandardItemModel rows;
    for (const char* name : { "Anna M\u00fcller", "Bernd Weber", "Carla Koch" }) {
        auto* item = new QStandardItem();
        item->setData(QString::fromUtf8(name), TaxFilesModel::DisplayNameRole);
        rows.appendRow(item);
    }
    TaxFilesFilterModel filter;
    filter.setSourceModel(&rows);
    // Keeps working on the form and the filter handed to it, so it is declared after them and
    // destroyed first.
    FinoraCenterSearchBar bar(&ui, &filter, nullptr);
    bar.setupSearchAndSort();
    bar.setupColumnHeaderClicks();
    // The order comes from the setting that init() wrote as 1; the bar restores it without any
    // window.
    QCOMPARE(filter.sortType(), int(TaxFilesFilterModel::ModifiedDateDesc));
    QCOMPARE(indicatorsOf(ui), QStringLiteral("--o-"));

    QSignalSpy applied(&bar, &FinoraCenterSearchBar::searchTextApplied);
    ui.m_searchTaxFilesLineEdit->insert(QStringLiteral("wEB"));
    QCOMPARE(applied.count(), 0);
    QCOMPARE(filter.rowCount(), 3);
    // Lets the event loop run until the signal comes. The row count is checked right afterwards,
    // so the filter has to be applied by then.
    QVERIFY(applied.wait());
    QCOMPARE(applied.count(), 1);
    QCOMPARE(filter.rowCount(), 1);
    QVERIFY(ui.m_buttonResetFilter->isVisibleTo(&window));

    bar.onResetSearchFilter();
    // wait() only notices signals that arrive after it starts, so this also requires the reset to
    // be applied later and not inside the call above.
    QVERIFY(applied.wait());
    QCOMPARE(filter.rowCount(), 3);
    QVERIFY(!ui.m_buttonResetFilter->isVisibleTo(&window));

    // A click on a caption toggles the order through the box.
    bar.onSortNameColumnClicked();
    QCOMPARE(filter.sortType(), int(TaxFilesFilterModel::NameAsc));
    QCOMPARE(indicatorsOf(ui), QStringLiteral("o---"));
    bar.onSortNameColumnClicked();
    QCOMPARE(filter.sortType(), int(TaxFilesFilterModel::NameDesc));
    QCOMPARE(indicatorsOf(ui), QStringLiteral("u---"));
    QCOMPARE(storedSort(), long(TaxFilesFilterModel::NameDesc));
}

void TestFinoraCenterSearch::searchMatchingNothingShowsTheEmptyState()
{
    m_window = makeReadyWindow();
    QVERIFY(m_window);
    const FinoraCenterClass* ui = m_window->form();
    // Waits for the list page first, so that the empty page below is a real change and not the
    // starting state.
    QTRY_COMPARE(ui->m_itemViewLayoutStackedWidget->currentWidget(), ui->m_itemViewLayoutStackedWidgetPage);
    ui->m_searchTaxFilesLineEdit->setText(QStringLiteral("Zacharias"));
    QTRY_COMPARE(ui->m_itemViewLayoutStackedWidget->currentWidget(), ui->m_emptyStatePage);
    // A refresh keeps the search.
    m_window->taxCaseArea()->currentTaxFileManager()->refresh();
    // Checked without waiting: the refreshed rows must not show up even briefly while the search
    // is set.
    QCOMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), 0);
    ui->m_searchTaxFilesLineEdit->clear();
    QTRY_COMPARE(ui->m_itemViewLayoutStackedWidget->currentWidget(), ui->m_itemViewLayoutStackedWidgetPage);
}

// An empty mode list means no restriction, so an unknown name shows all three cases just like
// "Alles anzeigen". "est" leaves Anna and Bernd, "vorweg" leaves Carla.
void TestFinoraCenterSearch::modeFilterFollowsTheDisplayName_data()
{
    QTest::addColumn<QString>("filterName");
    QTest::addColumn<QStringList>("modeFilter");
    QTest::addColumn<int>("rows");
    QTest::newRow("the box's entry") << "Alles anzeigen" << QStringList() << 3;
    QTest::newRow("lower case") << "alles anzeigen" << QStringList() << 3;
    QTest::newRow("unknown") << "Erbschaftsteuer" << QStringList() << 3;
    QTest::newRow("mode in capitals") << "EINKOMMENSTEUER" << QStringList { "est" } << 2;
    QTest::newRow("mode in lower case") << "steuerprognose" << QStringList { "vorweg" } << 1;
}

void TestFinoraCenterSearch::modeFilterFollowsTheDisplayName()
{
    QFETCH(QString, filterName);
    QFETCH(QStringList, modeFilter);
    QFETCH(int, rows);
    // Differs from the 1 set by init(), so an order that was kept can be told from one that fell
    // back to the default.
    cConfiguration::instance().setLong(QStringLiteral("StartCenter"), QStringLiteral("Sort"), 3);
    m_window = makeReadyWindow();
    QVERIFY(m_window);
    m_window->searchBar()->onTaxFileFilterChanged(filterName);
    QCOMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->modeFilter(), modeFilter);
    // Unlike the search text, the mode filter takes effect within the call, so nothing has to be
    // waited for.
    QCOMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(), rows);
    // The order is applied again and kept.
    QCOMPARE(m_window->taxCaseArea()->taxFilesFilterModel()->sortType(), 3);
    QCOMPARE(storedSort(), 3L);
}

void TestFinoraCenterSearch::searchFieldLooks()
{
    m_window = std::make_unique<FinoraCenter>(nullptr);
    const QLineEdit* search = m_window->form()->m_searchTaxFilesLineEdit;
    QCOMPARE(search->placeholderText(), QStringLiteral("z.B. Dateiname, Programmmodul, Kommentar"));
    QVERIFY(search->isClearButtonEnabled());
    const auto* clearButton = search->findChild<QToolButton*>();
    QVERIFY(clearButton);
    const QImage expected = namedImage(QStringLiteral("sc_filter_zuruecksetzen_lineedit"));
    // Two null images compare equal, so without this check a missing icon could pass the
    // comparison below.
    QVERIFY(!expected.isNull());
    // Asking for the expected picture's own size avoids scaling, which would change the pixels.
    QCOMPARE(imageOf(clearButton->icon().pixmap(expected.size())), expected);
    QVERIFY(m_window->form()->m_taxFilesFilteredWidget->isVisibleTo(m_window.get()));
}

int main(int argc, char** argv)
{
    return ScreenFixture::run<TestFinoraCenterSearch>(argc, argv, ScreenFixture::fullHdScreen);
}
#include "tst_finoracentersearch.moc"
