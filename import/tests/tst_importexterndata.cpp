/*
 * Checks ImportExternData from outside: bytes go into a file in a temporary folder,
 * ImportTest::run imports it, and the result code, error text and getters of the facade are
 * compared afterwards. The functions ending in _data fill tables whose columns their namesakes
 * fetch by name and type, so both must change together. Facades and targets are built inside the
 * test functions, so results do not leak from one data row to the next. The folder is the one
 * thing shared, which is why the file names used by the tests must not collide.
 */
#include "importtesthelpers.h"
#include "yrnimporttarget.h"

#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>

#include <cstdint>

// The facade: formats, getters, the shared line reading of every reader, and bad input of all kinds.
class TestImportExternData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatList();
    void formatByName_data();
    void formatByName();
    void freshFacade();
    void nullTarget();
    void inputParams();
    void unopenable_data();
    void unopenable();
    void lineLength_data();
    void lineLength();
    void encodings_data();
    void encodings();
    void copiesShareTheModule();
    void badInput_data();
    void badInput();

private:
    // Lives as long as the test object and is removed with its contents. Names are unique in here:
    // none.qif must stay uncreated, and mkfifo would fail on an existing pipe.qif.
    QTemporaryDir m_folder;
};

void TestImportExternData::formatList()
{
    ImportExternData::initFileFormatList();
    const auto& formats = ImportExternData::getSupportedFileFormats();
    QStringList listed;
    // Flattens each entry to one string, so the comparison below covers number, description,
    // extension, order and count at once. The last two values go in with a single arg() call, so a
    // percent sign in a description is not taken for a place marker.
    for (const ImportExternData::FileFormatInfo& info : formats)
        listed << QStringLiteral("%1 %2 %3")
                      .arg(info.format)
                      .arg(ImportTest::text(info.description), info.extension.c_str());
    QCOMPARE(listed,
        QStringList(
            { "0 Star Money (ssx Datei) ssx", "1 Komma getrennte Liste (csv Datei) csv", "2 Quicken (qif Datei) qif",
                "3 Steuer-Daten-Import (sdi Datei) sdi", "4 Lexware Office (csv Datei) csv" }));
}

void TestImportExternData::formatByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    // The extension is reported in lower case, whatever the case in the file name.
    QTest::newRow("upper case") << "konto.QIF"
                                << "qif";
    QTest::newRow("last dot counts") << "export.qif.ssx"
                                     << "ssx";
    QTest::newRow("no dot") << "konto"
                            << "csv";
    QTest::newRow("ends in a dot") << "konto."
                                   << "csv";
    QTest::newRow("other extension") << "konto.txt"
                                     << "csv";
    // Although sdi is in the format list with its own extension, a file of that name is reported
    // as csv. The sdi row of badInput therefore uses the csv sample.
    QTest::newRow("sdi reads as csv") << "steuer.sdi"
                                      << "csv";
}

void TestImportExternData::formatByName()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    // No file of this name is written, so the result is not checked. The extension must come from
    // the name alone and be set even though opening fails.
    ImportTest::run(facade, StringFunctions::toCp1252(m_folder.filePath(name)), target.get(), false);
    QCOMPARE(QString::fromLatin1(facade.getFileExtension()), extension);
}

void TestImportExternData::freshFacade()
{
    const ImportExternData facade;
    QCOMPARE(facade.getErrorMsg(), std::string());
    // Null, not an empty text, marks that no run has happened yet. The later tests convert the
    // pointer only after a run.
    QVERIFY(!facade.getFileExtension());
    QCOMPARE(facade.getLastImportedDataSetsCount(), 0);
    QCOMPARE(facade.getLastImportedSessionID(), 0);
    QCOMPARE(facade.getBestDelimiter(), ',');
    // The record set is a reference even before the first import, so callers can ask it for its
    // sizes without a null check.
    const ImportRecordSet& records = facade.getLastSimulatedImport();
    QCOMPARE(records.getRowCount(), 0);
    QCOMPARE(records.getColumnCount(), 0);
    QVERIFY(!records.hasHeader());
}

