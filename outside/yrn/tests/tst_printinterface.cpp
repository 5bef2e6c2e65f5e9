/*
 * Lays out small JSON page descriptions through PrintInterface and checks the pages, texts and
 * errors that come back. A test builds the JSON, writes it to a numbered file in a temporary
 * directory and hands the path, the fake device and optional run-time variables to the interface.
 * It then walks the layout result item by item. The fake device has simple arithmetic in place of
 * font metrics, so page breaks can be worked out by hand, and it records callbacks and error
 * messages. Device, interface and node tree are shared by the tests; init resets the device each
 * time but builds the tree once.
 */
#include "node.h"
#include "nodetable.h"
#include "printinterface.h"
#include "yrnplatform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <string>

namespace {

// A text as the layout passes it: UTF-8 after a leading 0xBF byte, else code page 1252.
QString deviceText(const char* text)
{
    // The cast matters where char is signed: there the byte 0xBF reads as -65 and would not equal
    // 191.
    if (static_cast<unsigned char>(text[0]) == 0xBF)
        return QString::fromUtf8(text + 1);
    // Decoding first means that a character counts once whatever its encoding: "ü" is one byte in
    // code page 1252 and two in UTF-8, but one unit of the QString.
    return YRNPlatform::decode(text);
}

// Measures without fonts: every character is 100 units wide, every line 100 units high.
class FakeDevice : public IRenderingDevice
{
public:
    double getFactor2Match10umResolution() const override { return 1.0; }
    double setScale(double) override { return 1.0; }
    // A4 in hundredths of a millimetre: 210 x 297 mm is 21000 x 29700, and landscape swaps the
    // two.
    PI_Point getPageSize(PI::PageOrientation orientation) const override
    {
        ++pageSizeCalls;
        return orientation == PI::Landscape ? PI_Point { 29700, 21000 } : PI_Point { 21000, 29700 };
    }
    // The size goes out twice, through the reference and as the return value. "Fuß" measures 300 x
    // 100. Line breaks in the text are not looked at, so the height stays that of one line.
    PI_Point getTextSize(const char* text, PrintableFontItem*, PI_Point& size) const override
    {
        size = PI_Point { int(deviceText(text).size()) * 100, 100 };
        return size;
    }
    PI_Point computeTextLineBreaks(const char*, PrintableFontItem*, std::vector<PI_TextRange>&) override { return {}; }
    void setRenderingMode(RenderingMode) override { }
    // Decides how much of the text goes into the item's box, by area alone and without regard to
    // words or paragraphs. A box of 500 x 200 holds 5 * 2 = 10 characters: of 25 it takes 10 and
    // names 10 as the next position, and the last 5 give splitLength 5 and nextPosition 0.
    PI_Point splitText(const char* text, PrintableFontItem* item, PI::E_BoxBreakBehav, int& splitLength,
        int& nextPosition, SplitBehaviour*) const override
    {
        const PI_Rect rect = item->getItemRect();
        // Each side is rounded down before multiplying, so a box under 100 units wide or high has
        // capacity 0. A box of 50 x 50 is such a case, used by boxTooSmallEnds.
        const int capacity = ((rect.x2 - rect.x1) / 100) * ((rect.y2 - rect.y1) / 100);
        const int length = int(deviceText(text).size());
        splitLength = std::min(capacity, length);
        // Zero means that no text remains. It also results when nothing fitted at all, so only
        // splitLength tells the two cases apart.
        nextPosition = splitLength < length ? splitLength : 0;
        return PI_Point { rect.x2 - rect.x1, rect.y2 - rect.y1 };
    }
    // Not the 100 units of a measured line, so a box height taken from here can be recognised:
    // itemKinds expects y2 to be 123 for the item with "fit": "line".
    int getFontHeight(PrintableFontItem*) const override { return 123; }
    int getFontID(PrintableFontItem*) const override { return 0; }
    const char* getDefaultProportionalFont(int& size) const override
    {
        size = 10;
        return "Arial";
    }
    const char* getDefaultMonoSpaceFont(int& size) const override
    {
        size = 10;
        return "Courier new";
    }
    // Only "da.png" has a size. Any other name gives a zero point, which the layout reports as a
    // picture not found; itemKinds relies on that.
    PI_Point getPictureSize(PrintableItem* item) const override
    {
        return std::string(item->getItemText()) == "da.png" ? PI_Point { 10, 10 } : PI_Point {};
    }
    bool getMinPixelSizeIn10um(double& x, double& y) const override
    {
        x = y = 1.0;
        return true;
    }
    void onBeginRendering() override { ++begins; }
    void onEndRendering() override { ++ends; }
    // Collects the messages in order of arrival, so that tests can compare both their number and
    // their wording. The vector is mutable because this callback is const.
    void onRuntimeError(const char* text, E_ErrorType) const override { errors.push_back(text); }
    void onOrientationChanged(PI::PageOrientation orientation) override { orientations.push_back(orientation); }
    // Stays 0 however many messages have been collected; tests look at the errors vector instead.
    int getRuntimeErrorCount() const override { return 0; }
    void setRuntimeErrorCount(int) override { }

