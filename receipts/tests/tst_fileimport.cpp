// ctest-labels: widget
#include "bmdesktop.h"
#include "bmimportprogress.h"
#include "bmmainwindow.h"
#include "bmsettings.h"
#include "dcassetfilesystem.h"
#include "dcdocasset.h"
#include "dcstoragemanager.h"
#include "detailpagepreview.h"
#include "filesizelimit.h"
#include "messageboxanswerer.h"
#include "otheruser.h"
#include "pdfconverter.h"
#include "picturebudget.h"
#include "receiptfileimport.h"
#include "receiptpicture.h"
#include "receiptsfixture.h"
#include "scannedpicture.h"
#include "startrecorder.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPdfDocument>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

using namespace ReceiptsFixture;

namespace {

// A storage with no database behind it: its commits go through (unless told to fail), but it cannot
// say how many rows they wrote.
class UncountedStorage : public DcStorageManager
{
public:
    explicit UncountedStorage(const QString& folder)
        : m_folder(folder)
    { }

    bool close() override { return true; }
    bool loadAll(QList<DcDocument*>&) override { return true; }
    DcDocAsset* createAsset(int targetDocType) override
    {
        return new DcDocAsset(std::make_unique<DcAssetFilesystem>(targetDocType, m_folder));
    }
    bool commit() override
    {
        ++commits;
        return commitResult;
    }
    void documentAdded(DcDocument*) override { }
    void documentRemoved(DcDocument*) override { }
    void documentEdited(DcDocument*) override { }
    QVariant property(const QString&, const QVariant& defaultValue) override { return defaultValue; }
    bool setProperty(const QString&, const QVariant&) override { return true; }

    int commits = 0;
    bool commitResult = true;

private:
    QString m_folder;
};

// A picture that is no picture to the reader: its header claims a size that cannot be held.
QByteArray jpegClaiming(QSize size)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("x.jpg"));
    QFile written(file);
    return ScannedPicture::writeJpegClaiming(file, size) && written.open(QIODevice::ReadOnly) ? written.readAll()
                                                                                              : QByteArray();
}

// What the progress dialog of an import shows while the import runs: the values its bar takes and
// how often the bar is painted while it shows a file still being converted.
class ProgressWatcher : public QObject
{
public:
    // Attaches itself to the next import progress dialog that opens.
    ProgressWatcher()
    {
        m_waiting = whenModal<QProgressDialog>([this](QProgressDialog* dialog) {
            m_dialog = dialog;
            m_bar = dialog->findChild<QProgressBar*>();
            if (!m_bar)
                return;
            m_attached = true;
            m_bar->installEventFilter(this);
            connect(m_bar, &QProgressBar::valueChanged, this, [this](int value) {
                values.append(value);
                if (onValue)
                    onValue(m_dialog, value);
            });
        });
    }
    ~ProgressWatcher() override
    {
        if (m_waiting)
            delete m_waiting.data();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type first: while the bar is destroyed, it is no bar any more.
        if (event->type() == QEvent::Paint && watched == m_bar && m_bar->value() > m_bar->minimum()
            && m_bar->value() < m_bar->maximum())
            ++paintsWhileConverting;
        return false;
    }
    bool attached() const { return m_attached; }
    // The values that show the first file under way: past its start, short of its end.
    int movesWithinFirstFile() const
    {
        return int(std::count_if(values.cbegin(), values.cend(),
            [](int value) { return value > 0 && value < BMImportProgress::FileSteps; }));
    }

    QList<int> values;
    int paintsWhileConverting = 0;
    std::function<void(QProgressDialog*, int)> onValue;

private:
    QPointer<QTimer> m_waiting;
    QPointer<QProgressDialog> m_dialog;
    QPointer<QProgressBar> m_bar;
    bool m_attached = false;
};

} // namespace

// PdfConverter on real image and PDF files, and the preview page's import, deletion and opening.
class TestFileImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pdfIsCopiedUnchanged();
    void imagesBecomeOnePdf();
    void multiFrameFiles_data();
    void multiFrameFiles();
    void defaultNamesAreUnique();
    void badInputLeavesNothing_data();
    void badInputLeavesNothing();
    void vanishedFileIsToldAsNotFound_data();
    void vanishedFileIsToldAsNotFound();
    void unreadableFileIsToldAsNoPermission_data();
    void unreadableFileIsToldAsNoPermission();
    void largeScanBecomesAPdfPage();
    void windowIsServedWhileAScanConverts_data();
    void windowIsServedWhileAScanConverts();
    void cancelStopsAfterTheFileBeingConverted();
    void aPageNotReadIsToldOnBothRoads_data();
    void aPageNotReadIsToldOnBothRoads();
    void fullTemporaryDiskLeavesNoCutFile_data();
    void fullTemporaryDiskLeavesNoCutFile();
    void sizeLimit();
    void duplicateQuestion();
    void deleteAndOpen();
    void readOnlyDataFolder();
    void failedCommitTakesTheFileBack_data();
    void failedCommitTakesTheFileBack();
    void onlyTheFileFailed();
    void storageThatCannotCountClaimsNoSavedChanges();

private:
    QString path(const QString& name) const { return m_sandbox.filePath(QStringLiteral("input/") + name); }
    static int pdfPages(const QString& file)
    {
        QPdfDocument document;
        if (document.load(file) != QPdfDocument::Error::None)
            return -1;
        return document.pageCount();
    }
    QStringList tempFiles() const { return QDir(BmSettings::privateTempDir()).entryList(QDir::Files); }
    // Imports file on one of the two roads: "Mehrere Belege" in a main window, which makes a receipt
    // named after the file, or "Datei auswählen" on the preview page of a new receipt "Quittung". The
    // receipt the file was to go to; null where it has none.
    DcDocument* importThrough(bool severalReceipts, const QString& file)
    {
        if (!severalReceipts) {
            DcDocument* receipt = addReceipt(*m_core, QStringLiteral("Quittung"));
            m_core->docManager()->storage();
            m_page->setDocuments({ receipt });
            m_page->importFile(file);
            return receipt;
        }
        QWidget parent;
        parent.resize(1000, 700);
        auto* window = new BMMainWindow(m_core.get(), &parent);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        m_chosenFiles = { file };
        window->slot_belegNeuMehrereAction();
        return byName(*m_core, QFileInfo(file).completeBaseName());
    }
    QStringList dataFiles() const
    {
        QStringList files = QDir(m_folder).entryList(QDir::Files);
        files.removeAll(QStringLiteral("BelegManager.db4"));
        files.removeAll(QStringLiteral("BelegManager.db4-journal"));
        return files;
    }

    TestSandbox m_sandbox;
    QString m_folder;
    std::unique_ptr<BelegManager> m_core;
    std::unique_ptr<DetailPagePreview> m_page;
    QStringList m_chosenFiles;
};

