#pragma once

#include <QMap>
#include <QString>

// Where one setting of the receipt manager is kept: kinds 0 and 2 in the configuration under group
// and key, kind 1 in the database's property table.
struct DcSettingKey
{
    enum Kind
    {
        Configuration = 0,
        StorageProperty = 1,
        UserConfiguration = 2,
    };

    int kind = Configuration;
    QString group;
    QString key;

    // The settings by id (there is no id 1).
    static const QMap<int, DcSettingKey>& table();
};
