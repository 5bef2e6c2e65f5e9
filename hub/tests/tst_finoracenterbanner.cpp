// ctest-labels: widget;net
#include "bannerdescription.h"
#include "busydisk.h"
#include "cconfiguration.h"
#include "directorysymbols.h"
#include "finoracenter.h"
#include "finoracenterbanner.h"
#include "finoracenterform.h"
#include "hubinstallationfixture.h"
#include "inifile.h"
#include "lyingpdf.h"
#include "messageboxanswerer.h"
#include "metricmanager.h"
#include "modaldialog.h"
#include "patience.h"
#include "proceedupdatedlg.h"
#include "processorwait.h"
#include "scriptedhttpserver.h"
#include "startrecorder.h"
#include "vlmskyhop.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

QByteArray description(const QByteArray& entries)
{
    return "{\"version\": 1, \"banner_descriptions\": [" + entries + "]}";
}

const QByteArray textBanner = "{\"id\": \"news\", \"text\": \"Neu: Belege scannen\", \"color_bg\": \"#204060\", "
                              "\"color_fg\": \"#ffffff\"}";

QByteArray pngBytes()
{
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Takes the addresses that would go to the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher()
    {
        for (const char* scheme : { "https", "file" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : { "https", "file" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// The banner part alone on a bare form, set up as the window sets it up.
struct BareBanner
{
    BareBanner()
    {
        ui.setupUi(&window);
        banner.setupBanner(nullptr);
    }

    QMainWindow window;
    FinoraCenterClass ui;
    FinoraCenterBanner banner { &window, &ui };
};

} // namespace

class TestFinoraCenterBanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void withoutConfigurationNoBanner();
    void bannerAreaFollowsTheDescription();
    void bannerSetsItsFontsAndOpensItsLinks();
    void textBannerClosedAndReactivated();
    void pictureBannerOpensItsAddress();
    void brokenDescriptionIsReported();
    void updateQuestionDeclined();
    void updateQuestionOverAnotherDialog();
    void aBannerPdfIsShownOnceDrawn();
    // Last: ending the event loop leaves the application quitting, so no test may follow it.
    void updateAcceptedEndsTheEventLoopNotTheProcess();
    void newVersionFoundAsksAndStartsTheUpdater();

private:
    void configure(const QString& url, const QString& file);
    QString writeDescription(const QByteArray& text);

    TestSandbox m_sandbox;
    std::unique_ptr<FinoraCenter> m_window;
};

void TestFinoraCenterBanner::initTestCase()
{
    // A banner's PDF is drawn through the build's PDF plug-in, found before any picture is read.
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
    QVERIFY(m_sandbox.isValid());
    const QString program = HubInstallationFixture::install(m_sandbox);
    QVERIFY(!program.isEmpty());
    QVERIFY(HubInstallationFixture::open(program));
    DirectorySymbols::setSymbol(QStringLiteral("COMMONSETTINGS"), m_sandbox.filePath(QStringLiteral("common")));
}

void TestFinoraCenterBanner::init()
{
    QDir(m_sandbox.filePath(QStringLiteral("common"))).removeRecursively();
    configure(QString(), QString());
}

void TestFinoraCenterBanner::cleanup()
{
    m_window.reset();
}

void TestFinoraCenterBanner::configure(const QString& url, const QString& file)
{
    QVERIFY(cConfiguration::instance().setString(QStringLiteral("DynamicBanner"), QStringLiteral("URL"), url));
    QVERIFY(cConfiguration::instance().setString(QStringLiteral("DynamicBanner"), QStringLiteral("File"), file));
}

QString TestFinoraCenterBanner::writeDescription(const QByteArray& text)
{
    m_sandbox.writeFile(QStringLiteral("banner/local.json"), text);
    return m_sandbox.filePath(QStringLiteral("banner/local.json"));
}

void TestFinoraCenterBanner::withoutConfigurationNoBanner()
{
    MessageBoxAnswerer boxes;
    m_window = std::make_unique<FinoraCenter>();
    QCOMPARE(m_window->banner()->dynamicBanner().status(), 1);
    QVERIFY(m_window->form()->m_bannerContainer->isHidden());
    QVERIFY(!m_window->form()->m_horizontalShadowLabel->isHidden());
    QVERIFY(!m_window->banner()->currentBanner());
    QCOMPARE(boxes.count(), 0);
}

void TestFinoraCenterBanner::bannerAreaFollowsTheDescription()
{
    // The area on a bare form: shown with a description, hidden again without one.
    BareBanner bare;
    auto& [window, ui, banner] = bare;
    window.resize(1000, 700);
    window.show();
    QVERIFY(!ui.m_bannerContainer->isVisibleTo(&window));
    QVERIFY(ui.m_horizontalShadowLabel->isVisibleTo(&window));

    auto description = std::make_unique<BannerDescription>(nullptr, QStringLiteral("news"));
    description->text = QStringLiteral("Neu: Belege scannen");
    description->backgroundColor = QColor(0x20, 0x40, 0x60);
    description->foregroundColor = Qt::white;
    banner.showBanner(std::move(description));
    QVERIFY(banner.currentBanner());
    QCOMPARE(banner.currentBanner()->id, QStringLiteral("news"));
    QVERIFY(ui.m_bannerContainer->isVisibleTo(&window));
    QVERIFY(!ui.m_horizontalShadowLabel->isVisibleTo(&window));
    QCOMPARE(ui.m_bannerContent->text(), QStringLiteral("Neu: Belege scannen"));
    QCOMPARE(ui.m_bannerContainer->palette().color(QPalette::Window), QColor(0x20, 0x40, 0x60));
    QCOMPARE(ui.m_bannerContent->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The close button keeps to the top-right corner of the area.
    QPushButton* close = ui.m_bannerCloseButton;
    QTRY_COMPARE(close->x(), ui.m_bannerContainer->width() - close->width());
    QCOMPARE(close->y(), 0);
    window.resize(1200, 700);
    QTRY_COMPARE(close->x(), ui.m_bannerContainer->width() - close->width());

    close->click();
    QVERIFY(!banner.currentBanner());
    QVERIFY(!ui.m_bannerContainer->isVisibleTo(&window));
    QVERIFY(ui.m_horizontalShadowLabel->isVisibleTo(&window));

    banner.showBanner(nullptr);
    QVERIFY(!banner.currentBanner());
    QVERIFY(!ui.m_bannerContainer->isVisibleTo(&window));
}

void TestFinoraCenterBanner::bannerSetsItsFontsAndOpensItsLinks()
{
    // The banner alone on a bare form: its text and its reset link get their fonts, and the links of
    // its text open in the browser, web pages only.
    BareBanner bare;
    const FinoraCenterClass& ui = bare.ui;
    const MetricManager* metrics = MetricManager::instance();
    QCOMPARE(ui.m_bannerContent->font().pixelSize(), metrics->scaleFloor(18));
    QCOMPARE(ui.m_bannerContent->font().weight(), QFont::Normal);
    QCOMPARE(ui.m_resetBanner->font().pixelSize(), metrics->scaleFloor(16));
    QVERIFY(!ui.m_resetBanner->isHidden());

    UrlCatcher catcher;
    Q_EMIT ui.m_bannerContent->linkActivated(QStringLiteral("file:///etc/passwd"));
    QVERIFY(catcher.opened.isEmpty());
    Q_EMIT ui.m_bannerContent->linkActivated(QStringLiteral("https://www.example.org/aktion"));
    QCOMPARE(catcher.opened, QList<QUrl> { QUrl(QStringLiteral("https://www.example.org/aktion")) });
}

void TestFinoraCenterBanner::textBannerClosedAndReactivated()
{
    configure(QString(), writeDescription(description(textBanner)));
    m_window = std::make_unique<FinoraCenter>();
    FinoraCenterClass* form = m_window->form();
    QVERIFY(m_window->banner()->currentBanner());
    QCOMPARE(m_window->banner()->currentBanner()->id, QStringLiteral("news"));
    QVERIFY(!form->m_bannerContainer->isHidden());
    QVERIFY(form->m_horizontalShadowLabel->isHidden());
    QCOMPARE(form->m_bannerContent->text(), QStringLiteral("Neu: Belege scannen"));
    QCOMPARE(form->m_bannerContainer->palette().color(QPalette::Window), QColor(0x20, 0x40, 0x60));
    const int line = QFontMetrics(form->m_bannerContent->font()).height();
    const int padding = MetricManager::instance()->scale(8);
    QCOMPARE(form->m_bannerContent->maximumHeight(), 4 * line + 2 * padding);
    QCOMPARE(form->m_bannerContent->minimumHeight(), 2 * line + 2 * padding);
    QCOMPARE(form->m_bannerContent->margin(), padding);
    QCOMPARE(form->m_bannerContent->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(m_window->banner()->dynamicBanner().useCount(QStringLiteral("news")), 1);

    // A click on a text banner opens nothing.
    StartRecorder starts;
    QTest::mouseClick(form->m_bannerContent, Qt::LeftButton);
    QCOMPARE(starts.count(), 0);

    form->m_bannerCloseButton->click();
    QVERIFY(!m_window->banner()->currentBanner());
    QVERIFY(form->m_bannerContainer->isHidden());
    QVERIFY(!form->m_horizontalShadowLabel->isHidden());

    // Closed for good: the next start shows no banner.
    m_window = std::make_unique<FinoraCenter>();
    QVERIFY(!m_window->banner()->currentBanner());
    QVERIFY(m_window->form()->m_bannerContainer->isHidden());

    // "Alle Banner wieder aktivieren" brings it back.
    Q_EMIT m_window->form()->m_resetBanner->linkActivated(QStringLiteral("ops://resetBanner"));
    QVERIFY(m_window->banner()->currentBanner());
    QVERIFY(!m_window->form()->m_bannerContainer->isHidden());
}

void TestFinoraCenterBanner::pictureBannerOpensItsAddress()
{
    ScriptedHttpServer server;
    ScriptedHttpServer::Reply png;
    png.body = pngBytes();
    png.contentType = "image/png";
    server.setReply(QStringLiteral("/bild.png"), png);
    const QByteArray entry = "{\"id\": \"pic\", \"color_bg\": \"#000000\", \"color_fg\": \"#ffffff\", \"image\": "
                             "{\"image_url\": \""
        + server.url(QStringLiteral("/bild.png")).toString().toUtf8()
        + "\", \"action_url\": \"https://example.invalid/angebot\"}}";
    server.setReply(QStringLiteral("/banner.json"), ScriptedHttpServer::Reply::json(description(entry)));
    configure(server.url(QStringLiteral("/banner.json")).toString(), QString());

    m_window = std::make_unique<FinoraCenter>();
    QTRY_VERIFY(m_window->banner()->currentBanner());
    FinoraCenterClass* form = m_window->form();
    const int height = MetricManager::instance()->scale(120);
    QCOMPARE(m_window->banner()->currentBanner()->type(), 2);
    QCOMPARE(form->m_bannerContent->maximumHeight(), height);
    QCOMPARE(form->m_bannerContent->minimumHeight(), height);
    QCOMPARE(form->m_bannerContent->margin(), 0);
    QCOMPARE(form->m_bannerContent->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(form->m_bannerContent->pixmap().height() <= height);
    QVERIFY(!form->m_bannerContent->pixmap().isNull());
    const QSpacerItem* spacer = form->m_bannerLayout->itemAt(0)->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    StartRecorder starts;
    QTest::mouseClick(form->m_bannerContent, Qt::LeftButton);
    QCOMPARE(starts.count(), 1);
    QCOMPARE(starts.last().kind, CrossPlatformApi::StartRequest::OpenDocument);
    QCOMPARE(starts.last().target, QStringLiteral("https://example.invalid/angebot"));
}

void TestFinoraCenterBanner::brokenDescriptionIsReported()
{
    configure(QString(), writeDescription("{\"version\": 7}"));
    MessageBoxAnswerer boxes;
    m_window = std::make_unique<FinoraCenter>();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().caption, QStringLiteral("Fehler in der Banner Konfiguration"));
    QVERIFY(boxes.last().text.contains(QStringLiteral("json: Unbekannte Versionsnummer")));
    QVERIFY(m_window->form()->m_bannerContainer->isHidden());
}

void TestFinoraCenterBanner::updateQuestionDeclined()
{
    m_window = std::make_unique<FinoraCenter>();
    QString shownText;
    whenModal<ProceedUpdateDlg>([&shownText](ProceedUpdateDlg* dialog) {
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            shownText += label->text();
        dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    m_window->banner()->askForUpdate(m_window.get());
    QVERIFY(shownText.contains(QStringLiteral("Eine neue Programmversion ist verfügbar!")));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestFinoraCenterBanner::updateQuestionOverAnotherDialog()
{
    m_window = std::make_unique<FinoraCenter>();
    QDialog outer(m_window.get());
    QWidget* questionParent = nullptr;
    QTimer::singleShot(0, this, [&] {
        whenModal<ProceedUpdateDlg>([&](ProceedUpdateDlg* dialog) {
            questionParent = dialog->parentWidget();
            dialog->reject();
        });
        m_window->banner()->askForUpdate(m_window.get());
        outer.reject();
    });
    outer.exec();
    QCOMPARE(questionParent, &outer);
}

// Banner PDFs found in the cache at the program's start are drawn beside the window: the best one is
// shown once its page is drawn, without the user doing anything, and none is fetched again; a banner
// shown before its page is drawn shows it once drawn. The window's thread is never held longer than a
// quarter second meanwhile, though the disk takes longer than that for each file put on it (the
// downloaded description, the use count, the banner the user closes).
void TestFinoraCenterBanner::aBannerPdfIsShownOnceDrawn()
{
    // Pages that take the PDF engine far longer to draw than the window waits.
    const QByteArray slowPage = LyingPdf::onePage(QByteArray("0 0 m 595 842 l S ").repeated(2000), "<< >>");
    constexpr int banners = 6;
    ScriptedHttpServer server;
    QByteArray entries;
    for (int index = 0; index < banners; ++index) {
        const QString path = QStringLiteral("/bild%1.pdf").arg(index);
        ScriptedHttpServer::Reply pdf;
        pdf.body = slowPage;
        pdf.contentType = "application/pdf";
        server.setReply(path, pdf);
        QVERIFY(m_sandbox.writeFile(QStringLiteral("common/BannerCache/p%1_bild%1.pdf").arg(index), slowPage));
        entries += QByteArray(index ? "," : "") + "{\"id\": \"p" + QByteArray::number(index)
            + "\", \"relevance\": " + QByteArray::number(100 - index)
            + ", \"color_bg\": \"#000000\", \"color_fg\": \"#ffffff\", \"image\": {\"image_url\": \""
            + server.url(path).toString().toUtf8() + "\"}}";
    }
    server.setReply(QStringLiteral("/banner.json"), ScriptedHttpServer::Reply::json(description(entries)));
    configure(server.url(QStringLiteral("/banner.json")).toString(), QString());

    QVERIFY(m_sandbox.writeFile(QStringLiteral("banner/neu.pdf"), slowPage));

    QMainWindow window;
    FinoraCenterClass ui;
    ui.setupUi(&window);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The longest time the window's thread did not come back to its events, less its waits for a
    // processor (a busy machine's share, not the banner's doing).
    qint64 longest = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 lastWait = ProcessorWait::waitedForAProcessorMs();
    QTimer ticks;
    ticks.setInterval(5);
    connect(&ticks, &QTimer::timeout, &ticks, [&] {
        const qint64 now = clock.elapsed();
        const qint64 waited = ProcessorWait::waitedForAProcessorMs();
        longest = std::max(longest, now - lastTick - (waited - lastWait));
        lastTick = now;
        lastWait = waited;
    });
    ticks.start();
    std::optional<BusyDisk> busyDisk(std::in_place, 400);
    FinoraCenterBanner banner(&window, &ui);
    banner.setupBanner(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!ui.m_bannerContent->pixmap().isNull(), Patience::untilItComes());
    qInfo("Shown after %lld ms.", clock.elapsed());
    QVERIFY(banner.currentBanner());
    QCOMPARE(banner.currentBanner()->id, QStringLiteral("p0"));
    QCOMPARE(ui.m_bannerContent->pixmap().height(), MetricManager::instance()->scale(120));
    for (int index = 0; index < banners; ++index)
        QCOMPARE(server.requestCount(QStringLiteral("/bild%1.pdf").arg(index)), 0);

    // A banner shown before its page is drawn shows the page once it is drawn.
    auto undrawn = std::make_unique<BannerDescription>(nullptr, QStringLiteral("neu"));
    undrawn->image = std::make_unique<BannerImage>();
    undrawn->image->localPath = m_sandbox.filePath(QStringLiteral("banner/neu.pdf"));
    banner.showBanner(std::move(undrawn));
    QVERIFY(ui.m_bannerContent->pixmap().isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!ui.m_bannerContent->pixmap().isNull(), Patience::untilItComes());
    QCOMPARE(banner.currentBanner()->id, QStringLiteral("neu"));
    // Closed for good by the user.
    ui.m_bannerCloseButton->click();
    QVERIFY(ui.m_bannerContainer->isHidden());
    QTest::qWait(50);
    ticks.stop();
    busyDisk.reset();
    qInfo("The window's thread was held at most %lld ms.", longest);
    QVERIFY2(longest <= 250, qPrintable(QStringLiteral("the window's thread was held %1 ms").arg(longest)));
}

void TestFinoraCenterBanner::updateAcceptedEndsTheEventLoopNotTheProcess()
{
    m_window = std::make_unique<FinoraCenter>();
    QEventLoop loop;
    QTimer::singleShot(0, this, [this] {
        whenModal<ProceedUpdateDlg>([](ProceedUpdateDlg* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("proceedButton"))->click();
        });
        m_window->banner()->askForUpdate(m_window.get());
    });
    // Without the exit the loop ends with 1 after a while.
    QTimer::singleShot(20000, &loop, [&loop] { loop.exit(1); });
    // The process goes on: the answer ends the event loop with 0 through the ordinary path.
    QCOMPARE(loop.exec(), 0);
    QVERIFY(m_window);
}

void TestFinoraCenterBanner::newVersionFoundAsksAndStartsTheUpdater()
{
    // The updater's stand-in answers the background check with 2 (a newer version exists) and
    // records each of its runs; the check is due at start.
    const QString updater = m_sandbox.filePath(QStringLiteral("app/Skyhop.exe"));
    QVERIFY(HubInstallationFixture::copyProgram(QStringLiteral(FINORA_SKYHOP_STANDIN), updater));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/UpdateSettings.ini"), "[Skyhop]\r\n"));
    QVERIFY(cConfiguration::instance().setLong(QStringLiteral("Start"), QStringLiteral("VersionCheckEvery"), 1));
    const QString record = m_sandbox.filePath(QStringLiteral("skyhop.log"));
    QFile::remove(record);
    qputenv("FINORA_STANDIN_RECORD", record.toUtf8());
    qputenv("FINORA_STANDIN_EXIT_CODE", "2");
    m_window = std::make_unique<FinoraCenter>();

    bool asked = false;
    const QPointer<QTimer> answer = whenModal<ProceedUpdateDlg>([&asked](ProceedUpdateDlg* dialog) {
        asked = true;
        dialog->findChild<QPushButton*>(QStringLiteral("proceedButton"))->click();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    deadline.start(20000);
    // The application's event loop, as in the program: the accepted question ends it with 0.
    const int exitCode = QCoreApplication::exec();
    // A question that never came leaves no watcher for the tests after this one.
    delete answer.data();
    qunsetenv("FINORA_STANDIN_EXIT_CODE");
    QCOMPARE(exitCode, 0);
    QVERIFY(asked);
    QCOMPARE(VLMSkyhop::instance()->waitForVersionCheck(0), VLMSkyhop::statusNewVersion);
    // The check, then the installation, started detached.
    const auto runs = [&record] {
        QFile file(record);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(runs(), QByteArray("-check -auto -h\n-update -auto\n"), 10000);
    qunsetenv("FINORA_STANDIN_RECORD");
    QVERIFY(cConfiguration::instance().setLong(QStringLiteral("Start"), QStringLiteral("VersionCheckEvery"), 0));
    QVERIFY(QFile::remove(m_sandbox.filePath(QStringLiteral("app/UpdateSettings.ini"))));
    QVERIFY(QFile::remove(updater));
}

QTEST_MAIN(TestFinoraCenterBanner)
#include "tst_finoracenterbanner.moc"
