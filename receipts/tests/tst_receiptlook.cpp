// ctest-labels: widget
#include "applicationcolorscheme.h"
#include "bmdetailview.h"
#include "bmdialog.h"
#include "bmfilter.h"
#include "bmmaintable.h"
#include "bmmainwindow.h"
#include "bmmainwindowtoolbar.h"
#include "bmsettingsdialog.h"
#include "filterpanel.h"
#include "hoverbutton.h"
#include "labeldelegate.h"
#include "pixmapmanager.h"
#include "receiptsfixture.h"
#include "sourcetree.h"
#include "stylevlm.h"
#include "titlewidget.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace ReceiptsFixture;

namespace {

using SourceTree::readText;

QStringList receiptSources()
{
    return SourceTree::filesBelow(ReceiptsTest::sourceDir() + QStringLiteral("/receipts"), { QStringLiteral("*.cpp") },
        SourceTree::Depth::ThisFolder);
}

QStringList styleSheets()
{
    return SourceTree::filesBelow(ReceiptsTest::sourceDir() + QStringLiteral("/resources/css"),
        { QStringLiteral("*.css") }, SourceTree::Depth::ThisFolder);
}

bool isDark(const QColor& color)
{
    return color.lightness() < 110;
}

QImage imageOf(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// How the receipt manager looks: readable chips, the main table's form and sheet, the filter tabs,
// its own dialog title bars, and the pictures and object names that its code and style sheets name.
class TestReceiptLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void chipNamesAreWrittenInTheTextColour();
    void mainTableFormSheetAndWidth();
    void filterTabsShowTheirPictures();
    void dialogTitleKeepsTheReceiptManagersColours();
    void settingsBarColoursAndWindowIcon();
    void everyPictureTheReceiptManagerNamesExists();
    void everyStyleSheetSelectorNamesARealWidget();
    void toolBarStaysBesideTheDetailPanel();
    void disabledStepButtonsShowTheGreyedArrow();
    void tableFitsAgainWhenTheDetailPanelCloses();
    void panelsFitTheWindow_data();
    void panelsFitTheWindow();
    void detailFieldsShowTheFocus_data();
    void detailFieldsShowTheFocus();

private:
    // The receipt manager over a hub of the hub's default size, on its table page, the first of three
    // receipts in the detail panel. Members end in reverse order: the window first, the core last.
    struct DetailWindow
    {
        std::unique_ptr<BelegManager> core;
        QWidget hub;
        std::unique_ptr<BMMainWindow> window;
    };
    bool openDetailWindow(DetailWindow& scene, const QString& folder);

    TestSandbox m_sandbox;
};

void TestReceiptLook::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
    // The core object loads the receipt manager's colours and pictures once per process.
    BelegManager core;
    QVERIFY(PixmapManager::instance(1));
}

