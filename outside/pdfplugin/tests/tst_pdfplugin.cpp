#include "busyprocessor.h"
#include "childprocesses.h"
#include "lyingpdf.h"
#include "pagehelperprocess.h"
#include "pdfpagepictures.h"
#include "pdfplugincontract.h"
#include "textpdf.h"

#include <QImageIOPlugin>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageIOHandler>
#include <QPainter>
#include <QPdfWriter>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>

// The built plug-in, loaded as the image reader and the document core load it.
class TestPdfPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // First: no helper has been started yet.
    void aHelperStartedAheadDrawsTheFirstPage();
    void readsEveryPage();
    void badInputReadsNothing_data();
    void badInputReadsNothing();
    void textSearchByName();
    void aPageBeyondItsMemoryIsToldAndTheNextDrawn_data();
    void aPageBeyondItsMemoryIsToldAndTheNextDrawn();
    void aHeldRoomLendsNoMemoryBeyondAPagesOwn();
    void aWaitingHelperThatEndedIsNotAsked();
    void eachReadGivesThePageAsked_data();
    void eachReadGivesThePageAsked();
    void aPageDrawnAheadBeyondItsMemoryIsToldOnlyWhenAsked_data();
    void aPageDrawnAheadBeyondItsMemoryIsToldOnlyWhenAsked();
    void aHelperKilledWhileDrawingAheadLosesOnlyThatPage();
    void aPageDrawnAheadBeforeItsHelperEndedIsTaken();
    void aWaitingHelperKeepsItsPdfOnlyForTheSameBytes();
    void pagesOutliveTheirHelper();
    void pagesKeptWhileOthersAreLetGoStayTheirOwn_data();
    void pagesKeptWhileOthersAreLetGoStayTheirOwn();
    void aHelperWaitsForReadersOfAnyThread();
    // Last: leaves two helpers waiting.
    void atMostTwoHelpersWait();
    void aHelperThatCannotBeStartedIsToldSo_data();
    void aHelperThatCannotBeStartedIsToldSo();
    void aHelperEndsWithItsCallerWhileItDraws();
    void eachPageIsToldWhyItWasNotRead();
    void aPageIsTakenOnlyAtTheSizeAsked_data();
    void aPageIsTakenOnlyAtTheSizeAsked();
    void aPageFileThatCouldBeCutShortIsNotMapped_data();
    void aPageFileThatCouldBeCutShortIsNotMapped();
    void aHelperThatWaitsWithoutComputingIsEndedAtTheDeadline();
    void aPageIsBusyOnlyWhereItsHelperWasKeptFromTheProcessor_data();
    void aPageIsBusyOnlyWhereItsHelperWasKeptFromTheProcessor();
    void theMachineFailsAHelperOnlyWhereItShows_data();
    void theMachineFailsAHelperOnlyWhereItShows();
    void everyRoadAnswersWithinItsLook_data();
    void everyRoadAnswersWithinItsLook();
    void anAnswerBeyondItsQuestionCostsTheCallerNothing_data();
    void anAnswerBeyondItsQuestionCostsTheCallerNothing();
    void aHelperReadsEachPageOnce_data();
    void aHelperReadsEachPageOnce();

private:
    // A handler of plugin (the plug-in of the build where null) for the buffer.
    QImageIOHandler* handlerFor(QBuffer& buffer, QImageIOPlugin* plugin = nullptr);
    // A copy of the plug-in beside the page helper built for the tests that tells what it reads
    // (FINORA_PDFPAGE_READINGS); null where it cannot be loaded.
    QImageIOPlugin* readingsPlugin();
    // A copy of the plug-in beside the fake page helper (FINORA_FAKE_PAGE_HELPER), which answers as
    // the word in m_fakeMode says; null where it cannot be loaded.
    QImageIOPlugin* fakePlugin();
    // A copy of the plug-in in the folder (made where missing), loaded, with the helper's bytes beside
    // it as its page helper under these permissions, or no helper where helper is null; null where a
    // file cannot be made or the copy not loaded.
    static QImageIOPlugin* pluginBeside(
        const QString& folder, const QByteArray& helper, QFile::Permissions helperPermissions);
    void setFakeMode(const QByteArray& mode);
    // The fake page helpers running now, by process id.
    QList<QByteArray> runningFakeHelpers() const;

    QTemporaryDir m_fakeFolder;
    QString m_fakeMode;
    QObject* m_fakePlugin = nullptr;
    // The caller's own peak reading a page of text with the plug-in of the build, -1 not yet measured.
    qint64 m_textPeak = -1;

    QObject* m_plugin = nullptr;
    QByteArray m_pdf;
    // Pages of 200 x 200 points, each with a square of its own colour in its corner.
    QByteArray m_colours;
    // Two pages of 200 x 200 points and a third of A0.
    QByteArray m_largeLast;
    // Where the page helpers built for the tests tell each picture and content stream they read
    // (FINORA_PDFPAGE_READINGS), and the copy of the plug-in beside such a helper.
    QTemporaryDir m_readingsFolder;
    QString m_readings;
    QObject* m_readingsPlugin = nullptr;
};

namespace {

const QList<QColor> pageColours { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan };

// The bytes of the file at path; null where it cannot be read.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A PDF of pages of the sizes in points, page n with a square of colours[n] in its corner.
QByteArray pdfOf(const QList<QSizeF>& sizes, const QList<QColor>& colours)
{
    QByteArray pdf;
    QBuffer output(&pdf);
    output.open(QIODevice::WriteOnly);
    QPdfWriter writer(&output);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(sizes.first(), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (qsizetype page = 0; page < sizes.size(); ++page) {
        if (page > 0) {
            writer.setPageSize(QPageSize(sizes.at(page), QPageSize::Point));
            writer.newPage();
        }
        painter.fillRect(0, 0, 50, 50, colours.at(page));
    }
    painter.end();
    return pdf;
}

// The colour of the square in the corner of a page read.
QColor cornerOf(const QImage& page)
{
    return QColor(page.pixel(2, 2));
}

} // namespace

void TestPdfPlugin::initTestCase()
{
    // Every helper built for the tests tells what it reads, from the first one started.
    QVERIFY(m_readingsFolder.isValid());
    m_readings = m_readingsFolder.filePath(QStringLiteral("readings"));
    qputenv("FINORA_PDFPAGE_READINGS", QFile::encodeName(m_readings));

    QPluginLoader loader(QStringLiteral(FINORA_PLUGIN_DIR "/imageformats/libpdf"));
    m_plugin = loader.instance();
    QVERIFY2(m_plugin, qPrintable(loader.errorString()));
    QCOMPARE(m_plugin->metaObject()->className(), PdfPluginContract::pluginClassName);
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

    m_colours = pdfOf(QList<QSizeF>(pageColours.size(), QSizeF(200, 200)), pageColours);
    m_largeLast = pdfOf(
        { QSizeF(200, 200), QSizeF(200, 200), QPageSize(QPageSize::A0).size(QPageSize::Point) }, pageColours.mid(0, 3));
}

// A program that will read PDFs soon has a helper started ahead: the first page is drawn by it, and
// it waits again afterwards; no other helper is started.
void TestPdfPlugin::aHelperStartedAheadDrawsTheFirstPage()
{
    QVERIFY(ChildProcesses::running().isEmpty());
    QVERIFY(QMetaObject::invokeMethod(m_plugin, "startHelperAhead", Qt::DirectConnection));
    const QList<QByteArray> ahead = ChildProcesses::running();
    QCOMPARE(ahead.size(), 1);
    {
        QBuffer buffer(&m_pdf);
        std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
        QVERIFY(handler);
        QImage page;
        QVERIFY(handler->read(&page));
        QCOMPARE(page.size(), QSize(1240, 1754));
        QCOMPARE(ChildProcesses::running(), ahead);
    }
    QCOMPARE(ChildProcesses::running(), ahead);
}

QImageIOHandler* TestPdfPlugin::handlerFor(QBuffer& buffer, QImageIOPlugin* plugin)
{
    if (!plugin)
        plugin = qobject_cast<QImageIOPlugin*>(m_plugin);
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
void TestPdfPlugin::aPageBeyondItsMemoryIsToldAndTheNextDrawn_data()
{
    QTest::addColumn<bool>("drawnBefore");
    QTest::newRow("the first page read") << false;
    // The helper then holds the room of the page it drew for the next page of that size: a page whose
    // memory it does not fit is not drawn in it.
    QTest::newRow("after a page of its size") << true;
}

void TestPdfPlugin::aPageBeyondItsMemoryIsToldAndTheNextDrawn()
{
    QFETCH(bool, drawnBefore);
    QBuffer buffer(&m_pdf);
    std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
    QVERIFY(handler);
    QCOMPARE(handler->imageCount(), 2);
    QImage page;
    if (drawnBefore) {
        buffer.setProperty("pdfPageMemory", 256 * 1024 * 1024);
        QVERIFY(handler->read(&page));
        QVERIFY(handler->jumpToImage(0));
    }
    buffer.setProperty("pdfPageMemory", 1024);
    QVERIFY(!handler->read(&page));
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QStringLiteral("Refused: 1"));
    buffer.setProperty("pdfPageMemory", 256 * 1024 * 1024);
    QVERIFY(handler->jumpToImage(1));
    QVERIFY(handler->read(&page));
    QCOMPARE(page.size(), QSize(1240, 1754));
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QString());
}

