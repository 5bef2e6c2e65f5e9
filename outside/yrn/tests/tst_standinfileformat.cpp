#include "quickviewinfo.h"
#include "standintaxcasefile.h"
#include "yrndatafileinfo.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

// The stand-in tax-case file as it lies on users' disks: "data/steuerfall.est" was written once by
// this code and is committed. Reading it must give the same values, and writing those values must
// give the same bytes, so that a change of the format shows here and not in the users' files.
class TestStandinFileFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheStoredFile();
    void writesTheStoredBytes();

private:
    static QString goldenPath()
    {
        return qEnvironmentVariable("FINORA_SOURCE_DIR") + QStringLiteral("/outside/yrn/tests/data/steuerfall.est");
    }
    static StandinTaxCaseFile goldenContent();
    static QByteArray goldenBytes();
};

StandinTaxCaseFile TestStandinFileFormat::goldenContent()
{
    StandinTaxCaseFile file;
    file.setQuickViewItem(QStringLiteral("DisplayID"), QStringLiteral("Jürgen Weiß"));
    file.setQuickViewItem(QStringLiteral("Firmenname"), QStringLiteral("Müller € GmbH"));
    file.setQuickViewItem(QStringLiteral("Steuernummer"), QStringLiteral("12/345/67890"));
    file.setQuickViewItem(QStringLiteral("Kommentar"), QStringLiteral("Zeile 1\nZeile 2\\Ende\r"));
    file.setQuickViewTime(QStringLiteral("ElsterTransferTime"), QDateTime(QDate(2024, 4, 5), QTime(10, 15, 0)));
    file.setDataFileValue(QStringLiteral("Person"), QStringLiteral("Jürgen Weiß"));
    file.setDataFileValue(QStringLiteral("FileType"), QStringLiteral("Steuerfall"));
    file.setDataFileValue(QStringLiteral("Jahr"), QStringLiteral("2024"));
    return file;
}

QByteArray TestStandinFileFormat::goldenBytes()
{
    QFile file(goldenPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestStandinFileFormat::readsTheStoredFile()
{
    const QByteArray bytes = goldenBytes();
    QVERIFY2(!bytes.isEmpty(), qPrintable(goldenPath()));
    StandinTaxCaseFile file;
    QVERIFY(file.readFile(goldenPath()));
    QCOMPARE(file.quickView(), goldenContent().quickView());
    QCOMPARE(file.dataFileInfo(), goldenContent().dataFileInfo());

    // The data manager's readers see the code page 1252 values.
    YRNDataFileInfo info;
    QVERIFY(info.readFile(goldenPath()));
    QCOMPARE(info.getStringValue("Person"), std::string("J\xfcrgen Wei\xdf"));
    QCOMPARE(info.getStringValue("Jahr"), std::string("2024"));
    QFile stored(goldenPath());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QuickViewInfo quickView;
    QVERIFY(quickView.read(&stored));
    QCOMPARE(quickView.getItem("Firmenname").asString(false, 2), std::string("M\xfcller \x80 GmbH"));
}

void TestStandinFileFormat::writesTheStoredBytes()
{
    // FINORA_WRITE_GOLDEN=1 writes the file anew, for a deliberate change of the format only.
    if (qEnvironmentVariableIsSet("FINORA_WRITE_GOLDEN"))
        QVERIFY(goldenContent().writeFile(goldenPath()));
    QCOMPARE(goldenContent().toBytes(), goldenBytes());
}

QTEST_APPLESS_MAIN(TestStandinFileFormat)
#include "tst_standinfileformat.moc"