void TestReceiptLook::chipNamesAreWrittenInTheTextColour()
{
    QStandardItemModel model;
    auto* item = new QStandardItem(QStringLiteral("MMMMMMMMMM"));
    item->setData(true, Qt::UserRole + 4);
    model.appendRow(item);
    QListView view;
    view.setModel(&model);
    auto* delegate = new LabelDelegate(Qt::UserRole + 4, &view);
    view.setItemDelegate(delegate);
    view.resize(300, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QColor text = ApplicationColorScheme::instance()->color(QStringLiteral("Label-txt"));
    const QColor background = ApplicationColorScheme::instance()->color(QStringLiteral("Label-bkg"));
    QVERIFY(isDark(text));
    QVERIFY(!isDark(background));
    // The name's strokes are dark on the pale chip (before, they took the pale contour's pen).
    const QImage image = view.viewport()->grab().toImage();
    const QRect chip = delegate->chipRect(view.visualRect(model.index(0, 0)));
    const QRect name = chip.adjusted(chip.width() / 10, 2, -chip.width() / 2, -2);
    int dark = 0;
    for (int y = name.top(); y <= name.bottom(); ++y) {
        for (int x = name.left(); x <= name.right(); ++x)
            dark += isDark(image.pixelColor(x, y)) ? 1 : 0;
    }
    QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
}

void TestReceiptLook::mainTableFormSheetAndWidth()
{
    std::unique_ptr<BelegManager> core = openCore(m_sandbox.filePath(QStringLiteral("data/table")));
    QVERIFY(core);
    addReceipt(*core, QStringLiteral("Rechnung"), 12.5, QDate(2024, 2, 25));
    core->docManager()->storage();
    FilterPanel::setScreenWidthForTests(1600);
    QWidget parent;
    parent.resize(1600, 1000);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    auto* window = new BMMainWindow(core.get(), &parent);
    window->setCurrentPage(1);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QTableView* table = window->table();
    QCOMPARE(table->frameShape(), QFrame::NoFrame);
    QCOMPARE(table->lineWidth(), 0);
    QVERIFY(table->alternatingRowColors());
    QVERIFY(!table->showGrid());
    QCOMPARE(table->gridStyle(), Qt::NoPen);
    QVERIFY(table->isSortingEnabled());
    // No column of source row numbers at the left, also after the header was replaced.
    QVERIFY(table->verticalHeader()->isHidden());
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    const QString sheet = table->styleSheet();
    QVERIFY(sheet.contains(QStringLiteral("QHeaderView::section")));
    QVERIFY(sheet.contains(QStringLiteral("bold")));
    QVERIFY(sheet.contains(ApplicationColorScheme::colorToString(
        ApplicationColorScheme::instance()->color(QStringLiteral("MainTable-alt-bkg")))));

    // The closed filter panel keeps only its bar; the table takes the rest of the window.
    QTRY_VERIFY(table->width() > window->width() - 100);
    QVERIFY(window->filterPanel()->width() <= 40);
    window->filterPanel()->setPanelOpen(true);
    QTRY_COMPARE(window->findChild<QFrame*>(QStringLiteral("frame_tabViewFilter"))->width(), 240);
    QTRY_VERIFY(window->filterPanel()->width() <= 240 + 40);
    QVERIFY(table->width() > window->width() - 240 - 100);
    // The headers of the stretched columns have room for their texts.
    QHeaderView* header = table->horizontalHeader();
    for (int section : { 14, 15 }) {
        const QString title = table->model()->headerData(section, Qt::Horizontal).toString();
        QVERIFY2(header->sectionSize(section) > header->fontMetrics().horizontalAdvance(title) + 12, qPrintable(title));
    }
    delete window;
    core.reset();
    FilterPanel::setScreenWidthForTests(0);
}

void TestReceiptLook::filterTabsShowTheirPictures()
{
    std::unique_ptr<BelegManager> core = openCore(m_sandbox.filePath(QStringLiteral("data/tabs")));
    QVERIFY(core);
    BMFilter filter;
    FilterPanel panel;
    panel.init(core.get(), &filter);
    panel.loadStyleSheet();
    panel.resize(600, 700);
    panel.setPanelOpen(true);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const struct
    {
        const char* button;
        const char* group;
    } tabs[] = { { "pushButton_datum", "widget_datumTab" }, { "pushButton_kategorien", "widget_kategorienTab" },
        { "pushButton_personen", "widget_personenTab" }, { "pushButton_weitere", "widget_weitereTab" } };
    for (const auto& tab : tabs) {
        auto* button = panel.findChild<HoverButton*>(QLatin1String(tab.button));
        QVERIFY(button);
        QVERIFY2(button->isVisible(), tab.button);
        // A picture for the normal state and one for the current tab (the disabled button).
        QVERIFY2(!button->icon().pixmap(button->iconSize(), QIcon::Normal).isNull(), tab.button);
        QVERIFY2(!PixmapManager::instance(1)
                      ->pixmap(button->property("iconName").toString() + QStringLiteral("-d"), false)
                      ->isNull(),
            tab.button);
        QVERIFY2(button->width() >= button->iconSize().width() && button->iconSize().width() >= 16, tab.button);
    }
    for (const auto& tab : tabs) {
        QTest::mouseClick(panel.findChild<HoverButton*>(QLatin1String(tab.button)), Qt::LeftButton);
        QTRY_VERIFY2(panel.findChild<QWidget*>(QLatin1String(tab.group))->isVisible(), tab.group);
    }
}

void TestReceiptLook::dialogTitleKeepsTheReceiptManagersColours()
{
    // The hub's style dresses the title bars of its frameless dialogs; the receipt manager's keep theirs.
    QStyle* previous = QApplication::style();
    Q_UNUSED(previous)
    QApplication::setStyle(new StyleVLM());
    QWidget parent;
    BMDialog dialog(&parent, false, true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ApplicationColorScheme* colors = ApplicationColorScheme::instance();
    const QPalette title = dialog.titleWidget()->palette();
    QCOMPARE(title.color(QPalette::Window), colors->color(QStringLiteral("BM_DialogTitle-bkg")));
    QCOMPARE(title.color(QPalette::Text), colors->color(QStringLiteral("BM_DialogTitle-txt")));
    dialog.hide();
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void TestReceiptLook::settingsBarColoursAndWindowIcon()
{
    std::unique_ptr<BelegManager> core = openCore(m_sandbox.filePath(QStringLiteral("data/settings")));
    QVERIFY(core);
    BMSettingsDialog dialog(core.get(), nullptr, {});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.windowIcon().isNull());
    auto* bar = dialog.findChild<QListWidget*>(QStringLiteral("settingsBar"));
    QVERIFY(bar);
    bar->setCurrentRow(1);
    const QRect item = bar->visualItemRect(bar->item(1));
    QTRY_COMPARE(bar->viewport()->grab().toImage().pixelColor(item.left() + 2, item.top() + 2),
        ApplicationColorScheme::instance()->color(QStringLiteral("SettingsBar-bkg-a")));
}

void TestReceiptLook::everyPictureTheReceiptManagerNamesExists()
{
    // Names given to the button style, the icon and picture look-ups, and the style-sheet macros; a
    // filter tab's picture also with "_fa" (that part of the filter active) and "-d" (current tab).
    static const QRegularExpression call(
        QStringLiteral(R"re(\b(?:styleButton|icon|pixmap|receiptPixmap|mark)\s*\(([^;\x7B]*))re"));
    static const QRegularExpression literal(QStringLiteral(R"re("([A-Za-z][A-Za-z0-9_]*(?:-[a-z]+)?)")re"));
    static const QRegularExpression macro(QStringLiteral(R"re(@qivPixmap(?:AndSize)?\('([^']+)'\))re"));
    QSet<QString> names;
    for (const QString& path : receiptSources()) {
        const QString text = readText(path);
        for (const QRegularExpressionMatch& match : call.globalMatch(text)) {
            for (const QRegularExpressionMatch& name : literal.globalMatch(match.captured(1)))
                names.insert(name.captured(1));
        }
    }
    for (const QString& path : styleSheets()) {
        for (const QRegularExpressionMatch& match : macro.globalMatch(readText(path)))
            names.insert(match.captured(1));
    }
    for (const QString& name : QSet<QString>(names)) {
        if (name.startsWith(QStringLiteral("filterTab_"))) {
            for (const char* suffix : { "-d", "_fa", "_fa-d" })
                names.insert(name + QLatin1String(suffix));
        }
    }
    // The calls also carry texts ("Kategorien"); picture names begin with a small letter.
    QStringList missing;
    int checked = 0;
    for (const QString& name : std::as_const(names)) {
        if (!name.at(0).isLower())
            continue;
        ++checked;
        if (PixmapManager::instance(1)->pixmap(name, false)->isNull())
            missing.append(name);
    }
    QVERIFY(checked > 40);
    QVERIFY(names.contains(QStringLiteral("toolbar_new")));
    QVERIFY(names.contains(QStringLiteral("filterTab_personen_fa-d")));
    QVERIFY(names.contains(QStringLiteral("filterPanel_dateedit_dropdown-d")));
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing pictures: ") + missing.join(QStringLiteral(", "))));
}

void TestReceiptLook::everyStyleSheetSelectorNamesARealWidget()
{
    // "#name" in a sheet must be the object name of a widget (the settings list once was addressed as
    // "#listWidget_settingsBar", which no widget is called, so its colours never showed).
    // Object names are given as literals, directly or through the form helpers that take them.
    static const QRegularExpression objectName(QStringLiteral(R"re("([A-Za-z_][A-Za-z0-9_]*)")re"));
    static const QRegularExpression selector(QStringLiteral(R"re(#([A-Za-z_][A-Za-z0-9_]*))re"));
    static const QRegularExpression hexColour(QStringLiteral("^[0-9a-fA-F]{3,8}$"));
    QSet<QString> known;
    QStringList sources = receiptSources();
    sources += SourceTree::filesBelow(
        ReceiptsTest::sourceDir() + QStringLiteral("/ui"), { QStringLiteral("*.cpp") }, SourceTree::Depth::ThisFolder);
    for (const QString& path : std::as_const(sources)) {
        for (const QRegularExpressionMatch& match : objectName.globalMatch(readText(path)))
            known.insert(match.captured(1));
    }
    QVERIFY(known.contains(QStringLiteral("settingsBar")));
    QStringList unknown;
    for (const QString& path : styleSheets()) {
        for (const QRegularExpressionMatch& match : selector.globalMatch(readText(path))) {
            const QString name = match.captured(1);
            // Qt's own parts ("qt_calendar_navigationbar") and colours are no object names of ours.
            if (name.startsWith(QStringLiteral("qt_")) || hexColour.match(name).hasMatch())
                continue;
            if (!known.contains(name))
                unknown.append(QFileInfo(path).fileName() + QLatin1Char(':') + name);
        }
    }
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QStringLiteral(", "))));
}

