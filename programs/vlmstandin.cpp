// Plays the tax-return program for the hub's tests and its demo. Arguments as the hub passes them:
// "-m<mode>", optionally the path of a tax-case file, "-n" (new file) or "-c" (data takeover).
//
// - Each run appends one line to the file named by FINORA_VLM_RECORD: its arguments as a JSON array.
// - With FINORA_VLM_CRASH set it aborts right after recording, as a broken installation would.
// - With a path it publishes the shared-memory block of the file (key: the absolute path; payload: the
//   8-byte little-endian id of its window) while it runs and releases it when it ends; with "-n" and a
//   path that names no file yet it first writes a new stand-in tax-case file there.
// - It shows a small window naming the file and the mode, and ends when the window is closed, when
//   the file named by FINORA_VLM_QUIT_FILE exists, after FINORA_VLM_TIMEOUT_MS milliseconds, or on
//   SIGTERM/SIGINT; always with exit code 0.
#include "standintaxcasefile.h"
#include "systemwideinfo.h"
#include "validatedbuffer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtEndian>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

std::atomic<bool> g_stopRequested { false };

void requestStop(int)
{
    g_stopRequested = true;
}

struct Arguments
{
    QString mode;
    QString path;
    bool newFile = false;
    bool takeover = false;
};

Arguments parse(const QStringList& arguments)
{
    Arguments parsed;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("-m")))
            parsed.mode = argument.mid(2);
        else if (argument == QLatin1String("-n"))
            parsed.newFile = true;
        else if (argument == QLatin1String("-c"))
            parsed.takeover = true;
        else if (parsed.path.isEmpty() && !argument.isEmpty())
            parsed.path = QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
    }
    return parsed;
}

void record(const QStringList& arguments)
{
    const QString log = qEnvironmentVariable("FINORA_VLM_RECORD");
    if (log.isEmpty())
        return;
    QFile file(log);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
}

bool writeNewTaxCase(const QString& path)
{
    if (QFileInfo::exists(path))
        return true;
    StandinTaxCaseFile taxCase;
    const QString name = QFileInfo(path).completeBaseName();
    taxCase.setQuickViewItem(QStringLiteral("DisplayID"), name);
    taxCase.setQuickViewItem(QStringLiteral("Kommentar"), QStringLiteral("Neu angelegt"));
    taxCase.setDataFileValue(QStringLiteral("Person"), name);
    return taxCase.writeFile(path);
}

QString describe(const Arguments& arguments)
{
    QString file;
    if (!arguments.path.isEmpty())
        file = QStringLiteral("Steuerfall: %1").arg(QDir::toNativeSeparators(arguments.path));
    else if (arguments.takeover)
        file = QStringLiteral("Neuer Steuerfall mit Daten\u00fcbernahme");
    else
        file = QStringLiteral("Neuer Steuerfall");
    if (arguments.newFile && !arguments.path.isEmpty())
        file += QStringLiteral(" (neu angelegt)");
    return file + QStringLiteral("\nProgrammmodul: %1").arg(arguments.mode);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList rawArguments = QCoreApplication::arguments().mid(1);
    record(rawArguments);
    if (qEnvironmentVariableIsSet("FINORA_VLM_CRASH"))
        std::abort();

    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);

    const Arguments arguments = parse(rawArguments);
    if (arguments.newFile && !arguments.path.isEmpty() && !writeNewTaxCase(arguments.path))
        qWarning("VLM: the new tax-case file could not be written");

    QWidget window;
    window.setWindowTitle(arguments.path.isEmpty()
            ? QStringLiteral("Velmora")
            : QStringLiteral("Velmora \u2013 %1").arg(QFileInfo(arguments.path).fileName()));
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(describe(arguments), &window);
    label->setObjectName(QStringLiteral("description"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    auto* close = new QPushButton(QStringLiteral("Schlie\u00dfen"), &window);
    QObject::connect(close, &QPushButton::clicked, &window, &QWidget::close);
    layout->addWidget(close);
    window.show();

    std::unique_ptr<SystemWideInfo> block;
    if (!arguments.path.isEmpty()) {
        quint64 windowId = quint64(window.winId());
        if (windowId == 0)
            windowId = quint64(QCoreApplication::applicationPid());
        ValidatedBuffer payload(8);
        qToLittleEndian(windowId, payload.data());
        block = std::make_unique<SystemWideInfo>(arguments.path);
        if (!block->publish(payload)) {
            if (block->presence() == SharedMemorySegment::Presence::Unknown)
                qWarning("VLM: cannot tell whether the file is open in another window");
            else
                qWarning("VLM: the file is already open in another window");
        }
    }

    const QString quitFile = qEnvironmentVariable("FINORA_VLM_QUIT_FILE");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &application, [&quitFile] {
        if (g_stopRequested || (!quitFile.isEmpty() && QFileInfo::exists(quitFile)))
            QCoreApplication::quit();
    });
    poll.start(50);
    if (const int timeout = qEnvironmentVariableIntValue("FINORA_VLM_TIMEOUT_MS"); timeout > 0)
        QTimer::singleShot(timeout, &application, &QCoreApplication::quit);

    application.exec();
    block.reset();
    return 0;
}
