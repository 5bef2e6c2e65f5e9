// ctest-labels: widget
#include "centercheckboxdelegate.h"
#include "currencydelegate.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>

namespace {

// Fusion that records what item views ask it to draw.
class RecordingStyle : public QProxyStyle
{
public:
    // The proxy takes ownership of the Fusion style made here, so nothing else has to delete it.
    RecordingStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    { }
    void drawPrimitive(
        PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        // The state and rectangle of the last indicator drawn are kept, so they describe a known
        // call only while the count is 1.
        if (element == PE_IndicatorItemViewItemCheck) {
            ++indicators;
            indicatorState = option->state;
            indicatorRect = option->rect;
        }
        if (element == PE_PanelItemViewItem || element == PE_PanelItemViewRow)
            ++panels;
        // Every request still reaches Fusion after it was noted, so the image holds real pixels
        // that a test can read next to the counters.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(
        ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        // This is the control through which a styled delegate has a whole cell drawn, text and
        // background included; a count of 0 shows that the cell was not drawn that way.
        if (element == CE_ItemViewItem)
            ++items;
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // The style's drawing functions are const, so whatever they record must be mutable.
    mutable int indicators = 0;
    mutable int panels = 0;
    mutable int items = 0;
    mutable QStyle::State indicatorState;
    mutable QRect indicatorRect;
};

// Records what the currency delegate hands to the drawing steps.
class RecordingCurrencyDelegate : public CurrencyDelegate
{
public:
    using CurrencyDelegate::CurrencyDelegate;
    // Notes the final text, alignment and rectangle before passing them on, so a test compares
    // exact values instead of reading glyphs from the image.
    void drawDisplay(
        QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect, const QString& text) const override
    {
        shownText = text;
        alignment = option.displayAlignment;
        displayRect = rect;
        CurrencyDelegate::drawDisplay(painter, option, rect, text);
    }
    void drawCheck(
        QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect, Qt::CheckState state) const override
    {
        // Check marks and decorations share one counter, and it rises on the call itself, even if
        // the rectangle handed over is empty.
        ++otherDrawings;
        CurrencyDelegate::drawCheck(painter, option, rect, state);
    }
    void drawDecoration(
        QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect, const QPixmap& pixmap) const override
    {
        ++otherDrawings;
        CurrencyDelegate::drawDecoration(painter, option, rect, pixmap);
    }

    mutable QString shownText;
    mutable Qt::Alignment alignment;
    mutable QRect displayRect;
    mutable int otherDrawings = 0;
};

// Makes an item with text and a check state, so a delegate that paints too much has text to betray
// it. The flags replace the item's defaults, which leaves it neither selectable nor editable. The
// caller owns the item until a model takes it over.
QStandardItem* checkItem(Qt::CheckState state, Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsUserCheckable)
{
    auto* item = new QStandardItem(QStringLiteral("Text"));
    item->setFlags(flags);
    item->setCheckState(state);
    return item;
}

} // namespace

// Tests the two delegates in two ways. The painting tests call paint() directly on an image and
// look at what a recording style or recording subclass noted; the click tests send mouse events to
// a shown table view and read the result from the model. The size hint is compared with that of a
// plain QItemDelegate.
class TestItemDelegates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void paintsOnlyCentredIndicator_data();
    void paintsOnlyCentredIndicator();
    void clickOnCentredBoxToggles();
    void clickTogglesUnderItemStyleSheet();
    void currencyText_data();
    void currencyText();
    void currencySizeHintIsWider();
};