void TestImportExternData::nullTarget()
{
    const std::string path = ImportTest::writeFile(m_folder, "null.csv", "a;1\n");
    ImportExternData facade;
    // One assigned column takes the runs past eImportNotAssigned, the result other tests here get
    // for readable csv files without an assignment. What remains to decide the outcome is the
    // target and the simulate flag.
    ColumnAssignment columns = ImportTest::assignment({ { 0, Import::eEmpfaenger } });
    QCOMPARE(ImportTest::run(facade, path, nullptr, false, ';', &columns), Import::eImportFailed);
    QCOMPARE(QString::fromLatin1(facade.getFileExtension()), QStringLiteral("csv"));
    QCOMPARE(facade.getLastImportedDataSetsCount(), 0);
    QCOMPARE(facade.getLastImportedSessionID(), 0);

    // A target without tables or counters: nothing is written, nothing breaks, and a run that
    // booked nothing is no success.
    Node bare("bare");
    QCOMPARE(ImportTest::run(facade, path, &bare, false, ';', &columns), Import::eImportFailed);
    QCOMPARE(facade.getLastImportedDataSetsCount(), 0);
    // Simulating books nothing, so the same bare target is enough for success: the single line
    // counts as one data set, while the session number stays 0.
    QCOMPARE(ImportTest::run(facade, path, &bare, true, ';', &columns), Import::eImportSimulated);
    QCOMPARE(facade.getLastImportedDataSetsCount(), 1);
    QCOMPARE(facade.getLastImportedSessionID(), 0);
}

void TestImportExternData::inputParams()
{
    ImportInputParams params;
    params.m_FileName = "konto.csv";
    // SIZE_MAX asks for the length to be measured: "abc" gives 3. Setting a buffer also clears the
    // file name, so the two sources do not stand side by side.
    params.setInputFileBuffer("abc", SIZE_MAX);
    QCOMPARE(params.getBufferSize(), size_t(3));
    QCOMPARE(params.m_FileName, std::string());
    // With a null pointer there is nothing to measure, and SIZE_MAX is kept as the size.
    params.setInputFileBuffer(nullptr, SIZE_MAX);
    QCOMPARE(params.getBufferSize(), SIZE_MAX);
    params.m_ImportInfo = "Info";
    ImportInputParams moved(std::move(params));
    QCOMPARE(moved.m_ImportInfo, std::string("Info"));
    ImportInputParams copied;
    copied = moved;
    QCOMPARE(copied.m_ImportInfo, std::string("Info"));
}

void TestImportExternData::unopenable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("empty name") << "empty";
}

void TestImportExternData::unopenable()
{
    QFETCH(QString, kind);
    // The kind "missing" has no branch below and keeps this path.
    QString path = m_folder.filePath("none.qif");
    if (kind == "folder") {
        path = m_folder.filePath("folder.qif");
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "pipe") {
        // Opening a pipe for reading would wait for a writer: the import must not.
        path = m_folder.filePath("pipe.qif");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "empty") {
        path.clear();
    }
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    QCOMPARE(ImportTest::run(facade, StringFunctions::toCp1252(path), target.get(), false), Import::eImportFailed);
    QCOMPARE(
        ImportTest::text(facade.getErrorMsg()), QString::fromUtf8("Die Importdatei konnte nicht geöffnet werden."));
    // The run was not a simulation, so a session could have been booked. A file that cannot be
    // opened must fail before that.
    QCOMPARE(ImportTest::rowCount(target.get(), "Importsessions"), 0);
}

void TestImportExternData::lineLength_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("errorEnd");
    // The longest line accepted, counted without its line end: the first row adds CR and LF to it
    // and still passes.
    const QByteArray longest(8190, 'a');
    QTest::newRow("8190 characters") << "\n \t\n" + longest + "\r\nb\n" << int(Import::eImportNotAssigned) << QString();
    QTest::newRow("8190 characters at the end") << "x\n" + longest << int(Import::eImportNotAssigned) << QString();
    QTest::newRow("8191 characters") << "x\n\n \t\n" + longest + "a\nb\n"
                                     << int(Import::eImportFailed)
                                     << "(Zeile 4):Fehler beim Analysieren der Daten aus der Importdatei.\n";
    QTest::newRow("8191 characters at the end") << longest + "a" << int(Import::eImportFailed)
                                                << "(Zeile 1):Fehler beim Analysieren der Daten aus der Importdatei.\n";
    QTest::newRow("ten megabytes without a line feed") << QByteArray(10 * 1024 * 1024,
        ';') << int(Import::eImportFailed) << "(Zeile 1):Fehler beim Analysieren der Daten aus der Importdatei.\n";
}

void TestImportExternData::lineLength()
{
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(QString, errorEnd);
    const std::string path = ImportTest::writeFile(m_folder, "long.csv", content);
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    // Without assigned columns, eImportNotAssigned is the good outcome: every line was read. The
    // enumerators travel as int because the data column is declared as int.
    QCOMPARE(int(ImportTest::run(facade, path, target.get(), true)), result);
    QCOMPARE(ImportTest::text(facade.getErrorMsg()), errorEnd);
}

