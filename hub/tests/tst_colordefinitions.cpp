// ctest-labels: widget
#include "applicationcolorscheme.h"
#include "directorysymbols.h"
#include "sourcetree.h"
#include "testsandbox.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Every colour that the hub, the UI toolkit and the receipt manager ask for by name must be defined:
// the names of the hub and the toolkit in the demo installation's "ColorDefs.ini" (the hub runs
// without the receipt manager's file), those of the receipt manager there or in its own
// "BMColorDefs.ini". An undefined name shows as the scheme's conspicuous fallback colour. The
// sources and style sheets are read at test time, so names added later are covered.
namespace {

using SourceTree::readText;

// The text without comments, so that a name in an explanation ("@qivColor('name')") is not taken.
QString withoutComments(const QString& text)
{
    static const QRegularExpression blockComment(
        QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lineComment(
        QStringLiteral("^\\s*/{2}[^\\n]*"), QRegularExpression::MultilineOption);
    QString result = text;
    result.remove(blockComment);
    result.remove(lineComment);
    return result;
}

struct UsedColors
{
    // Name -> whether only the receipt manager asks for it (its own colour file may define it).
    QMap<QString, bool> receiptManagerOnly;

    void add(const QString& name, bool receiptManager)
    {
        const auto found = receiptManagerOnly.find(name);
        if (found == receiptManagerOnly.end())
            receiptManagerOnly.insert(name, receiptManager);
        else
            *found = *found && receiptManager;
    }
};

// The members of a colour set as the toolkit's colour scheme writes them into a palette, read from
// its source; the receipt manager's button style writes the first nine of them.
QStringList toolkitSetSuffixes(const QString& root)
{
    static const QRegularExpression member(QStringLiteral(R"re(\x7B "(-[a-z-]+)", (?:true|false),)re"));
    QStringList suffixes;
    const QString text = readText(root + QStringLiteral("/ui/applicationcolorscheme.cpp"));
    for (const QRegularExpressionMatch& match : member.globalMatch(text))
        suffixes.append(match.captured(1));
    return suffixes;
}

const QStringList& receiptSetSuffixes()
{
    static const QStringList suffixes { QStringLiteral("-bkg"), QStringLiteral("-bkg-h"), QStringLiteral("-bkg-d"),
        QStringLiteral("-bkg-a"), QStringLiteral("-txt"), QStringLiteral("-txt-h"), QStringLiteral("-txt-d"),
        QStringLiteral("-txt-a"), QStringLiteral("-frm") };
    return suffixes;
}

QStringList sourceFiles(const QString& root)
{
    using SourceTree::Depth;
    QStringList files;
    for (const char* folder : { "hub", "ui", "receipts", "online" }) {
        const QStringList found = SourceTree::filesBelow(root + QLatin1Char('/') + QLatin1String(folder),
            { QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui") }, Depth::Subfolders, true);
        for (const QString& path : found) {
            if (!path.contains(QStringLiteral("/demodata/")))
                files.append(path);
        }
    }
    files += SourceTree::filesBelow(
        root + QStringLiteral("/resources"), { QStringLiteral("*.css"), QStringLiteral("*.qss") }, Depth::Subfolders);
    return files;
}

// Names in the style-sheet macro, the string arguments of the colour look-ups, and the colour sets
// (with every member) given to applyColorSet or kept in a variable named colorSet.
UsedColors usedColors(const QString& root)
{
    static const QRegularExpression macro(QStringLiteral(R"re(@qivColor\('([^']+)'\))re"));
    static const QRegularExpression lookup(
        QStringLiteral(R"re(\b(?:color|namedColor|schemeColor|setPaletteColor)\s*\(([^;\x7B]*))re"));
    static const QRegularExpression setCall(QStringLiteral(R"re(\bapplyColorSet\s*\(([^;\x7B]*))re"));
    static const QRegularExpression setVariable(
        QStringLiteral("[cC]olorSet\\w*\\s*=\\s*QStringLiteral\\(\"([^\"]+)\"\\)"));
    static const QRegularExpression literal(QStringLiteral(R"re("([A-Za-z][A-Za-z0-9_]*(?:-[A-Za-z0-9]+)*)")re"));

    const QStringList toolkitSuffixes = toolkitSetSuffixes(root);
    UsedColors used;
    for (const QString& path : sourceFiles(root)) {
        const QString text = withoutComments(readText(path));
        const bool receiptManager = path.startsWith(root + QStringLiteral("/receipts/"))
            || path.startsWith(root + QStringLiteral("/resources/css/"));
        for (const QRegularExpressionMatch& match : macro.globalMatch(text))
            used.add(match.captured(1), receiptManager);
        for (const QRegularExpressionMatch& call : lookup.globalMatch(text)) {
            for (const QRegularExpressionMatch& match : literal.globalMatch(call.captured(1)))
                used.add(match.captured(1), receiptManager);
        }
        QStringList sets;
        for (const QRegularExpressionMatch& call : setCall.globalMatch(text)) {
            for (const QRegularExpressionMatch& match : literal.globalMatch(call.captured(1)))
                sets.append(match.captured(1));
        }
        for (const QRegularExpressionMatch& match : setVariable.globalMatch(text))
            sets.append(match.captured(1));
        const QStringList& suffixes = receiptManager ? receiptSetSuffixes() : toolkitSuffixes;
        for (const QString& set : std::as_const(sets)) {
            for (const QString& suffix : suffixes)
                used.add(set + suffix, receiptManager);
        }
    }
    return used;
}

// The used names that the scheme answers with its fallback colour; with receiptManager false only
// the names that the hub or the toolkit use.
QStringList undefinedColors(const UsedColors& used, bool receiptManager)
{
    ApplicationColorScheme* scheme = ApplicationColorScheme::instance();
    QStringList missing;
    for (auto it = used.receiptManagerOnly.cbegin(); it != used.receiptManagerOnly.cend(); ++it) {
        if (it.value() && !receiptManager)
            continue;
        if (scheme->color(it.key()) == scheme->overrideColor())
            missing.append(it.key());
    }
    return missing;
}

} // namespace

class TestColorDefinitions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void theScanFindsNamesOfEveryKind();
    void everyColourOfTheHubAndTheToolkitIsInTheInstallation();
    void everyColourOfTheReceiptManagerIsDefined();
    void anUndefinedColourIsReported();
};

void TestColorDefinitions::initTestCase()
{
    // The scheme reads "ColorDefs.ini" from the program folder: here the demo installation.
    DirectorySymbols::init(SourceTree::root() + QStringLiteral("/resources/installation/"));
    ApplicationColorScheme* scheme = ApplicationColorScheme::instance();
    QCOMPARE(scheme->overrideColor(), QColor(QStringLiteral("#00fe00")));
    QVERIFY(scheme->color(QStringLiteral("Default-bkg")) != scheme->overrideColor());
}

void TestColorDefinitions::theScanFindsNamesOfEveryKind()
{
    const UsedColors used = usedColors(SourceTree::root());
    // A style-sheet macro in code, a look-up helper, a colour set of the toolkit with its focus
    // frame, a set kept in a variable, a receipt-manager set and a receipt-manager style sheet.
    for (const char* name : { "ScrollBarSlider", "ScrollBar-bkg", "DialogTitle-bkg", "SecondaryButton-frm-f",
             "SC_AdditionalFeaturesButton-txt-d", "Button_A_B1-frm", "MainTable-alt-bkg" })
        QVERIFY2(used.receiptManagerOnly.contains(QLatin1String(name)), name);
    QVERIFY(used.receiptManagerOnly.value(QStringLiteral("Button_A_B1-frm")));
    QVERIFY(!used.receiptManagerOnly.value(QStringLiteral("ScrollBarSlider")));
    QVERIFY(!used.receiptManagerOnly.contains(QStringLiteral("name")));
}

void TestColorDefinitions::everyColourOfTheHubAndTheToolkitIsInTheInstallation()
{
    const QStringList missing = undefinedColors(usedColors(SourceTree::root()), false);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("undefined colours: ") + missing.join(QStringLiteral(", "))));
}