    mutable int pageSizeCalls = 0;
    int begins = 0;
    int ends = 0;
    mutable std::vector<std::string> errors;
    // Holds one entry per callback, so a test sees how often the orientation was reported as well
    // as its value.
    std::vector<int> orientations;
};

// Builds one page object from comma-separated item objects. The extra text is pasted in front of
// "items" as it stands, so it must end with a comma, or the JSON is broken.
QByteArray page(const QByteArray& items, const QByteArray& extra = QByteArray())
{
    return "{" + extra + "\"items\": [" + items + "]}";
}

// Wraps comma-separated page objects into a whole description. The form flag is written out even
// when false; tests that need a file without it build their JSON themselves.
QByteArray description(const QByteArray& pages, bool form = false)
{
    return QByteArray("{\"form\": ") + (form ? "true" : "false") + ", \"pages\": [" + pages + "]}";
}

// Turns an item's stored bytes back into a QString by the same rule as deviceText, so expected
// values can be written as plain Unicode whichever encoding the layout chose.
QString textOf(const PrintableItem* item)
{
    const std::string text = item->getItemText();
    if (!text.empty() && text[0] == '\xBF')
        return QString::fromUtf8(text.substr(1));
    return YRNPlatform::decode(text);
}

} // namespace

// The print interface stand-in: our description format, placeholders, flowing text and errors.
class TestPrintInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void badDescriptions_data();
    void badDescriptions();
    void missingFile();
    void rewrittenDescriptionIsReadAnew_data();
    void rewrittenDescriptionIsReadAnew();
    void itemKinds();
    void placeholders_data();
    void placeholders();
    void flowingTextAndPageNumbers();
    void pageRangeAndAppending();
    void boxTooSmallEnds();
    void longFlowingText();
    void flowingTextInAnyScript_data();
    void flowingTextInAnyScript();

private:
    QString write(const QByteArray& content);
    bool layoutOne(const QByteArray& content, PrintInterface::RunTimeVars* vars = nullptr, int offset = 0);

    // Removed with its files when the test object is destroyed, so descriptions written by earlier
    // tests stay on disk until the end of the run.
    QTemporaryDir m_directory;
    FakeDevice m_device;
    // One interface serves the whole run, so the pages of one call are still there at the next
    // unless that call replaces them.
    PrintInterface m_interface;
    Node m_root { "root" };
    // Gives each written description a path of its own (d1.frb, d2.frb and so on). A path is read
    // with changed content only where a test rewrites the file itself.
    int m_fileCounter = 0;
};