bool TestReceiptLook::openDetailWindow(DetailWindow& scene, const QString& folder)
{
    scene.core = openCore(m_sandbox.filePath(QStringLiteral("data/") + folder));
    if (!scene.core)
        return false;
    for (int number = 1; number <= 3; ++number)
        addReceipt(*scene.core, QStringLiteral("Beleg %1").arg(number), 12.5, QDate(2024, 2, 25));
    scene.core->docManager()->storage();
    // The receipt manager opens at nine tenths of the hub, which starts at 1180 x 800.
    scene.hub.resize(1180, 800);
    scene.hub.show();
    if (!QTest::qWaitForWindowExposed(&scene.hub))
        return false;
    scene.window = std::make_unique<BMMainWindow>(scene.core.get(), &scene.hub);
    BMMainWindow* window = scene.window.get();
    window->setCurrentPage(1);
    window->show();
    if (!QTest::qWaitForWindowExposed(window) || !window->selectRow(0))
        return false;
    window->showDetailView(true);
    return QTest::qWaitFor([window] { return window->detailView()->isVisible(); });
}

void TestReceiptLook::toolBarStaysBesideTheDetailPanel()
{
    DetailWindow scene;
    QVERIFY(openDetailWindow(scene, QStringLiteral("toolbar")));
    BMMainWindow* window = scene.window.get();
    BMDetailView* detail = window->detailView();

    // Every button of the tool bar lies wholly in the window, beside the detail panel, and is what a
    // click on any of its points reaches.
    const QRect inside = window->contentsRect();
    const QRect panel(detail->mapTo(window, QPoint(0, 0)), detail->size());
    const QList<HoverButton*> buttons = window->toolbar()->findChildren<HoverButton*>();
    QVERIFY(buttons.size() >= 7);
    int shown = 0;
    for (HoverButton* button : buttons) {
        if (!button->isVisible())
            continue;
        ++shown;
        const QRect area(button->mapTo(window, QPoint(0, 0)), button->size());
        const QString name = button->objectName();
        QVERIFY2(inside.contains(area), qPrintable(name));
        QVERIFY2(!area.intersects(panel), qPrintable(name));
        for (const QPoint point : { area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight() })
            QCOMPARE(window->childAt(point), button);
    }
    QVERIFY(window->findChild<HoverButton*>(QStringLiteral("btn_export"))->isVisible());
    QVERIFY(shown >= 6);
}

