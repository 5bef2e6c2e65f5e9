#pragma once

#include "directorysymbols.h"
#include "standintaxcasefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Small helpers of the hub tests: product modes and stand-in tax-case files on disk.
namespace TaxCaseFixture {

// Defines a directory symbol in the process-wide file environment.
inline void setDirectorySymbol(const QString& name, const QString& value)
{
    DirectorySymbols::setSymbol(name, value);
}

inline QString modesIni()
{
    return QStringLiteral("[ModeInfos]\nModes=est,vorweg,gew\nProductYear=2025\n"
                          "[est]\nName=Einkommensteuer\nSuffix=est\n"
                          "[vorweg]\nName=Prognose\nSuffix=vor\n"
                          "[gew]\nName=Gewerbe\nSuffix=gew\n");
}

// Plain aggregate: braces fill it in declaration order, so { "Anna" } sets displayId alone and
// leaves the times invalid.
struct TaxCase
{
    QString displayId {};
    QString companyName {};
    QString taxNumber {};
    QString comment {};
    QDateTime transferTime {};
    QDateTime bescheidTime {};
    QDateTime modified {};
};

// Local time, on the full hour.
inline QDateTime dateTime(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// Writes a stand-in tax-case file, creating its folder; sets its modification time when one is given.
inline bool writeTaxCase(const QString& path, const TaxCase& taxCase = {})
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    StandinTaxCaseFile file;
    file.setQuickViewItem(QStringLiteral("DisplayID"), taxCase.displayId);
    file.setQuickViewItem(QStringLiteral("Firmenname"), taxCase.companyName);
    file.setQuickViewItem(QStringLiteral("Steuernummer"), taxCase.taxNumber);
    file.setQuickViewItem(QStringLiteral("Kommentar"), taxCase.comment);
    file.setQuickViewTime(QStringLiteral("ElsterTransferTime"), taxCase.transferTime);
    file.setQuickViewTime(QStringLiteral("ElsterBescheidTime"), taxCase.bescheidTime);
    if (!file.writeFile(path))
        return false;
    // An invalid time means "not given": the file keeps the time of its writing.
    if (!taxCase.modified.isValid())
        return true;
    QFile written(path);
    // setFileTime() needs an open file; ReadWrite does not truncate, so the content stays.
    return written.open(QIODevice::ReadWrite)
        && written.setFileTime(taxCase.modified, QFileDevice::FileModificationTime);
}

inline bool setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

inline bool writeText(const QString& path, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    // A short write or the -1 of a failed one differs from the size and gives false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace TaxCaseFixture