namespace {

// A figure of a process's /proc status in bytes, such as "VmData"; -1 unknown (an ended process).
qint64 statusBytesOf(const QByteArray& process, const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(process)));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// A process's soft limit of its data segment in bytes; -1 unknown or none.
qint64 dataLimitOf(const QByteArray& process)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(QString::fromLatin1(process)));
    if (!limits.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : limits.readAll().split('\n'))
        if (line.startsWith("Max data size"))
            return line.mid(13).simplified().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

// The helper holds the room of a page it drew for the next page of that size, and counts it as memory
// in use: a page whose memory covers what the helper holds but not the room besides is refused, as it
// is where the engine's picture does not land in the room, which is the allocator's affair: the answer
// does not hang on it.
void TestPdfPlugin::aHeldRoomLendsNoMemoryBeyondAPagesOwn()
{
    // No helper waits: the one the reader starts is the only one.
    for (const QByteArray& waiting : ChildProcesses::running())
        ::kill(pid_t(waiting.toLongLong()), SIGKILL);
    QBuffer buffer(&m_pdf);
    std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
    QVERIFY(handler);
    QCOMPARE(handler->imageCount(), 2);
    // A page's picture of about 30 MiB: the largest room the helper holds, far more than what drawing
    // the page takes beside its picture.
    const QSize size(2400, 3200);
    const qint64 room = qint64(size.width()) * 4 * size.height();
    handler->setOption(QImageIOHandler::ScaledSize, size);
    const qint64 asked = 256 * 1024 * 1024;
    const qint64 memory = asked + 2 * m_pdf.size();
    buffer.setProperty("pdfPageMemory", asked);
    QImage page;
    // Both pages drawn, nothing is drawn ahead: the helper waits, holding the room.
    QVERIFY(handler->read(&page));
    QVERIFY(handler->read(&page));
    QCOMPARE(page.size(), size);
    QByteArray helper;
    for (const QByteArray& child : ChildProcesses::running())
        if (statusBytesOf(child, "VmData") > 0) {
            QVERIFY2(helper.isEmpty(), "more than one helper runs");
            helper = child;
        }
    QVERIFY(!helper.isEmpty());
    // What the helper holds beyond its start: its question's limit counts from there.
    const qint64 limit = dataLimitOf(helper);
    QVERIFY(limit > memory);
    const qint64 start = limit - memory;
    qint64 held = -1;
    for (qint64 before = -2; held != before; QThread::msleep(100)) {
        before = held;
        held = statusBytesOf(helper, "VmData") - start;
    }
    QVERIFY2(held > room, qPrintable(QString::number(held)));

    // Memory for what the helper holds and half the page's picture.
    buffer.setProperty("pdfPageMemory", held + room / 2 - 2 * m_pdf.size());
    QVERIFY(handler->jumpToImage(0));
    QVERIFY(!handler->read(&page));
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QStringLiteral("Refused: 1"));
    // Given enough, the next page is drawn.
    buffer.setProperty("pdfPageMemory", asked);
    QVERIFY(handler->jumpToImage(1));
    QVERIFY(handler->read(&page));
    QCOMPARE(page.size(), size);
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

// A reader that goes from page to page has the next page drawn ahead; whatever it asks next, at
// whatever size, it gets the page it asked for at that size.
void TestPdfPlugin::eachReadGivesThePageAsked_data()
{
    QTest::addColumn<QList<int>>("pages");
    // The scaled size of each read; an empty one leaves it as it was.
    QTest::addColumn<QList<QSize>>("sizes");
    const QSize own(417, 417);
    QTest::newRow("in order") << QList<int> { 0, 1, 2, 3, 4 } << QList<QSize>(5);
    QTest::newRow("back to the first") << QList<int> { 0, 1, 0, 1, 2 } << QList<QSize>(5);
    QTest::newRow("the same page again") << QList<int> { 0, 1, 1, 2 } << QList<QSize>(4);
    QTest::newRow("one skipped") << QList<int> { 0, 1, 3, 4 } << QList<QSize>(4);
    QTest::newRow("another size") << QList<int> { 0, 1, 2, 3 }
                                  << QList<QSize> { own, own, QSize(100, 100), QSize(100, 100) };
}

void TestPdfPlugin::eachReadGivesThePageAsked()
{
    QFETCH(QList<int>, pages);
    QFETCH(QList<QSize>, sizes);
    QBuffer buffer(&m_colours);
    std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
    QVERIFY(handler);
    QCOMPARE(handler->imageCount(), int(pageColours.size()));
    QSize expected(417, 417);
    for (qsizetype step = 0; step < pages.size(); ++step) {
        if (sizes.at(step).isValid()) {
            handler->setOption(QImageIOHandler::ScaledSize, sizes.at(step));
            expected = sizes.at(step);
        }
        if (handler->currentImageNumber() != pages.at(step))
            QVERIFY(handler->jumpToImage(pages.at(step)));
        QImage page;
        QVERIFY2(handler->read(&page), qPrintable(QString::number(step)));
        QCOMPARE(page.size(), expected);
        QCOMPARE(cornerOf(page), pageColours.at(pages.at(step)));
        QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QString());
    }
}

// The third page needs far more memory than the first two. Drawn ahead while the second is read, it is
// refused when the reader asks for it, and only then; a reader that asks for another page gets it.
void TestPdfPlugin::aPageDrawnAheadBeyondItsMemoryIsToldOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("asksForIt");
    QTest::newRow("asked") << true;
    QTest::newRow("not asked") << false;
}

