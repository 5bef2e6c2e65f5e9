#include "directorysymbols.h"
#include "fontcache.h"
#include "printableitemqt.h"
#include "renderingdeviceqt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>

using namespace PeQt;

namespace {

PrintableFontItem fontItem(const PI_Rect& rect, unsigned char flags = 0)
{
    PrintableFontItem item;
    item.setItemRect(rect);
    item.setFontName("Arial");
    item.setFontSize(100);
    item.setItemStyle(PI_ItemStyle { flags, 4 });
    return item;
}

// Height of one line of the test font as the text layout stacks them.
int lineHeight(RenderingDeviceQt& device)
{
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, 20000, 1000 });
    std::vector<PI_TextRange> ranges;
    device.computeTextLineBreaks("a\nb\nc", &item, ranges);
    return ranges.size() == 3 ? int(ranges[2].top - ranges[1].top) : 0;
}

// Counts the calls of the hooks.
class RecordingDevice : public RenderingDeviceQt
{
public:
    void beginRenderingSignal() override { ++begins; }
    void orientationChangedSignal(PageLayoutQt::Orientation orientation) override { orientations.append(orientation); }
    void runtimeErrorSignal(QString text, bool fatal) const override
    {
        errors.append(text);
        fatalFlags.append(fatal);
    }
    int begins = 0;
    QList<int> orientations;
    mutable QStringList errors;
    mutable QList<bool> fatalFlags;
};

} // namespace

// The rendering device: page, text, font and picture sizes in layout units, line breaks and splits.
class TestRenderingDeviceQt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constants();
    void pageSizes_data();
    void pageSizes();
    void lineBreaks();
    void textSize();
    void splitParagraphs_data();
    void splitParagraphs();
    void splitLongParagraph();
    void splitFitting();
    void fontHeight();
    void pictureSizes();
    void hooks();

private:
    RenderingDeviceQt m_device;
};

void TestRenderingDeviceQt::constants()
{
    QCOMPARE(m_device.getFactor2Match10umResolution(), 1.0);
    QCOMPARE(m_device.setScale(3.0), 1.0);
    int size = 0;
    QCOMPARE(QByteArray(m_device.getDefaultProportionalFont(size)), QByteArray("Arial"));
    QCOMPARE(size, 10);
    QCOMPARE(QByteArray(m_device.getDefaultMonoSpaceFont(size)), QByteArray("Courier new"));
    double x = 0;
    double y = 0;
    QVERIFY(m_device.getMinPixelSizeIn10um(x, y));
    QCOMPARE(x, 1.0);
    QCOMPARE(y, 1.0);
    QCOMPARE(m_device.getFontID(nullptr), 0);
    QCOMPARE(RenderingDeviceQt(1).get_isRtf(), 1);
    QCOMPARE(m_device.get_version(), 0);
}

void TestRenderingDeviceQt::pageSizes_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("0") << 0 << 21000 << 29700;
    QTest::newRow("1") << 1 << 29700 << 21000;
    QTest::newRow("2") << 2 << 21000 << 29700;
}

void TestRenderingDeviceQt::pageSizes()
{
    QFETCH(int, orientation);
    QFETCH(int, width);
    QFETCH(int, height);
    const PI_Point size = m_device.getPageSize(PI::PageOrientation(orientation));
    QCOMPARE(size.x, width);
    QCOMPARE(size.y, height);
}

void TestRenderingDeviceQt::lineBreaks()
{
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, 20000, 1000 });
    std::vector<PI_TextRange> ranges { PI_TextRange {} };
    const PI_Point size = m_device.computeTextLineBreaks("ab\ncd", &item, ranges);
    QCOMPARE(ranges.size(), size_t(2));
    const int height = lineHeight(m_device);
    QVERIFY(height > 300);
    QCOMPARE(ranges[0].top, 0);
    QCOMPARE(ranges[0].start, 0);
    QCOMPARE(ranges[0].end, 2);
    QVERIFY(std::abs(ranges[1].top - height) <= 1);
    QCOMPARE(ranges[1].start, 2);
    QCOMPARE(ranges[1].end, 5);
    const QFontMetricsF metrics = FontCache::metrics(FontProperties(QStringLiteral("Arial"), 100, 400, false, false));
    QVERIFY(std::abs(size.x - int(metrics.horizontalAdvance(QStringLiteral("ab")))) <= 2);
    QVERIFY(std::abs(size.y - 2 * height) <= 2);
}

