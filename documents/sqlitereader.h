#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// A read-only statement run directly on the SQLite handle of an open connection, for reading whole
// tables. Qt's driver hands every text over as UTF-16, which SQLite converts value by value, and keeps
// each row as variants; here a row is read in place, in the form the file holds. value() gives a
// column as QSqlQuery::value() does.
class SQLiteReader
{
public:
    // Prepares the statement; a connection of another driver, or a statement SQLite refuses, leaves
    // the reader invalid.
    SQLiteReader(const QSqlDatabase& database, const QString& statement);
    SQLiteReader(const SQLiteReader&) = delete;
    SQLiteReader& operator=(const SQLiteReader&) = delete;
    ~SQLiteReader();

    bool isValid() const { return m_statement != nullptr; }
    // Steps to the next row; false after the last row and on a failure.
    bool next();
    // True once every row has been read without failure.
    bool isDone() const { return m_done; }
    // SQLite's result code of a failed preparing or step (SQLITE_BUSY when another program holds the
    // file locked, SQLITE_CORRUPT for a damaged page); SQLITE_OK (0) while nothing failed.
    int errorCode() const { return m_errorCode; }
    // SQLite's result code of the connection's latest call; -1 for a connection that is not open.
    static int lastErrorCode(const QSqlDatabase& database);
    // The SQLite handle of an open connection of the SQLite driver; null for any other.
    static sqlite3* connectionHandle(const QSqlDatabase& database);

    int columnCount() const;
    // The position of the named column, its name compared without case as QSqlRecord does; -1 if none.
    int indexOf(const QString& name) const;
    // The column of the current row: text as QString, whole numbers as qlonglong, others as double,
    // blobs as QByteArray, null as a null QString variant.
    QVariant value(int column) const;
    bool isNull(int column) const;
    // The UTF-8 bytes of a text column in text; false, text untouched, for any other kind of value.
    bool text(int column, QByteArrayView& text) const;

private:
    sqlite3_stmt* m_statement = nullptr;
    bool m_done = false;
    int m_errorCode = 0;
};
