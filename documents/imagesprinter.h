#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QPrinter;

// Prints a list of files, one after another, on one print job and reports the progress per file.
class ImagesPrinter : public QObject
{
    Q_OBJECT

public:
    explicit ImagesPrinter(QPrinter* printer);

    // True when every file printed; also for an empty list.
    bool printFiles(const QStringList& files);
    // The number of pictures the file holds (the pages the print road prints), at least 1.
    static int pageCount(const QString& path);

signals:
    void progress(QString filename, int maxPages, int currentPage);

public Q_SLOTS:
    void slot_progress(int maxPages, int currentPage);

private:
    QPrinter* m_printer = nullptr;
    QString m_currentFile;
};
