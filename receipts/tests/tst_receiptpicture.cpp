// ctest-labels: widget
#include "imageprinter.h"
#include "patience.h"
#include "pdfconverter.h"
#include "picturebudget.h"
#include "pictureheader.h"
#include "previewgeneratorimage.h"
#include "receiptpicture.h"
#include "scannedpicture.h"
#include "sourcetree.h"
#include "testsandbox.h"

#include <QImageReader>
#include <QPdfDocument>
#include <QPrinter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The small files of the tests, each made by its name.
bool writeFixture(const QString& kind, const QString& path)
{
    static const QHash<QString, std::function<bool(const QString&)>> makers {
        { "jpeg", [](const QString& file) { return ScannedPicture::writeJpegClaiming(file, QSize(16000, 16000)); } },
        { "png", [](const QString& file) { return ScannedPicture::writePngClaiming(file, QSize(16000, 16000)); } },
        { "tiff",
            [](const QString& file) { return ScannedPicture::writeTiffClaiming(file, { QSize(16000, 16000) }); } },
        { "bmp",
            [](const QString& file) { return ScannedPicture::writeTopDownBmpClaiming(file, QSize(16000, 16000)); } },
        { "gif screen", [](const QString& file) { return ScannedPicture::writeGif(file, QSize(65535, 65535), 1); } },
        { "svg", [](const QString& file) { return ScannedPicture::writeSvg(file, QSize(16383, 16383)); } },
        { "svg near 2^31",
            [](const QString& file) { return ScannedPicture::writeSvg(file, QSize(2147483647, 2147483647)); } },
        { "tiff near 2^31",
            [](const QString& file) {
                return ScannedPicture::writeTiffClaiming(file, { QSize(2147483647, 2147483647) });
            } },
        { "jpeg a3",
            [](const QString& file) { return ScannedPicture::writeJpegClaiming(file, ScannedPicture::a3At600Dpi()); } },
        { "png a3 deep",
            [](const QString& file) {
                return ScannedPicture::writePngClaiming(file, ScannedPicture::a3At600Dpi(), true);
            } },
        { "tiff a3 deep",
            [](const QString& file) {
                return ScannedPicture::writeTiffClaiming(file, { ScannedPicture::a3At600Dpi() }, true);
            } },
        { "tiff three a4",
            [](const QString& file) {
                return ScannedPicture::writeTiffClaiming(file, QList<QSize>(3, ScannedPicture::a4At600Dpi()));
            } },
        { "tiff 20 a4",
            [](const QString& file) {
                return ScannedPicture::writeTiffClaiming(file, QList<QSize>(20, ScannedPicture::a4At600Dpi()));
            } },
        { "tiff 29 a4",
            [](const QString& file) {
                return ScannedPicture::writeTiffClaiming(file, QList<QSize>(29, ScannedPicture::a4At600Dpi()));
            } },
        { "tiff 1001 pages",
            [](const QString& file) {
                return ScannedPicture::writeTiffClaiming(file, QList<QSize>(1001, QSize(1, 1)));
            } },
        { "tiff 1000 pages",
            [](const QString& file) {
                return ScannedPicture::writeTiffClaiming(file, QList<QSize>(1000, QSize(1, 1)));
            } },
        { "bmp beyond qt",
            [](const QString& file) { return ScannedPicture::writeTopDownBmpClaiming(file, QSize(20000, 20000)); } },
        { "ico lying", [](const QString& file) { return ScannedPicture::writeIcoLying(file, QSize(5790, 5790), 20); } },
        { "icns",
            [](const QString& file) {
                QFile icns(file);
                const QByteArray bytes = ScannedPicture::icns(ScannedPicture::pngClaiming(QSize(7900, 7900)));
                return icns.open(QIODevice::WriteOnly) && icns.write(bytes) == bytes.size();
            } },
        { "bigtiff endless directory",
            [](const QString& file) {
                // One directory whose entries, 20 bytes each, come to 2^64 + 4 bytes: a count that must be
                // weighed against the file before it is multiplied.
                QByteArray bytes("II\x2b\x00\x08\x00\x00\x00", 8);
                const auto eightBytes = [&bytes](quint64 number) {
                    for (int index = 0; index < 8; ++index)
                        bytes.append(char((number >> (8 * index)) & 0xff));
                };
                eightBytes(16);
                eightBytes(922337203685477581ULL);
                bytes.append(48, '\0');
                QFile tiff(file);
                return tiff.open(QIODevice::WriteOnly) && tiff.write(bytes) == bytes.size();
            } },
        { "pdf 130", [](const QString& file) { return ScannedPicture::writePdf(file, 130); } },
        { "pdf picture beyond 2^63",
            [](const QString& file) {
                return ScannedPicture::writePdfWithPicture(file, "99999999999999999999", "4294967296");
            } },
        { "pdf picture beyond 2^31",
            [](const QString& file) {
                // Its names escaped, as the PDF engine reads them too.
                return ScannedPicture::writePdfWithPicture(file, "9999999999999", "4294967296", {}, "/Im#61ge");
            } },
        { "pdf picture 20000",
            [](const QString& file) { return ScannedPicture::writePdfWithPicture(file, "20000", "20000"); } },
        { "pdf picture sides in objects",
            [](const QString& file) {
                return ScannedPicture::writePdfWithPicture(file, "6 0 R", "7 0 R", { "100000", "100000" });
            } },
        { "pdf picture sides nowhere",
            [](const QString& file) {
                return ScannedPicture::writePdfWithPicture(file, "6 0 R", "9 0 R", { "800" });
            } },
        { "gif 20000 frames",
            [](const QString& file) { return ScannedPicture::writeGif(file, QSize(100, 100), 20000); } },
        { "gif 200 large frames",
            [](const QString& file) { return ScannedPicture::writeGif(file, QSize(4000, 4000), 200); } },
        { "jpeg beyond a3",
            [](const QString& file) { return ScannedPicture::writeJpegClaiming(file, QSize(7200, 10200)); } },
        { "gif small", [](const QString& file) { return ScannedPicture::writeGif(file, QSize(300, 200), 3); } },
        { "gif frame beyond screen",
            [](const QString& file) {
                return ScannedPicture::writeGif(file, QSize(100, 100), 1, QRect(0, 0, 9000, 9000));
            } },
        // Its width written twice: libtiff takes the first.
        { "tiff width twice",
            [](const QString& file) {
                auto entries = ScannedPicture::greyTiffPage(QSize(20000, 6000));
                entries.insert(1, { 256, 4, 1 });
                return ScannedPicture::writeTiff(file, { { entries, -1 } });
            } },
        // Its second page has no strips: libtiff reads no page there, nor after it.
        { "tiff second page unreadable",
            [](const QString& file) {
                auto stripless = ScannedPicture::greyTiffPage(QSize(1, 1));
                stripless.removeAt(5);
                return ScannedPicture::writeTiff(file,
                    { { ScannedPicture::greyTiffPage(QSize(4, 4)), 1 }, { stripless, 2 },
                        { ScannedPicture::greyTiffPage(QSize(1, 1)), -1 } });
            } },
        { "tiff strip beyond end",
            [](const QString& file) {
                return writeBytes(file, ScannedPicture::twoPageTiffCutShort(ScannedPicture::TiffCut::StripBeyondEnd));
            } },
        { "tiff strip beyond end, third after",
            [](const QString& file) {
                const auto page = ScannedPicture::greyTiffPage(QSize(4, 4));
                return writeBytes(file,
                    ScannedPicture::tiffOfDirectories(
                        { { page, 1 }, { ScannedPicture::greyTiffPageBeyondEnd(), 2 }, { page, -1 } }));
            } },
        { "tiff cut in directory",
            [](const QString& file) {
                return writeBytes(file, ScannedPicture::twoPageTiffCutShort(ScannedPicture::TiffCut::InDirectory));
            } },
        // Its third directory leads back to the second.
        { "tiff chain looping back",
            [](const QString& file) {
                const auto page = ScannedPicture::greyTiffPage(QSize(4, 4));
                return ScannedPicture::writeTiff(file, { { page, 1 }, { page, 2 }, { page, 1 } });
            } },
        { "svg small", [](const QString& file) { return ScannedPicture::writeSvg(file, QSize(300, 400)); } },
    };
    const auto maker = makers.constFind(kind);
    return maker != makers.cend() && (*maker)(path);
}