void TestPdfPlugin::aPageDrawnAheadBeyondItsMemoryIsToldOnlyWhenAsked()
{
    QFETCH(bool, asksForIt);
    QBuffer buffer(&m_largeLast);
    std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
    QVERIFY(handler);
    QCOMPARE(handler->imageCount(), 3);
    // A page of A0 drawn at 150 dots per inch has 4967 x 7022 pixels, 133 MiB.
    buffer.setProperty("pdfPageMemory", 48 * 1024 * 1024);
    QImage page;
    QVERIFY(handler->read(&page));
    QVERIFY(handler->read(&page));
    QCOMPARE(cornerOf(page), pageColours.at(1));
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QString());
    if (asksForIt) {
        QVERIFY(!handler->read(&page));
        QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QStringLiteral("Refused: 3"));
    }
    QVERIFY(handler->jumpToImage(0));
    QVERIFY(handler->read(&page));
    QCOMPARE(cornerOf(page), pageColours.at(0));
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QString());
}

// A helper that ends (killed, say, by a system short of memory) while it draws the next page ahead:
// that page is not read and told as one whose helper ended, the pages after it are drawn by a new
// helper. The page drawn ahead is of A0,
// which takes long enough to draw that the helper is killed while it draws it, not after.
void TestPdfPlugin::aHelperKilledWhileDrawingAheadLosesOnlyThatPage()
{
    QByteArray pdf = pdfOf({ QSizeF(200, 200), QSizeF(200, 200), QPageSize(QPageSize::A0).size(QPageSize::Point),
                               QSizeF(200, 200), QSizeF(200, 200) },
        pageColours);
    QBuffer buffer(&pdf);
    std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
    QVERIFY(handler);
    QImage page;
    QVERIFY(handler->read(&page));
    QVERIFY(handler->read(&page));
    const QList<QByteArray> helpers = ChildProcesses::running();
    QCOMPARE(helpers.size(), 1);
    QCOMPARE(::kill(pid_t(helpers.first().toLongLong()), SIGKILL), 0);
    QVERIFY(!handler->read(&page));
    // Told as what it is: not a page beyond its memory.
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QStringLiteral("Ended: 3"));
    QVERIFY(handler->jumpToImage(3));
    QVERIFY(handler->read(&page));
    QCOMPARE(cornerOf(page), pageColours.at(3));
    QVERIFY(handler->read(&page));
    QCOMPARE(cornerOf(page), pageColours.at(4));
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QString());
}

// A page drawn ahead whose helper ended after it had answered is the reader's, whole.
void TestPdfPlugin::aPageDrawnAheadBeforeItsHelperEndedIsTaken()
{
    QBuffer buffer(&m_colours);
    std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
    QVERIFY(handler);
    QImage page;
    QVERIFY(handler->read(&page));
    QVERIFY(handler->read(&page));
    const QList<QByteArray> helpers = ChildProcesses::running();
    QCOMPARE(helpers.size(), 1);
    // It has answered once it reads its input (descriptor 0) for the next question.
    const auto waitsForAQuestion = [&helpers] {
        QFile call(QStringLiteral("/proc/%1/syscall").arg(QString::fromLatin1(helpers.first())));
        return call.open(QIODevice::ReadOnly) && call.readAll().startsWith("0 0x0 ");
    };
    QTRY_VERIFY(waitsForAQuestion());
    QCOMPARE(::kill(pid_t(helpers.first().toLongLong()), SIGKILL), 0);
    // Ended with every thread of it: the process can be collected.
    const auto ended = [&helpers] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(helpers.first())));
        const QString threads = QStringLiteral("/proc/%1/task").arg(QString::fromLatin1(helpers.first()));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ")
            && QDir(threads).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() <= 1;
    };
    QTRY_VERIFY(ended());
    QVERIFY(handler->read(&page));
    QCOMPARE(cornerOf(page), pageColours.at(2));
    QCOMPARE(QColor(page.pixel(300, 300)), QColor(Qt::white));
    QVERIFY(handler->read(&page));
    QCOMPARE(cornerOf(page), pageColours.at(3));
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QString());
}

// The helper that waits for the next reader keeps the PDF it loaded: the next reader of the same
// bytes is served by it, a reader of other bytes (of the same pages, sizes and length) gets its own.
void TestPdfPlugin::aWaitingHelperKeepsItsPdfOnlyForTheSameBytes()
{
    // The first page's square in the second page's colour, the file as long as before.
    QByteArray reordered = pdfOf(QList<QSizeF>(pageColours.size(), QSizeF(200, 200)),
        QList<QColor> { Qt::green, Qt::green, Qt::blue, Qt::yellow, Qt::cyan });
    QCOMPARE(reordered.size(), m_colours.size());
    QVERIFY(reordered != m_colours);
    QByteArray helper;
    const QList<std::pair<QByteArray*, QColor>> readers { { &m_colours, Qt::red }, { &m_colours, Qt::red },
        { &reordered, Qt::green }, { &m_colours, Qt::red } };
    for (const auto& [bytes, first] : readers) {
        QBuffer buffer(bytes);
        std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
        QVERIFY(handler);
        QCOMPARE(handler->imageCount(), int(pageColours.size()));
        QImage page;
        QVERIFY(handler->read(&page));
        QCOMPARE(cornerOf(page), first);
        const QList<QByteArray> helpers = ChildProcesses::running();
        QCOMPARE(helpers.size(), 1);
        // One helper serves them all.
        if (!helper.isEmpty())
            QCOMPARE(helpers.first(), helper);
        helper = helpers.first();
    }
}

// The pages a reader took are its own: they stay whole and can be drawn on after the handler and its
// helper are gone.
void TestPdfPlugin::pagesOutliveTheirHelper()
{
    QList<QImage> pages;
    {
        QBuffer buffer(&m_colours);
        std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
        QVERIFY(handler);
        for (int page = 0; page < 3; ++page) {
            QImage image;
            QVERIFY(handler->read(&image));
            pages.append(image);
        }
    }
    for (const QByteArray& helper : ChildProcesses::running())
        ::kill(pid_t(helper.toLongLong()), SIGKILL);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        QImage& image = pages[page];
        QCOMPARE(cornerOf(image), pageColours.at(page));
        QCOMPARE(QColor(image.pixel(300, 300)), QColor(Qt::white));
        image.setPixel(300, 300, qRgb(1, 2, 3));
        QCOMPARE(QColor(image.pixel(300, 300)), QColor(1, 2, 3));
        const QImage copy = image;
        image.setPixel(300, 300, qRgb(4, 5, 6));
        QCOMPARE(QColor(copy.pixel(300, 300)), QColor(1, 2, 3));
    }
}

// The pixels of a page the reader let go of may carry a later page; those of a page it keeps never do,
// whichever others it lets go of meanwhile.
void TestPdfPlugin::pagesKeptWhileOthersAreLetGoStayTheirOwn_data()
{
    QTest::addColumn<QList<bool>>("kept");
    QTest::newRow("every other") << QList<bool> { true, false, true, false, true };
    QTest::newRow("the first") << QList<bool> { true, false, false, false, false };
    QTest::newRow("the second and the last") << QList<bool> { false, true, false, false, true };
    QTest::newRow("none") << QList<bool>(pageColours.size(), false);
}

void TestPdfPlugin::pagesKeptWhileOthersAreLetGoStayTheirOwn()
{
    QFETCH(QList<bool>, kept);
    QBuffer buffer(&m_colours);
    std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
    QVERIFY(handler);
    QList<std::pair<int, QImage>> pages;
    for (int page = 0; page < kept.size(); ++page) {
        QImage image;
        QVERIFY(handler->read(&image));
        QCOMPARE(cornerOf(image), pageColours.at(page));
        QCOMPARE(QColor(image.pixel(300, 300)), QColor(Qt::white));
        if (kept.at(page))
            pages.append({ page, image });
        for (const auto& [number, keptPage] : pages)
            QCOMPARE(cornerOf(keptPage), pageColours.at(number));
    }
    handler.reset();
    for (const auto& [number, keptPage] : pages) {
        QCOMPARE(cornerOf(keptPage), pageColours.at(number));
        QCOMPARE(QColor(keptPage.pixel(300, 300)), QColor(Qt::white));
    }
}

