// ctest-labels: widget
#include "layoutengine.h"
#include "messageboxanswerer.h"
#include "renderingdeviceqt.h"
#include "sampledata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <memory>

using namespace PeQt;

// The layout engine over the print interface stand-in, with real descriptions on disk.
class TestLayoutEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in the order they are declared here, with initTestCase first.
    // A slot whose name ends in _data fills the table of rows for the test of the same name.
    void initTestCase();
    void offsetsAndSignals();
    void emptyListKeepsPreviousResult();
    void missingFileNameStops();
    void failingUnitsInDebugMode();
    void rtfLayoutAppends();
    void runTimeVars_data();
    void runTimeVars();
    void interfaceCast();
    void samples();
    void flowingTextInAnyScript_data();
    void flowingTextInAnyScript();
    void fitToTextInAnyScript_data();
    void fitToTextInAnyScript();

private:
    // A description of pageCount pages, each holding the text "<tag> {page}".
    QString writeDescription(const QString& tag, int pageCount);
    // Page numbers run on from unit to unit unless firstOfJob is set, so the default suits units
    // that continue a job.
    RenderUnit unit(const QString& fileName, bool firstOfJob = false) const;
    QStringList pageTexts(const LayoutEngine& engine) const;

    // Lives as long as the test object and is deleted with it. The tests share it, so each one
    // uses tags of its own to keep descriptions from overwriting one another.
    QTemporaryDir m_directory;
    RenderingDeviceQt m_device;
    // The options for most layouts here: the preview image mode with the three flags off. The
    // sample form uses a printer set of its own.
    const LayoutEngineOptions m_options { LayoutEngineOptions::PreviewImages, false, false, false };
};

// A failed check in initTestCase makes Qt Test skip the test functions, so none of them runs
// without a folder to write to.
void TestLayoutEngine::initTestCase()
{
    QVERIFY(m_directory.isValid());
}