// A road on a thread of its own: takes a share of the budget and holds it until let go.
class ShareTaker
{
public:
    explicit ShareTaker(qint64 bytes)
        : m_thread(QThread::create([this, bytes] {
            const PictureBudget::Share share = PictureBudget::take(bytes, 0, QDeadlineTimer::Forever);
            m_served.store(true);
            m_letGo.acquire();
        }))
    {
        m_thread->start();
    }
    ~ShareTaker()
    {
        letGo();
        m_thread->wait();
    }
    ShareTaker(const ShareTaker&) = delete;
    ShareTaker& operator=(const ShareTaker&) = delete;

    bool served() const { return m_served.load(); }
    void letGo()
    {
        if (!std::exchange(m_lettingGo, true))
            m_letGo.release();
    }

private:
    std::atomic<bool> m_served = false;
    QSemaphore m_letGo;
    bool m_lettingGo = false;
    std::unique_ptr<QThread> m_thread;
};

int pdfPages(const QString& path)
{
    QPdfDocument document;
    return document.load(path) == QPdfDocument::Error::None ? document.pageCount() : -1;
}

// The colour at the centre of a page of a PDF, rendered small.
QColor centreOfPage(const QString& path, int page)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || page >= document.pageCount())
        return {};
    const QImage rendered = document.render(page, QSize(40, 40));
    return rendered.isNull() ? QColor() : QColor(rendered.pixel(20, 20));
}

// A PDF of objects numbered from 1 (object 1 its catalogue), with a table of where each stands. With
// packed, those objects stand in an object stream and the table is a stream too (PDF 1.5).
QByteArray pdfOf(const QList<QByteArray>& objects, const QList<int>& packed = {})
{
    QByteArray bytes(packed.isEmpty() ? "%PDF-1.4\n" : "%PDF-1.5\n");
    QList<qsizetype> offsets(objects.size() + 3, 0);
    for (qsizetype index = 0; index < objects.size(); ++index) {
        if (packed.contains(int(index + 1)))
            continue;
        offsets[index + 1] = bytes.size();
        bytes += QByteArray::number(index + 1) + " 0 obj\n" + objects.at(index) + "\nendobj\n";
    }
    if (packed.isEmpty()) {
        const qsizetype table = bytes.size();
        bytes += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype index = 1; index <= objects.size(); ++index)
            bytes += QByteArray::number(offsets.at(index)).rightJustified(10, '0') + " 00000 n \n";
        return bytes + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
            + QByteArray::number(table) + "\n%%EOF\n";
    }
    const int streamNumber = int(objects.size() + 1);
    const int tableNumber = streamNumber + 1;
    QByteArray heads;
    QByteArray bodies;
    for (const int number : packed) {
        heads += QByteArray::number(number) + ' ' + QByteArray::number(bodies.size()) + ' ';
        bodies += objects.at(number - 1) + '\n';
    }
    offsets[streamNumber] = bytes.size();
    bytes += QByteArray::number(streamNumber) + " 0 obj\n<< /Type /ObjStm /N " + QByteArray::number(packed.size())
        + " /First " + QByteArray::number(heads.size()) + " /Length " + QByteArray::number(heads.size() + bodies.size())
        + " >>\nstream\n" + heads + bodies + "\nendstream\nendobj\n";
    offsets[tableNumber] = bytes.size();
    // Entries of 1 + 4 + 2 bytes: free, in the file at an offset, or in the object stream at an index.
    QByteArray entries;
    const auto entry = [&entries](int type, quint32 field, quint16 second) {
        entries += char(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            entries += char((field >> shift) & 0xff);
        entries += char(second >> 8);
        entries += char(second & 0xff);
    };
    entry(0, 0, 65535);
    for (int number = 1; number <= tableNumber; ++number) {
        if (packed.contains(number))
            entry(2, quint32(streamNumber), quint16(packed.indexOf(number)));
        else
            entry(1, quint32(offsets.at(number)), 0);
    }
    bytes += QByteArray::number(tableNumber) + " 0 obj\n<< /Type /XRef /Size " + QByteArray::number(tableNumber + 1)
        + " /W [1 4 2] /Root 1 0 R /Length " + QByteArray::number(entries.size()) + " >>\nstream\n" + entries
        + "\nendstream\nendobj\n";
    return bytes + "startxref\n" + QByteArray::number(offsets.at(tableNumber)) + "\n%%EOF\n";
}

QByteArray pdfStream(const QByteArray& dictionary, const QByteArray& data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

QByteArray flate(const QByteArray& data)
{
    // zlib's stream without the length Qt puts in front.
    return qCompress(data).mid(4);
}

// A grey picture of side x side, as a PDF writes it in one of several ways: its dictionary plainly, with
// strings and comments holding "obj" and "stream", with its subtype and sides in objects of their own,
// those objects in an object stream, drawn through forms that name each other, or inline in the page's
// compressed content. The page is grey where the picture leaves it: a page drawn is told from an empty one.
QByteArray pdfDrawing(const QByteArray& writing, int side)
{
    const QByteArray sideText = QByteArray::number(side);
    const QByteArray pixels(side <= 1000 ? side * side : 64, '\x60');
    const QByteArray fill = "0.5 g 0 0 595 842 re f ";
    const QByteArray place = "q 595 0 0 842 0 0 cm ";
    if (writing == "inline") {
        const QByteArray content = fill + place + "BI /W " + sideText + " /H " + sideText + " /CS /G /BPC 8 /F /AHx ID "
            + pixels.toHex() + "> EI Q";
        return pdfOf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> /Contents 4 0 R >>",
            pdfStream("/Filter /FlateDecode", flate(content)) });
    }
    QByteArray image = "/Type /XObject /Subtype /Image /Width " + sideText + " /Height " + sideText;
    QList<QByteArray> extra;
    if (writing == "strings and comments")
        image = "/Type /XObject /Name (an obj) % obj stream\n /Note (stream) /Subtype /Image /Width " + sideText
            + " /Height " + sideText;
    else if (writing == "objects of their own" || writing == "object stream") {
        image = "/Type /XObject /Subtype 6 0 R /Width 7 0 R /Height 8 0 R";
        extra = { "/Image", sideText, sideText };
    }
    image += " /ColorSpace /DeviceGray /BitsPerComponent 8";
    const bool forms = writing == "forms";
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << "
            + QByteArray(forms ? "/Fm0 6 0 R" : "/Im0 4 0 R") + " >> >> /Contents 5 0 R >>",
        pdfStream(image, pixels), pdfStream("", fill + place + (forms ? "/Fm0 Do Q" : "/Im0 Do Q")) };
    if (forms) {
        // The outer form draws the inner, which names the outer again: nested, and a cycle.
        const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << ";
        objects += pdfStream(form + "/Fm1 7 0 R >> >>", "/Fm1 Do");
        objects += pdfStream(form + "/Im0 4 0 R /Fm0 6 0 R >> >>", "/Im0 Do");
    }
    objects += extra;
    return pdfOf(objects, writing == "object stream" ? QList<int> { 1, 2, 3, 7, 8 } : QList<int>());
}

// A PDF of pages drawn as pdfDrawing draws them plainly, each with a picture of the side given.
QByteArray pdfOfPages(const QList<int>& sides)
{
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>" };
    QByteArray kids;
    for (int page = 0; page < sides.size(); ++page)
        kids += QByteArray::number(3 + 3 * page) + " 0 R ";
    objects += "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(sides.size()) + " >>";
    for (int page = 0; page < sides.size(); ++page) {
        const int first = 3 + 3 * page;
        const QByteArray side = QByteArray::number(sides.at(page));
        objects += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im0 "
            + QByteArray::number(first + 1) + " 0 R >> >> /Contents " + QByteArray::number(first + 2) + " 0 R >>";
        objects += pdfStream("/Type /XObject /Subtype /Image /Width " + side + " /Height " + side
                + " /ColorSpace /DeviceGray /BitsPerComponent 8",
            QByteArray(64, '\x60'));
        objects += pdfStream("", "0.5 g 0 0 595 842 re f q 10 0 0 10 0 0 cm /Im0 Do Q");
    }
    return pdfOf(objects);
}

