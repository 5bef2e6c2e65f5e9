/*
 * Writes a reproducible set of made-up tax-case files, plus optional recent-file lists and a mode
 * description for them. The table demoModes drives all three outputs, so keys and suffixes agree
 * between them. generate first writes the case files and collects their paths per mode from oldest
 * to newest; the recent-file lists are cut from the end of those collections and therefore depend
 * on that order. It stops at the first failed write and leaves what is already on disk.
 */
#include "demodatagenerator.h"

#include "inifile.h"
#include "standintaxcasefile.h"
#include "stringfunctions.h"
#include "yrnfilename.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>

namespace {

// The strings are read with fromUtf8. The key names the mode's section and its settings file, the
// suffix is the file extension; the two may differ, as with "vorweg" and "vor".
struct DemoMode
{
    const char* key;
    const char* name;
    const char* suffix;
};

// The order counts: generate deals files out by index modulo the table size, so index 4 gives 4 %
// 3 = 1, "vorweg". A new entry changes the mode of existing indexes.
constexpr DemoMode demoModes[] = {
    { "est", "Einkommensteuer", "est" },
    { "vorweg", "Steuerprognose", "vor" },
    { "gew", "Gewerbesteuer", "gew" },
};

const char* const firstNames[] = { "Anna", "Bernd", "Carla", "Dieter", "Elif", "Frank", "Gül", "Hannes", "Ida", "Jörg",
    "Katrin", "Lukas", "Maren", "Nils", "Olga", "Paul" };
const char* const lastNames[] = { "Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker",
    "Schulz", "Hoffmann", "Koch", "Richter" };
const char* const companies[]
    = { "", "", "", "Bäckerei Sonne", "Malerbetrieb Weiß", "IT-Beratung Nord", "Hofladen Grün" };
const char* const comments[]
    = { "", "", "Belege vollständig", "Nebenkosten fehlen noch", "Rückfrage Finanzamt", "Steuerklasse geändert" };

// Always returns false, so that callers can set the message and leave in one statement. A null
// errorString is allowed and drops the message.
bool fail(QString* errorString, const QString& message)
{
    if (errorString)
        *errorString = message;
    return false;
}

bool writeIni(IniFile& ini, const QString& path, QString* errorString)
{
    // mkpath also succeeds for a folder that already exists; if it fails, saving is not attempted.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !ini.saveAs(path))
        return fail(errorString, QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(path));
    return true;
}

// A path as the tax-return program keeps it in its recent-files lists: the directory symbol of the
// longest folder that holds it in place of that folder; unchanged when no symbol's folder holds it.
QString storedForm(const QString& path)
{
    YRNFileName name(StringFunctions::toCp1252(path));
    // Returns the original string rather than the one converted to Windows-1252 and back, so a
    // path without a symbol stays exactly as it was.
    if (!name.makeRelPath())
        return path;
    return StringFunctions::fromCp1252(name.rawPath());
}

} // namespace

// The first section lists the keys as "Modes=est,vorweg,gew"; each key then names a section of its
// own.
QString DemoDataGenerator::modeInfosText()
{
    QStringList keys;
    QString text;
    for (const DemoMode& mode : demoModes)
        keys.append(QString::fromUtf8(mode.key));
    text += QStringLiteral("[ModeInfos]\nModes=%1\nProductYear=2025\nTaxFolderPrefix=Steuerfall\n")
                .arg(keys.join(QLatin1Char(',')));
    for (const DemoMode& mode : demoModes) {
        // %2 occurs twice, so one name fills both entries: "Gewerbesteuer" also gives
        // "Description=Gewerbesteuer 2025".
        text += QStringLiteral("[%1]\nName=%2\nDescription=%2 2025\nSuffix=%3\n")
                    .arg(QString::fromUtf8(mode.key), QString::fromUtf8(mode.name), QString::fromUtf8(mode.suffix));
    }
    return text;
}

QStringList DemoDataGenerator::modeSuffixes()
{
    QStringList suffixes;
    for (const DemoMode& mode : demoModes)
        suffixes.append(QString::fromUtf8(mode.suffix));
    return suffixes;
}

