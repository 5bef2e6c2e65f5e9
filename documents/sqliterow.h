#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <QVariant>

#include <utility>

class SQLiteReader;

// The current row of an executed statement or of a reader, its columns read by name. A name is looked
// up among the statement's columns once; every further row reads that column by its position, so
// reading a large table costs no search per value.
class SQLiteRow
{
public:
    explicit SQLiteRow(const QSqlQuery& query);
    explicit SQLiteRow(const SQLiteReader& reader);
    SQLiteRow(const SQLiteRow&) = delete;
    SQLiteRow& operator=(const SQLiteRow&) = delete;

    // The named column of the current row, as QSqlQuery::value(name) gives it.
    QVariant value(const QString& name) const;
    // The named column as uuid(), utcTime() and QVariant::toString() read value(name); a row of a
    // reader reads them from the stored text without a detour.
    QUuid uuidValue(const QString& name) const;
    QDateTime utcTimeValue(const QString& name) const;
    QString text(const QString& name) const;

    // A time as this storage writes it ("yyyy-MM-ddTHH:mm:ss.zzzZ") or in any other ISO form, in UTC;
    // invalid for a null or unreadable text.
    static QDateTime utcTime(const QVariant& value);
    // A uuid as this storage writes it ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}") or in any other form
    // QUuid reads; the null uuid for anything else.
    static QUuid uuid(QStringView text);
    // The date at the start of an ISO text ("yyyy-MM-dd", anything after it ignored); null when
    // there is none.
    static QDate isoDate(QStringView text);

    // Whether a uuid read by uuidValue() from a reader's row so far may be stored with an upper-case
    // letter (or in any form lower() might change).
    bool upperCaseUuidSeen() const { return m_upperCaseUuid; }

private:
    // The column's position among the statement's; -1 for a name it lacks.
    int position(const QString& name) const;

    const QSqlQuery* m_query = nullptr;
    const SQLiteReader* m_reader = nullptr;
    // The names looked up so far with their positions. Every row asks for the same columns in the same
    // order, so the entry after the last one found is tried first.
    mutable QList<std::pair<QString, int>> m_positions;
    mutable qsizetype m_nextPosition = 0;
    mutable bool m_upperCaseUuid = false;
};