// The tag is both the file name and the start of the text, so a second call with the same tag
// replaces the first file. If the file cannot be opened the result is an empty string, which the
// engine answers with ERR_INVALID_ARGS.
QString TestLayoutEngine::writeDescription(const QString& tag, int pageCount)
{
    QJsonArray pages;
    // Every page gets the same text. The placeholder {page} is left for the engine to fill in, so
    // the number read back later shows how the engine counted, not how this loop did.
    for (int index = 0; index < pageCount; ++index)
        pages.append(QJsonObject { { "items",
            QJsonArray { QJsonObject { { "type", "text" }, { "rect", QJsonArray { 1000, 1000, 9000, 1500 } },
                { "text", tag + QStringLiteral(" {page}") } } } } });
    const QString path = m_directory.filePath(tag + QStringLiteral(".frb"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The file is closed when the function returns, so its content is on disk before a caller
    // hands the path to the engine.
    file.write(QJsonDocument(QJsonObject { { "pages", pages } }).toJson());
    return path;
}

// Wraps a path in a unit with a default context. Setting firstOfJob makes the page numbers start
// again at 1 with this unit.
RenderUnit TestLayoutEngine::unit(const QString& fileName, bool firstOfJob) const
{
    RenderUnit result(RenderUnitContext(), fileName, QStringLiteral("Anzeige"));
    result.setIsFirstUnit(firstOfJob);
    return result;
}

// Reads back the first item of each page, in page order. A page without items gives an empty
// string; otherwise the first item has to be a text item, because the result of the cast is used
// without a test.
QStringList TestLayoutEngine::pageTexts(const LayoutEngine& engine) const
{
    QStringList texts;
    const LayoutedPagesQt& pages = engine.getLayoutedPages();
    for (int index = 0; index < pages.getPageCount(); ++index) {
        const auto& items = pages.getPage(index).getItemList();
        texts.append(
            items.isEmpty() ? QString() : dynamic_cast<const PrintableTextItemQt*>(items.first())->getItemText());
    }
    return texts;
}

// Lays out units of 2, 3 and 1 pages. B is marked as the first of its job, so its numbers restart
// at 1, while C is not and goes on from B's 3 with 4. The return value is the sum of the pages, 6.
void TestLayoutEngine::offsetsAndSignals()
{
    LayoutEngine engine;
    QSignalSpy spy(&engine, &LayoutEngine::RenderUnitLayouted);
    const QList<RenderUnit> units { unit(writeDescription(QStringLiteral("A"), 2)),
        unit(writeDescription(QStringLiteral("B"), 3), true), unit(writeDescription(QStringLiteral("C"), 1)) };
    QCOMPARE(engine.doLayout(units, m_options, m_device), 6);
    QCOMPARE(pageTexts(engine), QStringList({ "A 1", "A 2", "B 1", "B 2", "B 3", "C 4" }));
    QCOMPARE(spy.count(), 3);
    // First and last page of each unit as zero-based indexes into the whole result, both included:
    // A fills 0 to 1, B 2 to 4, and C the single page 5. They count on through B, unlike the
    // printed page numbers.
    const QList<QPair<int, int>> ranges { { 0, 1 }, { 2, 4 }, { 5, 5 } };
    for (int index = 0; index < 3; ++index) {
        // The spy keeps its arguments as variants, and constData points at the value inside. The
        // cast does not check the type, so the signal's first argument has to stay a RenderUnit.
        // File names are compared because the stored object has another address.
        QCOMPARE(static_cast<const RenderUnit*>(spy.at(index).at(0).constData())->getFrbFileName(),
            units.at(index).getFrbFileName());
        QCOMPARE(spy.at(index).at(1).toInt(), ranges.at(index).first);
        QCOMPARE(spy.at(index).at(2).toInt(), ranges.at(index).second);
    }
    // A second layout starts afresh.
    QCOMPARE(engine.doLayout({ units.at(2) }, m_options, m_device), 1);
    // C was page 4 before and is page 1 now, although it is still not marked as the first of a
    // job: neither pages nor the page count carry over.
    QCOMPARE(pageTexts(engine), QStringList({ "C 1" }));
}

// An empty list returns 0 and changes nothing. The return value therefore speaks of the call, not
// of the pages held: after the last call it is 0 while two pages are still there.
void TestLayoutEngine::emptyListKeepsPreviousResult()
{
    LayoutEngine engine;
    QCOMPARE(engine.doLayout({}, m_options, m_device), 0);
    QCOMPARE(engine.getLayoutedPages().getPageCount(), 0);
    QVERIFY(engine.doLayout({ unit(writeDescription(QStringLiteral("D"), 2)) }, m_options, m_device) == 2);
    QCOMPARE(engine.doLayout({}, m_options, m_device), 0);
    QCOMPARE(engine.getLayoutedPages().getPageCount(), 2);
}

// Unlike a file that does not exist, an empty file name ends the whole layout with an error. The
// good unit before it has already been signalled by then, so a receiver can hear of a unit whose
// pages are not kept; the third unit is never reached.
void TestLayoutEngine::missingFileNameStops()
{
    LayoutEngine engine;
    QSignalSpy spy(&engine, &LayoutEngine::RenderUnitLayouted);
    const QString good = writeDescription(QStringLiteral("E"), 1);
    QCOMPARE(engine.doLayout({ unit(good), unit(QString()), unit(good) }, m_options, m_device),
        LayoutEngine::ERR_INVALID_ARGS);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(engine.getLayoutedPages().getPageCount(), 0);
}

// A unit whose file is missing is passed over and the others are still laid out: 2 + 0 + 2 + 0
// gives 4 pages. Debug mode leaves that result alone and adds one message box for each failing
// unit.
void TestLayoutEngine::failingUnitsInDebugMode()
{
    MessageBoxAnswerer answerer;
    LayoutEngine engine;
    const QString good = writeDescription(QStringLiteral("F"), 2);
    // No test writes a file of this name, so the path is valid but leads nowhere.
    const QString missing = m_directory.filePath(QStringLiteral("fehlt.frb"));
    const QList<RenderUnit> units { unit(good), unit(missing), unit(good), unit(missing) };
    QCOMPARE(engine.doLayout(units, m_options, m_device), 4);
    QCOMPARE(answerer.count(), 0);
    engine.setDebugMode(true);
    QVERIFY(engine.debugMode());
    QCOMPARE(engine.doLayout(units, m_options, m_device), 4);
    // The run without debug mode added none, so both boxes come from the second run, one for each
    // missing unit.
    QCOMPARE(answerer.count(), 2);
    QCOMPARE(answerer.last().caption, QStringLiteral("Fehler beim Rendern"));
    QCOMPARE(answerer.last().text, QStringLiteral("Es ist ein Fehler aufgetreten:\nDatei nicht gefunden: ") + missing);
    QCOMPARE(answerer.last().style, 0u);
}

// doRtfLayout builds on the pages the engine already holds, where doLayout would replace them.
// With G's two pages held, H becomes page 3 and is signalled with index 2 as both its first and
// last page.
void TestLayoutEngine::rtfLayoutAppends()
{
    LayoutEngine engine;
    QSignalSpy spy(&engine, &LayoutEngine::RenderUnitLayouted);
    const QString first = writeDescription(QStringLiteral("G"), 2);
    const QString second = writeDescription(QStringLiteral("H"), 1);
    QCOMPARE(engine.doLayout({ unit(first) }, m_options, m_device), 2);
    // Drops the signal of the doLayout call, so that index 0 below is the one from doRtfLayout.
    spy.clear();
    // Each unit adds the page count of the whole result after it to the sum.
    QCOMPARE(engine.doRtfLayout({ unit(second) }, m_options, m_device), 3);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toInt(), 2);
    QCOMPARE(spy.at(0).at(2).toInt(), 2);
    // The pages held come first, then the pages of the result.
    const QStringList texts = pageTexts(engine);
    QCOMPARE(texts.mid(0, 2), QStringList({ "G 1", "G 2" }));
    QCOMPARE(texts.last(), QStringLiteral("H 3"));

    const int before = engine.getLayoutedPages().getPageCount();
    // Here a missing file fails the whole call, where doLayout would skip the unit. The page count
    // must stay as it was, even though the unit before the failing one is good.
    QCOMPARE(engine.doRtfLayout(
                 { unit(second), unit(m_directory.filePath(QStringLiteral("fehlt.frb"))) }, m_options, m_device),
        LayoutEngine::ERR_RENDER_FAILED);
    QCOMPARE(engine.getLayoutedPages().getPageCount(), before);
}

// Person 255 stands for no person and has to arrive as 0. Image mode 2 draws images but clears the
// not-preview field; mode 0 draws none and mode 1 draws them, and both set that field to 1.
void TestLayoutEngine::runTimeVars_data()
{
    QTest::addColumn<int>("person");
    QTest::addColumn<int>("imageMode");
    QTest::addColumn<bool>("flags");
    QTest::addColumn<int>("expectedPerson");
    QTest::addColumn<int>("imagesDrawn");
    QTest::addColumn<int>("notPreview");
    QTest::newRow("no person, preview") << 255 << 2 << false << 0 << 1 << 0;
    QTest::newRow("person 1, no images") << 1 << 0 << true << 1 << 0 << 1;
    QTest::newRow("person 0, images") << 0 << 1 << true << 0 << 1 << 1;
}

void TestLayoutEngine::runTimeVars()
{
    QFETCH(int, person);
    QFETCH(int, imageMode);
    QFETCH(bool, flags);
    QFETCH(int, expectedPerson);
    QFETCH(int, imagesDrawn);
    QFETCH(int, notPreview);
    const RenderUnit renderUnit(
        RenderUnitContext(RenderUnitContext::Person(person), 4, QStringLiteral("Kind_Müller")), "x.frb", QString());
    // The row's flag goes into the second and fourth option, while the third stays false in every
    // row. The three form fields checked below follow the flag.
    const PrintInterface::RunTimeVars vars = LayoutEngine::runTimeVars(
        renderUnit, LayoutEngineOptions(LayoutEngineOptions::ImageMode(imageMode), flags, false, flags));
    QCOMPARE(vars.formNumber, 4);
    QCOMPARE(vars.person, expectedPerson);
    QCOMPARE(vars.imageMode, imagesDrawn);
    QCOMPARE(int(vars.imageModeNot2), notPreview);
    QCOMPARE(int(vars.boldFontInForm), flags ? 1 : 0);
    QCOMPARE(int(vars.fillGridBox), flags ? 1 : 0);
    QCOMPARE(int(vars.fillGridBoxSecond), flags ? 1 : 0);
    // The node name is handed over with one byte per character: ü becomes the single byte FC,
    // where UTF-8 would need two. The escape ends before the l, which is no hexadecimal digit.
    QCOMPARE(vars.contextNodeName, std::string("Kind_M\xFCller"));
}

// The engine can be reached by its class name and through its interface. The interface part of an
// object may lie at another address than the object itself, so the expected pointer is cast to
// ILayoutEngine before it becomes a void pointer.
void TestLayoutEngine::interfaceCast()
{
    LayoutEngine engine;
    QCOMPARE(engine.objectName(), QStringLiteral("LayoutEngine"));
    QCOMPARE(engine.qt_metacast("PeQt::LayoutEngine"), static_cast<void*>(&engine));
    QCOMPARE(engine.qt_metacast("ILayoutEngine"), static_cast<void*>(static_cast<ILayoutEngine*>(&engine)));
    QVERIFY(qobject_cast<ILayoutEngine*>(&engine));
}

// Lays out the sample descriptions against the sample data. The items are found by their index on
// the page, so inserting one into a sample description shifts the indexes used here.
void TestLayoutEngine::samples()
{
    // The engine gets a plain pointer while this variable keeps ownership. Declared before the
    // engine, the data is destroyed after it.
    const std::unique_ptr<Node> data = makeSampleData();
    LayoutEngine engine;
    engine.setRootNode(data.get());
    const LayoutEngineOptions printer(LayoutEngineOptions::Images, false, true, false);
    QCOMPARE(engine.doLayout({ unit(samplePath(QStringLiteral("formular.frb"))) }, printer, m_device), 1);
    const LayoutedPagesQt& pages = engine.getLayoutedPages();
    QVERIFY(pages.isForm());
    const PageLayoutQt& form = pages.getPage(0);
    QCOMPARE(form.getItemCount(), 9);
    QCOMPARE(form.getEditBoxSource(), 0);
    const auto* picture = dynamic_cast<const PrintablePictureItemQt*>(form.getItemList().at(0));
    QVERIFY(picture && picture->isFormPicture());
    QCOMPARE(picture->getFileName(), QStringLiteral("anlage_n.pdf"));
    const auto* name = dynamic_cast<const PrintableTextItemQt*>(form.getItemList().at(1));
    QCOMPARE(name->getItemText(), QStringLiteral("Müller, Jürgen"));
    QVERIFY(name->getDebugInterface());
    QCOMPARE(dynamic_cast<const PrintableTextItemQt*>(form.getItemList().at(4))->getItemText(),
        QStringLiteral("42.000,00 €"));
    // Printed forms are black.
    QCOMPARE(dynamic_cast<const PrintableTextItemQt*>(form.getItemList().at(8))->getItemColor(), QColor(Qt::black));

    QCOMPARE(engine.doLayout({ unit(samplePath(QStringLiteral("ausdruck.frb"))) }, m_options, m_device), 3);
    // Collects the running text, which is the fourth item on each page, so that its start and end
    // can be checked across the page breaks.
    QString flowing;
    for (int index = 0; index < 3; ++index) {
        const auto& items = engine.getLayoutedPages().getPage(index).getItemList();
        QCOMPARE(dynamic_cast<const PrintableTextItemQt*>(items.at(1))->getItemText(),
            QStringLiteral("Seite %1").arg(index + 1));
        flowing += dynamic_cast<const PrintableTextItemQt*>(items.at(3))->getItemText();
    }
    QVERIFY(flowing.startsWith(QStringLiteral("1. Die Werbungskosten")));
    QVERIFY(flowing.endsWith(QStringLiteral("kann sie anfordern.")));
    QCOMPARE(engine.doLayout({ unit(samplePath(QStringLiteral("liste.frb"))) }, m_options, m_device), 2);
    QCOMPARE(int(engine.getLayoutedPages().getPage(1).getOrientation()), 0);
}

// An empty control means that the row is checked against its own source alone. The last row is
// also compared with its Latin counterpart, which has a row of its own above it.
void TestLayoutEngine::flowingTextInAnyScript_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("control");
    QTest::newRow("wide Latin letters") << "wide-latin-box.frb" << QString();
    QTest::newRow("wide Cyrillic letters") << "wide-cyrillic-box.frb" << QString();
    QTest::newRow("mixed scripts, Latin control") << "mixed-scripts-flow-latin.frb" << QString();
    QTest::newRow("mixed scripts") << "mixed-scripts-flow.frb"
                                   << "mixed-scripts-flow-latin.frb";
}

