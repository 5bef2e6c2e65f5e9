// ctest-labels: widget
#include "btntoolbox.h"
#include "btntoolboxlayout.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>

namespace {

// A page with a known preferred height.
class Page : public QWidget
{
public:
    // Only the size hint carries the height. No minimum size is set, so a layout may still squeeze
    // the page to height 0, which is how the tests recognise a closed page.
    explicit Page(int preferredHeight)
        : m_preferredHeight(preferredHeight)
    { }
    QSize sizeHint() const override { return QSize(80, m_preferredHeight); }

private:
    int m_preferredHeight;
};

// A tool box with three items: headers "Eins", "Zwei", "Drei" and pages of preferred height 50.
struct Fixture
{
    // With show set to false the box gets its items but no window is exposed and exposed stays
    // false. That is enough for tests that look only at indexes and texts, not at geometry.
    explicit Fixture(bool show = true)
    {
        // The height leaves far more than one page's preferred 50 pixels below the headers, so a
        // page that merely got its preferred height fails the check for all free height.
        box.resize(200, 400);
        for (const char* text : { "Eins", "Zwei", "Drei" })
            box.addItem(new QPushButton(QString::fromLatin1(text)), new Page(50));
        if (show) {
            box.show();
            // The result is stored because QVERIFY in here would only leave the constructor, not
            // the calling test. Tests that depend on real geometry check the flag themselves.
            exposed = QTest::qWaitForWindowExposed(&box);
        }
    }

    // The cast is unchecked, so it relies on the box having installed a BtnToolBoxLayout.
    BtnToolBoxLayout* layout() const { return static_cast<BtnToolBoxLayout*>(box.layout()); }
    // The index must be valid, since widget() gives null for others. The value is that of the last
    // layout pass, so call activate() first when a change may still be waiting for the event loop.
    int pageHeight(int index) const { return box.widget(index)->geometry().height(); }

    BtnToolBox box;
    bool exposed = false;
};

} // namespace

// Drives a tool box of headers and pages through clicks, setters and removal, and checks which
// item is open, what is signalled and how the height is shared out. Each test builds its own
// Fixture, so no state passes between tests. Signal spies are created after the fixture, which
// keeps the opening of the first item out of their counts. Heights are read from the pages'
// geometry, where 0 stands for closed.
class TestBtnToolBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstItemOpensAndSwitchingGivesAllFreeHeight();
    void clickingOpenHeaderGoesBack();
    void withoutTogglingHeadersClicksOnlyReport();
    void hidingOpenItemOpensLastVisibleOne();
    void layoutSizesAndSpacer();
    void removeAndInvalidIndexes();
    void removingEarlierItemKeepsOpenPage();
};

void TestBtnToolBox::firstItemOpensAndSwitchingGivesAllFreeHeight()
{
    Fixture fixture;
    QVERIFY(fixture.exposed);
    BtnToolBox& box = fixture.box;
    QCOMPARE(box.count(), 3);
    // Nobody selected an item: the first one added opens by itself.
    QCOMPARE(box.currentIndex(), 0);
    QCOMPARE(box.currentWidget(), box.widget(0));
    QCOMPARE(box.checkedButton(), box.button(0));

    QSignalSpy changed(&box, &BtnToolBox::currentChanged);
    // Checking the header from code must switch the page just as a click does, with one signal
    // that carries the new index.
    box.button(2)->setChecked(true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 2);
    QCOMPARE(box.currentIndex(), 2);

    const int headers = fixture.layout()->headersHeight();
    // No events are processed between the switch and these checks, so the new geometry has to be
    // in place as soon as the switch returns.
    QCOMPARE(fixture.pageHeight(2), box.contentsRect().height() - headers);
    QCOMPARE(fixture.pageHeight(0), 0);
    QCOMPARE(fixture.pageHeight(1), 0);
    // Headers stack without gaps, the open page right below the last one.
    QCOMPARE(box.button(1)->geometry().top(), box.button(0)->geometry().bottom() + 1);
    // QRect::bottom() is the last row inside the rectangle, so the neighbour starts at bottom() +
    // 1.
    QCOMPARE(box.widget(2)->geometry().top(), box.button(2)->geometry().bottom() + 1);

    box.setCurrentWidget(box.widget(1));
    QCOMPARE(box.currentIndex(), 1);
    QCOMPARE(changed.count(), 2);
    // Item 1 is already open, so setting it again must emit nothing and the count stays at 2.
    box.setCurrentIndex(1);
    QCOMPARE(changed.count(), 2);
}

