/*
 * Each test builds a layout result by hand, converts it to the Qt-side pages and compares the
 * copies with the source. LayoutedPagesQt is tested for whole results, PageLayoutQt for single
 * pages and PrintableItemBuilder for single items. The data-driven tests pin down how the packed
 * codes of the layout, such as style flags, weight, alignment byte, colour and text encoding, map
 * to Qt values. Some Qt items point back to their source item, so the source page is declared
 * first and outlives the copy.
 */
#include "layoutedpagesqt.h"
#include "pagelayout.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <stdexcept>

using namespace PeQt;

namespace {

// Adds a text with a fixed box and the colour red, as 0x0000FF has red in the lowest byte. weight
// is a code of the layout, not a font weight. The page owns the item; the returned pointer lets a
// test change it before the conversion.
PrintableFontItem* addText(PageLayout& page, const std::string& text, unsigned char flags = 0, int weight = 4)
{
    auto item = std::make_unique<PrintableFontItem>();
    item->setItemRect(PI_Rect { 100, 200, 1100, 600 });
    item->setItemText(text);
    item->setItemColor(0x0000FF);
    item->setItemStyle(PI_ItemStyle { flags, weight });
    return static_cast<PrintableFontItem*>(page.addItem(std::move(item)));
}

// Gives null when the item at this index is not a text. The index has to be within the list.
const PrintableTextItemQt* textAt(const PageLayoutQt& page, int index)
{
    return dynamic_cast<const PrintableTextItemQt*>(page.getItemList().at(index));
}

} // namespace

// The Qt-side copy of a layout result: pages, items and their converted properties.
class TestLayoutedPagesQt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesAppendAndRange();
    void itemKinds();
    void styles_data();
    void styles();
    void alignment_data();
    void alignment();
    void texts_data();
    void texts();
    void colours();
    void pictureNames_data();
    void pictureNames();
    void textDocument();
};

void TestLayoutedPagesQt::pagesAppendAndRange()
{
    LayoutedPages result;
    // Only the middle page is landscape, so a mix-up of the page order would show.
    for (int index = 0; index < 3; ++index)
        result.addPage(std::make_unique<PageLayout>(index == 1 ? PI::Landscape : PI::Portrait));
    result.setForm(true);
    LayoutedPagesQt pages;
    pages.setLayoutedPages(&result, false);
    // A second call appends: 3 + 3 = 6 pages, with the first three unchanged.
    pages.setLayoutedPages(&result, false);
    QCOMPARE(pages.getPageCount(), 6);
    QVERIFY(pages.isForm());
    // Landscape becomes 0 and portrait 1.
    QCOMPARE(int(pages.getPage(1).getOrientation()), 0);
    QCOMPARE(int(pages.getPage(2).getOrientation()), 1);
    // -1 and 6 are the nearest indexes outside the valid range of 0 to 5.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, pages.getPage(-1));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, pages.getPage(6));
    // The macro checks only the type of the exception, so the message is compared separately.
    try {
        pages.getPage(6);
    } catch (const std::runtime_error& error) {
        QCOMPARE(QByteArray(error.what()), QByteArray("LayoutedPagesQt::getPage. Index out of range."));
    }
    // A null result does not append but removes the pages and resets the form flag.
    pages.setLayoutedPages(nullptr, false);
    QCOMPARE(pages.getPageCount(), 0);
    QVERIFY(!pages.isForm());
}