void TestLayoutEngine::flowingTextInAnyScript()
{
    // The flowing text leads each page: every box holds the lines it draws, and the boxes hold the
    // whole text in order, only the line ends at their breaks left out.
    QFETCH(QString, fileName);
    QFETCH(QString, control);
    // Lays out one file with a fresh engine and returns the text of each page's leading box. A box
    // whose text does not fit is reported and left out, so the gap makes the later comparison with
    // the source fail. A failed layout gives an empty list, which the size check catches.
    auto flowingTexts = [this](const QString& name) {
        LayoutEngine engine;
        QStringList texts;
        if (engine.doLayout({ unit(fixturePath(name)) }, m_options, m_device) <= 0)
            return texts;
        const LayoutedPagesQt& pages = engine.getLayoutedPages();
        for (int index = 0; index < pages.getPageCount(); ++index) {
            const auto* item = dynamic_cast<const PrintableTextItemQt*>(pages.getPage(index).getItemList().first());
            const QRect box = item->getItemRect();
            // The line end that a box may end with starts no line of its own on paper.
            QString drawn = item->getItemText();
            while (drawn.endsWith(QLatin1Char('\n')) || drawn.endsWith(QLatin1Char('\r')))
                drawn.chop(1);
            // The item builds the document and the caller owns it. Setting the box width makes it
            // wrap as in the box, so its height and lines can be measured.
            std::unique_ptr<QTextDocument> document(item->textDocument(QFont(), false, drawn, true, true, nullptr));
            document->setTextWidth(box.width());
            double widest = 0;
            // Height alone is not enough: a word that cannot be broken may stick out sideways, so
            // the widest line is measured too.
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                for (int line = 0; line < block.layout()->lineCount(); ++line)
                    widest = std::max(widest, block.layout()->lineAt(line).naturalTextWidth());
            }
            if (document->size().height() > box.height() || widest > box.width())
                qWarning() << "Seite" << index + 1 << "läuft über ihren Kasten hinaus:" << widest
                           << document->size().height();
            else
                texts.append(item->getItemText());
        }
        return texts;
    };
    const QStringList texts = flowingTexts(fileName);
    // The text has to spread over at least two boxes, otherwise no break would be tested.
    QVERIFY(texts.size() > 1);

    QFile file(fixturePath(fileName));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The source is brought into composed form, so that a letter written as base and accent
    // compares equal to the single character in the boxes.
    const QString source
        = QJsonDocument::fromJson(file.readAll())["pages"][0]["items"][0]["text"].toString().normalized(
            QString::NormalizationForm_C);
    // Walks through the source box by box. For "ab\n\ncd" in the boxes "ab" and "cd", position
    // goes to 2, skips the line ends to 4, matches "cd" and stops at 6, the full length. A lost or
    // repeated character breaks one of the comparisons.
    qsizetype position = 0;
    for (const QString& text : texts) {
        QCOMPARE(source.mid(position, text.size()), text);
        position += text.size();
        while (position < source.size() && (source.at(position) == '\r' || source.at(position) == '\n'))
            ++position;
    }
    QCOMPARE(position, source.size());

    // Letters of the same widths break alike in any script.
    if (!control.isEmpty()) {
        QStringList latin = texts;
        // Turns the non-Latin pair into the letters of the control file. The two lists are equal
        // only if each box then ends at the same place.
        latin.replaceInStrings(QStringLiteral("őŁ"), QStringLiteral("oL"));
        QCOMPARE(latin, flowingTexts(control));
    }
}