// A helper whose reader is done waits for the next reader of whatever thread: previews are drawn on
// the threads of a pool, and a thread's end does not end the helper.
void TestPdfPlugin::aHelperWaitsForReadersOfAnyThread()
{
    const auto readFirstPage = [this] {
        QBuffer buffer(&m_colours);
        std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
        QImage page;
        return handler && handler->read(&page) ? cornerOf(page) : QColor();
    };
    QColor drawn;
    std::unique_ptr<QThread> reader(QThread::create([&] { drawn = readFirstPage(); }));
    reader->start();
    QVERIFY(reader->wait(60000));
    reader.reset();
    QCOMPARE(drawn, QColor(Qt::red));
    const QList<QByteArray> waiting = ChildProcesses::running();
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(readFirstPage(), QColor(Qt::red));
    QCOMPARE(ChildProcesses::running(), waiting);
}

// Readers on two threads at once each have a helper, and a third is started ahead meanwhile; when the
// readers are done, their two helpers wait and the one that waited longest is ended.
void TestPdfPlugin::atMostTwoHelpersWait()
{
    QSemaphore reading;
    QSemaphore done;
    std::vector<std::unique_ptr<QThread>> readers;
    const auto finish = qScopeGuard([&] {
        done.release(int(readers.size()) - done.available());
        for (const auto& reader : readers)
            reader->wait();
    });
    QList<QColor> drawn(2);
    for (int index = 0; index < 2; ++index) {
        readers.push_back(std::unique_ptr<QThread>(QThread::create([&, index] {
            QBuffer buffer(&m_colours);
            // Small pages: both readers' memory fits in what the helpers may hold together.
            buffer.setProperty("pdfPageMemory", 64 * 1024 * 1024);
            std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
            QImage page;
            if (handler && handler->read(&page))
                drawn[index] = cornerOf(page);
            // Both readers hold their helpers until the third is started.
            reading.release();
            done.acquire();
        })));
        readers.back()->start();
    }
    QVERIFY(reading.tryAcquire(2, 60000));
    const QList<QByteArray> readersHelpers = ChildProcesses::running();
    QCOMPARE(readersHelpers.size(), 2);
    QVERIFY(QMetaObject::invokeMethod(m_plugin, "startHelperAhead", Qt::DirectConnection));
    QCOMPARE(ChildProcesses::running().size(), 3);
    done.release(2);
    for (const auto& reader : readers)
        QVERIFY(reader->wait(60000));
    QCOMPARE(drawn, QList<QColor>(2, QColor(Qt::red)));
    const auto sorted = [](QList<QByteArray> helpers) {
        std::sort(helpers.begin(), helpers.end());
        return helpers;
    };
    QCOMPARE(sorted(ChildProcesses::running()), sorted(readersHelpers));
}

// A copy of the plug-in in a folder of its own, with a helper beside it that cannot be started (none,
// or one that may not be run): nothing is read, and each page is told as one whose helper is missing,
// not as a damaged file or one beyond its memory.
void TestPdfPlugin::aHelperThatCannotBeStartedIsToldSo_data()
{
    QTest::addColumn<bool>("helperThere");
    QTest::newRow("no helper") << false;
    QTest::newRow("a helper that may not be run") << true;
}

void TestPdfPlugin::aHelperThatCannotBeStartedIsToldSo()
{
    QFETCH(bool, helperThere);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray helper
        = helperThere ? contentsOf(QStringLiteral(FINORA_PLUGIN_DIR "/imageformats/finora-pdfpage")) : QByteArray();
    QVERIFY(!helperThere || !helper.isEmpty());
    QImageIOPlugin* copy = pluginBeside(folder.path(), helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QVERIFY(copy);
    QBuffer buffer(&m_pdf);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QImageIOHandler> handler(copy->create(&buffer, QByteArray()));
    QVERIFY(handler);
    QCOMPARE(handler->imageCount(), 0);
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QStringLiteral("Missing: 1"));
    QImage page;
    QVERIFY(!handler->read(&page));
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QStringLiteral("Missing: 1"));
}

namespace {

// The caller of aHelperEndsWithItsCallerWhileItDraws(): this program started again with the PDF's path
// in FINORA_PDF_CALLER, reading its page until it is killed.
int drawAsCaller(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QPluginLoader loader(QStringLiteral(FINORA_PLUGIN_DIR "/imageformats/libpdf"));
    auto* plugin = qobject_cast<QImageIOPlugin*>(loader.instance());
    QFile file(qEnvironmentVariable("FINORA_PDF_CALLER"));
    if (!plugin || !file.open(QIODevice::ReadOnly))
        return 2;
    std::unique_ptr<QImageIOHandler> handler(plugin->create(&file, QByteArray()));
    QImage page;
    return handler && handler->read(&page) ? 0 : 1;
}

// The process ids whose parent is parent.
QList<QByteArray> childrenOf(qint64 parent)
{
    QList<QByteArray> children;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == QByteArray::number(parent))
            children.append(process.toLatin1());
    }
    return children;
}

// Whether the process has ended (gone, or ended and not yet collected).
bool hasEnded(const QByteArray& process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(process)));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.isEmpty() || line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
}

} // namespace

// A caller killed while its helper draws a page that takes long (content far beyond any page): the
// helper ends with it, not when its CPU time is up.
void TestPdfPlugin::aHelperEndsWithItsCallerWhileItDraws()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile pdf(folder.filePath(QStringLiteral("lang.pdf")));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    QVERIFY(pdf.write(LyingPdf::overlongContentPage()) > 0);
    pdf.close();
    QProcess caller;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FINORA_PDF_CALLER"), pdf.fileName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    caller.setProcessEnvironment(environment);
    caller.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    caller.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(caller.waitForStarted());
    const auto finish = qScopeGuard([&caller] {
        caller.kill();
        caller.waitForFinished();
    });
    // Its helper draws once it has taken a second of CPU time on the page.
    QList<QByteArray> helpers;
    const auto drawing = [&] {
        helpers = childrenOf(caller.processId());
        if (helpers.size() != 1)
            return false;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(helpers.first())));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // utime and stime, in clock ticks.
        return fields.size() > 12 && fields.at(11).toLongLong() + fields.at(12).toLongLong() >= sysconf(_SC_CLK_TCK);
    };
    QTRY_VERIFY_WITH_TIMEOUT(drawing(), 30000 * FINORA_TEST_TIME_FACTOR);
    QCOMPARE(caller.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(caller.processId()), SIGKILL), 0);
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(hasEnded(helpers.first()), 5000);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

// Each page not read is told by its own number and reason, on the device too: Qt's reader, which keeps
// the first text it reads, could not tell the second.
void TestPdfPlugin::eachPageIsToldWhyItWasNotRead()
{
    QBuffer buffer(&m_colours);
    std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
    QVERIFY(handler);
    // The pictures told beside do not enter the device's text of the page.
    buffer.setProperty(PdfPluginContract::picturesProperty, QByteArray(PdfPluginContract::picturesOfAllPages));
    QCOMPARE(handler->imageCount(), int(pageColours.size()));
    QVERIFY(handler->option(QImageIOHandler::Description).toString().startsWith(PdfPluginContract::picturesKey));
    buffer.setProperty("pdfPageMemory", 1024);
    QImage page;
    for (int number = 0; number < 3; ++number) {
        QVERIFY(handler->jumpToImage(number));
        QVERIFY(!handler->read(&page));
        QCOMPARE(buffer.property("pdfRefusal").toString(), QStringLiteral("Refused: %1").arg(number + 1));
    }
    buffer.setProperty("pdfPageMemory", 256 * 1024 * 1024);
    QVERIFY(handler->jumpToImage(3));
    QVERIFY(handler->read(&page));
    QCOMPARE(buffer.property("pdfRefusal").toString(), QString());
}

