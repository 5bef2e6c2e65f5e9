/*
 * Checks the sizes, line breaks and box splits of a rendering device in layout units of a
 * hundredth of a millimetre. Expected values come from font metrics, from small texts whose
 * positions can be counted by hand, and from a second layout of the whole text as a Qt document.
 * The split tests feed generated paragraphs with mixed line ends through the device and compare
 * the answer with that second layout, or carry the remainder from box to box until the text is
 * used up. Tests that start rendering or count hooks make their own device, because rendering
 * changes how text bytes are read.
 */
#include "directorysymbols.h"
#include "fontcache.h"
#include "printableitemqt.h"
#include "renderingdeviceqt.h"
#include "stringfunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <cstring>
#include <memory>

using namespace PeQt;

namespace {

PrintableFontItem fontItem(const PI_Rect& rect, unsigned char flags = 0)
{
    // Font size 100 and style weight 4 belong together with FontProperties("Arial", 100, 400,
    // false, false), from which the tests take their expected metrics. Changing one side alone
    // makes the width comparisons fail.
    PrintableFontItem item;
    item.setItemRect(rect);
    item.setFontName("Arial");
    item.setFontSize(100);
    item.setItemStyle(PI_ItemStyle { flags, 4 });
    return item;
}

// Height of one line of the test font as the text layout stacks them.
int lineHeight(RenderingDeviceQt& device)
{
    // The height is the distance from the second line to the third, so whatever applies to the top
    // of the first line stays out of it. The box is wide enough that just the two line feeds make
    // lines. If there are not three ranges the answer is 0, which lineBreaks() catches by asking
    // for more than 300.
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, 20000, 1000 });
    std::vector<PI_TextRange> ranges;
    device.computeTextLineBreaks("a\nb\nc", &item, ranges);
    return ranges.size() == 3 ? int(ranges[2].top - ranges[1].top) : 0;
}

// Counts the calls of the hooks.
class RecordingDevice : public RenderingDeviceQt
{
public:
    void beginRenderingSignal() override { ++begins; }
    void orientationChangedSignal(PageLayoutQt::Orientation orientation) override { orientations.append(orientation); }
    void runtimeErrorSignal(QString text, bool fatal) const override
    {
        errors.append(text);
        fatalFlags.append(fatal);
    }
    // The lists keep the order of the calls. Those filled by runtimeErrorSignal are mutable
    // because that hook is const.
    int begins = 0;
    QList<int> orientations;
    mutable QStringList errors;
    mutable QList<bool> fatalFlags;
};

bool isLineEnd(QChar character)
{
    return character == QLatin1Char('\n') || character == QLatin1Char('\r');
}

// Where the text after the paragraph break at position starts ("\r\n" is one break).
int afterBreak(const QString& text, int position)
{
    // The pair has to be tried before the single characters: in "a\r\nb" position 1 gives 3, while
    // taking "\r" alone would give 2 and shift the start of each later block by one. In "a\n\nb"
    // position 1 gives 2, as the second line feed is an empty paragraph of its own. A position at
    // the end of the text, or at some other character, comes back unchanged.
    if (text.mid(position, 2) == QLatin1String("\r\n"))
        return position + 2;
    return position < text.size() && isLineEnd(text.at(position)) ? position + 1 : position;
}

// The split of a text into a box read off the laid-out document of the whole text: the plain way
// that the device's split, which lays out only the paragraphs down to the break, must match.
SplitResult wholeTextSplit(const QTextDocument& document, const QString& text, double boxHeight,
    RenderingDeviceQt::BoxSplitbehaviour behaviour)
{
    // The document's blocks do not contain the line ends, so position counts along in the text
    // itself. In "eins\nzwei\ndrei" the blocks start at 0, 5 and 10. The document must have been
    // laid out at its final width before the call, otherwise its blocks have no lines to read.
    const int textLength = int(text.size());
    int position = 0;
    double fitted = 0;
    double widest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int blockStart = position;
        int fittedInBlock = 0;
        const QTextLayout* layout = block.layout();
        for (int index = 0; index < layout->lineCount(); ++index) {
            const QTextLine line = layout->lineAt(index);
            // A line whose bottom lies exactly on the box's bottom still fits. For
            // "eins\nzwei\ndrei" in a box of two and a half lines the third line is the first to
            // go over, with blockStart 10 and nothing fitted in its block, so the split is 10.
            if (fitted + line.height() > boxHeight) {
                int split = blockStart + fittedInBlock;
                int next = split;
                // At paragraphs the split falls back to the start of the paragraph that overflows,
                // which is 0 for the first one. If the character before that start is no line end,
                // the search goes back to the place after the nearest earlier line end, or to 0.
                if (behaviour == RenderingDeviceQt::SplitAtParagraph) {
                    split = blockStart;
                    if (blockStart > 0 && blockStart <= textLength && !isLineEnd(text.at(blockStart - 1))) {
                        split = 0;
                        for (int back = blockStart - 1; back >= 0; --back) {
                            if (isLineEnd(text.at(back))) {
                                split = back + 1;
                                break;
                            }
                        }
                    }
                    next = blockStart;
                }
                // Line ends at the break belong to neither box. With "eins\n\nzwei" and room for
                // one line, the split is 5 and the next position 6, so the next box starts with
                // "zwei" and not with an empty line.
                while (next < textLength && isLineEnd(text.at(next)))
                    ++next;
                // The size covers the lines that fitted, including those of an overflowing
                // paragraph that a split at paragraphs then moves to the next box. Width and
                // height are cut to whole units, and the device's answer is compared with them
                // exactly.
                return SplitResult(QSize(int(widest), int(fitted)), split, std::min(next, textLength));
            }
            widest = std::max(widest, line.naturalTextWidth());
            fitted += line.height();
            fittedInBlock += line.textLength();
        }
        // The step uses the length of the block's text plus one break, not the sum of the line
        // lengths, so that the next block starts right after "\n", "\r" or "\r\n".
        position = afterBreak(text, position + int(block.text().size()));
    }
    // A next position of 0 says that the whole text fitted, and the split length is then the full
    // length. A caller must look at both values, because a first paragraph that does not fit at
    // paragraphs gives 0 for both.
    return SplitResult(QSize(int(widest), int(fitted)), position, 0);
}

