#include "sqliterow.h"

#include "sqlitereader.h"

#include <QDebug>
#include <QSqlRecord>

namespace {

// One character of a UTF-16 or of a UTF-8 text; in the latter only ASCII matters here.
char16_t unitAt(QStringView text, qsizetype index)
{
    return text[index].unicode();
}

char16_t unitAt(QByteArrayView text, qsizetype index)
{
    return static_cast<unsigned char>(text[index]);
}

// The value of count decimal digits at position; -1 when one of them is no digit.
template<typename View> int digits(View text, qsizetype position, qsizetype count)
{
    int result = 0;
    for (qsizetype index = position; index < position + count; ++index) {
        const char16_t character = unitAt(text, index);
        if (character < u'0' || character > u'9')
            return -1;
        result = result * 10 + (character - u'0');
    }
    return result;
}

// "yyyy-MM-dd" at the start of the text, or an invalid date.
template<typename View> QDate plainDate(View text)
{
    if (text.size() < 10 || unitAt(text, 4) != u'-' || unitAt(text, 7) != u'-')
        return {};
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    return QDate(year, month, day);
}

// A time in the written form "yyyy-MM-ddTHH:mm:ss.zzzZ"; invalid for any other text.
template<typename View> QDateTime writtenTime(View text)
{
    if (text.size() != 24 || unitAt(text, 10) != u'T' || unitAt(text, 13) != u':' || unitAt(text, 16) != u':'
        || unitAt(text, 19) != u'.' || unitAt(text, 23) != u'Z')
        return {};
    const QDate date = plainDate(text);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    const int millisecond = digits(text, 20, 3);
    if (!date.isValid() || hour < 0 || minute < 0 || second < 0 || millisecond < 0)
        return {};
    const QTime time(hour, minute, second, millisecond);
    if (!time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

// The value of a hexadecimal digit, with 16 added for an upper-case letter; -1 for anything else.
struct HexDigits
{
    signed char values[128] = {};
    constexpr HexDigits()
    {
        for (signed char& value : values)
            value = -1;
        for (int digit = 0; digit < 10; ++digit)
            values['0' + digit] = static_cast<signed char>(digit);
        for (int letter = 0; letter < 6; ++letter) {
            values['a' + letter] = static_cast<signed char>(10 + letter);
            values['A' + letter] = static_cast<signed char>(16 + 10 + letter);
        }
    }
};

int hexDigit(char16_t character)
{
    static constexpr HexDigits digits;
    return character < 128 ? digits.values[character] : -1;
}

// A uuid in the written form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", digits in either case; the null
// uuid with read false for any other text. upperCase tells whether a digit was an upper-case letter.
template<typename View> QUuid bracedUuid(View text, bool& read, bool& upperCase)
{
    read = false;
    upperCase = false;
    if (text.size() != 38 || unitAt(text, 0) != u'{' || unitAt(text, 9) != u'-' || unitAt(text, 14) != u'-'
        || unitAt(text, 19) != u'-' || unitAt(text, 24) != u'-' || unitAt(text, 37) != u'}')
        return {};
    // The positions of the 32 digits, two to a byte of the uuid in its written order.
    static constexpr qsizetype positions[32] = { 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18, 20, 21, 22, 23,
        25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36 };
    char bytes[16];
    int marks = 0;
    for (int index = 0; index < 16; ++index) {
        const int high = hexDigit(unitAt(text, positions[2 * index]));
        const int low = hexDigit(unitAt(text, positions[2 * index + 1]));
        if (high < 0 || low < 0)
            return {};
        marks |= high | low;
        bytes[index] = static_cast<char>(((high & 15) << 4) | (low & 15));
    }
    read = true;
    upperCase = (marks & 16) != 0;
    return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
}

} // namespace

SQLiteRow::SQLiteRow(const QSqlQuery& query)
    : m_query(&query)
{ }

SQLiteRow::SQLiteRow(const SQLiteReader& reader)
    : m_reader(&reader)
{ }

int SQLiteRow::position(const QString& name) const
{
    const qsizetype count = m_positions.size();
    for (qsizetype tried = 0; tried < count; ++tried) {
        const qsizetype index = (m_nextPosition + tried) % count;
        if (m_positions.at(index).first == name) {
            m_nextPosition = index + 1;
            return m_positions.at(index).second;
        }
    }
    const int column = m_query ? m_query->record().indexOf(name) : m_reader->indexOf(name);
    m_positions.append({ name, column });
    m_nextPosition = m_positions.size();
    return column;
}

QVariant SQLiteRow::value(const QString& name) const
{
    const int column = position(name);
    if (m_query) {
        // A name the statement lacks gets the query's own answer and warning.
        return column >= 0 ? m_query->value(column) : m_query->value(name);
    }
    if (column < 0) {
        qWarning() << "SQLiteRow::value: unknown field name" << name;
        return {};
    }
    return m_reader->value(column);
}

QUuid SQLiteRow::uuidValue(const QString& name) const
{
    const int column = m_reader ? position(name) : -1;
    QByteArrayView text;
    if (column >= 0 && m_reader->text(column, text)) {
        // The written form holds no letter but hexadecimal digits.
        bool read = false;
        bool upperCase = false;
        const QUuid uuid = bracedUuid(text, read, upperCase);
        m_upperCaseUuid = m_upperCaseUuid || upperCase || !read;
        if (read)
            return uuid;
    } else if (m_reader) {
        m_upperCaseUuid = m_upperCaseUuid || column < 0 || !m_reader->isNull(column);
    }
    return uuid(value(name).toString());
}

QDateTime SQLiteRow::utcTimeValue(const QString& name) const
{
    const int column = m_reader ? position(name) : -1;
    QByteArrayView text;
    if (column >= 0 && m_reader->text(column, text)) {
        const QDateTime time = writtenTime(text);
        if (time.isValid())
            return time;
    }
    return utcTime(value(name));
}

QString SQLiteRow::text(const QString& name) const
{
    const int column = m_reader ? position(name) : -1;
    QByteArrayView text;
    if (column >= 0 && m_reader->text(column, text))
        return QString::fromUtf8(text);
    return value(name).toString();
}

QDateTime SQLiteRow::utcTime(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString();
    // The written form is read directly; everything else, and whatever that reading refuses, goes
    // through the general parser.
    const QDateTime written = writtenTime(QStringView(text));
    if (written.isValid())
        return written;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    return time.toUTC();
}

QUuid SQLiteRow::uuid(QStringView text)
{
    bool read = false;
    bool upperCase = false;
    const QUuid uuid = bracedUuid(text, read, upperCase);
    return read ? uuid : QUuid::fromString(text);
}

QDate SQLiteRow::isoDate(QStringView text)
{
    const QDate date = plainDate(text);
    if (date.isValid())
        return date;
    return QDate::fromString(text.left(10), Qt::ISODate);
}
