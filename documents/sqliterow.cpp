#include "sqliterow.h"

#include <QSqlRecord>

namespace {

// The value of count decimal digits at position; -1 when one of them is no digit.
int digits(QStringView text, qsizetype position, qsizetype count)
{
    int result = 0;
    for (qsizetype index = position; index < position + count; ++index) {
        const char16_t character = text[index].unicode();
        if (character < u'0' || character > u'9')
            return -1;
        result = result * 10 + (character - u'0');
    }
    return result;
}

// The value of count hexadecimal digits at position; false when one of them is none.
bool hexDigits(QStringView text, qsizetype position, qsizetype count, quint32& result)
{
    result = 0;
    for (qsizetype index = position; index < position + count; ++index) {
        const char16_t character = text[index].unicode();
        quint32 value = 0;
        if (character >= u'0' && character <= u'9')
            value = character - u'0';
        else if (character >= u'a' && character <= u'f')
            value = character - u'a' + 10;
        else if (character >= u'A' && character <= u'F')
            value = character - u'A' + 10;
        else
            return false;
        result = result * 16 + value;
    }
    return true;
}

// "yyyy-MM-dd" at the start of the text, or an invalid date.
QDate plainDate(QStringView text)
{
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    return QDate(year, month, day);
}

} // namespace

SQLiteRow::SQLiteRow(const QSqlQuery& query)
    : m_query(query)
{ }

QVariant SQLiteRow::value(const QString& name) const
{
    auto found = m_positions.constFind(name);
    if (found == m_positions.cend())
        found = m_positions.insert(name, m_query.record().indexOf(name));
    // A name the statement lacks gets the query's own answer and warning.
    return found.value() >= 0 ? m_query.value(found.value()) : m_query.value(name);
}

QDateTime SQLiteRow::utcTime(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString();
    // The written form is read directly; everything else, and whatever that reading refuses, goes
    // through the general parser.
    if (text.size() == 24 && text[10] == u'T' && text[13] == u':' && text[16] == u':' && text[19] == u'.'
        && text[23] == u'Z') {
        const QDate date = plainDate(text);
        const int hour = digits(text, 11, 2);
        const int minute = digits(text, 14, 2);
        const int second = digits(text, 17, 2);
        const int millisecond = digits(text, 20, 3);
        if (date.isValid() && hour >= 0 && minute >= 0 && second >= 0 && millisecond >= 0) {
            const QTime time(hour, minute, second, millisecond);
            if (time.isValid())
                return QDateTime(date, time, Qt::UTC);
        }
    }
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    return time.toUTC();
}

QUuid SQLiteRow::uuid(QStringView text)
{
    if (text.size() == 38 && text[0] == u'{' && text[9] == u'-' && text[14] == u'-' && text[19] == u'-'
        && text[24] == u'-' && text[37] == u'}') {
        quint32 parts[11] = {};
        // The positions and lengths of the groups: 8-4-4-4-12 digits, the last two groups byte by byte.
        static constexpr qsizetype positions[11] = { 1, 10, 15, 20, 22, 25, 27, 29, 31, 33, 35 };
        static constexpr qsizetype lengths[11] = { 8, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2 };
        bool read = true;
        for (int part = 0; part < 11 && read; ++part)
            read = hexDigits(text, positions[part], lengths[part], parts[part]);
        if (read) {
            return QUuid(parts[0], ushort(parts[1]), ushort(parts[2]), uchar(parts[3]), uchar(parts[4]),
                uchar(parts[5]), uchar(parts[6]), uchar(parts[7]), uchar(parts[8]), uchar(parts[9]), uchar(parts[10]));
        }
    }
    return QUuid::fromString(text);
}

QDate SQLiteRow::isoDate(QStringView text)
{
    const QDate date = plainDate(text);
    if (date.isValid())
        return date;
    return QDate::fromString(text.left(10), Qt::ISODate);
}
