/*
 * Checks how the mode list of an ini text is read and then queried. Most tests build their own
 * ModeInfos from the text in threeModes, so no parsed state passes from one test to the next. Data
 * goes from ini text to a list of ModeInfo entries, and from there to lookups by key, name or
 * suffix and to file filter strings in both directions. The second argument of the constructor and
 * of load decides whether the first one is the ini text itself (true) or the path of a file
 * (false). A load that finds no usable mode must return false and leave nothing of the earlier
 * content.
 */
#include "directorysymbols.h"
#include "modeinfos.h"
#include "stringfunctions.h"
#include "testsandbox.h"

#include <QTest>

namespace {

// Five items stand in Modes, but only three count: the empty one is dropped, and nosuffix is
// dropped because its section has no Suffix. The sections "[ gew]" and "[gew]" differ by one
// blank, so a reader that trims keys would pick up "Falsch".
const char* const threeModes = "[ModeInfos]\n"
                               "Modes=est,,vorweg, gew,nosuffix\n"
                               "ProductYear=2025\n"
                               "TaxFolderPrefix=Steuern \n"
                               "[est]\nName=Einkommensteuer\nDescription=Erkl\xc3\xa4rung\nSuffix=EST\n"
                               "ConvertFromPreviousVersion=\nConvertFromSameVersion=est24\n"
                               "[vorweg]\nName=Prognose\nSuffix=vor\n"
                               "[ gew]\nName=Gewerbe\nSuffix=gew\n"
                               "[gew]\nName=Falsch\nSuffix=falsch\n"
                               "[nosuffix]\nName=Ohne\n";

} // namespace

class TestModeInfos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsModesInOrder();
    void loadFailsWithoutModes_data();
    void loadFailsWithoutModes();
    void loadsFromFile();
    void namesTheIniFile();
    void looksUpWithoutRegardToCase();
    void filtersModesByKey();
    void buildsFilterStrings_data();
    void buildsFilterStrings();
    void readsFilterStrings_data();
    void readsFilterStrings();
};

void TestModeInfos::readsModesInOrder()
{
    // The source text holds the umlaut as UTF-8 bytes, so it must be decoded here before the
    // parser sees it.
    ModeInfos infos(QString::fromUtf8(threeModes), true);
    const QList<ModeInfo> modes = infos.modes();
    QCOMPARE(modes.size(), 3);
    QCOMPARE(modes.at(0).mode, QStringLiteral("est"));
    QCOMPARE(modes.at(1).mode, QStringLiteral("vorweg"));
    // The blank stays part of the key, and its own section is used.
    QCOMPARE(modes.at(2).mode, QStringLiteral(" gew"));
    QCOMPARE(modes.at(2).name, QStringLiteral("Gewerbe"));
    QCOMPARE(modes.at(2).suffix, QStringLiteral("gew"));

    const ModeInfo est = modes.at(0);
    QCOMPARE(est.name, QStringLiteral("Einkommensteuer"));
    QCOMPARE(est.description, QStringLiteral("Erkl\u00e4rung"));
    QCOMPARE(est.suffix, QStringLiteral("EST"));
    // The key stands in the section with an empty value, which falls back to the mode's own key.
    QCOMPARE(est.convertFromPreviousVersion, QStringLiteral("est"));
    QCOMPARE(est.convertFromSameVersion, QStringLiteral("est24"));
    // The key is missing altogether here, with the same fallback as for an empty value.
    QCOMPARE(modes.at(1).convertFromPreviousVersion, QStringLiteral("vorweg"));
    QCOMPARE(modes.at(1).description, QString());
    // The year is set once in [ModeInfos] and handed on to the entries of all modes.
    for (const ModeInfo& info : modes)
        QCOMPARE(info.productYear, QStringLiteral("2025"));
    // The text has "Steuern " with a trailing blank, which is cut off, while the leading blank of
    // the mode " gew" is kept.
    QCOMPARE(infos.taxFolderPrefix(), QStringLiteral("Steuern"));
}

void TestModeInfos::loadFailsWithoutModes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("no modes key") << QStringLiteral("[ModeInfos]\nProductYear=2025\n");
    QTest::newRow("only commas") << QStringLiteral("[ModeInfos]\nModes=,,\n");
    // The only mode has an empty suffix and is dropped, so the load fails as if no mode had been
    // named.
    QTest::newRow("no suffixes") << QStringLiteral("[ModeInfos]\nModes=est\n[est]\nName=E\nSuffix=\n");
}