void TestImportExternData::encodings_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reached");
    // The literals are split because a hex escape takes in every hex digit that follows: an e
    // right after \x9F would become part of the number.
    QTest::newRow("UTF-8 umlaut") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                "e")
                                  << QByteArray("Gr\xFC\xDF"
                                                "e");
    // These bytes are not valid UTF-8, so they are kept as they are. The same word thus arrives
    // alike from both encodings.
    QTest::newRow("code page 1252 umlaut") << QByteArray("Gr\xFC\xDF"
                                                         "e")
                                           << QByteArray("Gr\xFC\xDF"
                                                         "e");
    QTest::newRow("UTF-8 euro sign") << QByteArray("5 \xE2\x82\xAC") << QByteArray("5 \x80");
    // A character without a place in code page 1252 is dropped and its neighbours close up; no
    // substitute is put in.
    QTest::newRow("UTF-8 outside code page 1252") << QByteArray("a\xE2\x98\x83z") << QByteArray("az");
    QTest::newRow("UTF-8 byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                         "Datum")
                                           << QByteArray("Datum");
    // The explicit length 5 keeps the bytes after the NUL in the test data; without it QByteArray
    // would stop at the NUL and the row would test nothing.
    QTest::newRow("NUL ends the line") << QByteArray("ab\0cd", 5) << QByteArray("ab");
}

void TestImportExternData::encodings()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reached);
    const std::string path = ImportTest::writeFile(m_folder, "text.csv", line);
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    // With '\0' as delimiter the line is not split, so all of it must arrive in cell 0, 0.
    QCOMPARE(ImportTest::run(facade, path, target.get(), true, '\0'), Import::eImportNotAssigned);
    QCOMPARE(QByteArray::fromStdString(facade.getLastSimulatedImport().getValue(0, 0)), reached);
}

void TestImportExternData::copiesShareTheModule()
{
    const std::string path = ImportTest::writeFile(m_folder, "copy.csv", "a;b\n");
    auto target = YRNImportTarget::create();
    // Held by pointer so that it can be destroyed before its copies are used.
    auto facade = std::make_unique<ImportExternData>();
    ImportTest::run(*facade, path, target.get(), true);
    ImportExternData copy(*facade);
    ImportExternData assigned;
    assigned = *facade;
    // From here on the copies must answer without the original: whatever they refer to has to
    // outlive it, for the copy constructor as well as for the assignment.
    facade.reset();
    QCOMPARE(copy.getLastSimulatedImport().getColumnCount(), 2);
    QCOMPARE(assigned.getLastImportedDataSetsCount(), 1);
    QCOMPARE(ImportTest::run(copy, path, target.get(), false), Import::eImportNotAssigned);
    QCOMPARE(assigned.getLastSimulatedImport().getColumnCount(), 2);
}

void TestImportExternData::badInput_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("sample");
    // Both lines have 4 + 14 + 3 = 21 fields, the number GleanerStarMoney::splitLine demands. With
    // another number the sample would be turned away before its quotes and amounts are read.
    const QByteArray starMoney = QByteArray("Datum|Name|Betrag|W") + QByteArray("|z").repeated(14) + "|B|K|U\r\n"
        + "01.03.2024|\"A \"\"B\"\"\"|-1,00|EUR" + QByteArray("|\"z\"").repeated(14) + "|B|K|U\r\n";
    const QByteArray qif = "!Type:Bank\nD12/25'05\nT-12.50\nPShop\nMGroceries\nLFood\n^\n!Type:Cat\nNRent\nB100\n^\n"
                           "!Type:Invst\nYACME\nQ10\n^\n!Account\nNx\n^\n";
    QFile csvFixture(ImportTest::fixturePath("bank-semicolon.csv"));
    QVERIFY(csvFixture.open(QIODevice::ReadOnly));
    const QByteArray csv = csvFixture.readAll();
    QTest::newRow("csv") << "csv" << csv;
    QTest::newRow("sdi") << "sdi" << csv;
    QTest::newRow("qif") << "qif" << qif;
    QTest::newRow("ssx") << "ssx" << starMoney;
    QDir data(ImportTest::fixturePath(QString()));
    // Inputs that once broke a reader stay here as fixtures.
    for (const QFileInfo& file : data.entryInfoList({ "crash-*" }, QDir::Files)) {
        QFile fixture(file.filePath());
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        // The suffix of the fixture picks the reader, so a new crash file must carry the extension
        // of the reader it belongs to.
        QTest::addRow("%s", qPrintable(file.fileName())) << file.suffix() << fixture.readAll();
    }
}