// Paragraphs of 1 to 37 words, numbered, joined by the separators in turn.
QString paragraphs(int count, const QStringList& separators, int overlongEvery = 0)
{
    const QStringList words = QStringLiteral("Werbungskosten für Fahrten zur Arbeitsstätte und Arbeitsmittel sind "
                                             "Aufwendungen zur Erwerbung, Sicherung und Erhaltung der Einnahmen")
                                  .split(QLatin1Char(' '));
    QString text;
    for (int number = 1; number <= count; ++number) {
        QString paragraph = QString::number(number) + QLatin1Char('.');
        // Paragraph 1 gets 7 % 37 + 1 = 8 words, paragraph 5 gets 36 and paragraph 6 gets 6, so
        // short and long paragraphs alternate without random numbers and a failure can be
        // repeated.
        for (int word = 0; word < (number * 7) % 37 + 1; ++word)
            paragraph += QLatin1Char(' ') + words.at((number + word) % words.size());
        // The word repeated twelve times makes 288 letters without a space, so that a narrow box
        // has no word boundary at which to wrap it.
        if (overlongEvery > 0 && number % overlongEvery == 0)
            paragraph += QLatin1Char(' ') + QStringLiteral("Einkommensteuererklärung").repeated(12);
        text += paragraph;
        // No separator follows the last paragraph, which also lets a call for one paragraph pass
        // an empty list: the remainder by the list's size is then not computed. The separator
        // after paragraph 1 is the one at index 1 when there are several, not the first.
        if (number < count)
            text += separators.at(number % separators.size());
    }
    return text;
}

// Numbered paragraphs of one and of several lines in a box 5000 wide, joined in turn by one line
// end and by a run of empty lines; a run of empty lines before and after them when asked.
QString textWithEmptyLines(const QString& lineEnd, int emptyLines, bool leading, bool trailing)
{
    // A paragraph's own line end comes before the run, so two empty lines with line feeds give
    // "\n\n\n" between the paragraphs. As the run is at index 1, it follows the odd-numbered
    // paragraphs and the single line end the even-numbered ones.
    const QString run = lineEnd.repeated(emptyLines);
    return (leading ? run : QString()) + paragraphs(9, { lineEnd, lineEnd + run }) + (trailing ? run : QString());
}

// The caller must have added the columns first, and they must match the flag: a text alone, or a
// text and a behaviour. Three line ends, three lengths of run and two kinds of ends make 18 rows,
// or 36 with both behaviours.
void addEmptyLineRows(bool withBehaviours)
{
    const QList<QPair<const char*, QString>> lineEnds { { "LF", QStringLiteral("\n") },
        { "CR LF", QStringLiteral("\r\n") }, { "CR", QStringLiteral("\r") } };
    const QList<QPair<const char*, QPair<bool, bool>>> ends { { "inside", { false, false } },
        { "leading and trailing", { true, true } } };
    for (const auto& [lineEndName, lineEnd] : lineEnds) {
        for (int emptyLines = 1; emptyLines <= 3; ++emptyLines) {
            for (const auto& [endsName, leadingTrailing] : ends) {
                const QString text
                    = textWithEmptyLines(lineEnd, emptyLines, leadingTrailing.first, leadingTrailing.second);
                if (!withBehaviours) {
                    QTest::addRow("%s, %d empty, %s", lineEndName, emptyLines, endsName) << text;
                    continue;
                }
                QTest::addRow("%s, %d empty, %s, at lines", lineEndName, emptyLines, endsName)
                    << text << int(RenderingDeviceQt::SplitAnyLine);
                QTest::addRow("%s, %d empty, %s, at paragraphs", lineEndName, emptyLines, endsName)
                    << text << int(RenderingDeviceQt::SplitAtParagraph);
            }
        }
    }
}

// The text without one paragraph break at its end.
QString withoutLastBreak(const QString& text)
{
    // Laid out on its own, "eins\n" has an empty second line which the split did not count, so its
    // height would be one line too great. One break alone is taken off: "a\n\n" becomes "a\n",
    // whose empty line did count.
    if (text.endsWith(QLatin1String("\r\n")))
        return text.chopped(2);
    return !text.isEmpty() && isLineEnd(text.back()) ? text.chopped(1) : text;
}

} // namespace

