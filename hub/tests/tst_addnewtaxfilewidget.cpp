// ctest-labels: widget
#include "addnewtaxfilehorizontalwidget.h"
#include "addtaxfilebutton.h"
#include "hoverbutton.h"
#include "picturefixture.h"

#include <QBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// Numbers start at 1: a count of 2 gives the modes "m1" and "m2", named "Modus 1" and "Modus 2".
// The mode doubles as the suffix.
QList<ModeInfo> testModes(int count)
{
    QList<ModeInfo> modes;
    for (int index = 0; index < count; ++index) {
        ModeInfo modeInfo;
        modeInfo.mode = QStringLiteral("m%1").arg(index + 1);
        modeInfo.name = QStringLiteral("Modus %1").arg(index + 1);
        modeInfo.description = QStringLiteral("Beschreibung %1").arg(index + 1);
        modeInfo.suffix = modeInfo.mode;
        modes.append(modeInfo);
    }
    return modes;
}

// The bar as text, item by item: a mode button as its trimmed text, a menu button as its trimmed text
// with the keys of its menu entries in brackets, a spacer as "_".
QString describe(const AddNewTaxFileWidget& widget)
{
    auto* layout = qobject_cast<QBoxLayout*>(widget.layout());
    if (!layout)
        return QStringLiteral("no layout");
    QStringList items;
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem* item = layout->itemAt(index);
        // The spacer is asked for first, because widget() is null for such an item.
        if (item->spacerItem()) {
            items.append(QStringLiteral("_"));
        } else if (auto* button = qobject_cast<AddTaxFileButton*>(item->widget())) {
            items.append(button->text().trimmed());
        } else if (auto* menuButton = qobject_cast<HoverButton*>(item->widget())) {
            QStringList entries;
            if (QMenu* menu = menuButton->menu()) {
                // The entries keep the order of the menu, so a comparison with the text also
                // checks their order.
                for (QAction* action : menu->actions())
                    entries.append(action->text());
            }
            items.append(QStringLiteral("%1[%2]").arg(menuButton->text().trimmed(), entries.join(QLatin1Char(','))));
        } else {
            // An unexpected item shows up in the text and fails the comparison instead of being
            // skipped.
            items.append(QStringLiteral("?"));
        }
    }
    return items.join(QLatin1Char(' '));
}

// Finds the entry by the visible texts of button and entry. The same mode can stand in two menus,
// so the button's text decides which of the two actions is returned.
QAction* menuAction(const AddNewTaxFileWidget& widget, const QString& buttonText, const QString& entry)
{
    for (HoverButton* button : widget.findChildren<HoverButton*>()) {
        if (button->text().trimmed() != buttonText || !button->menu())
            continue;
        for (QAction* action : button->menu()->actions()) {
            if (action->text() == entry)
                return action;
        }
    }
    // Callers check for null before they trigger the action.
    return nullptr;
}

} // namespace

// Checks the bar of buttons for new tax files against lists of generated modes. describe() turns
// the layout into one line of text, which is compared with the expected line; menuAction() fetches
// single menu entries to trigger them. The pictures are loaded once before the first test, and the
// scale goes back to 100 after each test and data row.
class TestAddNewTaxFileWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void laysOutButtonsByModeCount_data();
    void laysOutButtonsByModeCount();
    void reportsTheChosenMode();
    void setModesRebuildsInsteadOfAdding();
    void emptyModeListLeavesOnlyTheMinimumSize();

private:
    TestSandbox m_sandbox;
};

void TestAddNewTaxFileWidget::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    // Loaded before a bar is built: the layout test requires that the menu buttons have a second
    // icon.
    QVERIFY(loadTestPictures(m_sandbox,
        { { QStringLiteral("secondary-chevron-right"), QSize(16, 16), Qt::blue },
            { QStringLiteral("primary-chevron-down"), QSize(16, 16), Qt::white } }));
}

void TestAddNewTaxFileWidget::cleanup()
{
    // The last test sets a scale of 150, which must not reach whatever runs after it.
    QVERIFY(setTestScale(100));
}

void TestAddNewTaxFileWidget::laysOutButtonsByModeCount_data()
{
    QTest::addColumn<bool>("takeover");
    QTest::addColumn<int>("modeCount");
    QTest::addColumn<QString>("expected");

    // A single mode gets no button of its own; it is reached through the two menus.
    QTest::newRow("1 mode") << true << 1 << "Datenübernahme in...[Modus 1] _ Neu anlegen...[Modus 1]";
    QTest::newRow("3 modes") << true << 3
                             << "Datenübernahme in...[Modus 1,Modus 2,Modus 3] Modus 1 _ Modus 2 _ Weitere...[Modus 3]";
    QTest::newRow("4 modes: the fourth in the menu")
        << true << 4
        << "Datenübernahme in...[Modus 1,Modus 2,Modus 3,Modus 4] Modus 1 _ Modus 2 _ Modus 3 _ Weitere...[Modus 4]";
    // The fifth mode takes a button away: four modes have three buttons of their own, five have
    // two, and modes 3 to 5 move to the menu. With the takeover and "Weitere..." that makes four
    // buttons, the value of maxButtons().
    QTest::newRow("5 modes: two own buttons")
        << true << 5
        << "Datenübernahme in...[Modus 1,Modus 2,Modus 3,Modus 4,Modus 5] Modus 1 _ Modus 2 _ "
           "Weitere...[Modus 3,Modus 4,Modus 5]";
    QTest::newRow("without takeover, 4 modes") << false << 4 << "Modus 1 _ Modus 2 _ Modus 3 _ Modus 4";
    // The takeover button's place goes to a mode, so three modes keep their own button before the
    // menu starts.
    QTest::newRow("without takeover, 5 modes")
        << false << 5 << "Modus 1 _ Modus 2 _ Modus 3 _ Weitere...[Modus 4,Modus 5]";
}

