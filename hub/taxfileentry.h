#pragma once

#include <QDateTime>
#include <QString>

// What a storage delivers per tax-case file on each refresh. An entry with an empty id stands for no file.
struct TaxFileEntry
{
    QString id;
    // Relative to the listed folder for the folder storage, absolute for the recent-files storage.
    QString path;
    QString suffix;
    QString mode;
    QString name;
    QDateTime created;
    QDateTime modified;
};