// The rendering device: page, text, font and picture sizes in layout units, line breaks and splits.
class TestRenderingDeviceQt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constants();
    void pageSizes_data();
    void pageSizes();
    void lineBreaks();
    void textSize();
    void splitParagraphs_data();
    void splitParagraphs();
    void splitLongParagraph();
    void splitFitting();
    void splitMatchesWholeTextLayout_data();
    void splitMatchesWholeTextLayout();
    void splitKeepsEveryCharacter_data();
    void splitKeepsEveryCharacter();
    void lineBreaksIndexTheText_data();
    void lineBreaksIndexTheText();
    void fontHeight();
    void pictureSizes();
    void hooks();
    void markedTextsWhileLayoutRuns();

private:
    // Shared by the test methods, so no state may be left in it that changes a later result.
    // constants() calls setScale(3.0) on it, and the tests after that still expect unscaled sizes.
    RenderingDeviceQt m_device;
};

void TestRenderingDeviceQt::constants()
{
    QCOMPARE(m_device.getFactor2Match10umResolution(), 1.0);
    // The scale asked for is not taken over: the answer to 3.0 is still 1.0.
    QCOMPARE(m_device.setScale(3.0), 1.0);
    int size = 0;
    QCOMPARE(QByteArray(m_device.getDefaultProportionalFont(size)), QByteArray("Arial"));
    QCOMPARE(size, 10);
    QCOMPARE(QByteArray(m_device.getDefaultMonoSpaceFont(size)), QByteArray("Courier new"));
    double x = 0;
    double y = 0;
    QVERIFY(m_device.getMinPixelSizeIn10um(x, y));
    QCOMPARE(x, 1.0);
    QCOMPARE(y, 1.0);
    QCOMPARE(m_device.getFontID(nullptr), 0);
    QCOMPARE(RenderingDeviceQt(1).get_isRtf(), 1);
    QCOMPARE(m_device.get_version(), 0);
}

void TestRenderingDeviceQt::pageSizes_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // A4 in hundredths of a millimetre. Value 1 alone turns the page; 2 measures like 0.
    QTest::newRow("0") << 0 << 21000 << 29700;
    QTest::newRow("1") << 1 << 29700 << 21000;
    QTest::newRow("2") << 2 << 21000 << 29700;
}

void TestRenderingDeviceQt::pageSizes()
{
    QFETCH(int, orientation);
    QFETCH(int, width);
    QFETCH(int, height);
    const PI_Point size = m_device.getPageSize(PI::PageOrientation(orientation));
    QCOMPARE(size.x, width);
    QCOMPARE(size.y, height);
}

void TestRenderingDeviceQt::lineBreaks()
{
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, 20000, 1000 });
    // The list starts with one entry so that the count of two below also shows that old ranges are
    // replaced and not added to.
    std::vector<PI_TextRange> ranges { PI_TextRange {} };
    const PI_Point size = m_device.computeTextLineBreaks("ab\ncd", &item, ranges);
    QCOMPARE(ranges.size(), size_t(2));
    const int height = lineHeight(m_device);
    QVERIFY(height > 300);
    QCOMPARE(ranges[0].top, 0);
    QCOMPARE(ranges[0].start, 0);
    QCOMPARE(ranges[0].end, 2);
    QVERIFY(std::abs(ranges[1].top - height) <= 1);
    // The second line's range starts at the line feed, at 2 and not at 3: a break is counted to
    // the line after it. Code that cuts text by these ranges gets "\ncd" here.
    QCOMPARE(ranges[1].start, 2);
    QCOMPARE(ranges[1].end, 5);
    const QFontMetricsF metrics = FontCache::metrics(FontProperties(QStringLiteral("Arial"), 100, 400, false, false));
    // The width is that of the widest line, here "ab". The small tolerances allow for fractions of
    // a unit that are lost when sizes become whole numbers.
    QVERIFY(std::abs(size.x - int(metrics.horizontalAdvance(QStringLiteral("ab")))) <= 2);
    QVERIFY(std::abs(size.y - 2 * height) <= 2);
}

void TestRenderingDeviceQt::textSize()
{
    const QFontMetricsF metrics = FontCache::metrics(FontProperties(QStringLiteral("Arial"), 100, 400, false, false));
    const char* text = "Lohnsteuerbescheinigung 2025";
    const int natural = int(std::ceil(metrics.horizontalAdvance(QString::fromLatin1(text))));
    PrintableFontItem wide = fontItem(PI_Rect { 0, 0, natural + 500, 400 });
    PI_Point size;
    const PI_Point answer = m_device.getTextSize(text, &wide, size);
    // The size is given back twice, as the return value and through the last argument, and both
    // must agree.
    QCOMPARE(answer.x, size.x);
    QVERIFY(std::abs(size.x - natural) <= 2);
    QVERIFY(std::abs(size.y - lineHeight(m_device)) <= 1);
    // Narrower than the text: wrapped to the box, one unit less than its width.
    PrintableFontItem narrow = fontItem(PI_Rect { 0, 0, natural / 2, 400 });
    m_device.getTextSize(text, &narrow, size);
    QCOMPARE(size.x, natural / 2);
    // Half the natural width cannot hold the text on one line, so at least two lines must have
    // been stacked.
    QVERIFY(size.y >= 2 * lineHeight(m_device) - 1);
    // Single-line texts are never wrapped.
    PrintableFontItem single = fontItem(PI_Rect { 0, 0, natural / 2, 400 }, 0x08);
    m_device.getTextSize(text, &single, size);
    QVERIFY(std::abs(size.x - natural) <= 2);
    // With flag 0x10 the box itself is the answer, whatever the text needs. The rectangle runs
    // from corner to corner, so 999 by 299 measures 1000 by 300.
    PrintableFontItem clipped = fontItem(PI_Rect { 0, 0, 999, 299 }, 0x10);
    m_device.getTextSize(text, &clipped, size);
    QCOMPARE(size.x, 1000);
    QCOMPARE(size.y, 300);
}