// Returns the path, or a null string when opening or writing fails. The QFile is closed and
// flushed as it goes out of scope, so the content is on disk before the caller uses the path.
QString TestPrintInterface::write(const QByteArray& content)
{
    const QString path = m_directory.filePath(QStringLiteral("d%1.frb").arg(++m_fileCounter));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// Lays out a description from a new file: true replaces earlier pages, 1 and -1 select the first
// page to the last, and offset is added to the page numbers. If the write failed, the path is
// empty and the layout returns false.
bool TestPrintInterface::layoutOne(const QByteArray& content, PrintInterface::RunTimeVars* vars, int offset)
{
    const std::string path = YRNPlatform::encode(write(content));
    return m_interface.displayPrintPage(path.c_str(), &m_device, vars, true, 1, -1, offset);
}

// Qt Test calls this before every test function and, for data-driven ones, before every row.
void TestPrintInterface::init()
{
    // Assigning a fresh device clears the counters and error lists but keeps the object's address.
    // Without it, checks such as errors.size() == 1 would count messages of earlier tests.
    m_device = FakeDevice();
    // The tree outlives the single test, so it is filled only while empty; filling it again would
    // add a second "Person" and "Partner".
    if (m_root.childCount() == 0) {
        m_interface.setRootNode(&m_root);
        Node* person = m_root.addChild(std::make_unique<Node>("Person"));
        // Node values are code page 1252 bytes: 0xFC is "ü". The escape ends before the "l", which
        // is no hex digit.
        person->addValue("Name", DataType::String, DataType("M\xFCller"));
        // The value is itself the name of another value, which the nested placeholder
        // {Person/{Person/Wahl}} needs.
        person->addValue("Wahl", DataType::String, DataType("Name"));
        auto children = std::make_unique<NodeTable>(
            "Kinder", std::vector<NodeTable::Column> { { "Vorname", DataType::String, 0, true } });
        // The raw pointer is taken before ownership moves to the root; after the move, children is
        // null.
        NodeTable* table = children.get();
        m_root.addChild(std::move(children));
        table->create(1);
        // Rows count from 1. With a single row, the path Kinder/1/Vorname resolves and
        // Kinder/9/Vorname is out of range.
        table->getRow(1)->set(DataType("Lena"), "Vorname");
        Node* partner = m_root.addChild(std::make_unique<Node>("Partner"));
        partner->addValue("Name", DataType::String, DataType("Schmidt"));
    }
}

void TestPrintInterface::badDescriptions_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    // White space alone is reported as an empty file, not as a syntax error.
    QTest::newRow("empty") << QByteArray("  \n") << "Die Datei ist leer";
    QTest::newRow("truncated") << QByteArray("{\"pages\": [{\"items\": [") << "Syntaxfehler";
    QTest::newRow("not json") << QByteArray("pages: 1") << "Syntaxfehler";
    // Valid JSON is not enough: an object without "pages" and a top-level array both give the
    // message about the missing page description.
    QTest::newRow("no pages") << QByteArray("{\"form\": true}") << "Keine Seitenbeschreibung";
    QTest::newRow("array") << QByteArray("[1, 2]") << "Keine Seitenbeschreibung";
    // Page and element are counted from 1 in the message, although both are at index 0 in their
    // arrays.
    QTest::newRow("unknown type") << description(page("{\"type\": \"sound\", \"rect\": [0,0,1,1]}"))
                                  << "Unbekannter Elementtyp \"sound\" (Seite 1, Element 1)";
    QTest::newRow("negative rect") << description(page("{\"type\": \"text\", \"rect\": [-5,0,100,100]}"))
                                   << "Ungültiges Rechteck";
    // 1e12 is a valid JSON number but exceeds a 32-bit int, so it has to be rejected before it is
    // converted to a coordinate.
    QTest::newRow("huge rect") << description(page("{\"type\": \"line\", \"rect\": [0,0,1e12,100]}"))
                               << "Ungültiges Rechteck";
    // The right edge 100 lies left of the left edge 500, which would make a width of -400.
    QTest::newRow("inverted rect") << description(page("{\"type\": \"line\", \"rect\": [500,0,100,100]}"))
                                   << "Ungültiges Rechteck";
    QTest::newRow("missing rect") << description(page("{\"type\": \"hover\"}")) << "Ungültiges Rechteck";
    QTest::newRow("bad colour") << description(page("{\"type\": \"line\", \"rect\": [0,0,1,1], \"color\": \"red\"}"))
                                << "Ungültige Farbe";
    // Only one text on a page may run on to further pages, so a second "flow" is refused even
    // though each item is valid by itself.
    QTest::newRow("two flows") << description(page("{\"type\": \"text\", \"rect\": [0,0,1,1], \"flow\": true},"
                                                   "{\"type\": \"text\", \"rect\": [0,0,1,1], \"flow\": true}"))
                               << "Mehr als ein fließendes Textfeld";
}

void TestPrintInterface::badDescriptions()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    // A good layout comes first, so that there is a page which the failing call could wrongly
    // discard.
    QVERIFY(layoutOne(description(page("{\"type\": \"text\", \"rect\": [0,0,100,100], \"text\": \"alt\"}"))));
    QVERIFY(!layoutOne(content));
    // The interface reports errors in code page 1252; they are decoded before the comparison
    // because several expected texts contain umlauts.
    QVERIFY2(YRNPlatform::decode(m_interface.getLastError()).contains(error), m_interface.getLastError().c_str());
    // The pages of the last good call stay.
    QCOMPARE(m_interface.getLayoutResult()->getPageCount(), 1);
}

// Both entry points have to refuse a path that does not exist. displayPrintPage must also return
// false for an empty and for a null path, instead of reading through the pointer.
void TestPrintInterface::missingFile()
{
    QVERIFY(!m_interface.displayPrintPage("/nirgends/Anlage.frb", &m_device, nullptr, true, 1, -1, 0));
    QCOMPARE(m_interface.getLastError(), std::string("Datei nicht gefunden: /nirgends/Anlage.frb"));
    QVERIFY(!m_interface.displayPrintPage("", &m_device, nullptr, true, 1, -1, 0));
    QVERIFY(!m_interface.displayPrintPage(nullptr, &m_device, nullptr, true, 1, -1, 0));
    PrintInterface::RenderFileInfo info;
    info.fileName = "/nirgends/Anlage.frb";
    info.device = &m_device;
    QVERIFY(!m_interface.renderFile(info));
}