// The grey of a page drawn by pdfDrawing, as a PDF's page renders it.
bool isGrey(const QColor& colour)
{
    return colour.isValid() && qAbs(colour.red() - 128) <= 8 && qAbs(colour.green() - 128) <= 8;
}

// Everything written to the process's standard error while work runs.
QByteArray standardErrorOf(const std::function<void()>& work)
{
    fflush(stderr);
    QTemporaryFile caught;
    if (!caught.open())
        return "cannot catch standard error";
    const int saved = dup(2);
    dup2(caught.handle(), 2);
    work();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    caught.seek(0);
    return caught.readAll();
}

} // namespace

class TestReceiptPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void sizesJudged_data();
    void sizesJudged();
    void everyRoadAnswersAlike_data();
    void everyRoadAnswersAlike();
    void tiffPagesJudgedAsQtReadsThem_data();
    void tiffPagesJudgedAsQtReadsThem();
    void aPageNotReadIsNamedInThePrint_data();
    void aPageNotReadIsNamedInThePrint();
    void aGifJudgedAtLeastAsQtDecodesIt_data();
    void aGifJudgedAtLeastAsQtDecodesIt();
    void aDeepPictureIsHandedOnAtEightBitsAChannel_data();
    void aDeepPictureIsHandedOnAtEightBitsAChannel();
    void aPdfIsJudgedHoweverItIsWritten_data();
    void aPdfIsJudgedHoweverItIsWritten();
    void aPdfPageIsJudgedWhereItIsRead_data();
    void aPdfPageIsJudgedWhereItIsRead();
    void aPageNamingManyObjectsIsDrawn_data();
    void aPageNamingManyObjectsIsDrawn();
    void aPageWhosePicturesCannotBeReadIsRefused_data();
    void aPageWhosePicturesCannotBeReadIsRefused();
    void aMaskIsCountedAsTheEngineDecodesIt();
    void previewsWaitTheirTurn();
    void aPdfPageCountsWhatItsEngineDecodes_data();
    void aPdfPageCountsWhatItsEngineDecodes();
    void theWholeBudgetIsServedInTurn();
    void aRoadDoesNotWaitForItself();
    void readerLimitOnlyWhileAPictureIsDecoded();
    void aJpegTwoThousandScanIsGivenWhatItsDecodeTakes_data();
    void aJpegTwoThousandScanIsGivenWhatItsDecodeTakes();

private:
    QString fixture(const QString& kind, const QString& suffix);
    // The answer of each road to the file: the import's (the PDF it made, or why it refused), the
    // preview's (made, or why not), the print's (the PDF printed, and what it told).
    struct Answers
    {
        QString imported;
        QString importRefusal;
        // A preview of the picture was made; or the notice of its refusal.
        bool previewMade = false;
        bool previewNotice = false;
        QString previewRefusal;
        QString printed;
        QStringList told;
    };
    Answers everyRoad(const QString& path);

    std::unique_ptr<TestSandbox> m_sandbox;
};

void TestReceiptPicture::initTestCase()
{
    // Stored PDFs are read through the build's stand-in PDF plug-in, as the program reads them.
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
}

void TestReceiptPicture::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
}

void TestReceiptPicture::cleanup()
{
    m_sandbox.reset();
}

QString TestReceiptPicture::fixture(const QString& kind, const QString& suffix)
{
    const QString path = m_sandbox->filePath(QStringLiteral("Beleg.") + suffix);
    return writeFixture(kind, path) ? path : QString();
}

// What the header tells decides: every picture up to A3 at 600 dpi is taken, in deep colour too;
// beyond it it is refused with its size on every road, whatever the sides (no overflow near 2^31 lets
// one through; the print judges a page as it prints it). The import alone bounds what a file's pictures
// come to together: a contract of 20 pages scanned at 600 dpi is taken, more pixels or more pages than
// the import takes are refused there and nowhere else.
void TestReceiptPicture::sizesJudged_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("onImportOnly");
    QTest::newRow("JPEG, A3 at 600 dpi") << "jpeg a3"
                                         << "jpg" << QString() << false;
    QTest::newRow("PNG, A3 in 48-bit colour") << "png a3 deep"
                                              << "png" << QString() << false;
    QTest::newRow("TIFF, A3 in 16-bit grey") << "tiff a3 deep"
                                             << "tif" << QString() << false;
    QTest::newRow("TIFF, three A4 pages") << "tiff three a4"
                                          << "tif" << QString() << false;
    QTest::newRow("TIFF, 20 A4 pages") << "tiff 20 a4"
                                       << "tif" << QString() << false;
    QTest::newRow("JPEG, just beyond A3")
        << "jpeg beyond a3"
        << "jpg"
        << QStringLiteral("enthält ein Bild von 7200 × 10200 Bildpunkten; das ist zu groß (möglich sind höchstens 72 "
                          "Millionen Bildpunkte")
        << false;
    QTest::newRow("TIFF, sides near 2^31")
        << "tiff near 2^31"
        << "tif" << QStringLiteral("enthält ein Bild von 2147483647 × 2147483647 Bildpunkten; das ist zu groß")
        << false;
    QTest::newRow("SVG, sides near 2^31") << "svg near 2^31"
                                          << "svg" << QStringLiteral("Bildpunkten; das ist zu groß") << false;
    QTest::newRow("TIFF, 29 A4 pages together")
        << "tiff 29 a4"
        << "tif"
        << QStringLiteral("enthält 29 Bilder von bis zu 4961 × 7016 Bildpunkten, zusammen 1.010 Millionen "
                          "Bildpunkte; mehr als 1.000 Millionen Bildpunkte (so viele wie 28 farbige A4-Seiten mit "
                          "600 dpi) aus einer Datei kann der BelegManager nicht übernehmen. Teilen Sie die Datei in "
                          "mehrere Dateien auf oder scannen Sie mit 300 dpi")
        << true;
    QTest::newRow("TIFF, 1,001 pages")
        << "tiff 1001 pages"
        << "tif"
        << QStringLiteral("enthält 1.001 Bilder; mehr als 1.000 Seiten aus einer Datei kann der BelegManager nicht "
                          "übernehmen. Teilen Sie die Datei in mehrere Dateien auf")
        << true;
}

void TestReceiptPicture::sizesJudged()
{
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    QFETCH(QString, refusal);
    QFETCH(bool, onImportOnly);
    const QString path = fixture(kind, suffix);
    QVERIFY(!path.isEmpty());
    for (const auto road :
        { ReceiptPicture::Road::Import, ReceiptPicture::Road::Preview, ReceiptPicture::Road::Print }) {
        ReceiptPicture picture(path, road, QSize(600, 900));
        QVERIFY(picture.canRead());
        // The print judges the first page as it prints it.
        if (road == ReceiptPicture::Road::Print)
            picture.read(0);
        const QString expected = road == ReceiptPicture::Road::Import || !onImportOnly ? refusal : QString();
        QCOMPARE(picture.isRefused(), !expected.isEmpty());
        QVERIFY2(picture.refusalText().contains(expected), qPrintable(picture.refusalText()));
    }
}