void TestFileImport::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
    BMDesktop::Handlers handlers;
    handlers.openFiles
        = [this](QWidget*, const QString&, const QString&, const QString&, bool) { return m_chosenFiles; };
    BMDesktop::setHandlers(handlers);
}

void TestFileImport::init()
{
    // A data folder of each row's own: no row finds what another imported.
    m_folder = m_sandbox.filePath(QStringLiteral("data/") + QString::fromLatin1(QTest::currentTestFunction())
        + QLatin1Char('/') + QString::fromUtf8(QTest::currentDataTag()));
    m_core = openCore(m_folder);
    QVERIFY(m_core);
    m_page = std::make_unique<DetailPagePreview>(m_core.get());
    m_page->resize(285, 375);
    for (const QString& file : tempFiles())
        QFile::remove(BmSettings::privateTempDir() + QLatin1Char('/') + file);
}

void TestFileImport::cleanup()
{
    m_page.reset();
    m_core.reset();
    m_chosenFiles.clear();
}

void TestFileImport::pdfIsCopiedUnchanged()
{
    QVERIFY(writePdf(path(QStringLiteral("scan.pdf")), 2));
    PdfConverter converter;
    const QString result = converter.makePdf({ path(QStringLiteral("scan.pdf")) }, QString());
    QCOMPARE(QFileInfo(result).fileName(), QStringLiteral("scan.pdf"));
    QCOMPARE(QFileInfo(result).absolutePath(), QFileInfo(BmSettings::privateTempDir()).absoluteFilePath());
    QCOMPARE(QFileInfo(result).dir().exists() ? (QFile(QFileInfo(result).absolutePath()).permissions() & 0x0077) : -1,
        QFileDevice::Permissions());
    QFile original(path(QStringLiteral("scan.pdf")));
    QFile copy(result);
    QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), original.readAll());

    // An upper-case suffix takes the image road (through the PDF image plug-in) and yields a new file.
    QVERIFY(QFile::copy(path(QStringLiteral("scan.pdf")), path(QStringLiteral("scan2.PDF"))));
    const QString rendered = converter.makePdf({ path(QStringLiteral("scan2.PDF")) }, QString());
    QVERIFY(!rendered.isEmpty());
    QCOMPARE(pdfPages(rendered), 2);
    QFile renderedFile(rendered);
    QVERIFY(renderedFile.open(QIODevice::ReadOnly));
    original.seek(0);
    QVERIFY(renderedFile.readAll() != original.readAll());
}

void TestFileImport::imagesBecomeOnePdf()
{
    QVERIFY(writeImage(path(QStringLiteral("a.png")), QSize(80, 60)));
    QVERIFY(writeImage(path(QStringLiteral("b.jpg")), QSize(60, 80), "JPG"));
    PdfConverter converter;
    QSignalSpy progress(&converter, &PdfConverter::progressMakePdf);
    const QString target = m_sandbox.filePath(QStringLiteral("out/two.pdf"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    QCOMPARE(converter.makePdf({ path(QStringLiteral("a.png")), path(QStringLiteral("b.jpg")) }, target), target);
    QCOMPARE(pdfPages(target), 2);
    // Each page has the orientation of its image.
    QPdfDocument document;
    QCOMPARE(document.load(target), QPdfDocument::Error::None);
    QVERIFY(document.pagePointSize(0).width() > document.pagePointSize(0).height());
    QVERIFY(document.pagePointSize(1).width() < document.pagePointSize(1).height());
    QCOMPARE(progress.last().at(0).toInt(), 2);
    QCOMPARE(progress.last().at(1).toInt(), 2);
}

void TestFileImport::multiFrameFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pages");
    QTest::newRow("three-page TIFF") << QStringLiteral("three-pages.tiff") << 3;
    QTest::newRow("animated GIF") << QStringLiteral("two-frames.gif") << 2;
}

void TestFileImport::multiFrameFiles()
{
    QFETCH(QString, file);
    QFETCH(int, pages);
    PdfConverter converter;
    QList<int> maxima;
    connect(&converter, &PdfConverter::progressMakePdf, this, [&maxima](int sum, int) {
        if (maxima.isEmpty() || maxima.last() != sum)
            maxima.append(sum);
    });
    const QString source = ReceiptsTest::sourceDir() + QStringLiteral("/receipts/tests/data/") + file;
    const QString result = converter.makePdf({ source }, QString());
    QVERIFY(!result.isEmpty());
    QCOMPARE(pdfPages(result), pages);
    QCOMPARE(maxima, (QList<int> { 1, pages }));
}

void TestFileImport::defaultNamesAreUnique()
{
    QVERIFY(writeImage(path(QStringLiteral("Quittung.2024.JPG")), QSize(40, 40), "JPG"));
    QVERIFY(writeImage(path(QStringLiteral("x.png"))));
    const QStringList two { path(QStringLiteral("Quittung.2024.JPG")), path(QStringLiteral("x.png")) };
    PdfConverter converter;
    const QString first = converter.makePdf(two, QString());
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("Quittung.2024 (2 Seiten).pdf"));
    const QString second = converter.makePdf(two, QString());
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("Quittung.2024 (2 Seiten)_1.pdf"));
    QCOMPARE(QFileInfo(converter.makePdf({ two.first() }, QString())).fileName(), QStringLiteral("Quittung.2024.pdf"));
    QVERIFY(PdfConverter::pdfFileName({}).isEmpty());
}