void TestPrintInterface::rewrittenDescriptionIsReadAnew_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("same bytes") << description(page("{\"type\": \"text\", \"rect\": [0,0,100,100], \"text\": \"alt\"}"))
                                << "alt" << QString();
    // Written again at once in place: same size, and most likely the same modification time.
    QTest::newRow("same size") << description(page("{\"type\": \"text\", \"rect\": [0,0,100,100], \"text\": \"neu\"}"))
                               << "neu" << QString();
    // The earlier pages must not be passed off as a success here: once the file is broken, the
    // call has to fail although the same path was laid out twice before.
    QTest::newRow("broken") << QByteArray("{\"pages\": [") << QString() << "Syntaxfehler";
}

void TestPrintInterface::rewrittenDescriptionIsReadAnew()
{
    QFETCH(QByteArray, second);
    QFETCH(QString, text);
    QFETCH(QString, error);
    const QString path = write(description(page("{\"type\": \"text\", \"rect\": [0,0,100,100], \"text\": \"alt\"}")));
    const std::string encoded = YRNPlatform::encode(path);
    // The second round lays out the unchanged file again, so the path is already known to the
    // interface when the content changes.
    for (int run = 0; run < 2; ++run) {
        QVERIFY(m_interface.displayPrintPage(encoded.c_str(), &m_device, nullptr, true, 1, -1, 0));
        QCOMPARE(textOf(m_interface.getLayoutResult()->getPage(0)->firstItem()), QStringLiteral("alt"));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(second), second.size());
    // Closing flushes the buffered bytes; without it the interface could still read an empty or
    // partial file.
    file.close();
    const bool laidOut = m_interface.displayPrintPage(encoded.c_str(), &m_device, nullptr, true, 1, -1, 0);
    // A row with an error text expects the call to fail, the others expect it to succeed with the
    // new text.
    if (error.isEmpty()) {
        QVERIFY2(laidOut, m_interface.getLastError().c_str());
        QCOMPARE(textOf(m_interface.getLayoutResult()->getPage(0)->firstItem()), text);
    } else {
        QVERIFY(!laidOut);
        QVERIFY2(YRNPlatform::decode(m_interface.getLastError()).contains(error), m_interface.getLastError().c_str());
    }
}

