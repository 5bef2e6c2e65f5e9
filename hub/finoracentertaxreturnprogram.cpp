// The main window's start and supervision of the tax-return program: opening a tax-case file, starting a
// new one, the question when the file is open already, and the bookkeeping of the started programs.
#include "finoracentertaxreturnprogram.h"

#include "cconfiguration.h"
#include "crossplatformapi.h"
#include "directorysymbols.h"
#include "filefunctions.h"
#include "finoracentertaxcasearea.h"
#include "inifile.h"
#include "platformmessagebox.h"
#include "runningprocesses.h"
#include "sharedmemorysegment.h"
#include "stringfunctions.h"
#include "systemwideinfo.h"
#include "taxfile.h"
#include "taxfilemanager.h"
#include "taxfilesettings.h"
#include "validatedbuffer.h"
#include "yrnfilename.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

QString onVlmStartSetting()
{
    return cConfiguration::instance().getString(startCenterSection(), QStringLiteral("OnVLMStart"), QString());
}

// The name under which the process records when it was started (milliseconds since the epoch).
const char* startTimeProperty()
{
    return "finoraStartedAt";
}

// A program that crashes within this time after its start is taken for a broken installation.
constexpr qint64 crashAtOnceMs = 10000;

// The launcher of the outside GUI-test tool when that tool is installed and its server runs, else empty.
QString guiTestLauncher()
{
    if (!qEnvironmentVariableIsSet("SQUISH_PREFIX"))
        return QString();
    const QString launcher = QString::fromUtf8(qgetenv("SQUISH_PREFIX")) + QStringLiteral("/bin/dllpreload.exe");
    if (!FileFunctions::fileExists(launcher) || findRunningProcess(QStringLiteral("_squishserver.exe")) == 0)
        return QString();
    return launcher;
}

void showInstallationError(QWidget* window)
{
    QMessageBox::critical(window, QStringLiteral("Fehlerhafte Installation"),
        QStringLiteral(
            "Ihre Installation ist fehlerhaft!\n\nDie Velmora kann nicht gestartet werden.\nInstallieren Sie "
            "das Programm erneut."),
        QMessageBox::Ok);
}

} // namespace

FinoraCenterTaxReturnProgram::FinoraCenterTaxReturnProgram(QWidget* window, FinoraCenterTaxCaseArea* taxCaseArea)
    : m_window(window)
    , m_taxCaseArea(taxCaseArea)
{ }

QString FinoraCenterTaxReturnProgram::taxReturnProgramPath()
{
    return QDir::toNativeSeparators(DirectorySymbols::applicationPath(QStringLiteral("VLM.exe")));
}

void FinoraCenterTaxReturnProgram::openTaxFile(const QString& taxFileId)
{
    TaxFileManager* manager = m_taxCaseArea->currentTaxFileManager();
    if (taxFileId.isEmpty() || !manager)
        return;
    TaxFile* taxFile = manager->taxFile(taxFileId);
    if (!taxFile)
        return;
    // A start of the program on this file is under way: the same gesture came in once more. Once the
    // program has published its block, the block answers instead. Asked without waiting for the lock
    // of the blocks: while it is busy, the start under way is reason enough to start nothing.
    if (isTaxFileStarting(taxFile->path(false))) {
        if (taxFile->openElsewhere(SharedMemorySegment::noLockWait) != SharedMemorySegment::Presence::Present)
            return;
        m_taxFilesStarting.remove(taxFile->path(false));
    }
    if (isTaxFileOpenElsewhere(taxFile->path(false), m_window))
        return;
    // The question above may have let a refresh run: look the file up again.
    taxFile = m_taxCaseArea->currentTaxFileManager()->taxFile(taxFileId);
    if (taxFile)
        openTaxFileInProgram(taxFile);
}

