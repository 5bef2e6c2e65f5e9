#pragma once

#include <QMutex>
#include <QString>

// The application's error log "AppErrors.log" in the folder of "<COMMONLOGFILES>": one line per
// call, "dd.MM.yyyy - hh:mm:ss.zzz: " followed by the text and CR LF. The file is opened and
// closed for every line, so it may be read, moved or deleted in between. Any thread may write;
// one lock keeps the lines of concurrent writers apart. Callers must not log secrets.
class AppErrorLog
{
public:
    static AppErrorLog* instance();

    // Failures are silent: a log that cannot be written loses the line.
    void write(const QString& text);

private:
    AppErrorLog() = default;

    // "<COMMONLOGFILES>/AppErrors.log", or the same name in the user's own cache folder when the
    // symbol does not resolve.
    static QString filePath();
    static QString fallbackDirectory();
    static bool appendLine(const QString& path, const QByteArray& line);

    QMutex m_mutex;
};