// Lays out one page with an item of each kind and reads it back in the order of the description.
// nextItem moves a cursor that firstItem resets, so the blocks below depend on their order:
// inserting an item in the JSON shifts every later check.
void TestPrintInterface::itemKinds()
{
    const QByteArray items = "{\"type\": \"text\", \"rect\": [100,200,3000,400], \"text\": \"Grüße €\", \"font\": "
                             "\"Courier New\", \"size\": 120, \"weight\": 7, \"italic\": true, \"clipped\": true, "
                             "\"align\": \"right\", \"valign\": \"center\", \"color\": \"#102030\", \"background\": "
                             "\"#FF0000\", \"padding\": -20, \"decimalOffset\": 30, \"rotation\": 90, \"link\": true,"
                             "\"debug\": {\"source\": \"anlage.frs\", \"line\": 42, \"stack\": [{\"text\": \"Kopf\", "
                             "\"source\": \"kopf.frs\", \"line\": 7}]}},"
                             "{\"type\": \"weblink\", \"rect\": [0,0,10,10], \"text\": \"Ελλάδα\", \"fit\": \"line\"},"
                             "{\"type\": \"line\", \"rect\": [0,500,1000,520], \"lines\": 2, \"thickness\": 5},"
                             "{\"type\": \"picture\", \"rect\": [0,0,21000,29700], \"file\": \"Anlage.PNG\", "
                             "\"formPicture\": true},"
                             "{\"type\": \"hover\", \"rect\": [1,2,3,4], \"target\": \"Zeile 5\"},"
                             "{\"type\": \"editable\", \"rect\": [1,2,3,4], \"key\": \"IBAN\", \"checkBox\": true, "
                             "\"pixelSize\": 300, \"flag\": true}";
    QVERIFY(layoutOne(description(page(items,
                                      "\"orientation\": \"landscape\", \"editTable\": 3, "
                                      "\"explicitlyEmpty\": true, \"embeddedForm\": true,"),
        true)));
    LayoutedPages* result = m_interface.getLayoutResult();
    QVERIFY(result->isForm());
    QCOMPARE(result->getPageCount(), 1);
    PageLayout* pageLayout = result->getPage(0);
    QVERIFY(!result->getPage(1));
    QCOMPARE(pageLayout->getOrientation(), PI::Landscape);
    QCOMPARE(pageLayout->getEditBoxSource(), 3);
    QVERIFY(pageLayout->isExplicitlyEmpty());
    QVERIFY(pageLayout->getEmbeddedForm()->isEmbedded());
    QCOMPARE(m_device.orientations, std::vector<int> { PI::Landscape });
    QCOMPARE(m_device.begins, 1);
    QCOMPARE(m_device.ends, 1);

    auto* text = dynamic_cast<PrintableFontItem*>(pageLayout->firstItem());
    QVERIFY(text);
    QCOMPARE(text->getItemType(), 0);
    // All of "Grüße €" exists in code page 1252, with the euro sign at 0x80, so no 0xBF is put in
    // front. The literal is split after \xDF because the following "e" is a hex digit and would
    // become part of the escape.
    QCOMPARE(std::string(text->getItemText()),
        std::string("Gr\xFC\xDF"
                    "e \x80"));
    QCOMPARE(std::string(text->getFontName()), std::string("Courier New"));
    QCOMPARE(text->getFontSize(), int16_t(120));
    QCOMPARE(text->getItemStyle().flags, static_cast<unsigned char>(0x11));
    QCOMPARE(text->getItemStyle().weight, 7);
    QCOMPARE(text->getAlignment(), static_cast<unsigned char>(0x23));
    // Colours are stored with red in the lowest byte: "#102030" has red 10, green 20 and blue 30
    // and becomes 0x302010. In the same way pure red, "#FF0000", becomes 0x0000FF.
    QCOMPARE(text->getItemColor(), 0x302010u);
    QCOMPARE(text->getItemBackGroundColor(), 0x0000FFu);
    QCOMPARE(text->getHorizontalPadding(), -20);
    QCOMPARE(text->getDecimalOffset(), 30);
    QCOMPARE(text->getRotation(), 90);
    QVERIFY(text->isSensiHyperlink());
    QVERIFY(text->getDebugInterface());
    QCOMPARE(std::string(text->getDebugInterface()->getFileName()), std::string("anlage.frs"));
    QCOMPARE(text->getDebugInterface()->getLineNo(), uint16_t(42));
    QCOMPARE(text->getDebugInterface()->getStackTrace().size(), size_t(1));
    QCOMPARE(text->getDebugInterface()->getStackTrace()[0].line, 7);

    auto* link = dynamic_cast<PrintableFontItem*>(pageLayout->nextItem());
    QCOMPARE(link->getItemType(), 6);
    // Greek letters have no place in code page 1252, so this text is stored as UTF-8 behind the
    // marker byte.
    QCOMPARE(link->getItemText()[0], '\xBF');
    QCOMPARE(textOf(link), QStringLiteral("Ελλάδα"));
    // "fit": "line" replaces the described bottom edge of 10 by the top edge 0 plus the font
    // height 123.
    QCOMPARE(link->getItemRect().y2, 123);
    // The debug information belongs to the item that carries a "debug" object; an item without one
    // returns null.
    QVERIFY(!link->getDebugInterface());

    auto* line = dynamic_cast<PrintItemLine*>(pageLayout->nextItem());
    QCOMPARE(line->getLinesCount(), 2);
    QCOMPARE(line->getLineThickness(), 5);
    auto* picture = dynamic_cast<PrintItemPicture*>(pageLayout->nextItem());
    QCOMPARE(std::string(picture->getFileName()), std::string("Anlage.PNG"));
    QVERIFY(picture->getItemStyle().flags != 0);
    // The fake device knows no "Anlage.PNG". That costs one error message but neither the item nor
    // the layout: the picture is still on the page, and the call returned true.
    QCOMPARE(m_device.errors.size(), size_t(1));
    QCOMPARE(m_device.errors[0], std::string("Bild nicht gefunden: Anlage.PNG"));
    auto* hover = dynamic_cast<PrintItemMouseSensi*>(pageLayout->nextItem());
    QCOMPARE(hover->getTarget(), std::string("Zeile 5"));
    auto* editable = dynamic_cast<PrintItemEditable*>(pageLayout->nextItem());
    QCOMPARE(std::string(editable->getItemText()), std::string("IBAN"));
    QVERIFY(editable->isCheckBox());
    QVERIFY(editable->queryFlag());
    QCOMPARE(editable->getPixelSize(), 300);
    // Null marks the end of the items, so this also shows that nothing extra was added to the
    // page.
    QVERIFY(!pageLayout->nextItem());
    QCOMPARE(std::string(PrintItemEditable::getColumnName(PrintItemEditable::ValueColumn)), std::string("Wert"));
}

