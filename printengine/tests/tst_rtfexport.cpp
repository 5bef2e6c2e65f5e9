// ctest-labels: widget
#include "renderingdeviceqt.h"
#include "rtfexport.h"
#include "sampledata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The document head up to the open font table. The tests in this file append the fonts, the
// closing brace and the colour table themselves, so a change of the code page or the language
// touches their expected texts only here.
const std::string frame = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031\n{\\fonttbl\n";

// The extra properties go in last, and QJsonObject::insert() replaces the value of an existing
// key. A caller can therefore add "align" as well as override one of the three basic entries.
QJsonObject text(const QJsonArray& rect, const QString& content, const QJsonObject& extra = {})
{
    QJsonObject item { { "type", "text" }, { "rect", rect }, { "text", content } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

// Thickness and font size are fixed, so that the tests vary only the rectangle and the number of
// strokes, which linesByMode_data() sets to 1 or 2.
QJsonObject line(const QJsonArray& rect, int lines)
{
    return QJsonObject { { "type", "line" }, { "rect", rect }, { "lines", lines }, { "thickness", 10 },
        { "fontSize", 100 } };
}

QJsonObject page(const QJsonArray& items, bool landscape = false)
{
    return QJsonObject { { "orientation", landscape ? "landscape" : "portrait" }, { "items", items } };
}

// Whether the braces of an RTF text balance (escaped braces do not count).
bool bracesBalance(const std::string& rtf)
{
    // Tracks the nesting depth and gives up as soon as it turns negative. The text "}{" would end
    // at depth 0, but its first character already brings the depth to -1, so it counts as
    // unbalanced.
    int depth = 0;
    for (size_t index = 0; index < rtf.size(); ++index) {
        if (rtf[index] == '\\') {
            // Steps over the character after a backslash, so that "\{" and "\\" leave the depth
            // alone. In "{a\}}" the first closing brace is skipped and the second brings the depth
            // back to 0. In a control word this just passes over a letter, and a backslash at the
            // very end finishes the loop.
            ++index;
            continue;
        }
        if (rtf[index] == '{')
            ++depth;
        else if (rtf[index] == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

int count(const std::string& text, const std::string& part)
{
    int found = 0;
    // The search resumes one character after the last match, so overlapping matches count as well:
    // "aa" is found twice in "aaa". The part must not be empty, because an empty string matches at
    // each position and would give the size plus one.
    for (size_t position = text.find(part); position != std::string::npos; position = text.find(part, position + 1))
        ++found;
    return found;
}

} // namespace

// The RTF export of laid-out pages: page set-up, tab stops, texts and lines in the three modes.
class TestRtfExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void numbers();
    void noPages();
    void onePageExactly();
    void pageSetUps();
    void margins();
    void tabStopsAndIndent();
    void linesByMode_data();
    void linesByMode();
    void framesMode();
    void escapingAndText();
    void questionMarkFirst();
    void textBuffer();
    void sampleReadBack();

private:
    // Lays out the pages through a fresh export in the mode and answers the document.
    std::string exportPages(const QJsonArray& pages, int mode = RtfExportOptions::StrikeLines);
    // With `keep` the export runs in the caller's object, which can be queried further afterwards.
    // Without it a local export does the work and only the returned string remains.
    std::string exportFile(const QString& path, int mode, RtfExport* keep = nullptr);

    QTemporaryDir m_directory;
    PeQt::RenderingDeviceQt m_device { 1 };
    // The exporters receive a plain pointer to this tree. It belongs to the test object and so
    // outlives each exporter that a test creates.
    std::unique_ptr<Node> m_data = makeSampleData();
    // Numbers the input files, so that several exports within one test do not write to the same
    // path.
    int m_counter = 0;
};

void TestRtfExport::initTestCase()
{
    QVERIFY(m_directory.isValid());
}

std::string TestRtfExport::exportFile(const QString& path, int mode, RtfExport* keep)
{
    RtfExport local(&m_device);
    RtfExport& exporter = keep ? *keep : local;
    // Starts from the exporter's current options and replaces just the mode, so font scale and
    // indent keep their values.
    RtfExportOptions options = exporter.getOptions();
    options.mode = mode;
    exporter.setOptions(options);
    exporter.setRootNode(m_data.get());
    PrintEngineDocumentQt document("Export");
    // Kept in a named variable because constData() points into it; a temporary would be gone
    // before loadDocument() runs.
    const QByteArray name = path.toLocal8Bit();
    document.emplace_back(name.constData());
    exporter.loadDocument(document);
    std::string result;
    exporter.getRtfText(result);
    return result;
}

std::string TestRtfExport::exportPages(const QJsonArray& pages, int mode)
{
    const QString path = m_directory.filePath(QStringLiteral("e%1.frb").arg(++m_counter));
    QFile file(path);
    // QVERIFY cannot be used in a function that returns a value, so a failed open is reported as
    // an empty string, on which the callers' text checks then fail.
    if (!file.open(QIODevice::WriteOnly))
        return std::string();
    file.write(QJsonDocument(QJsonObject { { "pages", pages } }).toJson());
    // Closing writes the buffered JSON to disk before exportFile() has the same path read.
    file.close();
    return exportFile(path, mode);
}

void TestRtfExport::numbers()
{
    RtfExport exporter(&m_device);
    // One unit is a hundredth of a millimetre, and the result is cut, not rounded: 21000 * 1440 /
    // 2540 is 11905.5 and gives 11905. Negative values are cut towards zero, so -1000 gives -566
    // and not -567.
    QCOMPARE(RtfExport::PeUnitsToTwips(21000), 11905);
    QCOMPARE(RtfExport::PeUnitsToTwips(29700), 16837);
    QCOMPARE(RtfExport::PeUnitsToTwips(1000), 566);
    QCOMPARE(RtfExport::PeUnitsToTwips(2000), 1133);
    QCOMPARE(RtfExport::PeUnitsToTwips(-1000), -566);
    QCOMPARE(exporter.getOptions().mode, 1);
    QCOMPARE(exporter.getOptions().fontScale, 1.0);
    // tabStopsAndIndent() builds its expected tab stop with this default of 50 units.
    QCOMPARE(exporter.getOptions().rightAlignIndent, 50);
}

void TestRtfExport::noPages()
{
    RtfExport exporter(&m_device);
    // Without pages the document is still complete: both tables are there but empty, and no paper
    // size or margin is written.
    QCOMPARE(exportPages(QJsonArray {}), frame + "}\n{\\colortbl \n}\n}");
}

void TestRtfExport::onePageExactly()
{
    const std::string rtf = exportPages(QJsonArray { page(QJsonArray {
        text(QJsonArray { 1000, 1000, 5000, 1400 }, QStringLiteral("Hallo")),
    }) });
    // The left and top margins come from the text's corner at 1000 units, which is 566 twips. The
    // right margin of 5669 twips is 10000 units, although 16000 are free beside the text, and the
    // bottom margin of 1133 is 2000 units, although 28300 are free below it.
    QCOMPARE(rtf,
        frame
            + "{\\f0\\fswiss\\fcharset0 Arial;}\n}\n{\\colortbl \n\\red0\\green0\\blue0;}\n"
              "\\paperw11905\\paperh16837\n\\margl566\\margr5669\\margt566\\margb1133\n"
              "\\f0\\fs15\\cf0\\b0\\i0\\ulnone Hallo\\par\n}");
}

void TestRtfExport::pageSetUps()
{
    // The same items on each page give the same margins, so in the first export only the
    // orientation of the third page can call for a new section.
    const QJsonArray items { text(QJsonArray { 1000, 1000, 5000, 1400 }, QStringLiteral("A")) };
    std::string rtf = exportPages(QJsonArray { page(items), page(items), page(items, true) });
    // Checked first because find() returns npos for a missing text, and npos would pass the
    // "greater than" comparison that follows.
    QVERIFY(rtf.find("\\sect\\sectd") != std::string::npos);
    // The first page never starts a section; the same size goes on with a page break.
    QVERIFY(rtf.find("\\sect\\sectd") > rtf.find("\\pard\\page\n"));
    QCOMPARE(count(rtf, "\\pard\\page\n"), 1);
    // Landscape swaps the paper measures: 29700 units wide is 16837 twips, 21000 high is 11905.
    QVERIFY(rtf.find("\\sect\\sectd\\landscape\n\\paperw16837\\paperh11905\n") != std::string::npos);
    // Once in the font table, then once per page.
    QCOMPARE(count(rtf, "\\f0"), 4);
    // In frames mode the page break has an additional "\par" in front of it.
    rtf = exportPages(QJsonArray { page(items), page(items) }, RtfExportOptions::Frames);
    QVERIFY(rtf.find("\\par\\pard\\page\n") != std::string::npos);
    // Other margins make a new section.
    rtf = exportPages(QJsonArray {
        page(items), page(QJsonArray { text(QJsonArray { 2000, 1000, 5000, 1400 }, QStringLiteral("B")) }) });
    // The paper stays the same here, but the left edge moves from 1000 to 2000 units, so the
    // margin goes from 566 to 1133 twips. That alone must replace the page break by a section.
    QVERIFY(rtf.find("\\sect\\sectd\\paperw11905\\paperh16837\n\\margl1133") != std::string::npos);
    QVERIFY(bracesBalance(rtf));
}

void TestRtfExport::margins()
{
    std::string rtf = exportPages(QJsonArray { page(QJsonArray {
        text(QJsonArray { 1000, 1000, 20800, 1400 }, QStringLiteral("rechts")),
        text(QJsonArray { 1000, 29000, 5000, 29500 }, QStringLiteral("unten")),
    }) });
    // Both texts end 200 units before the paper edge, at 20800 of 21000 and at 29500 of 29700. The
    // expected margin is 0 and not the 113 twips that 200 units would make.
    QVERIFY(rtf.find("\\margr0\\margt566\\margb0\n") != std::string::npos);
    rtf = exportPages(QJsonArray { page(QJsonArray { text(QJsonArray { 1000, 1000, 5000, 1400 }, "x") }) });
    QVERIFY(rtf.find("\\margb1133\n") != std::string::npos);
}

void TestRtfExport::tabStopsAndIndent()
{
    const QJsonObject right { { "align", "right" } };
    const std::string rtf = exportPages(QJsonArray { page(QJsonArray {
        text(QJsonArray { 1000, 1000, 5000, 1400 }, QStringLiteral("links")),
        text(QJsonArray { 6000, 1000, 9000, 1400 }, QStringLiteral("rechts"), right),
        text(QJsonArray { 9005, 1000, 12000, 1400 }, QStringLiteral("danach")),
        text(QJsonArray { 1000, 2000, 5000, 2400 }, QStringLiteral("zweite Zeile")),
    }) });
    // Leftmost item: no stop, no tab. Right-aligned: "\tqr" at its right edge. The left text after
    // it moves right by 50 units. The next line starts a paragraph with the space before it.
    const int rightStop = RtfExport::PeUnitsToTwips(9000 - 1000);
    // Tab stops count from the left margin at 1000 units. With the indent the stop lies at 8055
    // units, or 4566 twips. Without it 8005 units would give 4538, only three twips behind the
    // right-aligned stop at 4535.
    const int indented = RtfExport::PeUnitsToTwips(9005 + 50 - 1000);
    const std::string stops = "\\pard\\tqr\\tx" + std::to_string(rightStop) + "\\tx" + std::to_string(indented) + " ";
    QVERIFY2(rtf.find(stops + "\\f0\\fs15\\cf0\\b0\\i0\\ulnone links\\b0\\i0\\ulnone\\tab \\b0\\i0\\ulnone rechts")
            != std::string::npos,
        rtf.c_str());
    // The space before the second line is the gap between the bottom of the first at 1400 and its
    // own top at 2000, so 600 units or "\sb340". It starts at the left margin and therefore needs
    // no new tab stops.
    QVERIFY(rtf.find("\\b0\\i0\\ulnone\\tab \\b0\\i0\\ulnone danach\\par\n\\sb"
                + std::to_string(RtfExport::PeUnitsToTwips(600)) + "\\b0\\i0\\ulnone zweite Zeile\\par\n")
        != std::string::npos);
}

void TestRtfExport::linesByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QByteArray>("expected");
    // Must match the rectangle in linesByMode(), which runs from 3000 to 8000.
    const int length = 5000;
    // The length is divided by the width of one character and rounded: 5000 / 14.7167 is 339.75,
    // which gives 340 characters. The byte 0x96 is the en dash in code page 1252 and is expected
    // unescaped.
    QTest::newRow("chars, single") << 0 << 1
                                   << QByteArray("\\b0\\i0\\ulnone ")
            + QByteArray(int(length / 14.716703458425313 + 0.5), '\x96');
    // The divisor is larger by the factor 1.047, about 15.408, so 5000 units give 324.498 and,
    // rounded, 324 equals signs.
    QTest::newRow("chars, double") << 0 << 2
                                   << QByteArray("\\b0\\i0\\ulnone ")
            + QByteArray(int(length / (14.716703458425313 * 1.047) + 0.5), '=');
    QTest::newRow("strike, single") << 1 << 1 << QByteArray("{\\b0\\i0\\ulnone\\strike\\tab\\strike0\\b0\\i0\\ulnone}");
    QTest::newRow("strike, double") << 1 << 2 << QByteArray("\\striked1\\tab\\b0\\i0\\ulnone}");
    // The red "#FF0000" set in linesByMode() appears as 255, because red sits in the lowest byte
    // of the colour number. The length of 5000 units becomes 2834 twips.
    QTest::newRow("shape") << 2 << 1
                           << QByteArray("{\\sp{\\sn shapeType}{\\sv 20}}{\\sp{\\sn lineColor}{\\sv 255}}{\\sp{\\sn "
                                         "lineWidth}{\\sv ")
            + QByteArray::number(RtfExport::PeUnitsToTwips(length)) + "}}";
}

void TestRtfExport::linesByMode()
{
    QFETCH(int, mode);
    QFETCH(int, lines);
    QFETCH(QByteArray, expected);
    // The text at 1000 fixes the left margin, so the line's tab stops are measured from there and
    // not from the line's own left end.
    QJsonObject item = line(QJsonArray { 3000, 5000, 8000, 5100 }, lines);
    item.insert("color", "#FF0000");
    const std::string rtf = exportPages(
        QJsonArray { page(QJsonArray { text(QJsonArray { 1000, 1000, 5000, 1400 }, QStringLiteral("x")), item }) },
        mode);
    QVERIFY2(rtf.find(expected.toStdString()) != std::string::npos, rtf.c_str());
    if (mode == 1 && lines == 1) {
        // The struck tab runs from the line's left (set by the cursor) to its right end.
        const std::string strike = "\\pard\\tx" + std::to_string(RtfExport::PeUnitsToTwips(3000 - 1000)) + "\\tqr\\tx"
            + std::to_string(RtfExport::PeUnitsToTwips(8000 - 1000)) + " ";
        // For this line the two stops are 2000 units, or 1133 twips, and 7000 units, or 3968
        // twips.
        QVERIFY(rtf.find(strike) != std::string::npos);
    }
    if (mode == 2)
        QCOMPARE(count(rtf, "{\\shp{"), lines);
    QVERIFY(bracesBalance(rtf));
}

void TestRtfExport::framesMode()
{
    const std::string rtf = exportPages(QJsonArray { page(QJsonArray {
                                            text(QJsonArray { 1000, 1000, 5000, 1400 }, QStringLiteral("eins\nzwei")),
                                            text(QJsonArray { 6000, 1000, 9000, 1400 }, QStringLiteral("3,50"),
                                                QJsonObject { { "align", "decimal" }, { "decimalOffset", 500 } }),
                                        }) },
        RtfExportOptions::Frames);
    // In frames mode the text gets its own position and size: the rectangle of 4000 by 400 units
    // gives 2267 by 226 twips at 566, 566. The line break inside the text becomes a "\par" within
    // the same frame.
    QVERIFY(rtf.find("\\par\\pvpg\\phpg\\posx566\\posy566\\absw2267\\absh226\\ql") != std::string::npos);
    QVERIFY(rtf.find("eins\\par zwei") != std::string::npos);
    // The decimal stop counts from the frame's left edge: the width of 3000 units less the offset
    // of 500 gives 2500, or 1417 twips.
    QVERIFY(
        rtf.find("\\ql\\tqdec\\tx" + std::to_string(RtfExport::PeUnitsToTwips(2500)) + "\\tab") != std::string::npos);
    QVERIFY(bracesBalance(rtf));
}

void TestRtfExport::escapingAndText()
{
    const std::string rtf = exportPages(QJsonArray { page(QJsonArray {
        text(QJsonArray { 1000, 1000, 19000, 1400 }, QStringLiteral("C:\\{{ä}}"),
            QJsonObject { { "weight", 7 }, { "italic", true }, { "underline", true }, { "size", 200 } }),
        text(QJsonArray { 1000, 2000, 19000, 2400 }, QStringLiteral("Ελλάδα €")),
    }) });
    // A doubled brace in the item text stands for a single one, so "{{ä}}" shrinks to "{ä}" before
    // escaping, and each remaining brace gets a backslash. The backslash after "C:" is doubled.
    QVERIFY2(rtf.find("\\fs31\\cf0\\b\\i\\ul C:\\\\\\{\\'e4\\}") != std::string::npos, rtf.c_str());
    // Characters that code page 1252 lacks become "?"; the euro sign keeps its byte.
    QVERIFY(rtf.find("?????? \\'80") != std::string::npos);
    QVERIFY(bracesBalance(rtf));
}

void TestRtfExport::questionMarkFirst()
{
    // A text that begins with "¿" (0xBF in code page 1252) is measured and cut as that character.
    const std::string rtf = exportPages(QJsonArray { page(QJsonArray {
        text(QJsonArray { 1000, 1000, 3000, 3000 }, QStringLiteral("¿Qué tal? Muy bien, gracias, señora.")),
    }) });
    int found = 0;
    // The rectangle is only 2000 units wide, so the text is broken into lines. Searching word by
    // word keeps the test independent of where the breaks fall, while a lost or split word brings
    // the sum below 6.
    for (const std::string word : { "\\'bfQu\\'e9 ", "tal? ", "Muy ", "bien, ", "gracias, ", "se\\'f1ora." })
        found += count(rtf, word);
    QVERIFY2(found == 6, rtf.c_str());
}

void TestRtfExport::textBuffer()
{
    RtfExport exporter(&m_device);
    // Passing the exporter in keeps the finished text available for the length and buffer calls
    // below.
    const std::string rtf = exportFile(samplePath(QStringLiteral("liste.frb")), 1, &exporter);
    QVERIFY(exporter.isRtfDone());
    QCOMPARE(exporter.getRtfTextLen(), rtf.size() + 1);
    // The reported length includes the terminating zero. Filling the buffer with 'x' makes sure
    // that the zero found when it is read back was written by the exporter.
    std::vector<char> buffer(exporter.getRtfTextLen(), 'x');
    QVERIFY(exporter.getRtfText(buffer.data(), buffer.size()));
    QCOMPARE(std::string(buffer.data()), rtf);
    std::vector<char> small(10, 'x');
    // A buffer that is too small gets as much as fits and the call returns false: with 10 bytes
    // that is 9 characters and the terminating zero.
    QVERIFY(!exporter.getRtfText(small.data(), small.size()));
    QCOMPARE(std::string(small.data()), rtf.substr(0, 9));
    QVERIFY(!exporter.getRtfText(small.data(), 0));
    QVERIFY(!exporter.getRtfText(nullptr, 10));
    std::string own;
    QVERIFY(exporter.getRtfText(own));
    QCOMPARE(own, rtf);
}

void TestRtfExport::sampleReadBack()
{
    for (int mode = 0; mode <= 2; ++mode) {
        const std::string rtf = exportFile(samplePath(QStringLiteral("liste.frb")), mode);
        QVERIFY(bracesBalance(rtf));
        QCOMPARE(count(rtf, "\\sect\\sectd"), 1);
        QVERIFY(rtf.find("Summe \\{Werbungskosten\\}") != std::string::npos);
        QVERIFY(rtf.find("Gewerkschaft M\\'fcller") != std::string::npos);
    }
    const QString reader = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    // A missing reader fails the test instead of skipping it, so the read-back cannot drop out
    // unnoticed.
    QVERIFY2(!reader.isEmpty(), "unrtf is not installed (scripts/setup installs it)");
    const QString path = m_directory.filePath(QStringLiteral("liste.rtf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(exportFile(samplePath(QStringLiteral("liste.frb")), 1)));
    // The file must be closed, and so flushed, before the other process opens it.
    file.close();
    QProcess process;
    process.start(reader, { QStringLiteral("--text"), path });
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    // unrtf writes the texts in code page 1252.
    const QString output = QString::fromLatin1(process.readAllStandardOutput());
    const QStringList expected { QStringLiteral("Werbungskosten 2025"), QStringLiteral("Arbeitsmittel"),
        QStringLiteral("1.234,56"), QStringLiteral("Gewerkschaft Müller"), QStringLiteral("Summe {Werbungskosten}"),
        QStringLiteral("4.070,56"), QStringLiteral("Übersicht (quer)") };
    qsizetype position = 0;
    for (const QString& part : expected) {
        // Each search starts behind the previous hit, so the texts must appear in this order and
        // not just somewhere in the output.
        const qsizetype found = output.indexOf(part, position);
        QVERIFY2(found >= 0, qPrintable(part + QStringLiteral(" fehlt in:\n") + output));
        position = found + part.size();
    }
}

QTEST_MAIN(TestRtfExport)
#include "tst_rtfexport.moc"