// Every road that reads a receipt's file judges what it reads and tells the same reason for the same
// picture: the import refuses the file with it, the preview keeps the default picture, the print leaves
// the page empty and says why; nothing of a refused picture is decoded. What a file's pictures come to
// together is judged on the import alone, where the file enters; the preview of a long file shows its
// first page, the print prints it page for page. Small pictures of the same formats are taken.
void TestReceiptPicture::everyRoadAnswersAlike_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");
    // Why the import refuses the file; none where it takes it and makes importPages pages of it
    // (-1: the import is not tried, its time would be out of proportion here).
    QTest::addColumn<QString>("importRefusal");
    QTest::addColumn<int>("importPages");
    // Why the preview and the print refuse the picture; none where the preview shows previewColour in its
    // centre and the print prints printPages pages (-1: not printed).
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QColor>("previewColour");
    QTest::addColumn<int>("printPages");
    const auto everywhere = [](const char* name, const char* kind, const char* suffix, const QString& refusal) {
        QTest::newRow(name) << kind << suffix << refusal << 0 << refusal << QColor() << 1;
    };
    const QString sixteenThousand = QStringLiteral("enthält ein Bild von 16000 × 16000 Bildpunkten; das ist zu groß");
    everywhere("JPEG", "jpeg", "jpg", sixteenThousand);
    everywhere("PNG", "png", "png", sixteenThousand);
    everywhere("TIFF", "tiff", "tif", sixteenThousand);
    everywhere("BMP stored top-down", "bmp", "bmp", sixteenThousand);
    everywhere("BMP beyond what Qt's reader takes", "bmp beyond qt", "bmp",
        QStringLiteral("enthält ein Bild von 20000 × 20000 Bildpunkten; das ist zu groß"));
    everywhere("GIF, its screen", "gif screen", "gif",
        QStringLiteral("enthält ein Bild von 65535 × 65535 Bildpunkten; das ist zu groß"));
    everywhere("SVG", "svg", "svg", QStringLiteral("enthält ein Bild von 16383 × 16383 Bildpunkten; das ist zu groß"));
    everywhere("TIFF whose width is written twice", "tiff width twice", "tif",
        QStringLiteral("enthält ein Bild von 20000 × 6000 Bildpunkten; das ist zu groß"));
    // Qt decodes the frame cut to the screen, but decoding it takes the time of all its pixels.
    everywhere("GIF whose first frame reaches beyond its screen", "gif frame beyond screen", "gif",
        QStringLiteral("enthält ein Bild von 9000 × 9000 Bildpunkten; das ist zu groß"));
    everywhere("ICO whose directory tells another size", "ico lying", "ico",
        QStringLiteral("gibt ein Bild von 256 × 256 Bildpunkten an, enthält aber eines von 5790 × 5790 Bildpunkten. "
                       "Ein Bild, dessen Größe nicht stimmt, liest der BelegManager nicht"));
    everywhere("ICNS", "icns", "icns",
        QStringLiteral("ist im Format ICNS, das die Größe seiner Bilder erst beim Lesen nennt. Ein Bild unbekannter "
                       "Größe liest der BelegManager nicht."));
    // Nothing on any road reads it; the import says so, the preview shows none, the print leaves its page empty.
    QTest::newRow("BigTIFF whose directory tells 2^59 entries")
        << "bigtiff endless directory"
        << "tif" << QStringLiteral("ist weder ein lesbares Bild noch eine PDF-Datei") << 0 << QString() << QColor()
        << 1;
    const QColor paper = ScannedPicture::paper();
    QTest::newRow("stored PDF of 130 A4 pages") << "pdf 130"
                                                << "pdf" << QString() << 130 << QString() << paper << 130;
    // A stored PDF is copied unchanged on the import; the pages are rendered from the pictures it holds,
    // which the preview and the print judge as they judge any picture.
    // A side beyond any number the PDF library reads: the picture cannot be read, nor its page.
    QTest::newRow("stored PDF whose picture claims sides beyond 2^63")
        << "pdf picture beyond 2^63"
        << "pdf" << QString() << 1
        << QStringLiteral("ist beschädigt: welche Bilder ihre Seite 1 enthält, lässt sich nicht lesen.") << QColor()
        << 1;
    QTest::newRow("stored PDF whose picture claims sides beyond 2^31")
        << "pdf picture beyond 2^31"
        << "pdf" << QString() << 1
        << QStringLiteral("enthält ein Bild von 2147483647 × 2147483647 Bildpunkten auf Seite 1; das ist zu groß")
        << QColor() << 1;
    // The engine decodes a picture as far shrunk as the page it renders allows: a small preview or sheet
    // of a page drawn from a picture of 20000 x 20000 takes an eighth of its sides.
    QTest::newRow("stored PDF whose picture is decoded shrunk")
        << "pdf picture 20000"
        << "pdf" << QString() << 1 << QString() << QColor(Qt::white) << 1;
    QTest::newRow("stored PDF whose picture's sides stand in objects of their own")
        << "pdf picture sides in objects"
        << "pdf" << QString() << 1
        << QStringLiteral("enthält ein Bild von 100000 × 100000 Bildpunkten auf Seite 1; das ist zu groß") << QColor()
        << 1;
    QTest::newRow("stored PDF whose picture's height stands nowhere")
        << "pdf picture sides nowhere"
        << "pdf" << QString() << 1
        << QStringLiteral("enthält auf Seite 1 ein Bild, dessen Größe sich vor dem Lesen nicht feststellen lässt. Ein "
                          "Bild unbekannter Größe liest der BelegManager nicht.")
        << QColor() << 1;
    QTest::newRow("GIF of 20,000 frames")
        << "gif 20000 frames"
        << "gif"
        << QStringLiteral("enthält 20.000 Bilder; mehr als 1.000 Seiten aus einer Datei kann der BelegManager nicht "
                          "übernehmen.")
        << 0 << QString() << paper << -1;
    QTest::newRow("GIF of 200 frames of 4000 x 4000")
        << "gif 200 large frames"
        << "gif"
        << QStringLiteral("enthält 200 Bilder von bis zu 4000 × 4000 Bildpunkten, zusammen 3.200 Millionen "
                          "Bildpunkte; mehr als 1.000 Millionen Bildpunkte")
        << 0 << QString() << paper << -1;
    QTest::newRow("TIFF of 1,000 pages") << "tiff 1000 pages"
                                         << "tif" << QString() << -1 << QString() << QColor(128, 128, 128) << -1;
    const QColor grey(128, 128, 128);
    QTest::newRow("TIFF whose directories lead back into their chain")
        << "tiff chain looping back"
        << "tif" << QString() << 3 << QString() << grey << 3;
    QTest::newRow("GIF, small") << "gif small"
                                << "gif" << QString() << 3 << QString() << paper << 3;
    QTest::newRow("SVG, small") << "svg small"
                                << "svg" << QString() << 1 << QString() << paper << 1;
}

void TestReceiptPicture::everyRoadAnswersAlike()
{
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    QFETCH(QString, importRefusal);
    QFETCH(int, importPages);
    QFETCH(QString, refusal);
    QFETCH(QColor, previewColour);
    QFETCH(int, printPages);
    const QString path = fixture(kind, suffix);
    QVERIFY(!path.isEmpty());
    const QString named = QStringLiteral("Die Datei \"Beleg.%1\" ").arg(suffix);
    // What a file that gives no picture is told with, where no refusal tells why.
    const QString unreadable = ReceiptPicture::unreadableText(QFileInfo(path).fileName());

    if (!importRefusal.isEmpty() || importPages >= 0) {
        PdfConverter converter;
        const QString pdf = converter.makePdf({ path }, m_sandbox->filePath(QStringLiteral("import.pdf")));
        if (importRefusal.isEmpty()) {
            QCOMPARE(pdfPages(pdf), importPages);
        } else {
            QVERIFY(pdf.isEmpty());
            QVERIFY2(converter.failureText().contains(named + importRefusal), qPrintable(converter.failureText()));
            QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("import.pdf"))));
        }
    }

    const QString preview = m_sandbox->filePath(QStringLiteral("preview.png"));
    PreviewGeneratorImage generator(
        QStringLiteral("{1}"), DcPreviewManager::PreviewLarge, QSize(60, 90), path, preview);
    QVERIFY(generator.generate());
    if (previewColour.isValid()) {
        // Drawn at the size it is shown: the picture fills the preview's width.
        const QImage shown(preview);
        QCOMPARE(shown.size(), QSize(60, 90));
        QCOMPARE(QColor(shown.pixel(30, 45)), previewColour);
    } else {
        const ReceiptPicture shown(path, ReceiptPicture::Road::Preview, QSize(60, 90));
        QVERIFY2(refusal.isEmpty() ? !shown.isRefused() : shown.refusalText().startsWith(named + refusal),
            qPrintable(shown.refusalText()));
        // A refused picture is previewed as the notice that tells why; one that cannot be read, as the
        // notice that says so.
        QVERIFY(QFileInfo::exists(preview));
        QCOMPARE(QImage(preview).convertToFormat(QImage::Format_ARGB32),
            PreviewGeneratorImage::composeNotice(shown.isRefused() ? shown.refusalText() : unreadable, QSize(60, 90))
                .convertToFormat(QImage::Format_ARGB32));
    }

    if (printPages < 0)
        return;
    // Small sheets: 130 pages are printed in a few seconds even in the sanitizer's build.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setResolution(36);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_sandbox->filePath(QStringLiteral("druck.pdf")));
    QStringList told;
    {
        ImagePrinter job(&printer);
        QVERIFY(job.printFile(path, true, false));
        told = job.refusedPictures();
    }
    QCOMPARE(pdfPages(m_sandbox->filePath(QStringLiteral("druck.pdf"))), printPages);
    if (refusal.isEmpty() && !previewColour.isValid()) {
        QCOMPARE(told, QStringList { unreadable });
    } else if (refusal.isEmpty()) {
        QCOMPARE(told, QStringList());
        // The last page printed as the first: each page judged and read as it is printed.
        const QColor centre = centreOfPage(m_sandbox->filePath(QStringLiteral("druck.pdf")), printPages - 1);
        QVERIFY2(!previewColour.isValid()
                || (qAbs(centre.red() - previewColour.red()) <= 6 && qAbs(centre.green() - previewColour.green()) <= 6
                    && qAbs(centre.blue() - previewColour.blue()) <= 6),
            qPrintable(centre.name()));
    } else {
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(named + refusal), qPrintable(told.first()));
    }
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