void TestPrintInterface::placeholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("errors");
    QTest::newRow("root path") << "Name: {Person/Name}"
                               << ""
                               << "Name: Müller" << 0;
    // Paths are tried from the context node first: "Partner" has a "Name" of its own, so the
    // result is "Schmidt".
    QTest::newRow("context first") << "{Name}"
                                   << "Partner"
                                   << "Schmidt" << 0;
    // "Partner" has no "Person" below it, so the search goes on from the root and finds "Müller".
    QTest::newRow("root after context") << "{Person/Name}"
                                        << "Partner"
                                        << "Müller" << 0;
    QTest::newRow("table row") << "{Kinder/1/Vorname}"
                               << ""
                               << "Lena" << 0;
    // The inner placeholder is resolved first: {Person/Wahl} gives "Name", and the resulting
    // {Person/Name} gives "Müller".
    QTest::newRow("nested") << "{Person/{Person/Wahl}}"
                            << ""
                            << "Müller" << 0;
    // A path that leads nowhere is replaced by nothing and reported once; the text around it
    // stays.
    QTest::newRow("missing node") << "[{Person/Alter}]"
                                  << ""
                                  << "[]" << 1;
    // The failed inner path must not be reported a second time through the outer one, hence one
    // error and not two.
    QTest::newRow("nested missing") << "[{Person/{Nichts/Da}}]"
                                    << ""
                                    << "[]" << 1;
    QTest::newRow("row out of range") << "{Kinder/9/Vorname}"
                                      << ""
                                      << "" << 1;
    // Doubled braces stand for single ones and are not looked up; a lone backslash has no special
    // meaning.
    QTest::newRow("escaped braces") << "{{Person/Name}} \\ }}"
                                    << ""
                                    << "{Person/Name} \\ }" << 0;
    // Without a closing brace the rest is plain text and no error is reported.
    QTest::newRow("unclosed") << "a {Person/Name"
                              << ""
                              << "a {Person/Name" << 0;
    QTest::newRow("page and form") << "S. {page}, F. {form}, P. {person}"
                                   << ""
                                   << "S. 1, F. 7, P. 1" << 0;
    // 200 opening braces only have to be survived. The error count -1 tells the test to skip the
    // comparison of text and errors.
    QTest::newRow("deep nesting") << QString(200, QLatin1Char('{')) << "" << QString() << -1;
}

void TestPrintInterface::placeholders()
{
    QFETCH(QString, text);
    QFETCH(QString, context);
    QFETCH(QString, expected);
    QFETCH(int, errors);
    PrintInterface::RunTimeVars vars;
    vars.formNumber = 7;
    vars.person = 1;
    vars.contextNodeName = YRNPlatform::encode(context);
    // The JSON is built with QJsonObject, not pasted together, so that the backslash in the
    // "escaped braces" row is escaped correctly.
    QJsonObject item { { "type", "text" }, { "rect", QJsonArray { 0, 0, 100, 100 } }, { "text", text } };
    const QByteArray content = description(page(QJsonDocument(item).toJson()));
    QVERIFY(layoutOne(content, &vars));
    const PrintableItem* result = m_interface.getLayoutResult()->getPage(0)->firstItem();
    if (errors >= 0) {
        QCOMPARE(textOf(result), expected);
        QCOMPARE(int(m_device.errors.size()), errors);
    }
}