void TestAddNewTaxFileWidget::laysOutButtonsByModeCount()
{
    QFETCH(bool, takeover);
    QFETCH(int, modeCount);
    QFETCH(QString, expected);

    AddNewTaxFileWidget widget(0, takeover);
    QCOMPARE(widget.maxButtons(), 4);
    widget.setModes(testModes(modeCount));
    QCOMPARE(describe(widget), expected);

    for (AddTaxFileButton* button : widget.findChildren<AddTaxFileButton*>()) {
        // Four spaces on either side belong to the text itself, which is why the other checks trim
        // it.
        QCOMPARE(button->text(), QStringLiteral("    %1    ").arg(button->text().trimmed()));
        QVERIFY(button->toolTip().startsWith(QStringLiteral("<html>Beschreibung ")));
        QVERIFY(button->toolTip().endsWith(QStringLiteral("</html>")));
    }
    for (HoverButton* button : widget.findChildren<HoverButton*>()) {
        QVERIFY(button->text().startsWith(QStringLiteral("    ")));
        QVERIFY(!button->showMenuIndicator());
        // Type 1 is expected of the takeover button, type 2 of "Neu anlegen..." and "Weitere...".
        QCOMPARE(button->type(), button->text().contains(QStringLiteral("Datenübernahme")) ? 1 : 2);
        QVERIFY(!button->secondIcon().isNull());
        for (QAction* action : button->menu()->actions())
            QVERIFY(action->toolTip().startsWith(QStringLiteral("<html>Beschreibung ")));
    }
}

void TestAddNewTaxFileWidget::reportsTheChosenMode()
{
    AddNewTaxFileHorizontalWidget widget;
    QVERIFY(widget.showDataTakeover());
    QCOMPARE(widget.orientation(), 0);
    widget.setModes(testModes(5));
    QSignalSpy spy(&widget, &AddNewTaxFileWidget::buttonClicked);

    // A menu entry is reported only after the menu has closed, from the event queue.
    QAction* takeover = menuAction(widget, QStringLiteral("Datenübernahme in..."), QStringLiteral("Modus 2"));
    QVERIFY(takeover);
    takeover->trigger();
    // Still nothing right after trigger(): a signal sent directly would be counted here already.
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(1000));
    // A takeover carries the prefix "convert:" before the mode. The entry from "Weitere..." below
    // reports the bare mode, so receivers can tell the two apart.
    QCOMPARE(spy.takeFirst().at(0).toString(), QStringLiteral("convert:m2"));

    QAction* further = menuAction(widget, QStringLiteral("Weitere..."), QStringLiteral("Modus 4"));
    QVERIFY(further);
    further->trigger();
    QVERIFY(spy.wait(1000));
    QCOMPARE(spy.takeFirst().at(0).toString(), QStringLiteral("m4"));

    const QList<AddTaxFileButton*> buttons = widget.findChildren<AddTaxFileButton*>();
    QCOMPARE(buttons.size(), 2);
    // Index 1 is the second button, hence "m2". Unlike a menu entry, a click reports at once, so
    // the count is checked without waiting.
    buttons.at(1)->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toString(), QStringLiteral("m2"));
}

void TestAddNewTaxFileWidget::setModesRebuildsInsteadOfAdding()
{
    AddNewTaxFileHorizontalWidget widget;
    widget.setModes(testModes(5));
    widget.setModes(testModes(3));
    QCOMPARE(describe(widget),
        QStringLiteral("Datenübernahme in...[Modus 1,Modus 2,Modus 3] Modus 1 _ Modus 2 _ Weitere...[Modus 3]"));
    // No event loop runs between setModes() and these counts, so the old buttons and menus must
    // already be gone from the widget's children; a deletion put off until later would fail here.
    QCOMPARE(widget.findChildren<AddTaxFileButton*>().size(), 2);
    QCOMPARE(widget.findChildren<HoverButton*>().size(), 2);
    QCOMPARE(widget.findChildren<QMenu*>().size(), 2);
}

void TestAddNewTaxFileWidget::emptyModeListLeavesOnlyTheMinimumSize()
{
    QVERIFY(setTestScale(150));
    AddNewTaxFileHorizontalWidget widget;
    widget.setModes(testModes(2));
    // Filled first, so that the empty list has something to remove.
    widget.setModes({});
    QCOMPARE(widget.layout()->count(), 0);
    QVERIFY(widget.findChildren<QPushButton*>().isEmpty());
    // Scaled values: divided by 1.5 they are 240 by 40, and the margins below are 4. The bar keeps
    // its room even without buttons.
    QCOMPARE(widget.minimumSize(), QSize(360, 60));
    QCOMPARE(widget.layout()->contentsMargins(), QMargins(0, 6, 0, 6));
}

QTEST_MAIN(TestAddNewTaxFileWidget)
#include "tst_addnewtaxfilewidget.moc"