bool FinoraCenterTaxReturnProgram::isTaxFileOpenElsewhere(const QString& path, QWidget* parent)
{
    const SharedMemorySegment::Presence presence = TaxFile::openElsewhere(path, SharedMemorySegment::lockWaitMs);
    if (presence == SharedMemorySegment::Presence::Unknown) {
        // Without an answer the program is not started: it might be open in another window already.
        const std::unique_ptr<QMessageBox> box = PlatformMessageBox::create(
            TaxFile::cannotTellWhetherOpenText(
                QStringLiteral("Damit er nicht zweimal bearbeitet wird, wird er jetzt nicht ge\u00f6ffnet.")),
            QStringLiteral("Steuerfall nicht ge\u00f6ffnet"),
            CrossPlatformApi::styleIconWarning | CrossPlatformApi::styleOk, parent);
        box->exec();
        return true;
    }
    if (presence == SharedMemorySegment::Presence::Missing)
        return false;
    // The block is there: whatever comes next, the file is not opened again. One that cannot be read
    // asks nothing.
    ValidatedBuffer buffer(8, 0);
    if (!SystemWideInfo(path).read(buffer))
        return true;
    // Yes and No without a default button: QMessageBox would otherwise make Yes the default.
    const std::unique_ptr<QMessageBox> box = PlatformMessageBox::create(
        QStringLiteral("Der Steuerfall ist bereits in einem anderen Fenster ge\u00f6ffnet.\nSoll das Fenster in den "
                       "Vordergrund gebracht werden?"),
        QStringLiteral("Steuerfall bereits ge\u00f6ffnet"),
        CrossPlatformApi::styleIconInformation | CrossPlatformApi::styleYesNo | CrossPlatformApi::styleNoDefaultButton,
        parent);
    const int answer = box->exec();
    // The window of another program cannot be raised from here on this system; the tax-return program
    // keeps its window where the user left it. The file is not opened a second time either way.
    Q_UNUSED(answer)
    return true;
}

void FinoraCenterTaxReturnProgram::openTaxFileInProgram(TaxFile* taxFile)
{
    if (!taxFile)
        return;
    const QString path = taxFile->path(false);
    guardTaxFileStart(path, startCountedVLM(buildOpenTaxFileArguments(taxFile)));
}

void FinoraCenterTaxReturnProgram::guardTaxFileStart(const QString& path, QProcess* process)
{
    if (!process)
        return;
    m_taxFilesStarting.insert(path);
    // The guard ends when the program's block appears (from then on the block itself refuses a second
    // start) or when the program ends without one. It looks without waiting for the lock of the blocks:
    // while a process of the user holds it (stopped in a debugger, say), the window goes on and the
    // guard simply looks again.
    auto* watch = new QTimer(process);
    watch->setInterval(50);
    const QPointer<FinoraCenterTaxReturnProgram> self(this);
    const auto release = [self, path, watch] {
        watch->stop();
        if (self)
            self->m_taxFilesStarting.remove(path);
    };
    connect(watch, &QTimer::timeout, this, [path, release] {
        if (TaxFile::openElsewhere(path, SharedMemorySegment::noLockWait) == SharedMemorySegment::Presence::Present)
            release();
    });
    connect(process, &QProcess::finished, this, release);
    connect(process, &QObject::destroyed, this, [self, path] {
        if (self)
            self->m_taxFilesStarting.remove(path);
    });
    watch->start();
}

QStringList FinoraCenterTaxReturnProgram::buildOpenTaxFileArguments(const TaxFile* taxFile) const
{
    QStringList arguments { QStringLiteral("-m%1").arg(taxFile->mode()),
        QDir::toNativeSeparators(taxFile->path(false)) };
    if (!taxFile->exists())
        arguments.append(QStringLiteral("-n"));
    return arguments;
}

void FinoraCenterTaxReturnProgram::addTaxFile(const QString& mode)
{
    const QString prefix = QStringLiteral("convert:");
    if (mode.startsWith(prefix, Qt::CaseSensitive))
        createNewTaxFileInFolder(mode.mid(prefix.size()), true);
    else
        createNewTaxFileInFolder(mode, false);
}

bool FinoraCenterTaxReturnProgram::createNewTaxFileInFolder(const QString& mode, bool convert)
{
    if (mode == QLatin1String("vorweg")) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!confirmPrognosisStart(m_window))
            return false;
    }
    startCountedVLM({ QStringLiteral("-m%1").arg(mode), convert ? QStringLiteral("-c") : QStringLiteral("-n") });
    return true;
}