namespace {

// A helper that loads any PDF as one page of 200 x 200 points and answers every page in a memory file
// sealed as the plug-in's helper seals it, as FINORA_WRONG_HELPER says: "wider" one pixel wider than
// asked, "two files" at the size asked with a second file beside it.
const char* const wrongHelper = R"(#!/usr/bin/python3
import fcntl, os, socket, struct, sys
wrong = os.environ["FINORA_WRONG_HELPER"]
pixels = socket.socket(fileno=3)
def read(length):
    data = b""
    while len(data) < length:
        part = os.read(0, length - len(data))
        if not part:
            sys.exit(0)
        data += part
    return data
def answer(body):
    os.write(1, struct.pack(">Q", len(body)) + body)
while True:
    question = read(struct.unpack(">Q", read(8))[0])
    kind = struct.unpack(">i", question[:4])[0]
    if kind == 1:
        answer(struct.pack(">?Idd", True, 1, 200.0, 200.0))
    elif kind == 2:
        width, height = struct.unpack(">ii", question[24:32])
        if wrong == "wider":
            width += 1
        files = []
        for name in ("a", "b") if wrong == "two files" else ("a",):
            file = os.memfd_create(name, os.MFD_ALLOW_SEALING)
            os.ftruncate(file, width * 4 * height + 64)
            fcntl.fcntl(file, fcntl.F_ADD_SEALS, fcntl.F_SEAL_SHRINK | fcntl.F_SEAL_GROW | fcntl.F_SEAL_SEAL)
            files.append(file)
        socket.send_fds(pixels, [b"p"], files)
        for file in files:
            os.close(file)
        answer(struct.pack(">?iii?", True, width, height, width * 4, True))
    elif kind == 6:
        answer(struct.pack(">q", 0))
    else:
        answer(struct.pack(">?", False))
)";

// How many descriptors of this process are the helper's memory files.
int heldHelperFiles()
{
    int held = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& descriptor : descriptors.entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(descriptor));
        if (target.contains(QLatin1String("memfd:a")) || target.contains(QLatin1String("memfd:b")))
            ++held;
    }
    return held;
}

} // namespace

// A helper that answers a page at another size than asked, or with more files than one: the page is
// not taken, it is told as not drawn, and every file the answer brought is closed.
void TestPdfPlugin::aPageIsTakenOnlyAtTheSizeAsked_data()
{
    QTest::addColumn<QByteArray>("wrong");
    QTest::newRow("one pixel wider") << QByteArray("wider");
    QTest::newRow("two files") << QByteArray("two files");
}

void TestPdfPlugin::aPageIsTakenOnlyAtTheSizeAsked()
{
    QFETCH(QByteArray, wrong);
    qputenv("FINORA_WRONG_HELPER", wrong);
    const auto unset = qScopeGuard([] { qunsetenv("FINORA_WRONG_HELPER"); });
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QImageIOPlugin* copy
        = pluginBeside(folder.path(), wrongHelper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(copy);
    QBuffer buffer(&m_pdf);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QImageIOHandler> handler(copy->create(&buffer, QByteArray()));
    QVERIFY(handler);
    QCOMPARE(handler->imageCount(), 1);
    QImage page;
    QVERIFY(!handler->read(&page));
    QVERIFY(page.isNull());
    QCOMPARE(handler->option(QImageIOHandler::Description).toString(), QStringLiteral("Ended: 1"));
    QCOMPARE(heldHelperFiles(), 0);
}

QImageIOPlugin* TestPdfPlugin::fakePlugin()
{
    if (!m_fakePlugin && m_fakeFolder.isValid()) {
        const QDir folder(m_fakeFolder.path());
        m_fakeMode = folder.filePath(QStringLiteral("mode"));
        qputenv("FINORA_FAKE_PAGE_HELPER", QFile::encodeName(m_fakeMode));
        m_fakePlugin = pluginBeside(folder.filePath(QStringLiteral("imageformats")),
            contentsOf(QStringLiteral(FINORA_FAKE_PAGE_HELPER)),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return qobject_cast<QImageIOPlugin*>(m_fakePlugin);
}

QImageIOPlugin* TestPdfPlugin::readingsPlugin()
{
    if (!m_readingsPlugin && m_readingsFolder.isValid())
        m_readingsPlugin = pluginBeside(QDir(m_readingsFolder.path()).filePath(QStringLiteral("imageformats")),
            contentsOf(QStringLiteral(FINORA_READINGS_PAGE_HELPER)),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return qobject_cast<QImageIOPlugin*>(m_readingsPlugin);
}

QImageIOPlugin* TestPdfPlugin::pluginBeside(
    const QString& folder, const QByteArray& helper, QFile::Permissions helperPermissions)
{
    const QDir own(folder);
    const QString plugin = own.filePath(QStringLiteral("libpdf.so"));
    if (!QDir().mkpath(folder) || !QFile::copy(QStringLiteral(FINORA_PLUGIN_DIR "/imageformats/libpdf.so"), plugin))
        return nullptr;
    if (!helper.isNull()) {
        QFile file(own.filePath(QStringLiteral("finora-pdfpage")));
        if (!file.open(QIODevice::WriteOnly) || file.write(helper) != helper.size() || !file.flush()
            || !file.setPermissions(helperPermissions))
            return nullptr;
    }
    QPluginLoader loader(plugin);
    auto* loaded = qobject_cast<QImageIOPlugin*>(loader.instance());
    if (!loaded)
        qWarning("%s", qPrintable(loader.errorString()));
    return loaded;
}

void TestPdfPlugin::setFakeMode(const QByteArray& mode)
{
    QFile file(m_fakeMode);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(mode) == mode.size());
}

QList<QByteArray> TestPdfPlugin::runningFakeHelpers() const
{
    QList<QByteArray> fakes;
    const QString helper = QDir(m_fakeFolder.path()).filePath(QStringLiteral("imageformats/finora-pdfpage"));
    for (const QByteArray& process : ChildProcesses::running()) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(QString::fromLatin1(process))).symLinkTarget() == helper)
            fakes.append(process);
    }
    return fakes;
}

// The plug-in maps the memory file a page comes in only where nothing can cut it short while it is
// mapped (reading beyond its end would end the process): a file its helper sent unsealed, sealed only
// against growing, or shorter than the page, is not taken, and the page is not read.
void TestPdfPlugin::aPageFileThatCouldBeCutShortIsNotMapped_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<bool>("taken");
    QTest::newRow("sealed as the helper seals it") << QByteArray("sealed") << true;
    QTest::newRow("not sealed") << QByteArray("unsealed") << false;
    QTest::newRow("sealed against growing only") << QByteArray("shrinkable") << false;
    QTest::newRow("shorter than the page") << QByteArray("short") << false;
}

void TestPdfPlugin::aPageFileThatCouldBeCutShortIsNotMapped()
{
    QFETCH(QByteArray, mode);
    QFETCH(bool, taken);
    QImageIOPlugin* plugin = fakePlugin();
    QVERIFY(plugin);
    setFakeMode(mode);
    QBuffer buffer(&m_pdf);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QImageIOHandler> handler(plugin->create(&buffer, "pdf"));
    QImage page;
    QCOMPARE(handler->read(&page), taken);
    if (taken) {
        QCOMPARE(page.size(), QSize(417, 417));
        QCOMPARE(QColor(page.pixel(200, 200)), QColor(Qt::white));
    } else {
        QVERIFY(page.isNull());
    }
}