void TestLayoutedPagesQt::itemKinds()
{
    // The arguments after the orientation come back through isExplicitlyEmpty, getEditBoxSource
    // and containsEmbeddedForm at the end of the test.
    PageLayout page(PI::Portrait, true, 4, true);
    addText(page, "Text");
    page.addItem(std::make_unique<PrintableFontItem>(PrintableItem::WebLinkText));
    page.addItem(std::make_unique<PrintableItem>(PrintableItem::Reserved));
    page.addItem(std::make_unique<PrintItemLine>());
    page.addItem(std::make_unique<PrintItemPicture>());
    auto hover = std::make_unique<PrintItemMouseSensi>();
    // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
    // object keeps its address inside the page.
    PrintItemMouseSensi* hoverItem = hover.get();
    page.addItem(std::move(hover));
    auto editable = std::make_unique<PrintItemEditable>();
    // The flag decides the kind of the Qt item: this one becomes type 5, the editable without it
    // type 4.
    editable->setFlag(true);
    PrintItemEditable* editableItem = editable.get();
    page.addItem(std::move(editable));
    page.addItem(std::make_unique<PrintItemEditable>());
    // 42 is not one of the known kinds.
    page.addItem(std::make_unique<PrintableItem>(42));

    const PageLayoutQt pageQt(&page, false, false);
    // Nine items went in. The reserved one and the one of kind 42 have no Qt counterpart and are
    // left out, while the others keep their order.
    QCOMPARE(pageQt.getItemCount(), 7);
    QList<int> types;
    for (const IPrintableItemQt* item : pageQt.getItemList())
        types.append(item->getItemType());
    QCOMPARE(types, QList<int>({ 0, 0, 1, 2, 3, 5, 4 }));
    QVERIFY(!textAt(pageQt, 0)->isWebLink());
    QVERIFY(textAt(pageQt, 1)->isWebLink());
    // The Qt item holds the address of the source item, not a copy, so the source page has to live
    // as long as these pointers are used.
    QCOMPARE(dynamic_cast<const PrintableHoverItemQt*>(pageQt.getItemList().at(4))->getNavigationTarget(), hoverItem);
    QCOMPARE(dynamic_cast<const PrintableTextEditItemQt*>(pageQt.getItemList().at(5))->getItem(), editableItem);
    QVERIFY(pageQt.isExplicitlyEmpty());
    QCOMPARE(pageQt.getEditBoxSource(), 4);
    QVERIFY(pageQt.containsEmbeddedForm());
    QCOMPARE(int(pageQt.getOrientation()), 1);
    // Without a source item the builder returns null.
    QVERIFY(!PrintableItemBuilder::createTextItem(nullptr, false));
}

void TestLayoutedPagesQt::styles_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("weightCode");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("singleLine");
    QTest::addColumn<bool>("clipped");
    QTest::addColumn<int>("weight");
    // 0x0B is 0x01 + 0x02 + 0x08 and switches on italic, underline and single line together; 0x10
    // in the next row is clipping alone.
    QTest::newRow("0x0B") << 0x0B << 4 << true << true << true << false << 400;
    QTest::newRow("0x10") << 0x10 << 4 << false << false << false << true << 400;
    // The codes are not hundreds of the font weight: 2 gives 400, but 3 gives 300 again, and both
    // 8 and 9 end at 900.
    QTest::newRow("weight 1") << 0 << 1 << false << false << false << false << 300;
    QTest::newRow("weight 2") << 0 << 2 << false << false << false << false << 400;
    QTest::newRow("weight 3") << 0 << 3 << false << false << false << false << 300;
    QTest::newRow("weight 7") << 0 << 7 << false << false << false << false << 700;
    QTest::newRow("weight 8") << 0 << 8 << false << false << false << false << 900;
    QTest::newRow("weight 9") << 0 << 9 << false << false << false << false << 900;
}

void TestLayoutedPagesQt::styles()
{
    QFETCH(int, flags);
    QFETCH(int, weightCode);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(bool, singleLine);
    QFETCH(bool, clipped);
    QFETCH(int, weight);
    PageLayout page;
    PrintableFontItem* source = addText(page, "x", static_cast<unsigned char>(flags), weightCode);
    source->setFontName("Courier New");
    // The negative size has to pass through with its sign, unlike the padding set next, which
    // loses it: -40 becomes 40.
    source->setFontSize(-120);
    source->setHorizontalPadding(-40);
    const PageLayoutQt pageQt(&page, false, false);
    const PrintableTextItemQt* text = textAt(pageQt, 0);
    QCOMPARE(text->getFontProperties().italic(), italic);
    QCOMPARE(text->getFontProperties().underline(), underline);
    QCOMPARE(text->getFontProperties().weight(), weight);
    QCOMPARE(text->getFontProperties().family(), QStringLiteral("Courier New"));
    QCOMPARE(text->getFontProperties().size(), -120);
    QCOMPARE(text->getTextItemProperties().isSingleLine(), singleLine);
    QCOMPARE(text->getTextItemProperties().isClipped(), clipped);
    QCOMPARE(text->getTextItemProperties().getHorizontalPadding(), 40);
    // The layout box holds two corners, so the QRect is built from two points and not from a
    // position and a size.
    QCOMPARE(text->getItemRect(), QRect(QPoint(100, 200), QPoint(1100, 600)));
}

