/*
 * Starts the updater program and turns its exit code, or the way the run ended, into a status
 * number. Version checks at program start run on a background thread, with m_checkThread marking
 * the one under way and m_status holding the latest result; the finished slot clears the pointer
 * and tells listeners. The other commands run directly from the caller and all pass through
 * runUpdater, which waits at length, waits briefly or starts the updater detached. Most public
 * commands first ask isUsable.
 */
#include "vlmskyhop.h"

#include "capplicationinfo.h"
#include "cconfiguration.h"
#include "checkversionbackgroundthread.h"
#include "crossplatformapi.h"
#include "directorysymbols.h"
#include "qapplicationaccess.h"
#include "stringfunctions.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const QString& connectionHint()
{
    static const QString hint = QStringLiteral(
        "<p>Bitte prüfen Sie Ihre Internetverbindung und<br>die Einstellungen Ihrer Sicherheitssoftware "
        "(z.B. Firewall).</p>");
    return hint;
}

const QString& alternativeDownloadHint()
{
    static const QString hint = QStringLiteral(
        "<p>Eventuell hilft es, den alternativen Download-Modus zu verwenden (Optionen: Internet/Konfiguration).</p>");
    return hint;
}

} // namespace

VLMSkyhop* VLMSkyhop::instance()
{
    static VLMSkyhop skyhop;
    return &skyhop;
}

VLMSkyhop::VLMSkyhop()
    : SkyhopBase(DirectorySymbols::applicationPath(QStringLiteral("UpdateSettings.ini")), SkyhopBase::statisticsPath())
    , m_updaterPath(DirectorySymbols::applicationPath(QStringLiteral("Skyhop.exe")))
{ }

VLMSkyhop::~VLMSkyhop()
{
    // A check still under way is ended: its updater is stopped, so quitting takes a moment, not the
    // updater's whole time limits. The thread must not outlive us.
    if (m_checkThread) {
        // Set before waiting: the loop in runUpdater looks at this flag at least every 100 ms and
        // then kills the updater, which lets the thread return by itself.
        m_abortUpdater.store(true);
        if (!m_checkThread->wait(QDeadlineTimer(quitLimitMs)))
            m_checkThread->terminate();
        // Without a limit, because the thread may still use this object until it has really ended.
        m_checkThread->wait();
    }
}

void VLMSkyhop::setWaitLimits(int startMs, int finishMs, int interactiveFinishMs)
{
    // The start limit applies to both kinds of waiting run; the finish limit is for runs with wait
    // set, the interactive one for the rest. Detached starts use none of them.
    m_startLimitMs = startMs;
    m_finishLimitMs = finishMs;
    m_interactiveFinishLimitMs = interactiveFinishMs;
}

bool VLMSkyhop::isUsable()
{
    if (!SkyhopBase::isUsable())
        return false;
    if (!QFileInfo(m_updaterPath).isFile())
        return false;
    // A program started from a CD-ROM drive cannot be updated in place, so the updater is not
    // offered there.
    const QByteArray program = cApplicationInfo::instance().applicationFilePath().toLatin1();
    return CrossPlatformApi::driveType(program.constData()) != CrossPlatformApi::driveCdRom;
}

bool VLMSkyhop::isAutoCheckEnabled()
{
    // A missing entry reads as 0, which means no automatic check.
    return cConfiguration::instance().getLong(QStringLiteral("Start"), QStringLiteral("VersionCheckEvery"), 0) != 0;
}

void VLMSkyhop::checkAtStart()
{
    if (!isUsable())
        return;
    // Any count but 0 makes a check due, a negative one included. If the automatic check is off or
    // not due, the chain moves on at once through triggerNextCheck.
    if (isAutoCheckEnabled() && daysSinceLastCheck() != 0) {
        markForUpdate();
        return;
    }
    emit triggerNextCheck();
}