void TestImportExternData::badInput()
{
    // Truncated, cut and garbled copies of good files: every run ends with a result, never a crash.
    QFETCH(QString, extension);
    QFETCH(QByteArray, sample);
    QList<QByteArray> inputs;
    // Prefixes of 0, 7, 14 and more bytes, starting with the empty file. The step keeps the number
    // of imports down while the cuts still fall at varying places within lines and fields.
    for (int length = 0; length <= sample.size(); length += 7)
        inputs << sample.left(length);
    // Longer runs: GLEANER_GARBLE_ROUNDS and GLEANER_GARBLE_SEED.
    const int rounds = qEnvironmentVariableIsSet("GLEANER_GARBLE_ROUNDS")
        ? qEnvironmentVariableIntValue("GLEANER_GARBLE_ROUNDS")
        : 150;
    const quint32 seed = qEnvironmentVariableIsSet("GLEANER_GARBLE_SEED")
        ? quint32(qEnvironmentVariableIntValue("GLEANER_GARBLE_SEED"))
        : 4711u;
    // Seeded anew for every data row, so a failing row can be repeated on its own with the same
    // seed. Adding or reordering calls to the generator changes all inputs after that point.
    QRandomGenerator random(seed);
    for (int round = 0; round < rounds; ++round) {
        QByteArray garbled = sample;
        const int changes = 1 + int(random.bounded(8));
        // A fixture may be empty, and then there is no position to change. The same position can
        // be drawn twice, so 1 to 8 is the upper bound of bytes that differ.
        for (int change = 0; change < changes && !garbled.isEmpty(); ++change) {
            const int position = int(random.bounded(garbled.size()));
            // Line ends, quotes, delimiters and number signs, which steer the readers more than
            // random bytes do. Half of the changes draw from here. The array has no terminator, so
            // sizeof is exactly the number of entries.
            static const char interesting[]
                = { '\0', '\n', '\r', '"', ';', '|', '^', '!', '\'', '.', ',', '-', '\xFF' };
            if (random.bounded(2) == 0)
                garbled[position] = interesting[random.bounded(int(sizeof interesting))];
            else
                garbled[position] = char(random.bounded(256));
        }
        inputs << garbled;
    }
    QByteArray noise(3000, '\0');
    for (char& byte : noise)
        byte = char(random.bounded(256));
    inputs << noise;

    // Mixes usable assignments with awkward ones: column 60 lies far beyond the 21 fields of the
    // ssx sample, and -3 is a bare number in place of an enumerator.
    ColumnAssignment columns
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eEmpfaenger }, { 2, Import::eVerwendungszweck },
            { 3, Import::eBetrag }, { 60, Import::eKategorie }, { 4, Import::eNoField }, { 5, -3 } });
    const std::string path = StringFunctions::toCp1252(m_folder.filePath("bad." + extension));
    for (const QByteArray& input : std::as_const(inputs)) {
        QFile file(StringFunctions::fromCp1252(path));
        // The path is reused for every input, so the file is truncated: a short input must not
        // keep the tail of a longer one.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(input);
        // Closing flushes the buffered bytes; the import opens the file by name and would
        // otherwise find it incomplete.
        file.close();
        for (const bool simulate : { false, true }) {
            // Fresh for every run, so an outcome depends on one input and one mode, not on the
            // inputs before it.
            auto target = YRNImportTarget::create();
            ImportExternData facade;
            const int result = ImportTest::run(facade, path, target.get(), simulate, ';', &columns, true);
            // Relies on eImportFailed being the lowest and eImportNotAssigned the highest result
            // code. A new code outside them needs this range changed.
            QVERIFY(result >= Import::eImportFailed && result <= Import::eImportNotAssigned);
            const ImportRecordSet& records = facade.getLastSimulatedImport();
            // Goes one step past each edge: 2 rows and 3 columns are asked for rows -1 to 2 and
            // columns -1 to 3. The values do not matter, only that every call returns, for an
            // empty record set too.
            for (int row = -1; row <= records.getRowCount(); ++row) {
                for (int column = -1; column <= records.getColumnCount(); ++column)
                    records.getValue(row, column);
            }
            QVERIFY(ImportTest::rowCount(target.get()) >= 0);
        }
    }
}

// Starts a QCoreApplication, so no display is needed. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestImportExternData)
#include "tst_importexterndata.moc"
