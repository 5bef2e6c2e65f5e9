#pragma once

#include "ilogger.h"

#include <QMutex>
#include <QString>

// Appends time-stamped lines ("dd.MM.yyyy - hh:mm:ss.zzz: text" and CR LF, UTF-8) to a text file.
// The file is opened for each line and closed again, so other writers may append in between.
// One logger may be used from several threads; two loggers on one file do not exclude each other.
class FileLogger : public ILogger
{
public:
    explicit FileLogger(const QString& path = QString());

    FileLogger(const FileLogger&) = delete;
    FileLogger& operator=(const FileLogger&) = delete;

    // Creates the file when it is missing; the path is kept only when the file can be written,
    // otherwise the logger has no file and its lines are lost.
    void setPath(const QString& path);
    QString path() const;

    void log(const QString& text) override;

private:
    mutable QMutex m_mutex;
    QString m_path;
};