// Follows the box's memory of the previously open item: 0 to 2, back to 0, then to 1, where the
// way back is blocked by hiding item 0.
void TestBtnToolBox::clickingOpenHeaderGoesBack()
{
    Fixture fixture;
    BtnToolBox& box = fixture.box;
    QSignalSpy clicked(&box, &BtnToolBox::headerClicked);

    QTest::mouseClick(box.button(2), Qt::LeftButton);
    QCOMPARE(box.currentIndex(), 2);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 2);

    // The open header takes the box back to the item that was open before.
    QTest::mouseClick(box.button(2), Qt::LeftButton);
    QCOMPARE(box.currentIndex(), 0);
    // Down and checked are separate states of a button, and the header that was left must have
    // lost both.
    QVERIFY(!box.button(2)->isDown());
    QVERIFY(!box.button(2)->isChecked());

    // A previous item that is hidden is not returned to: the open header stays open.
    QTest::mouseClick(box.button(1), Qt::LeftButton);
    QCOMPARE(box.currentIndex(), 1);
    box.setItemVisible(0, false);
    QVERIFY(!box.isItemVisible(0));
    // Item 2 is still visible here, so the unchanged index also shows that no other item is opened
    // in place of the hidden one.
    QTest::mouseClick(box.button(1), Qt::LeftButton);
    QCOMPARE(box.currentIndex(), 1);
}

// With toggling off a click is reported through headerClicked but neither opens a page nor leaves
// the header pressed. Only setCurrentIndex still switches.
void TestBtnToolBox::withoutTogglingHeadersClicksOnlyReport()
{
    Fixture fixture;
    BtnToolBox& box = fixture.box;
    box.setTogglingHeaders(false);
    QVERIFY(!box.togglingHeaders());
    QSignalSpy clicked(&box, &BtnToolBox::headerClicked);
    QSignalSpy changed(&box, &BtnToolBox::currentChanged);

    QTest::mouseClick(box.button(2), Qt::LeftButton);
    // The double click and the release after it count as one click on item 1, which makes two
    // reports together with the click on item 2.
    QTest::mouseDClick(box.button(1), Qt::LeftButton);
    QTest::mouseRelease(box.button(1), Qt::LeftButton);
    QCOMPARE(box.currentIndex(), 0);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!box.button(1)->isDown());
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.at(0).at(0).toInt(), 2);
    QCOMPARE(clicked.at(1).at(0).toInt(), 1);

    // A release outside the header (the press was dragged off it) is no click.
    clicked.clear();
    QTest::mousePress(box.button(2), Qt::LeftButton);
    QTest::mouseRelease(box.button(2), Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(clicked.count(), 0);

    box.setCurrentIndex(2);
    QCOMPARE(box.currentIndex(), 2);
    QCOMPARE(changed.count(), 1);
}

void TestBtnToolBox::hidingOpenItemOpensLastVisibleOne()
{
    Fixture fixture;
    BtnToolBox& box = fixture.box;
    box.setCurrentIndex(2);
    QSignalSpy changed(&box, &BtnToolBox::currentChanged);

    box.setItemVisible(2, false);
    QCOMPARE(box.currentIndex(), 1);
    // The remaining visible items are opened in turn, 0 and then 1, and the last of them stays
    // open. That gives two signals, not one.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toInt(), 0);
    QCOMPARE(changed.at(1).at(0).toInt(), 1);
    QVERIFY(!box.isItemVisible(2));
    QVERIFY(box.isItemVisible(1));

    // Showing the item again does not reopen it; item 1 stays current.
    box.setItemVisible(2, true);
    QVERIFY(box.isItemVisible(2));
    QCOMPARE(box.currentIndex(), 1);
}