void TestRenderingDeviceQt::splitParagraphs_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::newRow("any line") << int(PI::BreakAnyLine);
    QTest::newRow("paragraph") << int(PI::BreakAtParagraph);
}

void TestRenderingDeviceQt::splitParagraphs()
{
    QFETCH(int, behaviour);
    const int height = lineHeight(m_device);
    // Two and a half lines of room: the half line keeps rounding from deciding whether the second
    // line fits or the third does.
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, 20000, height * 2 + height / 2 });
    int split = -1;
    int next = -1;
    const PI_Point size
        = m_device.splitText("eins\nzwei\ndrei", &item, PI::E_BoxBreakBehav(behaviour), split, next, nullptr);
    // "eins\n" and "zwei\n" are five characters each, so the second break stays with the first
    // box. The overflow begins at a paragraph's start, which is why both behaviours give the same
    // answer.
    QCOMPARE(split, 10);
    QCOMPARE(next, 10);
    QVERIFY(std::abs(size.y - 2 * height) <= 2);
}

void TestRenderingDeviceQt::splitLongParagraph()
{
    const QFontMetricsF metrics = FontCache::metrics(FontProperties(QStringLiteral("Arial"), 100, 400, false, false));
    const int height = lineHeight(m_device);
    // One word per line: five lines in a box of three.
    const int width = int(metrics.horizontalAdvance(QStringLiteral("wwww"))) + 20;
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, width, height * 3 + height / 2 });
    const char* text = "www xxx yyy zzz vvv";
    int split = -1;
    int next = -1;
    PI_Point size = m_device.splitText(text, &item, PI::BreakAnyLine, split, next, nullptr);
    // Each word takes a line together with the space after it, so three lines are 3 * 4 = 12
    // characters and the next box starts at "zzz".
    QCOMPARE(split, 12);
    QCOMPARE(next, 12);
    QVERIFY(std::abs(size.y - 3 * height) <= 2);
    size = m_device.splitText(text, &item, PI::BreakAtParagraph, split, next, nullptr);
    // The text is a single paragraph that does not fit, so a split at paragraphs takes nothing and
    // advances nothing. The size still reports the three lines that had room; it does not describe
    // the text up to the split.
    QCOMPARE(split, 0);
    QCOMPARE(next, 0);
    QVERIFY(std::abs(size.y - 3 * height) <= 2);
}

void TestRenderingDeviceQt::splitFitting()
{
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, 20000, 5000 });
    int split = -1;
    int next = -1;
    m_device.splitText("ab\ncd", &item, PI::BreakAnyLine, split, next, nullptr);
    QCOMPARE(split, 5);
    // Next position 0 stands for nothing left over, here with all 5 characters placed. An empty
    // text gives 0 as well.
    QCOMPARE(next, 0);
    m_device.splitText("", &item, PI::BreakAnyLine, split, next, nullptr);
    QCOMPARE(next, 0);
}

void TestRenderingDeviceQt::splitMatchesWholeTextLayout_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("alignment");
    const QString plain = paragraphs(80, { QStringLiteral("\n") });
    // Separators such as "\n\r\n" and "\r\r\n" put a lone line end directly before a pair, where
    // counting the pair as two breaks, or joining the wrong characters, would move the positions
    // after it. The text also starts and ends with line ends.
    const QString mixed = QStringLiteral("\n\n")
        + paragraphs(80,
            { QStringLiteral("\n"), QStringLiteral("\n\n"), QStringLiteral("\r\n"), QStringLiteral("\r"),
                QStringLiteral("\n\r\n"), QStringLiteral("\r\r\n"), QStringLiteral("\n\n\n") })
        + QStringLiteral("\n");
    const QString overlong = paragraphs(60, { QStringLiteral("\n") }, 5);
    // The repeats are joined without a line end, so the text stays one paragraph of many lines and
    // a split at paragraphs has no earlier place to go to.
    const QString single = paragraphs(1, {}).repeated(40);
    const QString lineEnds = QStringLiteral("\n").repeated(30) + QStringLiteral("\r\n").repeated(10);
    const QList<QPair<const char*, QString>> texts { { "paragraphs", plain }, { "blank lines, CR LF and CR", mixed },
        { "overlong words", overlong }, { "one long paragraph", single }, { "line ends only", lineEnds },
        { "empty", QString() } };
    for (const auto& [name, text] : texts) {
        for (const int width : { 300, 5000, 17000 })
            QTest::addRow("%s, width %d", name, width) << text << width << 0 << 0;
    }
    QTest::newRow("paragraphs, single line") << plain << 5000 << 0x08 << 0;
    QTest::newRow("mixed, single line") << mixed << 5000 << 0x08 << 0;
    QTest::newRow("paragraphs, centred") << plain << 5000 << 0 << 2;
    QTest::newRow("overlong words, right-aligned bold") << overlong << 5000 << 0 << 3;
    QTest::newRow("paragraphs, no width") << plain << 0 << 0 << 0;
}

