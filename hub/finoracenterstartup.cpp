#include "finoracenterstartup.h"

#include "capplicationinfo.h"
#include "cconfiguration.h"
#include "confirmeventtrackingdlg.h"
#include "crossplatformapi.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "filefunctions.h"
#include "filepathparts.h"
#include "finoracenter.h"
#include "finoracenterapplication.h"
#include "finoracenterform.h"
#include "finoracentertaxcasearea.h"
#include "metricmanager.h"
#include "pixmapmanager.h"
#include "platformmessagebox.h"
#include "pluginfolders.h"
#include "singleinstanceguard.h"
#include "stringfunctions.h"
#include "stylevlm.h"
#include "taxfilesfiltermodel.h"
#include "yrnfilename.h"

#include <QDir>
#include <QLibraryInfo>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

namespace FinoraCenterStartup {

namespace {

void messageBox(const QString& text, const QString& caption, unsigned int style)
{
    CrossPlatformApi::messageBox(
        StringFunctions::toCp1252(text).c_str(), StringFunctions::toCp1252(caption).c_str(), style);
}

bool canShowDialogs()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Whether a window system is there to show a message box before the program's application object
// exists: not under the offscreen and minimal platforms, and only with a display to talk to.
bool displayForEarlyMessages()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal")))
        return false;
    return !platform.isEmpty() || qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// A short-lived application object for a refusal before start-up made one: a user who started the
// program from the desktop sees no terminal. A display that does not answer falls back to offscreen
// (and the message stays on the standard error stream) instead of ending the process.
std::unique_ptr<QApplication> earlyApplication()
{
    if (QCoreApplication::instance() || !displayForEarlyMessages())
        return nullptr;
    const bool platformSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv(
        "QT_QPA_PLATFORM", (platformSet && !platform.isEmpty() ? platform : QByteArray("xcb;wayland")) + ";offscreen");
    static int argc = 1;
    static char name[] = "FinoraCenter";
    static char* argv[] = { name, nullptr };
    auto application = std::make_unique<QApplication>(argc, argv);
    // German button texts, as later in the program.
    auto* translator = new QTranslator(application.get());
    if (translator->load(QStringLiteral("qt_de.qm"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    if (platformSet)
        qputenv("QT_QPA_PLATFORM", platform);
    else
        qunsetenv("QT_QPA_PLATFORM");
    return application;
}

int showMessageBox(const std::string& text, const std::string& caption, unsigned int style, QObject* owner)
{
    const QString textString = StringFunctions::fromCp1252(text);
    const QString captionString = StringFunctions::fromCp1252(caption);
    std::fprintf(stderr, "%s: %s\n", captionString.toLocal8Bit().constData(), textString.toLocal8Bit().constData());
    std::fflush(stderr);
    const std::unique_ptr<QApplication> temporary = earlyApplication();
    if (!canShowDialogs())
        return CrossPlatformApi::unansweredMessageBoxAnswer(style);
    std::unique_ptr<QMessageBox> box = PlatformMessageBox::create(textString, captionString, style, owner);
    const int result = box->exec();
    box.reset();
    return PlatformMessageBox::answer(result, style);
}

bool isKeyDown(int virtualKey)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    switch (virtualKey) {
    case CrossPlatformApi::keyShift:
        return modifiers.testFlag(Qt::ShiftModifier);
    case CrossPlatformApi::keyControl:
        return modifiers.testFlag(Qt::ControlModifier);
    default:
        return false;
    }
}

// "<name>" expanded by the file environment.
QString expandedPath(const QString& path)
{
    return StringFunctions::fromCp1252(YRNFileName(StringFunctions::toCp1252(path)).asString());
}

void loadDirectorySymbols()
{
    DirectorySymbols::loadInstallation(cApplicationInfo::instance().applicationDir());
    const QString documents
        = StringFunctions::fromCp1252(CrossPlatformApi::systemDirectory(CrossPlatformApi::documentsDirectory));
    const QString documentsName
        = StringFunctions::fromCp1252(CrossPlatformApi::systemDirectoryName(CrossPlatformApi::documentsDirectory));
    FileFunctions::registerPathAlias(documents, documentsName);
}

// Diagnostics for benchmarks and screenshots: with FINORA_CENTER_QUIT_WHEN_LISTED set, the program
// ends as soon as the window has shown its first tax cases; with FINORA_CENTER_SCREENSHOT set to a
// file name, it first saves a picture of the window there.
void watchForFirstListing(FinoraCenter* window)
{
    const QString screenshot = qEnvironmentVariable("FINORA_CENTER_SCREENSHOT");
    if (!qEnvironmentVariableIsSet("FINORA_CENTER_QUIT_WHEN_LISTED") && screenshot.isEmpty())
        return;
    auto* timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer, screenshot] {
        // The list page replaces the empty state a moment after the rows arrive.
        QListView* view = window->form()->m_taxFilesView;
        if (!window->isVisible() || window->taxCaseArea()->taxFilesFilterModel()->rowCount() == 0 || !view->isVisible())
            return;
        timer->stop();
        // The view lays its items out once the events of the new rows have run.
        view->doItemsLayout();
        window->repaint();
        if (!screenshot.isEmpty())
            window->grab().save(screenshot);
        QTimer::singleShot(0, window, &QWidget::close);
    });
    timer->start(10);
}

} // namespace

QString applicationNameTemplate()
{
    return QStringLiteral("Finora-Center $NextYear");
}

QString applicationName(const QString& nameTemplate)
{
    QString name = nameTemplate;
    name.replace(QStringLiteral("$ThisYear"), QStringLiteral("2025"));
    name.replace(QStringLiteral("$LastYear"), QStringLiteral("2024"));
    name.replace(QStringLiteral("$NextYear"), QStringLiteral("2026"));
    name.replace(QStringLiteral("$NextNextYear"), QStringLiteral("2027"));
    return name;
}

bool checkProgramLocation(const QString& programDirectory)
{
    if (!FileFunctions::isUncPath(programDirectory))
        return true;
    messageBox(QStringLiteral("Das Programm kann nicht direkt aus einem Netzwerkpfad (UNC-Pfad) gestartet werden."),
        QStringLiteral("Fehler"), CrossPlatformApi::styleYesNoCancel);
    return false;
}

bool applySafeMode(long secureStart)
{
    if (secureStart != 1)
        return false;
    qputenv("QT_OPENGL", "software");
    qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL, true);
    return true;
}

