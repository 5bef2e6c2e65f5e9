// ctest-labels: widget
#include "belegmanager.h"
#include "bmsettingsdialog.h"
#include "dcdocument.h"
#include "dcdocviewmodel.h"
#include "hoverbutton.h"
#include "infobelegverknuepfen.h"
#include "metricmanager.h"
#include "modaldialog.h"
#include "receiptstestenvironment.h"
#include "selectdocumentsdialog.h"
#include "storagemanagersqlite.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

// The person chooser and the linking help over a real receipt database.
class TestLinkDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void preselectedRowsAndSave();
    void clicksToggleRowsAndSave();
    void rejectKeepsThePreselection();
    void managementButton();
    void buttonsHoldTheirText();
    void longNamesAreShownWhole();
    void helpWindowSize_data();
    void helpWindowSize();

private:
    // Creates a named document of the given type and hands it to the core's document manager.
    // Callers use the returned pointer but do not delete it.
    DcDocument* add(int docType, const QString& name);
    void clickName(SelectDocumentsDialog& dialog, const QString& name);
    void clickBox(SelectDocumentsDialog& dialog, const QString& name);
    QModelIndex rowOf(SelectDocumentsDialog& dialog, const QString& name, int column) const;
    QStringList rowNames(SelectDocumentsDialog& dialog) const;

    TestSandbox m_sandbox;
    std::unique_ptr<BelegManager> m_core;
    // These pointers are usable from init() to cleanup() only. init() sets them anew with each new
    // core.
    DcDocument* m_receipt = nullptr;
    DcDocument* m_arzt = nullptr;
    DcDocument* m_bahn = nullptr;
};

void TestLinkDialogs::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
}

// Every test function gets a folder of its own, named after it. mkpath() also succeeds if the
// folder exists, as for the second row of helpWindowSize().
void TestLinkDialogs::init()
{
    const QString folder = m_sandbox.filePath(QString::fromLatin1(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(folder));
    m_core = std::make_unique<BelegManager>();
    int code = -1;
    StorageManagerSQLite* storage = BelegManager::createStorage(folder, code);
    QVERIFY(storage);
    // The core receives the storage as a plain pointer, and the test does not delete it.
    m_core->openDatabase(storage);
    // "bahn" is in lower case on purpose. The lists are expected as Arzt, bahn, Zoo, while an
    // order by character codes would put "bahn" after "Zoo".
    m_arzt = add(2, QStringLiteral("Arzt"));
    m_bahn = add(2, QStringLiteral("bahn"));
    add(2, QStringLiteral("Zoo"));
    m_receipt = add(3, QStringLiteral("Quittung"));
    // The receipt starts with two of the three persons linked, so a test has both checked and
    // unchecked rows.
    m_receipt->linkAll({ m_arzt, m_bahn }, false);
}

void TestLinkDialogs::cleanup()
{
    m_core.reset();
}

DcDocument* TestLinkDialogs::add(int docType, const QString& name)
{
    DcDocument* document = m_core->docManager()->createDocument(docType);
    // The document is initialised before it gets its name, and has both when the manager takes it
    // over.
    document->initNew();
    document->setName(name);
    m_core->docManager()->addDocument(document);
    return document;
}

// Searches column 2, the name, and returns the cell of the wanted column in that row. The first
// hit wins, so names must be unique. Without a hit the index is invalid, and its check state reads
// as 0, which equals Qt::Unchecked: a missing row looks like an unchecked one.
QModelIndex TestLinkDialogs::rowOf(SelectDocumentsDialog& dialog, const QString& name, int column) const
{
    QAbstractItemModel* model = dialog.table()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 2).data().toString() == name)
            return model->index(row, column);
    }
    return {};
}

// The names in the order of the table's rows, so a comparison checks the sorting as well as the
// content.
QStringList TestLinkDialogs::rowNames(SelectDocumentsDialog& dialog) const
{
    QStringList names;
    QAbstractItemModel* model = dialog.table()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 2).data().toString());
    return names;
}

void TestLinkDialogs::clickName(SelectDocumentsDialog& dialog, const QString& name)
{
    // visualRect() counts in the viewport's coordinates, so the click goes to the viewport and not
    // to the table around it. The row has to be in view, as nothing scrolls to it.
    const QRect rect = dialog.table()->visualRect(rowOf(dialog, name, 2));
    QTest::mouseClick(dialog.table()->viewport(), Qt::LeftButton, {}, rect.center());
}

