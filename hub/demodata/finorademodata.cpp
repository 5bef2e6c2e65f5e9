// Writes a demo data set of stand-in tax-case files for the hub's demo start and for trying things out.
#include "demodatagenerator.h"
#include "directorysymbols.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

// Turns the command line into DemoDataOptions and leaves the writing to
// DemoDataGenerator::generate. The exit code tells the outcomes apart: 0 when the data was
// written, 1 when generate failed, 2 for a wrong number of folders or an unusable number.
// subfolderEvery has no option here, so its default of 4 holds.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("finora-demodata"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Legt Demo-Steuerf\u00e4lle mit Zuletzt-verwendet-Listen an."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("datenordner"), QStringLiteral("Ordner f\u00fcr die Steuerf\u00e4lle"));
    const QCommandLineOption countOption(
        QStringLiteral("count"), QStringLiteral("Anzahl der Dateien"), QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
        QStringLiteral("Ordner f\u00fcr die Listen <modus>.user.ini"), QStringLiteral("ordner"));
    const QCommandLineOption modeInfosOption(
        QStringLiteral("modeinfos"), QStringLiteral("Pfad der Datei ModeInfos_<jahr>.ini"), QStringLiteral("datei"));
    const QCommandLineOption recentOption(
        QStringLiteral("recent"), QStringLiteral("Eintr\u00e4ge je Liste"), QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption programOption(QStringLiteral("programm"),
        QStringLiteral("Programmordner, dessen Verzeichnissymbole (VLMKonf.ini) die Listen verwenden"),
        QStringLiteral("ordner"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"), QStringLiteral("Startwert des Zufalls"), QStringLiteral("n"), QStringLiteral("1"));
    parser.addOptions({ countOption, settingsOption, modeInfosOption, recentOption, programOption, seedOption });
    // Ends the process itself for --help and for an unknown option, so the code below sees only
    // arguments that parsed.
    parser.process(application);

    QTextStream errors(stderr);
    if (parser.positionalArguments().size() != 1) {
        errors << parser.helpText();
        return 2;
    }
    DemoDataOptions options;
    options.dataFolder = parser.positionalArguments().constFirst();
    // An option left out that has no default value gives an empty string, which tells the
    // generator to write no lists or no mode-information ini.
    options.settingsFolder = parser.value(settingsOption);
    options.modeInfosPath = parser.value(modeInfosOption);
    bool countValid = false;
    bool recentValid = false;
    bool seedValid = false;
    options.fileCount = parser.value(countOption).toInt(&countValid);
    options.recentFilesPerMode = parser.value(recentOption).toInt(&recentValid);
    options.seed = parser.value(seedOption).toUInt(&seedValid);
    // The flags catch text that is no number: "abc" converts to 0, which would otherwise pass as a
    // count. toInt accepts "-5", hence the range checks, while toUInt already refuses a negative
    // seed. Zero is allowed for both counts.
    if (!countValid || !recentValid || !seedValid || options.fileCount < 0 || options.recentFilesPerMode < 0) {
        errors << "Ung\u00fcltige Zahl in den Optionen.\n";
        return 2;
    }

    // The lists name the files as the program of that installation stores them.
    if (parser.isSet(programOption))
        DirectorySymbols::loadInstallation(QDir(parser.value(programOption)).absolutePath());

    // The symbols have to be loaded before this call, because generate writes the list entries
    // with the symbols the process holds at that moment.
    QString error;
    if (!DemoDataGenerator::generate(options, &error)) {
        errors << error << '\n';
        return 1;
    }
    return 0;
}