int VLMSkyhop::startVersionCheck(int waitSeconds)
{
    // One check at a time: a second call gets the current status and starts nothing, even with a
    // different waiting time.
    if (m_checkThread)
        return m_status;
    m_status = statusRunning;
    auto* thread = new CheckVersionBackgroundThread(this);
    m_checkThread = thread;
    connect(thread, &QThread::finished, this, &VLMSkyhop::versionCheckThreadFinished);
    thread->start(QThread::InheritPriority);
    if (waitSeconds > 0) {
        thread->wait(QDeadlineTimer(qint64(waitSeconds) * 1000));
        // The result is taken directly because the finished slot needs the event loop, which is
        // blocked during this wait. Until that slot runs, m_checkThread stays set. With
        // waitSeconds 0 the answer is statusRunning.
        if (thread->isFinished())
            m_status = thread->result();
    }
    return m_status;
}

int VLMSkyhop::waitForVersionCheck(int waitSeconds)
{
    if (m_status != statusRunning || waitSeconds <= 0 || !m_checkThread)
        return m_status;
    QApplicationAccess::instance()->setOverrideCursor(QCursor(Qt::WaitCursor));
    m_checkThread->wait(QDeadlineTimer(qint64(waitSeconds) * 1000));
    // If the time runs out first, the status stays statusRunning and the thread carries on.
    if (m_checkThread->isFinished())
        m_status = m_checkThread->result();
    QApplicationAccess::instance()->restoreOverrideCursor();
    return m_status;
}

void VLMSkyhop::versionCheckThreadFinished()
{
    auto* thread = qobject_cast<CheckVersionBackgroundThread*>(sender());
    if (!thread)
        return;
    m_status = thread->result();
    emit markNextCheck();
    // Deleted later, since the thread object is the sender of the signal being handled.
    thread->deleteLater();
    // Cleared before backgroundCheckFinished is emitted, so a listener can start a new check from
    // its handler.
    if (m_checkThread == thread)
        m_checkThread = nullptr;
    emit backgroundCheckFinished();
    // Only an up-to-date program goes on to the next check. The status is read after the emit
    // above, so a listener that started a new check has set it to statusRunning and nothing is
    // triggered here.
    if (m_status == statusCurrent)
        emit triggerNextCheck();
}

QString VLMSkyhop::statusText(int code)
{
    // Codes without a message, among them statusCurrent, statusNewVersion and statusException,
    // give an empty string.
    switch (code) {
    case 4:
        return QStringLiteral("Das Update konnte nicht erfolgreich ausgeführt werden.");
    case 5:
    case 6:
    case 7:
    case 21:
    case 22:
    case 23:
    case 24:
        return QStringLiteral("Die Updatedateien konnten nicht fehlerfrei geladen werden.") + connectionHint()
            + alternativeDownloadHint();
    case 28:
        return QStringLiteral("Das Update konnte nicht gestartet werden.<br>Der angemeldete Benutzer hat nicht die "
                              "benötigten Rechte,<br>oder den Rechten wurde nicht zugestimmt.");
    case 91:
        return QStringLiteral("Das Online Update kann nicht gestartet werden.");
    case 97:
    case 98:
        return QStringLiteral("Die Versionsprüfung läuft noch, es gibt noch keine Antwort vom Updateserver.")
            + connectionHint();
    default:
        return QString();
    }
}

bool VLMSkyhop::showConfiguration()
{
    if (!isUsable())
        return false;
    // The dialog may stay open longer than the short wait, so the result is ignored; true means
    // only that the updater was usable.
    runUpdaterCommand(QStringLiteral("-config -t"), false, false);
    return true;
}

int VLMSkyhop::runCheck()
{
    if (!isUsable())
        return 0;
    // Runs longer than the interactive limit, 5 seconds by default, answer statusRunning while the
    // updater works on. An unusable updater gives 0, the same number as statusCurrent.
    return runUpdaterCommand(QStringLiteral("-check -auto -t"), false, false);
}

int VLMSkyhop::runCheckWithNotify()
{
    if (!isUsable())
        return 0;
    return runUpdaterCommand(QStringLiteral("-check -auto -h -notify"), false, false);
}