void TestRenderingDeviceQt::textSize()
{
    const QFontMetricsF metrics = FontCache::metrics(FontProperties(QStringLiteral("Arial"), 100, 400, false, false));
    const char* text = "Lohnsteuerbescheinigung 2025";
    const int natural = int(std::ceil(metrics.horizontalAdvance(QString::fromLatin1(text))));
    PrintableFontItem wide = fontItem(PI_Rect { 0, 0, natural + 500, 400 });
    PI_Point size;
    const PI_Point answer = m_device.getTextSize(text, &wide, size);
    QCOMPARE(answer.x, size.x);
    QVERIFY(std::abs(size.x - natural) <= 2);
    QVERIFY(std::abs(size.y - lineHeight(m_device)) <= 1);
    // Narrower than the text: wrapped to the box, one unit less than its width.
    PrintableFontItem narrow = fontItem(PI_Rect { 0, 0, natural / 2, 400 });
    m_device.getTextSize(text, &narrow, size);
    QCOMPARE(size.x, natural / 2);
    QVERIFY(size.y >= 2 * lineHeight(m_device) - 1);
    // Single-line texts are never wrapped.
    PrintableFontItem single = fontItem(PI_Rect { 0, 0, natural / 2, 400 }, 0x08);
    m_device.getTextSize(text, &single, size);
    QVERIFY(std::abs(size.x - natural) <= 2);
    PrintableFontItem clipped = fontItem(PI_Rect { 0, 0, 999, 299 }, 0x10);
    m_device.getTextSize(text, &clipped, size);
    QCOMPARE(size.x, 1000);
    QCOMPARE(size.y, 300);
}

void TestRenderingDeviceQt::splitParagraphs_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::newRow("any line") << int(PI::BreakAnyLine);
    QTest::newRow("paragraph") << int(PI::BreakAtParagraph);
}

void TestRenderingDeviceQt::splitParagraphs()
{
    QFETCH(int, behaviour);
    const int height = lineHeight(m_device);
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, 20000, height * 2 + height / 2 });
    int split = -1;
    int next = -1;
    const PI_Point size
        = m_device.splitText("eins\nzwei\ndrei", &item, PI::E_BoxBreakBehav(behaviour), split, next, nullptr);
    QCOMPARE(split, 10);
    QCOMPARE(next, 10);
    QVERIFY(std::abs(size.y - 2 * height) <= 2);
}

void TestRenderingDeviceQt::splitLongParagraph()
{
    const QFontMetricsF metrics = FontCache::metrics(FontProperties(QStringLiteral("Arial"), 100, 400, false, false));
    const int height = lineHeight(m_device);
    // One word per line: five lines in a box of three.
    const int width = int(metrics.horizontalAdvance(QStringLiteral("wwww"))) + 20;
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, width, height * 3 + height / 2 });
    const char* text = "www xxx yyy zzz vvv";
    int split = -1;
    int next = -1;
    PI_Point size = m_device.splitText(text, &item, PI::BreakAnyLine, split, next, nullptr);
    QCOMPARE(split, 12);
    QCOMPARE(next, 12);
    QVERIFY(std::abs(size.y - 3 * height) <= 2);
    size = m_device.splitText(text, &item, PI::BreakAtParagraph, split, next, nullptr);
    QCOMPARE(split, 0);
    QCOMPARE(next, 0);
    QVERIFY(std::abs(size.y - 3 * height) <= 2);
}

void TestRenderingDeviceQt::splitFitting()
{
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, 20000, 5000 });
    int split = -1;
    int next = -1;
    m_device.splitText("ab\ncd", &item, PI::BreakAnyLine, split, next, nullptr);
    QCOMPARE(split, 5);
    QCOMPARE(next, 0);
    m_device.splitText("", &item, PI::BreakAnyLine, split, next, nullptr);
    QCOMPARE(next, 0);
}

