// finora-receiptdata: writes a receipt database for the demo installation and the benchmarks.
#include "receiptdatagenerator.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

// The exit code is 0 when the database was written, 1 when generating failed, with the reason on
// standard error, and 2 when there is not exactly one positional argument.
int main(int argc, char* argv[])
{
    // Pictures are drawn without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen inside this constructor, so the environment variable has to be
    // set before it runs.
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Schreibt eine Belegdatenbank mit Beispieldaten."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("datenverzeichnis"), QStringLiteral("Datenverzeichnis"));
    const QCommandLineOption count(
        QStringLiteral("belege"), QStringLiteral("Anzahl der Belege"), QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption files(QStringLiteral("datei-jeder"), QStringLiteral("Jeder n-te Beleg bekommt eine Datei"),
        QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Startwert der Zufallszahlen"),
        QStringLiteral("n"), QStringLiteral("1"));
    parser.addOptions({ count, files, seed });
    parser.process(application);
    // An unknown option has already ended the program inside process(), and showHelp() does not
    // return either, so the folder argument read below exists.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    // Categories, persons, tax cases and taxCaseEvery have no option here and keep the defaults of
    // the struct.
    ReceiptDataOptions options;
    options.dataFolder = parser.positionalArguments().constFirst();
    options.receiptCount = parser.value(count).toInt();
    options.fileEvery = parser.value(files).toInt();
    options.seed = parser.value(seed).toUInt();
    QString error;
    if (!ReceiptDataGenerator::generate(options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