// The Latin and Cyrillic rows are 72 characters long and can break at spaces. The Chinese row has
// 60 characters and no space, so it has to break between characters.
void TestLayoutEngine::fitToTextInAnyScript_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Latin") << QStringLiteral("Wwmmw ").repeated(12);
    QTest::newRow("Cyrillic") << QStringLiteral("Шщжыю ").repeated(12);
    QTest::newRow("Chinese") << QStringLiteral("漢字").repeated(30);
}

void TestLayoutEngine::fitToTextInAnyScript()
{
    // A box fitted to its text is as high as the text it draws.
    QFETCH(QString, text);
    const QString path = m_directory.filePath(QStringLiteral("passend.frb"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The box starts 100 units high, from 2000 to 2100, and is 5500 wide, so wrapped text has to
    // make it grow.
    const QJsonObject item { { "type", "text" }, { "rect", QJsonArray { 2000, 2000, 7500, 2100 } }, { "text", text },
        { "fit", "text" } };
    file.write(
        QJsonDocument(QJsonObject { { "pages", QJsonArray { QJsonObject { { "items", QJsonArray { item } } } } } })
            .toJson());
    // Writes the buffered text to disk; the engine opens the file by its path while this object
    // still exists.
    file.close();
    LayoutEngine engine;
    QCOMPARE(engine.doLayout({ unit(path) }, m_options, m_device), 1);
    const auto* fitted
        = dynamic_cast<const PrintableTextItemQt*>(engine.getLayoutedPages().getPage(0).getItemList().first());
    QCOMPARE(fitted->getItemText(), text);
    std::unique_ptr<QTextDocument> document(fitted->textDocument(QFont(), false, QString(), true, true, nullptr));
    // The height depends on where the lines wrap, so the width has to be that of the box: 7500
    // less 2000, and one unit less.
    document->setTextWidth(5499);
    const int height = int(std::ceil(document->size().height()));
    // One paragraph on several lines shows that the text really wrapped; a single line would not
    // test the fitting.
    QVERIFY(document->blockCount() == 1 && document->begin().layout()->lineCount() > 1);
    // The document height is fractional and was rounded up, so a difference of up to two units is
    // accepted. The message names the box height first, then the expected one.
    QVERIFY2(std::abs(fitted->getItemRect().height() - height) <= 2,
        qPrintable(QStringLiteral("%1 statt %2").arg(fitted->getItemRect().height()).arg(height)));
}

// Supplies main. The include below is needed because the Q_OBJECT class is declared in this source
// file rather than in a header.
QTEST_MAIN(TestLayoutEngine)
#include "tst_layoutengine.moc"
