#include "pdf.h"
#include "pdffixture.h"
#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTest>

#include <memory>

// The plug-in is loaded once per process, so the slots run in order: first without a usable
// plug-in, then with the stand-in installed only as its debug build.
class TestPdf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void withoutPluginEverythingIsEmpty();
    void pluginOfAnotherClassIsRejected();
    void debugBuildOfPluginIsUsed();
    void findTextWithExpression();
    void findPlainText();
    void findTextRects();
    void pagesThroughImageReader_data();
    void pagesThroughImageReader();

private:
    QString pluginFolder(const QString& name) const { return m_sandbox->filePath(name); }

    std::unique_ptr<TestSandbox> m_sandbox;
    QString m_pdf;
};

void TestPdf::initTestCase()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_pdf = m_sandbox->filePath("rechnung.pdf");
    QVERIFY(writeTestPdf(m_pdf, { Qt::white, Qt::white, Qt::white },
        { "Rechnung Nr 4711 Betrag 12,50 EUR", "Zweite Seite 7,25", "Ende" }));
}

void TestPdf::cleanupTestCase()
{
    m_sandbox.reset();
}

void TestPdf::withoutPluginEverythingIsEmpty()
{
    QVERIFY(!Pdf::isAvailable());
    QVERIFY(!Pdf::isAvailable());
    QVERIFY(Pdf::findText(m_pdf, QRegularExpression("\\d+")).isEmpty());
    QVERIFY(Pdf::findText(m_pdf, QString("Betrag")).isEmpty());
    QVERIFY(Pdf::findTextRects(m_pdf).isEmpty());
}

void TestPdf::pluginOfAnotherClassIsRejected()
{
    // Qt's own PDF image plug-in has another root class.
    const QString qtPlugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/imageformats/libqpdf.so";
    if (!QFileInfo::exists(qtPlugin))
        QSKIP("Qt's PDF image plug-in is not installed");
    QVERIFY(QDir().mkpath(pluginFolder("fremd/imageformats")));
    QVERIFY(QFile::copy(qtPlugin, pluginFolder("fremd/imageformats/libpdf.so")));
    QCoreApplication::addLibraryPath(pluginFolder("fremd"));
    QVERIFY(!Pdf::isAvailable());
    QVERIFY(!Pdf::isAvailable());
    QVERIFY(Pdf::findTextRects(m_pdf).isEmpty());
    QCoreApplication::removeLibraryPath(pluginFolder("fremd"));
}

void TestPdf::debugBuildOfPluginIsUsed()
{
    QVERIFY(QDir().mkpath(pluginFolder("eigen/imageformats")));
    QVERIFY(QFile::copy(
        QStringLiteral(FINORA_PLUGIN_DIR "/imageformats/libpdf.so"), pluginFolder("eigen/imageformats/libpdfd.so")));
    QCoreApplication::addLibraryPath(pluginFolder("eigen"));
    QVERIFY(Pdf::isAvailable());
    QVERIFY(Pdf::isAvailable());
}

void TestPdf::findTextWithExpression()
{
    QVERIFY2(Pdf::isAvailable(), "the stand-in PDF plug-in is not built");
    QCOMPARE(Pdf::findText(m_pdf, QRegularExpression("\\d+,\\d\\d")), QStringList({ "12,50", "7,25" }));
    QVERIFY(Pdf::findText(m_pdf, QRegularExpression("Gutschrift")).isEmpty());
    QVERIFY(Pdf::findText(m_sandbox->filePath("fehlt.pdf"), QRegularExpression(".")).isEmpty());
}

void TestPdf::findPlainText()
{
    QVERIFY2(Pdf::isAvailable(), "the stand-in PDF plug-in is not built");
    const QMap<QString, QRectF> found = Pdf::findText(m_pdf, QString("betrag"));
    QCOMPARE(found.keys(), QStringList({ "Betrag" }));
    const QRectF rect = found.value("Betrag");
    QVERIFY(rect.width() > 0);
    QVERIFY(rect.height() > 0);
    QVERIFY(Pdf::findText(m_pdf, QString("Mahnung")).isEmpty());
}

void TestPdf::findTextRects()
{
    QVERIFY2(Pdf::isAvailable(), "the stand-in PDF plug-in is not built");
    const auto words = Pdf::findTextRects(m_pdf);
    QVERIFY(words.size() >= 9);
    QCOMPARE(words.at(0).first, QString("Rechnung"));
    QCOMPARE(words.at(1).first, QString("Nr"));
    QVERIFY(words.at(0).second.width() > 0);
    QVERIFY(words.at(1).second.left() > words.at(0).second.left());
    QCOMPARE(words.last().first, QString("Ende"));

    QVERIFY(m_sandbox->writeFile("kaputt.pdf", "%PDF-1.7 nichts weiter"));
    QVERIFY(Pdf::findTextRects(m_sandbox->filePath("kaputt.pdf")).isEmpty());
}

void TestPdf::pagesThroughImageReader_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("count");
    QTest::newRow("three pages") << "rechnung.pdf" << 3;
    QTest::newRow("text") << "notiz.txt" << 0;
    QTest::newRow("missing") << "fehlt.pdf" << 0;
    QTest::newRow("empty pdf") << "leer.pdf" << 0;
}

void TestPdf::pagesThroughImageReader()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    QVERIFY(m_sandbox->writeFile("notiz.txt", "keine Seiten"));
    QVERIFY(m_sandbox->writeFile("leer.pdf", ""));
    const QString path = m_sandbox->filePath(file);
    QCOMPARE(Pdf::pageCount(path), count);
    QVERIFY(Pdf::page(path, count).isNull());
    QVERIFY(Pdf::page(path, -1).isNull());
    for (int page = 0; page < count; ++page) {
        const QPixmap pixmap = Pdf::page(path, page);
        QVERIFY(!pixmap.isNull());
        QVERIFY(pixmap.height() > pixmap.width());
    }
}

QTEST_MAIN(TestPdf)
#include "tst_pdf.moc"
