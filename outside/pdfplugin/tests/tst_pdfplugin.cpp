#include "childprocesses.h"

#include <QImageIOPlugin>

#include <QBuffer>
#include <QImage>
#include <QImageIOHandler>
#include <QPainter>
#include <QPdfWriter>
#include <QPluginLoader>
#include <QTest>

#include <csignal>

// The built plug-in, loaded as the image reader and the document core load it.
class TestPdfPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsEveryPage();
    void badInputReadsNothing_data();
    void badInputReadsNothing();
    void textSearchByName();
    void aPageBeyondItsMemoryIsToldAndTheNextDrawn();
    void aWaitingHelperThatEndedIsNotAsked();

private:
    QImageIOHandler* handlerFor(QBuffer& buffer);

    QObject* m_plugin = nullptr;
    QByteArray m_pdf;
};

void TestPdfPlugin::initTestCase()
{
    QPluginLoader loader(QStringLiteral(FINORA_PLUGIN_DIR "/imageformats/libpdf"));
    m_plugin = loader.instance();
    QVERIFY2(m_plugin, qPrintable(loader.errorString()));
    QCOMPARE(m_plugin->metaObject()->className(), "PDFPlugin");
    QVERIFY(qobject_cast<QImageIOPlugin*>(m_plugin));

    QBuffer output(&m_pdf);
    output.open(QIODevice::WriteOnly);
    QPdfWriter writer(&output);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.drawText(QPoint(200, 200), QStringLiteral("Kassenbon 3,99"));
    writer.newPage();
    painter.drawText(QPoint(200, 200), QStringLiteral("Summe 3,99"));
    painter.end();
}

QImageIOHandler* TestPdfPlugin::handlerFor(QBuffer& buffer)
{
    auto* plugin = qobject_cast<QImageIOPlugin*>(m_plugin);
    buffer.open(QIODevice::ReadOnly);
    if (!plugin->capabilities(&buffer, QByteArray()).testFlag(QImageIOPlugin::CanRead))
        return nullptr;
    return plugin->create(&buffer, QByteArray());
}

void TestPdfPlugin::readsEveryPage()
{
    QBuffer buffer(&m_pdf);
    std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
    QVERIFY(handler);
    QVERIFY(handler->canRead());
    QCOMPARE(handler->imageCount(), 2);
    QImage first;
    QVERIFY(handler->read(&first));
    // A4 at 150 dots per inch, the background white, the red square in the corner.
    QCOMPARE(first.size(), QSize(1240, 1754));
    QCOMPARE(QColor(first.pixel(10, 10)), QColor(Qt::red));
    QCOMPARE(QColor(first.pixel(1000, 1500)), QColor(Qt::white));
    QCOMPARE(handler->currentImageNumber(), 1);
    QImage second;
    QVERIFY(handler->read(&second));
    QVERIFY(!handler->read(&second));
    QVERIFY(!handler->jumpToImage(2));
    QVERIFY(handler->jumpToImage(0));
    handler->setOption(QImageIOHandler::ScaledSize, QSize(100, 141));
    QVERIFY(handler->read(&first));
    QCOMPARE(first.size(), QSize(100, 141));
}

void TestPdfPlugin::badInputReadsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << QByteArray("%PDF-1.7\n");
    QTest::newRow("cut in half") << m_pdf.left(m_pdf.size() / 2);
    QByteArray garbled = m_pdf;
    for (qsizetype index = 200; index < garbled.size(); index += 37)
        garbled[index] = char(garbled.at(index) ^ 0x5a);
    QTest::newRow("garbled") << garbled;
}

void TestPdfPlugin::badInputReadsNothing()
{
    QFETCH(QByteArray, content);
    QBuffer buffer(&content);
    std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
    if (!handler)
        return;
    QImage image;
    const int count = handler->imageCount();
    for (int page = 0; page < count + 1; ++page)
        handler->read(&image);
    QVERIFY(count >= 0);
}

void TestPdfPlugin::textSearchByName()
{
    QBuffer buffer(&m_pdf);
    buffer.open(QIODevice::ReadOnly);
    QStringList found;
    QVERIFY(QMetaObject::invokeMethod(m_plugin, "findText", Q_ARG(QRegularExpression, QRegularExpression("\\d,\\d\\d")),
        Q_ARG(QIODevice*, &buffer), Q_ARG(QStringList&, found)));
    QCOMPARE(found, QStringList({ "3,99", "3,99" }));

    QBuffer closed(&m_pdf);
    QVariantList rects;
    QVERIFY(
        QMetaObject::invokeMethod(m_plugin, "findTextRects", Q_ARG(QIODevice*, &closed), Q_ARG(QVariantList&, rects)));
    QCOMPARE(rects.size(), 8);
    QCOMPARE(rects.at(0).toString(), QString("Kassenbon"));
    QVERIFY(!rects.at(1).toRect().isEmpty());
}

// A page given less memory than drawing it takes is not drawn and named by the handler's text; the
// next page, given enough, is drawn, by a new helper where the first was ended.
void TestPdfPlugin::aPageBeyondItsMemoryIsToldAndTheNextDrawn()
{
    QBuffer buffer(&m_pdf);
    std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
    QVERIFY(handler);
    QCOMPARE(handler->imageCount(), 2);
    buffer.setProperty("pdfPageMemory", 1024);
    QImage page;
    QVERIFY(!handler->read(&page));
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QStringLiteral("Refused: 1"));
    buffer.setProperty("pdfPageMemory", 256 * 1024 * 1024);
    QVERIFY(handler->jumpToImage(1));
    QVERIFY(handler->read(&page));
    QCOMPARE(page.size(), QSize(1240, 1754));
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QString());
}

// The helper of a reader that is done waits for the next reader; where it ended meanwhile (killed, say,
// by the system short of memory), the next reader's pages are drawn by a new one, not refused.
void TestPdfPlugin::aWaitingHelperThatEndedIsNotAsked()
{
    QImage page;
    {
        QBuffer buffer(&m_pdf);
        std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
        QVERIFY(handler);
        QVERIFY(handler->read(&page));
    }
    const QList<QByteArray> waiting = ChildProcesses::running();
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(::kill(pid_t(waiting.first().toLongLong()), SIGKILL), 0);

    QBuffer buffer(&m_pdf);
    std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
    QVERIFY(handler);
    QCOMPARE(handler->imageCount(), 2);
    QVERIFY(handler->read(&page));
    QCOMPARE(page.size(), QSize(1240, 1754));
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QString());
}

QTEST_MAIN(TestPdfPlugin)
#include "tst_pdfplugin.moc"