void TestLinkDialogs::clickBox(SelectDocumentsDialog& dialog, const QString& name)
{
    // The check box of the row, as a click on it writes it.
    QAbstractItemModel* model = dialog.table()->model();
    const QModelIndex box = rowOf(dialog, name, 0);
    // Read before writing, because the new state is the opposite of the current one.
    const bool checked = box.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    QVERIFY(model->setData(box, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
    // The view reports a click after the box has changed. The dialog must not toggle the row again
    // for it: in clicksToggleRowsAndSave() "Zoo" would be checked once more and the save button
    // would stay enabled.
    Q_EMIT dialog.table()->clicked(box);
}

// Goes the whole way of a change: linked persons in, one unchecked, saved, and the receipt linked
// anew.
void TestLinkDialogs::preselectedRowsAndSave()
{
    const QList<DcDocument*> linked = m_receipt->linkedDocumentsOfTypes(BelegManager::personDocTypes());
    SelectDocumentsDialog dialog(
        m_core.get(), m_core->docManager()->viewModel(4), linked, QStringLiteral("Personen"), { 2 }, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Personen auswählen"));
    QCOMPARE(rowNames(dialog), QStringList({ "Arzt", "bahn", "Zoo" }));
    QCOMPARE(rowOf(dialog, QStringLiteral("Arzt"), 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(rowOf(dialog, QStringLiteral("bahn"), 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(rowOf(dialog, QStringLiteral("Zoo"), 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Nothing differs from the preselection yet, so there is nothing to save.
    QVERIFY(!dialog.saveButton()->isEnabled());
    // Only column 0 with the check box and column 2 with the name are shown.
    for (int column = 0; column < dialog.table()->model()->columnCount(); ++column)
        QCOMPARE(dialog.table()->isColumnHidden(column), column != 0 && column != 2);

    clickBox(dialog, QStringLiteral("bahn"));
    QVERIFY(dialog.saveButton()->isEnabled());
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedDocuments(), QList<DcDocument*>({ m_arzt }));

    // The page's side: relink the receipt with the chosen documents.
    m_receipt->unlinkAll(linked, false);
    // The links from before the dialog were removed first, because linking the chosen documents
    // does not take away the others. With Arzt and bahn linked and only Arzt chosen, bahn would
    // otherwise remain.
    m_receipt->linkAll(dialog.selectedDocuments(), false);
    QCOMPARE(m_receipt->linkedDocumentsOfTypes(BelegManager::personDocTypes()), QList<DcDocument*>({ m_arzt }));
}

// A click on a name toggles its row just as a click on its box does.
void TestLinkDialogs::clicksToggleRowsAndSave()
{
    SelectDocumentsDialog dialog(
        m_core.get(), m_core->docManager()->viewModel(4), { m_arzt }, QStringLiteral("Personen"), {}, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickName(dialog, QStringLiteral("Arzt"));
    QCOMPARE(rowOf(dialog, QStringLiteral("Arzt"), 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The selection differs from the preselection now, but it is empty, and an empty selection
    // cannot be saved. "Zoo" below makes it savable, and unchecking "Zoo" takes that away again.
    QVERIFY(!dialog.saveButton()->isEnabled());
    clickName(dialog, QStringLiteral("Zoo"));
    QCOMPARE(rowOf(dialog, QStringLiteral("Zoo"), 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(dialog.saveButton()->isEnabled());
    clickBox(dialog, QStringLiteral("Zoo"));
    QVERIFY(!dialog.saveButton()->isEnabled());
    // No settings pages: no management button and no line under it.
    QVERIFY(dialog.editButton()->isHidden());
    QVERIFY(dialog.editLine()->isHidden());
    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_filter"))->isHidden());
}

// After a cancel the dialog returns the documents it was opened with, although "Zoo" was checked
// in between. A caller that uses the list without looking at the result changes nothing.
void TestLinkDialogs::rejectKeepsThePreselection()
{
    SelectDocumentsDialog dialog(
        m_core.get(), m_core->docManager()->viewModel(4), { m_bahn }, QStringLiteral("Personen"), { 2 }, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickName(dialog, QStringLiteral("Zoo"));
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.selectedDocuments(), QList<DcDocument*>({ m_bahn }));
}

void TestLinkDialogs::managementButton()
{
    SelectDocumentsDialog dialog(
        m_core.get(), m_core->docManager()->viewModel(4), {}, QStringLiteral("Personen"), { 2 }, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.editButton()->isHidden());
    QCOMPARE(dialog.editButton()->text(), QStringLiteral("Personen verwalten"));
    // Stays false if the settings dialog never opens, so the check after the click notices that
    // too.
    bool seen = false;
    // Prepared before the click, because the click returns only when the settings dialog is
    // closed. The handler itself has to close it with accept().
    whenModal<BMSettingsDialog>([&seen](BMSettingsDialog* settings) {
        // The chooser was opened with the single type 2, so the settings show a single page.
        seen = settings->settingsBar()->count() == 1;
        settings->addPersonField()->setText(QStringLiteral("Kino"));
        settings->addPerson();
        settings->accept();
    });
    QTest::mouseClick(dialog.editButton(), Qt::LeftButton);
    QVERIFY(seen);
    // The open chooser takes in the new person without being reopened. "Kino" was added last but
    // stands between "bahn" and "Zoo", so the list is sorted and not in order of creation.
    QCOMPARE(rowNames(dialog), QStringList({ "Arzt", "bahn", "Kino", "Zoo" }));
}

void TestLinkDialogs::buttonsHoldTheirText()
{
    // "Kategorien verwalten" with its icon is wider than the dialog's first size: the dialog grows.
    SelectDocumentsDialog dialog(
        m_core.get(), m_core->docManager()->viewModel(4), {}, QStringLiteral("Kategorien"), { 1 }, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const char* name : { "pushButton_edit", "pushButton_cancel", "pushButton_save" }) {
        auto* button = dialog.findChild<HoverButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        const QMargins margins = button->contentsMargins();
        // The icon and the gap after it take up room only when there is an icon.
        const int icons = button->icon().isNull() ? 0 : button->iconSize().width() + button->spacing();
        // With margins of 8, an icon of 16, spacing of 6 and a text of 120 pixels, the button
        // needs 8 + 22 + 120 + 8 = 158.
        const int needed
            = margins.left() + icons + button->fontMetrics().horizontalAdvance(button->text()) + margins.right();
        QVERIFY2(button->width() >= needed,
            qPrintable(QStringLiteral("%1: %2 < %3").arg(QLatin1String(name)).arg(button->width()).arg(needed)));
    }
}

void TestLinkDialogs::longNamesAreShownWhole()
{
    const QString longName = QStringLiteral("Haushaltsnahe Dienstleistungen und Handwerkerleistungen");
    add(1, longName);
    SelectDocumentsDialog dialog(
        m_core.get(), m_core->docManager()->viewModel(3), {}, QStringLiteral("Kategorien"), { 1 }, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableView* table = dialog.table();
    const QRect cell = table->visualRect(rowOf(dialog, longName, 2));
    // An index that was not found gives an invalid rectangle, so this also fails when the new
    // category is missing from the list.
    QVERIFY(cell.isValid());
    const int text = table->fontMetrics().horizontalAdvance(longName);
    // The cell must be wider than the bare text, since the view keeps a margin around it. A cell
    // of exactly the text's width would shorten the name.
    QVERIFY2(cell.width() > text, qPrintable(QStringLiteral("%1 <= %2").arg(cell.width()).arg(text)));
    // A wide column alone is not enough: its right edge must also lie inside the viewport, or the
    // name could be read only by scrolling.
    QVERIFY(cell.right() < table->viewport()->width());
}

// The sizes follow the zoom: 478 x 1.25 = 597.5, rounded up to 598, and 320 x 1.25 = 400.
void TestLinkDialogs::helpWindowSize_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("size");
    QTest::newRow("100 %") << 100 << QSize(478, 320);
    QTest::newRow("125 %") << 125 << QSize(598, 400);
}

void TestLinkDialogs::helpWindowSize()
{
    QFETCH(int, zoom);
    QFETCH(QSize, size);
    MetricManager::instance()->setZoom(zoom, false);
    // The expected sizes hold only if the scale factor is the zoom alone, such as 1.25 for 125. If
    // the screen contributes to it, the row is skipped.
    const bool plainScreen = qFuzzyCompare(MetricManager::instance()->scaleFactor(), zoom / 100.0);
    // Built while the row's zoom is set. The zoom goes back to 100 right afterwards, before any
    // check can leave the function, because the metric manager is shared by the whole process.
    InfoBelegVerknuepfen help(nullptr);
    MetricManager::instance()->setZoom(100, false);
    if (!plainScreen)
        QSKIP("The screen adds a factor of its own.");
    QCOMPARE(help.windowTitle(), QStringLiteral("Hilfe - Belege verknüpfen"));
    QCOMPARE(help.size(), size);
    QVERIFY(!help.pictureLabel()->pixmap().isNull());
    QVERIFY(help.textLabel()->text().contains(QStringLiteral(" und\n gehen Sie")));
    // exec() blocks until the dialog closes, so the click is queued before it and delivered once
    // its event loop runs.
    QTimer::singleShot(0, help.okButton(), &QAbstractButton::click);
    QCOMPARE(help.exec(), int(QDialog::Accepted));
}

QTEST_MAIN(TestLinkDialogs)
#include "tst_linkdialogs.moc"