void TestItemDelegates::initTestCase()
{
    // Views without a style of their own use the application style, so fixing it keeps box sizes
    // and cell layout independent of the desktop the tests run on.
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void TestItemDelegates::paintsOnlyCentredIndicator_data()
{
    QTest::addColumn<int>("checkState");
    // Pairs each check state with the one style flag the indicator must carry. Both travel as int
    // and are cast back in the test.
    QTest::addColumn<int>("stateBit");
    QTest::newRow("unchecked") << int(Qt::Unchecked) << int(QStyle::State_Off);
    QTest::newRow("partially checked") << int(Qt::PartiallyChecked) << int(QStyle::State_NoChange);
    QTest::newRow("checked") << int(Qt::Checked) << int(QStyle::State_On);
}

void TestItemDelegates::paintsOnlyCentredIndicator()
{
    QFETCH(int, checkState);
    QFETCH(int, stateBit);
    // Declared before the widget and so destroyed after it; setStyle() does not take ownership.
    RecordingStyle style;
    QWidget widget;
    widget.setStyle(&style);
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, checkItem(Qt::CheckState(checkState)));

    CenterCheckboxDelegate delegate;
    QStyleOptionViewItem option;
    option.initFrom(&widget);
    // initFrom() does not fill in this pointer. It leads the delegate to the recording style, as
    // the application style is a plain Fusion.
    option.widget = &widget;
    // Set after initFrom(), which would otherwise overwrite it with the widget's own rectangle.
    // The offset of 10, 20 exposes code that assumes the cell starts at the origin.
    option.rect = QRect(10, 20, 120, 30);
    // The cell claims focus and selection so that the checks below can prove that neither is
    // painted.
    option.state |= QStyle::State_HasFocus | QStyle::State_Selected;
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();

    QCOMPARE(style.indicators, 1);
    QVERIFY(style.indicatorState & QStyle::State(stateBit));
    QVERIFY(!(style.indicatorState & QStyle::State_HasFocus));
    // The cell spans x 10 to 129 and y 20 to 49, which puts its centre at 69, 34 in whole pixels.
    // One pixel of tolerance covers the rounding when an odd and an even size are centred on each
    // other.
    QVERIFY(qAbs(style.indicatorRect.center().x() - option.rect.center().x()) <= 1);
    QVERIFY(qAbs(style.indicatorRect.center().y() - option.rect.center().y()) <= 1);
    // Without this limit of 60 pixels, an indicator given the whole cell as its rectangle would
    // pass the centre checks too.
    QVERIFY(style.indicatorRect.width() < option.rect.width() / 2);
    // No text, background or selection.
    QCOMPARE(style.items, 0);
    QCOMPARE(style.panels, 0);
    // Ends two pixels before the indicator so that its edge cannot disturb the comparison. Text or
    // a selection drawn from the left edge would leave a pixel here that is not white.
    const QRect leftOfBox(option.rect.left(), option.rect.top(), style.indicatorRect.left() - option.rect.left() - 2,
        option.rect.height());
    for (int x = leftOfBox.left(); x <= leftOfBox.right(); ++x) {
        for (int y = leftOfBox.top(); y <= leftOfBox.bottom(); ++y)
            QCOMPARE(image.pixelColor(x, y), QColor(Qt::white));
    }
}

void TestItemDelegates::clickOnCentredBoxToggles()
{
    // Starts without columns, as each appendColumn() below adds one: two that can be toggled, one
    // that is enabled but not checkable, and one that is checkable but not enabled.
    QStandardItemModel model(1, 0);
    model.appendColumn({ checkItem(Qt::Unchecked) });
    model.appendColumn({ checkItem(Qt::Unchecked) });
    model.appendColumn({ checkItem(Qt::Unchecked, Qt::ItemIsEnabled) });
    model.appendColumn({ checkItem(Qt::Unchecked, Qt::ItemIsUserCheckable) });
    QTableView view;
    view.setModel(&model);
    CenterCheckboxDelegate delegate;
    view.setItemDelegate(&delegate);
    // Widths of 60 and 240 put the two boxes at clearly different offsets, so a box position
    // remembered from another cell would miss the click.
    view.setColumnWidth(0, 60);
    view.setColumnWidth(1, 240);
    view.setColumnWidth(2, 100);
    view.setColumnWidth(3, 100);
    view.verticalHeader()->setDefaultSectionSize(30);
    // The four columns need 500 pixels, so all the centres lie in the viewport without scrolling.
    view.resize(600, 120);
    view.show();
    // The click positions come from the laid out view, so it must be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto state = [&model](int column) { return model.item(0, column)->checkState(); };
    // visualRect() answers in viewport coordinates, which is why the clicks go to viewport() and
    // not to the view itself.
    auto centre = [&view, &model](int column) { return view.visualRect(model.index(0, column)).center(); };

    // Each cell uses its own geometry, whichever cell was painted last.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(1));
    QCOMPARE(state(1), Qt::Checked);
    // Paints at once instead of through the event loop, so the click on column 0 follows a paint
    // that covered the other cells too.
    view.viewport()->repaint();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(0));
    QCOMPARE(state(0), Qt::Checked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(1));
    QCOMPARE(state(1), Qt::Unchecked);

    // Beside the box, where a plain delegate has its box, and with the right button: no toggle.
    const QRect wide = view.visualRect(model.index(0, 1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(wide.left() + 8, wide.center().y()));
    // The cell is 240 wide, so 30 pixels right of the centre is beyond the box but still well
    // inside the cell.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(wide.center().x() + 30, wide.center().y()));
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, centre(1));
    QCOMPARE(state(1), Qt::Unchecked);

    // Not checkable, or not enabled: no toggle.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(2));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(3));
    QCOMPARE(state(2), Qt::Unchecked);
    QCOMPARE(state(3), Qt::Unchecked);
}

