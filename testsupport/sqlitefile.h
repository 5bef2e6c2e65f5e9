#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

#include <utility>

// Reads a database file on a connection of its own, opened for the reader and removed again before
// this returns, so that the connection of the code under test stays as it is. A file that does not
// open gives the reader's empty result. Header only: the test support library links no SQL module;
// the tests that use it link it through the parts they test.
template<typename Read> auto readSqliteFile(const QString& databaseFile, Read read)
{
    decltype(read(std::declval<QSqlDatabase&>())) result {};
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(databaseFile);
        if (database.open())
            result = read(database);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// Another program's connection to a database file, for holding it locked ("BEGIN IMMEDIATE",
// "BEGIN EXCLUSIVE") while the code under test works on it. Open while it lives.
class SqliteConnection
{
public:
    explicit SqliteConnection(const QString& databaseFile)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(databaseFile);
        database.open();
    }
    ~SqliteConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    bool exec(const QString& statement)
    {
        QSqlQuery query(database());
        return query.exec(statement);
    }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};