void TestFileImport::badInputLeavesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // What the warning says after the file's name.
    QTest::addColumn<QString>("reason");
    const QString noPicture = QStringLiteral("ist weder ein lesbares Bild noch eine PDF-Datei.");
    const QString noPdf = QStringLiteral("ist keine lesbare PDF-Datei");
    QTest::newRow("garbage png") << QStringLiteral("x.png") << QByteArray("not an image at all") << noPicture;
    QTest::newRow("empty jpg") << QStringLiteral("leer.jpg") << QByteArray() << noPicture;
    QTest::newRow("unknown type") << QStringLiteral("daten.xyz") << QByteArray("\x01\x02\x03\x04 binary", 12)
                                  << noPicture;
    QTest::newRow("truncated png") << QStringLiteral("kaputt.png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                   << noPicture;
    QTest::newRow("picture beyond what can be held")
        << QStringLiteral("riesig.jpg") << jpegClaiming(QSize(40000, 30000))
        << QStringLiteral("enthält ein Bild von 40000 × 30000 Bildpunkten; das ist zu groß (möglich sind höchstens "
                          "72 Millionen Bildpunkte, so viele wie eine A3-Seite mit 600 dpi hat).");
    QTest::newRow("damaged pdf") << QStringLiteral("kaputt.pdf") << QByteArray("%PDF-1.4\n1 0 obj garbage\n%%EOF\n")
                                 << noPdf;
    QImage picture(20, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QTest::newRow("picture named pdf") << QStringLiteral("Foto.pdf") << png
                                       << QStringLiteral("ist keine PDF-Datei, obwohl ihr Name auf \".pdf\" endet");
    QTest::newRow("encrypted pdf") << QStringLiteral("geheim.pdf") << encryptedPdf() << noPdf;
}

void TestFileImport::badInputLeavesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QVERIFY(writeBytes(path(name), bytes));
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    m_core->docManager()->storage();
    m_page->setDocuments({ receipt });
    MessageBoxAnswerer answers;
    m_page->importFile(path(name));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Fehler beim Erzeugen des Beleg Dokuments"));
    QFETCH(QString, reason);
    QVERIFY2(answers.last().text.startsWith(
                 QStringLiteral("Es ist ein Fehler beim Erzeugen des Beleg Dokuments aufgetreten.\nDie Datei \"%1\" %2")
                     .arg(name, reason)),
        qPrintable(answers.last().text));
    QVERIFY(receipt->linkedDocuments(4).isEmpty());
    QVERIFY(tempFiles().isEmpty());
    QVERIFY(dataFiles().isEmpty());
    QCOMPARE(
        sqlValue(m_folder + QStringLiteral("/BelegManager.db4"), QStringLiteral("SELECT COUNT(*) FROM BmDoc_Asset"))
            .toInt(),
        0);
    QCOMPARE(m_page->findChild<QStackedWidget*>(QStringLiteral("stackedWidget_assetPreview"))->currentIndex(), 0);
    QVERIFY(QFile::exists(path(name)));
}

void TestFileImport::vanishedFileIsToldAsNotFound_data()
{
    QTest::addColumn<QStringList>("names");
    // The file that is gone.
    QTest::addColumn<QString>("missing");
    QTest::newRow("picture") << QStringList { QStringLiteral("weg.png") } << QStringLiteral("weg.png");
    QTest::newRow("pdf") << QStringList { QStringLiteral("weg.pdf") } << QStringLiteral("weg.pdf");
    QTest::newRow("upper-case pdf suffix") << QStringList { QStringLiteral("weg.PDF") } << QStringLiteral("weg.PDF");
    QTest::newRow("second of two pictures")
        << QStringList { QStringLiteral("da.png"), QStringLiteral("weg.jpg") } << QStringLiteral("weg.jpg");
}

// Chosen, then moved or deleted before the import read it: the box says it was not found.
void TestFileImport::vanishedFileIsToldAsNotFound()
{
    QFETCH(QStringList, names);
    QFETCH(QString, missing);
    QStringList files;
    for (const QString& name : std::as_const(names)) {
        files.append(path(name));
        if (name != missing)
            QVERIFY(writeImage(files.last()));
    }
    const QString expected = QStringLiteral("Es ist ein Fehler beim Erzeugen des Beleg Dokuments aufgetreten.\nDie "
                                            "Datei \"%1\" wurde nicht gefunden: sie wurde nach der Auswahl "
                                            "verschoben, umbenannt oder gelöscht. Wählen Sie sie an ihrem neuen Ort "
                                            "erneut aus.")
                                 .arg(missing);
    PdfConverter converter;
    QVERIFY(converter.makePdf(files, QString()).isEmpty());
    QCOMPARE(converter.failureText(), expected);
    QVERIFY(tempFiles().isEmpty());
    if (files.size() > 1)
        return;

    // The preview page's import tells the same.
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    m_core->docManager()->storage();
    m_page->setDocuments({ receipt });
    MessageBoxAnswerer answers;
    m_page->importFile(files.first());
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Fehler beim Erzeugen des Beleg Dokuments"));
    QCOMPARE(answers.last().text, expected);
    QVERIFY(receipt->linkedDocuments(4).isEmpty());
    QVERIFY(tempFiles().isEmpty());
    QVERIFY(dataFiles().isEmpty());
}

void TestFileImport::unreadableFileIsToldAsNoPermission_data()
{
    QTest::addColumn<QStringList>("names");
    // The file or folder that is closed to the user, and the file the box names.
    QTest::addColumn<QString>("closed");
    QTest::addColumn<QString>("named");
    QTest::newRow("picture") << QStringList { QStringLiteral("foto.png") } << QStringLiteral("foto.png")
                             << QStringLiteral("foto.png");
    QTest::newRow("pdf") << QStringList { QStringLiteral("scan.pdf") } << QStringLiteral("scan.pdf")
                         << QStringLiteral("scan.pdf");
    QTest::newRow("upper-case pdf suffix")
        << QStringList { QStringLiteral("scan.PDF") } << QStringLiteral("scan.PDF") << QStringLiteral("scan.PDF");
    QTest::newRow("second of two pictures") << QStringList { QStringLiteral("offen.png"), QStringLiteral("zu.jpg") }
                                            << QStringLiteral("zu.jpg") << QStringLiteral("zu.jpg");
    QTest::newRow("in a closed folder") << QStringList { QStringLiteral("geschlossen/foto.png") }
                                        << QStringLiteral("geschlossen") << QStringLiteral("foto.png");
}