void TestItemDelegates::clickTogglesUnderItemStyleSheet()
{
    // A style sheet that gives the items room moves the box where the base delegate looks for the
    // click; the painted box must still take it.
    QStandardItemModel model(1, 0);
    model.appendColumn({ checkItem(Qt::Unchecked) });
    QTableView view;
    // The padding is set for the items and not for the view, so the cell rectangle stays 200 wide
    // while the style moves the contents in it.
    view.setStyleSheet(QStringLiteral("QTableView::item { padding-left: 40px; }"));
    view.setModel(&model);
    CenterCheckboxDelegate delegate;
    view.setItemDelegate(&delegate);
    view.setColumnWidth(0, 200);
    view.verticalHeader()->setDefaultSectionSize(30);
    view.resize(400, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QPoint centre = view.visualRect(model.index(0, 0)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(model.item(0, 0)->checkState(), Qt::Checked);
    // The second click on the same point shows that the box is also found when it is checked.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(model.item(0, 0)->checkState(), Qt::Unchecked);
}

void TestItemDelegates::currencyText_data()
{
    // The column is a QVariant because the rows differ in type: floating point, integer, text and
    // no value at all.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << QVariant(0.0) << QStringLiteral("0,00 €");
    QTest::newRow("million") << QVariant(1000000) << QStringLiteral("1.000.000,00 €");
    QTest::newRow("fraction") << QVariant(1234.5) << QStringLiteral("1.234,50 €");
    QTest::newRow("negative") << QVariant(-12) << QStringLiteral("-12,00 €");
    // 0.125 is exact in binary and therefore a true tie; rounding half to even would give 0,12.
    QTest::newRow("rounded") << QVariant(0.125) << QStringLiteral("0,13 €");
    // The amount rounds to zero and must lose its minus sign as well.
    QTest::newRow("tiny negative") << QVariant(-0.001) << QStringLiteral("0,00 €");
    // Text is read with a point as decimal separator, although the output uses a comma.
    QTest::newRow("number as text") << QVariant(QStringLiteral("99.5")) << QStringLiteral("99,50 €");
    QTest::newRow("text that is no number") << QVariant(QStringLiteral("abc")) << QStringLiteral("0,00 €");
    QTest::newRow("empty") << QVariant() << QStringLiteral("0,00 €");
}

void TestItemDelegates::currencyText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QStandardItemModel model(1, 1);
    auto* item = new QStandardItem;
    item->setData(value, Qt::DisplayRole);
    // Gives the item a check state that a plain item delegate would draw, so the count of 0 below
    // means something.
    item->setCheckState(Qt::Checked);
    model.setItem(0, 0, item);

    RecordingCurrencyDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 150, 24);
    // Deliberately the opposite corner, so the alignment seen later must come from the delegate.
    option.displayAlignment = Qt::AlignLeft | Qt::AlignTop;
    QImage image(150, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();

    QCOMPARE(delegate.shownText, text);
    QCOMPARE(delegate.alignment, Qt::AlignRight | Qt::AlignVCenter);
    // The text gets the full cell, with no room set aside for the check mark.
    QCOMPARE(delegate.displayRect, option.rect);
    QCOMPARE(delegate.otherDrawings, 0);
}

void TestItemDelegates::currencySizeHintIsWider()
{
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("1234.5")));
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    const QModelIndex index = model.index(0, 0);
    CurrencyDelegate currency;
    QItemDelegate plain;
    const QSize plainSize = plain.sizeHint(option, index);
    // Measured against the plain delegate with the same option, so the test holds for any font: 30
    // pixels more in width, none in height.
    QCOMPARE(currency.sizeHint(option, index), plainSize + QSize(30, 0));
}

QTEST_MAIN(TestItemDelegates)
#include "tst_itemdelegates.moc"