// The device lays out a long text only down to its break; the split is that of the whole text's
// document, for breaks after every few lines, at exact line bottoms and past the text's end.
void TestRenderingDeviceQt::splitMatchesWholeTextLayout()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, flags);
    QFETCH(int, alignment);
    // Builds the same item for each height tried. The caller owns what createTextItem returns,
    // hence the unique_ptr. Weight 7 is set for alignment 3 alone, the row that tests bold text.
    auto textItem = [&](int height) {
        PrintableFontItem item = fontItem(PI_Rect { 0, 0, width, height }, flags);
        item.setAlignment(alignment);
        if (alignment == 3)
            item.setItemStyle(PI_ItemStyle { static_cast<unsigned char>(flags), 7 });
        return std::unique_ptr<PrintableTextItemQt>(PrintableItemBuilder::createTextItem(&item, false));
    };
    // An item's rectangle runs from corner to corner: the box is one unit wider and higher.
    const auto reference = textItem(0);
    // Width, flags and alignment do not depend on the height, so one document made from an item of
    // height 0 serves as reference for the whole list of heights.
    const bool singleLine = reference->getTextItemProperties().isSingleLine();
    const std::unique_ptr<QTextDocument> whole(
        reference->textDocument(QFont(), singleLine, text, true, !singleLine, nullptr));
    whole->setTextWidth(reference->getItemRect().width());
    // Asking for the size also makes Qt finish the layout. The line counts and heights read below
    // and in wholeTextSplit depend on that.
    const double wholeHeight = whole->size().height();

    // The steps run from 0 to 30 twenty-fifths of the text's height, so the last five boxes are
    // higher than the text and must report that everything fits.
    QList<int> heights;
    for (int step = 0; step <= 30; ++step)
        heights.append(int(wholeHeight * step / 25));
    // Summed in the same way as the fitted height in wholeTextSplit. For a bottom at 412.3 the
    // item heights are 411 and 412, and the boxes, one unit higher, 412 and 413: the line just
    // misses the first and just fits the second. About a dozen bottoms spread over the text are
    // tried.
    QList<double> bottoms;
    double bottom = 0;
    for (QTextBlock block = whole->begin(); block.isValid(); block = block.next()) {
        for (int index = 0; index < block.layout()->lineCount(); ++index)
            bottoms.append(bottom += block.layout()->lineAt(index).height());
    }
    // Boxes whose bottoms lie just above and at a line's bottom.
    for (qsizetype index = 0; index < bottoms.size(); index += std::max<qsizetype>(1, bottoms.size() / 12))
        heights << int(std::floor(bottoms.at(index))) - 1 << int(std::ceil(bottoms.at(index))) - 1;
    for (const int height : std::as_const(heights)) {
        const auto item = textItem(height);
        for (const auto behaviour : { RenderingDeviceQt::SplitAnyLine, RenderingDeviceQt::SplitAtParagraph }) {
            // The reference gets the height from the item's rectangle, not the number from the
            // list, so that the extra unit is in both calculations.
            const SplitResult expected = wholeTextSplit(*whole, text, item->getItemRect().height(), behaviour);
            const SplitResult split = m_device.splitTextQt(item.get(), behaviour, text);
            const QByteArray where
                = "height " + QByteArray::number(height) + ", behaviour " + QByteArray::number(behaviour);
            QVERIFY2(split.getSplittedTextLen() == expected.getSplittedTextLen(), where);
            QVERIFY2(split.getNextCharPos() == expected.getNextCharPos(), where);
            QVERIFY2(split.getBoundingRect() == expected.getBoundingRect(), where);
        }
    }
}

void TestRenderingDeviceQt::splitKeepsEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("behaviour");
    addEmptyLineRows(true);
}

