/*
 * Logging state is a single path: setPath() keeps it only after a trial opening, and log() drops
 * its line while the path is empty or the file cannot be opened.
 */
#include "filelogger.h"

#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <QTextStream>

FileLogger::FileLogger(const QString& path)
{
    if (!path.isEmpty())
        setPath(path);
}

void FileLogger::setPath(const QString& path)
{
    QMutexLocker locker(&m_mutex);
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append) && file.isWritable())
        m_path = path;
    else
        m_path.clear();
}

QString FileLogger::path() const
{
    QMutexLocker locker(&m_mutex);
    return m_path;
}

void FileLogger::log(const QString& text)
{
    // Held until the line is written, so lines of two threads do not mix.
    QMutexLocker locker(&m_mutex);
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    stream << QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy - hh:mm:ss.zzz: ")) << text << "\r\n";
    stream.flush();
}