// A TIFF's pages are judged as libtiff reads them, which Qt's TIFF plug-in decodes with: as many as the
// plug-in can jump to, each at the size it decodes it at.
void TestReceiptPicture::tiffPagesJudgedAsQtReadsThem_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QSize>("firstSize");
    // The page from which on the chain of pages cannot be read; 0 where it ends where the file says.
    QTest::addColumn<int>("unreadable");
    QTest::newRow("three A4 pages") << "tiff three a4" << 3 << ScannedPicture::a4At600Dpi() << 0;
    QTest::newRow("width written twice") << "tiff width twice" << 1 << QSize(20000, 6000) << 0;
    QTest::newRow("second page unreadable") << "tiff second page unreadable" << 1 << QSize(4, 4) << 2;
    QTest::newRow("chain looping back") << "tiff chain looping back" << 3 << QSize(4, 4) << 0;
    // Its directory is read; its data, beyond the file's end, is not (the roads find that out).
    QTest::newRow("second page's strip beyond the end") << "tiff strip beyond end" << 2 << QSize(4, 4) << 0;
    QTest::newRow("file ending in the second page's directory") << "tiff cut in directory" << 1 << QSize(4, 4) << 2;
}

void TestReceiptPicture::tiffPagesJudgedAsQtReadsThem()
{
    QFETCH(QString, kind);
    QFETCH(int, pages);
    QFETCH(QSize, firstSize);
    QFETCH(int, unreadable);
    const QString path = fixture(kind, QStringLiteral("tif"));
    QVERIFY(!path.isEmpty());
    // What libtiff says of a damaged file does not reach the terminal, neither while it is judged nor
    // while Qt's reader counts and decodes its pages.
    std::fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    QVERIFY(savedError != -1);
    const QString errorPath = m_sandbox->filePath(QStringLiteral("stderr.txt"));
    const int captured = open(QFile::encodeName(errorPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(captured != -1);
    dup2(captured, STDERR_FILENO);
    close(captured);
    const PictureHeader header(path, PictureHeader::Scope::All);
    QImageReader reader(path);
    const int counted = reader.imageCount();
    QList<QSize> sizes;
    for (int page = 0; page < pages; ++page)
        sizes.append(reader.jumpToImage(page) ? reader.size() : QSize());
    // Decoded as the roads decode them, one reader a page.
    for (int page = 0; page <= pages; ++page) {
        QImageReader decoding(path);
        decoding.jumpToImage(page);
        decoding.read();
    }
    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    QCOMPARE(QFileInfo(errorPath).size(), 0);
    QVERIFY(header.canRead());
    QCOMPARE(header.count(), pages);
    QCOMPARE(header.unreadablePage(), unreadable);
    QCOMPARE(header.size(0), firstSize);
    QCOMPARE(counted, pages);
    for (int page = 0; page < pages; ++page)
        QCOMPARE(header.size(page), sizes.at(page));
}

// A TIFF whose second page cannot be read prints its first page and names the second: one whose data
// cannot be read leaves its sheet empty, and a page after it is printed; from one whose directory
// cannot be read on, the file has no more pages to print, and none of them gets a sheet. A print of the first page
// alone names the second only where the pages the file can give end with the first.
void TestReceiptPicture::aPageNotReadIsNamedInThePrint_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("sheets");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("blankSheet");
    const QString ending = QStringLiteral("Ab Seite 2 lässt sich die Datei \"Beleg.tif\" nicht lesen; diese und alle "
                                          "weiteren Seiten werden nicht gedruckt.");
    QTest::newRow("second page's strip beyond the end")
        << "tiff strip beyond end" << 2
        << QStringLiteral("Die Seite 2 der Datei \"Beleg.tif\" lässt sich nicht als Bild lesen; sie bleibt leer.")
        << true;
    QTest::newRow("second page's strip beyond the end, a third after it")
        << "tiff strip beyond end, third after" << 3
        << QStringLiteral("Die Seite 2 der Datei \"Beleg.tif\" lässt sich nicht als Bild lesen; sie bleibt leer.")
        << true;
    QTest::newRow("file ending in the second page's directory") << "tiff cut in directory" << 1 << ending << false;
    QTest::newRow("second page without strips, a third after it")
        << "tiff second page unreadable" << 1 << ending << false;
}

void TestReceiptPicture::aPageNotReadIsNamedInThePrint()
{
    QFETCH(QString, kind);
    QFETCH(int, sheets);
    QFETCH(QString, told);
    QFETCH(bool, blankSheet);
    const QString path = fixture(kind, QStringLiteral("tif"));
    QVERIFY(!path.isEmpty());
    const QString printed = m_sandbox->filePath(QStringLiteral("druck.pdf"));
    const auto print = [&path, &printed](bool firstPageOnly) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setResolution(36);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        if (firstPageOnly) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(1, 1);
        }
        ImagePrinter job(&printer);
        job.printFile(path, true, firstPageOnly);
        return job.refusals();
    };
    const QList<ReceiptPicture::Refusal> refusals = print(false);
    QCOMPARE(pdfPages(printed), sheets);
    QVERIFY2(isGrey(centreOfPage(printed, 0)), qPrintable(centreOfPage(printed, 0).name()));
    if (sheets > 2)
        QVERIFY2(isGrey(centreOfPage(printed, 2)), qPrintable(centreOfPage(printed, 2).name()));
    QCOMPARE(refusals.size(), 1);
    QCOMPARE(refusals.first().text, told);
    QCOMPARE(refusals.first().page, 2);
    QCOMPARE(refusals.first().blankSheet, blankSheet);

    const QList<ReceiptPicture::Refusal> firstPage = print(true);
    QCOMPARE(firstPage.size(), blankSheet ? 0 : 1);
    QVERIFY(firstPage.isEmpty() || firstPage.first().text == told);
    QCOMPARE(pdfPages(printed), 1);
    QVERIFY(isGrey(centreOfPage(printed, 0)));
}

// Qt decodes a GIF's frames onto its logical screen, cutting a frame that reaches beyond it; where the
// screen tells no side, onto the first frame's reach. What it decodes is judged, and held while it is.
void TestReceiptPicture::aGifJudgedAtLeastAsQtDecodesIt_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QSize>("decoded");
    QTest::newRow("frame beyond the screen") << QSize(100, 100) << QRect(0, 0, 3000, 2000) << QSize(100, 100);
    QTest::newRow("frame beyond the screen's height") << QSize(4000, 100) << QRect(0, 0, 300, 2000) << QSize(4000, 100);
    QTest::newRow("screen of no size") << QSize(0, 0) << QRect(10, 20, 300, 200) << QSize(310, 220);
}

void TestReceiptPicture::aGifJudgedAtLeastAsQtDecodesIt()
{
    QFETCH(QSize, screen);
    QFETCH(QRect, frame);
    QFETCH(QSize, decoded);
    const QString path = m_sandbox->filePath(QStringLiteral("Beleg.gif"));
    QVERIFY(ScannedPicture::writeGif(path, screen, 1, frame));
    QCOMPARE(QImageReader(path).read().size(), decoded);
    const QSize judged = PictureHeader(path, PictureHeader::Scope::All).size(0);
    QVERIFY2(judged.width() >= decoded.width() && judged.height() >= decoded.height(),
        qPrintable(QStringLiteral("%1 x %2").arg(judged.width()).arg(judged.height())));
    ReceiptPicture picture(path, ReceiptPicture::Road::Import);
    QCOMPARE(picture.read(0).size(), decoded);
    QVERIFY(PictureBudget::bytesInUse() >= PictureHeader::bytesNeeded(decoded, QImage::Format_ARGB32));
}