void TestReceiptLook::disabledStepButtonsShowTheGreyedArrow()
{
    DetailWindow scene;
    QVERIFY(openDetailWindow(scene, QStringLiteral("previous")));
    BMMainWindow* window = scene.window.get();
    BMDetailView* detail = window->detailView();

    // The first receipt has no predecessor and the last no successor: the disabled button shows the
    // greyed arrow, drawn like the disabled text (lighter than the button), nowhere a dark patch.
    ApplicationColorScheme* colors = ApplicationColorScheme::instance();
    const QColor background = colors->color(QStringLiteral("Button_A_B1-bkg-d"));
    QVERIFY(colors->color(QStringLiteral("Button_A_B1-txt-d")).lightness() > background.lightness());
    const struct
    {
        int row;
        const char* button;
        bool arrowAtRight;
    } ends[] = { { 0, "pushButton_prevDocument", false }, { 2, "pushButton_nextDocument", true } };
    for (const auto& end : ends) {
        QVERIFY(window->selectRow(end.row));
        auto* button = detail->findChild<HoverButton*>(QLatin1String(end.button));
        QVERIFY(button);
        QTRY_VERIFY2(!button->isEnabled(), end.button);
        const QIcon& icon = end.arrowAtRight ? button->secondIcon() : button->icon();
        const QSize size = button->iconSize();
        QVERIFY(size.width() >= 12);
        QVERIFY(icon.pixmap(size, QIcon::Normal).toImage() != icon.pixmap(size, QIcon::Disabled).toImage());
        const QImage image = button->grab().toImage();
        const QRect contents = button->contentsRect();
        const int left = end.arrowAtRight ? contents.right() + 1 - size.width() : contents.left();
        const QRect arrow(left, contents.center().y() - size.height() / 2, size.width(), size.height());
        int marked = 0;
        int darker = 0;
        for (int y = arrow.top(); y <= arrow.bottom(); ++y) {
            for (int x = arrow.left(); x <= arrow.right(); ++x) {
                const int lightness = image.pixelColor(x, y).lightness();
                marked += qAbs(lightness - background.lightness()) > 40 ? 1 : 0;
                darker += lightness < background.lightness() - 20 ? 1 : 0;
            }
        }
        QVERIFY2(marked > 15, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(end.button)).arg(marked)));
        QVERIFY2(darker == 0, end.button);
    }
}