// A helper that stops answering without computing (stopped, its CPU time does not run out) is ended at
// the question's deadline on the clock, here the two seconds a helper has to say what it holds when
// its reader is done. Without the deadline the reader would wait for ever: it waits on a thread of its
// own, and the test ends the helper itself where the reader does not come back.
void TestPdfPlugin::aHelperThatWaitsWithoutComputingIsEndedAtTheDeadline()
{
    QImageIOPlugin* plugin = fakePlugin();
    QVERIFY(plugin);
    setFakeMode("sealed");
    QBuffer buffer(&m_pdf);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QImageIOHandler> handler(plugin->create(&buffer, "pdf"));
    QImage page;
    QVERIFY(handler->read(&page));
    const QList<QByteArray> helpers = runningFakeHelpers();
    QCOMPARE(helpers.size(), 1);
    setFakeMode("stop");
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QThread> reader(QThread::create([&handler] { handler.reset(); }));
    reader->start();
    const bool done = reader->wait(QDeadlineTimer(30000));
    const qint64 took = clock.elapsed();
    if (!done) {
        for (const QByteArray& helper : helpers)
            ::kill(pid_t(helper.toLongLong()), SIGKILL);
        reader->wait();
    }
    qInfo("The reader was done after %lld ms.", took);
    QVERIFY2(done, "the reader waited for the stopped helper");
    QTRY_VERIFY(runningFakeHelpers().isEmpty());
}

// A page whose helper uses up its processor time is the page's cost wherever the machine gave the
// helper its share, whatever work the time went to: here the helper's own minor page faults (memory it
// takes and gives back), which the system does for it. It is refused, a verdict the callers remember,
// whatever else the machine runs (the test gives its helpers their share, where it may: as root, as CI
// runs). Kept from the processor by five busy loops on its own processor, the same helper is the
// computer's: told busy, tried again, not remembered.
void TestPdfPlugin::aPageIsBusyOnlyWhereItsHelperWasKeptFromTheProcessor_data()
{
    QTest::addColumn<QByteArray>("mode");
    // Busy loops on the helper's processor; 0: none, the helper given its share.
    QTest::addColumn<int>("loops");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a page faulting within its own memory, given its share")
        << QByteArray("swells") << 0 << QString(PdfPluginContract::refusedKey);
    QTest::newRow("a page faulting within its own memory, kept from the processor")
        << QByteArray("swells") << 5 << QString(PdfPluginContract::busyKey);
}

void TestPdfPlugin::aPageIsBusyOnlyWhereItsHelperWasKeptFromTheProcessor()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, loops);
    QFETCH(QString, reason);
    QImageIOPlugin* plugin = fakePlugin();
    QVERIFY(plugin);
    setFakeMode(mode);
    QBuffer buffer(&m_pdf);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QImageIOHandler> handler(plugin->create(&buffer, "pdf"));
    QImage page;
    QElapsedTimer clock;
    clock.start();
    {
        // The helpers waiting for a reader, and those started meanwhile, on the loops' processor; or
        // given their share whatever else the machine runs, where the test may.
        std::unique_ptr<BusyProcessor> busy(loops > 0 ? new BusyProcessor(loops) : nullptr);
        std::unique_ptr<ShareOfTheProcessor> share(loops > 0 ? nullptr : new ShareOfTheProcessor);
        QVERIFY(!busy || busy->isPinned());
        QVERIFY(!handler->read(&page));
    }
    qInfo("Told after %lld ms.", clock.elapsed());
    const PdfPluginContract::Refusal refusal = PdfPluginContract::refusalOf(buffer.property("pdfRefusal").toString());
    QCOMPARE(refusal.reason, reason);
    QCOMPARE(refusal.page, 1);
    QCOMPARE(PdfPluginContract::verdictOf(refusal.reason, PdfPictures::Page::Reading::Read),
        reason == PdfPluginContract::refusedKey ? PdfPluginContract::Verdict::Refused
                                                : PdfPluginContract::Verdict::Failed);
    handler.reset();
    QTRY_VERIFY(runningFakeHelpers().size() <= 2);
}

// A helper that used up its processor time is the computer's (busy) only where what the system read of
// it shows that the machine did not give it its share: it waited for a processor more than three times
// as long as it ran, and at least a second; the machine stalled for memory a tenth of the question's
// time; or the helper waited for a thousand pages from the disk. Just under each of these it is the
// page's. The readings are played here: the memory signals cannot be played on a test machine.
void TestPdfPlugin::theMachineFailsAHelperOnlyWhereItShows_data()
{
    QTest::addColumn<qint64>("ran");
    QTest::addColumn<qint64>("waited");
    QTest::addColumn<qint64>("majorFaults");
    // -1: the system tells no memory pressure.
    QTest::addColumn<qint64>("memoryStall");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<bool>("machineFailed");
    QTest::newRow("given its share, no pressure told") << 10'000LL << 200LL << 0LL << -1LL << 10'500LL << false;
    QTest::newRow("given its share, no pressure") << 10'000LL << 200LL << 0LL << 0LL << 10'500LL << false;
    QTest::newRow("waited three times as long as it ran") << 1'000LL << 3'000LL << 0LL << 0LL << 4'000LL << false;
    QTest::newRow("waited longer than three times") << 1'000LL << 3'001LL << 0LL << 0LL << 4'001LL << true;
    QTest::newRow("waited long beside little run, under a second") << 100LL << 999LL << 0LL << 0LL << 1'100LL << false;
    QTest::newRow("waited long beside little run, a second") << 100LL << 1'000LL << 0LL << 0LL << 1'100LL << true;
    QTest::newRow("never ran, waited a second") << 0LL << 1'000LL << 0LL << 0LL << 1'000LL << true;
    QTest::newRow("memory stalled under a tenth") << 10'000LL << 0LL << 0LL << 999LL << 10'000LL << false;
    QTest::newRow("memory stalled a tenth") << 10'000LL << 0LL << 0LL << 1'000LL << 10'000LL << true;
    QTest::newRow("memory stalled over a tenth") << 10'000LL << 0LL << 0LL << 5'000LL << 10'000LL << true;
    QTest::newRow("no time passed, no stall") << 0LL << 0LL << 0LL << 0LL << 0LL << false;
    QTest::newRow("999 major faults") << 10'000LL << 0LL << 999LL << 0LL << 10'000LL << false;
    QTest::newRow("1,000 major faults") << 10'000LL << 0LL << 1'000LL << 0LL << 10'000LL << true;
    QTest::newRow("1,000 major faults, no pressure told") << 10'000LL << 0LL << 1'000LL << -1LL << 10'000LL << true;
}

void TestPdfPlugin::theMachineFailsAHelperOnlyWhereItShows()
{
    QFETCH(qint64, ran);
    QFETCH(qint64, waited);
    QFETCH(qint64, majorFaults);
    QFETCH(qint64, memoryStall);
    QFETCH(qint64, elapsed);
    QFETCH(bool, machineFailed);
    PageHelperChild::QuestionCost cost;
    cost.ranMilliseconds = ran;
    cost.waitedMilliseconds = waited;
    cost.majorFaults = majorFaults;
    cost.memoryStallMilliseconds = memoryStall;
    cost.elapsedMilliseconds = elapsed;
    QCOMPARE(PageHelperProcess::machineFailed(cost), machineFailed);
}

// Whatever a road asks the helper, it answers by the deadline of the look the caller set on the device,
// not at the helper's own (a minute), nor asking once more beyond it: a helper that stops at its first
// question (the load) leaves the page told "Busy" and the text search empty, each within the look and
// a little more, and the stopped helper is ended at once.
void TestPdfPlugin::everyRoadAnswersWithinItsLook_data()
{
    QTest::addColumn<bool>("search");
    QTest::newRow("a page") << false;
    QTest::newRow("the text search") << true;
}

