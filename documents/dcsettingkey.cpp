/*
 * Maps the numeric setting ids to the place where each value is kept, in one table that is built
 * on the first call and shared afterwards.
 */
#include "dcsettingkey.h"

const QMap<int, DcSettingKey>& DcSettingKey::table()
{
    static const QString manager = QStringLiteral("BelegManager");
    // The ids are the lookup keys, so they must stay unique and keep their meaning. QMap::value()
    // answers an absent id such as 1 with a default entry: kind Configuration, empty group and
    // key.
    static const QMap<int, DcSettingKey> keys {
        { 0, { Configuration, manager, QStringLiteral("DataDir") } },
        { 2, { Configuration, manager, QStringLiteral("FilterCompactLayout") } },
        { 3, { Configuration, manager, QStringLiteral("CompactLayoutWidth") } },
        { 4, { Configuration, manager, QStringLiteral("ColumnNameWidth") } },
        { 5, { StorageProperty, QStringLiteral("storageProperty"), QStringLiteral("databaseVersion") } },
        { 6, { UserConfiguration, manager, QStringLiteral("Helpfile") } },
        { 7, { UserConfiguration, manager, QStringLiteral("UserDefDataDir") } },
        { 8, { UserConfiguration, manager, QStringLiteral("UserDefFilter") } },
        { 9, { UserConfiguration, manager, QStringLiteral("CompactFilterWidth") } },
        { 10, { UserConfiguration, manager, QStringLiteral("ExpandedFilterWidth") } },
    };
    return keys;
}
