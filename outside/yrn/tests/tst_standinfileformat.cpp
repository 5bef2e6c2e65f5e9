#include "quickviewinfo.h"
#include "standintaxcasefile.h"
#include "yrndatafileinfo.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

// The stand-in tax-case file as it lies on users' disks: "data/steuerfall.est" (version 1) and
// "data/steuerfall-2.est" (version 2, with its end line) were written once by this code and are
// committed. Reading either must give the same values, and writing those values must give the bytes of
// version 2, so that a change of the format shows here and not in the users' files.
class TestStandinFileFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheStoredFile_data();
    void readsTheStoredFile();
    void writesTheStoredBytes();

private:
    static QString goldenPath(const QString& name = QStringLiteral("steuerfall-2.est"))
    {
        return qEnvironmentVariable("FINORA_SOURCE_DIR") + QStringLiteral("/outside/yrn/tests/data/") + name;
    }
    static StandinTaxCaseFile goldenContent();
    static QByteArray goldenBytes(const QString& path);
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

QByteArray TestStandinFileFormat::goldenBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestStandinFileFormat::readsTheStoredFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("version 1") << goldenPath(QStringLiteral("steuerfall.est"));
    QTest::newRow("version 2") << goldenPath();
}

void TestStandinFileFormat::readsTheStoredFile()
{
    QFETCH(QString, path);
    const QByteArray bytes = goldenBytes(path);
    QVERIFY2(!bytes.isEmpty(), qPrintable(path));
    StandinTaxCaseFile file;
    QVERIFY(file.readFile(path));
    QCOMPARE(file.quickView(), goldenContent().quickView());
    QCOMPARE(file.dataFileInfo(), goldenContent().dataFileInfo());

    // The data manager's readers see the code page 1252 values.
    YRNDataFileInfo info;
    QVERIFY(info.readFile(path));
    QCOMPARE(info.getStringValue("Person"), std::string("J\xfcrgen Wei\xdf"));
    QCOMPARE(info.getStringValue("Jahr"), std::string("2024"));
    QFile stored(path);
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
    QCOMPARE(goldenContent().toBytes(), goldenBytes(goldenPath()));
}

QTEST_APPLESS_MAIN(TestStandinFileFormat)
#include "tst_standinfileformat.moc"
