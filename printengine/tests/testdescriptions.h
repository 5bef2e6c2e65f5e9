#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Writes print descriptions for the tests of the scene, the preview and the print loop.
namespace TestDescriptions {

inline QJsonArray rect(int x1, int y1, int x2, int y2)
{
    return QJsonArray { x1, y1, x2, y2 };
}

inline QJsonObject text(const QString& content, const QJsonArray& box, const QJsonObject& extra = {})
{
    QJsonObject item { { "type", "text" }, { "rect", box }, { "text", content } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

inline QJsonObject page(
    const QJsonArray& items, const QString& orientation = QStringLiteral("portrait"), int editTable = -1)
{
    return QJsonObject { { "orientation", orientation }, { "items", items }, { "editTable", editTable } };
}

inline bool write(const QString& path, const QJsonArray& pages, bool form = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject { { "form", form }, { "pages", pages } }).toJson());
    return true;
}

// pageCount portrait pages, each with the text "<tag> {page}" in a box near the top.
inline bool writePages(const QString& path, const QString& tag, int pageCount, const QString& orientation = "portrait")
{
    QJsonArray pages;
    for (int index = 0; index < pageCount; ++index)
        pages.append(
            page(QJsonArray { text(tag + QStringLiteral(" {page}"), rect(2000, 2000, 12000, 2600)) }, orientation));
    return write(path, pages);
}

} // namespace TestDescriptions