// A file the user may not read (mode 000, or in a folder the user may not enter) is told as such, not
// as no picture and not as gone. Run as root, the reading thread gives up root's power over
// permissions for the import, so the refusal is the one an ordinary user meets.
void TestFileImport::unreadableFileIsToldAsNoPermission()
{
    QFETCH(QStringList, names);
    QFETCH(QString, closed);
    QFETCH(QString, named);
    QStringList files;
    for (const QString& name : std::as_const(names)) {
        files.append(path(name));
        QVERIFY(name.endsWith(QLatin1String("pdf"), Qt::CaseInsensitive) ? writePdf(files.last(), 1)
                                                                         : writeImage(files.last()));
    }
    const QString closedPath = path(closed);
    QVERIFY(QFile::setPermissions(closedPath, QFileDevice::Permissions()));
    const auto reopen = qScopeGuard([&closedPath] {
        QFile::setPermissions(closedPath,
            QFileInfo(closedPath).isDir() ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    const QString expected = QStringLiteral("Es ist ein Fehler beim Erzeugen des Beleg Dokuments aufgetreten.\nDie "
                                            "Datei \"%1\" kann nicht gelesen werden: Ihnen fehlt die Berechtigung, "
                                            "sie zu lesen.")
                                 .arg(named);
    {
        OrdinaryFileAccess ordinary;
        QFile probe(files.last());
        QVERIFY2(!probe.open(QIODevice::ReadOnly), "this user reads a file of mode 000");
        PdfConverter converter;
        QVERIFY(converter.makePdf(files, QString()).isEmpty());
        QCOMPARE(converter.failureText(), expected);
    }
    QVERIFY(tempFiles().isEmpty());
    if (files.size() > 1)
        return;

    // The preview page's import tells the same and takes nothing.
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    m_core->docManager()->storage();
    m_page->setDocuments({ receipt });
    MessageBoxAnswerer answers;
    {
        OrdinaryFileAccess ordinary;
        m_page->importFile(files.first());
    }
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Fehler beim Erzeugen des Beleg Dokuments"));
    QCOMPARE(answers.last().text, expected);
    QVERIFY(receipt->linkedDocuments(4).isEmpty());
    QVERIFY(tempFiles().isEmpty());
    QVERIFY(dataFiles().isEmpty());
}

// A colour page of A4 scanned at 600 dpi, more than Qt's image reader takes by default, becomes a PDF
// page in the shape of the scan, the scan on it. Both import roads convert this way. A3 is held too,
// as its header tells before anything is decoded (a real A3 scan costs twice the time).
void TestFileImport::largeScanBecomesAPdfPage()
{
    const QString scan = path(QStringLiteral("Scan A4.jpg"));
    QVERIFY(ScannedPicture::writeJpeg(scan, ScannedPicture::a4At600Dpi()));
    PdfConverter converter;
    const QString result = converter.makePdf({ scan }, QString());
    QVERIFY2(!result.isEmpty(), qPrintable(converter.failureText()));
    QCOMPARE(QFileInfo(result).fileName(), QStringLiteral("Scan A4.pdf"));
    QPdfDocument document;
    QCOMPARE(document.load(result), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), 1);
    const QSizeF page = document.pagePointSize(0);
    QVERIFY2(qAbs(page.height() / page.width() - 7016.0 / 4961.0) < 0.01, qPrintable(QString::number(page.width())));
    const QColor centre = document.render(0, QSize(70, 99)).pixelColor(35, 49);
    const QColor paper = ScannedPicture::paper();
    QVERIFY2(qAbs(centre.red() - paper.red()) <= 8 && qAbs(centre.green() - paper.green()) <= 8
            && qAbs(centre.blue() - paper.blue()) <= 8,
        qPrintable(centre.name()));

    // Only a header: under a name of its own, so that no later test converts it as the real A3 scan.
    const QString a3 = path(QStringLiteral("Kopf A3.jpg"));
    QVERIFY(ScannedPicture::writeJpegClaiming(a3, ScannedPicture::a3At600Dpi()));
    QImageReader reader(a3);
    QCOMPARE(reader.size(), ScannedPicture::a3At600Dpi());
    QVERIFY(!ReceiptPicture(a3, ReceiptPicture::Road::Import).isRefused());
}

void TestFileImport::windowIsServedWhileAScanConverts_data()
{
    QTest::addColumn<bool>("severalReceipts");
    QTest::newRow("Datei auswählen") << false;
    QTest::newRow("Mehrere Belege") << true;
}

// An A3 scan at 600 dpi takes seconds to decode, convert and write. Meanwhile the window is served
// on both import roads: the progress dialog is painted again and again, its bar moving on while the
// file is under way, and the progress that the converter reports keeps its order.
void TestFileImport::windowIsServedWhileAScanConverts()
{
    QFETCH(bool, severalReceipts);
    // Made once for both rows: writing it costs about as much as converting it.
    const QString scan = path(QStringLiteral("Scan A3.jpg"));
    if (!QFile::exists(scan))
        QVERIFY(ScannedPicture::writeJpeg(scan, ScannedPicture::a3At600Dpi()));
    MessageBoxAnswerer answers;
    ProgressWatcher progress;
    // A fast machine converts a plain scan within a few of the bar's steps: the conversion waits for
    // its memory, held here until the bar has moved on three times within the file, so the file is
    // under way for as long as that takes, however fast the machine.
    std::optional<PictureBudget::Share> held(
        PictureBudget::take(PictureBudget::totalBytes, 0, QDeadlineTimer::Forever));
    progress.onValue = [&held, &progress](QProgressDialog*, int) {
        if (held && progress.movesWithinFirstFile() >= 3)
            held.reset();
    };
    DcDocument* receipt = importThrough(severalReceipts, scan);
    QVERIFY(!held);
    QCOMPARE(answers.count(), 0);
    QVERIFY(receipt);
    const QList<DcDocument*> files = receipt->linkedDocuments(4);
    QCOMPARE(files.size(), 1);
    QCOMPARE(pdfPages(static_cast<DcDocAsset*>(files.first())->filePath()), 1);

    QVERIFY(progress.attached());
    QVERIFY2(progress.movesWithinFirstFile() >= 3, qPrintable(QString::number(progress.movesWithinFirstFile())));
    QVERIFY2(progress.paintsWhileConverting >= 3, qPrintable(QString::number(progress.paintsWhileConverting)));
    // The bar never goes back.
    QVERIFY(std::is_sorted(progress.values.cbegin(), progress.values.cend()));
}

// "Abbrechen", pressed while the first of three files (a scan) is being converted, stops the import after
// that file: the dialog stays (the window blocked) until the file is complete and stored, and the
// other files are not taken.
void TestFileImport::cancelStopsAfterTheFileBeingConverted()
{
    // An A4 scan is enough for the click to come while it converts.
    const QString scan = path(QStringLiteral("Scan A4.jpg"));
    if (!QFile::exists(scan))
        QVERIFY(ScannedPicture::writeJpeg(scan, ScannedPicture::a4At600Dpi()));
    QVERIFY(writeImage(path(QStringLiteral("Tankbeleg.png"))));
    QVERIFY(writeImage(path(QStringLiteral("Apotheke.png"))));
    QWidget parent;
    parent.resize(1000, 700);
    auto* window = new BMMainWindow(m_core.get(), &parent);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    MessageBoxAnswerer answers;
    ProgressWatcher progress;
    bool clicked = false;
    bool stayedAfterClick = false;
    progress.onValue = [&](QProgressDialog* dialog, int value) {
        if (clicked || value <= 0 || value >= BMImportProgress::FileSteps)
            return;
        auto* cancel = dialog->findChild<QPushButton*>();
        if (!cancel || cancel->text() != QStringLiteral("Abbrechen"))
            return;
        clicked = true;
        QTest::mouseClick(cancel, Qt::LeftButton);
        stayedAfterClick = dialog->isVisible() && !cancel->isEnabled();
    };
    m_chosenFiles = { scan, path(QStringLiteral("Tankbeleg.png")), path(QStringLiteral("Apotheke.png")) };
    window->slot_belegNeuMehrereAction();

    QVERIFY(clicked);
    QVERIFY(stayedAfterClick);
    QCOMPARE(answers.count(), 0);
    auto* receipt = qobject_cast<DcDocBeleg*>(byName(*m_core, QStringLiteral("Scan A4")));
    QVERIFY(receipt);
    QVERIFY(!byName(*m_core, QStringLiteral("Tankbeleg")));
    QVERIFY(!byName(*m_core, QStringLiteral("Apotheke")));
    const QList<DcDocument*> files = receipt->linkedDocuments(4);
    QCOMPARE(files.size(), 1);
    QCOMPARE(pdfPages(static_cast<DcDocAsset*>(files.first())->filePath()), 1);
    const QString database = m_folder + QStringLiteral("/BelegManager.db4");
    QCOMPARE(sqlValue(database, QStringLiteral("SELECT COUNT(*) FROM BmDoc_Beleg")).toInt(), 1);
    QCOMPARE(sqlValue(database, QStringLiteral("SELECT COUNT(*) FROM BmDoc_Asset")).toInt(), 1);
    QVERIFY(tempFiles().isEmpty());
    QCOMPARE(window->selectedDocuments().value(0), static_cast<DcDocument*>(receipt));
}

void TestFileImport::aPageNotReadIsToldOnBothRoads_data()
{
    QTest::addColumn<bool>("severalReceipts");
    QTest::addColumn<QByteArray>("tiff");
    // The pages the receipt's PDF holds, and what the user is told.
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("told");
    const QString advice
        = QStringLiteral(" Scannen oder exportieren Sie den Beleg erneut und importieren Sie die neue Datei.");
    const QString onePage = QStringLiteral(" Übernommen wurde nur die eine Seite, die sich lesen ließ.") + advice;
    const QString secondPage = QStringLiteral("Die Seite 2 der Datei \"Beleg.tif\" lässt sich nicht lesen; sie "
                                              "wurde nicht übernommen.");
    const QString onwards = QStringLiteral("Ab Seite 2 lässt sich die Datei \"Beleg.tif\" nicht lesen; diese und "
                                           "alle weiteren Seiten wurden nicht übernommen.")
        + onePage;
    using ScannedPicture::TiffCut;
    // A third page after the second, whose strip lies beyond the end, is read and taken.
    const auto page = ScannedPicture::greyTiffPage(QSize(4, 4));
    const QByteArray thirdAfter = ScannedPicture::tiffOfDirectories(
        { { page, 1 }, { ScannedPicture::greyTiffPageBeyondEnd(), 2 }, { page, -1 } });
    for (const bool several : { false, true }) {
        const QByteArray road = several ? "Mehrere Belege" : "Datei auswählen";
        QTest::addRow("%s, second page's strip beyond the end", road.constData())
            << several << ScannedPicture::twoPageTiffCutShort(TiffCut::StripBeyondEnd) << 1 << secondPage + onePage;
        QTest::addRow("%s, file ending in the second page's directory", road.constData())
            << several << ScannedPicture::twoPageTiffCutShort(TiffCut::InDirectory) << 1 << onwards;
        QTest::addRow("%s, second page without strips", road.constData())
            << several << ScannedPicture::twoPageTiffCutShort(TiffCut::Stripless) << 1 << onwards;
        QTest::addRow("%s, a third page after the second's strip beyond the end", road.constData())
            << several << thirdAfter << 2
            << secondPage + QStringLiteral(" Übernommen wurden die 2 Seiten, die sich lesen ließen.") + advice;
    }
}

// A TIFF whose second page cannot be read becomes a receipt of the pages that can on both import
// roads, and the user is told which page was not taken, that those after it were not either where the
// file cannot be read from there on, how many were, and what to do: nothing is left silently missing.
void TestFileImport::aPageNotReadIsToldOnBothRoads()
{
    QFETCH(bool, severalReceipts);
    QFETCH(QByteArray, tiff);
    QFETCH(int, pages);
    QFETCH(QString, told);
    const QString chosen = path(QStringLiteral("Beleg.tif"));
    QVERIFY(QDir().mkpath(QFileInfo(chosen).absolutePath()));
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(tiff) == tiff.size());
    file.close();
    MessageBoxAnswerer answers;
    DcDocument* receipt = importThrough(severalReceipts, chosen);
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Seiten nicht übernommen"));
    QCOMPARE(answers.last().icon, CrossPlatformApi::styleIconWarning);
    QCOMPARE(answers.last().text, told);
    // The pages read are the receipt's, stored.
    QVERIFY(receipt);
    const QList<DcDocument*> files = receipt->linkedDocuments(DcDocument::DocTypeAsset);
    QCOMPARE(files.size(), 1);
    QPdfDocument document;
    QCOMPARE(document.load(static_cast<DcDocAsset*>(files.first())->filePath()), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), pages);
    for (int page = 0; page < pages; ++page) {
        const QColor centre = document.render(page, QSize(40, 40)).pixelColor(20, 20);
        QVERIFY2(qAbs(centre.red() - 128) <= 8 && qAbs(centre.green() - 128) <= 8, qPrintable(centre.name()));
    }
    const QString database = m_folder + QStringLiteral("/BelegManager.db4");
    QCOMPARE(sqlValue(database, QStringLiteral("SELECT COUNT(*) FROM BmDoc_Asset")).toInt(), 1);
    QVERIFY(tempFiles().isEmpty());
}