void TestColorDefinitions::everyColourOfTheReceiptManagerIsDefined()
{
    ApplicationColorScheme* scheme = ApplicationColorScheme::instance();
    QVERIFY(scheme->loadAdditionalDefinitions(QStringLiteral("../BMColorDefs.ini")));
    QVERIFY(scheme->color(QStringLiteral("Def-bkg")) != scheme->overrideColor());
    const QStringList missing = undefinedColors(usedColors(SourceTree::root()), true);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("undefined colours: ") + missing.join(QStringLiteral(", "))));
}

void TestColorDefinitions::anUndefinedColourIsReported()
{
    TestSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QVERIFY(sandbox.writeFile(QStringLiteral("src/ui/applicationcolorscheme.cpp"),
        "{ \"-bkg\", false, QPalette::Inactive, QPalette::Button },\n"
        "{ \"-frm-f\", true, QPalette::All, accentRole },\n"));
    QVERIFY(sandbox.writeFile(QStringLiteral("src/hub/window.cpp"),
        "// @qivColor('Im-Kommentar')\n"
        "painter->setPen(color(\"Default-txt\"));\n"
        "setBackgroundColor(w, colors->color(flag ? QStringLiteral(\"Layout-bkg\") : "
        "QStringLiteral(\"Gibt-es-nicht\")));\n"
        "colors->applyColorSet(button, QStringLiteral(\"PrimaryButton\"));\n"
        "const QString colorSet = QStringLiteral(\"Kein_Satz\");\n"));
    QVERIFY(sandbox.writeFile(
        QStringLiteral("src/receipts/page.cpp"), "BMStyle::applyColorSet(button, QStringLiteral(\"Button_A_B1\"));\n"));
    QVERIFY(sandbox.writeFile(QStringLiteral("src/resources/css/Page.css"),
        "/* @qivColor('Auch-im-Kommentar') */ QLabel { color: @qivColor('Def-txt'); background: "
        "@qivColor('Blatt-ohne-Farbe'); }"));

    const UsedColors used = usedColors(sandbox.filePath(QStringLiteral("src")));
    const QStringList expectedNames { QStringLiteral("Blatt-ohne-Farbe"), QStringLiteral("Button_A_B1-bkg"),
        QStringLiteral("Button_A_B1-bkg-a"), QStringLiteral("Button_A_B1-bkg-d"), QStringLiteral("Button_A_B1-bkg-h"),
        QStringLiteral("Button_A_B1-frm"), QStringLiteral("Button_A_B1-txt"), QStringLiteral("Button_A_B1-txt-a"),
        QStringLiteral("Button_A_B1-txt-d"), QStringLiteral("Button_A_B1-txt-h"), QStringLiteral("Def-txt"),
        QStringLiteral("Default-txt"), QStringLiteral("Gibt-es-nicht"), QStringLiteral("Kein_Satz-bkg"),
        QStringLiteral("Kein_Satz-frm-f"), QStringLiteral("Layout-bkg"), QStringLiteral("PrimaryButton-bkg"),
        QStringLiteral("PrimaryButton-frm-f") };
    QCOMPARE(used.receiptManagerOnly.keys(), expectedNames);

    // The receipt manager's file is loaded by the test before: its names count for its own code only.
    const QStringList hubMissing = undefinedColors(used, false);
    QCOMPARE(hubMissing,
        QStringList(
            { QStringLiteral("Gibt-es-nicht"), QStringLiteral("Kein_Satz-bkg"), QStringLiteral("Kein_Satz-frm-f") }));
    const QStringList allMissing = undefinedColors(used, true);
    QVERIFY(allMissing.contains(QStringLiteral("Blatt-ohne-Farbe")));
    QVERIFY(!allMissing.contains(QStringLiteral("Button_A_B1-frm")));
}

QTEST_MAIN(TestColorDefinitions)
#include "tst_colordefinitions.moc"
