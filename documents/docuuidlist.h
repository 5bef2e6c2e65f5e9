#pragma once

#include <QList>
#include <QString>
#include <QUuid>

class DcDocument;

// A plain list of document uuids in insertion order; duplicates are allowed.
class DocUuidList : public QList<QUuid>
{
public:
    DocUuidList() = default;
    DocUuidList(std::initializer_list<QUuid> uuids)
        : QList<QUuid>(uuids)
    { }
    // The documents' uuids in list order (null entries give null uuids).
    explicit DocUuidList(const QList<DcDocument*>& documents);

    using QList<QUuid>::append;
    // Parses the text (braced or not); an unreadable text appends the null uuid.
    void appendText(const QString& text);
    bool contains(const QUuid& uuid) const { return QList<QUuid>::contains(uuid); }
    bool contains(const QString& text) const;
    bool contains(const DcDocument* document) const;
    // The uuids that other does not hold, in this list's order, duplicates kept.
    DocUuidList without(const DocUuidList& other) const;
};
