// ctest-labels: widget
#include "applicationcolorscheme.h"
#include "directorysymbols.h"
#include "testsandbox.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTest>
#include <QWidget>

// The scheme is one process-wide object that reads "ColorDefs.ini" from the base directory. The
// first test runs before the file exists; every later one works on the fixture it writes.
class TestApplicationColorScheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the first test and then runs the slots in the order declared here.
    // That order matters: the colour files and the scheme's cache carry over from one test to the
    // next.
    void initTestCase();

    void readsFileCreatedAfterStart();
    // A slot ending in _data fills the table for the test of the same name, which then runs once
    // per row.
    void resolvesColors_data();
    void resolvesColors();
    void keepsCachedColors();
    void asksAdditionalFileForMissingNames();
    void appliesColorSet();
    void parsesHexColors_data();
    void parsesHexColors();
    void writesColors_data();
    void writesColors();
    void mixesAndOverlays();
    void setsPaletteBrushes();

private:
    bool writeColorFile(const QString& name, const QByteArray& content);

    TestSandbox m_sandbox;
    // Counts the colour files written so far, whatever their name; it sets how far ahead the next
    // one is dated.
    int m_fileGeneration = 0;
};

namespace {

// Entries under [ApplicationColors] hold a hex value or the name of an entry under [ColorDefs];
// those hold a hex value, a decimal triple or a further name. The Chip values count from 1 to 12,
// so a colour found in a palette tells which entry it came from. CacheResetable=0 is what
// keepsCachedColors relies on.
const char* const colorFile = R"(; colours of the tests
[Settings]
CacheResetable=0

[ApplicationColors]
Default-txt=#333333
Layout-bkg=Base
Wrapped-bkg=Wrapped
Spaced-bkg=Spaced
X=10,20,30
Alpha=#80ff0000
Broken=#zz
Loop=A
Chain=Step1
BadDefinition=BadHash
Shared=#010101
Fallback-equal=#00fe00
Chip-bkg=#000001
Chip-bkg-h=#000002
Chip-bkg-d=#000003
Chip-bkg-a=#000004
Chip-txt=#000005
Chip-txt-h=#000006
Chip-txt-d=#000007
Chip-txt-a=#000008
Chip-frm=#000009
Chip-frm-h=#00000a
Chip-frm-d=#00000b
Chip-frm-a=#00000c

[ColorDefs]
Base=240,240,240
Wrapped=300, 0, -1
Spaced= 1 , 2 , 3
A=B
B=A
Step1=Step2
Step2=#102030
BadHash=#nothex
)";

} // namespace

bool TestApplicationColorScheme::writeColorFile(const QString& name, const QByteArray& content)
{
    if (!m_sandbox.writeFile("program/" + name, content))
        return false;
    // The colour file is reread when it is newer than the copy in memory; whole seconds count.
    QFile file(m_sandbox.filePath("program/" + name));
    // Opened for reading as well, because WriteOnly alone would truncate the content just written.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // The first file is dated 10 seconds ahead, the second 20, the third 30. Each is thus newer by
    // whole seconds without the test having to wait.
    return file.setFileTime(
        QDateTime::currentDateTimeUtc().addSecs(10 * ++m_fileGeneration), QFileDevice::FileModificationTime);
}

void TestApplicationColorScheme::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    QVERIFY(m_sandbox.makeDirectory("program"));
    // Has to happen before the first test asks the scheme for a colour, as the scheme looks for
    // its file in this folder.
    DirectorySymbols::setBaseDirectory(m_sandbox.filePath("program"));
}

void TestApplicationColorScheme::readsFileCreatedAfterStart()
{
    ApplicationColorScheme* scheme = ApplicationColorScheme::instance();
    QCOMPARE(scheme->overrideColor(), QColor(0x00, 0xfe, 0x00));
    // Without a file any name gives the override colour.
    QCOMPARE(scheme->color("Default-txt"), QColor(0x00, 0xfe, 0x00));
    QCOMPARE(ApplicationColorScheme::colorToString(scheme->color("anything")), QString("#00fe00"));

    QVERIFY(writeColorFile("ColorDefs.ini", colorFile));
    // The same name got the override colour a moment ago, so this also shows that such an answer
    // is not kept once the file appears.
    QCOMPARE(scheme->color("Default-txt"), QColor(0x33, 0x33, 0x33));
}