// A picture of 16 bits a channel with alpha (Qt decodes it at 64 bits a pixel) reaches every road at 8
// bits a channel, in the form the road draws without another copy: the PDF engine's ARGB32 on the import,
// the premultiplied form smooth scaling works in on the others.
void TestReceiptPicture::aDeepPictureIsHandedOnAtEightBitsAChannel_data()
{
    QTest::addColumn<int>("road");
    QTest::addColumn<int>("format");
    QTest::newRow("import") << int(ReceiptPicture::Road::Import) << int(QImage::Format_ARGB32);
    QTest::newRow("preview") << int(ReceiptPicture::Road::Preview) << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("print") << int(ReceiptPicture::Road::Print) << int(QImage::Format_ARGB32_Premultiplied);
}

void TestReceiptPicture::aDeepPictureIsHandedOnAtEightBitsAChannel()
{
    QFETCH(int, road);
    QFETCH(int, format);
    const QString path = m_sandbox->filePath(QStringLiteral("Beleg.png"));
    QVERIFY(ScannedPicture::writeDeepGreyPngWithAlpha(path, QSize(64, 48)));
    QCOMPARE(QImageReader(path).read().depth(), 64);
    ReceiptPicture picture(path, ReceiptPicture::Road(road), QSize(600, 900));
    const QImage image = picture.read(0);
    QCOMPARE(image.size(), QSize(64, 48));
    QCOMPARE(int(image.format()), format);
    QCOMPARE(image.pixel(63, 47), qRgba(128, 128, 128, 255));
}

TestReceiptPicture::Answers TestReceiptPicture::everyRoad(const QString& path)
{
    Answers answers;
    PdfConverter converter;
    answers.imported = converter.makePdf({ path }, m_sandbox->filePath(QStringLiteral("import.pdf")));
    answers.importRefusal = converter.failureText();
    QFile::remove(m_sandbox->filePath(QStringLiteral("preview.png")));
    PreviewGeneratorImage generator(QStringLiteral("{1}"), DcPreviewManager::PreviewLarge, QSize(60, 90), path,
        m_sandbox->filePath(QStringLiteral("preview.png")));
    generator.generate();
    answers.previewRefusal = ReceiptPicture(path, ReceiptPicture::Road::Preview, QSize(60, 90)).refusalText();
    const QImage preview(m_sandbox->filePath(QStringLiteral("preview.png")));
    answers.previewNotice = !preview.isNull() && !answers.previewRefusal.isEmpty()
        && preview.convertToFormat(QImage::Format_ARGB32)
            == PreviewGeneratorImage::composeNotice(answers.previewRefusal, QSize(60, 90))
                   .convertToFormat(QImage::Format_ARGB32);
    answers.previewMade = !preview.isNull() && !answers.previewNotice;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setResolution(36);
    printer.setOutputFormat(QPrinter::PdfFormat);
    answers.printed = m_sandbox->filePath(QStringLiteral("druck.pdf"));
    printer.setOutputFileName(answers.printed);
    ImagePrinter job(&printer);
    job.printFile(path, true, false);
    answers.told = job.refusedPictures();
    return answers;
}

// The pictures of a PDF are read by the PDF library, as the engine that renders the pages reads them:
// the same picture gets the same answer on every road however the file writes it. A large one is
// refused (the import renders a ".PDF" in capitals), a small one taken.
void TestReceiptPicture::aPdfIsJudgedHoweverItIsWritten_data()
{
    QTest::addColumn<QByteArray>("writing");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("refusal");
    for (const char* writing :
        { "plainly", "strings and comments", "objects of their own", "object stream", "forms", "inline" }) {
        QTest::addRow("%s, 200 x 200", writing) << QByteArray(writing) << 200 << QString();
        QTest::addRow("%s, 100000 x 100000", writing)
            << QByteArray(writing) << 100000
            << QStringLiteral("enthält ein Bild von 100000 × 100000 Bildpunkten auf Seite 1; das ist zu groß");
    }
}

void TestReceiptPicture::aPdfIsJudgedHoweverItIsWritten()
{
    QFETCH(QByteArray, writing);
    QFETCH(int, side);
    QFETCH(QString, refusal);
    const QString path = m_sandbox->filePath(QStringLiteral("Beleg.PDF"));
    QVERIFY(writeBytes(path, pdfDrawing(writing, side)));
    const Answers answers = everyRoad(path);
    const QString named = QStringLiteral("Die Datei \"Beleg.PDF\" ");
    if (refusal.isEmpty()) {
        QCOMPARE(answers.importRefusal, QString());
        QCOMPARE(pdfPages(answers.imported), 1);
        QVERIFY2(answers.previewMade, qPrintable(answers.previewRefusal));
        QCOMPARE(answers.told, QStringList());
    } else {
        QVERIFY(answers.imported.isEmpty());
        QVERIFY2(answers.importRefusal.contains(named + refusal), qPrintable(answers.importRefusal));
        QVERIFY(answers.previewNotice);
        QVERIFY2(answers.previewRefusal.startsWith(named + refusal), qPrintable(answers.previewRefusal));
        QCOMPARE(answers.told.size(), 1);
        QVERIFY2(answers.told.first().startsWith(named + refusal), qPrintable(answers.told.first()));
    }
    QCOMPARE(pdfPages(answers.printed), 1);
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

// Each road judges the pages it reads: a page drawn from a picture beyond the bound leaves the preview
// of the first page as it is and only its own sheet empty, told once; the import, which renders every
// page, refuses the file. Both name the page, and the picture's size.
void TestReceiptPicture::aPdfPageIsJudgedWhereItIsRead_data()
{
    QTest::addColumn<QList<int>>("sides");
    QTest::newRow("the second of two pages") << QList<int> { 200, 100000 };
    QTest::newRow("the second of three pages") << QList<int> { 200, 100000, 200 };
}

void TestReceiptPicture::aPdfPageIsJudgedWhereItIsRead()
{
    QFETCH(QList<int>, sides);
    const QString path = m_sandbox->filePath(QStringLiteral("Beleg.PDF"));
    QVERIFY(writeBytes(path, pdfOfPages(sides)));
    const Answers answers = everyRoad(path);
    const QString refusal = QStringLiteral(
        "Die Datei \"Beleg.PDF\" enthält ein Bild von 100000 × 100000 Bildpunkten auf Seite 2; das ist zu groß");
    QVERIFY2(answers.importRefusal.contains(refusal), qPrintable(answers.importRefusal));
    QVERIFY2(answers.previewMade, qPrintable(answers.previewRefusal));
    QVERIFY(isGrey(QImage(m_sandbox->filePath(QStringLiteral("preview.png"))).pixelColor(30, 45)));
    QCOMPARE(pdfPages(answers.printed), sides.size());
    QCOMPARE(answers.told.size(), 1);
    QVERIFY2(answers.told.first().startsWith(refusal) && !answers.told.first().contains(QStringLiteral("betrifft")),
        qPrintable(answers.told.first()));
    for (int page = 0; page < sides.size(); ++page) {
        const QColor centre = centreOfPage(answers.printed, page);
        QVERIFY2(isGrey(centre) == (sides.at(page) == 200),
            qPrintable(QStringLiteral("%1: %2").arg(page).arg(centre.name())));
    }
}

// A PDF whose pages each draw one form, which names formPictures pictures, and name as many pictures of
// their own as ownPictures says.
QByteArray pdfOfNamingPages(const QList<int>& ownPictures, int formPictures)
{
    const int pages = int(ownPictures.size());
    const int content = 3 + pages;
    const int form = content + 1;
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>" };
    QByteArray kids;
    for (int page = 0; page < pages; ++page)
        kids += QByteArray::number(3 + page) + " 0 R ";
    objects += "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    int picture = form + 1;
    const auto names = [&picture](int count) {
        QByteArray named;
        for (int index = 0; index < count; ++index)
            named += "/Im" + QByteArray::number(index) + ' ' + QByteArray::number(picture++) + " 0 R ";
        return named;
    };
    const QByteArray formNames = names(formPictures);
    for (const int own : ownPictures) {
        objects += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << " + names(own)
            + "/X " + QByteArray::number(form) + " 0 R >> >> /Contents " + QByteArray::number(content) + " 0 R >>";
    }
    objects += pdfStream("", "0.5 g 0 0 595 842 re f /X Do");
    objects += pdfStream(
        "/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /XObject << " + formNames + ">> >>",
        "q 10 0 0 10 0 0 cm /Im0 Do Q");
    while (objects.size() < picture - 1) {
        objects += pdfStream(
            "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
            QByteArray(4, '\x60'));
    }
    return pdfOf(objects);
}

// A page naming more than 10,000 objects, counted each time they are named, is no longer refused for
// it: the reading ahead of the engine stops at its own bound and the engine draws the page within its
// bounds. Both pages are drawn on every road, whatever other pages read of the form before.
void TestReceiptPicture::aPageNamingManyObjectsIsDrawn_data()
{
    QTest::addColumn<QList<int>>("ownPictures");
    // The form's 5,000 pictures bring the page with 6,000 of its own beyond the reading's bound.
    QTest::newRow("the first page, inside the form both draw") << QList<int> { 6000, 0 };
    QTest::newRow("the second page, the form read before") << QList<int> { 0, 6000 };
}

void TestReceiptPicture::aPageNamingManyObjectsIsDrawn()
{
    QFETCH(QList<int>, ownPictures);
    const QString path = m_sandbox->filePath(QStringLiteral("Beleg.PDF"));
    QVERIFY(writeBytes(path, pdfOfNamingPages(ownPictures, 5000)));
    const Answers answers = everyRoad(path);
    QCOMPARE(answers.importRefusal, QString());
    QCOMPARE(pdfPages(answers.imported), 2);
    QVERIFY2(answers.previewMade, qPrintable(answers.previewRefusal));
    QCOMPARE(pdfPages(answers.printed), 2);
    QCOMPARE(answers.told, QStringList());
    for (int page = 0; page < 2; ++page) {
        const QColor centre = centreOfPage(answers.printed, page);
        QVERIFY2(isGrey(centre), qPrintable(QStringLiteral("%1: %2").arg(page).arg(centre.name())));
    }
}

// A page whose pictures the library cannot read is refused on every road and told; nothing of the
// damage reaches the terminal. (A page whose content is beyond what is read ahead is left to the
// engine's bounds: aLyingPdfEndsOnEveryRoad of the bound's test.)
void TestReceiptPicture::aPageWhosePicturesCannotBeReadIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal");
    const auto page = [](const QByteArray& content, const QByteArray& image = "/Width 200 /Height 200") {
        return pdfOf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im0 4 0 R >> >> "
            "/Contents 5 0 R >>",
            pdfStream("/Type /XObject /Subtype /Image " + image + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                QByteArray(64, '\x60')),
            content });
    };
    QTest::newRow("content that does not inflate")
        << page(pdfStream("/Filter /FlateDecode", QByteArray(300, 'x')))
        << QStringLiteral("Die Datei \"Beleg.PDF\" ist beschädigt: welche Bilder ihre Seite 1 enthält, lässt sich "
                          "nicht lesen.");
    QTest::newRow("a side that is no number")
        << page(pdfStream("", "/Im0 Do"), "/Width /Wide /Height 200")
        << QStringLiteral("Die Datei \"Beleg.PDF\" enthält auf Seite 1 ein Bild, dessen Größe sich vor dem Lesen nicht "
                          "feststellen lässt.");
}