// A text flows box by box as the print interface takes it: the box holds the text up to the split
// length, the next box the text from the next position, and a box into which no paragraph fits
// is split at lines. Every box holds exactly the
// lines that the split found fitting, only line breaks are left out between two boxes, and no
// word is cut in two.
void TestRenderingDeviceQt::splitKeepsEveryCharacter()
{
    QFETCH(QString, text);
    QFETCH(int, behaviour);
    const int line = lineHeight(m_device);
    // Half a line has room for nothing, which tests the case without progress. The other heights
    // end between two lines. One unit is taken off the height below because the rectangle adds it
    // back, as it makes 5000 of the width 4999.
    for (const double lines : { 0.5, 1.5, 3.3, 6.7 }) {
        PrintableFontItem layoutItem = fontItem(PI_Rect { 0, 0, 4999, int(lines * line) - 1 });
        const std::unique_ptr<PrintableTextItemQt> item(PrintableItemBuilder::createTextItem(&layoutItem, false));
        const QRect box = item->getItemRect();
        // The height of a text laid out in the box.
        const auto heightInBox = [&item, &box](const QString& part) {
            std::unique_ptr<QTextDocument> document(item->textDocument(QFont(), false, part, true, true, nullptr));
            document->setTextWidth(box.width());
            return document->size().height();
        };
        QString rest = text;
        // Counts the characters already passed on, so that a message can tell the place in the
        // whole text; the checks themselves use positions in the remainder.
        qsizetype done = 0;
        for (int boxes = 1; !rest.isEmpty(); ++boxes) {
            const QByteArray where = "box " + QByteArray::number(boxes) + " of height " + QByteArray::number(lines)
                + " lines, at " + QByteArray::number(done);
            // Ends the test if the splits stop making headway, which would otherwise loop for
            // ever.
            QVERIFY2(boxes < 400, where);
            SplitResult split = m_device.splitTextQt(item.get(), RenderingDeviceQt::BoxSplitbehaviour(behaviour), rest);
            // Decided before the second attempt below: if the split at paragraphs gave 0 for both
            // values, this box is filled by lines and must be checked by the rules for lines.
            const bool atParagraph = behaviour == RenderingDeviceQt::SplitAtParagraph
                && (split.getSplittedTextLen() > 0 || split.getNextCharPos() > 0);
            if (split.getSplittedTextLen() <= 0 && split.getNextCharPos() <= 0 && !rest.isEmpty())
                split = m_device.splitTextQt(item.get(), RenderingDeviceQt::SplitAnyLine, rest);
            const int length = split.getSplittedTextLen();
            const int next = split.getNextCharPos();
            // The last box: nothing is left over, and the height reported must be that of the
            // whole remainder laid out in the box.
            if (next == 0 && length >= rest.size()) {
                QVERIFY2(length == rest.size(), where);
                QVERIFY2(std::abs(heightInBox(rest) - split.getBoundingRect().height()) <= 1, where);
                break;
            }
            if (length <= 0 && next <= 0) {
                // Not even one line fits: the rest stays in this box.
                QVERIFY2(lines < 1, where);
                break;
            }
            // The length may be smaller than the next position, as with "eins\n\nzwei" in a box of
            // one line: length 5, next 6. The characters in that gap appear in no box, so they may
            // be nothing but line ends.
            QVERIFY2(length >= 0 && next >= length && next <= rest.size(), where);
            for (qsizetype index = length; index < next; ++index)
                QVERIFY2(isLineEnd(rest.at(index)), where + ": a character is left out");
            // A letter or digit on both sides of the split means that a word was cut. This can be
            // asked because these texts have no overlong words and the box is wide enough for the
            // longest one.
            if (length > 0 && length < rest.size())
                QVERIFY2(!rest.at(length - 1).isLetterOrNumber() || !rest.at(length).isLetterOrNumber(),
                    where + ": a word is cut in two");
            if (atParagraph)
                QVERIFY2(length == 0 || isLineEnd(rest.at(length - 1)), where + ": not at a paragraph");
            // The box holds the lines that fitted; at paragraphs, the paragraphs that fitted as a
            // whole, the next one (and the empty lines before it) not.
            const double partHeight = length == 0 ? 0.0 : heightInBox(withoutLastBreak(rest.left(length)));
            const double fitted = split.getBoundingRect().height();
            // At paragraphs the reported height may be greater than that of the part, since it
            // includes lines of the paragraph that was moved on. So the part is tested from both
            // sides: it must not be higher than reported, and with the next paragraph added it
            // must no longer fit the box.
            if (atParagraph) {
                qsizetype paragraphEnd = next;
                while (paragraphEnd < rest.size() && !isLineEnd(rest.at(paragraphEnd)))
                    ++paragraphEnd;
                QVERIFY2(partHeight <= fitted + 1 && heightInBox(rest.left(paragraphEnd)) > box.height(),
                    where + ": the box holds other paragraphs than those that fitted");
            } else {
                QVERIFY2(
                    std::abs(partHeight - fitted) <= 1, where + ": the box holds other lines than those that fitted");
            }
            rest = rest.mid(next);
            done += next;
        }
    }
}

void TestRenderingDeviceQt::lineBreaksIndexTheText_data()
{
    QTest::addColumn<QString>("text");
    addEmptyLineRows(false);
}