void TestReceiptLook::tableFitsAgainWhenTheDetailPanelCloses()
{
    DetailWindow scene;
    QVERIFY(openDetailWindow(scene, QStringLiteral("closed")));
    BMMainWindow* window = scene.window.get();
    QTableView* table = window->table();
    QTRY_VERIFY(window->mainTable()->isCompact());
    window->showDetailView(false);
    QTRY_VERIFY(!window->mainTable()->isCompact());
    // The columns share the table's width again: no horizontal scroll bar, every header readable.
    QHeaderView* header = table->horizontalHeader();
    QTRY_COMPARE(header->length(), table->viewport()->width());
    QVERIFY(!table->horizontalScrollBar()->isVisible());
    for (int section : { 14, 15 }) {
        const QString title = table->model()->headerData(section, Qt::Horizontal).toString();
        QVERIFY2(header->sectionSize(section) > header->fontMetrics().horizontalAdvance(title) + 12, qPrintable(title));
    }
}

void TestReceiptLook::panelsFitTheWindow_data()
{
    QTest::addColumn<QSize>("hubSize");
    QTest::addColumn<bool>("expandedFilter");
    // The hub's default size, and a large one.
    QTest::newRow("default, compact filter") << QSize(1180, 800) << false;
    QTest::newRow("default, expanded filter") << QSize(1180, 800) << true;
    QTest::newRow("1600x1000, compact filter") << QSize(1600, 1000) << false;
    QTest::newRow("1600x1000, expanded filter") << QSize(1600, 1000) << true;
}