void TestPrintInterface::flowingTextAndPageNumbers()
{
    // 10 characters per box: "0123456789" * 2.5 takes three pages; the header repeats with the
    // page number, the footer stays on the first page only.
    const QString flowing = QString::fromLatin1("0123456789").repeated(2) + QStringLiteral("äöüßé");
    // The first box is 500 x 200 and the continuation box 1000 x 100, 10 characters each in
    // different shapes. The 25 characters are therefore divided into 10, 10 and 5.
    QJsonArray items {
        QJsonObject { { "type", "text" }, { "rect", QJsonArray { 0, 0, 2000, 100 } }, { "text", "Seite {page}" },
            { "repeat", true } },
        QJsonObject { { "type", "text" }, { "rect", QJsonArray { 0, 1000, 500, 1200 } }, { "text", flowing },
            { "flow", true }, { "continueRect", QJsonArray { 0, 500, 1000, 600 } } },
        QJsonObject { { "type", "text" }, { "rect", QJsonArray { 0, 2000, 100, 2100 } }, { "text", "Fuß" } },
    };
    // The array brings its own brackets, so page(), which adds a pair, cannot be used. The "form"
    // key is left out here and the description is still accepted.
    const QByteArray content = "{\"pages\": [{\"items\": " + QJsonDocument(items).toJson() + "}]}";
    QVERIFY(layoutOne(content, nullptr, 4));
    LayoutedPages* result = m_interface.getLayoutResult();
    QCOMPARE(result->getPageCount(), 3);
    QString joined;
    for (int index = 0; index < 3; ++index) {
        PageLayout* pageLayout = result->getPage(index);
        // Numbers start at 1 and the offset 4 is added: the pages at index 0, 1 and 2 read 5, 6
        // and 7. The repeated header resolves its placeholder anew on each page.
        QCOMPARE(textOf(pageLayout->firstItem()), QStringLiteral("Seite %1").arg(index + 5));
        const PrintableItem* box = pageLayout->nextItem();
        QCOMPARE(box->getItemRect().y1, index == 0 ? 1000 : 500);
        joined += textOf(box);
        // The first page has header, flowing text and footer; the following pages have only the
        // first two.
        QCOMPARE(pageLayout->itemCount(), index == 0 ? 3 : 2);
    }
    QCOMPARE(joined, flowing);
}

void TestPrintInterface::pageRangeAndAppending()
{
    // Each page shows its place in the description before the slash and its counted page number
    // after it, so the two can be told apart.
    QJsonArray pages;
    for (int number = 1; number <= 4; ++number)
        pages.append(QJsonObject { { "items",
            QJsonArray { QJsonObject { { "type", "text" }, { "rect", QJsonArray { 0, 0, 100, 100 } },
                { "text", QStringLiteral("P%1/{page}").arg(number) } } } } });
    const std::string path = YRNPlatform::encode(write(QJsonDocument(QJsonObject { { "pages", pages } }).toJson()));
    // The range 2 to 3 includes both ends. Numbering follows the pages produced, not the
    // description, so the second described page shows number 1.
    QVERIFY(m_interface.displayPrintPage(path.c_str(), &m_device, nullptr, true, 2, 3, 0));
    LayoutedPages* result = m_interface.getLayoutResult();
    QCOMPARE(result->getPageCount(), 2);
    QCOMPARE(textOf(result->getPage(0)->firstItem()), QStringLiteral("P2/1"));
    QCOMPARE(textOf(result->getPage(1)->firstItem()), QStringLiteral("P3/2"));
    // A further unit appends; its numbers follow the whole result plus the offset.
    QVERIFY(m_interface.displayPrintPage(path.c_str(), &m_device, nullptr, false, 1, -1, -2));
    // 2 pages are kept and 4 added. The first new one is the third of the result, and 3 - 2 gives
    // number 1; the last is the sixth and gets 6 - 2 = 4. The result pointer fetched earlier is
    // still used, as later calls change the same object.
    QCOMPARE(result->getPageCount(), 6);
    QCOMPARE(textOf(result->getPage(2)->firstItem()), QStringLiteral("P1/1"));
    QCOMPARE(textOf(result->getPage(5)->firstItem()), QStringLiteral("P4/4"));

    PrintInterface::RenderFileInfo info;
    info.fileName = path.c_str();
    info.device = &m_device;
    info.append = true;
    // Appending adds the 4 pages to the 6 already there. Without append, the same call replaces
    // all 10 by 4.
    QVERIFY(m_interface.renderFile(info));
    QCOMPARE(result->getPageCount(), 10);
    info.append = false;
    QVERIFY(m_interface.renderFile(info));
    QCOMPARE(result->getPageCount(), 4);
    QVERIFY(m_interface.displayPrintPage(path.c_str(), &m_device, nullptr, true, 1, -1, 0));
    QCOMPARE(result->getPageCount(), 4);
}

// The device can place no character in a box of 50 x 50, so continuing would produce pages without
// end. The layout has to stop after one page, keep the whole text there and report one error.
void TestPrintInterface::boxTooSmallEnds()
{
    QJsonObject item { { "type", "text" }, { "rect", QJsonArray { 0, 0, 50, 50 } }, { "text", "zu lang" },
        { "flow", true }, { "breakAt", "paragraph" } };
    QVERIFY(layoutOne(description(page(QJsonDocument(item).toJson()))));
    QCOMPARE(m_interface.getLayoutResult()->getPageCount(), 1);
    QCOMPARE(textOf(m_interface.getLayoutResult()->getPage(0)->firstItem()), QStringLiteral("zu lang"));
    QCOMPARE(m_device.errors.size(), size_t(1));
}

