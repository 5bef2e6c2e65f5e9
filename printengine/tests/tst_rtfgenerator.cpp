/*
 * Checks the RTF builder on its own, without laying out pages, by reading the text it collects at
 * each stage. Formats and escaped text gather in the content's paragraph, flushParagraph() moves
 * that with the pending tab stops into the body, and finishDocument() joins head, font table,
 * colour table and body. The Generator class owns the content that its base class writes to, so a
 * test can look at both. Font and colour numbers are handed out in order of first use and stay
 * valid until reset().
 */
#include "rtfgenerator.h"

#include <QTest>

#include <string>

namespace {

// Reaches the generator's document text.
class Generator : public RTFGenerator
{
public:
    // The base class is constructed before m_content, so its constructor may keep this address but
    // must not use the object yet.
    Generator()
        : RTFGenerator(&m_content)
    { }
    const std::string& document() const { return text; }
    RTFContent m_content;
};

} // namespace

// The RTF document builder: tables, formats, escaping, paragraphs and the frame.
class TestRtfGenerator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyDocument();
    void tablesInOrder();
    void formatsWrittenOnChange();
    void escaping_data();
    void escaping();
    void paragraphs();
    void resetEmptiesAll();
};

void TestRtfGenerator::emptyDocument()
{
    Generator generator;
    QVERIFY(generator.finishDocument());
    QCOMPARE(generator.document(),
        std::string("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031\n{\\fonttbl\n}\n{\\colortbl \n}\n}"));
}

void TestRtfGenerator::tablesInOrder()
{
    Generator generator;
    QCOMPARE(generator.fontIndex("Courier New"), 0u);
    QCOMPARE(generator.fontIndex("Arial"), 1u);
    QCOMPARE(generator.fontIndex("Courier New"), 0u);
    QCOMPARE(generator.colorIndex(0x00FF8000), 0u);
    QCOMPARE(generator.colorIndex(0x00000000), 1u);
    generator.m_content.body = "BODY";
    generator.finishDocument();
    // The fonts come out sorted by name, which works because each entry carries its number: Arial
    // is \f1 but stands first. RTF finds colours by position, so these must stay in index order.
    // Red is the lowest byte, so 0x00FF8000 becomes red 0, green 128, blue 255.
    QCOMPARE(generator.document(),
        std::string("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031\n{\\fonttbl\n"
                    "{\\f1\\fswiss\\fcharset0 Arial;}\n{\\f0\\fswiss\\fcharset0 Courier New;}\n}\n"
                    "{\\colortbl \n\\red0\\green128\\blue255;\\red0\\green0\\blue0;}\nBODY}"));
}

void TestRtfGenerator::formatsWrittenOnChange()
{
    Generator generator;
    generator.setFont("Arial");
    generator.setFont("Arial");
    generator.setFontSize(15);
    generator.setFontSize(15);
    generator.setColor(0xFF);
    generator.setColor(0xFF);
    QCOMPARE(generator.m_content.paragraph, std::string("\\f0\\fs15\\cf0"));
    RtfTextFormat format { "Arial", 15, true, false, true, 0xFF };
    generator.setFormat(format);
    format.bold = false;
    format.italic = true;
    format.underline = false;
    format.fontSize = -4;
    generator.setFormat(format);
    // The first setFormat() repeats font, size and colour, so only the three switches follow. The
    // space ends the last control word, so that it cannot run into the text.
    QCOMPARE(generator.m_content.paragraph, std::string("\\f0\\fs15\\cf0\\b\\i0\\ul \\fs-4\\b0\\i\\ulnone "));
    // After the reset the current font counts as unknown, so the same font is written again.
    generator.m_content.resetFormat();
    generator.setFont("Arial");
    QCOMPARE(generator.m_content.paragraph.substr(generator.m_content.paragraph.size() - 3), std::string("\\f0"));
}

void TestRtfGenerator::escaping_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("specials") << QByteArray("a\\b{c}d") << QByteArray("a\\\\b\\{c\\}d");
    // A C++ hex escape takes in all hex digits that follow; "r" is none, so the byte ends at E4.
    QTest::newRow("a-umlaut") << QByteArray("M\xE4rz") << QByteArray("M\\'e4rz");
    QTest::newRow("high bytes") << QByteArray("\x80\xFF") << QByteArray("\\'80\\'ff");
    QTest::newRow("line ends kept") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
}

void TestRtfGenerator::escaping()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, escaped);
    Generator generator;
    generator.appendText(text.toStdString());
    QCOMPARE(QByteArray::fromStdString(generator.m_content.paragraph), escaped);
}

void TestRtfGenerator::paragraphs()
{
    Generator generator;
    RTFContent& content = generator.m_content;
    content.addTabStops("\\tx100");
    // With an empty paragraph nothing reaches the body, yet the pending stops are dropped, so
    // "\tx100" does not turn up in the next paragraph.
    content.flushParagraph(false);
    QVERIFY(content.body.empty());
    QVERIFY(content.tabStops.empty());
    content.addTabStops("\\tqr\\tx500");
    content.addTabStops("\\tx900");
    content.paragraph = "Text";
    content.flushParagraph(false);
    QCOMPARE(content.body, std::string("\\pard\\tqr\\tx500\\tx900 Text\\par\n"));
    content.paragraph = "Frame";
    // With true the text is added without "\pard" and "\par", just with a line end.
    content.flushParagraph(true);
    QCOMPARE(content.body, std::string("\\pard\\tqr\\tx500\\tx900 Text\\par\nFrame\n"));
}

void TestRtfGenerator::resetEmptiesAll()
{
    Generator generator;
    generator.setFont("Arial");
    generator.setColor(5);
    generator.m_content.lastSection.paperw = 11905;
    generator.m_content.flushParagraph(false);
    generator.finishDocument();
    generator.reset();
    QVERIFY(generator.document().empty());
    QVERIFY(generator.m_content.body.empty());
    // Here -1 means that nothing has been written yet, so the next page set-up or font cannot pass
    // for unchanged.
    QCOMPARE(generator.m_content.lastSection.paperw, -1);
    QCOMPARE(generator.m_content.currentFont, -1);
    QCOMPARE(generator.fontIndex("Times"), 0u);
    QCOMPARE(generator.colorIndex(7), 0u);
}

QTEST_GUILESS_MAIN(TestRtfGenerator)
#include "tst_rtfgenerator.moc"
