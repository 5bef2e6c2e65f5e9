#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// The rows of a query on the connection, each row's columns joined by "|" (NULL as "NULL"); a query
// that fails answers one row "error: " and the driver's text.
inline QStringList queryRows(const QSqlDatabase& database, const QString& statement)
{
    QSqlQuery query(database);
    if (!query.exec(statement))
        return { QStringLiteral("error: ") + query.lastError().text() };
    QStringList result;
    while (query.next()) {
        QStringList columns;
        for (int column = 0; column < query.record().count(); ++column) {
            const QVariant value = query.value(column);
            columns.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
        }
        result.append(columns.join(QLatin1Char('|')));
    }
    return result;
}