void TestFileImport::fullTemporaryDiskLeavesNoCutFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("picture, rendered")
        << QStringLiteral("foto.png")
        << QStringLiteral("Die PDF-Datei kann im temporären Ordner nicht geschrieben werden, z.B. weil der "
                          "Datenträger voll ist.");
    QTest::newRow("pdf, copied") << QStringLiteral("scan.pdf")
                                 << QStringLiteral("Die Datei \"scan.pdf\" konnte nicht in den temporären Ordner "
                                                   "kopiert werden.");
}

// The temporary folder's disk is full: the conversion fails, says so, and leaves no cut PDF that
// would be taken as the receipt's file.
void TestFileImport::fullTemporaryDiskLeavesNoCutFile()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    if (name.endsWith(QLatin1String(".pdf")))
        QVERIFY(writePdf(path(name), 2));
    else
        QVERIFY(writeImage(path(name), QSize(300, 200)));
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    m_core->docManager()->storage();
    m_page->setDocuments({ receipt });
    // The rows share the data folder.
    const QStringList stored = dataFiles();
    MessageBoxAnswerer answers;
    {
        FileSizeLimit fullDisk(64);
        QVERIFY(fullDisk.isActive());
        m_page->importFile(path(name));
    }
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Fehler beim Erzeugen des Beleg Dokuments"));
    QCOMPARE(answers.last().text,
        QStringLiteral("Es ist ein Fehler beim Erzeugen des Beleg Dokuments aufgetreten.\n") + reason);
    QVERIFY(receipt->linkedDocuments(4).isEmpty());
    QCOMPARE(QDir(BmSettings::privateTempDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(dataFiles(), stored);

    // With room again the same file is imported.
    m_page->importFile(path(name));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(receipt->linkedDocuments(4).size(), 1);
    QVERIFY(pdfPages(m_page->asset()->filePath()) > 0);
}

void TestFileImport::sizeLimit()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    m_page->setDocuments({ receipt });
    MessageBoxAnswerer answers;

    // Sparse files: nothing is read before the size is checked.
    const QString big = path(QStringLiteral("gross.pdf"));
    QVERIFY(writeBytes(big, QByteArray()));
    QVERIFY(::truncate(QFile::encodeName(big).constData(), 150LL * 1024 * 1024) == 0);
    m_chosenFiles = { big };
    m_page->selectFile();
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Datei auswählen"));
    QCOMPARE(answers.last().text,
        QStringLiteral("Die ausgewählte Datei ist mit 150 MB zu groß. Die Datei darf nicht größer als 100 MB sein."));
    QVERIFY(receipt->linkedDocuments(4).isEmpty());

    QVERIFY(::truncate(QFile::encodeName(big).constData(), DetailPagePreview::MaxFileSize + 1) == 0);
    QVERIFY(!m_page->checkFileSize(big));
    QCOMPARE(answers.last().text,
        QStringLiteral("Die ausgewählte Datei ist mit 100 MB zu groß. Die Datei darf nicht größer als 100 MB sein."));
    QVERIFY(::truncate(QFile::encodeName(big).constData(), DetailPagePreview::MaxFileSize) == 0);
    answers.clear();
    QVERIFY(m_page->checkFileSize(big));
    QCOMPARE(answers.count(), 0);

    // Nothing chosen: nothing happens.
    m_chosenFiles.clear();
    m_page->selectFile();
    QCOMPARE(answers.count(), 0);
}