void TestRenderingDeviceQt::fontHeight()
{
    PrintableFontItem item = fontItem(PI_Rect { 0, 0, 100, 100 });
    const QFontMetricsF metrics = FontCache::metrics(FontProperties(QStringLiteral("Arial"), 100, 400, false, false));
    QCOMPARE(m_device.getFontHeight(&item), int(std::ceil(metrics.height() + metrics.leading())));
    QCOMPARE(m_device.getFontHeight(nullptr), 0);
}

void TestRenderingDeviceQt::pictureSizes()
{
    // Pictures come from "frw" under the application directory of the directory symbols (where the
    // crop rectangles of form pictures lie too), not from the running program's folder.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString keptBase = DirectorySymbols::applicationDirectory();
    DirectorySymbols::setBaseDirectory(base.path());
    auto restoreBase = qScopeGuard([&keptBase] { DirectorySymbols::setBaseDirectory(keptBase); });
    const QString directory = base.filePath(QStringLiteral("frw"));
    QVERIFY(QDir().mkpath(directory));
    const QString name = QStringLiteral("tst_renderingdevice_%1.png").arg(QCoreApplication::applicationPid());
    QImage image(300, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(image.save(directory + QLatin1Char('/') + name));
    QVERIFY(image.save(base.filePath(name)));

    PrintItemPicture picture;
    picture.setItemRect(PI_Rect { 0, 0, 2540, 5080 });
    picture.setItemText(name.toUpper().toStdString());
    PI_Point size = m_device.getPictureSize(&picture);
    QCOMPARE(size.x, 300);
    QCOMPARE(size.y, 300);
    picture.setItemRect(PI_Rect { 10, 10, 10, 500 });
    size = m_device.getPictureSize(&picture);
    QCOMPARE(size.x, 300);
    QCOMPARE(size.y, 600);
    picture.setItemText("fehlt.png");
    size = m_device.getPictureSize(&picture);
    QCOMPARE(size.x, 0);
    QCOMPARE(size.y, 0);
    // Names that leave the picture folder are refused, even when the file exists there.
    for (const QString& escaping :
        { QStringLiteral("../") + name, QStringLiteral("..\\") + name, base.filePath(name) }) {
        picture.setItemText(escaping.toStdString());
        size = m_device.getPictureSize(&picture);
        QCOMPARE(size.x, 0);
    }
    picture.setItemStyle(PI_ItemStyle { 1, 4 });
    size = m_device.getPictureSize(&picture);
    QCOMPARE(size.x, -1);
    QCOMPARE(size.y, -1);
    // A damaged picture measures as missing.
    QFile damaged(
        directory + QLatin1Char('/') + QStringLiteral("kaputt_%1.png").arg(QCoreApplication::applicationPid()));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x89PNG\r\n\x1a\nkaputt");
    damaged.close();
    picture.setItemStyle(PI_ItemStyle {});
    picture.setItemText(QFileInfo(damaged).fileName().toStdString());
    size = m_device.getPictureSize(&picture);
    damaged.remove();
    QCOMPARE(size.x, 0);
}

void TestRenderingDeviceQt::hooks()
{
    RecordingDevice device;
    device.onBeginRendering();
    device.onOrientationChanged(PI::Landscape);
    device.onOrientationChanged(PI::Portrait);
    device.setRuntimeErrorCount(2);
    device.onRuntimeError("Fehler \xE4", IRenderingDevice::ErrorFatal);
    device.onRuntimeError("Hinweis", IRenderingDevice::ErrorWarning);
    QCOMPARE(device.begins, 1);
    QCOMPARE(device.orientations, QList<int>({ 0, 1 }));
    QCOMPARE(device.errors, QStringList({ QStringLiteral("Fehler ä"), QStringLiteral("Hinweis") }));
    QCOMPARE(device.fatalFlags, QList<bool>({ true, false }));
    QCOMPARE(device.getRuntimeErrorCount(), 2);
}

QTEST_MAIN(TestRenderingDeviceQt)
#include "tst_renderingdeviceqt.moc"