// Each line's range holds the line's text and at most the paragraph break before it, and the
// ranges follow one another: all the text but its line breaks is in exactly one range.
void TestRenderingDeviceQt::lineBreaksIndexTheText()
{
    QFETCH(QString, text);
    for (const int width : { 3000, 9000 }) {
        PrintableFontItem layoutItem = fontItem(PI_Rect { 0, 0, width, 100 });
        const std::unique_ptr<PrintableTextItemQt> item(PrintableItemBuilder::createTextItem(&layoutItem, false));
        const std::unique_ptr<QTextDocument> document(item->textDocument(QFont(), false, text, true, false, nullptr));
        // The plain width is used here and not that of the item's rectangle, which is one unit
        // greater; the lines must wrap at the same places as those of computeTextLineBreaks.
        document->setTextWidth(width);
        // The size is not used; asking for it makes Qt lay the text out, without which the blocks
        // would have no lines.
        document->size();
        QStringList lines;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (int index = 0; index < block.layout()->lineCount(); ++index) {
                const QTextLine line = block.layout()->lineAt(index);
                lines.append(block.text().mid(line.textStart(), line.textLength()));
            }
        }
        std::vector<PI_TextRange> ranges;
        // Code page 1252 has one byte for each character of these texts, so the ranges, which
        // count bytes here, can be used as positions in the QString.
        m_device.computeTextLineBreaks(StringFunctions::toCp1252Bytes(text).constData(), &layoutItem, ranges);
        QCOMPARE(qsizetype(ranges.size()), lines.size());
        // The end of the last range checked. Starting from it, each range may leave a gap of line
        // ends, but may not overlap the one before.
        int covered = 0;
        for (size_t index = 0; index < ranges.size(); ++index) {
            const PI_TextRange& range = ranges[index];
            const QByteArray where = "width " + QByteArray::number(width) + ", line " + QByteArray::number(index);
            QVERIFY2(range.start >= covered && range.end >= range.start && range.end <= text.size(), where);
            for (int position = covered; position < range.start; ++position)
                QVERIFY2(isLineEnd(text.at(position)), where + ": a character is in no line");
            // For "ab\ncd" the second range is 2 to 5, the piece "\ncd" and the line "cd"; what
            // remains is "\n", the one break that may stand before a line. Further breaks belong
            // to the empty lines' own ranges or to a gap.
            QString piece = text.mid(range.start, range.end - range.start);
            const QString lineText = lines.at(qsizetype(index));
            QVERIFY2(piece.endsWith(lineText), where);
            piece.chop(lineText.size());
            QVERIFY2(piece.isEmpty() || piece == QLatin1String("\n") || piece == QLatin1String("\r")
                    || piece == QLatin1String("\r\n"),
                where + ": more than a paragraph break before the line");
            covered = range.end;
        }
        for (qsizetype position = covered; position < text.size(); ++position)
            QVERIFY(isLineEnd(text.at(position)));
    }
}

void TestRenderingDeviceQt::fontHeight()
{
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, 100, 100 });
    const QFontMetricsF metrics = FontCache::metrics(FontProperties(QStringLiteral("Arial"), 100, 400, false, false));
    // Line spacing, rounded up to a whole unit. Without an item the height is 0.
    QCOMPARE(m_device.getFontHeight(&item), int(std::ceil(metrics.height() + metrics.leading())));
    QCOMPARE(m_device.getFontHeight(nullptr), 0);
}