void TestFileImport::duplicateQuestion()
{
    DcDocBeleg* first = addReceipt(*m_core, QStringLiteral("Erster"));
    DcDocBeleg* second = addReceipt(*m_core, QStringLiteral("Zweiter"));
    m_core->docManager()->storage();
    QVERIFY(writeImage(path(QStringLiteral("Quittung.png"))));
    QVERIFY(writeImage(path(QStringLiteral("Quittung.2024.JPG")), QSize(40, 40), "JPG"));

    MessageBoxAnswerer answers;
    m_chosenFiles = { path(QStringLiteral("Quittung.png")) };
    m_page->setDocuments({ first });
    m_page->selectFile();
    QCOMPARE(answers.count(), 0);
    QVERIFY(m_page->asset());
    QCOMPARE(QFileInfo(m_page->asset()->internalPath()).fileName(), QStringLiteral("Quittung.pdf"));
    QVERIFY(QFile::exists(m_folder + QStringLiteral("/Quittung.pdf")));
    QCOMPARE(m_page->findChild<QStackedWidget*>(QStringLiteral("stackedWidget_assetPreview"))->currentIndex(), 1);
    QVERIFY(tempFiles().isEmpty());
    QVERIFY(QFile::exists(path(QStringLiteral("Quittung.png"))));

    // "Quittung.2024.JPG" has the base name "Quittung": the question comes; No imports nothing.
    m_page->setDocuments({ second });
    answers.answerNext(CrossPlatformApi::answerNo);
    m_page->importFile(path(QStringLiteral("Quittung.2024.JPG")));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.last().caption, QStringLiteral("Doppelter Import?"));
    QCOMPARE(answers.last().icon, CrossPlatformApi::styleIconQuestion);
    QCOMPARE(answers.last().buttons, (QList<int> { CrossPlatformApi::answerYes, CrossPlatformApi::answerNo }));
    QCOMPARE(answers.last().defaultAnswer, 0);
    QCOMPARE(answers.last().owner.data(), static_cast<QObject*>(m_page.get()));
    QVERIFY(second->linkedDocuments(4).isEmpty());
    answers.answerNext(CrossPlatformApi::answerYes);
    m_page->importFile(path(QStringLiteral("Quittung.2024.JPG")));
    QCOMPARE(answers.count(), 2);
    QCOMPARE(second->linkedDocuments(4).size(), 1);
    QCOMPARE(QFileInfo(m_page->asset()->internalPath()).fileName(), QStringLiteral("Quittung.2024.pdf"));
    QCOMPARE(sqlValue(m_folder + QStringLiteral("/BelegManager.db4"),
                 QStringLiteral("SELECT COUNT(*) FROM BmDoc_Asset WHERE deleteState = 0"))
                 .toInt(),
        2);
}