void TestApplicationColorScheme::resolvesColors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");
    QTest::newRow("hex") << "Default-txt"
                         << "#333333"
                         << "";
    QTest::newRow("name in other case") << "DEFAULT-TXT"
                                        << "#333333"
                                        << "";
    QTest::newRow("triple") << "Layout-bkg"
                            << "#f0f0f0"
                            << "";
    // 300 is 256 + 44, which leaves 0x2c, and -1 leaves 0xff: the parts are cut to eight bits, not
    // clamped.
    QTest::newRow("triple keeps low bits") << "Wrapped-bkg"
                                           << "#2c00ff"
                                           << "";
    QTest::newRow("triple with blanks") << "Spaced-bkg"
                                        << "#010203"
                                        << "";
    QTest::newRow("chain of definitions") << "Chain"
                                          << "#102030"
                                          << "";
    // The file says #80ff0000 with alpha in front, while colorToString puts it at the end.
    QTest::newRow("alpha first in the file") << "Alpha"
                                             << "#ff000080"
                                             << "";
    // A bad hex value directly in the entry gives an invalid colour, written as an empty string.
    // The next row reaches a bad value through a definition and gets the override colour instead.
    QTest::newRow("malformed hex") << "Broken"
                                   << ""
                                   << "";
    QTest::newRow("malformed definition") << "BadDefinition"
                                          << "#00fe00"
                                          << "";
    QTest::newRow("undefined name") << "Nowhere"
                                    << "#00fe00"
                                    << "";
    // Triples count only under [ColorDefs]. Here the text is taken for a name, which no definition
    // has.
    QTest::newRow("triple is a reference here") << "X"
                                                << "#00fe00"
                                                << "Could not resolve color value: 10,20,30";
    // Loop leads to A, A to B and B back to A; the message names B, where the circle closes.
    QTest::newRow("circular definitions") << "Loop"
                                          << "#00fe00"
                                          << "Possible circular reference detected while loading color: B";
}

void TestApplicationColorScheme::resolvesColors()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    // Must be announced before the lookup. Qt Test fails the row if the message does not come, so
    // the text is checked too.
    if (!message.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, message.toUtf8().constData());
    // Compared as text so that an invalid colour, which becomes an empty string, can be expected
    // in the table like any other.
    QCOMPARE(ApplicationColorScheme::colorToString(ApplicationColorScheme::instance()->color(name)), expected);
}

void TestApplicationColorScheme::keepsCachedColors()
{
    ApplicationColorScheme* scheme = ApplicationColorScheme::instance();
    // Makes sure the colour is resolved and cached before the file changes.
    QCOMPARE(scheme->color("Chain"), QColor(0x10, 0x20, 0x30));

    QByteArray changed(colorFile);
    // Changes the far end of the chain Chain, Step1, Step2, so a fresh lookup would give #405060.
    changed.replace("Step2=#102030", "Step2=#405060");
    changed.replace("[ApplicationColors]", "[ApplicationColors]\nLater=#0a0b0c");
    QVERIFY(writeColorFile("ColorDefs.ini", changed));

    // Resolved colours stay; the cache is not resettable in this file.
    scheme->clearCache();
    QCOMPARE(scheme->color("Chain"), QColor(0x10, 0x20, 0x30));
    // The new name proves that the changed file was read again; the old value of Chain therefore
    // comes from the cache.
    QCOMPARE(scheme->color("Later"), QColor(0x0a, 0x0b, 0x0c));
}

