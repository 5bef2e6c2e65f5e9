// ctest-labels: widget
#include "documentprocessor.h"
#include "renderingdeviceqt.h"
#include "sampledata.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Records what the processor tells a derived class.
class RecordingProcessor : public DocumentProcessor
{
public:
    explicit RecordingProcessor(IRenderingDevice* device) { m_renderingDevice = device; }
    QList<int> states;
    QList<int> percents;
    QStringList errors;
    QList<bool> firstFlags;
    PrintInterface& printInterface() { return m_printInterface; }

protected:
    void updateLoadFileProgress(LoadingFileProgress state, int percent) override
    {
        // The enum is stored as a plain number, which is what the tests compare with.
        states.append(state);
        percents.append(percent);
    }
    void showErrorMessage(const char* text) override { errors.append(QString::fromLatin1(text)); }
    bool callDisplayPrintPage(const char* frbFile, bool firstPart) override
    {
        firstFlags.append(firstPart);
        // The base class does the real loading of the part; without this call the load would bring
        // no pages.
        return DocumentProcessor::callDisplayPrintPage(frbFile, firstPart);
    }
};

// userData has to point to the QStringList given to setProgressCallback. An entry joins percentage
// and part name, for example "50:Anlage V".
void recordProgress(void* userData, const DocumentProcessor::Progress& progress)
{
    static_cast<QStringList*>(userData)->append(
        QStringLiteral("%1:%2").arg(progress.percentage).arg(QString::fromStdString(progress.displayName)));
}

} // namespace

// The document processor: parts laid out in order, progress and error reports.
class TestDocumentProcessor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void secondPartFails();
    void noParts();
    void personOfParts_data();
    void personOfParts();

private:
    QString write(const QString& name, const QByteArray& content);

    QTemporaryDir m_directory;
    PeQt::RenderingDeviceQt m_device;
    std::unique_ptr<Node> m_data = makeSampleData();
};

void TestDocumentProcessor::initTestCase()
{
    QVERIFY(m_directory.isValid());
}

// Returns the full path of the written file, or an empty string when it can't be opened. The file
// lives as long as m_directory.
QString TestDocumentProcessor::write(const QString& name, const QByteArray& content)
{
    QFile file(m_directory.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return file.fileName();
}

// The first part is a sample that exists, the second a file that does not. The load keeps the page
// of the first part, reports the second once and still runs to 100 percent.
void TestDocumentProcessor::secondPartFails()
{
    RecordingProcessor processor(&m_device);
    QVERIFY(processor.setRootNode(m_data.get()));
    QStringList progress;
    processor.setProgressCallback(recordProgress, &progress);
    // The byte arrays are named variables, so the pointers taken from them with constData stay
    // valid through both loads.
    const QByteArray form = samplePath(QStringLiteral("formular.frb")).toLocal8Bit();
    const QByteArray missing = m_directory.filePath(QStringLiteral("fehlt.frb")).toLocal8Bit();
    PrintEngineDocumentQt document("Erklärung");
    document.emplace_back(form.constData(), PeQt::RenderUnitContext(), SexNone, "Anlage N");
    document.emplace_back(missing.constData(), PeQt::RenderUnitContext(), SexNone, "Anlage V");
    QCOMPARE(processor.loadDocument(document), 1);
    QCOMPARE(processor.pageCount(), 1);
    // One report comes before the parts, one for each of the two parts and one at the end. The
    // last state is 4 here, while the load without errors in noParts ends in 3.
    QCOMPARE(processor.states, QList<int>({ 0, 1, 2, 4 }));
    // The percentage of a part counts the parts before it: 0 of 2 gives 0, 1 of 2 gives 50.
    QCOMPARE(processor.percents, QList<int>({ 0, 0, 50, 100 }));
    QCOMPARE(processor.firstFlags, QList<bool>({ true, false }));
    // arg replaces both occurrences of %1, so the path is expected twice in the message.
    QCOMPARE(processor.errors,
        QStringList({ QStringLiteral("Fehler beim Anzeigen des Files: %1\r\nDatei nicht gefunden: %1")
                          .arg(QString::fromLocal8Bit(missing)) }));
    // The failed part remains the current file after the load.
    QCOMPARE(QString::fromStdString(processor.currentFile()), QString::fromLocal8Bit(missing));
    // The first report has no name because no part has begun; the last one keeps the name of the
    // last part.
    QCOMPARE(progress, QStringList({ "0:", "0:Anlage N", "50:Anlage V", "100:Anlage V" }));

    // A second load starts a new layout with its own first part.
    document.pop_back();
    // Only the part that exists is left. A result of 1 and not 2 shows that the page of the first
    // load was dropped.
    QCOMPARE(processor.loadDocument(document), 1);
}

void TestDocumentProcessor::noParts()
{
    RecordingProcessor processor(&m_device);
    // A document without parts is no error: the progress goes from 0 straight to 100 and the page
    // count is 0.
    QCOMPARE(processor.loadDocument(PrintEngineDocumentQt("leer")), 0);
    QCOMPARE(processor.states, QList<int>({ 0, 3 }));
    QCOMPARE(processor.percents, QList<int>({ 0, 100 }));
    QVERIFY(processor.errors.isEmpty());
}

void TestDocumentProcessor::personOfParts_data()
{
    QTest::addColumn<int>("sex");
    QTest::addColumn<QString>("person");
    // Only the value 1 is printed as person 1; 255 and 7 fall back to 0 just like 0 itself.
    QTest::newRow("255") << 255 << "0";
    QTest::newRow("1") << 1 << "1";
    QTest::newRow("0") << 0 << "0";
    QTest::newRow("7") << 7 << "0";
}

void TestDocumentProcessor::personOfParts()
{
    QFETCH(int, sex);
    QFETCH(QString, person);
    RecordingProcessor processor(&m_device);
    // The text holds just the two placeholders, so the laid out text shows directly which person
    // and form number the part was given.
    const QByteArray path = write(QStringLiteral("person.frb"),
        "{\"pages\": [{\"items\": [{\"type\": \"text\", \"rect\": [0,0,900,900], \"text\": \"{person}/{form}\"}]}]}")
                                .toLocal8Bit();
    PrintEngineDocumentQt document;
    // The context says Person0 in every row, yet the row with 1 expects "1/3": the person comes
    // from the sex argument, the 3 from the context.
    document.emplace_back(
        path.constData(), PeQt::RenderUnitContext(PeQt::RenderUnitContext::Person0, 3, QString()), E_Sex(sex), "Teil");
    QCOMPARE(processor.loadDocument(document), 1);
    const PrintableItem* item = processor.printInterface().getLayoutResult()->getPage(0)->firstItem();
    QCOMPARE(QString::fromLatin1(item->getItemText()), person + QStringLiteral("/3"));
}

QTEST_MAIN(TestDocumentProcessor)
#include "tst_documentprocessor.moc"