void TestFileImport::deleteAndOpen()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    DcDocBeleg* other = addReceipt(*m_core, QStringLiteral("Anderer"));
    QVERIFY(writeImage(path(QStringLiteral("foto.png"))));
    m_page->setDocuments({ receipt });
    m_page->importFile(path(QStringLiteral("foto.png")));
    DcDocAsset* asset = m_page->asset();
    QVERIFY(asset);
    const QString stored = asset->filePath();
    QVERIFY(QFile::exists(stored));

    // Opening goes through the platform opener; a failure shows the error box.
    StartRecorder starts;
    m_page->openExternal();
    QCOMPARE(starts.count(), 1);
    QCOMPARE(starts.last().target, stored);
    auto* container = m_page->findChild<QLabel*>(QStringLiteral("previewContainer"));
    QTest::mouseDClick(container, Qt::LeftButton);
    QTRY_COMPARE(starts.count(), 2);
    MessageBoxAnswerer answers;
    starts.setResult(false);
    m_page->openExternal();
    QCOMPARE(answers.last().caption, QStringLiteral("Beleg öffnen"));
    QCOMPARE(answers.last().icon, CrossPlatformApi::styleIconCritical);
    QCOMPARE(answers.last().owner.data(), static_cast<QObject*>(m_page.get()));

    answers.answerNext(CrossPlatformApi::answerNo);
    m_page->deleteAsset();
    QCOMPARE(answers.last().text, QStringLiteral("Soll die hinterlegte Belegdatei unwiderruflich gelöscht werden?"));
    QCOMPARE(answers.last().buttons, (QList<int> { CrossPlatformApi::answerYes, CrossPlatformApi::answerNo }));
    QCOMPARE(answers.last().defaultAnswer, 0);
    QCOMPARE(answers.last().owner.data(), static_cast<QObject*>(m_page.get()));
    QCOMPARE(asset->deleteState(), 0);
    answers.answerNext(CrossPlatformApi::answerYes);
    m_page->deleteAsset();
    QCOMPARE(asset->deleteState(), 1);
    QVERIFY(!m_page->asset());
    QCOMPARE(m_page->findChild<QStackedWidget*>(QStringLiteral("stackedWidget_assetPreview"))->currentIndex(), 0);
    QCOMPARE(
        sqlValue(m_folder + QStringLiteral("/BelegManager.db4"), QStringLiteral("SELECT deleteState FROM BmDoc_Asset"))
            .toInt(),
        1);

    // A name that code page 1252 cannot carry is imported all the same.
    const QString foreign = path(QStringLiteral("Beleg Ω 日本.png"));
    QVERIFY(writeImage(foreign));
    m_page->importFile(foreign);
    QVERIFY(m_page->asset());
    QVERIFY(QFile::exists(m_page->asset()->filePath()));
    QCOMPARE(QFileInfo(m_page->asset()->filePath()).suffix(), QStringLiteral("pdf"));

    // Two receipts: no receipt and no file on the page.
    m_page->setDocuments({ receipt, other });
    QVERIFY(!m_page->receipt());
    QVERIFY(!m_page->asset());
}

void TestFileImport::readOnlyDataFolder()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    m_core->docManager()->storage();
    QVERIFY(writeImage(path(QStringLiteral("foto€–Ω.png"))));
    m_page->setDocuments({ receipt });
    // The database stays writable; only new files cannot be stored.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(m_folder).isWritable())
        QSKIP("The file system lets this user write into read-only folders.");
    MessageBoxAnswerer answers;
    m_page->importFile(path(QStringLiteral("foto€–Ω.png")));
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(answers.count(), 1);
    QVERIFY(answers.last().text.contains(QStringLiteral("Datenverzeichnis")));
    QVERIFY(receipt->linkedDocuments(4).isEmpty());
    QVERIFY(tempFiles().isEmpty());
    // The next commit works and writes no file document.
    receipt->setAmount(5.0);
    QVERIFY(m_core->docManager()->storage());
    QCOMPARE(sqlValue(m_folder + QStringLiteral("/BelegManager.db4"),
                 QStringLiteral("SELECT COUNT(*) FROM BmDoc_Asset WHERE deleteState = 0"))
                 .toInt(),
        0);
    QVERIFY(dataFiles().isEmpty());
}

void TestFileImport::failedCommitTakesTheFileBack_data()
{
    QTest::addColumn<bool>("databaseFull");
    QTest::addColumn<bool>("otherChange");
    QTest::newRow("file and database") << true << false;
    QTest::newRow("file only") << false << false;
    QTest::newRow("file only, another change saved") << false << true;
}