void TestReceiptLook::panelsFitTheWindow()
{
    QFETCH(QSize, hubSize);
    QFETCH(bool, expandedFilter);
    const QString tag = QString::fromLatin1(QTest::currentDataTag())
                            .replace(QRegularExpression(QStringLiteral("\\W")), QStringLiteral("_"));
    std::unique_ptr<BelegManager> core = openCore(m_sandbox.filePath(QStringLiteral("data/panels_") + tag));
    QVERIFY(core);
    for (int number = 1; number <= 3; ++number)
        addReceipt(*core, QStringLiteral("Beleg %1").arg(number), 1234.5, QDate(2024, 2, 25));
    core->docManager()->storage();
    core->settings()->setValue(BmSettings::FilterCompactLayout, !expandedFilter);
    FilterPanel::setScreenWidthForTests(1600);
    const std::unique_ptr<void, void (*)(void*)> screenWidth(
        &hubSize, [](void*) { FilterPanel::setScreenWidthForTests(0); });
    QWidget hub;
    hub.resize(hubSize);
    hub.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hub));
    auto window = std::make_unique<BMMainWindow>(core.get(), &hub);
    window->setCurrentPage(1);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QSize size = window->size();
    QCOMPARE(size, QSize(hubSize.width() * 9 / 10, hubSize.height() * 9 / 10));
    QTableView* table = window->table();
    QHeaderView* header = table->horizontalHeader();
    // Every column header shown reads whole, and the columns fit the table.
    const auto fits = [&](const char* state) {
        // The change settles as it does on a real screen, where the events of each step (the
        // layout's requests and the resizes they bring) are handled in rounds before the next
        // step; handled only on demand, a column width left behind went unseen.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        QTRY_VERIFY2(header->length() <= table->viewport()->width(), state);
        QVERIFY2(!table->horizontalScrollBar()->isVisible(), state);
        for (int section = 2; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            const QString title = table->model()->headerData(section, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSize(section) >= header->fontMetrics().horizontalAdvance(title) + 12,
                qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(state), title)));
        }
        QCOMPARE(window->size(), size);
    };

    window->filterPanel()->setPanelOpen(true);
    fits("filter open");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(window->selectRow(0));
    window->showDetailView(true);
    QTRY_VERIFY(window->detailView()->isVisible());
    fits("filter and detail open");
    if (QTest::currentTestFailed())
        return;
    window->filterPanel()->setPanelOpen(false);
    fits("detail open");
    if (QTest::currentTestFailed())
        return;
    window->showDetailView(false);
    fits("both closed");
    if (QTest::currentTestFailed())
        return;
    // Where the filter panel had to show its compact layout beside the detail panel, the user's
    // choice stays stored and comes back with the room.
    QCOMPARE(window->filterPanel()->showsCompactLayout(), !expandedFilter);
    QCOMPARE(BmSettings::toBool(core->settings()->value(BmSettings::FilterCompactLayout)), !expandedFilter);
    window->filterPanel()->setPanelOpen(true);
    fits("filter open again");
}

void TestReceiptLook::detailFieldsShowTheFocus_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("inside");
    QTest::newRow("title") << QStringLiteral("lineEdit_detailsTitle") << QString();
    QTest::newRow("date") << QStringLiteral("dateEdit_datum") << QStringLiteral("QIVDateLineEdit");
    QTest::newRow("number") << QStringLiteral("lineEdit_belegNummer") << QString();
    QTest::newRow("amount") << QStringLiteral("lineEdit_betrag") << QString();
    QTest::newRow("VAT") << QStringLiteral("comboBox_umsatzsteuer") << QString();
    QTest::newRow("note") << QStringLiteral("textEdit_notiz") << QString();
}

void TestReceiptLook::detailFieldsShowTheFocus()
{
    QFETCH(QString, field);
    QFETCH(QString, inside);
    DetailWindow scene;
    QVERIFY(openDetailWindow(scene, QStringLiteral("focus-") + field));
    BMMainWindow* window = scene.window.get();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget* shown = window->detailView()->findChild<QWidget*>(field);
    QVERIFY(shown);
    QWidget* control = inside.isEmpty() ? shown : shown->findChild<QWidget*>(inside);
    QVERIFY(control);
    // Read-only fields draw no text cursor, which would mark the focus without any frame; the focus is
    // not given by the tab key, which would select the text.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setReadOnly(true);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
        edit->setReadOnly(true);
    const QString otherName = field == QLatin1String("lineEdit_betrag") ? QStringLiteral("lineEdit_belegNummer")
                                                                        : QStringLiteral("lineEdit_betrag");
    auto* other = window->detailView()->findChild<QWidget*>(otherName);
    QVERIFY(other);

    other->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(other->hasFocus());
    const QImage unfocused = imageOf(shown);
    control->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(control->hasFocus());
    QVERIFY2(imageOf(shown) != unfocused, "the focus leaves no mark");
    other->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(other->hasFocus());
    QVERIFY(imageOf(shown) == unfocused);
}

QTEST_MAIN(TestReceiptLook)
#include "tst_receiptlook.moc"
