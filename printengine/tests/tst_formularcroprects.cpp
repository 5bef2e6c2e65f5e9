// ctest-labels: widget
#include "formularcroprects.h"

#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Crop rectangles of form pictures, PDF pictures and the content box.
class TestFormularCropRects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keysAndFallbacks_data();
    void keysAndFallbacks();
    void overrideAndRoundTrip();
    void pdfPixmaps();
    void contentBox();
    void computedCropRect();
    void exportDoesNothing();

private:
    // An A4 page of white with a black rectangle, one unit per point.
    QString writePdf(const QRect& black);

    QTemporaryDir m_directory;
    // Set once in initTestCase. Tests that read PDF fail with a message when it is false; they are
    // not skipped.
    bool m_hasPdf = false;
};

void TestFormularCropRects::initTestCase()
{
    QVERIFY(m_directory.isValid());
#ifdef FINORA_PLUGIN_DIR
    // The plug-in directory has to be known before the formats are queried, or a PDF plug-in found
    // only there would not be counted.
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
#endif
    m_hasPdf = QImageReader::supportedImageFormats().contains("pdf");
}

// The file name depends only on the left edge of the rectangle, so calls with the same x write to
// the same file. All calls here use x = 100.
QString TestFormularCropRects::writePdf(const QRect& black)
{
    const QString path = m_directory.filePath(QStringLiteral("form%1.pdf").arg(black.x()));
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the origin is the corner of the page, and at 72 dots per inch one unit is
    // one point, so the rectangle keeps its numbers in the PDF.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    // Slightly larger than A4 in points, so the whole page is covered.
    painter.fillRect(QRect(0, 0, 600, 850), Qt::white);
    painter.fillRect(black, Qt::black);
    // Ending the painter completes the PDF; before that the file can't be read.
    painter.end();
    return path;
}

// The key is the name in upper case plus "Rect". An A4 page measures 21000 by 29700, so a margin
// of 1000 on each side leaves 21000 - 2 * 1000 = 19000 by 29700 - 2 * 1000 = 27700; landscape
// swaps the two. A name without a built-in rectangle gives a null one.
void TestFormularCropRects::keysAndFallbacks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("raster") << "qs_rastera4"
                            << "QS_RASTERA4Rect" << QRect(0, 0, 21000, 29700);
    QTest::newRow("crop") << "QS_RasterA4MitCrop1cm"
                          << "QS_RASTERA4MITCROP1CMRect" << QRect(1000, 1000, 19000, 27700);
    QTest::newRow("landscape") << "qs_rastera4quermitcrop1cm"
                               << "QS_RASTERA4QUERMITCROP1CMRect" << QRect(1000, 1000, 27700, 19000);
    QTest::newRow("squares") << "QS_QuadrateAufA4"
                             << "QS_QUADRATEAUFA4Rect" << QRect(0, 0, 21000, 29700);
    QTest::newRow("unknown") << "anlage_n"
                             << "ANLAGE_NRect" << QRect();
}

void TestFormularCropRects::keysAndFallbacks()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QRect, rect);
    // Nothing creates this directory, so there is no INI file and the values come from the
    // built-in fallbacks.
    FormularCropRects cropRects(m_directory.filePath(QStringLiteral("leer")));
    QCOMPARE(cropRects.makeKey(name), key);
    QCOMPARE(cropRects.readCropRect(name), rect);
    // With an empty directory name only the separator and the file name are left.
    QVERIFY(FormularCropRects().iniFileName() == QDir::separator() + QStringLiteral("FormularCropRects.ini"));
    QVERIFY(FormularCropRects().getFileName().isEmpty());
}

void TestFormularCropRects::overrideAndRoundTrip()
{
    FormularCropRects cropRects(m_directory.path());
    QVERIFY(cropRects.isWritable());
    cropRects.writeCropRect(QStringLiteral("anlage_n"), QRect(10, 20, 300, 400));
    // A second object reads the value back from the file. The different case of the name does not
    // matter because the key is in upper case.
    QCOMPARE(FormularCropRects(m_directory.path()).readCropRect(QStringLiteral("Anlage_N")), QRect(10, 20, 300, 400));
    QSettings settings(cropRects.iniFileName(), QSettings::IniFormat);
    // Both ANLAGE_NRect and this override now exist for the form; the override has to win.
    settings.setValue(QStringLiteral("ANLAGE_NRectOverride"), QRect(1, 2, 3, 4));
    // An entry in the file also replaces a built-in rectangle.
    settings.setValue(QStringLiteral("QS_RASTERA4Rect"), QRect(5, 6, 7, 8));
    // Writes the values to the file, so that cropRects finds them through its own access.
    settings.sync();
    QCOMPARE(cropRects.readCropRect(QStringLiteral("anlage_n")), QRect(1, 2, 3, 4));
    QCOMPARE(cropRects.readCropRect(QStringLiteral("qs_rastera4")), QRect(5, 6, 7, 8));
    FormularCropRects copy = cropRects;
    QCOMPARE(copy.iniFileName(), cropRects.iniFileName());
}