void TestPdfPlugin::everyRoadAnswersWithinItsLook()
{
    QFETCH(bool, search);
    QImageIOPlugin* plugin = fakePlugin();
    QVERIFY(plugin);
    setFakeMode("stop");
    const auto stopped = qScopeGuard([this] {
        for (const QByteArray& helper : runningFakeHelpers())
            ::kill(pid_t(helper.toLongLong()), SIGKILL);
        setFakeMode("sealed");
    });
    constexpr int lookMilliseconds = 1500;
    QBuffer buffer(&m_pdf);
    buffer.open(QIODevice::ReadOnly);
    QElapsedTimer clock;
    clock.start();
    PdfPluginContract::setLookDeadline(&buffer, QDeadlineTimer(lookMilliseconds));
    QString told;
    if (search) {
        QStringList found;
        QVERIFY(QMetaObject::invokeMethod(plugin, "findText", Q_ARG(QRegularExpression, QRegularExpression(".")),
            Q_ARG(QIODevice*, &buffer), Q_ARG(QStringList&, found)));
        QVERIFY(found.isEmpty());
    } else {
        std::unique_ptr<QImageIOHandler> handler(plugin->create(&buffer, "pdf"));
        QImage page;
        QVERIFY(!handler->read(&page));
        told = handler->option(QImageIOHandler::Description).toString();
    }
    const qint64 took = clock.elapsed();
    qInfo("Answered after %lld ms, its look %d ms.", took, lookMilliseconds);
    QVERIFY2(took <= lookMilliseconds + 1000, qPrintable(QStringLiteral("answered after %1 ms").arg(took)));
    if (!search)
        QCOMPARE(told, PdfPluginContract::refusalValue(PdfPluginContract::busyKey, 1));
    // No helper stopped at a question is left: each was ended with the look.
    for (const QByteArray& helper : runningFakeHelpers()) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(helper)));
        QVERIFY(!stat.open(QIODevice::ReadOnly) || !stat.readAll().split(')').last().trimmed().startsWith('T'));
    }
}

namespace {

// The caller of anAnswerBeyondItsQuestionCostsTheCallerNothing(): this program started again with the
// plug-in's file in FINORA_PDF_READER_PLUGIN and the PDF's in FINORA_PDF_READER_FILE, reading the first
// page's pictures and the page as a preview does. It prints what it was told and its own peak.
int readAsCaller(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QPluginLoader loader(qEnvironmentVariable("FINORA_PDF_READER_PLUGIN"));
    auto* plugin = qobject_cast<QImageIOPlugin*>(loader.instance());
    QFile file(qEnvironmentVariable("FINORA_PDF_READER_FILE"));
    if (!plugin || !file.open(QIODevice::ReadOnly))
        return 2;
    file.setProperty(PdfPluginContract::picturesProperty, qgetenv("FINORA_PDF_READER_PICTURES"));
    std::unique_ptr<QImageIOHandler> handler(plugin->create(&file, QByteArray()));
    const int count = handler->imageCount();
    const QString told = handler->option(QImageIOHandler::Description).toString().section(QStringLiteral("\n\n"), 0, 0);
    QImage page;
    const bool read = handler->read(&page);
    std::printf("count %d\ntold %s\nread %d\nrefusal %s\npeak %lld\n", count, qPrintable(told.left(12)), read ? 1 : 0,
        qPrintable(file.property(PdfPluginContract::refusalProperty).toString()), ChildProcesses::peakBytes("self"));
    return 0;
}

struct CallerReading
{
    QMap<QByteArray, QByteArray> told;
    qint64 peakBytes = -1;
};

// Runs readAsCaller() on the PDF with the plug-in's file, asking the pictures of the pages as pictures
// says (PdfPluginContract::picturesOfFirstPage as a preview does, picturesOfAllPages as the print and
// the import do).
CallerReading readInCaller(const QString& plugin, const QByteArray& pdf, const QByteArray& pictures)
{
    CallerReading reading;
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("beleg.pdf")));
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return reading;
    file.close();
    QProcess caller;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FINORA_PDF_READER_PLUGIN"), plugin);
    environment.insert(QStringLiteral("FINORA_PDF_READER_FILE"), file.fileName());
    environment.insert(QStringLiteral("FINORA_PDF_READER_PICTURES"), QString::fromLatin1(pictures));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    caller.setProcessEnvironment(environment);
    caller.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    caller.start(QCoreApplication::applicationFilePath(), {});
    // A guard against a hang only.
    if (!caller.waitForFinished(int(120'000 * FINORA_TEST_TIME_FACTOR)) || caller.exitCode() != 0) {
        caller.kill();
        caller.waitForFinished();
        return reading;
    }
    for (const QByteArray& line : caller.readAllStandardOutput().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            reading.told.insert(line.left(space), line.mid(space + 1));
    }
    reading.peakBytes = reading.told.value("peak", "-1").toLongLong();
    return reading;
}

} // namespace

// A helper that answers more than its question can need (only a faulty one does) costs the caller no
// more than a page of text does, with some slack: the answer is not read, and the page or the file is
// told as not read. A page's lines far longer than its width asks (each 200 times), a pictures answer
// of 128 MiB beyond its page's, a load of ten million pages. Nor does one that tells the most pages a
// load may tell and answers the pictures of every page asked as long as their bound lets it: the
// caller asks no more pages than its own bound, as the print and the import ask (all pages).
void TestPdfPlugin::anAnswerBeyondItsQuestionCostsTheCallerNothing_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("pictures");
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<QByteArray>("told");
    QTest::addColumn<QByteArray>("refusal");
    const QByteArray first = PdfPluginContract::picturesOfFirstPage;
    const QByteArray all = PdfPluginContract::picturesOfAllPages;
    QTest::newRow("lines 200 times the page's")
        << QByteArray("wide") << first << QByteArray("1") << QByteArray("Pictures: AA") << QByteArray("Ended: 1");
    QTest::newRow("pictures of 128 MiB") << QByteArray("pictures") << first << QByteArray("1")
                                         << QByteArray("Refused: 1") << QByteArray();
    QTest::newRow("ten million pages") << QByteArray("pages") << first << QByteArray("0") << QByteArray("Refused: 1")
                                       << QByteArray("Refused: 1");
    QTest::newRow("100,000 pages, the pictures of each as long as its bound")
        << QByteArray("manypages") << all << QByteArray("100000") << QByteArray("Pictures: AA") << QByteArray();
}

void TestPdfPlugin::anAnswerBeyondItsQuestionCostsTheCallerNothing()
{
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, pictures);
    QFETCH(QByteArray, count);
    QFETCH(QByteArray, told);
    QFETCH(QByteArray, refusal);
    constexpr qint64 slackBytes = qint64(64) * 1024 * 1024;
    if (m_textPeak < 0) {
        const CallerReading text = readInCaller(QStringLiteral(FINORA_PLUGIN_DIR "/imageformats/libpdf.so"),
            TextPdf::statement(1), PdfPluginContract::picturesOfFirstPage);
        QCOMPARE(text.told.value("read"), QByteArray("1"));
        QCOMPARE(text.told.value("told"), QByteArray("Pictures: AA"));
        QVERIFY(text.peakBytes > 0);
        m_textPeak = text.peakBytes;
    }
    QVERIFY(fakePlugin());
    setFakeMode(mode);
    const CallerReading found
        = readInCaller(QDir(m_fakeFolder.path()).filePath(QStringLiteral("imageformats/libpdf.so")), m_pdf, pictures);
    qInfo("The caller's peak: %lld MiB (a page of text: %lld MiB).", found.peakBytes / 1048576, m_textPeak / 1048576);
    QVERIFY(found.peakBytes > 0);
    QCOMPARE(found.told.value("count"), count);
    QCOMPARE(found.told.value("told"), told);
    QCOMPARE(found.told.value("refusal"), refusal);
    QVERIFY2(found.peakBytes <= m_textPeak + slackBytes, qPrintable(QString::number(found.peakBytes / 1048576)));
}