namespace {
QStringList* caughtWarnings = nullptr;
}

void TestReceiptPicture::aPageWhosePicturesCannotBeReadIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    const QString path = m_sandbox->filePath(QStringLiteral("Beleg.PDF"));
    QVERIFY(writeBytes(path, bytes));
    QStringList warnings;
    caughtWarnings = &warnings;
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
              if (type != QtDebugMsg && type != QtInfoMsg)
                  caughtWarnings->append(text);
          });
    Answers answers;
    const QByteArray terminal = standardErrorOf([&] { answers = everyRoad(path); });
    qInstallMessageHandler(previous);
    QCOMPARE(QString::fromLocal8Bit(terminal), QString());
    QCOMPARE(warnings, QStringList());
    QVERIFY(answers.imported.isEmpty());
    QVERIFY2(answers.importRefusal.contains(refusal), qPrintable(answers.importRefusal));
    QVERIFY(answers.previewNotice);
    QVERIFY2(answers.previewRefusal.startsWith(refusal), qPrintable(answers.previewRefusal));
    QCOMPARE(pdfPages(answers.printed), 1);
    QCOMPARE(answers.told.size(), 1);
    QVERIFY2(answers.told.first().startsWith(refusal), qPrintable(answers.told.first()));
}

// The engine decodes a masked picture's mask whole, at 8 bits a pixel, and the picture itself shrunk as
// far as it is drawn: a masked picture of 12000 x 12000 takes about 140 MiB to preview or import, and is
// taken; one of 40000 x 40000 would take 1.5 GiB for its mask, and is refused. Judged, not rendered.
void TestReceiptPicture::aMaskIsCountedAsTheEngineDecodesIt()
{
    const QString path = m_sandbox->filePath(QStringLiteral("Beleg.PDF"));
    for (const int side : { 12000, 40000 }) {
        const QByteArray sides = "/Width " + QByteArray::number(side) + " /Height " + QByteArray::number(side);
        QVERIFY(writeBytes(path,
            pdfOf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im0 4 0 R >> >> "
                "/Contents 5 0 R >>",
                pdfStream("/Type /XObject /Subtype /Image " + sides
                        + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R",
                    QByteArray(64, '\x60')),
                pdfStream("", "q 595 0 0 842 0 0 cm /Im0 Do Q"),
                pdfStream("/Type /XObject /Subtype /Image " + sides + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                    QByteArray(64, '\x60')) })));
        for (const auto road : { ReceiptPicture::Road::Preview, ReceiptPicture::Road::Import }) {
            const ReceiptPicture picture(path, road, QSize(600, 900));
            QCOMPARE(picture.isRefused(), side == 40000);
            QVERIFY2(picture.refusalText().isEmpty()
                    || picture.refusalText().contains(QStringLiteral("enthält ein Bild von 40000 × 40000 Bildpunkten")),
                qPrintable(picture.refusalText()));
        }
    }
}