int applyZoom(long scalePercent)
{
    MetricManager* metrics = MetricManager::instance();
    const int zoom = metrics->setZoom(int(std::clamp<long>(scalePercent, INT_MIN, INT_MAX)), true);
    metrics->loadSizeMapping(DirectorySymbols::applicationPath(QStringLiteral("SizeMapping.xml")), false);
    return zoom;
}

void applyGermanLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

bool installQtTranslator(QCoreApplication* application, const QString& translationsFolder)
{
    auto* translator = new QTranslator(application);
    if (translator->load(QStringLiteral("qt_de.qm"), translationsFolder, QString(), QString())) {
        QCoreApplication::installTranslator(translator);
        return true;
    }
    delete translator;
    messageBox(QStringLiteral("Translator konnte nicht geladen werden"), QStringLiteral("Finora-Center"),
        CrossPlatformApi::styleOk);
    return false;
}

void installPlatformHandlers()
{
    CrossPlatformApi::setMessageBoxHandler(showMessageBox);
    CrossPlatformApi::setKeyStateHandler(isKeyDown);
}

void addPluginFolders(const QString& programDirectory)
{
    const QDir program(programDirectory);
    QCoreApplication::addLibraryPath(program.absolutePath());
    // The program's own plug-ins first: its PDF plug-in, not another of the same format.
    PluginFolders::putFirst(program.filePath(QStringLiteral("plugins")));
}

int run(int& argc, char** argv)
{
    installPlatformHandlers();

    // Never from a network path; the program folder becomes the current folder, so that the
    // relative pictures of the window are found.
    const QString programDirectory = cApplicationInfo::instance().applicationDirPath();
    if (!checkProgramLocation(programDirectory))
        return 0;
    FileFunctions::changeCurrentDirectory(FilePathParts(programDirectory));

    // The settings store without cache, the directory symbols, then the configuration "VLMKonf.ini":
    // without it the program cannot start.
    cSettingsStore::instance().setCacheEnabled(false);
    loadDirectorySymbols();
    if (!cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini"))) {
        messageBox(QStringLiteral("Konfiguration nicht gefunden.\nDas Programm kann nicht gestartet werden."),
            QStringLiteral("Fehler"), CrossPlatformApi::styleYesNoCancel);
        return 0;
    }
    cConfiguration& configuration = cConfiguration::instance();

    // What must be set before the application object: safe mode, DPI rounding, the application name
    // and the zoom.
    applySafeMode(configuration.getLong(QStringLiteral("Compatibility"), QStringLiteral("SecureStart"), 1));
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    QCoreApplication::setApplicationName(
        QString::fromLatin1(StringFunctions::toCp1252Bytes(applicationName(applicationNameTemplate()))));
    applyZoom(configuration.getLong(QStringLiteral("Anzeige"), QStringLiteral("Scale"), 100));
    MetricManager* metrics = MetricManager::instance();
    // Dates, numbers and calendars in German whatever the system's locale, before the first widget.
    applyGermanLocale();

    // The application object with its plug-in folders, style, style sheet and the Qt translation.
    FinoraCenterApplication application(argc, argv);
    addPluginFolders(programDirectory);
    QApplication::setStyle(new StyleVLM());
    StyleVLM::setApplicationStyleSheet();
    installQtTranslator(&application, QLibraryInfo::path(QLibraryInfo::TranslationsPath));

    // One hub per user and year: a second start ends here.
    auto guard = std::make_unique<SingleInstanceGuard>(QCoreApplication::applicationName());
    if (guard->isOperational() && !guard->isPrimaryInstance())
        return 0;

    // The shared settings and log folders, the pictures and the application font.
    DirectorySymbols::ensureDirectory(QStringLiteral("<COMMONSETTINGS>"), false);
    DirectorySymbols::ensureDirectory(QStringLiteral("<COMMONLOGFILES>"), false);
    PixmapManager::createInstance(0)->loadImageMapping(
        expandedPath(QStringLiteral("<BASEDIR>/media/images/images.xml")));
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Fira Sans"));
    font.setPixelSize(metrics->scaleFloor(14));
    font.setWeight(QFont::Medium);
    QApplication::setFont(font);

    // The one-time consent question.
    checkEventTrackingConsent();

    // The window, brought forward by a second start, and the event loop until its last window closes.
    auto window = std::make_unique<FinoraCenter>(nullptr);
    window->raise();
    window->show();
    QObject::connect(
        guard.get(), &SingleInstanceGuard::instanceStarted, window.get(), &FinoraCenter::activateMainWindow);
    const QMetaObject::Connection quitConnection
        = QObject::connect(&application, &QGuiApplication::lastWindowClosed, &application, &QCoreApplication::quit);
    watchForFirstListing(window.get());
    const int result = QApplication::exec();

    Q_UNUSED(quitConnection)
    window.reset();
    guard.reset();
    return result;
}

} // namespace FinoraCenterStartup