// A full disk: no file of this process may grow past a limit, which leaves the database either no
// room at all or room for its own writes but not for the file. The box says so, the receipt keeps
// its modification time, and the database file stays as it was.
void TestFileImport::failedCommitTakesTheFileBack()
{
    QFETCH(bool, databaseFull);
    QFETCH(bool, otherChange);
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    DcDocBeleg* other = addReceipt(*m_core, QStringLiteral("Andere"));
    QVERIFY(m_core->docManager()->storage());
    const QString database = m_folder + QStringLiteral("/BelegManager.db4");
    const qint64 databaseSize = QFileInfo(database).size();
    // The PDF the import made in the temporary folder; larger than the database.
    const QString pdf = BmSettings::privateTempDir() + QStringLiteral("/foto.pdf");
    QVERIFY(writeBytes(pdf, QByteArray(int(databaseSize) + (4 << 20), '%')));
    const QString chosen = path(QStringLiteral("foto.png"));
    if (otherChange)
        other->setAmount(3.0);
    bool saved = !otherChange;
    QString errorText;
    QVERIFY(commitBeforeImport(m_core->docManager(), chosen, saved, errorText));
    QCOMPARE(saved, otherChange);
    QFile file(database);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    file.close();
    const QDateTime modified = receipt->timestampModified();
    const bool needUpSync = receipt->needUpSync();

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limit = previous;
    limit.rlim_cur = databaseFull ? 16 : rlim_t(databaseSize + (1 << 20));
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool attached
        = attachImportedPdf(m_core->docManager(), receipt, pdf, QStringLiteral("foto"), chosen, saved, errorText);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &previous), 0);
    QVERIFY(!attached);
    // Which file, why, that it must be imported again; the other changes only when there were some.
    QString expected = QStringLiteral(
        "Die Datei \"foto.png\" konnte nicht gespeichert werden. Auf dem Datenträger des Datenverzeichnisses ist "
        "nicht genügend Speicherplatz für sie frei; schaffen Sie dort Platz.<br><br>Sie wurde dem Beleg nicht "
        "hinzugefügt; bitte importieren Sie sie erneut.");
    if (otherChange)
        expected += QStringLiteral(" Ihre übrigen Änderungen wurden gespeichert.");
    QCOMPARE(errorText, expected);
    QVERIFY(receipt->linkedDocuments(4).isEmpty());
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(receipt->timestampModified(), modified);
    QCOMPARE(receipt->needUpSync(), needUpSync);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == stored);
    file.close();

    // The next commit goes through and stores no file document and no file; the receipt keeps its
    // modification time.
    other->setAmount(7.0);
    QVERIFY(m_core->docManager()->storage());
    QVERIFY(dataFiles().isEmpty());
    QCOMPARE(sqlValue(database, QStringLiteral("SELECT COUNT(*) FROM BmDoc_Asset WHERE deleteState = 0")).toInt(), 0);
    // The rows of this test share one database.
    QCOMPARE(sqlValue(database,
                 QStringLiteral("SELECT amount FROM BmDoc_Beleg WHERE uuid = '%1'").arg(other->uuid().toString()))
                 .toDouble(),
        7.0);
    QCOMPARE(receipt->timestampModified(), modified);
}

void TestFileImport::onlyTheFileFailed()
{
    DcDocBeleg* receipt = addReceipt(*m_core, QStringLiteral("Beleg"));
    QVERIFY(m_core->docManager()->storage());
    receipt->setAmount(9.5);
    // The converted file went away before it was stored: the file fails, the database does not.
    const QString pdf = m_sandbox.filePath(QStringLiteral("weg/import.pdf"));
    const QString chosen = path(QStringLiteral("Kassenbon.jpg"));
    QString errorText;
    bool saved = false;
    QVERIFY(commitBeforeImport(m_core->docManager(), chosen, saved, errorText));
    QVERIFY(saved);
    QVERIFY(!attachImportedPdf(m_core->docManager(), receipt, pdf, QStringLiteral("import"), chosen, saved, errorText));
    // The box says which file was not saved, and what was saved (the amount); nothing says the
    // changes were lost.
    QVERIFY2(errorText.startsWith(QStringLiteral("Die Datei \"Kassenbon.jpg\" konnte nicht gespeichert werden.")),
        qPrintable(errorText));
    QVERIFY2(errorText.endsWith(QStringLiteral("<br><br>Sie wurde dem Beleg nicht hinzugefügt; bitte importieren Sie "
                                               "sie erneut. Ihre übrigen Änderungen wurden gespeichert.")),
        qPrintable(errorText));
    QVERIFY2(!errorText.contains(QStringLiteral("Änderungen an den Belegen konnten nicht")), qPrintable(errorText));
    QVERIFY(receipt->linkedDocuments(4).isEmpty());
    const QString database = m_folder + QStringLiteral("/BelegManager.db4");
    QCOMPARE(sqlValue(database, QStringLiteral("SELECT amount FROM BmDoc_Beleg WHERE name = 'Beleg'")).toDouble(), 9.5);
    QCOMPARE(sqlValue(database, QStringLiteral("SELECT COUNT(*) FROM BmDoc_Asset WHERE deleteState = 0")).toInt(), 0);
    QVERIFY(dataFiles().isEmpty());
}

// Other changes are said to be saved only when the storage can tell that its commit wrote rows.
void TestFileImport::storageThatCannotCountClaimsNoSavedChanges()
{
    BelegManager core;
    // The core owns its storage and deletes it when it goes.
    auto* storage = new UncountedStorage(m_folder);
    QCOMPARE(core.docManager()->setStorage(storage), nullptr);
    DcDocBeleg* receipt = addReceipt(core, QStringLiteral("Beleg"));
    DcDocBeleg* other = addReceipt(core, QStringLiteral("Andere"));
    other->setAmount(3.0);
    const QString chosen = path(QStringLiteral("foto.png"));
    bool saved = true;
    QString errorText;
    QVERIFY(commitBeforeImport(core.docManager(), chosen, saved, errorText));
    QCOMPARE(storage->commits, 1);
    QVERIFY(!saved);

    // The file's own commit fails: the box names the file and claims nothing about the rest.
    const QString pdf = BmSettings::privateTempDir() + QStringLiteral("/foto.pdf");
    QVERIFY(writeBytes(pdf, QByteArray("%PDF-1.4\n%%EOF\n")));
    storage->commitResult = false;
    QVERIFY(!attachImportedPdf(core.docManager(), receipt, pdf, QStringLiteral("foto"), chosen, saved, errorText));
    QCOMPARE(storage->commits, 2);
    QCOMPARE(errorText,
        QStringLiteral("Die Datei \"foto.png\" konnte nicht gespeichert werden.<br><br>Sie wurde dem Beleg nicht "
                       "hinzugefügt; bitte importieren Sie sie erneut."));
    QVERIFY(receipt->linkedDocuments(4).isEmpty());
    QVERIFY(!QFile::exists(pdf));
    storage->commitResult = true;
}

QTEST_MAIN(TestFileImport)
#include "tst_fileimport.moc"