namespace {

// A4 pages, each naming 200 small pictures of its own and after them a form of its own that it does not
// draw, whose content takes a reading a while (an inline picture, then 300,000 lines of numbers): the
// engine draws a page at once, and reading all pages together takes longer than its time.
QByteArray pagesReadSlowly(int pages)
{
    constexpr int pictures = 200;
    const QByteArray form = LyingPdf::stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Filter /FlateDecode",
        LyingPdf::deflated(
            "BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI\n" + QByteArray("1 0 0 1 0 0 cm\n").repeated(300'000)));
    const QByteArray content = LyingPdf::stream("", "q 5 0 0 5 0 0 cm /I0 Do Q");
    QByteArray kids;
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", "" };
    QList<QByteArray> more;
    // 3 .. 2 + pages: the pages; then for each its content, its form and its pictures.
    const auto number = [pages](int page, int object) {
        return QByteArray::number(3 + pages + page * (pictures + 2) + object) + " 0 R";
    };
    for (int page = 0; page < pages; ++page) {
        kids += QByteArray::number(3 + page) + " 0 R ";
        QByteArray names;
        for (int index = 0; index < pictures; ++index)
            names += "/I" + QByteArray::number(index) + " " + number(page, 2 + index) + " ";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << " + names + "/Z "
            + number(page, 1) + " >> >> /Contents " + number(page, 0) + " >>");
        more.append(content);
        more.append(form);
        for (int index = 0; index < pictures; ++index)
            more.append(LyingPdf::stream(
                "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                QByteArray(4, char(index))));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return PdfBytes::pdfOf(objects + more);
}

// What the reader's text "Pictures" tells of the pages asked; none where it tells nothing.
QList<PdfPictures::Page> picturesTold(const QString& description)
{
    const QString head = PdfPluginContract::picturesKey + QStringLiteral(": ");
    const QString told = description.split(QStringLiteral("\n\n")).filter(QRegularExpression(u'^' + head)).value(0);
    return PdfPictures::readAnswer(QByteArray::fromBase64(told.mid(head.size()).toLatin1()));
}

} // namespace

void TestPdfPlugin::aHelperReadsEachPageOnce_data()
{
    // The file, made heavier by the scale given (1, 2, 4 ...) where the reading of all pages must be cut.
    QTest::addColumn<std::function<QByteArray(int)>>("file");
    // Whether the reading of all pages must have been cut by its time.
    QTest::addColumn<bool>("cut");
    // Whether every page is read on its own, none of it by the reading of all pages.
    QTest::addColumn<bool>("eachOnItsOwn");
    QTest::newRow("pages the reading of all pages did not come to within its time")
        << std::function<QByteArray(int)>([](int scale) { return pagesReadSlowly(16 * scale); }) << true << false;
    QTest::newRow("pages naming 10,050 pictures each")
        << std::function<QByteArray(int)>([](int) { return LyingPdf::picturePages(2, 10'050, 0); }) << false << true;
}

// Each picture and content stream a page is drawn from is read once by a helper, whatever reading comes
// to it first: the reading of all pages, or the page's own before it is drawn where the first did not
// finish it (its time ran out, or the page names more objects than it takes); a later reader of the
// same file has its pages' readings already.
void TestPdfPlugin::aHelperReadsEachPageOnce()
{
    QFETCH(std::function<QByteArray(int)>, file);
    QFETCH(bool, cut);
    QFETCH(bool, eachOnItsOwn);
    QImageIOPlugin* const plugin = readingsPlugin();
    QVERIFY(plugin);
    QByteArray bytes;
    int pages = 0;
    for (int scale = 1;; scale *= 2) {
        QVERIFY2(scale <= 16, "the reading of all pages always came to the end");
        bytes = file(scale);
        QFile::remove(m_readings);
        QBuffer buffer(&bytes);
        std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer, plugin));
        QVERIFY(handler);
        buffer.setProperty(PdfPluginContract::picturesProperty, QByteArray(PdfPluginContract::picturesOfAllPages));
        pages = handler->imageCount();
        const QList<PdfPictures::Page> told = picturesTold(handler->option(QImageIOHandler::Description).toString());
        QCOMPARE(told.size(), pages);
        const bool timeRanOut = std::any_of(told.cbegin(), told.cend(),
            [](const PdfPictures::Page& page) { return page.reading == PdfPictures::Page::Reading::Overlong; });
        if (cut && !timeRanOut)
            continue;
        handler->setOption(QImageIOHandler::ScaledSize, QSize(60, 85));
        QImage page;
        for (int number = 0; number < pages; ++number) {
            QVERIFY(handler->jumpToImage(number));
            QVERIFY2(handler->read(&page), qPrintable(QString::number(number)));
        }
        break;
    }
    // The next reader of the file, as a road reads it twice: its judgement, then its pages.
    {
        QBuffer buffer(&bytes);
        std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer, plugin));
        QVERIFY(handler);
        buffer.setProperty(PdfPluginContract::picturesProperty, QByteArray(PdfPluginContract::picturesOfAllPages));
        QCOMPARE(picturesTold(handler->option(QImageIOHandler::Description).toString()).size(), pages);
        handler->setOption(QImageIOHandler::ScaledSize, QSize(60, 85));
        QImage page;
        QVERIFY(handler->jumpToImage(pages - 1));
        QVERIFY(handler->read(&page));
    }
    // Each line: the helper's process, the page, the object's number and generation, the reading.
    QHash<QByteArray, int> reads;
    QSet<int> pagesRead;
    const QList<QByteArray> lines = contentsOf(m_readings).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 5)
            continue;
        pagesRead.insert(fields.at(1).toInt());
        QVERIFY2(!eachOnItsOwn || fields.at(4) == "page", line.constData());
        const QByteArray object = fields.at(0) + ' ' + fields.at(2) + ' ' + fields.at(3);
        QVERIFY2(++reads[object] == 1,
            qPrintable(QStringLiteral("page %1: object %2 read again by helper %3")
                           .arg(QString::fromLatin1(fields.at(1)), QString::fromLatin1(fields.at(2)),
                               QString::fromLatin1(fields.at(0)))));
    }
    QCOMPARE(pagesRead.size(), pages);
    // The helper built and installed beside the plug-in tells nothing, whatever the environment says.
    {
        const QByteArray before = contentsOf(m_readings);
        QBuffer buffer(&bytes);
        std::unique_ptr<QImageIOHandler> handler(handlerFor(buffer));
        QVERIFY(handler);
        buffer.setProperty(PdfPluginContract::picturesProperty, QByteArray(PdfPluginContract::picturesOfAllPages));
        QCOMPARE(picturesTold(handler->option(QImageIOHandler::Description).toString()).size(), pages);
        QImage page;
        QVERIFY(handler->read(&page));
        QCOMPARE(contentsOf(m_readings), before);
    }
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("FINORA_PDF_CALLER"))
        return drawAsCaller(argc, argv);
    if (qEnvironmentVariableIsSet("FINORA_PDF_READER_PLUGIN"))
        return readAsCaller(argc, argv);
    QGuiApplication application(argc, argv);
    TestPdfPlugin test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pdfplugin.moc"