bool DemoDataGenerator::generate(const DemoDataOptions& options, QString* errorString)
{
    const QDir data(options.dataFolder);
    // An empty path would make QDir mean the current directory, so it is refused before anything
    // is written.
    if (options.dataFolder.isEmpty() || !QDir().mkpath(data.absolutePath()))
        return fail(errorString, QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.").arg(options.dataFolder));

    // All random values come from this one generator, so the seed determines them. Adding or
    // removing a draw shifts every value drawn after it.
    QRandomGenerator random(options.seed);
    // The upper bound of bounded is exclusive, so the index stays inside the array.
    const auto pick
        = [&random](const auto& list) { return QString::fromUtf8(list[random.bounded(int(std::size(list)))]); };
    const QDateTime start(QDate(2022, 1, 1), QTime(9, 0));
    constexpr int modeCount = int(std::size(demoModes));
    QList<QStringList> pathsPerMode(modeCount);

    for (int index = 0; index < options.fileCount; ++index) {
        const int modeIndex = index % modeCount;
        const DemoMode& mode = demoModes[modeIndex];
        const QString person = pick(firstNames) + QLatin1Char(' ') + pick(lastNames);
        // Each file gets an hour of its own, so times rise strictly with the index: index 2 falls
        // between 11:00:00 and 11:59:59 on the first day. The qint64 keeps the product from
        // overflowing int at large indexes.
        const QDateTime modified = start.addSecs(qint64(index) * 3600 + random.bounded(3600));

        QString folder = data.absolutePath();
        // With subfolderEvery at 5, indexes 4, 9 and 14 go to Archiv/2019, 2020 and 2021. The test
        // for more than 0 comes first because it guards the modulo against division by zero.
        if (options.subfolderEvery > 0 && index % options.subfolderEvery == options.subfolderEvery - 1)
            folder += QStringLiteral("/Archiv/%1").arg(2019 + index % 4);
        // The running number, padded to five digits, keeps paths distinct when a name is drawn
        // twice, as in "Anna Koch 00001.est".
        const QString path = QStringLiteral("%1/%2 %3.%4")
                                 .arg(folder, person)
                                 .arg(index + 1, 5, 10, QLatin1Char('0'))
                                 .arg(QString::fromUtf8(mode.suffix));

        StandinTaxCaseFile file;
        file.setQuickViewItem(QStringLiteral("DisplayID"), person);
        file.setQuickViewItem(QStringLiteral("Firmenname"), pick(companies));
        // The lower bounds keep the parts at two, three and five digits without padding.
        file.setQuickViewItem(QStringLiteral("Steuernummer"),
            QStringLiteral("%1/%2/%3")
                .arg(random.bounded(10, 99))
                .arg(random.bounded(100, 999))
                .arg(random.bounded(10000, 99999)));
        file.setQuickViewItem(QStringLiteral("Kommentar"), pick(comments));
        // About half sent, a quarter of those with the assessment fetched.
        if (random.bounded(2) == 0) {
            // Counted from the modification time, and the assessment from the transfer, so the
            // three dates are always in that order.
            const QDateTime transfer = modified.addDays(random.bounded(1, 30));
            file.setQuickViewTime(QStringLiteral("ElsterTransferTime"), transfer);
            if (random.bounded(4) == 0)
                file.setQuickViewTime(QStringLiteral("ElsterBescheidTime"), transfer.addDays(random.bounded(20, 90)));
        }
        file.setDataFileValue(QStringLiteral("Person"), person);
        file.setDataFileValue(QStringLiteral("Kommentar"), pick(comments));

        QString error;
        if (!QDir().mkpath(folder) || !file.writeFile(path, &error))
            return fail(errorString, QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(path));
        // Has to follow writeFile, since writing sets the time anew. setFileTime needs an open
        // file, and ReadWrite opens it without truncating. If opening fails, the file keeps its
        // current time and the run goes on.
        QFile written(path);
        if (written.open(QIODevice::ReadWrite))
            written.setFileTime(modified, QFileDevice::FileModificationTime);
        pathsPerMode[modeIndex].append(path);
    }

    if (!options.settingsFolder.isEmpty()) {
        for (int modeIndex = 0; modeIndex < modeCount; ++modeIndex) {
            const QStringList& paths = pathsPerMode.at(modeIndex);
            // Takes the last count paths. With 10 paths and a limit of 3, key 0 gets path 7 and
            // key 2 gets path 9, the newest.
            const int count = int(std::min<qsizetype>(options.recentFilesPerMode, paths.size()));
            IniFile ini;
            // The highest key is listed first: the newest file gets it.
            for (int key = 0; key < count; ++key)
                ini.setString(
                    QStringLiteral("MRUFiles"), QString::number(key), storedForm(paths.at(paths.size() - count + key)));
            // Also written when the mode has no files, so its settings file then exists with a
            // count of 0.
            ini.setInt(QStringLiteral("MRUFiles"), QStringLiteral("Count"), count);
            const QString iniPath
                = QDir(options.settingsFolder)
                      .absoluteFilePath(QString::fromUtf8(demoModes[modeIndex].key) + QStringLiteral(".user.ini"));
            if (!writeIni(ini, iniPath, errorString))
                return false;
        }
    }

    if (!options.modeInfosPath.isEmpty()) {
        IniFile ini;
        // Parsing the generated text lets writeIni save it like the other settings, including the
        // creation of its folder.
        ini.loadFromString(modeInfosText());
        if (!writeIni(ini, options.modeInfosPath, errorString))
            return false;
    }
    return true;
}
