/*
 * Runs one statement straight through the SQLite C interface on the connection that Qt's driver
 * has open, and hands out the columns of the current row. The constructor prepares, next() steps,
 * and the column methods are meaningful only after next() has returned true. The reader owns the
 * statement but not the connection, which must stay open while it reads. A null statement stands
 * for both a failed start and a finished read; isDone() and errorCode() tell them apart.
 */
#include "sqlitereader.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

SQLiteReader::SQLiteReader(const QSqlDatabase& database, const QString& statement)
{
    sqlite3* connection = connectionHandle(database);
    if (!connection)
        return;
    const QByteArray text = statement.toUtf8();
    m_errorCode = sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &m_statement, nullptr);
    if (m_errorCode != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SQLiteReader::~SQLiteReader()
{
    // Finalizing null does nothing, so this also holds after a failed prepare or a completed read.
    sqlite3_finalize(m_statement);
}

bool SQLiteReader::next()
{
    if (!m_statement || m_done)
        return false;
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    // Only SQLITE_DONE counts as complete; with SQLITE_BUSY, for instance, done stays false and
    // the code is kept.
    m_done = result == SQLITE_DONE;
    if (!m_done)
        m_errorCode = result;
    // A failed step ends the reading the same way; the reader stays not done.
    sqlite3_finalize(m_statement);
    // Finalizing at once, not in the destructor, ends the statement's hold on the database as soon
    // as reading stops. Afterwards isValid() is false and columnCount() is 0, so column positions
    // must be looked up earlier.
    m_statement = nullptr;
    return false;
}

sqlite3* SQLiteReader::connectionHandle(const QSqlDatabase& database)
{
    const QSqlDriver* driver = database.driver();
    if (!driver || !database.isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    // The type name is checked first because the cast below would misread the handle of another
    // driver.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

int SQLiteReader::lastErrorCode(const QSqlDatabase& database)
{
    sqlite3* connection = connectionHandle(database);
    return connection ? sqlite3_errcode(connection) : -1;
}

int SQLiteReader::columnCount() const
{
    return m_statement ? sqlite3_column_count(m_statement) : 0;
}

int SQLiteReader::indexOf(const QString& name) const
{
    const int count = columnCount();
    for (int column = 0; column < count; ++column) {
        if (QString::fromUtf8(sqlite3_column_name(m_statement, column)).compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

QVariant SQLiteReader::value(int column) const
{
    if (!m_statement || column < 0 || column >= columnCount())
        return {};
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_NULL:
        // A null keeps the type QString, so converting it to text gives a null string.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        // The pointer is fetched before the size, the order SQLite advises: fetching may convert
        // the value, and the size then matches what was fetched.
        const void* data = sqlite3_column_blob(m_statement, column);
        return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_statement, column));
    }
    default: {
        const unsigned char* data = sqlite3_column_text(m_statement, column);
        return QString::fromUtf8(reinterpret_cast<const char*>(data), sqlite3_column_bytes(m_statement, column));
    }
    }
}

bool SQLiteReader::isNull(int column) const
{
    return !m_statement || sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

// The view points into SQLite's own memory and lasts only until the next step or the end of the
// statement; a caller that keeps the text must copy it.
bool SQLiteReader::text(int column, QByteArrayView& text) const
{
    if (!m_statement || sqlite3_column_type(m_statement, column) != SQLITE_TEXT)
        return false;
    const unsigned char* data = sqlite3_column_text(m_statement, column);
    text = QByteArrayView(reinterpret_cast<const char*>(data), sqlite3_column_bytes(m_statement, column));
    return true;
}