void TestModeInfos::loadFailsWithoutModes()
{
    QFETCH(QString, text);
    // Starts from a filled object on purpose: "est" is known before the load, so the checks below
    // fail if a failed load keeps old entries.
    ModeInfos infos(QString::fromUtf8(threeModes), true);
    QVERIFY(!infos.load(text, true));
    QVERIFY(infos.modes().isEmpty());
    QVERIFY(!infos.isKnownMode(QStringLiteral("est")));
    QCOMPARE(infos.modeForSuffix(QStringLiteral("est")), QString());
    // With no entry left, only the bar that closes a filter string remains.
    QCOMPARE(infos.fileFilter(QStringLiteral("est")), QStringLiteral("|"));
}

void TestModeInfos::loadsFromFile()
{
    TestSandbox sandbox;
    QVERIFY(sandbox.isValid());
    // Settings files are code page 1252 on disk.
    const QByteArray content = StringFunctions::toCp1252Bytes(QString::fromUtf8(threeModes)).replace("\n", "\r\n");
    QVERIFY(sandbox.writeFile(QStringLiteral("ModeInfos_2025.ini"), content));

    ModeInfos infos(sandbox.filePath(QStringLiteral("ModeInfos_2025.ini")), false);
    QCOMPARE(infos.modes().size(), 3);
    // On disk the umlaut is the single byte 0xE4. Reading it back correctly shows that the file
    // path decodes code page 1252, and the count of 3 above that it copes with CRLF line ends.
    QCOMPARE(infos.modeInfo(QStringLiteral("est")).description, QStringLiteral("Erkl\u00e4rung"));

    // This file was never written. The failed load must also drop the three modes and the folder
    // prefix read before.
    QVERIFY(!infos.load(sandbox.filePath(QStringLiteral("ModeInfos_2026.ini")), false));
    QVERIFY(infos.modes().isEmpty());
    QCOMPARE(infos.taxFolderPrefix(), QString());
}

void TestModeInfos::namesTheIniFile()
{
    TestSandbox sandbox;
    QVERIFY(sandbox.isValid());
    DirectorySymbols::setBaseDirectory(sandbox.filePath(QStringLiteral("app")));
    DirectorySymbols::setSymbol(QStringLiteral("PRODUCT_YEAR"), QStringLiteral("2025"));
    // A given year wins over the PRODUCT_YEAR symbol; the empty year in the next two checks falls
    // back to it.
    QCOMPARE(ModeInfos::iniFileName(QStringLiteral("2026"), true), QStringLiteral("ModeInfos_2026.ini"));
    QCOMPARE(ModeInfos::iniFileName(QString(), true), QStringLiteral("ModeInfos_2025.ini"));
    // With false the base directory is put in front of the name. No ini file is written in this
    // test, only the composed path is compared.
    QCOMPARE(ModeInfos::iniFileName(QString(), false), sandbox.filePath(QStringLiteral("app/ModeInfos_2025.ini")));
}

void TestModeInfos::looksUpWithoutRegardToCase()
{
    ModeInfos infos(QStringLiteral("[ModeInfos]\nModes=est,zweit\n"
                                   "[est]\nName=Einkommensteuer\nSuffix=est\n"
                                   "[zweit]\nName=Zweite\nSuffix=EST\n"),
        true);
    QCOMPARE(infos.modeInfo(QStringLiteral("EST")).name, QStringLiteral("Einkommensteuer"));
    QCOMPARE(infos.modeInfoByName(QStringLiteral("zWEITE")).mode, QStringLiteral("zweit"));
    // Two modes sharing a suffix: the first one answers.
    QCOMPARE(infos.modeForSuffix(QStringLiteral("Est")), QStringLiteral("est"));
    // The suffix comes back as the ini spells it. Going back through modeForSuffix would not
    // return to "zweit": "EST" leads to "est", the first mode with that suffix.
    QCOMPARE(infos.suffixForMode(QStringLiteral("ZWEIT")), QStringLiteral("EST"));
    QVERIFY(infos.isKnownSuffix(QStringLiteral("eSt")));
    QVERIFY(infos.isKnownMode(QStringLiteral("Zweit")));

    QVERIFY(!infos.isKnownMode(QString()));
    QVERIFY(!infos.isKnownMode(QStringLiteral("vorweg")));
    QCOMPARE(infos.modeForSuffix(QStringLiteral("vor")), QString());
    QVERIFY(!infos.isKnownSuffix(QString()));
    // An unknown mode gives an entry with empty fields, so callers can tell it by its empty mode
    // key.
    const ModeInfo missing = infos.modeInfo(QStringLiteral("vorweg"));
    QVERIFY(missing.mode.isEmpty() && missing.name.isEmpty() && missing.suffix.isEmpty()
        && missing.convertFromPreviousVersion.isEmpty());
}