void TestApplicationColorScheme::asksAdditionalFileForMissingNames()
{
    ApplicationColorScheme* scheme = ApplicationColorScheme::instance();
    // Neither file defines the name yet. The override colour given here must not stick, as the
    // same name is asked again below.
    QCOMPARE(scheme->color("OnlyAdditional"), scheme->overrideColor());

    // Shared and Default-txt also exist in the main file with other values, to show which file
    // wins.
    QVERIFY(writeColorFile("BMColorDefs.ini",
        "[ApplicationColors]\nShared=#020202\nOnlyAdditional=Own\nFallback-equal=#040404\n"
        "Default-txt=#050505\n[ColorDefs]\nOwn=#030303\n"));
    QVERIFY(scheme->loadAdditionalDefinitions("BMColorDefs.ini"));
    // The name of the main file is refused as an additional one.
    QVERIFY(!scheme->loadAdditionalDefinitions("ColorDefs.ini"));

    // Own is defined only in the additional file, so its references are resolved with its own
    // [ColorDefs].
    QCOMPARE(scheme->color("OnlyAdditional"), QColor(3, 3, 3));
    // The main file has the name, so its value wins over #020202.
    QCOMPARE(scheme->color("Shared"), QColor(1, 1, 1));
    // The main file does define this name, but as #00fe00, the same as the override colour. That
    // result counts as missing, and the additional file is asked.
    QCOMPARE(scheme->color("Fallback-equal"), QColor(4, 4, 4));
}

void TestApplicationColorScheme::appliesColorSet()
{
    QWidget widget;
    // The names are built from the prefix: bkg, txt and frm go to Button, ButtonText and Dark. The
    // plain entry is for the Inactive group, -h for Active and -d for Disabled.
    ApplicationColorScheme::instance()->applyColorSet(&widget, "Chip");
    const QPalette palette = widget.palette();

    QCOMPARE(palette.color(QPalette::Inactive, QPalette::Button), QColor(0, 0, 1));
    QCOMPARE(palette.color(QPalette::Active, QPalette::Button), QColor(0, 0, 2));
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::Button), QColor(0, 0, 3));
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::ButtonText), QColor(0, 0, 5));
    QCOMPARE(palette.color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 6));
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::ButtonText), QColor(0, 0, 7));
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::Dark), QColor(0, 0, 9));
    QCOMPARE(palette.color(QPalette::Active, QPalette::Dark), QColor(0, 0, 10));
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::Dark), QColor(0, 0, 11));
    // The -a entries have no group of their own. Values 4, 8 and 12 fill Shadow, BrightText and
    // Light in all three groups.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        QCOMPARE(palette.color(group, QPalette::Shadow), QColor(0, 0, 4));
        QCOMPARE(palette.color(group, QPalette::BrightText), QColor(0, 0, 8));
        QCOMPARE(palette.color(group, QPalette::Light), QColor(0, 0, 12));
        // The focus frame is not defined in the file: it shows the fallback colour.
        QCOMPARE(palette.color(group, ApplicationColorScheme::accentRole), QColor(0, 0xfe, 0));
    }
}

void TestApplicationColorScheme::parsesHexColors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");
    const QColor fallback(1, 2, 3);
    // Unlike in the colour file, alpha is the last pair here: 0x80 is 128.
    QTest::newRow("alpha last") << "#ff000080" << QColor(255, 0, 0, 128);
    QTest::newRow("opaque") << "#00Ff10" << QColor(0, 255, 16);
    QTest::newRow("first character not examined") << "x1a2b3c" << QColor(0x1a, 0x2b, 0x3c);
    QTest::newRow("too short") << "#ff00" << fallback;
    QTest::newRow("not hexadecimal") << "#ff00g0" << fallback;
    // The length is right, so only a check of the single characters can reject this; a usual
    // number conversion would accept "+f".
    QTest::newRow("sign is no digit") << "#+f0000" << fallback;
    QTest::newRow("empty") << "" << fallback;
}

void TestApplicationColorScheme::parsesHexColors()
{
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    // The fallback must be the same colour as in the table, or the rows for malformed text fail.
    const QColor parsed = ApplicationColorScheme::parseHexColor(text, QColor(1, 2, 3));
    QCOMPARE(parsed, expected);
    QCOMPARE(parsed.alpha(), expected.alpha());
}

