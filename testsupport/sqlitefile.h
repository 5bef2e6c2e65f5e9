#pragma once

#include <QSqlDatabase>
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