void TestLayoutedPagesQt::alignment_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    // The low half of the byte is the horizontal and the high half the vertical alignment: in 0x23
    // the 3 means right and the 2 centred.
    QTest::newRow("0x23") << 0x23 << int(Qt::AlignRight) << int(Qt::AlignVCenter);
    // 0x84 is Qt::AlignCenter, so a horizontally centred text carries the vertical centre flag as
    // well, even though its vertical alignment is bottom.
    QTest::newRow("0x12") << 0x12 << 0x84 << int(Qt::AlignBottom);
    // Decimal alignment has no Qt counterpart here and is mapped to right.
    QTest::newRow("0x08 decimal") << 0x08 << int(Qt::AlignRight) << int(Qt::AlignTop);
    QTest::newRow("0x01") << 0x01 << int(Qt::AlignLeft) << int(Qt::AlignTop);
    // Neither 7 nor 5 is a known code, so both halves fall back to left and top.
    QTest::newRow("0x75") << 0x75 << int(Qt::AlignLeft) << int(Qt::AlignTop);
}

void TestLayoutedPagesQt::alignment()
{
    QFETCH(int, byte);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    PageLayout page;
    addText(page, "x")->setAlignment(static_cast<unsigned char>(byte));
    const PageLayoutQt pageQt(&page, false, false);
    QCOMPARE(int(textAt(pageQt, 0)->getTextItemProperties().getHorizontalAlignment()), horizontal);
    QCOMPARE(int(textAt(pageQt, 0)->getTextItemProperties().getVerticalAlignment()), vertical);
}

void TestLayoutedPagesQt::texts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // A first byte of 0xBF marks the rest as UTF-8 and is not part of the text. The next row has
    // the same two bytes without the marker, which are then read as two characters of code page
    // 1252.
    QTest::newRow("utf-8 marker") << QByteArray("\xBF\xC3\xA4") << QStringLiteral("ä");
    QTest::newRow("code page 1252") << QByteArray("\xC3\xA4") << QStringLiteral("Ã¤");
    QTest::newRow("euro") << QByteArray("\x80 5") << QStringLiteral("€ 5");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("marker only") << QByteArray("\xBF") << QString();
    // The literal is split because a hex escape takes in every hex digit that follows, and "a" is
    // one. The cut-off sequence 0xC3 at the end becomes one replacement character.
    QTest::newRow("invalid utf-8") << QByteArray("\xBF"
                                                 "a\xC3")
                                   << QStringLiteral("a\uFFFD");
}

void TestLayoutedPagesQt::texts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    PageLayout page;
    addText(page, bytes.toStdString());
    const PageLayoutQt pageQt(&page, false, false);
    QCOMPARE(textAt(pageQt, 0)->getItemText(), text);
}