void TestFormularCropRects::pdfPixmaps()
{
    QVERIFY2(m_hasPdf, "No image-format plug-in for PDF: the build makes it (target pdfplugin)");
    const QString path = writePdf(QRect(100, 200, 200, 200));
    QPixmap pixmap;
    QVERIFY(qiv_pdf2Pixmap(path, pixmap, 2.0, 1, QRect()));
    // The page of 596 by 842 pixels doubles to 1192 by 1684, and the quarter turn swaps width and
    // height.
    QCOMPARE(pixmap.size(), QSize(1684, 1192));
    QVERIFY(qiv_pdf2Pixmap(path, pixmap, 3.0, 0, QRect(0, 0, 100, 50)));
    // The size is that of the clip rectangle, whatever the scale.
    QCOMPARE(pixmap.size(), QSize(100, 50));
    QVERIFY(qiv_pdf2Pixmap(path, pixmap, 0.5, 0, QRect()));
    // Half of 596 by 842.
    QCOMPARE(pixmap.size(), QSize(298, 421));

    // A failed call must leave the target pixmap as it was, which the odd size of 7 by 7 shows.
    QPixmap untouched(7, 7);
    QVERIFY(!qiv_pdf2Pixmap(m_directory.filePath(QStringLiteral("fehlt.pdf")), untouched, 1.0, 0, QRect()));
    QCOMPARE(untouched.size(), QSize(7, 7));
    QFile damaged(m_directory.filePath(QStringLiteral("kaputt.pdf")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The header looks like a PDF but no content follows, so the failure appears only on reading
    // the document.
    damaged.write("%PDF-1.4\nkaputt");
    damaged.close();
    QVERIFY(!qiv_pdf2Pixmap(damaged.fileName(), untouched, 1.0, 0, QRect()));
    QCOMPARE(untouched.size(), QSize(7, 7));
}

void TestFormularCropRects::contentBox()
{
    QImage image(596, 842, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(100, 200), QPoint(300, 400)), Qt::black);
    painter.end();
    QRect box;
    pixmapContentRect(QPixmap::fromImage(image), box);
    // A QRect made from two points includes both, so the box has to match the black area to the
    // pixel.
    QCOMPARE(box, QRect(QPoint(100, 200), QPoint(300, 400)));
    pixmapContentRect(QPixmap(), box);
    // An empty pixmap gives a box of one pixel at the origin, not a null rectangle.
    QCOMPARE(box, QRect(QPoint(0, 0), QPoint(0, 0)));
    // Position and size are both multiplied: width 3 becomes 3 * 35.28 = 105.84 before rounding.
    QCOMPARE(scaleRect(QRect(1, 2, 3, 4), 35.28), QRectF(35.28, 70.56, 105.84, 141.12).toRect());
}

void TestFormularCropRects::computedCropRect()
{
    FormularCropRects cropRects(m_directory.path());
    // Checked before the plug-in is required, because a missing file needs none.
    QVERIFY(cropRects.computeCropRect(m_directory.filePath(QStringLiteral("fehlt.pdf"))).isNull());
    QVERIFY2(m_hasPdf, "No image-format plug-in for PDF: the build makes it (target pdfplugin)");
    const QRect rect = cropRects.computeCropRect(writePdf(QRect(100, 200, 200, 200)));
    // One pixel per point, scaled to layout units; edges may be one pixel off by anti-aliasing.
    QVERIFY2(std::abs(rect.left() - 3528) <= 36 && std::abs(rect.top() - 7056) <= 36,
        qPrintable(QString::number(rect.left())));
    // right() is the last pixel inside: 100 + 200 - 1 = 299, and likewise 399 for the bottom. The
    // tolerance of 72 is about two pixels of 35.28.
    QVERIFY(std::abs(rect.right() - 299 * 35.28) <= 72 && std::abs(rect.bottom() - 399 * 35.28) <= 72);
}

void TestFormularCropRects::exportDoesNothing()
{
    QIV_WIN_PDFExport exporter;
    exporter.open();
    exporter.save(QStringLiteral("x.pdf"));
    exporter.close();
    // No page is started, yet getError stays 0: the refusal is not reported as an error.
    QVERIFY(!exporter.newPage());
    QCOMPARE(exporter.getError(), 0);
    QVERIFY(!QIV_WIN_PDFExport::setPdfDocumentInfoKeywords(QStringLiteral("a"), QStringLiteral("b")));
}

QTEST_MAIN(TestFormularCropRects)
#include "tst_formularcroprects.moc"