// Previews made at the same time share the budget: one that does not fit waits until the memory is
// given back, then is made.
void TestReceiptPicture::previewsWaitTheirTurn()
{
    const QString path = fixture(QStringLiteral("gif small"), QStringLiteral("gif"));
    QVERIFY(!path.isEmpty());
    const QString preview = m_sandbox->filePath(QStringLiteral("preview.png"));
    auto* generator = new PreviewGeneratorImage(
        QStringLiteral("{1}"), DcPreviewManager::PreviewLarge, QSize(60, 90), path, preview);
    QSignalSpy made(generator, &PreviewGenerator::previewGenerated);
    QThreadPool pool;
    {
        PictureBudget::Share everything = PictureBudget::take(PictureBudget::totalBytes, 0, QDeadlineTimer::Forever);
        pool.start(generator);
        QTRY_COMPARE(PictureBudget::waitingCount(), 1);
        QVERIFY(!QFileInfo::exists(preview));
        QCOMPARE(made.count(), 0);
    }
    QVERIFY(pool.waitForDone(Patience::untilItComes()));
    QCOMPARE(made.count(), 1);
    QVERIFY(QFileInfo::exists(preview));
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

// A stored PDF's page is rendered by the PDF engine, which decodes the picture the page is drawn from
// beside the page: at no less than an eighth of its sides (a JPEG's decoder shrinks no further),
// however small the page is rendered. While a road holds the page its share counts that, but not the
// whole picture, which the engine does not hold for a page rendered that small.
void TestReceiptPicture::aPdfPageCountsWhatItsEngineDecodes_data()
{
    QTest::addColumn<int>("road");
    QTest::addColumn<QSize>("drawnSize");
    QTest::newRow("preview") << int(ReceiptPicture::Road::Preview) << QSize(60, 90);
    // A sheet of A4 at 36 dpi.
    QTest::newRow("print") << int(ReceiptPicture::Road::Print) << QSize(298, 421);
}

void TestReceiptPicture::aPdfPageCountsWhatItsEngineDecodes()
{
    QFETCH(int, road);
    QFETCH(QSize, drawnSize);
    const QString path = m_sandbox->filePath(QStringLiteral("Beleg.pdf"));
    QVERIFY(ScannedPicture::writePdfWithPicture(path, "8000", "8000"));
    ReceiptPicture picture(path, ReceiptPicture::Road(road), drawnSize);
    QVERIFY2(!picture.isRefused(), qPrintable(picture.refusalText()));
    picture.read(0);
    QVERIFY(!picture.isRefused());
    const qint64 held = PictureBudget::bytesInUse();
    QVERIFY2(held >= PictureHeader::bytesNeeded(QSize(1000, 1000), QImage::Format_ARGB32),
        qPrintable(QString::number(held)));
    QVERIFY2(
        held < PictureHeader::bytesNeeded(QSize(8000, 8000), QImage::Format_ARGB32), qPrintable(QString::number(held)));
}

// A road that needs the whole budget (an import of an A3 scan) is served while previews keep asking
// for small shares: those asked for later wait behind it, though they would fit beside the share held.
void TestReceiptPicture::theWholeBudgetIsServedInTurn()
{
    const qint64 small = PictureBudget::totalBytes / 8;
    // Declared before the share held here, so that they are let go after it is given back.
    std::unique_ptr<ShareTaker> import;
    std::vector<std::unique_ptr<ShareTaker>> previews;
    PictureBudget::Share held = PictureBudget::take(small, 0, QDeadlineTimer::Forever);
    import = std::make_unique<ShareTaker>(PictureBudget::totalBytes);
    QTRY_COMPARE_WITH_TIMEOUT(PictureBudget::waitingCount(), 1, Patience::untilItComes());
    for (int asked = 1; asked <= 3; ++asked) {
        previews.push_back(std::make_unique<ShareTaker>(small));
        const ShareTaker& preview = *previews.back();
        QTRY_VERIFY_WITH_TIMEOUT(
            preview.served() || PictureBudget::waitingCount() == 1 + asked, Patience::untilItComes());
        QVERIFY2(!preview.served(), "a share asked for later passed the whole budget's");
    }
    held = PictureBudget::Share();
    QTRY_VERIFY_WITH_TIMEOUT(import->served(), Patience::untilItComes());
    QCOMPARE(PictureBudget::bytesInUse(), PictureBudget::totalBytes);
    QCOMPARE(PictureBudget::waitingCount(), 3);
    import->letGo();
    for (const auto& preview : previews)
        QTRY_VERIFY_WITH_TIMEOUT(preview->served(), Patience::untilItComes());
    QCOMPARE(PictureBudget::waitingCount(), 0);
    QCOMPARE(PictureBudget::bytesInUse(), 3 * small);
}

// A road that lets events run while it holds a share (the import draws its pages so) and is asked for
// another picture on the same thread meanwhile takes it at once instead of waiting for itself, even
// where another road waits for its turn: that one waits for the share this thread holds.
void TestReceiptPicture::aRoadDoesNotWaitForItself()
{
    const QString path = fixture(QStringLiteral("gif small"), QStringLiteral("gif"));
    QVERIFY(!path.isEmpty());
    std::unique_ptr<ShareTaker> waiting;
    PictureBudget::Share everything = PictureBudget::take(PictureBudget::totalBytes, 0, QDeadlineTimer::Forever);
    waiting = std::make_unique<ShareTaker>(PictureBudget::totalBytes / 8);
    QTRY_COMPARE_WITH_TIMEOUT(PictureBudget::waitingCount(), 1, Patience::untilItComes());
    {
        ReceiptPicture picture(path, ReceiptPicture::Road::Print, QSize(600, 900));
        QCOMPARE(picture.read(0).size(), QSize(300, 200));
        QVERIFY(PictureBudget::bytesInUse() > PictureBudget::totalBytes);
        QCOMPARE(PictureBudget::waitingCount(), 1);
    }
    everything = PictureBudget::Share();
    QTRY_VERIFY_WITH_TIMEOUT(waiting->served(), Patience::untilItComes());
}

// Qt's image reader takes more than its default only while a receipt's picture is decoded: afterwards
// a picture beyond the default is refused again.
void TestReceiptPicture::readerLimitOnlyWhileAPictureIsDecoded()
{
    const int ordinary = QImageReader::allocationLimit();
    QCOMPARE(ordinary, PictureBudget::defaultReaderMegabytes());
    // 6000 x 6000 at 32 bits: 137 MiB, beyond the default of 128 MiB.
    const QString path = m_sandbox->filePath(QStringLiteral("Beleg.gif"));
    QVERIFY(ScannedPicture::writeGif(path, QSize(6000, 6000), 1));
    {
        ReceiptPicture picture(path, ReceiptPicture::Road::Import);
        const QImage image = picture.read(0);
        QCOMPARE(image.size(), QSize(6000, 6000));
        QVERIFY(QImageReader::allocationLimit() > ordinary);
    }
    QCOMPARE(QImageReader::allocationLimit(), ordinary);
    QVERIFY(QImage(path).isNull());
}

void TestReceiptPicture::aJpegTwoThousandScanIsGivenWhatItsDecodeTakes_data()
{
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QByteArray>("mediaBox");
    QTest::addColumn<QByteArray>("sides");
    QTest::addColumn<bool>("drawn");
    // A page scanned in colour at 600 dpi (a grey gradient with a dark bar over the upper third, from
    // x 16 % to 80 % of the page), written by opj_compress: the engine decodes it whole, about 4 bytes a
    // sample, far more than a page of its size is given by default. A4 fits the picture budget, A3 not.
    QTest::newRow("A4") << "scan-a4-600dpi.jp2" << QByteArray("0 0 595 842") << QByteArray("/Width 4961 /Height 7016")
                        << true;
    QTest::newRow("A3") << "scan-a3-600dpi.jp2" << QByteArray("0 0 842 1191") << QByteArray("/Width 7016 /Height 9921")
                        << false;
}

// The page is given the memory its picture takes decoded, as the helper reads it from the codestream,
// and is drawn; one that needs more than the picture budget can give is refused and told, never drawn
// white.
void TestReceiptPicture::aJpegTwoThousandScanIsGivenWhatItsDecodeTakes()
{
    QFETCH(QString, scan);
    QFETCH(QByteArray, mediaBox);
    QFETCH(QByteArray, sides);
    QFETCH(bool, drawn);
    QFile source(SourceTree::root() + QStringLiteral("/receipts/tests/data/") + scan);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray codestream = source.readAll();
    const QList<QByteArray> box = mediaBox.split(' ');
    const QString path = m_sandbox->filePath(QStringLiteral("Scan.PDF"));
    QVERIFY(writeBytes(path,
        pdfOf({ "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox
                + "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>",
            pdfStream(
                "/Type /XObject /Subtype /Image " + sides + " /BitsPerComponent 8 /Filter /JPXDecode", codestream),
            pdfStream("", "q " + box.at(2) + " 0 0 " + box.at(3) + " 0 0 cm /Im0 Do Q") })));
    for (const auto road : { ReceiptPicture::Road::Preview, ReceiptPicture::Road::Import }) {
        ReceiptPicture picture(path, road, road == ReceiptPicture::Road::Preview ? QSize(300, 424) : QSize());
        const QImage page = picture.read(0);
        if (!drawn) {
            QVERIFY(page.isNull());
            QVERIFY(picture.isBeyondBound());
            QVERIFY2(picture.refusalText().startsWith(QStringLiteral("Die Seite 1 der Datei \"Scan.PDF\"")),
                qPrintable(picture.refusalText()));
            continue;
        }
        QVERIFY2(!page.isNull(), qPrintable(picture.refusalText()));
        // The bar, dark, and the gradient's light grey below it.
        QVERIFY2(qGray(page.pixel(page.width() / 2, page.height() * 17 / 100)) < 80,
            qPrintable(QString::number(qGray(page.pixel(page.width() / 2, page.height() * 17 / 100)))));
        const int paper = qGray(page.pixel(page.width() / 2, page.height() / 2));
        QVERIFY2(paper > 200 && paper < 250, qPrintable(QString::number(paper)));
    }
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

QTEST_MAIN(TestReceiptPicture)
#include "tst_receiptpicture.moc"
