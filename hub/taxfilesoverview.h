#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QList>
#include <QString>

#include <functional>

// The HTML overview of tax-case files that the main window writes on request: a heading, the folder and
// one table row per existing file with its path (relative to the folder when inside it), its creation
// time, and the person and comment stored in the file. HTML 4.01 Transitional in code page 1252 on a
// single line; every text taken from data is escaped. Built on the stack, GUI thread only.
class TaxFilesOverview
{
public:
    // The time source for the file name and the footer; tests give a fixed time.
    using Clock = std::function<QDateTime()>;

    TaxFilesOverview(const QString& directory, const QList<QString>& filePaths, const QString& name, Clock clock = {});
    virtual ~TaxFilesOverview();

    // "<directory>/<name> (dd.MM.yyyy hh.mm.ss).html", fixed at construction.
    QString filePath() const { return m_filePath; }

    // Writes the overview atomically to the path: false, and nothing created or changed, when the list
    // is empty or the file cannot be written completely.
    bool write(const QString& path) const;

    // The name with characters that file names must not hold replaced by "_".
    static QString overviewFilePath(const QDir& directory, const QString& name, const QDateTime& time);
    // The text with markup characters, German umlauts, sharp s and the euro sign as named entities, line
    // breaks as "<BR>" and without carriage returns, in code page 1252 (characters outside it as
    // numeric references).
    static QByteArray escapeHtml(const QString& text);

private:
    QByteArray head() const;
    QByteArray rows() const;
    QByteArray footer() const;
    QDateTime now() const;

    QList<QString> m_filePaths;
    QDir m_directory;
    QString m_name;
    QString m_filePath;
    Clock m_clock;
};
