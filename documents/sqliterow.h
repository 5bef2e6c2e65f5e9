#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <QVariant>

// The current row of an executed statement, its columns read by name. A name is looked up among the
// statement's columns once; every further row reads that column by its position, so reading a large
// table costs no search per value.
class SQLiteRow
{
public:
    explicit SQLiteRow(const QSqlQuery& query);
    SQLiteRow(const SQLiteRow&) = delete;
    SQLiteRow& operator=(const SQLiteRow&) = delete;

    // The named column of the current row, as QSqlQuery::value(name) gives it.
    QVariant value(const QString& name) const;

    // A time as this storage writes it ("yyyy-MM-ddTHH:mm:ss.zzzZ") or in any other ISO form, in UTC;
    // invalid for a null or unreadable text.
    static QDateTime utcTime(const QVariant& value);
    // A uuid as this storage writes it ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}") or in any other form
    // QUuid reads; the null uuid for anything else.
    static QUuid uuid(QStringView text);
    // The date at the start of an ISO text ("yyyy-MM-dd", anything after it ignored); null when
    // there is none.
    static QDate isoDate(QStringView text);

private:
    const QSqlQuery& m_query;
    mutable QHash<QString, int> m_positions;
};