void TestPrintInterface::longFlowingText()
{
    // 10000 characters per box; the text is handed to the device in growing windows.
    QString flowing;
    // One digit is added per round, so the length is exactly 30500: three boxes of 10000 and a
    // rest of 500, four pages in all.
    for (int index = 0; flowing.size() < 30500; ++index)
        flowing += QString::number(index % 10);
    QJsonObject item { { "type", "text" }, { "rect", QJsonArray { 0, 0, 10000, 10000 } }, { "text", flowing },
        { "flow", true } };
    QVERIFY(layoutOne(description(page(QJsonDocument(item).toJson()))));
    LayoutedPages* result = m_interface.getLayoutResult();
    QCOMPARE(result->getPageCount(), 4);
    QString joined;
    for (int index = 0; index < 4; ++index) {
        QCOMPARE(textOf(result->getPage(index)->firstItem()).size(), index < 3 ? 10000 : 500);
        joined += textOf(result->getPage(index)->firstItem());
    }
    // Comparing the joined text shows that no character is lost or doubled at a page break, which
    // the sizes alone would not.
    QCOMPARE(joined, flowing);
}

void TestPrintInterface::flowingTextInAnyScript_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("pages");
    // 10 characters per box; the device counts the characters of the text it is given.
    QTest::newRow("accent after a value")
        << QStringLiteral("{Kinder/1/Vorname}\u0301 ").repeated(7) << QStringLiteral("Lená ").repeated(7) << 4;
    // "e" and the combining accent are joined into one "é", so each repetition has 5 characters
    // and not 6. 7 * 5 = 35 fills 4 pages; left decomposed, 42 characters would need 5.
    QTest::newRow("decomposed accents") << QStringLiteral("Cafe\u0301 ").repeated(7)
                                        << QStringLiteral("Café ").repeated(7) << 4;
    // 12 characters times 4 are 48 and need 5 pages. Counting UTF-8 bytes would give far more, as
    // each Cyrillic letter takes two.
    QTest::newRow("Cyrillic") << QStringLiteral("Привет мир, ").repeated(4)
                              << QStringLiteral("Привет мир, ").repeated(4) << 5;
    // The emoji counts as two UTF-16 units, so a repetition has 5 and the whole text 30, which
    // makes 3 full pages.
    QTest::newRow("pairs of surrogates") << QStringLiteral("😀 x ").repeated(6) << QStringLiteral("😀 x ").repeated(6)
                                         << 3;
    // In code page 1252 "¿" is the byte 0xBF, the same as the UTF-8 marker. Stored without a
    // marker, the text would lose its first character and the rest would be read as UTF-8. Every
    // page starts with it, as one repetition is exactly 10 characters.
    QTest::newRow("question mark first") << QStringLiteral("¿Qué tal? ").repeated(3)
                                         << QStringLiteral("¿Qué tal? ").repeated(3) << 3;
}

void TestPrintInterface::flowingTextInAnyScript()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, pages);
    QJsonObject item { { "type", "text" }, { "rect", QJsonArray { 0, 0, 500, 200 } }, { "text", text },
        { "flow", true } };
    // A second text that does not flow, to check that an undivided text is encoded and composed in
    // the same way. Its four units are, for example, "Lená" or "Café".
    QJsonObject label { { "type", "text" }, { "rect", QJsonArray { 0, 300, 500, 400 } }, { "text", expected.left(4) } };
    QVERIFY(layoutOne(description(page(QJsonDocument(item).toJson() + "," + QJsonDocument(label).toJson()))));
    LayoutedPages* result = m_interface.getLayoutResult();
    QCOMPARE(result->getPageCount(), pages);
    QString joined;
    for (int index = 0; index < pages; ++index) {
        const QString part = textOf(result->getPage(index)->firstItem());
        // The box of 500 x 200 holds 10 characters, so a longer part would mean that the text was
        // put together differently from what the device had measured.
        QVERIFY2(part.size() <= 10, qPrintable(part));
        joined += part;
    }
    QCOMPARE(joined, expected);
    PageLayout* first = result->getPage(0);
    // Called only to reset the cursor to the flowing text, so that nextItem returns the label
    // below it.
    first->firstItem();
    QCOMPARE(textOf(first->nextItem()), expected.left(4));
}

// Runs the slots under a QCoreApplication, which is enough because the fake device needs no fonts
// or windows. The moc include after it is required since the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestPrintInterface)
#include "tst_printinterface.moc"