int VLMSkyhop::runOfflineCheck(int& days)
{
    if (!isUsable()) {
        days = 0;
        return statusDayCount;
    }
    const int result = runUpdaterCommand(QStringLiteral("-offlinecheck -auto"), false, false);
    // The updater adds 100 to the day count: exit code 107 sets days to 7 and returns
    // statusDayCount. Smaller numbers are status codes and leave days untouched.
    if (result < 100)
        return result;
    days = result - 100;
    return statusDayCount;
}

int VLMSkyhop::checkIfDue(int maxDays)
{
    if (!isUsable())
        return 0;
    int days = 0;
    const int result = runOfflineCheck(days);
    // With maxDays 7, a count of 7 starts nothing and 8 starts the online check. An offline run
    // that gave no day count starts it too.
    if (result != statusDayCount || days > maxDays)
        return runCheck();
    return 0;
}

bool VLMSkyhop::runUpdaterWithArgs()
{
    return runUpdaterCommand(QStringLiteral("-update -auto"), false, true) == statusStartedDetached;
}

bool VLMSkyhop::startUpdateAndClose()
{
    // The updater is started first, so the program stays open if that fails.
    if (!runUpdaterWithArgs())
        return false;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (auto* window = qobject_cast<QMainWindow*>(widget)) {
            // Closes through the window's ordinary path once control is back in the event loop.
            QTimer::singleShot(0, window, &QWidget::close);
            // Only the first main window found is closed.
            break;
        }
    }
    return true;
}

bool VLMSkyhop::launchAutoUpdate()
{
    const QByteArray program = m_updaterPath.toLatin1();
    return CrossPlatformApi::shellExecuteWithArgs(program.constData(), "-update -auto", "");
}

int VLMSkyhop::runUpdaterCommand(const QString& arguments, bool wait, bool detached)
{
    // Splits at blanks, so "-config -t" gives two arguments. An argument that contains a blank has
    // to go to runUpdater directly.
    return runUpdater(arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts), wait, detached);
}

int VLMSkyhop::runUpdater(const QStringList& arguments, bool wait, bool detached)
{
    // Empty when the file does not exist, which both branches below report as statusNotStarted.
    const QString program = QFileInfo(m_updaterPath).canonicalFilePath();
    if (detached) {
        if (program.isEmpty())
            return statusNotStarted;
        const std::string file = StringFunctions::toCp1252(program);
        const std::string parameters = StringFunctions::toCp1252(arguments.join(QLatin1Char(' ')));
        return CrossPlatformApi::shellExecuteWithArgs(file.c_str(), parameters.c_str(), "") ? statusStartedDetached
                                                                                            : statusNotStarted;
    }
    if (program.isEmpty())
        return statusNotStarted;
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->start(QIODevice::ReadWrite);
    if (!process->waitForStarted(m_startLimitMs))
        return statusNotStarted;
    if (wait) {
        // Waited in short steps, so that quitting can end the updater at once.
        const QDeadlineTimer deadline(m_finishLimitMs);
        for (;;) {
            // Tested before waiting, because waitForFinished returns false for a process that has
            // already ended.
            if (process->state() == QProcess::NotRunning)
                return process->exitCode();
            if (m_abortUpdater.load() || deadline.hasExpired())
                break;
            // Steps last 100 ms at most, or less near the end: with 40 ms left it waits 40.
            if (process->waitForFinished(int(std::clamp<qint64>(deadline.remainingTime(), 0, 100))))
                return process->exitCode();
        }
        process->kill();
        process->waitForFinished(5000);
        // Here the updater has been killed; the code says only that it gave no answer in time.
        return statusRunning;
    }
    QApplicationAccess::instance()->setOverrideCursor(QCursor(Qt::WaitCursor));
    const bool finished = process->waitForFinished(m_interactiveFinishLimitMs);
    QApplicationAccess::instance()->restoreOverrideCursor();
    if (finished)
        return process->exitCode();
    // The updater goes on running (its configuration dialog may be open); the object goes with it.
    QProcess* running = process.release();
    // Destroying a QProcess kills a program still running in it, so the unique_ptr has given up
    // ownership and the object deletes itself when the updater ends.
    connect(running, &QProcess::finished, running, &QObject::deleteLater);
    return statusRunning;
}