void TestBtnToolBox::layoutSizesAndSpacer()
{
    Fixture fixture;
    BtnToolBoxLayout* layout = fixture.layout();
    const int headerHeight = fixture.box.button(0)->sizeHint().height();
    QCOMPARE(layout->headersHeight(), 3 * headerHeight);
    // One page is counted, not three, because at most one is open. It counts with its preferred 50
    // pixels although it sets no minimum of its own.
    QCOMPARE(layout->minimumSize().height(), 50 + 3 * headerHeight);
    QCOMPARE(layout->sizeHint(), layout->minimumSize());

    // Three headers and three pages make 6. The spacer is left out of count() but can be reached
    // at the index count(), here 6; index 7 gives null, and takeAt() does not hand the spacer out.
    QCOMPARE(layout->count(), 6);
    QVERIFY(layout->itemAt(layout->count()) != nullptr);
    QVERIFY(layout->itemAt(layout->count())->spacerItem() != nullptr);
    QCOMPARE(layout->itemAt(layout->count() + 1), nullptr);
    QCOMPARE(layout->itemAt(-1), nullptr);
    QCOMPARE(layout->takeAt(layout->count()), nullptr);

    // An open page that is hidden leaves its height to the spacer.
    fixture.box.widget(0)->hide();
    // Hiding a page only schedules a new layout, so it is run here before the spacer is measured.
    layout->activate();
    QSpacerItem* spacer = layout->itemAt(layout->count())->spacerItem();
    QCOMPARE(spacer->geometry().height(), fixture.box.contentsRect().height() - layout->headersHeight());
}

void TestBtnToolBox::removeAndInvalidIndexes()
{
    Fixture fixture(false);
    BtnToolBox& box = fixture.box;
    QCOMPARE(box.button(3), nullptr);
    QCOMPARE(box.widget(-1), nullptr);
    QVERIFY(!box.isItemVisible(7));
    // The four calls get 5, -2, 9 and 3 with only three items present, 3 being the first index
    // past the end. They must change nothing, as count and current index show below.
    box.setCurrentIndex(5);
    box.setItemVisible(-2, false);
    box.setItemText(9, QStringLiteral("x"));
    box.removeItem(3);
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.currentIndex(), 0);
    QCOMPARE(box.indexOf(nullptr), -1);
    QCOMPARE(box.indexOf(&box), -1);

    box.setItemText(1, QStringLiteral("Neu"));
    QCOMPARE(box.button(1)->text(), QStringLiteral("Neu"));
    // The pointer is kept because the page's index changes from 2 to 1 when item 1 is removed.
    QWidget* lastPage = box.widget(2);
    QCOMPARE(box.indexOf(lastPage), 2);
    box.removeItem(1);
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.indexOf(lastPage), 1);
    QCOMPARE(box.button(1)->text(), QStringLiteral("Drei"));
}

void TestBtnToolBox::removingEarlierItemKeepsOpenPage()
{
    Fixture fixture;
    QVERIFY(fixture.exposed);
    BtnToolBox& box = fixture.box;
    QWidget* secondPage = box.widget(1);
    QWidget* thirdPage = box.widget(2);
    // Opening 1 and then 2 makes item 1 the one to go back to.
    QTest::mouseClick(box.button(1), Qt::LeftButton);
    QTest::mouseClick(box.button(2), Qt::LeftButton);
    QCOMPARE(box.currentIndex(), 2);

    // Both remembered positions have to move down with the removal: the open item from 2 to 1 and
    // the previous one from 1 to 0. Unshifted, they would point past the end or at the wrong page.
    box.removeItem(0);
    box.layout()->activate();
    QCOMPARE(box.currentIndex(), 1);
    QCOMPARE(box.currentWidget(), thirdPage);
    QVERIFY(fixture.pageHeight(1) > 0);
    QCOMPARE(fixture.pageHeight(0), 0);

    // Going back still reaches the item that was open before, now one place further up.
    QTest::mouseClick(box.button(1), Qt::LeftButton);
    QCOMPARE(box.currentWidget(), secondPage);
    box.layout()->activate();
    QVERIFY(fixture.pageHeight(0) > 0);
    QCOMPARE(fixture.pageHeight(1), 0);

    // Removing the open item leaves no page open; checking a header opens one again.
    box.removeItem(0);
    box.layout()->activate();
    QCOMPARE(box.count(), 1);
    // Removing differs from hiding here: the page that is left is not opened in place of the
    // removed one.
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(fixture.pageHeight(0), 0);
    box.setCurrentIndex(0);
    box.layout()->activate();
    QCOMPARE(box.currentWidget(), thirdPage);
    QVERIFY(fixture.pageHeight(0) > 0);
}

// Supplies main() with an application object. The moc file is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBtnToolBox)
#include "tst_btntoolbox.moc"