void TestLayoutedPagesQt::colours()
{
    PageLayout page;
    // 0xFFFFFFFF stands for no background, whereas 0x00FF0000 is a real colour, with blue in the
    // third byte.
    addText(page, "a")->setItemBackGroundColor(0xFFFFFFFF);
    addText(page, "b")->setItemBackGroundColor(0x00FF0000);
    // The second argument says that the page belongs to a form, the third that it is meant for the
    // printer.
    const PageLayoutQt screen(&page, true, false);
    QCOMPARE(textAt(screen, 0)->getItemColor(), QColor(255, 0, 0));
    QVERIFY(!textAt(screen, 0)->getTextItemProperties().hasItemBackgroundColor());
    QVERIFY(textAt(screen, 1)->getTextItemProperties().hasItemBackgroundColor());
    QCOMPARE(textAt(screen, 1)->getTextItemProperties().getItemBackgroundColor(), QColor(0, 0, 255, 255));
    // A form laid out for the printer is printed in black; a plain page for the printer is not.
    QCOMPARE(textAt(PageLayoutQt(&page, true, true), 0)->getItemColor(), QColor(0, 0, 0));
    QCOMPARE(textAt(PageLayoutQt(&page, false, true), 0)->getItemColor(), QColor(255, 0, 0));
}

void TestLayoutedPagesQt::pictureNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("form");
    QTest::addColumn<QString>("fileName");
    // The name is put in lower case, and a form picture always refers to a PDF: its suffix is
    // replaced, or added when there is none.
    QTest::newRow("form") << QByteArray("Anlage.PNG") << true << QStringLiteral("anlage.pdf");
    QTest::newRow("plain") << QByteArray("Anlage.PNG") << false << QStringLiteral("anlage.png");
    QTest::newRow("form without suffix") << QByteArray("Mantel") << true << QStringLiteral("mantel.pdf");
}

void TestLayoutedPagesQt::pictureNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, form);
    QFETCH(QString, fileName);
    PrintItemPicture picture;
    picture.setItemText(name.toStdString());
    // Bit 0x01 of the style flags marks a picture as a form picture.
    picture.setItemStyle(PI_ItemStyle { static_cast<unsigned char>(form ? 1 : 0), 4 });
    // The builder returns a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<PrintablePictureItemQt> item(PrintableItemBuilder::createPictureItem(&picture));
    QCOMPARE(item->getFileName(), fileName);
    QCOMPARE(item->isFormPicture(), form);
}

void TestLayoutedPagesQt::textDocument()
{
    PageLayout page;
    // All three kinds of line break occur. "\r\n" counts as one break, so the four words give four
    // blocks and not five.
    PrintableFontItem* source = addText(page, "eins\r\nzwei\rdrei\nvier");
    source->setAlignment(0x23);
    source->setDebugInfo(DebugInfo("a.frs", 12));
    const PageLayoutQt pageQt(&page, false, false);
    const PrintableTextItemQt* text = textAt(pageQt, 0);
    QVERIFY(text->getDebugInterface());
    QCOMPARE(text->getDebugInterface()->getLineNo(), uint16_t(12));
    // With an empty text the document shows the text of the item, in its own font and colour. The
    // caller owns the returned document.
    std::unique_ptr<QTextDocument> document(text->textDocument(QFont(), true, QString(), true, false, nullptr));
    QCOMPARE(document->blockCount(), 4);
    QCOMPARE(document->documentMargin(), 0.0);
    QCOMPARE(document->defaultTextOption().wrapMode(), QTextOption::NoWrap);
    // The block carries the horizontal and the vertical flag of 0x23 together.
    QCOMPARE(document->firstBlock().blockFormat().alignment(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(document->firstBlock().charFormat().foreground().color(), QColor(255, 0, 0));
    QCOMPARE(
        document->firstBlock().charFormat().font().pixelSize(), FontCache::font(text->getFontProperties()).pixelSize());
    // The second document gets a font and a text from the caller, which replace those of the item,
    // and it wraps at words because it is not a single line.
    std::unique_ptr<QTextDocument> other(
        text->textDocument(QFont(QStringLiteral("Courier New")), false, QStringLiteral("x"), false, false, nullptr));
    QCOMPARE(other->toPlainText(), QStringLiteral("x"));
    QCOMPARE(other->defaultTextOption().wrapMode(), QTextOption::WordWrap);
    QCOMPARE(other->firstBlock().charFormat().font().family(), QStringLiteral("Courier New"));
}

QTEST_MAIN(TestLayoutedPagesQt)
#include "tst_layoutedpagesqt.moc"