bool FinoraCenterTaxReturnProgram::confirmPrognosisStart(QWidget* parent)
{
    const QString key = QStringLiteral("PrognoseHintOff");
    if (cConfiguration::instance().getLong(startCenterSection(), key, 0) != 0)
        return true;
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Hinweis zur Prognose"));
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral(
        "Sie haben die Prognose gestartet. Diese dient <b><u>nicht</u></b> der Erstellung der "
        "Steuererkl\u00e4rung.<br><br>Mit der Prognose k\u00f6nnen Sie w\u00e4hrend des Jahres Ihre Daten f\u00fcr "
        "die zuk\u00fcnftige Steuererkl\u00e4rung vorerfassen. Die Daten der Prognose k\u00f6nnen Sie dann in die "
        "Steuererkl\u00e4rung der Velmora des Folgejahres \u00fcbernehmen."));
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    auto* checkBox = new QCheckBox(QStringLiteral("Diesen Hinweis nicht mehr anzeigen"), &box);
    box.setCheckBox(checkBox);
    const int result = box.exec();
    if (checkBox->isChecked())
        cConfiguration::instance().setLong(startCenterSection(), key, 1);
    return result != QMessageBox::Cancel;
}

QProcess* FinoraCenterTaxReturnProgram::startCountedVLM(const QStringList& arguments)
{
    QProcess* process = startVLM(arguments);
    if (process) {
        ++m_runningVlmCount;
        connect(process, &QProcess::finished, this, &FinoraCenterTaxReturnProgram::vlmFinished);
        // The GUI-test launcher is started without a wait; when it cannot run, it never finishes.
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                startFailedLater(process);
        });
        if (process->error() == QProcess::FailedToStart)
            startFailedLater(process);
    }
    if (process && onVlmStartSetting() == QLatin1String("Minimize"))
        m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
    return process;
}

QProcess* FinoraCenterTaxReturnProgram::startVLM(const QStringList& arguments)
{
    const QString program = taxReturnProgramPath();
    auto* process = new QProcess();
    // The hub reads nothing the program writes: its output goes where the hub's own goes instead of
    // piling up unread in the hub's memory.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setProperty(startTimeProperty(), QDateTime::currentMSecsSinceEpoch());
    // With "Terminate" the hub ends after the start, so the program must outlive it.
    const bool detached = onVlmStartSetting() == QLatin1String("Terminate");

    const QString launcher = guiTestLauncher();
    if (!launcher.isEmpty() && detached) {
        // The hub ends right away: the launcher must not be a child that dies with the window.
        if (!QProcess::startDetached(launcher, QStringList { program } + arguments, QString())) {
            showInstallationError(m_window);
            delete process;
            return nullptr;
        }
    } else if (!launcher.isEmpty()) {
        process->start(launcher, QStringList { program } + arguments, QIODevice::ReadWrite);
    } else {
        bool started = false;
        if (detached) {
            started = QProcess::startDetached(program, arguments, QString());
        } else {
            process->start(program, arguments, QIODevice::ReadWrite);
            started = process->waitForStarted(30000);
        }
        if (!started) {
            showInstallationError(m_window);
            delete process;
            return nullptr;
        }
    }
    if (detached) {
        // The process object was not used for the start; the window keeps it until it closes.
        process->setParent(m_window);
        QCoreApplication::exit(0);
    }
    return process;
}

void FinoraCenterTaxReturnProgram::countProgramEnd()
{
    const int previous = m_runningVlmCount--;
    if (previous == 1)
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
}

void FinoraCenterTaxReturnProgram::startFailedLater(QProcess* process)
{
    // Later: the caller of the start still uses the process object.
    QTimer::singleShot(0, process, [this, process] {
        countProgramEnd();
        process->deleteLater();
    });
}

void FinoraCenterTaxReturnProgram::vlmFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    Q_UNUSED(exitCode)
    countProgramEnd();

    QObject* source = sender();
    if (!source)
        return;
    source->deleteLater();
    // A program that crashes right after its start would otherwise vanish without a word.
    const qint64 startedAt = source->property(startTimeProperty()).toLongLong();
    if (exitStatus == QProcess::CrashExit && startedAt > 0
        && QDateTime::currentMSecsSinceEpoch() - startedAt < crashAtOnceMs)
        QMessageBox::critical(m_window, QStringLiteral("Fehlerhafte Installation"),
            QStringLiteral("Die Velmora wurde direkt nach dem Start unerwartet beendet.\nInstallieren Sie das "
                           "Programm erneut, wenn dies wiederholt auftritt."),
            QMessageBox::Ok);
}

QString FinoraCenterTaxReturnProgram::readVifVersion()
{
    const QString path = StringFunctions::fromCp1252(
        YRNFileName(StringFunctions::toCp1252(QStringLiteral("<SYS_BASEDIR>/vlm.vif"))).asString());
    if (path.isEmpty())
        return QString();
    IniFile file(path, false);
    return file.getString(QStringLiteral("Checksum"), QStringLiteral("Version"), QString());
}
