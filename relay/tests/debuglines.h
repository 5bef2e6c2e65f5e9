/*
 * Diverts Qt's process-wide message handler into one static list, so that a test can compare
 * exactly what was logged, and puts the previous handler back on destruction.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the lines written to Qt's debug channel while an object of it exists.
class DebugLines
{
public:
    DebugLines()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&DebugLines::record);
    }
    ~DebugLines() { qInstallMessageHandler(m_previous); }

    QStringList take()
    {
        const QStringList taken = lines();
        lines().clear();
        return taken;
    }

private:
    static QStringList& lines()
    {
        static QStringList collected;
        return collected;
    }
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Messages of other types are dropped, not passed to the previous handler.
        if (type == QtDebugMsg)
            lines().append(text);
    }

    QtMessageHandler m_previous = nullptr;
};