void TestRenderingDeviceQt::pictureSizes()
{
    // Pictures come from "frw" under the application directory of the directory symbols (where the
    // crop rectangles of form pictures lie too), not from the running program's folder.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    // The base directory is global to the process. The guard puts it back even when a failed check
    // leaves the method early, so that later tests do not look in a deleted folder.
    const QString keptBase = DirectorySymbols::applicationDirectory();
    DirectorySymbols::setBaseDirectory(base.path());
    auto restoreBase = qScopeGuard([&keptBase] { DirectorySymbols::setBaseDirectory(keptBase); });
    const QString directory = base.filePath(QStringLiteral("frw"));
    QVERIFY(QDir().mkpath(directory));
    const QString name = QStringLiteral("tst_renderingdevice_%1.png").arg(QCoreApplication::applicationPid());
    QImage image(300, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(image.save(directory + QLatin1Char('/') + name));
    // A second copy beside the picture folder. It makes the escaping names below point to a file
    // that exists, so that a size of 0 shows a refusal and not a missing file.
    QVERIFY(image.save(base.filePath(name)));

    PrintItemPicture picture;
    picture.setItemRect(PI_Rect { 0, 0, 2540, 5080 });
    // The file was saved under a name with small letters, so finding it in capitals needs a lookup
    // that ignores case, also where the file system does not.
    picture.setItemText(name.toUpper().toStdString());
    PI_Point size = m_device.getPictureSize(&picture);
    // The rectangle is 2540 by 5080 units, that is one inch by two. 300 pixels over one inch and
    // 600 over two both make 300: the answer is the resolution at which the picture fills its
    // rectangle, not its size in pixels.
    QCOMPARE(size.x, 300);
    QCOMPARE(size.y, 300);
    // Left and right are equal, so there is no width to divide by, and the size in pixels comes
    // back for both directions.
    picture.setItemRect(PI_Rect { 10, 10, 10, 500 });
    size = m_device.getPictureSize(&picture);
    QCOMPARE(size.x, 300);
    QCOMPARE(size.y, 600);
    picture.setItemText("fehlt.png");
    size = m_device.getPictureSize(&picture);
    QCOMPARE(size.x, 0);
    QCOMPARE(size.y, 0);
    // Names that leave the picture folder are refused, even when the file exists there.
    for (const QString& escaping :
        { QStringLiteral("../") + name, QStringLiteral("..\\") + name, base.filePath(name) }) {
        picture.setItemText(escaping.toStdString());
        size = m_device.getPictureSize(&picture);
        QCOMPARE(size.x, 0);
    }
    // With flag 1 the answer is -1 by -1, although the text still holds the last refused name.
    // Zero stands for a picture that cannot be used, so the two results must be kept apart.
    picture.setItemStyle(PI_ItemStyle { 1, 4 });
    size = m_device.getPictureSize(&picture);
    QCOMPARE(size.x, -1);
    QCOMPARE(size.y, -1);
    // A damaged picture measures as missing.
    QFile damaged(
        directory + QLatin1Char('/') + QStringLiteral("kaputt_%1.png").arg(QCoreApplication::applicationPid()));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The bytes begin with the PNG signature, so the file looks like a picture and fails when it
    // is decoded. It is closed before measuring so that the bytes are on disk.
    damaged.write("\x89PNG\r\n\x1a\nkaputt");
    damaged.close();
    // Flag 1 from the step before has to go, or the answer would be -1 and the damaged file would
    // not be tested.
    picture.setItemStyle(PI_ItemStyle {});
    picture.setItemText(QFileInfo(damaged).fileName().toStdString());
    size = m_device.getPictureSize(&picture);
    damaged.remove();
    QCOMPARE(size.x, 0);
}

void TestRenderingDeviceQt::hooks()
{
    RecordingDevice device;
    device.onBeginRendering();
    device.onOrientationChanged(PI::Landscape);
    device.onOrientationChanged(PI::Portrait);
    // The count is set to 2 before two errors are reported and must still be 2 afterwards:
    // reporting an error does not raise it.
    device.setRuntimeErrorCount(2);
    device.onRuntimeError("Fehler \xE4", IRenderingDevice::ErrorFatal);
    device.onRuntimeError("Hinweis", IRenderingDevice::ErrorWarning);
    QCOMPARE(device.begins, 1);
    // The hook gets the page layout's numbering, in which landscape is 0 and portrait 1.
    QCOMPARE(device.orientations, QList<int>({ 0, 1 }));
    // The byte 0xE4 has to arrive as "ä", so messages are read as code page 1252 even after
    // rendering has begun.
    QCOMPARE(device.errors, QStringList({ QStringLiteral("Fehler ä"), QStringLiteral("Hinweis") }));
    QCOMPARE(device.fatalFlags, QList<bool>({ true, false }));
    QCOMPARE(device.getRuntimeErrorCount(), 2);
}

void TestRenderingDeviceQt::markedTextsWhileLayoutRuns()
{
    // While the data manager lays out, a text may carry UTF-8 after a 0xBF byte; outside a layout
    // (the texts of the RTF export) every text is code page 1252, where 0xBF is "¿".
    RenderingDeviceQt device;
    // Wide and high enough for each of these texts on one line, so the lengths found depend on how
    // the bytes are decoded and not on wrapping. The helpers return -1 when a text does not fit or
    // makes more than one line.
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, 20000, 5000 });
    auto split = [&](const QByteArray& text) {
        int length = -1;
        int next = -1;
        device.splitText(text.constData(), &item, PI::BreakAnyLine, length, next, nullptr);
        return next == 0 ? length : -1;
    };
    auto lineEnd = [&](const QByteArray& text) {
        std::vector<PI_TextRange> ranges;
        device.computeTextLineBreaks(text.constData(), &item, ranges);
        return ranges.size() == 1 ? int(ranges[0].end) : -1;
    };
    auto width = [&](const QByteArray& text) {
        PI_Point size;
        device.getTextSize(text.constData(), &item, size);
        return size.x;
    };
    // Nine bytes and nine characters in code page 1252: the leading 0xBF is the text's own
    // question mark and no marker.
    const QByteArray cp1252("\xBFQu\xE9 tal?");
    const QByteArray cyrillic = "\xBF" + QStringLiteral("Привет мир").toUtf8();
    const QFontMetricsF metrics = FontCache::metrics(FontProperties(QStringLiteral("Arial"), 100, 400, false, false));

    QCOMPARE(split(cp1252), 9);
    QCOMPARE(lineEnd(cp1252), 9);
    // Outside a layout each byte is a character: the marker, two bytes for each of the nine
    // letters and one for the space make 20.
    QCOMPARE(split(cyrillic), int(cyrillic.size()));
    device.onBeginRendering();
    // The same bytes are now ten characters. The marker is not counted, so positions refer to the
    // decoded text.
    QCOMPARE(split(cyrillic), 10);
    QVERIFY(std::abs(width(cyrillic) - metrics.horizontalAdvance(QStringLiteral("Привет мир"))) <= 2);
    // Behind the marker a real "¿" is kept: nine characters, as in the code page 1252 form of the
    // text.
    QCOMPARE(split("\xBF" + QStringLiteral("¿Qué tal?").toUtf8()), 9);
    // The end of rendering must switch the decoding back, or the "¿" of a plain text would be
    // taken for a marker.
    device.onEndRendering();
    QCOMPARE(split(cp1252), 9);
    QVERIFY(std::abs(width(cp1252) - metrics.horizontalAdvance(QStringLiteral("¿Qué tal?"))) <= 2);
}

// Creates the application object before the test object with its device, as Qt needs one for fonts
// and text layout.
QTEST_MAIN(TestRenderingDeviceQt)
#include "tst_renderingdeviceqt.moc"