void TestModeInfos::filtersModesByKey()
{
    ModeInfos infos(QString::fromUtf8(threeModes), true);
    // An empty key list means no filter, not an empty result.
    QCOMPARE(infos.modes(QStringList()).size(), 3);
    // The result keeps the order of the ini, not that of the request: " GEW" is asked for first
    // but comes second. The unknown "x" is skipped.
    const QList<ModeInfo> filtered
        = infos.modes({ QStringLiteral(" GEW"), QStringLiteral("EST"), QStringLiteral("x") });
    QCOMPARE(filtered.size(), 2);
    QCOMPARE(filtered.at(0).mode, QStringLiteral("est"));
    QCOMPARE(filtered.at(1).mode, QStringLiteral(" gew"));
}

void TestModeInfos::buildsFilterStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // An entry is "name (*.suffix)|*.suffix|", and one more bar closes the whole string. The
    // suffix is spelled as in the ini, so "est" turns into "*.EST".
    QTest::newRow("two suffixes") << QStringLiteral("est,vor")
                                  << QStringLiteral("Einkommensteuer (*.EST)|*.EST|Prognose (*.vor)|*.vor||");
    QTest::newRow("unknown and empty items")
        << QStringLiteral(",xyz,,VOR") << QStringLiteral("Prognose (*.vor)|*.vor||");
    // Text that already is a filter string comes back unchanged, even though "*.*" belongs to no
    // mode.
    QTest::newRow("ready filter") << QStringLiteral("Alle (*.*)|*.*||") << QStringLiteral("Alle (*.*)|*.*||");
    QTest::newRow("empty") << QString() << QStringLiteral("|");
}

void TestModeInfos::buildsFilterStrings()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ModeInfos infos(QString::fromUtf8(threeModes), true);
    QCOMPARE(infos.fileFilter(text), expected);
}

void TestModeInfos::readsFilterStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Suffixes go in and mode keys come out, in the order of the request: "gew" gives " gew"
    // first, though the ini names est before it.
    QTest::newRow("suffix list") << QStringLiteral("gew,,EST,xyz")
                                 << QStringList { QStringLiteral(" gew"), QStringLiteral("est") };
    // The pattern decides, not the description: "E" is no mode's name, yet "*.est" gives est.
    // "*.*" matches no mode and is left out.
    QTest::newRow("filter string") << QStringLiteral("Prognose (*.vor)|*.vor|Alle (*.*)|*.*|E (*.est)|*.est")
                                   << QStringList { QStringLiteral("vorweg"), QStringLiteral("est") };
    QTest::newRow("bare pattern") << QStringLiteral("*.est") << QStringList();
}

void TestModeInfos::readsFilterStrings()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    ModeInfos infos(QString::fromUtf8(threeModes), true);
    QCOMPARE(infos.modesForFilter(text), expected);

    // What fileFilter builds reads back into the same modes.
    const QStringList suffixes { QStringLiteral("gew"), QStringLiteral("vor"), QStringLiteral("est") };
    // The order gew, vor, est differs from the ini's, so this also shows that both directions keep
    // the caller's order. The parentheses around the expected list keep its commas from splitting
    // the macro's arguments.
    QCOMPARE(infos.modesForFilter(infos.fileFilter(suffixes.join(QLatin1Char(',')))),
        (QStringList { QStringLiteral(" gew"), QStringLiteral("vorweg"), QStringLiteral("est") }));
}

// No widgets are used, so a QCoreApplication is enough and the test runs without a display. The
// moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestModeInfos)
#include "tst_modeinfos.moc"
