#include "pagehelperprocess.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QWaitCondition>

#include <algorithm>

#include <dlfcn.h>

namespace {

constexpr const char* programName = "finora-pdfpage";

struct Ledger
{
    QMutex mutex;
    QWaitCondition freed;
    qint64 held = 0;
};

Ledger& ledger()
{
    static Ledger instance;
    return instance;
}

// The folder of the file this code was loaded from: the plug-in.
QString ownFolder()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<const void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace

PageHelperProcess::PageHelperProcess() = default;

PageHelperProcess::~PageHelperProcess()
{
    end();
}

QString PageHelperProcess::programPath()
{
    static const QString path = [] {
        const QString folder = ownFolder();
        if (folder.isEmpty())
            return QString();
        const QFileInfo program(QDir(folder).filePath(QLatin1String(programName)));
        return program.isExecutable() ? program.absoluteFilePath() : QString();
    }();
    return path;
}

qint64 PageHelperProcess::bytesHeld()
{
    Ledger& book = ledger();
    QMutexLocker locker(&book.mutex);
    return book.held;
}

bool PageHelperProcess::hold(qint64 bytes, int deadlineMilliseconds)
{
    bytes = std::clamp<qint64>(bytes, 0, totalBytes);
    if (bytes <= m_held)
        return true;
    Ledger& book = ledger();
    QMutexLocker locker(&book.mutex);
    const QDeadlineTimer deadline(deadlineMilliseconds);
    while (book.held - m_held + bytes > totalBytes) {
        if (!book.freed.wait(&book.mutex, deadline))
            return false;
    }
    book.held += bytes - m_held;
    m_held = bytes;
    return true;
}

void PageHelperProcess::letGo()
{
    if (m_held == 0)
        return;
    Ledger& book = ledger();
    QMutexLocker locker(&book.mutex);
    book.held -= m_held;
    m_held = 0;
    book.freed.wakeAll();
}

bool PageHelperProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

bool PageHelperProcess::start()
{
    if (isRunning())
        return true;
    end();
    const QString program = programPath();
    if (program.isEmpty())
        return false;
    m_process = std::make_unique<QProcess>();
    // Its complaints go where the caller's go; its answers come through the pipe.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(program, {}, QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (!m_process->waitForStarted(10000)) {
        end();
        return false;
    }
    return true;
}

void PageHelperProcess::end()
{
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            // Asked to end when its input closes; ended by its process id if it does not.
            m_process->closeWriteChannel();
            if (!m_process->waitForFinished(2000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        m_process.reset();
    }
    letGo();
}

PageHelperProcess::Outcome PageHelperProcess::ask(
    PdfPageQuestion::Kind kind, const QByteArray& arguments, const Limits& limits, QByteArray& answer)
{
    answer.clear();
    const QDeadlineTimer deadline(limits.deadlineMilliseconds);
    if (!start())
        return Outcome::Missing;
    if (!hold(limits.memoryBytes, limits.deadlineMilliseconds)) {
        end();
        return Outcome::Beyond;
    }
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << qint32(kind) << limits.memoryBytes << qint64(limits.cpuSeconds);
    }
    body.append(arguments);
    const QByteArray question = PdfPageQuestion::frame(body);
    const auto beyond = [this] {
        end();
        return Outcome::Beyond;
    };
    if (m_process->write(question) != question.size())
        return beyond();
    while (m_process->bytesToWrite() > 0) {
        if (deadline.hasExpired()
            || !m_process->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
            return beyond();
    }
    // The answer's length, then its body, each as far as it has come.
    QByteArray length;
    quint64 size = 0;
    bool sized = false;
    for (;;) {
        if (!sized && m_process->bytesAvailable() >= 8) {
            length = m_process->read(8);
            {
                QDataStream stream(length);
                stream >> size;
            }
            if (size > quint64(PdfPageQuestion::largestFrameBytes))
                return beyond();
            sized = true;
            answer.reserve(qsizetype(size));
        }
        if (sized) {
            const qint64 wanted = qint64(size) - answer.size();
            if (wanted > 0 && m_process->bytesAvailable() > 0)
                answer.append(m_process->read(std::min(wanted, m_process->bytesAvailable())));
            if (answer.size() == qint64(size))
                return Outcome::Answered;
        }
        if (m_process->bytesAvailable() > 0)
            continue;
        if (deadline.hasExpired() || m_process->state() != QProcess::Running
            || !m_process->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            if (m_process->bytesAvailable() > 0)
                continue;
            return beyond();
        }
    }
}