void TestApplicationColorScheme::writesColors_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("expected");
    QTest::newRow("opaque") << QColor(0xAB, 0xCD, 0xEF) << "#abcdef";
    // Alpha is appended only when the colour is not opaque; the row above has six digits.
    QTest::newRow("alpha last") << QColor(255, 0, 0, 128) << "#ff000080";
    QTest::newRow("invalid") << QColor() << "";
}

void TestApplicationColorScheme::writesColors()
{
    QFETCH(QColor, color);
    QFETCH(QString, expected);
    QCOMPARE(ApplicationColorScheme::colorToString(color), expected);
}

void TestApplicationColorScheme::mixesAndOverlays()
{
    // The weights are percentages: 200 * 50 / 100 + 0 gives 100 in each part.
    QCOMPARE(
        ApplicationColorScheme::mixColors(QColor(200, 100, 0), 50, QColor(0, 100, 200), 50), QColor(100, 100, 100));
    // Weights are not limited to 100 in total. 255 * 150 / 100 is 382, of which the low eight
    // bits, 126, remain.
    QCOMPARE(ApplicationColorScheme::mixColors(QColor(255, 0, 0), 150, QColor(0, 0, 0), 0), QColor(126, 0, 0));
    // The alpha of the inputs is dropped; a mixed colour is opaque.
    QCOMPARE(ApplicationColorScheme::mixColors(QColor(255, 0, 0, 10), 100, QColor(0, 0, 0), 0).alpha(), 255);

    QCOMPARE(ApplicationColorScheme::overlayColor(0), QColor(255, 255, 255, 224));
    QCOMPARE(ApplicationColorScheme::overlayColor(1), QColor(255, 255, 255, 128));
    QCOMPARE(ApplicationColorScheme::overlayColor(2), QColor(0, 0, 0, 64));
    QCOMPARE(ApplicationColorScheme::overlayColor(3), QColor(0, 0, 0, 128));
    // Only 0 to 3 are known steps; a number on either side gives an invalid colour.
    QVERIFY(!ApplicationColorScheme::overlayColor(4).isValid());
    QVERIFY(!ApplicationColorScheme::overlayColor(-1).isValid());

    const QLinearGradient gradient = ApplicationColorScheme::verticalGradient(Qt::red, Qt::blue);
    // In this mode coordinates run from 0 to 1 over the painted object, so (0, 1) is its lower
    // edge at any size.
    QCOMPARE(gradient.coordinateMode(), QGradient::ObjectBoundingMode);
    QCOMPARE(gradient.finalStop(), QPointF(0, 1));
    QCOMPARE(gradient.stops().first(), QGradientStop(0, QColor(Qt::red)));
    QCOMPARE(gradient.stops().last(), QGradientStop(1, QColor(Qt::blue)));
}

void TestApplicationColorScheme::setsPaletteBrushes()
{
    QWidget widget;
    ApplicationColorScheme::setBackgroundColor(&widget, QColor(1, 1, 1));
    ApplicationColorScheme::setForegroundColor(&widget, QColor(2, 2, 2));
    ApplicationColorScheme::instance()->setPaletteColor(
        "Default-txt", &widget, QPalette::Disabled, QPalette::ToolTipText);
    // Background and foreground are set without naming a group, so one is checked in Disabled and
    // the other in Active.
    QCOMPARE(widget.palette().color(QPalette::Disabled, widget.backgroundRole()), QColor(1, 1, 1));
    QCOMPARE(widget.palette().color(QPalette::Active, widget.foregroundRole()), QColor(2, 2, 2));
    // Still the main file's value, although the additional file loaded earlier has #050505 for
    // this name.
    QCOMPARE(widget.palette().color(QPalette::Disabled, QPalette::ToolTipText), QColor(0x33, 0x33, 0x33));
    // Only the named group may change; Active keeps the colour it had.
    QVERIFY(widget.palette().color(QPalette::Active, QPalette::ToolTipText) != QColor(0x33, 0x33, 0x33));
}

// The tests create widgets, which need a QApplication; this macro sets one up before they run.
QTEST_MAIN(TestApplicationColorScheme)
#include "tst_applicationcolorscheme.moc"
