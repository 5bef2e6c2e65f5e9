#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

// Starts the peer program of the multi-process tests (built beside the test executables) and
// talks to it line by line. The peer is killed when the object goes.
class TestPeerProcess
{
public:
    static QString programPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/base_testpeer"); }

    ~TestPeerProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }

    bool start(const QStringList& arguments)
    {
        m_process.start(programPath(), arguments);
        return m_process.waitForStarted();
    }

    // The next line the peer writes, without its line end; empty when it ends without one.
    QString readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return QString();
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    void writeLine(const QByteArray& line) { m_process.write(line + '\n'); }

    // Closes the peer's input, which lets a holding peer end normally.
    bool finish()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit;
    }

    bool killHard()
    {
        m_process.kill();
        return m_process.waitForFinished(30000);
    }

    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
};
